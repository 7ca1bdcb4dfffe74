// Documents, whole objects and typed values of the DOM side.
#include <atomic>
#include <cstdio>
#include <string>

#include "com/errorinfo.h"
#include "com/objbase.h"
#include "ovlov/logger_facade.h"
#include "xmllib/saxutil.h"
#include "xmllib/xmlutil.h"
#include "xmllib/xmlutil_internal.h"

namespace _xml_util {

using namespace detail;

namespace {

// The document class version that worked first, per threading kind; -1 while none has.
std::atomic<int> g_apartmentVersion{-1};
std::atomic<int> g_freeThreadedVersion{-1};

struct DocumentClasses {
    const CLSID* version4;
    const CLSID* version3;
    const CLSID* fallback;
};

void createDocument(std::atomic<int>& workingVersion, const DocumentClasses& classes,
                    IXMLDOMDocument** document) {
    requirePointer(document, "ppDoc != NULL");
    *document = nullptr;
    constexpr DWORD kContext = 0x17;
    HRESULT hr = REGDB_E_CLASSNOTREG;
    auto attempt = [&](const CLSID& clsid, int version) {
        hr = CoCreateInstance(clsid, nullptr, kContext, IID_IXMLDOMDocument,
                              reinterpret_cast<void**>(document));
        if (SUCCEEDED(hr) && *document != nullptr) {
            int unset = -1;
            workingVersion.compare_exchange_strong(unset, version);
            return true;
        }
        *document = nullptr;
        return false;
    };
    const int known = workingVersion.load();
    if ((known == -1 || known == 4) && attempt(*classes.version4, 4)) return;
    if ((known == -1 || known == 3) && attempt(*classes.version3, 3)) return;
    if ((known == -1 || known == 2) && attempt(*classes.fallback, 2)) return;
    raiseFixedCode(FAILED(hr) ? hr : E_FAIL);
}

void checkObject(HRESULT hr, ISPersistXml* object) {
    raiseIfFailed(hr, object, IID_ISPersistXml);
}

VARIANT objectVariant(IUnknown* object) {
    VARIANT v;
    v.vt = VT_UNKNOWN;
    v.punkVal = object;
    return v;
}

CComPtr<IXMLDOMElement> documentElement(IXMLDOMDocument* document) {
    CComPtr<IXMLDOMElement> root;
    domCheck(document->get_documentElement(&root), document);
    return root;
}

void parseText(IXMLDOMDocument* document, BSTR text) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    CComBSTR empty;
    if (text == nullptr) empty.Attach(SysAllocStringLen(nullptr, 0));
    domCheck(document->loadXML(text != nullptr ? text : empty.m_str, &ok), document);
    if (ok == VARIANT_FALSE) ThrowParseError(document);
}

void loadSource(IXMLDOMDocument* document, IUnknown* source) {
    requirePointer(source, "pSource");
    VARIANT_BOOL ok = VARIANT_FALSE;
    domCheck(document->load(objectVariant(source), &ok), document);
    if (ok == VARIANT_FALSE) ThrowParseError(document);
}

// Reads up to seven numbers in the date format; fields that are not there stay 0.
bool scanDate(LPCOLESTR text, SYSTEMTIME& time) {
    unsigned values[7] = {0, 0, 0, 0, 0, 0, 0};
    const char16_t separators[6] = {u'-', u'-', u'T', u':', u':', u'.'};
    const char16_t* p = text;
    bool negative = false;
    if (*p == u'-') {
        negative = true;
        ++p;
    }
    int fields = 0;
    for (; fields < 7; ++fields) {
        if (fields > 0) {
            if (*p != separators[fields - 1]) break;
            ++p;
        }
        if (*p < u'0' || *p > u'9') break;
        unsigned long long value = 0;
        while (*p >= u'0' && *p <= u'9') {
            value = value * 10 + static_cast<unsigned>(*p - u'0');
            if (value > 0xFFFF) return false;
            ++p;
        }
        values[fields] = static_cast<unsigned>(value);
    }
    if (fields < 3 || negative) return false;
    time = SYSTEMTIME{};
    time.wYear = static_cast<WORD>(values[0]);
    time.wMonth = static_cast<WORD>(values[1]);
    time.wDay = static_cast<WORD>(values[2]);
    time.wHour = static_cast<WORD>(values[3]);
    time.wMinute = static_cast<WORD>(values[4]);
    time.wSecond = static_cast<WORD>(values[5]);
    time.wMilliseconds = static_cast<WORD>(values[6]);
    return true;
}

std::u16string dateText(DATE date) {
    SYSTEMTIME time{};
    if (!VariantTimeToSystemTime(date, &time)) raiseFixedCode(DISP_E_OVERFLOW);
    char text[64];
    std::snprintf(text, sizeof(text), "%d-%u-%uT%u:%u:%u.%u", static_cast<int>(time.wYear),
                  static_cast<unsigned>(time.wMonth), static_cast<unsigned>(time.wDay),
                  static_cast<unsigned>(time.wHour), static_cast<unsigned>(time.wMinute),
                  static_cast<unsigned>(time.wSecond), static_cast<unsigned>(time.wMilliseconds));
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// The first child's text, when the first child is a text node.
bool firstText(IXMLDOMElement* element, CComBSTR& text) {
    CComPtr<IXMLDOMNode> first;
    domCheck(element->get_firstChild(&first), element);
    if (first == nullptr) return false;
    DOMNodeType type = NODE_INVALID;
    domCheck(first->get_nodeType(&type), first);
    if (type != NODE_TEXT) return false;
    CComPtr<IXMLDOMText> node;
    domCheck(first->QueryInterface(IID_IXMLDOMText, reinterpret_cast<void**>(&node)), first);
    domCheck(node->get_data(&text), node);
    if (text.m_str == nullptr) text.Attach(SysAllocStringLen(nullptr, 0));
    return true;
}

_variant_t readConverted(IXMLDOMElement* parent, LPCOLESTR name, VARTYPE type) {
    _variant_t value;
    ReadValueElement(parent, name, value);
    changeType(value, type);
    return value;
}

}  // namespace

// ---- Documents -------------------------------------------------------------------------------

void CreateDOMDocument(IXMLDOMDocument** document) {
    createDocument(g_apartmentVersion,
                   {&CLSID_DOMDocument40, &CLSID_DOMDocument30, &CLSID_DOMDocument26}, document);
}

void CreateFreeThreadedDOMDocument(IXMLDOMDocument** document) {
    createDocument(g_freeThreadedVersion,
                   {&CLSID_FreeThreadedDOMDocument40, &CLSID_FreeThreadedDOMDocument30,
                    &CLSID_FreeThreadedDOMDocument},
                   document);
}

void NewXmlDocument(IXMLDOMDocument** document) {
    requirePointer(document, "ppDoc != NULL");
    *document = nullptr;
    CComPtr<IXMLDOMDocument> created;
    const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (init == RPC_E_CHANGED_MODE) {
        CreateDOMDocument(&created);
    } else if (SUCCEEDED(init)) {
        try {
            CreateFreeThreadedDOMDocument(&created);
        } catch (...) {
            CoUninitialize();
            throw;
        }
        CoUninitialize();
    } else {
        raiseFixedCode(init);
    }
    domCheck(created->put_preserveWhiteSpace(VARIANT_TRUE), created);
    domCheck(created->put_validateOnParse(VARIANT_FALSE), created);
    *document = created.Detach();
}

HRESULT ParseErrorToErrorInfo(IXMLDOMParseError* parseError, LONG* code, IErrorInfo** errorInfo) {
    if (parseError == nullptr || code == nullptr || errorInfo == nullptr) return E_POINTER;
    LONG line = 0;
    LONG position = 0;
    LONG errorCode = 0;
    CComBSTR url;
    CComBSTR reason;
    parseError->get_line(&line);
    parseError->get_linepos(&position);
    parseError->get_errorCode(&errorCode);
    parseError->get_url(&url);
    parseError->get_reason(&reason);
    if (errorCode == 0) return S_OK;

    CComPtr<ICreateErrorInfo> create;
    HRESULT hr = CreateErrorInfo(&create);
    if (FAILED(hr)) return hr;
    try {
        const SWCharString description =
            SWCharString::format(u"%s (%ld, %ld): %s", url.m_str != nullptr ? url.m_str : u"", line,
                                 position, reason.m_str != nullptr ? reason.m_str : u"");
        create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
    } catch (const std::bad_alloc&) {
        create->SetDescription(reason.m_str != nullptr ? reason.m_str : const_cast<LPOLESTR>(u""));
    }
    create->SetSource(const_cast<LPOLESTR>(u"msxmldom"));
    *code = errorCode;
    return create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(errorInfo));
}

void ThrowParseError(IXMLDOMDocument* document) {
    requirePointer(document, "pDoc");
    CComPtr<IXMLDOMParseError> parseError;
    if (FAILED(document->get_parseError(&parseError)) || parseError == nullptr)
        raiseFixedCode(E_FAIL);
    LONG code = 0;
    IErrorInfo* info = nullptr;
    const HRESULT hr = ParseErrorToErrorInfo(parseError, &code, &info);
    if (FAILED(hr)) raiseFixedCode(hr);
    // The parse error's own error object (none clears the thread's) travels with its code.
    SetErrorInfo(0, info);
    if (info != nullptr) info->Release();
    raiseIfFailed(FAILED(code) ? static_cast<HRESULT>(code) : E_FAIL);
    __builtin_unreachable();  // a failed code is always raised
}

void CreateXmlDeclaration(IXMLDOMDocument* document, IXMLDOMProcessingInstruction** declaration) {
    requirePointer(declaration, "ppPI != NULL");
    *declaration = nullptr;
    requirePointer(document, "pDoc");
    domCheck(document->createProcessingInstruction(vocab::XmlTarget(), vocab::XmlDeclarationData(),
                                                   declaration),
             document);
}

// ---- Whole objects ---------------------------------------------------------------------------

void CreateObjectRootElement(ISPersistXml* object, IUnknown* context, IXMLDOMDocument* document,
                             LPCOLESTR tagName, IXMLDOMElement** element) {
    requirePointer(element, "ppEl != NULL");
    *element = nullptr;
    requirePointer(object, "pObject");
    requirePointer(document, "pDoc");
    CComBSTR typeName;
    checkObject(object->GetTypeName(&typeName), object);
    CComPtr<IXMLDOMElement> root =
        createElement(document, !IsEmptyString(tagName) ? tagName : typeName.m_str);
    setAttribute(root, vocab::Xmlns(), vocab::ReportNamespace());
    setAttribute(root, vocab::XmlnsXsi(), vocab::XsiNamespace());
    setAttribute(root, vocab::XmlnsXsd(), vocab::XsdNamespace());
    setAttribute(root, vocab::XsiType(), typeName);
    checkObject(object->Save(root, 1, context), object);
    *element = root.Detach();
}

void SaveObjectToDocument(ISPersistXml* object, IUnknown* context, IXMLDOMDocument** document) {
    requirePointer(document, "ppDoc != NULL");
    *document = nullptr;
    CComPtr<IXMLDOMDocument> created;
    NewXmlDocument(&created);
    CComPtr<IXMLDOMElement> root;
    CreateObjectRootElement(object, context, created, nullptr, &root);
    domCheck(created->putref_documentElement(root), created);
    *document = created.Detach();
}

void SaveObjectToStream(ISPersistXml* object, IUnknown* context, IUnknown* destination) {
    requirePointer(destination, "pDestination");
    CComPtr<IXMLDOMDocument> document;
    SaveObjectToDocument(object, context, &document);
    domCheck(document->save(objectVariant(destination)), document);
}

void SaveObjectToString(ISPersistXml* object, IUnknown* context, BSTR* text) {
    requirePointer(text, "pbstr != NULL");
    *text = nullptr;
    CComPtr<IXMLDOMDocument> document;
    SaveObjectToDocument(object, context, &document);
    domCheck(document->get_xml(text), document);
}

void LoadSerializableFromElement(ISPersistXml* object, IUnknown* context, IXMLDOMElement* element) {
    requirePointer(object, "pObject");
    checkObject(object->Load(element, context), object);
}

void LoadObjectFromDocument(ISPersistXml* object, IUnknown* context, IXMLDOMDocument* document) {
    requirePointer(document, "pDoc");
    CComPtr<IXMLDOMElement> root = documentElement(document);
    if (root != nullptr) LoadSerializableFromElement(object, context, root);
}

void LoadObjectFromString(ISPersistXml* object, IUnknown* context, BSTR text) {
    CComPtr<IXMLDOMDocument> document;
    NewXmlDocument(&document);
    parseText(document, text);
    LoadObjectFromDocument(object, context, document);
}

void LoadObjectFromStream(ISPersistXml* object, IUnknown* context, IUnknown* source) {
    CComPtr<IXMLDOMDocument> document;
    NewXmlDocument(&document);
    loadSource(document, source);
    LoadObjectFromDocument(object, context, document);
}

void CreateObjectFromElement(IXMLDOMElement* element, IXmlObjectCreator* creator, IUnknown* context,
                             ISPersistXml** object) {
    requirePointer(object, "ppXmlSerializable != NULL");
    *object = nullptr;
    if (element == nullptr) raiseFixedCode(E_INVALIDARG);
    NestingGuard nesting;
    CreationScope creation;
    CComBSTR typeName;
    if (!getAttribute(element, vocab::XsiType(), typeName) || typeName.m_str == nullptr) return;
    CComBSTR version;
    GetVersionInfo(element, context, version);
    CComPtr<IXmlObjectCreator> factory(creator);
    if (factory == nullptr) {
        if (CComPtr<IXmlSerializationContext> ctx = contextOf(context)) {
            CComPtr<IXmlObjectCreator> fromContext;
            if (SUCCEEDED(ctx->GetObjectCreator(&fromContext))) factory = fromContext;
        }
    }
    CComPtr<ISPersistXml> created;
    CreateSerializableObject(factory, typeName, version, &created);
    checkObject(created->Load(element, context), created);
    *object = created.Detach();
}

void CreateObjectFromDocument(IXMLDOMDocument* document, IXmlObjectCreator* creator,
                              IUnknown* context, ISPersistXml** object) {
    requirePointer(object, "ppXmlSerializable != NULL");
    *object = nullptr;
    requirePointer(document, "pDoc");
    CComPtr<IXMLDOMElement> root = documentElement(document);
    if (root != nullptr) CreateObjectFromElement(root, creator, context, object);
}

void CreateObjectFromString(BSTR text, IXmlObjectCreator* creator, IUnknown* context,
                            ISPersistXml** object) {
    requirePointer(object, "ppXmlSerializable != NULL");
    *object = nullptr;
    CComPtr<IXMLDOMDocument> document;
    NewXmlDocument(&document);
    parseText(document, text);
    CreateObjectFromDocument(document, creator, context, object);
}

void CreateObjectFromStream(IUnknown* source, IXmlObjectCreator* creator, IUnknown* context,
                            ISPersistXml** object) {
    requirePointer(object, "ppXmlSerializable != NULL");
    *object = nullptr;
    CComPtr<IXMLDOMDocument> document;
    NewXmlDocument(&document);
    loadSource(document, source);
    CreateObjectFromDocument(document, creator, context, object);
}

HRESULT GetTypeNameFromCLSID(REFCLSID clsid, BSTR* typeName) {
    return _sax_util::GetTypeNameFromCLSID(clsid, typeName);
}

// ---- Typed values ----------------------------------------------------------------------------

void SetElementText(IXMLDOMElement* element, const OLECHAR* text) {
    CComBSTR copy(text);
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = copy.m_str;
    SetElementValue(element, v);
}

void SetElementText(IXMLDOMElement* element, const CComBSTR& text) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = text.m_str;
    SetElementValue(element, v);
}

void SetElementText(IXMLDOMElement* element, const _bstr_t& text) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = static_cast<char16_t*>(text);
    SetElementValue(element, v);
}

void GetElementText(IXMLDOMElement* element, CComBSTR& text) {
    _variant_t value;
    GetElementValue(element, value);
    if (value.vt == VT_EMPTY) {
        text.Attach(SysAllocStringLen(nullptr, 0));
        if (text.m_str == nullptr) raiseFixedCode(E_OUTOFMEMORY);
        return;
    }
    changeType(value, VT_BSTR);
    text.Attach(value.bstrVal);
    value.vt = VT_EMPTY;
}

void GetElementText(IXMLDOMElement* element, _bstr_t& text) {
    CComBSTR result;
    GetElementText(element, result);
    text = _bstr_t(result.Detach(), false);
}

void SetElementLong(IXMLDOMElement* element, LONG value) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = value;
    SetElementValue(element, v);
}

void GetElementLong(IXMLDOMElement* element, LONG& value) {
    _variant_t v;
    GetElementValue(element, v);
    changeType(v, VT_I4);
    value = v.lVal;
}

void ReadLongElement(IXMLDOMElement* parent, LPCOLESTR name, LONG& value) {
    value = readConverted(parent, name, VT_I4).lVal;
}

void WriteShortElement(IXMLDOMElement* parent, LPCOLESTR name, SHORT value) {
    VARIANT v;
    v.vt = VT_I2;
    v.iVal = value;
    WriteValueElement(parent, name, v);
}

void ReadShortElement(IXMLDOMElement* parent, LPCOLESTR name, SHORT& value) {
    value = readConverted(parent, name, VT_I2).iVal;
}

void WriteCharElement(IXMLDOMElement* parent, LPCOLESTR name, signed char value) {
    VARIANT v;
    v.vt = VT_I1;
    v.cVal = static_cast<char>(value);
    WriteValueElement(parent, name, v);
}

void ReadCharElement(IXMLDOMElement* parent, LPCOLESTR name, signed char& value) {
    value = static_cast<signed char>(readConverted(parent, name, VT_I1).cVal);
}

void WriteDoubleElement(IXMLDOMElement* parent, LPCOLESTR name, double value) {
    VARIANT v;
    v.vt = VT_R8;
    v.dblVal = value;
    WriteValueElement(parent, name, v);
}

void ReadDoubleElement(IXMLDOMElement* parent, LPCOLESTR name, double& value) {
    value = readConverted(parent, name, VT_R8).dblVal;
}

void WriteBoolElement(IXMLDOMElement* parent, LPCOLESTR name, bool value) {
    WriteStringElement(parent, name, value ? u"true" : u"false", nullptr);
}

void ReadBoolElement(IXMLDOMElement* parent, LPCOLESTR name, bool& value) {
    value = false;
    CComBSTR text;
    ReadStringElement(parent, name, text);
    if (text.Length() != 0) value = equalsNoCase(text, vocab::True());
}

namespace {

// The variant types that have a name in the document, each with its name. A name stands for
// the first type that bears it: that is the type a read gives.
struct VarTypeName {
    VARTYPE type;
    const _bstr_t& (*name)();
};

const VarTypeName kVarTypeNames[] = {
    {VT_EMPTY, vocab::TypeNothing},   {VT_NULL, vocab::TypeNull},
    {VT_I4, vocab::TypeInteger},      {VT_I2, vocab::TypeInteger},
    {VT_I1, vocab::TypeInteger},      {VT_UI1, vocab::TypeInteger},
    {VT_UI2, vocab::TypeInteger},     {VT_UI4, vocab::TypeInteger},
    {VT_R8, vocab::TypeDouble},       {VT_R4, vocab::TypeDouble},
    {VT_CY, vocab::TypeCurrency},     {VT_DATE, vocab::TypeDateTime},
    {VT_BSTR, vocab::TypeString},     {VT_UNKNOWN, vocab::TypeObject},
    {VT_DISPATCH, vocab::TypeObject}, {VT_BOOL, vocab::TypeBoolean},
    {VT_DECIMAL, vocab::TypeDecimal},
};

}  // namespace

LPCOLESTR VarTypeToName(VARTYPE type) {
    for (const VarTypeName& entry : kVarTypeNames)
        if (entry.type == type) return entry.name();
    raiseFixedCode(E_UNEXPECTED);
}

VARTYPE NameToVarType(LPCOLESTR name) {
    if (name == nullptr) raiseFixedCode(E_UNEXPECTED);
    for (const VarTypeName& entry : kVarTypeNames)
        if (equalsNoCase(entry.name(), name)) return entry.type;
    raiseFixedCode(E_UNEXPECTED);
}

void WriteVariantValue(IXMLDOMElement* element, const VARIANT& value, IUnknown* context) {
    requirePointer(element, "pEl");
    switch (value.vt) {
        case VT_UNKNOWN:
        case VT_DISPATCH: {
            setAttribute(element, vocab::VariantType(), vocab::TypeObject());
            CComPtr<ISPersistXml> persistable;
            if (value.punkVal != nullptr)
                value.punkVal->QueryInterface(IID_ISPersistXml,
                                              reinterpret_cast<void**>(&persistable));
            if (persistable != nullptr) {
                SaveObjectToElement(element, persistable, context);
            } else if (value.punkVal != nullptr && g_assertsEnabled) {
                LogAssert("xmlutil", __LINE__, "V_UNKNOWN(&vt) == NULL");
            }
            return;
        }
        case VT_DATE: {
            const std::u16string text = dateText(value.date);
            appendText(element, text.c_str());
            setAttribute(element, vocab::XsiType(), vocab::DateTime());
            return;
        }
        case VT_EMPTY:
        case VT_NULL:
            setAttribute(element, vocab::VariantType(),
                         value.vt == VT_EMPTY ? vocab::TypeNothing() : vocab::TypeNull());
            appendText(element, u"");
            return;
        default: {
            const CComBSTR text = toText(value);
            setAttribute(element, vocab::VariantType(), VarTypeToName(value.vt));
            appendText(element, text);
        }
    }
}

void ReadVariantValue(IXMLDOMElement* element, _variant_t& value, IXmlObjectCreator* creator,
                      IUnknown* context) {
    value.Clear();
    requirePointer(element, "pEl");
    CComBSTR typeName;
    VARTYPE type = VT_NULL;
    bool datePath = false;
    if (getAttribute(element, vocab::VariantType(), typeName)) {
        type = NameToVarType(typeName);
        if (type == VT_UNKNOWN) {
            CComPtr<ISPersistXml> object;
            LoadObjectFromElement(element, &object, creator, context);
            if (object != nullptr) {
                value.vt = VT_UNKNOWN;
                value.punkVal = object.Detach();
            }
            return;
        }
        datePath = type == VT_DATE;
    } else {
        CComBSTR xsiType;
        datePath = getAttribute(element, vocab::XsiType(), xsiType) &&
                   equalsNoCase(xsiType, vocab::DateTime());
    }
    CComBSTR text;
    const bool hasText = firstText(element, text);
    if (datePath) {
        if (!hasText) return;
        SYSTEMTIME time{};
        DATE date = 0;
        if (!scanDate(text, time) || !SystemTimeToVariantTime(&time, &date))
            raiseFixedCode(DISP_E_TYPEMISMATCH);
        value.vt = VT_DATE;
        value.date = date;
        return;
    }
    // Nothing and Null carry no value: the empty text written with them is no value either.
    if ((type == VT_EMPTY || type == VT_NULL) && text.Length() == 0) {
        value.vt = type;
        return;
    }
    if (hasText) {
        value.vt = VT_BSTR;
        value.bstrVal = text.Detach();
    }
    changeType(value, type);
}

void WriteVariantElement(IXMLDOMElement* parent, LPCOLESTR name, const VARIANT& value,
                         IUnknown* context) {
    requirePointer(parent, "pEl");
    requirePointer(name, "pwzName");
    CComPtr<IXMLDOMElement> element = createElement(ownerDocument(parent), name);
    WriteVariantValue(element, value, context);
    appendChild(parent, element);
}

void ReadVariantElement(IXMLDOMElement* parent, LPCOLESTR name, _variant_t& value,
                        IXmlObjectCreator* creator, IUnknown* context) {
    value.Clear();
    CComPtr<IXMLDOMElement> child;
    FindChildElement(parent, name, &child);
    if (child != nullptr) ReadVariantValue(child, value, creator, context);
}

// ---- Vectors ---------------------------------------------------------------------------------

void WriteVectorItems(IXMLDOMElement* target, LPCOLESTR itemName, CXmlVectorAdapter& adapter,
                      IUnknown* context) {
    requirePointer(target, "pEl");
    requirePointer(itemName, "pwzItemName");
    CComPtr<IXMLDOMDocument> document = ownerDocument(target);
    const int count = adapter.GetCount();
    for (int index = 0; index < count; ++index) {
        CComPtr<IXMLDOMElement> item = createElement(document, itemName);
        adapter.WriteItem(item, context, index);
        appendChild(target, item);
    }
}

void ReadVectorItems(IXMLDOMElement* container, LPCOLESTR itemName, CXmlVectorAdapter& adapter,
                     IUnknown* context) {
    adapter.Clear();
    requirePointer(container, "pEl");
    requirePointer(itemName, "pwzItemName");
    const std::u16string_view wanted(itemName);
    CComPtr<IXMLDOMNode> node;
    domCheck(container->get_firstChild(&node), container);
    while (node != nullptr) {
        CComPtr<IXMLDOMElement> element;
        if (SUCCEEDED(
                node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element))) &&
            element != nullptr) {
            CComBSTR tag;
            domCheck(element->get_tagName(&tag), element);
            if (std::u16string_view(tag.m_str != nullptr ? tag.m_str : u"") == wanted)
                adapter.ReadItem(element, context);
        }
        CComPtr<IXMLDOMNode> next;
        domCheck(node->get_nextSibling(&next), node);
        node = next;
    }
}

void WriteVectorElement(IXMLDOMElement* parent, LPCOLESTR containerName, LPCOLESTR itemName,
                        CXmlVectorAdapter& adapter, IUnknown* context) {
    requirePointer(parent, "pEl");
    if (IsEmptyString(containerName)) {
        WriteVectorItems(parent, itemName, adapter, context);
        return;
    }
    CComPtr<IXMLDOMElement> container = createElement(ownerDocument(parent), containerName);
    appendChild(parent, container);
    WriteVectorItems(container, itemName, adapter, context);
}

void ReadVectorElement(IXMLDOMElement* parent, LPCOLESTR containerName, LPCOLESTR itemName,
                       CXmlVectorAdapter& adapter, IUnknown* context) {
    adapter.Clear();
    if (IsEmptyString(containerName)) {
        ReadVectorItems(parent, itemName, adapter, context);
        return;
    }
    CComPtr<IXMLDOMElement> container;
    FindChildElement(parent, containerName, &container);
    if (container != nullptr) ReadVectorItems(container, itemName, adapter, context);
}

// ---- CDATA -----------------------------------------------------------------------------------

void AppendCDataSection(IXMLDOMElement* element, BSTR text) {
    requirePointer(element, "pEl");
    if (text == nullptr) return;
    CComPtr<IXMLDOMDocument> document = ownerDocument(element);
    CComPtr<IXMLDOMCDATASection> section;
    domCheck(document->createCDATASection(text, &section), document);
    appendChild(element, section);
}

void WriteCDataElement(IXMLDOMElement* parent, LPCOLESTR name, BSTR text) {
    requirePointer(parent, "pEl");
    if (name == nullptr) {
        AppendCDataSection(parent, text);
        return;
    }
    CComPtr<IXMLDOMElement> element = createElement(ownerDocument(parent), name);
    AppendCDataSection(element, text);
    appendChild(parent, element);
}

void GetCDataText(IXMLDOMElement* element, CComBSTR& text) {
    if (text.m_str != nullptr && g_assertsEnabled) LogAssert("xmlutil", __LINE__, "bstr == NULL");
    text.Empty();
    requirePointer(element, "pEl");
    CComPtr<IXMLDOMNode> node;
    domCheck(element->get_firstChild(&node), element);
    while (node != nullptr) {
        DOMNodeType type = NODE_INVALID;
        domCheck(node->get_nodeType(&type), node);
        if (type == NODE_CDATA_SECTION) {
            CComPtr<IXMLDOMCDATASection> section;
            domCheck(
                node->QueryInterface(IID_IXMLDOMCDATASection, reinterpret_cast<void**>(&section)),
                node);
            domCheck(section->get_data(&text), section);
            return;
        }
        CComPtr<IXMLDOMNode> next;
        domCheck(node->get_nextSibling(&next), node);
        node = next;
    }
}

void ReadCDataElement(IXMLDOMElement* parent, LPCOLESTR name, CComBSTR& text) {
    text.Empty();
    requirePointer(parent, "pEl");
    if (name == nullptr) {
        GetCDataText(parent, text);
        return;
    }
    const std::u16string_view wanted(name);
    CComPtr<IXMLDOMNode> node;
    domCheck(parent->get_firstChild(&node), parent);
    while (node != nullptr) {
        CComPtr<IXMLDOMElement> element;
        if (SUCCEEDED(
                node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element))) &&
            element != nullptr) {
            CComBSTR local;
            domCheck(element->get_baseName(&local), element);
            if (std::u16string_view(local.m_str != nullptr ? local.m_str : u"") == wanted) {
                GetCDataText(element, text);
                return;
            }
        }
        CComPtr<IXMLDOMNode> next;
        domCheck(node->get_nextSibling(&next), node);
        node = next;
    }
}

}  // namespace _xml_util
