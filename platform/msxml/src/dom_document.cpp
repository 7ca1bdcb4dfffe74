// The document's own methods: node creation, loading, saving and its settings.
#include <memory>
#include <new>

#include "com/oleauto.h"
#include "dom_collections.h"
#include "dom_loader.h"
#include "dom_node.h"
#include "dom_writer.h"
#include "win32/file.h"
#include "xml_text.h"

namespace msxml::detail {

namespace {

// The largest input read into memory when no size limit is set.
constexpr std::size_t kHardSizeLimit = std::size_t{1} << 31;

std::size_t sizeLimit(LONG maxKB) {
    return maxKB > 0 ? static_cast<std::size_t>(maxKB) * 1024 : kHardSizeLimit;
}

struct ReadResult {
    HRESULT hr = S_OK;
    std::u16string reason;
};

ReadResult readFailure(HRESULT hr, std::u16string reason) {
    return ReadResult{FAILED(hr) ? hr : XML_E_READFAILED, std::move(reason)};
}

// Reads a stream from its position to its end; one byte beyond the limit is enough to know
// that the input is too large.
ReadResult readStream(IStream* stream, std::size_t limit, std::string& bytes) {
    char buffer[65536];
    for (;;) {
        ULONG got = 0;
        const HRESULT hr = stream->Read(buffer, sizeof(buffer), &got);
        if (FAILED(hr)) return readFailure(hr, u"The stream could not be read.");
        bytes.append(buffer, got);
        if (bytes.size() > limit) return ReadResult{};
        if (got == 0 || hr == S_FALSE) return ReadResult{};
    }
}

ReadResult readFile(const std::u16string& path, std::size_t limit, std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return readFailure(HRESULT_FROM_WIN32(GetLastError()),
                           u"The file could not be opened: " + path);
    ReadResult result;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof(buffer), &got, nullptr)) {
            result = readFailure(HRESULT_FROM_WIN32(GetLastError()),
                                 u"The file could not be read: " + path);
            break;
        }
        bytes.append(buffer, got);
        if (got == 0 || bytes.size() > limit) break;
    }
    CloseHandle(file);
    return result;
}

HRESULT writeAll(IStream* stream, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 1u << 30);
        ULONG written = 0;
        const HRESULT hr = stream->Write(bytes.data() + done, static_cast<ULONG>(chunk), &written);
        if (FAILED(hr)) return hr;
        if (written == 0) return STG_E_MEDIUMFULL;
        done += written;
    }
    return S_OK;
}

HRESULT writeFile(const std::u16string& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
    HRESULT hr = S_OK;
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            hr = HRESULT_FROM_WIN32(GetLastError());
            if (SUCCEEDED(hr)) hr = STG_E_MEDIUMFULL;
            break;
        }
        done += written;
    }
    if (!CloseHandle(file) && SUCCEEDED(hr)) hr = HRESULT_FROM_WIN32(GetLastError());
    return hr;
}

// A source named by text is a file of this machine; addresses of any scheme other than file
// are refused (no network).
bool localPath(std::u16string_view name, std::u16string& path) {
    const auto colon = name.find(u"://");
    if (colon == std::u16string_view::npos) {
        path.assign(name);
        return !path.empty();
    }
    if (!equalsIgnoreCase(name.substr(0, colon), u"file")) return false;
    std::u16string_view rest = name.substr(colon + 3);
    if (rest.empty() || rest[0] != u'/') return false;  // file://host/... names another machine
    path.assign(rest);
    return true;
}

HRESULT documentText(Node* document, XmlForm form, std::u16string& text) {
    try {
        Lock lock(document->m_core->mutex);
        writeXml(document, form, text);
        return S_OK;
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
}

VARIANT_BOOL toVariantBool(bool b) {
    return b ? VARIANT_TRUE : VARIANT_FALSE;
}

}  // namespace

// ---- Loading ------------------------------------------------------------------------------

HRESULT Node::loadParsed(HRESULT readResult, const std::string* bytes, const std::u16string* text,
                         const std::u16string& url, VARIANT_BOOL* isSuccessful) {
    // Whatever the outcome, the old content goes, as a new load begins.
    while (Node* c = m_first) {
        c->unlinkLocked();
        if (c->m_ext == 0) freeTree(c);
    }
    m_core->url.clear();
    ParseErrorInfo info;
    if (FAILED(readResult)) {
        info.code = readResult;
        info.url = url;
    } else {
        LoadOptions options;
        options.preserveWhiteSpace = m_core->preserveWhiteSpace;
        options.maxElementDepth = m_core->maxElementDepth;
        options.maxXmlSizeKB = m_core->maxXmlSizeKB;
        Node* holder = create(m_core, NODE_DOCUMENT_FRAGMENT);
        try {
            info = parseXml(m_core, holder, options, bytes, text, url);
        } catch (...) {
            freeTree(holder);
            throw;
        }
        if (info.code == S_OK) {
            while (Node* c = holder->m_first) {
                c->unlinkLocked();
                appendLocked(c);
            }
            m_core->url = url;
        }
        freeTree(holder);
    }
    const bool ok = info.code == S_OK;
    m_core->parseError = std::move(info);
    *isSuccessful = toVariantBool(ok);
    return ok ? S_OK : S_FALSE;
}

HRESULT Node::load(VARIANT xmlSource, VARIANT_BOOL* isSuccessful) {
    if (isSuccessful == nullptr) return E_INVALIDARG;
    *isSuccessful = VARIANT_FALSE;
    if (m_type != NODE_DOCUMENT) return wrongType();
    try {
        std::size_t limit;
        {
            Lock lock(m_core->mutex);
            limit = sizeLimit(m_core->maxXmlSizeKB);
        }
        const VARIANT* source = &xmlSource;
        if (V_VT(source) == (VT_VARIANT | VT_BYREF) && source->pvarVal != nullptr)
            source = source->pvarVal;
        std::string bytes;
        std::u16string text;
        bool isText = false;
        std::u16string url;
        ReadResult read;

        const VARTYPE vt = V_VT(source);
        if (vt == VT_BSTR) {
            std::u16string path;
            if (!localPath(bstrView(V_BSTR(source)), path)) {
                read = readFailure(E_ACCESSDENIED, u"Only files of this machine can be loaded.");
            } else {
                url.assign(bstrView(V_BSTR(source)));
                read = readFile(path, limit, bytes);
            }
        } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH || vt == (VT_UNKNOWN | VT_BYREF) ||
                   vt == (VT_DISPATCH | VT_BYREF)) {
            IUnknown* object = (vt & VT_BYREF) ? (source->ppunkVal ? *source->ppunkVal : nullptr)
                                               : V_UNKNOWN(source);
            if (object == nullptr) return E_INVALIDARG;
            Node* other = from(object);
            IStream* stream = nullptr;
            if (other != nullptr && other->m_type == NODE_DOCUMENT) {
                if (other == this) {
                    Lock lock(m_core->mutex);
                    *isSuccessful = toVariantBool(m_core->parseError.code == S_OK);
                    return S_OK;
                }
                const HRESULT hr = documentText(other, XmlForm::Property, text);
                if (FAILED(hr)) return hr;
                isText = true;
            } else if (SUCCEEDED(object->QueryInterface(IID_IStream,
                                                        reinterpret_cast<void**>(&stream)))) {
                read = readStream(stream, limit, bytes);
                stream->Release();
            } else {
                return reportError(E_INVALIDARG, u"The source is neither a stream nor a document.");
            }
        } else if (vt == (VT_ARRAY | VT_UI1)) {
            SAFEARRAY* array = V_ARRAY(source);
            if (array == nullptr || SafeArrayGetDim(array) != 1) return E_INVALIDARG;
            LONG lower = 0;
            LONG upper = -1;
            SafeArrayGetLBound(array, 1, &lower);
            SafeArrayGetUBound(array, 1, &upper);
            void* data = nullptr;
            if (FAILED(SafeArrayAccessData(array, &data))) return E_INVALIDARG;
            if (upper >= lower)
                bytes.assign(static_cast<const char*>(data),
                             static_cast<std::size_t>(upper - lower + 1));
            SafeArrayUnaccessData(array);
        } else {
            return reportError(E_INVALIDARG, u"This kind of source cannot be loaded.");
        }

        Lock lock(m_core->mutex);
        if (FAILED(read.hr)) {
            const HRESULT hr = loadParsed(read.hr, nullptr, nullptr, url, isSuccessful);
            m_core->parseError.reason = read.reason + u"\r\n";
            return hr;
        }
        return loadParsed(S_OK, isText ? nullptr : &bytes, isText ? &text : nullptr, url,
                          isSuccessful);
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
}

HRESULT Node::loadXML(BSTR bstrXML, VARIANT_BOOL* isSuccessful) {
    if (isSuccessful == nullptr) return E_INVALIDARG;
    *isSuccessful = VARIANT_FALSE;
    if (m_type != NODE_DOCUMENT) return wrongType();
    DOM_TRY
    const std::u16string text(bstrView(bstrXML));
    return loadParsed(S_OK, nullptr, &text, std::u16string(), isSuccessful);
    DOM_CATCH
}

// ---- Saving -------------------------------------------------------------------------------

HRESULT Node::save(VARIANT destination) {
    if (m_type != NODE_DOCUMENT) return wrongType();
    try {
        const VARIANT* target = &destination;
        if (V_VT(target) == (VT_VARIANT | VT_BYREF) && target->pvarVal != nullptr)
            target = target->pvarVal;
        const VARTYPE vt = V_VT(target);
        IUnknown* object = nullptr;
        if (vt == VT_UNKNOWN || vt == VT_DISPATCH)
            object = V_UNKNOWN(target);
        else if (vt == (VT_UNKNOWN | VT_BYREF) || vt == (VT_DISPATCH | VT_BYREF))
            object = target->ppunkVal ? *target->ppunkVal : nullptr;
        else if (vt != VT_BSTR)
            return reportError(E_INVALIDARG, u"This kind of destination is not supported.");
        if (vt != VT_BSTR && object == nullptr) return E_INVALIDARG;

        // Into another document: it parses our text.
        if (object != nullptr) {
            Node* other = from(object);
            if (other != nullptr && other->m_type == NODE_DOCUMENT) {
                if (other == this) return S_OK;
                std::u16string text;
                HRESULT hr = documentText(this, XmlForm::Property, text);
                if (FAILED(hr)) return hr;
                BSTR b = nullptr;
                if (FAILED(newBstr(text, &b))) return E_OUTOFMEMORY;
                VARIANT_BOOL ok = VARIANT_FALSE;
                hr = other->loadXML(b, &ok);
                SysFreeString(b);
                return FAILED(hr) ? hr : (ok ? S_OK : E_FAIL);
            }
        }

        std::string bytes;
        {
            Lock lock(m_core->mutex);
            SaveEncoding encoding = SaveEncoding::Utf8;
            const HRESULT hr = saveEncoding(this, encoding);
            if (FAILED(hr)) return hr;
            std::u16string text;
            writeXml(this, XmlForm::Save, text);
            if (encoding == SaveEncoding::Utf16) {
                bytes.reserve(2 + text.size() * 2);
                bytes.append("\xFF\xFE", 2);
                for (char16_t c : text) {
                    bytes.push_back(static_cast<char>(c & 0xFF));
                    bytes.push_back(static_cast<char>(c >> 8));
                }
            } else {
                bytes = toUtf8(text);
            }
        }

        if (vt == VT_BSTR) {
            std::u16string path;
            if (!localPath(bstrView(V_BSTR(target)), path))
                return reportError(E_ACCESSDENIED, u"Only files of this machine can be written.");
            return writeFile(path, bytes);
        }
        IStream* stream = nullptr;
        if (FAILED(object->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream))))
            return reportError(E_INVALIDARG,
                               u"The destination is neither a stream nor a document.");
        const HRESULT hr = writeAll(stream, bytes);
        stream->Release();
        return hr;
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
}

// ---- Node creation ----------------------------------------------------------------------

HRESULT Node::get_doctype(IXMLDOMDocumentType** documentType) {
    if (documentType == nullptr) return E_INVALIDARG;
    *documentType = nullptr;
    return S_FALSE;
}

HRESULT Node::get_implementation(IXMLDOMImplementation** impl) {
    if (impl != nullptr) *impl = nullptr;
    return reportError(E_NOTIMPL, u"The implementation object is not supported.");
}

HRESULT Node::get_documentElement(IXMLDOMElement** domElement) {
    if (domElement == nullptr) return E_INVALIDARG;
    DOM_TRY
    Node* element = nullptr;
    for (Node* c = m_first; c != nullptr && element == nullptr; c = c->m_next)
        if (c->m_type == NODE_ELEMENT) element = c;
    return handOut<IXMLDOMElement>(element, domElement);
    DOM_CATCH
}

HRESULT Node::putref_documentElement(IXMLDOMElement* domElement) {
    Node* element = from(domElement);
    if (element == nullptr || element->m_type != NODE_ELEMENT) return E_INVALIDARG;
    DOM_TRY
    if (m_type != NODE_DOCUMENT) return wrongType();
    Node* current = nullptr;
    for (Node* c = m_first; c != nullptr && current == nullptr; c = c->m_next)
        if (c->m_type == NODE_ELEMENT) current = c;
    if (current == element) return S_OK;
    HRESULT hr = checkChild(element, current);
    if (FAILED(hr)) return hr;
    if (current == nullptr) return insertChild(element, nullptr, nullptr);
    hr = insertChild(element, current, nullptr);
    if (FAILED(hr)) return hr;
    current->unlinkLocked();
    if (current->m_ext == 0) freeTree(current);
    return S_OK;
    DOM_CATCH
}

HRESULT Node::createElement(BSTR tagName, IXMLDOMElement** element) {
    if (element == nullptr) return E_INVALIDARG;
    *element = nullptr;
    DOM_TRY
    if (!isValidQName(bstrView(tagName)))
        return reportError(E_FAIL, u"The element name is not a valid XML name.");
    return handOut<IXMLDOMElement>(create(m_core, NODE_ELEMENT, std::u16string(bstrView(tagName))),
                                   element);
    DOM_CATCH
}

HRESULT Node::createDocumentFragment(IXMLDOMDocumentFragment** docFrag) {
    if (docFrag == nullptr) return E_INVALIDARG;
    *docFrag = nullptr;
    DOM_TRY
    return handOut<IXMLDOMDocumentFragment>(create(m_core, NODE_DOCUMENT_FRAGMENT), docFrag);
    DOM_CATCH
}

HRESULT Node::createTextNode(BSTR data, IXMLDOMText** text) {
    if (text == nullptr) return E_INVALIDARG;
    *text = nullptr;
    DOM_TRY
    return handOut<IXMLDOMText>(
        create(m_core, NODE_TEXT, std::u16string(), std::u16string(bstrView(data))), text);
    DOM_CATCH
}

HRESULT Node::createComment(BSTR data, IXMLDOMComment** comment) {
    if (comment == nullptr) return E_INVALIDARG;
    *comment = nullptr;
    DOM_TRY
    if (breaksMarkup(NODE_COMMENT, bstrView(data)))
        return reportError(E_INVALIDARG, u"A comment cannot contain \"--\" or end with \"-\".");
    return handOut<IXMLDOMComment>(
        create(m_core, NODE_COMMENT, std::u16string(), std::u16string(bstrView(data))), comment);
    DOM_CATCH
}

HRESULT Node::createCDATASection(BSTR data, IXMLDOMCDATASection** cdata) {
    if (cdata == nullptr) return E_INVALIDARG;
    *cdata = nullptr;
    DOM_TRY
    return handOut<IXMLDOMCDATASection>(
        create(m_core, NODE_CDATA_SECTION, std::u16string(), std::u16string(bstrView(data))),
        cdata);
    DOM_CATCH
}

HRESULT Node::createProcessingInstruction(BSTR target, BSTR data,
                                          IXMLDOMProcessingInstruction** pi) {
    if (pi == nullptr) return E_INVALIDARG;
    *pi = nullptr;
    DOM_TRY
    if (!isValidNcName(bstrView(target)))
        return reportError(E_FAIL, u"The target is not a valid XML name.");
    if (breaksMarkup(NODE_PROCESSING_INSTRUCTION, bstrView(data)))
        return reportError(E_INVALIDARG, u"A processing instruction cannot contain \"?>\".");
    return handOut<IXMLDOMProcessingInstruction>(
        create(m_core, NODE_PROCESSING_INSTRUCTION, std::u16string(bstrView(target)),
               std::u16string(bstrView(data))),
        pi);
    DOM_CATCH
}

HRESULT Node::createAttribute(BSTR name, IXMLDOMAttribute** attribute) {
    if (attribute == nullptr) return E_INVALIDARG;
    *attribute = nullptr;
    DOM_TRY
    if (!isValidQName(bstrView(name)))
        return reportError(E_FAIL, u"The attribute name is not a valid XML name.");
    return handOut<IXMLDOMAttribute>(create(m_core, NODE_ATTRIBUTE, std::u16string(bstrView(name))),
                                     attribute);
    DOM_CATCH
}

HRESULT Node::createEntityReference(BSTR, IXMLDOMEntityReference** entityRef) {
    if (entityRef != nullptr) *entityRef = nullptr;
    return reportError(E_NOTIMPL, u"Entity references are not supported.");
}

HRESULT Node::createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) {
    if (node == nullptr) return E_INVALIDARG;
    *node = nullptr;
    DOM_TRY
    DOMNodeType kind = NODE_INVALID;
    if (V_VT(&type) == VT_BSTR) {
        static const struct {
            const char16_t* name;
            DOMNodeType type;
        } kNames[] = {{u"element", NODE_ELEMENT},
                      {u"attribute", NODE_ATTRIBUTE},
                      {u"text", NODE_TEXT},
                      {u"cdatasection", NODE_CDATA_SECTION},
                      {u"comment", NODE_COMMENT},
                      {u"processinginstruction", NODE_PROCESSING_INSTRUCTION},
                      {u"documentfragment", NODE_DOCUMENT_FRAGMENT}};
        for (const auto& entry : kNames)
            if (equalsIgnoreCase(bstrView(V_BSTR(&type)), entry.name)) kind = entry.type;
    } else {
        VARIANT number;
        VariantInit(&number);
        if (FAILED(VariantChangeType(&number, &type, 0, VT_I4))) return E_INVALIDARG;
        kind = static_cast<DOMNodeType>(V_I4(&number));
    }
    const std::u16string text(bstrView(name));
    Node* created = nullptr;
    switch (kind) {
        case NODE_ELEMENT:
        case NODE_ATTRIBUTE:
            if (!isValidQName(text))
                return reportError(E_FAIL, u"The name is not a valid XML name.");
            created = create(m_core, kind, text);
            if (SysStringLen(namespaceURI) > 0) {
                created->m_namespace.assign(bstrView(namespaceURI));
                created->m_hasNamespace = true;
            }
            break;
        case NODE_PROCESSING_INSTRUCTION:
            if (!isValidNcName(text))
                return reportError(E_FAIL, u"The target is not a valid XML name.");
            created = create(m_core, kind, text);
            break;
        case NODE_TEXT:
        case NODE_CDATA_SECTION:
        case NODE_COMMENT:
        case NODE_DOCUMENT_FRAGMENT:
            created = create(m_core, kind);
            break;
        default:
            return reportError(E_INVALIDARG, u"Nodes of this type cannot be created.");
    }
    return handOutNode(created, node);
    DOM_CATCH
}

HRESULT Node::nodeFromID(BSTR, IXMLDOMNode** node) {
    if (node == nullptr) return E_INVALIDARG;
    *node = nullptr;
    return S_FALSE;
}

// ---- State and settings -------------------------------------------------------------------

HRESULT Node::get_readyState(LONG* value) {
    if (value == nullptr) return E_INVALIDARG;
    *value = 4;  // loads are synchronous: always complete
    return S_OK;
}

HRESULT Node::get_parseError(IXMLDOMParseError** errorObj) {
    if (errorObj == nullptr) return E_INVALIDARG;
    *errorObj = nullptr;
    DOM_TRY
    return newParseError(m_core->parseError, errorObj);
    DOM_CATCH
}

HRESULT Node::get_url(BSTR* urlString) {
    if (urlString == nullptr) return E_INVALIDARG;
    *urlString = nullptr;
    DOM_TRY
    if (m_core->url.empty()) return S_FALSE;
    return newBstr(m_core->url, urlString);
    DOM_CATCH
}

#define DOM_FLAG(getter, putter, field)            \
    HRESULT Node::getter(VARIANT_BOOL* value) {    \
        if (value == nullptr) return E_INVALIDARG; \
        Lock lock(m_core->mutex);                  \
        *value = toVariantBool(m_core->field);     \
        return S_OK;                               \
    }                                              \
    HRESULT Node::putter(VARIANT_BOOL value) {     \
        Lock lock(m_core->mutex);                  \
        m_core->field = value != VARIANT_FALSE;    \
        return S_OK;                               \
    }

DOM_FLAG(get_async, put_async, async)
DOM_FLAG(get_validateOnParse, put_validateOnParse, validateOnParse)
DOM_FLAG(get_resolveExternals, put_resolveExternals, resolveExternals)
DOM_FLAG(get_preserveWhiteSpace, put_preserveWhiteSpace, preserveWhiteSpace)

HRESULT Node::abort() {
    return S_OK;  // nothing is ever loading
}

HRESULT Node::put_onreadystatechange(VARIANT) {
    return reportError(E_NOTIMPL, u"Document events are not supported.");
}

HRESULT Node::put_ondataavailable(VARIANT) {
    return reportError(E_NOTIMPL, u"Document events are not supported.");
}

HRESULT Node::put_ontransformnode(VARIANT) {
    return reportError(E_NOTIMPL, u"Document events are not supported.");
}

HRESULT Node::get_namespaces(IXMLDOMSchemaCollection** namespaceCollection) {
    if (namespaceCollection != nullptr) *namespaceCollection = nullptr;
    return reportError(E_NOTIMPL, u"Schemas are not supported.");
}

HRESULT Node::get_schemas(VARIANT* otherCollection) {
    if (otherCollection == nullptr) return E_INVALIDARG;
    VariantInit(otherCollection);
    V_VT(otherCollection) = VT_NULL;
    return S_FALSE;
}

HRESULT Node::putref_schemas(VARIANT) {
    return reportError(E_NOTIMPL, u"Schemas are not supported.");
}

HRESULT Node::validate(IXMLDOMParseError** errorObj) {
    if (errorObj != nullptr) *errorObj = nullptr;
    return reportError(E_NOTIMPL, u"Validation is not supported.");
}

HRESULT Node::setProperty(BSTR name, VARIANT value) {
    DOM_TRY
    const std::u16string_view property = bstrView(name);
    if (property == kPropertyMaxElementDepth || property == kPropertyMaxXMLSize) {
        VARIANT number;
        VariantInit(&number);
        if (FAILED(VariantChangeType(&number, &value, 0, VT_I4)) || V_I4(&number) < 0)
            return reportError(E_INVALIDARG, u"The property takes a number of 0 or more.");
        if (property == kPropertyMaxElementDepth) {
            m_core->maxElementDepth = V_I4(&number);
        } else {
            if (V_I4(&number) > 4194303)
                return reportError(E_INVALIDARG, u"The size limit is at most 4194303 KB.");
            m_core->maxXmlSizeKB = V_I4(&number);
        }
        return S_OK;
    }
    if (property == kPropertyProhibitDTD) {
        VARIANT flag;
        VariantInit(&flag);
        if (FAILED(VariantChangeType(&flag, &value, 0, VT_BOOL)))
            return reportError(E_INVALIDARG, u"The property takes a boolean.");
        if (V_BOOL(&flag) == VARIANT_FALSE)
            return reportError(E_INVALIDARG, u"Document type declarations are always prohibited.");
        return S_OK;
    }
    return reportError(E_INVALIDARG, u"The property name is invalid.");
    DOM_CATCH
}

HRESULT Node::getProperty(BSTR name, VARIANT* value) {
    if (value == nullptr) return E_INVALIDARG;
    VariantInit(value);
    DOM_TRY
    const std::u16string_view property = bstrView(name);
    if (property == kPropertyMaxElementDepth) {
        V_VT(value) = VT_I4;
        V_I4(value) = m_core->maxElementDepth;
    } else if (property == kPropertyMaxXMLSize) {
        V_VT(value) = VT_I4;
        V_I4(value) = m_core->maxXmlSizeKB;
    } else if (property == kPropertyProhibitDTD) {
        V_VT(value) = VT_BOOL;
        V_BOOL(value) = VARIANT_TRUE;
    } else {
        return reportError(E_INVALIDARG, u"The property name is invalid.");
    }
    return S_OK;
    DOM_CATCH
}

}  // namespace msxml::detail
