#include "xmllib/xmlvocab.h"

#include "xmllib/saxutil.h"

namespace _xml_util {
namespace vocab {

const _bstr_t& Xmlns() {
    static const _bstr_t text(u"xmlns");
    return text;
}
const _bstr_t& XmlnsOv() {
    static const _bstr_t text(u"xmlns:ov");
    return text;
}
// The same URI as the SAX side's.
const _bstr_t& ReportNamespace() {
    static const _bstr_t text(_sax_util::vocab::ReportNamespace());
    return text;
}
const _bstr_t& XmlnsOvs() {
    static const _bstr_t text(u"xmlns:ovs");
    return text;
}
const _bstr_t& SchemaUrn() {
    static const _bstr_t text(u"urn:orvane-reports:schemas");
    return text;
}
const _bstr_t& XmlnsXsd() {
    static const _bstr_t text(u"xmlns:xsd");
    return text;
}
const _bstr_t& XsdNamespace() {
    static const _bstr_t text(u"http://www.w3.org/2001/XMLSchema");
    return text;
}
const _bstr_t& VariantType() {
    static const _bstr_t text(u"VariantType");
    return text;
}
const _bstr_t& VariantValue() {
    static const _bstr_t text(u"VariantValue");
    return text;
}
const _bstr_t& XsiType() {
    static const _bstr_t text(u"xsi:type");
    return text;
}
const _bstr_t& XmlnsXsi() {
    static const _bstr_t text(u"xmlns:xsi");
    return text;
}
const _bstr_t& XsiNamespace() {
    static const _bstr_t text(u"http://www.w3.org/2001/XMLSchema-instance");
    return text;
}
const _bstr_t& XsiNil() {
    static const _bstr_t text(u"xsi:nil");
    return text;
}
const _bstr_t& True() {
    static const _bstr_t text(u"true");
    return text;
}
const _bstr_t& False() {
    static const _bstr_t text(u"false");
    return text;
}
const _bstr_t& DateTime() {
    static const _bstr_t text(u"dateTime");
    return text;
}
const _bstr_t& DateFormat() {
    static const _bstr_t text(u"%d-%u-%uT%u:%u:%u.%u");
    return text;
}
const _bstr_t& EncrAlgo() {
    static const _bstr_t text(u"EncrAlgo");
    return text;
}
const _bstr_t& EncrAlgoTag() {
    static const _bstr_t text(u"OX8-EncryptPasswordDB");
    return text;
}
const _bstr_t& Id() {
    static const _bstr_t text(u"id");
    return text;
}
const _bstr_t& ContentId() {
    static const _bstr_t text(u"content-id");
    return text;
}
const _bstr_t& Version() {
    static const _bstr_t text(u"version");
    return text;
}
const _bstr_t& DefaultVersion() {
    static const _bstr_t text(u"1");
    return text;
}
const _bstr_t& TypeString() {
    static const _bstr_t text(u"String");
    return text;
}
const _bstr_t& TypeInteger() {
    static const _bstr_t text(u"Integer");
    return text;
}
const _bstr_t& TypeBoolean() {
    static const _bstr_t text(u"Boolean");
    return text;
}
const _bstr_t& TypeDouble() {
    static const _bstr_t text(u"Double");
    return text;
}
const _bstr_t& TypeCurrency() {
    static const _bstr_t text(u"Currency");
    return text;
}
const _bstr_t& TypeDecimal() {
    static const _bstr_t text(u"Decimal");
    return text;
}
const _bstr_t& TypeDateTime() {
    static const _bstr_t text(u"DateTime");
    return text;
}
const _bstr_t& TypeObject() {
    static const _bstr_t text(u"Object");
    return text;
}
const _bstr_t& TypeNothing() {
    static const _bstr_t text(u"Nothing");
    return text;
}
const _bstr_t& TypeNull() {
    static const _bstr_t text(u"Null");
    return text;
}
const _bstr_t& XmlTarget() {
    static const _bstr_t text(u"xml");
    return text;
}
const _bstr_t& XmlDeclarationData() {
    static const _bstr_t text(u"version=\"1.0\" encoding=\"UTF-8\"");
    return text;
}

}  // namespace vocab
}  // namespace _xml_util
