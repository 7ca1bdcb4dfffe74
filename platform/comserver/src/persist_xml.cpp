#include "comserver/persist_xml.h"

#include <new>
#include <optional>
#include <string>

#include "msxml/msxml.h"
#include "ox8.h"
#include "values.h"
#include "xmlserial/xmlserial.h"

namespace comserver::persist {

namespace {

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CComVariant;

constexpr const char16_t* kNil = u"xsi:nil";

// Initial-exec: the counter sits in the static TLS block, not in the dynamic TLS of this
// module, which the leak checker misreads once a host has unloaded the module.
thread_local int t_depth __attribute__((tls_model("initial-exec"))) = 0;

// Counts one object's save or load on this thread.
class DepthGuard {
public:
    DepthGuard() {
        if (t_depth >= kMaxObjectDepth) fail(E_FAIL, u"Objects are nested too deeply.");
        ++t_depth;
    }
    ~DepthGuard() { --t_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// The objects this thread is loading from DOM elements, innermost first, each by its
// identity. The writer gives every element an id of its own, so a document that repeats the
// id of one of them inside its own content is made up: it would link the object into a loop
// of references that keeps every object of the loop alive for ever, and it is refused. (A
// loop the host made itself is written as a content-id reference and read back as one.)
struct LoadingFrame {
    IUnknown* object;
    const LoadingFrame* outer;
};
thread_local const LoadingFrame* t_loading __attribute__((tls_model("initial-exec"))) = nullptr;

class LoadingScope {
public:
    explicit LoadingScope(IUnknown* object) : m_frame{object, t_loading} { t_loading = &m_frame; }
    ~LoadingScope() { t_loading = m_frame.outer; }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

    static bool loading(IUnknown* object) {
        for (const LoadingFrame* frame = t_loading; frame != nullptr; frame = frame->outer)
            if (frame->object == object) return true;
        return false;
    }

private:
    LoadingFrame m_frame;
};

template <class F>
HRESULT run(REFIID iid, F&& body) noexcept {
    try {
        return body();
    } catch (const PassedOn& p) {
        return p.hr;
    } catch (const Failure& f) {
        return setError(f.hr, iid, f.text);
    } catch (const std::bad_alloc&) {
        return setError(E_OUTOFMEMORY, iid, u"Out of memory.");
    } catch (...) {
        return setError(E_UNEXPECTED, iid, u"Unexpected failure.");
    }
}

CComBSTR bstr(std::u16string_view text) {
    CComBSTR result;
    result.Attach(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
    if (result.m_str == nullptr) throw std::bad_alloc();
    return result;
}

CComPtr<IUnknown> identity(IUnknown* object) {
    CComPtr<IUnknown> unknown;
    check(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
    return unknown;
}

// The context's interface, or null when there is none.
CComPtr<IXmlSerializationContext> contextOf(IUnknown* context) {
    CComPtr<IXmlSerializationContext> result;
    if (context == nullptr) return result;
    const HRESULT hr =
        context->QueryInterface(IID_IXmlSerializationContext, reinterpret_cast<void**>(&result));
    if (hr != E_NOINTERFACE) check(hr);
    return result;
}

LONG flagsOf(IXmlSerializationContext* context) {
    LONG flags = 0;
    if (context != nullptr) check(context->GetFlags(&flags));
    return flags;
}

// --- DOM helpers ------------------------------------------------------------------------

CComPtr<IXMLDOMElement> elementOf(IUnknown* node) {
    CComPtr<IXMLDOMElement> element;
    if (node == nullptr ||
        FAILED(node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element))))
        fail(E_INVALIDARG, u"An object saves into and loads from a DOM element.");
    return element;
}

void setAttribute(IXMLDOMElement* element, const char16_t* name, std::u16string_view value) {
    CComBSTR n = bstr(name);
    CComBSTR v = bstr(value);
    VARIANT var;
    var.vt = VT_BSTR;
    var.bstrVal = v;
    check(element->setAttribute(n, var));
}

std::optional<std::u16string> attribute(IXMLDOMElement* element, const char16_t* name) {
    CComBSTR n = bstr(name);
    ATL::CComVariant value;
    check(element->getAttribute(n, &value));
    if (value.vt != VT_BSTR) return std::nullopt;
    return std::u16string(bstrView(value.bstrVal));
}

std::u16string decimal(LONG value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// A strict decimal 32-bit integer.
LONG parseLong(std::u16string_view text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == u'-';
    if (negative) ++i;
    if (i == text.size()) fail(DISP_E_TYPEMISMATCH, u"A number was expected.");
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') fail(DISP_E_TYPEMISMATCH, u"A number was expected.");
        value = value * 10 + (text[i] - u'0');
        if (value > 2147483648LL) fail(DISP_E_OVERFLOW, u"The number is out of range.");
    }
    if (negative) value = -value;
    if (value > 2147483647LL) fail(DISP_E_OVERFLOW, u"The number is out of range.");
    return static_cast<LONG>(value);
}

const char16_t* boolText(bool value) {
    return value ? u"true" : u"false";
}

// "true" or "false", in any case, as the SAX-style writer writes them.
bool parseBool(std::u16string_view text) {
    std::u16string lower(text);
    for (char16_t& c : lower)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (lower == u"true") return true;
    if (lower == u"false") return false;
    fail(DISP_E_TYPEMISMATCH, u"A truth value (true or false) was expected.");
}

CComPtr<IXMLDOMElement> newChild(IXMLDOMElement* parent, const char16_t* name) {
    CComPtr<IXMLDOMDocument> document;
    check(parent->get_ownerDocument(&document));
    if (!document) fail(E_UNEXPECTED, u"The element belongs to no document.");
    CComBSTR tag = bstr(name);
    CComPtr<IXMLDOMElement> element;
    check(document->createElement(tag, &element));
    return element;
}

void appendText(IXMLDOMElement* element, std::u16string_view text) {
    CComPtr<IXMLDOMDocument> document;
    check(element->get_ownerDocument(&document));
    CComBSTR data = bstr(text);
    CComPtr<IXMLDOMText> node;
    check(document->createTextNode(data, &node));
    CComPtr<IXMLDOMNode> added;
    check(element->appendChild(node, &added));
}

void append(IXMLDOMElement* parent, IXMLDOMElement* child) {
    CComPtr<IXMLDOMNode> added;
    check(parent->appendChild(child, &added));
}

// The direct child elements named exactly name, in document order.
template <class F>
void forEachChild(IXMLDOMElement* parent, const char16_t* name, F&& f) {
    CComPtr<IXMLDOMNode> node;
    check(parent->get_firstChild(&node));
    while (node) {
        CComPtr<IXMLDOMElement> element;
        if (SUCCEEDED(
                node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element)))) {
            CComBSTR tag;
            check(element->get_tagName(&tag));
            if (bstrView(tag) == name && !f(element.p)) return;
        }
        CComPtr<IXMLDOMNode> next;
        check(node->get_nextSibling(&next));
        node = next;
    }
}

CComPtr<IXMLDOMElement> findChild(IXMLDOMElement* parent, const char16_t* name) {
    CComPtr<IXMLDOMElement> found;
    forEachChild(parent, name, [&](IXMLDOMElement* e) {
        found = e;
        return false;
    });
    return found;
}

// The text of the element's first child when that is text, else empty.
std::u16string plainText(IXMLDOMElement* element) {
    CComPtr<IXMLDOMNode> first;
    check(element->get_firstChild(&first));
    CComPtr<IXMLDOMText> text;
    if (first &&
        SUCCEEDED(first->QueryInterface(IID_IXMLDOMText, reinterpret_cast<void**>(&text)))) {
        CComBSTR data;
        check(text->get_data(&data));
        return std::u16string(bstrView(data));
    }
    return {};
}

bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i];
        char16_t y = b[i];
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y) return false;
    }
    return true;
}

// The element's text: its first child's when that is text; else null when marked nil, else
// empty.
CComBSTR textOf(IXMLDOMElement* element) {
    CComPtr<IXMLDOMNode> first;
    check(element->get_firstChild(&first));
    CComPtr<IXMLDOMText> text;
    if (first &&
        SUCCEEDED(first->QueryInterface(IID_IXMLDOMText, reinterpret_cast<void**>(&text)))) {
        CComBSTR data;
        check(text->get_data(&data));
        return data ? data : bstr(u"");
    }
    const auto nil = attribute(element, kNil);
    if (nil && equalsIgnoringCase(*nil, u"true")) return CComBSTR();
    return bstr(u"");
}

void writeVersion(IXMLDOMElement* element, IXmlSerializationContext* context) {
    const std::u16string_view version(kFormatVersion);
    if (context != nullptr && (flagsOf(context) & XmlSerialization_VersionOnChange) != 0) {
        CComBSTR current;
        if (SUCCEEDED(context->GetVersion(&current)) && SysStringLen(current) != 0) {
            std::u16string a(bstrView(current));
            if (a == version) return;  // the version text is digits only: no case to fold
            setAttribute(element, u"version", version);
            return;
        }
    }
    setAttribute(element, u"version", version);
    if (context != nullptr) {
        CComBSTR v = bstr(version);
        context->SetVersion(v);
    }
}

// The version under which a nested element is read.
std::optional<std::u16string> versionOf(IXMLDOMElement* element,
                                        IXmlSerializationContext* context) {
    std::optional<std::u16string> version = attribute(element, u"version");
    if (version && version->empty()) version.reset();
    if (context == nullptr) return version;
    CComBSTR current;
    if (SUCCEEDED(context->GetVersion(&current)) && SysStringLen(current) != 0) {
        if (!version) version = std::u16string(bstrView(current));
        return version;
    }
    if (!version) version = u"1";
    CComBSTR v = bstr(*version);
    context->SetVersion(v);
    return version;
}

// Letters, digits, full stops and underscores, not starting with a digit, at most 39.
bool isProgId(std::u16string_view text) {
    if (text.empty() || text.size() > 39 || (text[0] >= u'0' && text[0] <= u'9')) return false;
    for (char16_t c : text) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                        (c >= u'0' && c <= u'9') || c == u'.' || c == u'_';
        if (!ok) return false;
    }
    return true;
}

// Creates an empty persistable object of a type: the host's creator first, then this
// server's own classes, then the ProgID, in process only.
CComPtr<ISPersistXml> create(const std::u16string& type,
                             const std::optional<std::u16string>& version,
                             IXmlSerializationContext* context) {
    CComBSTR typeName = bstr(type);
    CComBSTR versionText;
    if (version) versionText = bstr(*version);
    CComPtr<ISPersistXml> object;
    if (context != nullptr) {
        CComPtr<IXmlObjectCreator> creator;
        if (SUCCEEDED(context->GetObjectCreator(&creator)) && creator) {
            const HRESULT hr = creator->CreateObject(typeName, versionText, IID_ISPersistXml,
                                                     reinterpret_cast<void**>(&object));
            if (FAILED(hr) && hr != CLASS_E_CLASSNOTAVAILABLE) throw PassedOn{hr};
        }
    }
    std::u16string progId = type;
    if (version) progId += u"." + *version;
    // The document names the class: only a plain ProgID is looked up, never a registry path.
    if (!object && !isProgId(progId))
        fail(CO_E_CLASSSTRING, u"A nested object's type is not a class name.");
    if (!object) object = createOwnType(progId);
    if (!object) {
        CLSID clsid;
        check(CLSIDFromProgID(progId.c_str(), &clsid));
        check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ISPersistXml,
                               reinterpret_cast<void**>(&object)));
    }
    CComPtr<IOVXmlSerialize> serialize;
    if (FAILED(object->QueryInterface(IID_IOVXmlSerialize, reinterpret_cast<void**>(&serialize))))
        fail(E_NOINTERFACE, u"A nested object's class does not offer XML persistence.");
    return object;
}

LONG idAttribute(IXMLDOMElement* element, const char16_t* name) {
    const auto text = attribute(element, name);
    return text ? parseLong(*text) : 0;
}

// The object a nested element describes, found again or created and loaded; null without
// "xsi:type".
CComPtr<IUnknown> loadObject(IXMLDOMElement* element, IUnknown* contextArg,
                             IXmlSerializationContext* context) {
    CComPtr<IUnknown> found;
    LONG id = 0;
    if (context != nullptr) {
        id = idAttribute(element, u"id");
        CComPtr<ISPersistXml> known;
        if (id != 0 && context->FindObjectById(id, &found) == S_OK && found &&
            SUCCEEDED(found->QueryInterface(IID_ISPersistXml, reinterpret_cast<void**>(&known)))) {
            if (LoadingScope::loading(identity(found)))
                fail(E_FAIL, u"An object's id is repeated inside its own content.");
            return found;
        }
        found.Release();
        const LONG contentId = idAttribute(element, u"content-id");
        if (contentId != 0 && context->FindObjectByContentId(contentId, &found) == S_OK && found &&
            SUCCEEDED(found->QueryInterface(IID_ISPersistXml, reinterpret_cast<void**>(&known))))
            return found;
        found.Release();
    }
    const auto type = attribute(element, u"xsi:type");
    if (!type || type->empty()) return found;
    const auto version = versionOf(element, context);
    CComPtr<ISPersistXml> object = create(*type, version, context);
    CComPtr<IUnknown> self = identity(object);
    if (context != nullptr && id != 0) {
        context->RegisterObjectId(id, self);
        context->RegisterContent(id, self);
    }
    check(object->Load(element, contextArg));
    return self;
}

// Writes a nested object into its element: type, identity, then reference or body.
void saveObject(IXMLDOMElement* element, IUnknown* value, IUnknown* contextArg,
                IXmlSerializationContext* context) {
    CComPtr<ISPersistXml> persist;
    if (FAILED(value->QueryInterface(IID_ISPersistXml, reinterpret_cast<void**>(&persist))))
        fail(E_NOINTERFACE, u"A member object does not offer XML persistence.");
    CComBSTR type;
    check(persist->GetTypeName(&type));
    setAttribute(element, u"xsi:type", bstrView(type));
    if (context != nullptr) {
        CComPtr<IUnknown> self = identity(value);
        LONG id = 0;
        if (SUCCEEDED(context->GetObjectId(self, &id)) && id != 0) {
            setAttribute(element, u"id", decimal(id));
            LONG flags = 0;
            if (SUCCEEDED(context->GetFlags(&flags)) &&
                (flags & XmlSerialization_ContentReferences) != 0) {
                LONG contentId = 0;
                if (SUCCEEDED(context->GetContentId(self, &contentId)) && contentId > 0) {
                    setAttribute(element, u"content-id", decimal(contentId));
                    return;
                }
                context->RegisterContent(id, self);
            }
        }
    }
    check(persist->Save(element, 1, contextArg));
}

// A value in the serializer's form: "VariantType" and the text; dates as "dateTime"; an
// object's type, identity and body in the element itself.
void saveVariant(IXMLDOMElement* element, const VARIANT& value, IUnknown* contextArg,
                 IXmlSerializationContext* context) {
    ATL::CComVariant v;
    check(VariantCopyInd(&v, &value));
    switch (v.vt) {
        case VT_UNKNOWN:
        case VT_DISPATCH:
            setAttribute(element, u"VariantType", u"Object");
            if (v.punkVal != nullptr) saveObject(element, v.punkVal, contextArg, context);
            return;
        case VT_DATE: {
            std::u16string date;
            if (FAILED(xmlserial::dateText(v.date, date)))
                fail(E_INVALIDARG, u"A date is out of range.");
            setAttribute(element, u"xsi:type", u"dateTime");
            appendText(element, date);
            return;
        }
        default: {
            const char16_t* typeName = xmlserial::variantTypeName(v.vt);
            if (typeName == nullptr) fail(E_UNEXPECTED, u"A value of this type cannot be saved.");
            setAttribute(element, u"VariantType", typeName);
            if (v.vt == VT_EMPTY || v.vt == VT_NULL) return;
            std::u16string text;
            check(xmlserial::variantText(v, text));
            appendText(element, text);
            return;
        }
    }
}

ATL::CComVariant loadVariant(IXMLDOMElement* element, IUnknown* contextArg,
                             IXmlSerializationContext* context) {
    ATL::CComVariant value;
    VARTYPE vt = VT_ILLEGAL;
    if (const auto name = attribute(element, u"VariantType")) {
        vt = xmlserial::variantTypeOfName(*name);
        if (vt == VT_ILLEGAL) fail(E_UNEXPECTED, u"A value names an unknown type.");
    } else if (const auto type = attribute(element, u"xsi:type");
               type && equalsIgnoringCase(*type, u"dateTime")) {
        vt = VT_DATE;
    }
    if (vt == VT_UNKNOWN) {
        CComPtr<IUnknown> object = loadObject(element, contextArg, context);
        if (object) value = object;
        return value;
    }
    const std::u16string text = plainText(element);
    switch (vt) {
        case VT_EMPTY:
            break;
        case VT_NULL:
            value.vt = VT_NULL;
            break;
        case VT_DATE:
            if (!text.empty()) {
                DATE date = 0;
                if (FAILED(xmlserial::parseDate(text, date)))
                    fail(DISP_E_TYPEMISMATCH, u"A date is not readable.");
                value = ATL::CComVariant(date, VT_DATE);
            }
            break;
        case VT_ILLEGAL:
            // Neither a type nor a date: the text itself, or null without one.
            if (text.empty())
                value.vt = VT_NULL;
            else
                check(xmlserial::textToVariant(text, VT_BSTR, &value));
            break;
        default:
            check(xmlserial::textToVariant(text, vt, &value));
            break;
    }
    return value;
}

void saveEncrypted(IXMLDOMElement* element, BSTR value) {
    std::u16string scrambled;
    const HRESULT hr = xmlserial::ox8::encryptText(bstrView(value), scrambled);
    if (hr == DISP_E_OVERFLOW) fail(E_INVALIDARG, u"The text is too long to encrypt.");
    if (FAILED(hr)) fail(hr, u"The text to encrypt holds characters outside code page 1252.");
    setAttribute(element, u"EncrAlgo", xmlserial::kEncryptionAlgorithm);
    appendText(element, scrambled);
}

// An encrypted element's text; a text without "EncrAlgo" is taken as it stands.
CComBSTR loadEncrypted(IXMLDOMElement* element) {
    const auto algorithm = attribute(element, u"EncrAlgo");
    if (!algorithm) return textOf(element);
    if (*algorithm != xmlserial::kEncryptionAlgorithm)
        fail(E_FAIL, u"A text is encrypted with an unknown algorithm.");
    std::u16string plain;
    if (FAILED(xmlserial::ox8::decryptText(plainText(element), plain)))
        fail(E_INVALIDARG, u"An encrypted text is not readable.");
    CComBSTR result = bstr(plain);
    std::fill(plain.begin(), plain.end(), u'\0');
    return result;
}

CComVariant textVariant(BSTR text) {
    CComVariant value;
    value.vt = VT_BSTR;
    value.bstrVal = copyBstr(text);
    return value;
}

// The member a path names: a member's own name, or "<entries>/Key" and "<entries>/Value";
// part tells which (0: the member itself, 1: Key, 2: Value).
const Member* findMember(Members& object, LPCOLESTR path, std::size_t& index, int* part = nullptr) {
    if (path == nullptr) return nullptr;
    std::u16string_view name(path);
    std::u16string_view rest;
    const std::size_t slash = name.find(u'/');
    if (slash != std::u16string_view::npos) {
        rest = name.substr(slash + 1);
        name = name.substr(0, slash);
    }
    const auto table = object.members();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (std::u16string_view(table[i].name) != name) continue;
        int which = 0;
        if (slash != std::u16string_view::npos) {
            if (table[i].kind != MemberKind::Entries || part == nullptr) return nullptr;
            if (rest == u"Key")
                which = 1;
            else if (rest == u"Value")
                which = 2;
            else
                return nullptr;
        }
        if (part != nullptr) *part = which;
        index = i;
        return &table[i];
    }
    return nullptr;
}

// The value as the member's interface; the query's failure when it has none.
CComPtr<IUnknown> asMember(const Member& member, IUnknown* value) {
    CComPtr<IUnknown> typed;
    if (value == nullptr) return typed;
    check(value->QueryInterface(*member.iid, reinterpret_cast<void**>(&typed)));
    return typed;
}

}  // namespace

HRESULT newText(const char16_t* text, BSTR* out) {
    if (out == nullptr) return E_POINTER;
    *out = SysAllocString(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT saveToElement(Members& object, IUnknown* elementArg, IUnknown* contextArg) {
    return run(IID_ISPersistXml, [&]() -> HRESULT {
        CComPtr<IXMLDOMElement> element = elementOf(elementArg);
        CComPtr<IXmlSerializationContext> context = contextOf(contextArg);
        DepthGuard depth;
        const bool omitNulls = (flagsOf(context) & XmlSerialization_OmitNulls) != 0;
        writeVersion(element, context);
        const auto table = object.members();
        for (std::size_t i = 0; i < table.size(); ++i) {
            const Member& m = table[i];
            switch (m.kind) {
                case MemberKind::String: {
                    CComBSTR value = object.getString(i);
                    if (!value && omitNulls) break;
                    CComPtr<IXMLDOMElement> child = newChild(element, m.name);
                    if (!value) setAttribute(child, kNil, u"true");
                    appendText(child, bstrView(value));
                    append(element, child);
                    break;
                }
                case MemberKind::Long:
                case MemberKind::Bool: {
                    CComPtr<IXMLDOMElement> child = newChild(element, m.name);
                    const LONG value = object.getLong(i);
                    appendText(child,
                               m.kind == MemberKind::Long ? decimal(value) : boolText(value != 0));
                    append(element, child);
                    break;
                }
                case MemberKind::Object:
                case MemberKind::ObjectItems:
                    for (const CComPtr<IUnknown>& value : object.getObjects(i)) {
                        if (!value && omitNulls) continue;
                        CComPtr<IXMLDOMElement> child = newChild(element, m.name);
                        if (value) saveObject(child, value, contextArg, context);
                        append(element, child);
                    }
                    break;
                case MemberKind::EncryptedString: {
                    CComBSTR value = object.getString(i);
                    if (!value && omitNulls) break;
                    CComPtr<IXMLDOMElement> child = newChild(element, m.name);
                    if (value)
                        saveEncrypted(child, value);
                    else
                        setAttribute(child, kNil, u"true");
                    append(element, child);
                    break;
                }
                case MemberKind::Variant:
                case MemberKind::VariantItems:
                    for (const CComVariant& value : object.getValues(i)) {
                        CComPtr<IXMLDOMElement> child = newChild(element, m.name);
                        saveVariant(child, value, contextArg, context);
                        append(element, child);
                    }
                    break;
                case MemberKind::StringItems:
                    for (const CComVariant& value : object.getValues(i)) {
                        CComPtr<IXMLDOMElement> child = newChild(element, m.name);
                        if (value.bstrVal == nullptr) setAttribute(child, kNil, u"true");
                        appendText(child, bstrView(value.bstrVal));
                        append(element, child);
                    }
                    break;
                case MemberKind::Entries:
                    for (const auto& [key, value] : object.getEntries(i)) {
                        CComPtr<IXMLDOMElement> child = newChild(element, m.name);
                        CComPtr<IXMLDOMElement> keyElement = newChild(child, u"Key");
                        if (!key) setAttribute(keyElement, kNil, u"true");
                        appendText(keyElement, bstrView(key));
                        append(child, keyElement);
                        CComPtr<IXMLDOMElement> valueElement = newChild(child, u"Value");
                        saveVariant(valueElement, value, contextArg, context);
                        append(child, valueElement);
                        append(element, child);
                    }
                    break;
            }
        }
        return S_OK;
    });
}

HRESULT loadFromElement(Members& object, IUnknown* self, IUnknown* elementArg,
                        IUnknown* contextArg) {
    return run(IID_ISPersistXml, [&]() -> HRESULT {
        CComPtr<IXMLDOMElement> element = elementOf(elementArg);
        CComPtr<IXmlSerializationContext> context = contextOf(contextArg);
        DepthGuard depth;
        const CComPtr<IUnknown> selfIdentity = identity(self);
        LoadingScope loading(selfIdentity);
        const auto table = object.members();
        for (std::size_t i = 0; i < table.size(); ++i) {
            const Member& m = table[i];
            switch (m.kind) {
                case MemberKind::String: {
                    CComPtr<IXMLDOMElement> child = findChild(element, m.name);
                    CComBSTR value = child ? textOf(child) : bstr(u"");
                    object.setString(i, value);
                    break;
                }
                case MemberKind::Long: {
                    // A missing element keeps the member's default.
                    if (CComPtr<IXMLDOMElement> child = findChild(element, m.name)) {
                        CComBSTR text = textOf(child);
                        object.setLong(i, parseLong(bstrView(text)));
                    }
                    break;
                }
                case MemberKind::Bool: {
                    if (CComPtr<IXMLDOMElement> child = findChild(element, m.name)) {
                        CComBSTR text = textOf(child);
                        object.setLong(i, parseBool(bstrView(text)) ? VARIANT_TRUE : VARIANT_FALSE);
                    }
                    break;
                }
                case MemberKind::Object: {
                    object.setObject(i, nullptr);
                    if (CComPtr<IXMLDOMElement> child = findChild(element, m.name)) {
                        CComPtr<IUnknown> value = loadObject(child, contextArg, context);
                        object.setObject(i, asMember(m, value));
                    }
                    break;
                }
                case MemberKind::ObjectItems:
                    object.clearItems(i);
                    forEachChild(element, m.name, [&](IXMLDOMElement* child) {
                        CComPtr<IUnknown> value = loadObject(child, contextArg, context);
                        if (value) object.setObject(i, asMember(m, value));
                        return true;
                    });
                    break;
                case MemberKind::EncryptedString: {
                    CComPtr<IXMLDOMElement> child = findChild(element, m.name);
                    CComBSTR value = child ? loadEncrypted(child) : bstr(u"");
                    object.setString(i, value);
                    break;
                }
                case MemberKind::Variant: {
                    CComPtr<IXMLDOMElement> child = findChild(element, m.name);
                    object.addValue(
                        i, child ? loadVariant(child, contextArg, context) : CComVariant());
                    break;
                }
                case MemberKind::VariantItems:
                case MemberKind::StringItems:
                    object.clearItems(i);
                    forEachChild(element, m.name, [&](IXMLDOMElement* child) {
                        if (m.kind == MemberKind::VariantItems) {
                            object.addValue(i, loadVariant(child, contextArg, context));
                        } else {
                            CComBSTR text = textOf(child);
                            object.addValue(i, textVariant(text));
                        }
                        return true;
                    });
                    break;
                case MemberKind::Entries:
                    object.clearItems(i);
                    forEachChild(element, m.name, [&](IXMLDOMElement* child) {
                        CComPtr<IXMLDOMElement> keyElement = findChild(child, u"Key");
                        CComBSTR key = keyElement ? textOf(keyElement) : bstr(u"");
                        CComPtr<IXMLDOMElement> valueElement = findChild(child, u"Value");
                        object.addEntry(i, key,
                                        valueElement
                                            ? loadVariant(valueElement, contextArg, context)
                                            : CComVariant());
                        return true;
                    });
                    break;
            }
        }
        return S_OK;
    });
}

HRESULT serializeMembers(Members& object, IXmlSaxWriter* writer,
                         IXmlSerializationContext* context) {
    return run(IID_IOVXmlSerialize, [&]() -> HRESULT {
        if (writer == nullptr) return E_INVALIDARG;
        DepthGuard depth;
        const auto table = object.members();
        for (std::size_t i = 0; i < table.size(); ++i) {
            const Member& m = table[i];
            switch (m.kind) {
                case MemberKind::String: {
                    CComBSTR value = object.getString(i);
                    check(writer->WriteString(m.name, value, context, 0));
                    break;
                }
                case MemberKind::Long:
                    check(writer->WriteLong(m.name, object.getLong(i), context, 0));
                    break;
                case MemberKind::Bool:
                    check(writer->WriteBool(
                        m.name, object.getLong(i) != 0 ? VARIANT_TRUE : VARIANT_FALSE, context, 0));
                    break;
                case MemberKind::Object:
                case MemberKind::ObjectItems:
                    for (const CComPtr<IUnknown>& value : object.getObjects(i)) {
                        CComPtr<IOVXmlSerialize> serialize;
                        if (value &&
                            FAILED(value->QueryInterface(IID_IOVXmlSerialize,
                                                         reinterpret_cast<void**>(&serialize))))
                            fail(E_NOINTERFACE, u"A member object does not offer XML persistence.");
                        check(m.kind == MemberKind::Object
                                  ? writer->WriteObject(m.name, serialize, context, 0)
                                  : writer->WriteObjectItem(m.name, serialize, -1, context, 0));
                    }
                    break;
                case MemberKind::EncryptedString: {
                    CComBSTR value = object.getString(i);
                    check(writer->WriteEncryptedString(m.name, value, context, 0));
                    break;
                }
                case MemberKind::Variant:
                case MemberKind::VariantItems:
                    for (const CComVariant& value : object.getValues(i))
                        check(writer->WriteVariant(m.name, value, context, 0));
                    break;
                case MemberKind::StringItems:
                    for (const CComVariant& value : object.getValues(i))
                        check(writer->WriteStringItem(m.name, value.bstrVal, -1, context, 0));
                    break;
                case MemberKind::Entries:
                    for (const auto& [key, value] : object.getEntries(i)) {
                        check(writer->StartElement(m.name, context, 0));
                        check(writer->WriteStringItem(u"Key", key, -1, context, 0));
                        check(writer->WriteVariant(u"Value", value, context, 0));
                        check(writer->EndElement(m.name, context));
                    }
                    break;
            }
        }
        return S_OK;
    });
}

HRESULT startElement(Members& object, LPCOLESTR path, SaxValueKind* kind) {
    return run(IID_IOVSAXEventHandler, [&]() -> HRESULT {
        if (kind == nullptr) return E_POINTER;
        *kind = SaxKind_None;
        if (path == nullptr || *path == u'\0') {
            // A collection's element begins: its items are the ones that follow.
            const auto table = object.members();
            for (std::size_t i = 0; i < table.size(); ++i) {
                const MemberKind k = table[i].kind;
                if (k == MemberKind::ObjectItems || k == MemberKind::VariantItems ||
                    k == MemberKind::StringItems || k == MemberKind::Entries)
                    object.clearItems(i);
            }
            *kind = SaxKind_Object;
            return S_OK;
        }
        std::size_t index = 0;
        int part = 0;
        const Member* m = findMember(object, path, index, &part);
        if (m == nullptr) return S_FALSE;
        switch (m->kind) {
            case MemberKind::String:
            case MemberKind::StringItems:
                *kind = SaxKind_String;
                break;
            case MemberKind::Long:
                *kind = SaxKind_Long;
                break;
            case MemberKind::Bool:
                *kind = SaxKind_Bool;
                break;
            case MemberKind::Object:
            case MemberKind::ObjectItems:
                *kind = SaxKind_Object;
                break;
            case MemberKind::EncryptedString:
                *kind = SaxKind_EncryptedString;
                break;
            case MemberKind::Variant:
            case MemberKind::VariantItems:
                *kind = SaxKind_Variant;
                break;
            case MemberKind::Entries:
                // A container: its Key and Value come as events of their own.
                if (part == 0) object.pending = {};
                *kind = part == 1 ? SaxKind_String : part == 2 ? SaxKind_Variant : SaxKind_None;
                break;
        }
        return S_OK;
    });
}

HRESULT endElement(Members& object, LPCOLESTR path) {
    return run(IID_IOVSAXEventHandler, [&]() -> HRESULT {
        if (path == nullptr || *path == u'\0') return S_OK;
        std::size_t index = 0;
        int part = 0;
        const Member* m = findMember(object, path, index, &part);
        if (m == nullptr) return S_FALSE;
        if (m->kind == MemberKind::Entries && part == 0) {
            Members::PendingEntry entry = std::move(object.pending);
            object.pending = {};
            object.addEntry(index, entry.key, entry.value);
        }
        return S_OK;
    });
}

HRESULT objectValue(Members& object, LPCOLESTR path, IUnknown* value) {
    return run(IID_IOVSAXEventHandler, [&]() -> HRESULT {
        std::size_t index = 0;
        const Member* m = findMember(object, path, index);
        if (m == nullptr || (m->kind != MemberKind::Object && m->kind != MemberKind::ObjectItems))
            return E_UNEXPECTED;
        if (m->kind == MemberKind::Object) {
            object.setObject(index, nullptr);  // the old object goes first
            object.setObject(index, asMember(*m, value));
        } else if (value != nullptr) {
            object.setObject(index, asMember(*m, value));
        }
        return S_OK;
    });
}

HRESULT stringValue(Members& object, LPCOLESTR path, BSTR value) {
    return run(IID_IOVSAXEventHandler, [&]() -> HRESULT {
        std::size_t index = 0;
        int part = 0;
        const Member* m = findMember(object, path, index, &part);
        if (m == nullptr) return E_UNEXPECTED;
        if (m->kind == MemberKind::String || m->kind == MemberKind::EncryptedString)
            object.setString(index, value);
        else if (m->kind == MemberKind::StringItems)
            object.addValue(index, textVariant(value));
        else if (m->kind == MemberKind::Entries && part == 1)
            object.pending.key.Attach(copyBstr(value));
        else
            return E_UNEXPECTED;
        return S_OK;
    });
}

HRESULT variantValue(Members& object, LPCOLESTR path, const VARIANT& value) {
    return run(IID_IOVSAXEventHandler, [&]() -> HRESULT {
        std::size_t index = 0;
        int part = 0;
        const Member* m = findMember(object, path, index, &part);
        if (m == nullptr) return E_UNEXPECTED;
        if (m->kind == MemberKind::Variant || m->kind == MemberKind::VariantItems)
            object.addValue(index, value);
        else if (m->kind == MemberKind::Entries && part == 2)
            check(object.pending.value.Copy(&value));
        else
            return E_UNEXPECTED;
        return S_OK;
    });
}

HRESULT boolValue(Members& object, LPCOLESTR path, VARIANT_BOOL value) {
    return run(IID_IOVSAXEventHandler, [&]() -> HRESULT {
        std::size_t index = 0;
        const Member* m = findMember(object, path, index);
        if (m == nullptr || m->kind != MemberKind::Bool) return E_UNEXPECTED;
        object.setLong(index, value != VARIANT_FALSE ? VARIANT_TRUE : VARIANT_FALSE);
        return S_OK;
    });
}

HRESULT longValue(Members& object, LPCOLESTR path, LONG value) {
    return run(IID_IOVSAXEventHandler, [&]() -> HRESULT {
        std::size_t index = 0;
        const Member* m = findMember(object, path, index);
        if (m == nullptr || m->kind != MemberKind::Long) return E_UNEXPECTED;
        object.setLong(index, value);
        return S_OK;
    });
}

bool names(std::u16string_view progId, const char16_t* type) {
    const std::u16string_view t(type);
    if (progId == t) return true;
    return progId.size() > t.size() && progId.substr(0, t.size()) == t &&
           progId.substr(t.size()) == std::u16string(u".") + kFormatVersion;
}

HRESULT unexpectedValue() {
    return E_UNEXPECTED;
}

CComBSTR Members::getString(std::size_t) {
    fail(E_UNEXPECTED, u"The object has no texts to save.");
}

void Members::setString(std::size_t, BSTR) {
    fail(E_UNEXPECTED, u"The object takes no texts.");
}

LONG Members::getLong(std::size_t) {
    fail(E_UNEXPECTED, u"The object has no numbers to save.");
}

void Members::setLong(std::size_t, LONG) {
    fail(E_UNEXPECTED, u"The object takes no numbers.");
}

std::vector<CComPtr<IUnknown>> Members::getObjects(std::size_t) {
    fail(E_UNEXPECTED, u"The object has no objects to save.");
}

void Members::setObject(std::size_t, IUnknown*) {
    fail(E_UNEXPECTED, u"The object takes no objects.");
}

void Members::clearItems(std::size_t) {}

std::vector<CComVariant> Members::getValues(std::size_t) {
    fail(E_UNEXPECTED, u"The object has no values to save.");
}

void Members::addValue(std::size_t, const VARIANT&) {
    fail(E_UNEXPECTED, u"The object takes no values.");
}

std::vector<std::pair<CComBSTR, CComVariant>> Members::getEntries(std::size_t) {
    fail(E_UNEXPECTED, u"The object has no entries to save.");
}

void Members::addEntry(std::size_t, BSTR, const VARIANT&) {
    fail(E_UNEXPECTED, u"The object takes no entries.");
}

HRESULT supportedInterfaces(const ATL::_ATL_INTMAP_ENTRY* entries, ULONG* count, IID** iids) {
    if (count == nullptr || iids == nullptr) return E_POINTER;
    *count = 0;
    *iids = nullptr;
    ULONG n = 0;
    for (const ATL::_ATL_INTMAP_ENTRY* e = entries; e->pFunc != nullptr; ++e)
        if (e->piid != nullptr) ++n;
    IID* block = static_cast<IID*>(CoTaskMemAlloc(sizeof(IID) * (n == 0 ? 1 : n)));
    if (block == nullptr) return E_OUTOFMEMORY;
    ULONG i = 0;
    for (const ATL::_ATL_INTMAP_ENTRY* e = entries; e->pFunc != nullptr; ++e)
        if (e->piid != nullptr) block[i++] = *e->piid;
    *count = n;
    *iids = block;
    return S_OK;
}

}  // namespace comserver::persist
