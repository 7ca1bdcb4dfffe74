#include "reader.h"

#include <charconv>

#include "creator.h"
#include "errors.h"
#include "ox8.h"
#include "values.h"
#include "win32/text.h"
#include "xml_text.h"

namespace xmlserial {

using msxml::detail::bstrView;
using msxml::detail::equalsIgnoreCase;

namespace {

constexpr const char16_t* kSource = u"OVXml.Serializer";

// The attribute's text, taken over from the DOM's answer without a copy; false when the
// element has no such attribute.
bool attributeOf(IXMLDOMElement* element, BSTR name, CComBSTR& text) {
    text.Empty();
    VARIANT value;
    VariantInit(&value);
    if (element->getAttribute(name, &value) != S_OK || V_VT(&value) != VT_BSTR) {
        VariantClear(&value);
        return false;
    }
    text.Attach(V_BSTR(&value));
    return true;
}

HRESULT newBstr(std::u16string_view text, CComBSTR& out) {
    out.Empty();
    out.Attach(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
    return out.m_str ? S_OK : E_OUTOFMEMORY;
}

// Steps node on to its next sibling (null after the last).
HRESULT nextSibling(CComPtr<IXMLDOMNode>& node) {
    IXMLDOMNode* next = nullptr;
    const HRESULT hr = node->get_nextSibling(&next);
    node.Attach(next);  // releases the node left
    return hr;
}

// The element's character data (its text and CDATA children), and whether it has child
// elements.
HRESULT contentOf(IXMLDOMNode* element, CComBSTR& text, bool& hasElements) {
    text.Empty();
    hasElements = false;
    // The one piece of text an element mostly has is kept as the DOM gave it; more pieces
    // are joined.
    std::u16string joined;
    bool pieces = false;
    CComPtr<IXMLDOMNode> child;
    HRESULT hr = element->get_firstChild(&child);
    while (SUCCEEDED(hr) && child) {
        DOMNodeType type = NODE_INVALID;
        child->get_nodeType(&type);
        if (type == NODE_ELEMENT) {
            hasElements = true;
        } else if (type == NODE_TEXT || type == NODE_CDATA_SECTION) {
            CComBSTR data;
            hr = child->get_text(&data);
            if (FAILED(hr)) return hr;
            if (!pieces && text.m_str == nullptr) {
                text.Attach(data.Detach());
            } else {
                if (!pieces) joined = bstrView(text);
                pieces = true;
                joined += bstrView(data);
            }
        }
        hr = nextSibling(child);
    }
    if (FAILED(hr)) return hr;
    return pieces ? newBstr(joined, text) : S_OK;
}

// A decimal id; DISP_E_TYPEMISMATCH for any other text.
HRESULT parseId(std::u16string_view text, LONG& id) {
    std::string ascii;
    for (char16_t c : text) ascii.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), id);
    if (ascii.empty() || result.ec != std::errc() || result.ptr != ascii.data() + ascii.size())
        return reportError(DISP_E_TYPEMISMATCH, kSource,
                           u"An object id is not a number: \"" + std::u16string(text) + u"\".");
    return S_OK;
}

// The plain text of an encrypted element's text.
HRESULT decryptText(std::u16string_view scrambled, CComBSTR& plain) {
    std::u16string wide;
    if (FAILED(ox8::decryptText(scrambled, wide)))
        return reportError(E_INVALIDARG, kSource, u"An encrypted text is not readable.");
    const HRESULT hr = newBstr(wide, plain);
    std::fill(wide.begin(), wide.end(), u'\0');
    return hr;
}

}  // namespace

HRESULT Reader::readDocument(IXMLDOMElement* root, IUnknown** handler) {
    *handler = nullptr;
    for (BSTR name :
         {m_names.id.m_str, m_names.contentId.m_str, m_names.type.m_str, m_names.version.m_str,
          m_names.encryption.m_str, m_names.nil.m_str, m_names.variantType.m_str})
        if (name == nullptr) return E_OUTOFMEMORY;
    CComPtr<IUnknown> object;
    HRESULT hr = readObject(root, 0, object);
    if (FAILED(hr)) return hr;
    if (!object)
        return reportError(E_FAIL, kSource, u"The document element names no type (xsi:type).");
    return object->QueryInterface(IID_IOVSAXEventHandler, reinterpret_cast<void**>(handler));
}

HRESULT Reader::versionOf(IXMLDOMElement* element, CComBSTR& version) {
    version.Empty();
    if (attributeOf(element, m_names.version, version) && version.Length() == 0) version.Empty();
    if (m_context == nullptr) return S_OK;
    CComBSTR current;
    if (FAILED(m_context->GetVersion(&current))) current.Empty();
    if (current.Length() > 0) {
        if (!version) version = current;
        return S_OK;
    }
    if (!version) version = u"1";
    m_context->SetVersion(version);
    return S_OK;
}

HRESULT Reader::create(BSTR type, BSTR version, CComPtr<IUnknown>& object) {
    if (m_creator != nullptr) {
        const HRESULT hr =
            m_creator->CreateObject(type, version, IID_IUnknown, reinterpret_cast<void**>(&object));
        if (FAILED(hr) && hr != CLASS_E_CLASSNOTAVAILABLE) return hr;
        if (SUCCEEDED(hr) && object) return S_OK;
        object.Release();
    }
    return createPersistentObject(type, version, IID_IUnknown, reinterpret_cast<void**>(&object),
                                  &m_classes);
}

HRESULT Reader::known(CComPtr<IUnknown>& object) {
    const Reading* reading = m_reading;
    while (reading != nullptr && reading->object != object.p) reading = reading->outer;
    if (reading == nullptr) return S_OK;
    object.Release();
    return reportError(E_FAIL, kSource, u"An object's id is repeated inside its own content.");
}

HRESULT Reader::readObject(IXMLDOMElement* element, int depth, CComPtr<IUnknown>& object) {
    object.Release();
    if (depth > kMaxObjectDepth)
        return reportError(E_FAIL, kSource, u"Objects are nested too deeply in the document.");

    // An object read before: by its own id, or by the id of the element with its body.
    LONG id = 0;
    HRESULT hr = S_OK;
    if (m_context != nullptr) {
        CComBSTR text;
        if (attributeOf(element, m_names.id, text)) {
            hr = parseId(bstrView(text), id);
            if (FAILED(hr)) return hr;
            if (m_context->FindObjectById(id, &object) == S_OK && object) return known(object);
            object.Release();
        }
        if (attributeOf(element, m_names.contentId, text)) {
            LONG contentId = 0;
            hr = parseId(bstrView(text), contentId);
            if (FAILED(hr)) return hr;
            if (m_context->FindObjectByContentId(contentId, &object) == S_OK && object) return S_OK;
            object.Release();
        }
    }

    CComBSTR typeName;
    if (!attributeOf(element, m_names.type, typeName) || typeName.Length() == 0) return S_OK;
    CComBSTR version;
    hr = versionOf(element, version);
    if (FAILED(hr)) return hr;
    CComPtr<IUnknown> created;
    hr = create(typeName, version, created);
    if (FAILED(hr)) return hr;
    CComPtr<IOVSAXEventHandler> handler;
    if (FAILED(created->QueryInterface(IID_IOVSAXEventHandler, reinterpret_cast<void**>(&handler))))
        return reportError(E_NOINTERFACE, kSource,
                           u"The object of the type \"" + std::u16string(bstrView(typeName)) +
                               u"\" cannot take parse events.");
    if (m_context != nullptr && id != 0) {
        m_context->RegisterObjectId(id, created);
        m_context->RegisterContent(id, created);
    }

    SaxValueKind kind = SaxKind_None;
    hr = handler->StartElement(u"", 0, &kind);
    if (FAILED(hr)) return hr;
    const Reading reading{created, m_reading};
    m_reading = &reading;
    hr = feed(element, handler, std::u16string(), depth);
    m_reading = reading.outer;
    if (FAILED(hr)) return hr;
    hr = handler->EndElement(u"");
    if (FAILED(hr)) return hr;
    object = created;
    return S_OK;
}

HRESULT Reader::feed(IXMLDOMNode* parent, IOVSAXEventHandler* handler, const std::u16string& prefix,
                     int depth) {
    CComPtr<IXMLDOMNode> child;
    HRESULT hr = parent->get_firstChild(&child);
    while (SUCCEEDED(hr) && child) {
        DOMNodeType type = NODE_INVALID;
        child->get_nodeType(&type);
        if (type == NODE_ELEMENT) {
            CComBSTR tag;
            hr = child->get_nodeName(&tag);
            if (FAILED(hr)) return hr;
            const std::u16string path = prefix.empty()
                                            ? std::u16string(bstrView(tag))
                                            : prefix + u'/' + std::u16string(bstrView(tag));
            SaxValueKind kind = SaxKind_None;
            hr = handler->StartElement(path.c_str(), 0, &kind);
            if (FAILED(hr)) return hr;
            if (hr == S_OK) {
                hr = deliver(child, handler, path, kind, depth);
                if (FAILED(hr)) return hr;
                hr = handler->EndElement(path.c_str());
                if (FAILED(hr)) return hr;
            }
        }
        hr = nextSibling(child);
    }
    return FAILED(hr) ? hr : S_OK;
}

HRESULT Reader::deliver(IXMLDOMNode* node, IOVSAXEventHandler* handler, const std::u16string& path,
                        SaxValueKind kind, int depth) {
    const LPCOLESTR p = path.c_str();
    // The node is an element; its element interface is asked for only where it is used.
    CComQIPtr<IXMLDOMElement> element;
    if (kind == SaxKind_Object || kind == SaxKind_Variant || kind == SaxKind_EncryptedString) {
        element = node;
        if (!element) return E_NOINTERFACE;
    }
    if (kind == SaxKind_Object) {
        CComPtr<IUnknown> object;
        const HRESULT hr = readObject(element, depth + 1, object);
        if (FAILED(hr)) return hr;
        return handler->OnObjectValue(p, object);
    }
    if (kind == SaxKind_Variant) {
        CComVariant value;
        const HRESULT hr = readVariant(element, depth, &value);
        if (FAILED(hr)) return hr;
        return handler->OnVariantValue(p, value);
    }
    CComBSTR text;
    bool hasElements = false;
    HRESULT hr = contentOf(node, text, hasElements);
    if (FAILED(hr)) return hr;
    // A container (a vector's or a map's element): its children are the members.
    if (kind == SaxKind_None || hasElements) return feed(node, handler, path, depth);

    switch (kind) {
        case SaxKind_String:
        case SaxKind_EncryptedString: {
            CComBSTR value;
            CComBSTR algorithm;
            if (kind == SaxKind_EncryptedString &&
                attributeOf(element, m_names.encryption, algorithm)) {
                if (bstrView(algorithm) != kEncryptionAlgorithm)
                    return reportError(E_FAIL, kSource,
                                       u"A text is encrypted with an unknown algorithm.");
                if (text.Length() > 0) hr = decryptText(bstrView(text), value);
            } else if (text.Length() > 0) {
                value.Attach(text.Detach());
            } else {
                if (!element) element = node;
                CComBSTR nil;
                if (!element || !attributeOf(element, m_names.nil, nil) ||
                    !equalsIgnoreCase(bstrView(nil), u"true"))
                    hr = newBstr(u"", value);
            }
            if (FAILED(hr)) return hr;
            return handler->OnStringValue(p, value);
        }
        case SaxKind_Long: {
            LONG value = 0;
            hr = parseLong(bstrView(text), value);
            return FAILED(hr) ? hr : handler->OnLongValue(p, value);
        }
        case SaxKind_ULong: {
            ULONG value = 0;
            hr = parseULong(bstrView(text), value);
            return FAILED(hr) ? hr : handler->OnULongValue(p, value);
        }
        case SaxKind_Double: {
            double value = 0;
            hr = parseDouble(bstrView(text), value);
            return FAILED(hr) ? hr : handler->OnDoubleValue(p, value);
        }
        case SaxKind_Bool: {
            bool value = false;
            hr = parseBool(bstrView(text), value);
            return FAILED(hr) ? hr : handler->OnBoolValue(p, value ? VARIANT_TRUE : VARIANT_FALSE);
        }
        default:
            return reportError(E_UNEXPECTED, kSource,
                               u"An object asked for a value of an unknown kind.");
    }
}

HRESULT Reader::readVariant(IXMLDOMElement* element, int depth, VARIANT* value) {
    VariantInit(value);
    CComBSTR text;
    bool hasElements = false;
    HRESULT hr = contentOf(element, text, hasElements);
    if (FAILED(hr)) return hr;
    VARTYPE vt = VT_ILLEGAL;
    CComBSTR name;
    if (attributeOf(element, m_names.variantType, name)) {
        vt = variantTypeOfName(bstrView(name));
        if (vt == VT_ILLEGAL)
            return reportError(
                E_UNEXPECTED, kSource,
                u"A variant names an unknown type: \"" + std::u16string(bstrView(name)) + u"\".");
    } else if (attributeOf(element, m_names.type, name) &&
               equalsIgnoreCase(bstrView(name), u"dateTime")) {
        vt = VT_DATE;
    }
    switch (vt) {
        case VT_UNKNOWN: {
            CComPtr<IUnknown> object;
            hr = readObject(element, depth + 1, object);
            if (FAILED(hr)) return hr;
            if (object) {
                V_VT(value) = VT_UNKNOWN;
                V_UNKNOWN(value) = object.Detach();
            }
            return S_OK;
        }
        case VT_DATE: {
            if (text.Length() == 0) return S_OK;
            DATE date = 0;
            hr = parseDate(bstrView(text), date);
            if (FAILED(hr))
                return reportError(
                    hr, kSource,
                    u"A date is not readable: \"" + std::u16string(bstrView(text)) + u"\".");
            V_VT(value) = VT_DATE;
            V_DATE(value) = date;
            return S_OK;
        }
        case VT_EMPTY:
            return S_OK;
        case VT_NULL:
            V_VT(value) = VT_NULL;
            return S_OK;
        case VT_ILLEGAL:
            // Neither a type nor a date: the text itself, or null without one.
            if (text.Length() == 0) {
                V_VT(value) = VT_NULL;
                return S_OK;
            }
            return textToVariant(bstrView(text), VT_BSTR, value);
        default:
            return textToVariant(bstrView(text), vt, value);
    }
}

}  // namespace xmlserial
