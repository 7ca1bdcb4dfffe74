#include "xmllib/xmlutil.h"

#include <cstring>
#include <string>
#include <vector>

#include "lib/miscencr.h"
#include "ovlov/logger_facade.h"
#include "win32/text.h"
#include "xmllib/saxutil.h"
#include "xmllib/xmlutil_internal.h"

namespace _xml_util {

namespace detail {

namespace {
constexpr const char* kSource = "xmlutil";
thread_local int t_nesting = 0;
thread_local CreationScope* t_creationScope = nullptr;
}  // namespace

void domCheck(HRESULT hr, IUnknown* node) {
    raiseIfFailed(hr, node, IID_IXMLDOMNode);
}

void requirePointer(const void* pointer, const char* expression) {
    if (pointer != nullptr) return;
    if (g_assertsEnabled) LogAssert(kSource, __LINE__, expression);
    raiseFixedCode(E_POINTER);
}

CComPtr<IXmlSerializationContext> contextOf(IUnknown* context) {
    CComPtr<IXmlSerializationContext> result;
    if (context == nullptr) return result;
    const HRESULT hr =
        context->QueryInterface(IID_IXmlSerializationContext, reinterpret_cast<void**>(&result));
    if (hr == E_NOINTERFACE) return CComPtr<IXmlSerializationContext>();
    if (FAILED(hr)) raiseFixedCode(hr);
    return result;
}

CComPtr<IXMLDOMDocument> ownerDocument(IXMLDOMNode* node) {
    CComPtr<IXMLDOMDocument> document;
    domCheck(node->get_ownerDocument(&document), node);
    if (document == nullptr) raiseFixedCode(E_UNEXPECTED);
    return document;
}

CComPtr<IXMLDOMElement> createElement(IXMLDOMDocument* document, LPCOLESTR name) {
    CComBSTR tag(name);
    CComPtr<IXMLDOMElement> element;
    domCheck(document->createElement(tag, &element), document);
    if (element == nullptr) raiseFixedCode(E_UNEXPECTED);
    return element;
}

void appendChild(IXMLDOMNode* parent, IXMLDOMNode* child) {
    CComPtr<IXMLDOMNode> added;
    domCheck(parent->appendChild(child, &added), parent);
}

void appendText(IXMLDOMElement* element, LPCOLESTR text) {
    CComPtr<IXMLDOMDocument> document = ownerDocument(element);
    CComBSTR data(text != nullptr ? text : u"");
    if (data.m_str == nullptr) data.Attach(SysAllocStringLen(nullptr, 0));
    if (data.m_str == nullptr) raiseFixedCode(E_OUTOFMEMORY);
    CComPtr<IXMLDOMText> node;
    domCheck(document->createTextNode(data, &node), document);
    appendChild(element, node);
}

void setAttribute(IXMLDOMElement* element, const _bstr_t& name, LPCOLESTR value) {
    CComBSTR text(value != nullptr ? value : u"");
    if (text.m_str == nullptr) text.Attach(SysAllocStringLen(nullptr, 0));
    if (text.m_str == nullptr) raiseFixedCode(E_OUTOFMEMORY);
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = text.m_str;
    domCheck(element->setAttribute(name, v), element);
}

bool getAttribute(IXMLDOMElement* element, const _bstr_t& name, CComBSTR& value) {
    _variant_t v;
    domCheck(element->getAttribute(name, &v), element);
    if (v.vt != VT_BSTR) return false;
    value.Attach(v.bstrVal);
    v.vt = VT_EMPTY;
    return true;
}

CComBSTR toText(const VARIANT& value) {
    if (value.vt == VT_BSTR) {
        CComBSTR copy;
        copy.Attach(SysAllocStringLen(value.bstrVal, SysStringLen(value.bstrVal)));
        if (copy.m_str == nullptr && value.bstrVal != nullptr) raiseFixedCode(E_OUTOFMEMORY);
        return copy;
    }
    _variant_t text;
    const HRESULT hr = VariantChangeTypeEx(&text, &value, kXmlConversionLocale, 0, VT_BSTR);
    if (FAILED(hr)) raiseFixedCode(hr);
    CComBSTR result;
    result.Attach(text.bstrVal);
    text.vt = VT_EMPTY;
    return result;
}

void changeType(_variant_t& value, VARTYPE type) {
    if (value.vt == type) return;
    const HRESULT hr = VariantChangeTypeEx(&value, &value, kXmlConversionLocale, 0, type);
    if (FAILED(hr)) raiseFixedCode(hr);
}

bool equalsNoCase(LPCOLESTR a, LPCOLESTR b) {
    return SWCharString(a).equalsNoCase(SWCharString(b));
}

NestingGuard::NestingGuard() {
    if (t_nesting >= kMaxObjectNesting)
        ThrowXmlError(XMLUTIL_E_NESTING_TOO_DEEP,
                      u"Objects are nested more deeply than a document may nest them");
    ++t_nesting;
}

NestingGuard::~NestingGuard() {
    --t_nesting;
}

CreationScope::CreationScope() {
    if (t_creationScope == nullptr) {
        t_creationScope = this;
        m_owner = true;
    }
}

CreationScope::~CreationScope() {
    if (m_owner) t_creationScope = nullptr;
}

IClassFactory* CreationScope::classObject(const std::u16string& progID) {
    CreationScope* scope = t_creationScope;
    if (scope == nullptr) return nullptr;
    for (const Entry& entry : scope->m_entries)
        if (entry.progID == progID) return entry.factory;
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progID.c_str(), &clsid);
    if (FAILED(hr)) raiseFixedCode(hr);
    CComPtr<IClassFactory> factory;
    hr = CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                          reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) raiseFixedCode(hr);
    if (factory == nullptr) raiseFixedCode(E_NOINTERFACE);
    scope->m_entries.push_back({progID, factory});
    return scope->m_entries.back().factory;
}

}  // namespace detail

using namespace detail;

namespace {

std::u16string_view textOf(LPCOLESTR text) {
    return text != nullptr ? std::u16string_view(text) : std::u16string_view();
}

// The document's writing flags; a failure is thrown.
LONG contextFlags(IXmlSerializationContext* context) {
    LONG flags = 0;
    const HRESULT hr = context->GetFlags(&flags);
    raiseIfFailed(hr, context, IID_IXmlSerializationContext);
    return flags;
}

CComPtr<IUnknown> identityOf(IUnknown* object) {
    CComPtr<IUnknown> identity;
    if (object != nullptr)
        object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    return identity;
}

// The attribute as a 32-bit number; a text that is no number is thrown.
LONG attributeNumber(const CComBSTR& text) {
    _variant_t value(static_cast<const OLECHAR*>(text.m_str != nullptr ? text.m_str : u""));
    changeType(value, VT_I4);
    return value.lVal;
}

CComPtr<ISPersistXml> asPersistable(IUnknown* object) {
    CComPtr<ISPersistXml> persistable;
    if (object != nullptr)
        object->QueryInterface(IID_ISPersistXml, reinterpret_cast<void**>(&persistable));
    return persistable;
}

void writeNumberAttribute(IXMLDOMElement* element, const _bstr_t& name, LONG value) {
    const std::string digits = std::to_string(value);
    const std::u16string text(digits.begin(), digits.end());
    setAttribute(element, name, text.c_str());
}

VARIANT stringVariant(BSTR text) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = text;
    return v;
}

// Wipes a buffer that held a secret.
template <class Container>
void wipe(Container& bytes) {
    volatile auto* p = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

}  // namespace

// ---- Elements and values ---------------------------------------------------------------------

void FindChildElement(IXMLDOMElement* parent, LPCOLESTR name, IXMLDOMElement** child) {
    requirePointer(child, "ppChild != NULL");
    *child = nullptr;
    requirePointer(parent, "pEl");
    requirePointer(name, "pwzName");
    const std::u16string_view wanted(name);
    CComPtr<IXMLDOMNode> node;
    domCheck(parent->get_firstChild(&node), parent);
    while (node != nullptr) {
        CComPtr<IXMLDOMElement> element;
        if (SUCCEEDED(
                node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element))) &&
            element != nullptr) {
            CComBSTR tag;
            domCheck(element->get_tagName(&tag), element);
            if (textOf(tag) == wanted) {
                *child = element.Detach();
                return;
            }
        }
        CComPtr<IXMLDOMNode> next;
        domCheck(node->get_nextSibling(&next), node);
        node = next;
    }
}

bool HasChildElement(IXMLDOMElement* parent, LPCOLESTR name) {
    CComPtr<IXMLDOMElement> child;
    FindChildElement(parent, name, &child);
    return child != nullptr;
}

void FindFirstTextChild(IXMLDOMElement* element, IXMLDOMText** text) {
    requirePointer(text, "ppText != NULL");
    *text = nullptr;
    requirePointer(element, "pEl");
    CComPtr<IXMLDOMNode> node;
    domCheck(element->get_firstChild(&node), element);
    while (node != nullptr) {
        DOMNodeType type = NODE_INVALID;
        domCheck(node->get_nodeType(&type), node);
        if (type == NODE_TEXT) {
            domCheck(node->QueryInterface(IID_IXMLDOMText, reinterpret_cast<void**>(text)), node);
            return;
        }
        CComPtr<IXMLDOMNode> next;
        domCheck(node->get_nextSibling(&next), node);
        node = next;
    }
}

void SetElementValue(IXMLDOMElement* element, const VARIANT& value) {
    requirePointer(element, "pEl");
    if (value.vt == VT_BSTR && value.bstrVal == nullptr)
        setAttribute(element, vocab::XsiNil(), vocab::True());
    const CComBSTR text = toText(value);
    appendText(element, text);
}

void GetElementValue(IXMLDOMElement* element, _variant_t& value) {
    value.Clear();
    requirePointer(element, "pEl");
    CComPtr<IXMLDOMNode> first;
    domCheck(element->get_firstChild(&first), element);
    CComPtr<IXMLDOMText> text;
    if (first != nullptr) {
        DOMNodeType type = NODE_INVALID;
        domCheck(first->get_nodeType(&type), first);
        if (type == NODE_TEXT)
            domCheck(first->QueryInterface(IID_IXMLDOMText, reinterpret_cast<void**>(&text)),
                     first);
    }
    CComBSTR data;
    if (text != nullptr) domCheck(text->get_data(&data), text);
    CComBSTR nil;
    const bool markedNil = (text == nullptr || data.Length() == 0) &&
                           getAttribute(element, vocab::XsiNil(), nil) &&
                           equalsNoCase(nil, vocab::True());
    if (markedNil) {
        value.vt = VT_BSTR;
        value.bstrVal = nullptr;
        return;
    }
    if (text == nullptr) return;
    if (data.m_str == nullptr) data.Attach(SysAllocStringLen(nullptr, 0));
    if (data.m_str == nullptr) raiseFixedCode(E_OUTOFMEMORY);
    value.vt = VT_BSTR;
    value.bstrVal = data.Detach();
}

void WriteValueElement(IXMLDOMElement* parent, LPCOLESTR name, const VARIANT& value) {
    requirePointer(parent, "pEl");
    requirePointer(name, "pwzName");
    CComPtr<IXMLDOMElement> element = createElement(ownerDocument(parent), name);
    SetElementValue(element, value);
    appendChild(parent, element);
}

void ReadValueElement(IXMLDOMElement* parent, LPCOLESTR name, _variant_t& value) {
    value.Clear();
    CComPtr<IXMLDOMElement> child;
    FindChildElement(parent, name, &child);
    if (child != nullptr) GetElementValue(child, value);
}

bool ContextOmitsNulls(IUnknown* context) {
    CComPtr<IXmlSerializationContext> ctx = contextOf(context);
    if (ctx == nullptr) return false;
    return (contextFlags(ctx) & XmlSerialization_OmitNulls) != 0;
}

void WriteStringElement(IXMLDOMElement* parent, LPCOLESTR name, const OLECHAR* text,
                        IUnknown* context) {
    if (text == nullptr && ContextOmitsNulls(context)) return;
    CComBSTR copy(text);
    WriteValueElement(parent, name, stringVariant(copy.m_str));
}

void WriteStringElement(IXMLDOMElement* parent, LPCOLESTR name, const CComBSTR& member,
                        IUnknown* context) {
    if (member.m_str == nullptr && ContextOmitsNulls(context)) return;
    WriteValueElement(parent, name, stringVariant(member.m_str));
}

void WriteStringElement(IXMLDOMElement* parent, LPCOLESTR name, const _bstr_t& member,
                        IUnknown* context) {
    const BSTR text = static_cast<char16_t*>(member);
    if (text == nullptr && ContextOmitsNulls(context)) return;
    WriteValueElement(parent, name, stringVariant(text));
}

void WriteStringElement(IXMLDOMElement* parent, LPCOLESTR name, const char* text,
                        IUnknown* context) {
    if (text == nullptr) {
        WriteStringElement(parent, name, static_cast<const OLECHAR*>(nullptr), context);
        return;
    }
    CComBSTR wide(text);
    WriteStringElement(parent, name, wide, context);
}

void ReadStringElement(IXMLDOMElement* parent, LPCOLESTR name, CComBSTR& member) {
    _variant_t value;
    ReadValueElement(parent, name, value);
    CComBSTR text;
    if (value.vt == VT_BSTR) {
        text.Attach(value.bstrVal);
        value.vt = VT_EMPTY;
    } else if (value.vt == VT_EMPTY) {
        text.Attach(SysAllocStringLen(nullptr, 0));
        if (text.m_str == nullptr) raiseFixedCode(E_OUTOFMEMORY);
    } else {
        text = toText(value);
    }
    member.Attach(text.Detach());
}

void ReadStringElement(IXMLDOMElement* parent, LPCOLESTR name, _bstr_t& member) {
    CComBSTR text;
    ReadStringElement(parent, name, text);
    member = _bstr_t(text.Detach(), false);
}

// ---- Versions ----------------------------------------------------------------------------------

void WriteVersionAttribute(IXMLDOMElement* element, IUnknown* context, LPCOLESTR version) {
    if (element == nullptr) raiseFixedCode(E_INVALIDARG);
    if (IsEmptyString(version)) return;
    CComPtr<IXmlSerializationContext> ctx = contextOf(context);
    if (ctx == nullptr) {
        setAttribute(element, vocab::Version(), version);
        return;
    }
    CComBSTR text(version);
    if ((contextFlags(ctx) & XmlSerialization_VersionOnChange) == 0) {
        setAttribute(element, vocab::Version(), version);
        ctx->SetVersion(text);
        return;
    }
    CComBSTR current;
    if (FAILED(ctx->GetVersion(&current)) || current.Length() == 0) {
        setAttribute(element, vocab::Version(), version);
        ctx->SetVersion(text);
        return;
    }
    if (equalsNoCase(current, version)) return;
    setAttribute(element, vocab::Version(), version);
}

void GetVersionInfo(IXMLDOMElement* element, IUnknown* context, CComBSTR& version) {
    version.Empty();
    requirePointer(element, "pEl");
    CComBSTR own;
    if (getAttribute(element, vocab::Version(), own) && own.Length() != 0)
        version.Attach(own.Detach());
    CComPtr<IXmlSerializationContext> ctx = contextOf(context);
    if (ctx == nullptr) return;
    CComBSTR current;
    if (FAILED(ctx->GetVersion(&current))) current.Empty();
    if (current.Length() != 0) {
        if (version.m_str == nullptr) version.Attach(current.Detach());
        return;
    }
    if (version.m_str == nullptr) version = static_cast<const OLECHAR*>(vocab::DefaultVersion());
    ctx->SetVersion(version);
}

// ---- Nested objects ----------------------------------------------------------------------------

void WriteObjectElement(IXMLDOMElement* parent, LPCOLESTR name, ISPersistXml* object,
                        IUnknown* context) {
    requirePointer(parent, "pEl");
    requirePointer(name, "pwzName");
    if (object == nullptr && ContextOmitsNulls(context)) return;
    CComPtr<IXMLDOMElement> element = createElement(ownerDocument(parent), name);
    SaveObjectToElement(element, object, context);
    appendChild(parent, element);
}

void ReadObjectElement(IXMLDOMElement* parent, LPCOLESTR name, ISPersistXml** object,
                       IXmlObjectCreator* creator, IUnknown* context) {
    requirePointer(object, "ppXmlSerializable != NULL");
    *object = nullptr;
    CComPtr<IXMLDOMElement> child;
    FindChildElement(parent, name, &child);
    if (child != nullptr) LoadObjectFromElement(child, object, creator, context);
}

void SaveObjectToElement(IXMLDOMElement* element, ISPersistXml* object, IUnknown* context) {
    if (object == nullptr || element == nullptr) return;
    NestingGuard nesting;
    CComBSTR typeName;
    if (FAILED(object->GetTypeName(&typeName))) typeName.Empty();
    setAttribute(element, vocab::XsiType(), typeName);

    if (CComPtr<IXmlSerializationContext> ctx = contextOf(context)) {
        CComPtr<IUnknown> identity = identityOf(object);
        LONG id = 0;
        if (FAILED(ctx->GetObjectId(identity, &id))) id = 0;
        if (id != 0) {
            writeNumberAttribute(element, vocab::Id(), id);
            LONG flags = 0;
            if (FAILED(ctx->GetFlags(&flags))) flags = 0;
            if ((flags & XmlSerialization_ContentReferences) != 0) {
                LONG contentId = 0;
                if (SUCCEEDED(ctx->GetContentId(identity, &contentId)) && contentId > 0) {
                    writeNumberAttribute(element, vocab::ContentId(), contentId);
                    return;
                }
                ctx->RegisterContent(id, identity);
            }
        }
    }
    const HRESULT hr = object->Save(element, 1, context);
    raiseIfFailed(hr, object, IID_ISPersistXml);
}

void LoadObjectFromElement(IXMLDOMElement* element, ISPersistXml** object,
                           IXmlObjectCreator* creator, IUnknown* context) {
    requirePointer(object, "ppXmlSerializable != NULL");
    *object = nullptr;
    if (element == nullptr) return;
    NestingGuard nesting;
    CreationScope creation;
    CComPtr<IXmlSerializationContext> ctx = contextOf(context);
    LONG id = 0;
    if (ctx != nullptr) {
        CComPtr<ISPersistXml> found;
        CComBSTR text;
        if (getAttribute(element, vocab::Id(), text)) {
            id = attributeNumber(text);
            CComPtr<IUnknown> known;
            if (SUCCEEDED(ctx->FindObjectById(id, &known))) found = asPersistable(known);
        }
        CComBSTR contentText;
        bool hasContentId = false;
        if (found == nullptr) {
            try {
                hasContentId = getAttribute(element, vocab::ContentId(), contentText);
            } catch (const _com_error&) {
                hasContentId = false;
            }
        }
        if (hasContentId) {
            const LONG contentId = attributeNumber(contentText);
            if (g_assertsEnabled && id == contentId)
                LogAssert("xmlutil", __LINE__, "nID != nContentID");
            CComPtr<IUnknown> known;
            if (SUCCEEDED(ctx->FindObjectByContentId(contentId, &known)))
                found = asPersistable(known);
        }
        if (found != nullptr) {
            *object = found.Detach();
            return;
        }
    }

    CComBSTR typeName;
    if (!getAttribute(element, vocab::XsiType(), typeName) || typeName.m_str == nullptr) return;
    CComBSTR version;
    GetVersionInfo(element, context, version);
    CComPtr<IXmlObjectCreator> factory(creator);
    if (factory == nullptr && ctx != nullptr) {
        CComPtr<IXmlObjectCreator> fromContext;
        if (SUCCEEDED(ctx->GetObjectCreator(&fromContext))) factory = fromContext;
    }
    CComPtr<ISPersistXml> created;
    CreateSerializableObject(factory, typeName, version, &created);
    if (ctx != nullptr) {
        CComPtr<IUnknown> identity = identityOf(created);
        ctx->RegisterObjectId(id, identity);
        ctx->RegisterContent(id, identity);
    }
    const HRESULT hr = created->Load(element, context);
    raiseIfFailed(hr, created, IID_ISPersistXml);
    *object = created.Detach();
}

void CreateSerializableObject(IXmlObjectCreator* creator, LPCOLESTR typeName, LPCOLESTR version,
                              ISPersistXml** object) {
    requirePointer(object, "ppXmlSerializable != NULL");
    *object = nullptr;
    if (typeName == nullptr) raiseFixedCode(E_INVALIDARG);
    std::u16string progID(typeName);
    if (!IsEmptyString(version)) progID.append(u".").append(version);
    if (!_sax_util::IsProgIDForm(progID.c_str()))
        ThrowXmlError(CO_E_CLASSSTRING, u"The type name of a nested object is not a class name");

    CComPtr<IUnknown> made;
    if (creator != nullptr) {
        CComBSTR type(typeName);
        CComBSTR ver(version);
        void* p = nullptr;
        const HRESULT hr = creator->CreateObject(type, ver, IID_ISPersistXml, &p);
        if (hr != CLASS_E_CLASSNOTAVAILABLE) raiseIfFailed(hr, creator, IID_IXmlObjectCreator);
        if (SUCCEEDED(hr) && p != nullptr) made.Attach(static_cast<IUnknown*>(p));
    }
    if (made == nullptr) {
        void* p = nullptr;
        CreateObjectByProgID(typeName, version, IID_ISPersistXml, &p);
        made.Attach(static_cast<IUnknown*>(p));
    }
    // Only objects of this persistence scheme may be created from a document.
    CComPtr<ISPersistXml> persistable = asPersistable(made);
    CComPtr<IOVXmlSerialize> serializable;
    if (made != nullptr)
        made->QueryInterface(IID_IOVXmlSerialize, reinterpret_cast<void**>(&serializable));
    if (persistable == nullptr || serializable == nullptr)
        ThrowXmlError(E_NOINTERFACE,
                      u"The class named by the type of a nested object is not persistable");
    *object = persistable.Detach();
}

void CreateObjectByProgID(LPCOLESTR typeName, LPCOLESTR version, REFIID riid, void** object) {
    requirePointer(object, "ppObject != NULL");
    *object = nullptr;
    if (typeName == nullptr) raiseFixedCode(E_INVALIDARG);
    std::u16string progID(typeName);
    if (!IsEmptyString(version)) progID.append(u".").append(version);
    if (!_sax_util::IsProgIDForm(progID.c_str()))
        ThrowXmlError(CO_E_CLASSSTRING, u"The type name of a nested object is not a class name");
    IClassFactory* factory = CreationScope::classObject(progID);
    if (factory == nullptr) {
        _sax_util::CreateObjectByProgID(typeName, version, riid, object);
        return;
    }
    const HRESULT hr = factory->CreateInstance(nullptr, riid, object);
    if (FAILED(hr)) {
        *object = nullptr;
        raiseFixedCode(hr);
    }
}

// ---- Secrets -----------------------------------------------------------------------------------

void WriteEncryptedText(IXMLDOMElement* element, BSTR text) {
    requirePointer(element, "pEl");
    ThrowIfNotAnsiText(text);
    setAttribute(element, vocab::EncrAlgo(), vocab::EncrAlgoTag());
    if (text == nullptr) {
        appendText(element, u"");
        return;
    }
    std::string narrow;
    try {
        if (!ATL::detail::narrowFromWide(text, ATL::_AtlGetConversionACP(), narrow))
            raiseFixedCode(E_OUTOFMEMORY);
    } catch (const std::bad_alloc&) {
        raiseFixedCode(E_OUTOFMEMORY);
    }
    const int n = static_cast<int>(narrow.size());
    char probe[1] = {0};
    int capacity = 1;
    if (miscEncrypt(reinterpret_cast<const BYTE*>(narrow.data()), n, probe, &capacity)) {
        wipe(narrow);
        return;
    }
    std::vector<char> scrambled;
    try {
        scrambled.assign(static_cast<std::size_t>(capacity) + 1, '\0');
    } catch (const std::bad_alloc&) {
        wipe(narrow);
        raiseFixedCode(E_OUTOFMEMORY);
    }
    const int done =
        miscEncrypt(reinterpret_cast<const BYTE*>(narrow.data()), n, scrambled.data(), &capacity);
    wipe(narrow);
    if (!done) raiseFixedCode(E_FAIL);
    const std::u16string wide(scrambled.begin(), scrambled.begin() + capacity);
    appendText(element, wide.c_str());
}

void ReadEncryptedText(IXMLDOMElement* element, CComBSTR& text) {
    requirePointer(element, "pEl");
    CComPtr<IXMLDOMNode> first;
    domCheck(element->get_firstChild(&first), element);
    if (first == nullptr) return;
    DOMNodeType type = NODE_INVALID;
    domCheck(first->get_nodeType(&type), first);
    if (type != NODE_TEXT) return;
    CComPtr<IXMLDOMText> node;
    domCheck(first->QueryInterface(IID_IXMLDOMText, reinterpret_cast<void**>(&node)), first);
    CComBSTR data;
    domCheck(node->get_data(&data), node);
    std::string narrow;
    try {
        if (data.Length() != 0 &&
            !ATL::detail::narrowFromWide(data, ATL::_AtlGetConversionACP(), narrow))
            raiseFixedCode(E_OUTOFMEMORY);
    } catch (const std::bad_alloc&) {
        raiseFixedCode(E_OUTOFMEMORY);
    }
    const int length = static_cast<int>(narrow.size());
    int capacity = 0;
    std::vector<BYTE> plain;
    if (!miscDecrypt(narrow.data(), length, nullptr, &capacity)) {
        try {
            plain.assign(static_cast<std::size_t>(capacity) + 1, 0);
        } catch (const std::bad_alloc&) {
            raiseFixedCode(E_OUTOFMEMORY);
        }
        if (!miscDecrypt(narrow.data(), length, plain.data(), &capacity)) capacity = 0;
    } else {
        capacity = 0;
    }
    std::size_t count = 0;
    while (count < static_cast<std::size_t>(capacity) && plain[count] != 0) ++count;
    std::u16string wide;
    if (count != 0) {
        std::string bytes(reinterpret_cast<const char*>(plain.data()), count);
        bool converted = false;
        try {
            converted =
                ATL::detail::wideFromNarrow(bytes.c_str(), ATL::_AtlGetConversionACP(), wide);
        } catch (const std::bad_alloc&) {
            converted = false;
        }
        wipe(bytes);
        if (!converted) {
            wipe(plain);
            raiseFixedCode(E_OUTOFMEMORY);
        }
    }
    wipe(plain);
    BSTR result = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    wipe(wide);
    if (result == nullptr) raiseFixedCode(E_OUTOFMEMORY);
    text.Attach(result);
}

void WriteEncryptedStringElement(IXMLDOMElement* parent, LPCOLESTR name, const CComBSTR& text,
                                 IUnknown* context) {
    requirePointer(parent, "pEl");
    requirePointer(name, "pwzName");
    if (text.m_str == nullptr && ContextOmitsNulls(context)) return;
    CComPtr<IXMLDOMElement> element = createElement(ownerDocument(parent), name);
    WriteEncryptedText(element, text.m_str);
    appendChild(parent, element);
}

void WriteEncryptedStringElement(IXMLDOMElement* parent, LPCOLESTR name, const _bstr_t& text,
                                 IUnknown* context) {
    CComBSTR copy(static_cast<const OLECHAR*>(text));
    WriteEncryptedStringElement(parent, name, copy, context);
}

void ReadEncryptedStringElement(IXMLDOMElement* parent, LPCOLESTR name, CComBSTR& text) {
    CComPtr<IXMLDOMElement> child;
    FindChildElement(parent, name, &child);
    CComBSTR result;
    if (child != nullptr) ReadEncryptedText(child, result);
    text.Attach(result.Detach());
}

void ReadEncryptedStringElement(IXMLDOMElement* parent, LPCOLESTR name, _bstr_t& text) {
    CComBSTR result;
    ReadEncryptedStringElement(parent, name, result);
    text = _bstr_t(result.Detach(), false);
}

void ReadSecretStringElement(IXMLDOMElement* parent, LPCOLESTR name, CComBSTR& member) {
    CComPtr<IXMLDOMElement> child;
    FindChildElement(parent, name, &child);
    CComBSTR algorithm;
    if (child != nullptr && getAttribute(child, vocab::EncrAlgo(), algorithm)) {
        CComBSTR result;
        ReadEncryptedText(child, result);
        member.Attach(result.Detach());
        return;
    }
    ReadStringElement(parent, name, member);
}

}  // namespace _xml_util
