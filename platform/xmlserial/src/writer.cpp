#include "writer.h"

#include "errors.h"
#include "ox8.h"
#include "values.h"
#include "win32/text.h"
#include "xml_text.h"

namespace xmlserial {

using msxml::detail::appendEscapedAttribute;
using msxml::detail::appendEscapedText;
using msxml::detail::bstrView;
using msxml::detail::equalsIgnoreCase;

namespace {

constexpr const char16_t* kSource = u"OVXml.Serializer";

LONG contextFlags(IXmlSerializationContext* context) {
    LONG flags = 0;
    if (context != nullptr && FAILED(context->GetFlags(&flags))) flags = 0;
    return flags;
}

}  // namespace

HRESULT CXmlSaxWriter::checkName(LPCOLESTR name) {
    if (name == nullptr || !msxml::detail::isValidQName(name))
        return reportError(E_INVALIDARG, kSource,
                           u"An element name is not a valid XML name: \"" +
                               std::u16string(name ? name : u"") + u"\".");
    return S_OK;
}

HRESULT CXmlSaxWriter::checkText(std::u16string_view value) {
    if (!msxml::detail::isValidXmlText(value))
        return reportError(E_INVALIDARG, kSource,
                           u"A text holds a character that XML cannot carry.");
    return S_OK;
}

void CXmlSaxWriter::startTag(std::u16string_view name) {
    if (m_tagOpen) m_out += u'>';
    m_out += u'<';
    m_out += name;
    m_tagOpen = true;
}

void CXmlSaxWriter::attribute(std::u16string_view name, std::u16string_view value) {
    m_out += u' ';
    m_out += name;
    m_out += u"=\"";
    appendEscapedAttribute(m_out, value);
    m_out += u'"';
}

void CXmlSaxWriter::endTag(std::u16string_view name) {
    if (m_tagOpen) {
        m_out += u"/>";
        m_tagOpen = false;
        return;
    }
    m_out += u"</";
    m_out += name;
    m_out += u'>';
}

void CXmlSaxWriter::text(std::u16string_view value) {
    if (value.empty()) return;
    if (m_tagOpen) {
        m_out += u'>';
        m_tagOpen = false;
    }
    appendEscapedText(m_out, value);
}

HRESULT CXmlSaxWriter::valueElement(LPCOLESTR name, std::u16string_view value) {
    HRESULT hr = checkName(name);
    if (SUCCEEDED(hr)) hr = checkText(value);
    if (FAILED(hr)) return hr;
    startTag(name);
    text(value);
    endTag(name);
    return S_OK;
}

HRESULT CXmlSaxWriter::writeRoot(IOVXmlSerialize* object, IXmlSerializationContext* context) {
    if (object == nullptr) return E_POINTER;
    try {
        CComBSTR type;
        HRESULT hr = object->GetTypeName(&type);
        if (FAILED(hr)) return hr;
        hr = checkName(type);
        if (FAILED(hr)) return hr;
        startTag(bstrView(type));
        attribute(u"xmlns", kReportNamespaceUri);
        attribute(u"xmlns:xsi", kXmlSchemaInstanceNamespaceUri);
        attribute(u"xmlns:xsd", kXmlSchemaNamespaceUri);
        hr = writeObjectContent(object, context);
        if (FAILED(hr)) return hr;
        if (!m_open.empty())
            return reportError(E_UNEXPECTED, kSource,
                               u"The element \"" + m_open.back() + u"\" was begun and not ended.");
        endTag(bstrView(type));
        return S_OK;
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
}

HRESULT CXmlSaxWriter::writeVersion(BSTR version, IXmlSerializationContext* context) {
    if (SysStringLen(version) == 0) return S_OK;
    if (context == nullptr) {
        attribute(u"version", bstrView(version));
        return S_OK;
    }
    LONG flags = 0;
    const HRESULT hr = context->GetFlags(&flags);
    if (FAILED(hr)) return hr;
    if ((flags & XmlSerialization_VersionOnChange) != 0) {
        CComBSTR current;
        if (SUCCEEDED(context->GetVersion(&current)) && current.Length() > 0) {
            if (!equalsIgnoreCase(bstrView(current), bstrView(version)))
                attribute(u"version", bstrView(version));
            return S_OK;
        }
    }
    attribute(u"version", bstrView(version));
    context->SetVersion(version);
    return S_OK;
}

HRESULT CXmlSaxWriter::writeObjectContent(IOVXmlSerialize* object,
                                          IXmlSerializationContext* context) {
    if (m_objectDepth >= kMaxObjectDepth)
        return reportError(E_FAIL, kSource,
                           u"Objects are nested too deeply (an object may contain itself).");
    CComBSTR type;
    HRESULT hr = object->GetTypeName(&type);
    if (FAILED(hr)) return hr;
    if (type.Length() == 0 || !msxml::detail::isValidXmlText(bstrView(type)))
        return reportError(E_UNEXPECTED, kSource, u"An object has no valid type name.");
    attribute(u"xsi:type", bstrView(type));
    if (context != nullptr) {
        // As in the DOM utilities, a failing context call counts as an answer of 0.
        LONG id = 0;
        if (FAILED(context->GetObjectId(object, &id))) id = 0;
        if (id != 0) {
            attribute(u"id", longText(id));
            if ((contextFlags(context) & XmlSerialization_ContentReferences) != 0) {
                LONG contentId = 0;
                if (SUCCEEDED(context->GetContentId(object, &contentId)) && contentId > 0) {
                    attribute(u"content-id", longText(contentId));
                    return S_OK;
                }
                context->RegisterContent(id, object);
            }
        }
    }
    CComBSTR version;
    if (FAILED(object->GetVersion(&version))) version.Empty();
    hr = writeVersion(version, context);
    if (FAILED(hr)) return hr;
    ++m_objectDepth;
    const std::size_t open = m_open.size();
    hr = object->Serialize(this, context);
    --m_objectDepth;
    if (SUCCEEDED(hr) && m_open.size() != open)
        hr = reportError(E_UNEXPECTED, kSource, u"An object began an element and did not end it.");
    return hr;
}

HRESULT CXmlSaxWriter::writeObject(LPCOLESTR name, IOVXmlSerialize* object,
                                   IXmlSerializationContext* context, bool mayOmit) {
    HRESULT hr = checkName(name);
    if (FAILED(hr)) return hr;
    try {
        if (object == nullptr) {
            if (mayOmit && (contextFlags(context) & XmlSerialization_OmitNulls) != 0) return S_OK;
            startTag(name);
            endTag(name);
            return S_OK;
        }
        startTag(name);
        hr = writeObjectContent(object, context);
        if (FAILED(hr)) return hr;
        endTag(name);
        return S_OK;
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
}

HRESULT CXmlSaxWriter::writeString(LPCOLESTR name, BSTR value, IXmlSerializationContext* context,
                                   bool mayOmit) {
    HRESULT hr = checkName(name);
    if (FAILED(hr)) return hr;
    try {
        if (value == nullptr) {
            if (mayOmit && (contextFlags(context) & XmlSerialization_OmitNulls) != 0) return S_OK;
            startTag(name);
            attribute(u"xsi:nil", u"true");
            endTag(name);
            return S_OK;
        }
        return valueElement(name, bstrView(value));
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
}

HRESULT CXmlSaxWriter::StartElement(LPCOLESTR name, IXmlSerializationContext*, LONG) {
    HRESULT hr = checkName(name);
    if (FAILED(hr)) return hr;
    try {
        m_open.emplace_back(name);
        startTag(name);
        return S_OK;
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
}

HRESULT CXmlSaxWriter::EndElement(LPCOLESTR name, IXmlSerializationContext*) {
    if (name == nullptr || m_open.empty() || m_open.back() != name)
        return reportError(E_UNEXPECTED, kSource,
                           u"EndElement does not match the element last begun.");
    try {
        endTag(name);
        m_open.pop_back();
        return S_OK;
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
}

HRESULT CXmlSaxWriter::WriteObject(LPCOLESTR name, IOVXmlSerialize* object,
                                   IXmlSerializationContext* context, LONG) {
    return writeObject(name, object, context, true);
}

HRESULT CXmlSaxWriter::WriteObjectItem(LPCOLESTR name, IOVXmlSerialize* object, LONG index,
                                       IXmlSerializationContext* context, LONG) {
    if (index != -1)
        return reportError(E_INVALIDARG, kSource, u"Items can only be appended (index -1).");
    return writeObject(name, object, context, false);
}

HRESULT CXmlSaxWriter::WriteString(LPCOLESTR name, BSTR value, IXmlSerializationContext* context,
                                   LONG) {
    return writeString(name, value, context, true);
}

HRESULT CXmlSaxWriter::WriteStringItem(LPCOLESTR name, BSTR value, LONG index,
                                       IXmlSerializationContext* context, LONG) {
    if (index != -1)
        return reportError(E_INVALIDARG, kSource, u"Items can only be appended (index -1).");
    return writeString(name, value, context, false);
}

HRESULT CXmlSaxWriter::WriteLong(LPCOLESTR name, LONG value, IXmlSerializationContext*, LONG) {
    try {
        return valueElement(name, longText(value));
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
}

HRESULT CXmlSaxWriter::WriteULong(LPCOLESTR name, ULONG value, IXmlSerializationContext*, LONG) {
    try {
        return valueElement(name, ulongText(value));
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
}

HRESULT CXmlSaxWriter::WriteDouble(LPCOLESTR name, double value, IXmlSerializationContext*, LONG) {
    try {
        return valueElement(name, doubleText(value));
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
}

HRESULT CXmlSaxWriter::WriteBool(LPCOLESTR name, VARIANT_BOOL value, IXmlSerializationContext*,
                                 LONG) {
    return valueElement(name, boolText(value != VARIANT_FALSE));
}

HRESULT CXmlSaxWriter::WriteVariant(LPCOLESTR name, VARIANT value,
                                    IXmlSerializationContext* context, LONG) {
    HRESULT hr = checkName(name);
    if (FAILED(hr)) return hr;
    try {
        CComVariant v;
        hr = VariantCopyInd(&v, &value);
        if (FAILED(hr)) return hr;
        switch (V_VT(&v)) {
            case VT_UNKNOWN:
            case VT_DISPATCH: {
                CComPtr<IOVXmlSerialize> object;
                if (V_UNKNOWN(&v) != nullptr &&
                    FAILED(V_UNKNOWN(&v)->QueryInterface(IID_IOVXmlSerialize,
                                                         reinterpret_cast<void**>(&object))))
                    return reportError(E_NOINTERFACE, kSource,
                                       u"An object in a variant cannot be written as XML.");
                startTag(name);
                attribute(u"VariantType", u"Object");
                if (object) {
                    hr = writeObjectContent(object, context);
                    if (FAILED(hr)) return hr;
                }
                endTag(name);
                return S_OK;
            }
            case VT_DATE: {
                std::u16string date;
                hr = dateText(V_DATE(&v), date);
                if (FAILED(hr)) return reportError(hr, kSource, u"A date is out of range.");
                startTag(name);
                attribute(u"xsi:type", u"dateTime");
                text(date);
                endTag(name);
                return S_OK;
            }
            default: {
                const char16_t* typeName = variantTypeName(V_VT(&v));
                if (typeName == nullptr)
                    return reportError(E_UNEXPECTED, kSource,
                                       u"A variant of this type cannot be written.");
                std::u16string valueText;
                if (V_VT(&v) != VT_EMPTY && V_VT(&v) != VT_NULL) {
                    hr = variantText(v, valueText);
                    if (FAILED(hr)) return hr;
                    hr = checkText(valueText);
                    if (FAILED(hr)) return hr;
                }
                startTag(name);
                attribute(u"VariantType", typeName);
                text(valueText);
                endTag(name);
                return S_OK;
            }
        }
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
}

HRESULT CXmlSaxWriter::WriteEncryptedString(LPCOLESTR name, BSTR value,
                                            IXmlSerializationContext* context, LONG) {
    HRESULT hr = checkName(name);
    if (FAILED(hr)) return hr;
    try {
        if (value == nullptr && (contextFlags(context) & XmlSerialization_OmitNulls) != 0)
            return S_OK;
        std::u16string scrambled;
        hr = ox8::encryptText(bstrView(value), scrambled);
        if (hr == DISP_E_OVERFLOW)
            return reportError(E_INVALIDARG, kSource, u"The text is too long to encrypt.");
        if (FAILED(hr))
            return reportError(hr, kSource,
                               u"The text to encrypt holds characters outside code page 1252.");
        startTag(name);
        attribute(u"EncrAlgo", kEncryptionAlgorithm);
        text(scrambled);
        endTag(name);
        return S_OK;
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
}

}  // namespace xmlserial
