// The attribute names and fixed texts of the DOM side, each a process-wide shared string made
// on first use and released when the module is unloaded.
#pragma once

#include "atl/comdef.h"

namespace _xml_util {
namespace vocab {
const _bstr_t& Xmlns();
const _bstr_t& XmlnsOv();
const _bstr_t& ReportNamespace();
const _bstr_t& XmlnsOvs();
const _bstr_t& SchemaUrn();
const _bstr_t& XmlnsXsd();
const _bstr_t& XsdNamespace();
const _bstr_t& VariantType();
const _bstr_t& VariantValue();
const _bstr_t& XsiType();
const _bstr_t& XmlnsXsi();
const _bstr_t& XsiNamespace();
const _bstr_t& XsiNil();
const _bstr_t& True();
const _bstr_t& False();
const _bstr_t& DateTime();
const _bstr_t& DateFormat();
const _bstr_t& EncrAlgo();
const _bstr_t& EncrAlgoTag();
const _bstr_t& Id();
const _bstr_t& ContentId();
const _bstr_t& Version();
const _bstr_t& DefaultVersion();  // "1"
const _bstr_t& TypeString();
const _bstr_t& TypeInteger();
const _bstr_t& TypeBoolean();
const _bstr_t& TypeDouble();
const _bstr_t& TypeCurrency();
const _bstr_t& TypeDecimal();
const _bstr_t& TypeDateTime();
const _bstr_t& TypeObject();
const _bstr_t& TypeNothing();
const _bstr_t& TypeNull();
const _bstr_t& XmlTarget();           // "xml"
const _bstr_t& XmlDeclarationData();  // version="1.0" encoding="UTF-8"
}  // namespace vocab
}  // namespace _xml_util
