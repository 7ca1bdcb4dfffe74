// A persistable test class with members of every kind the services carry, written and read
// both through the SAX-style interfaces and through the DOM (in the form of the system's DOM
// utilities), and a class that is not persistable at all.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "atl/atlcom.h"
#include "com/objbase.h"
#include "guid_text.h"
#include "msxml/msxml.h"
#include "ox8.h"
#include "values.h"
#include "win32/registry.h"
#include "win32/text.h"
#include "xmlserial/xmlserial.h"

namespace xmlserialtest {

inline constexpr CLSID CLSID_TestThing{
    0x4E21A0C7, 0x1D5B, 0x4F38, {0x9A, 0x02, 0x6C, 0x11, 0x7E, 0x3B, 0x55, 0x01}};
inline constexpr CLSID CLSID_TestPlain{
    0x4E21A0C7, 0x1D5B, 0x4F38, {0x9A, 0x02, 0x6C, 0x11, 0x7E, 0x3B, 0x55, 0x02}};

inline std::atomic<int> g_plainObjects{0};

inline std::u16string text(BSTR b) {
    return b ? std::u16string(b, SysStringLen(b)) : std::u16string();
}

class ATL_NO_VTABLE Thing : public CComObjectRootEx<CComMultiThreadModel>,
                            public IOVXmlSerialize,
                            public IOVSAXEventHandler,
                            public ISPersistXml {
public:
    BEGIN_COM_MAP(Thing)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    static CComPtr<IUnknown> make(Thing** thing = nullptr) {
        CComObject<Thing>* object = nullptr;
        CComObject<Thing>::CreateInstance(&object);
        CComPtr<IUnknown> unknown(object->GetUnknown());
        if (thing) *thing = object;
        return unknown;
    }
    static Thing* of(IUnknown* unknown) {
        CComQIPtr<IOVXmlSerialize> s(unknown);
        return s ? static_cast<Thing*>(s.p) : nullptr;
    }

    CComBSTR name;
    LONG count = 0;
    double ratio = 0;
    bool flag = false;
    CComBSTR token;
    CComPtr<IUnknown> child;
    CComPtr<IUnknown> other;
    std::vector<CComBSTR> items;
    CComVariant value;

    // ---- IOVXmlSerialize / ISPersistXml -------------------------------------------------
    HRESULT GetTypeName(BSTR* typeName) override {
        *typeName = SysAllocString(u"TestThing");
        return S_OK;
    }
    HRESULT GetVersion(BSTR* version) override {
        *version = SysAllocString(u"2");
        return S_OK;
    }
    HRESULT reserve1(LONG) override { return S_OK; }
    HRESULT Serialize(IXmlSaxWriter* w, IXmlSerializationContext* c) override {
        if (w == nullptr) return E_INVALIDARG;
        HRESULT hr = S_OK;
        auto step = [&hr](HRESULT r) {
            if (SUCCEEDED(hr)) hr = r;
        };
        step(w->WriteString(u"Name", name, c, 0));
        step(w->WriteLong(u"Count", count, c, 0));
        step(w->WriteDouble(u"Ratio", ratio, c, 0));
        step(w->WriteBool(u"Flag", flag ? VARIANT_TRUE : VARIANT_FALSE, c, 0));
        step(w->WriteEncryptedString(u"Token", token, c, 0));
        step(w->WriteObject(u"Child", CComQIPtr<IOVXmlSerialize>(child), c, 0));
        step(w->WriteObject(u"Other", CComQIPtr<IOVXmlSerialize>(other), c, 0));
        step(w->StartElement(u"Items", c, 0));
        for (const auto& item : items) step(w->WriteStringItem(u"Item", item, -1, c, 0));
        step(w->EndElement(u"Items", c));
        step(w->WriteVariant(u"Value", value, c, 0));
        return hr;
    }

    // ---- IOVSAXEventHandler ---------------------------------------------------------------
    HRESULT StartElement(LPCOLESTR path, LONG, SaxValueKind* kind) override {
        if (kind == nullptr) return E_POINTER;
        const std::u16string p = path ? path : u"";
        static const struct {
            const char16_t* path;
            SaxValueKind kind;
        } kMap[] = {{u"Name", SaxKind_String},           {u"Count", SaxKind_Long},
                    {u"Ratio", SaxKind_Double},          {u"Flag", SaxKind_Bool},
                    {u"Token", SaxKind_EncryptedString}, {u"Child", SaxKind_Object},
                    {u"Other", SaxKind_Object},          {u"Items", SaxKind_None},
                    {u"Items/Item", SaxKind_String},     {u"Value", SaxKind_Variant}};
        if (p.empty()) {
            *kind = SaxKind_Object;
            return S_OK;
        }
        for (const auto& entry : kMap) {
            if (p == entry.path) {
                *kind = entry.kind;
                return S_OK;
            }
        }
        *kind = SaxKind_None;
        return S_FALSE;
    }
    HRESULT EndElement(LPCOLESTR) override { return S_OK; }
    HRESULT OnObjectValue(LPCOLESTR path, IUnknown* v) override {
        const std::u16string p = path;
        if (p == u"Child")
            child = v;
        else if (p == u"Other")
            other = v;
        else
            return E_UNEXPECTED;
        return S_OK;
    }
    HRESULT OnStringValue(LPCOLESTR path, BSTR v) override {
        const std::u16string p = path;
        CComBSTR copy;
        if (v) copy.Attach(SysAllocStringLen(v, SysStringLen(v)));
        if (p == u"Name")
            name = copy;
        else if (p == u"Token")
            token = copy;
        else if (p == u"Items/Item")
            items.push_back(copy);
        else
            return E_UNEXPECTED;
        return S_OK;
    }
    HRESULT OnLongValue(LPCOLESTR path, LONG v) override {
        if (std::u16string(path) != u"Count") return E_UNEXPECTED;
        count = v;
        return S_OK;
    }
    HRESULT OnULongValue(LPCOLESTR, ULONG) override { return E_UNEXPECTED; }
    HRESULT OnDoubleValue(LPCOLESTR path, double v) override {
        if (std::u16string(path) != u"Ratio") return E_UNEXPECTED;
        ratio = v;
        return S_OK;
    }
    HRESULT OnVariantValue(LPCOLESTR path, VARIANT v) override {
        if (std::u16string(path) != u"Value") return E_UNEXPECTED;
        return value.Copy(&v);
    }
    HRESULT OnBoolValue(LPCOLESTR path, VARIANT_BOOL v) override {
        if (std::u16string(path) != u"Flag") return E_UNEXPECTED;
        flag = v != VARIANT_FALSE;
        return S_OK;
    }

    // ---- ISPersistXml: the DOM form of the system's DOM utilities (no context) ------------
    HRESULT GetSupportedInterfaces(ULONG* count, IID** iids) override {
        *count = 0;
        *iids = nullptr;
        return S_OK;
    }
    HRESULT reserve1(LONG* v) override {
        if (v) *v = 1;
        return S_OK;
    }
    HRESULT Save(IUnknown* element, LONG, IUnknown*) override {
        CComQIPtr<IXMLDOMElement> e(element);
        if (!e) return E_INVALIDARG;
        CComPtr<IXMLDOMDocument> doc;
        e->get_ownerDocument(&doc);
        e->setAttribute(CComBSTR(u"version"), CComVariant(u"2"));
        HRESULT hr = S_OK;
        auto step = [&hr](HRESULT r) {
            if (SUCCEEDED(hr) && FAILED(r)) hr = r;
        };
        step(textElement(doc, e, u"Name", name));
        step(textElement(doc, e, u"Count", CComBSTR(xmlserial::longText(count).c_str())));
        step(textElement(doc, e, u"Ratio", CComBSTR(xmlserial::doubleText(ratio).c_str())));
        step(textElement(doc, e, u"Flag", CComBSTR(flag ? u"true" : u"false")));
        {
            CComPtr<IXMLDOMElement> t;
            doc->createElement(CComBSTR(u"Token"), &t);
            t->setAttribute(CComBSTR(u"EncrAlgo"), CComVariant(xmlserial::kEncryptionAlgorithm));
            if (token.Length() > 0) {
                std::string ansi(token.Length(), '\0');
                WideCharToMultiByte(CP_ACP, 0, token, static_cast<int>(token.Length()), ansi.data(),
                                    static_cast<int>(ansi.size()), nullptr, nullptr);
                std::string scrambled;
                xmlserial::ox8::encrypt(ansi, scrambled);
                appendText(doc, t, std::u16string(scrambled.begin(), scrambled.end()));
            }
            step(append(e, t));
        }
        step(objectElement(doc, e, u"Child", child));
        step(objectElement(doc, e, u"Other", other));
        CComPtr<IXMLDOMElement> list;
        doc->createElement(CComBSTR(u"Items"), &list);
        for (const auto& item : items) step(textElement(doc, list, u"Item", item));
        step(append(e, list));
        CComPtr<IXMLDOMElement> v;
        doc->createElement(CComBSTR(u"Value"), &v);
        // Only the variant types the DOM tests use: empty, integers and texts.
        if (V_VT(&value) == VT_EMPTY) {
            v->setAttribute(CComBSTR(u"VariantType"), CComVariant(u"Nothing"));
        } else {
            CComVariant asText;
            step(asText.ChangeType(VT_BSTR, &value));
            v->setAttribute(CComBSTR(u"VariantType"),
                            CComVariant(V_VT(&value) == VT_BSTR ? u"String" : u"Integer"));
            appendText(doc, v, text(V_BSTR(&asText)));
        }
        step(append(e, v));
        return hr;
    }
    HRESULT Load(IUnknown* element, IUnknown*) override {
        CComQIPtr<IXMLDOMElement> e(element);
        if (!e) return E_INVALIDARG;
        readText(e, u"Name", name);
        CComBSTR number;
        readText(e, u"Count", number);
        if (FAILED(xmlserial::parseLong(text(number), count))) return E_FAIL;
        number.Empty();
        readText(e, u"Ratio", number);
        if (FAILED(xmlserial::parseDouble(text(number), ratio))) return E_FAIL;
        number.Empty();
        readText(e, u"Flag", number);
        flag = text(number) == u"true";
        token.Empty();
        if (auto t = find(e, u"Token")) {
            CComBSTR scrambled;
            t->get_text(&scrambled);
            std::string narrow;
            for (char16_t c : text(scrambled)) narrow.push_back(static_cast<char>(c));
            const std::string plain = xmlserial::ox8::decrypt(narrow);
            std::u16string wide;
            for (char c : plain) wide.push_back(static_cast<unsigned char>(c));
            if (!wide.empty()) token = wide.c_str();
        }
        HRESULT hr = readObject(e, u"Child", child);
        if (SUCCEEDED(hr)) hr = readObject(e, u"Other", other);
        if (FAILED(hr)) return hr;
        items.clear();
        if (auto list = find(e, u"Items")) {
            CComPtr<IXMLDOMNode> n;
            list->get_firstChild(&n);
            while (n) {
                CComQIPtr<IXMLDOMElement> item(n);
                CComBSTR s;
                if (item) readValue(item, s);
                items.push_back(s);
                CComPtr<IXMLDOMNode> next;
                n->get_nextSibling(&next);
                n = next;
            }
        }
        value.Clear();
        if (auto v = find(e, u"Value")) {
            CComBSTR s;
            v->get_text(&s);
            CComVariant type;
            v->getAttribute(CComBSTR(u"VariantType"), &type);
            if (text(V_BSTR(&type)) != u"Nothing") value = s;
            if (text(V_BSTR(&type)) == u"Integer") value.ChangeType(VT_I4);
        }
        return S_OK;
    }

private:
    static HRESULT append(IXMLDOMNode* parent, IXMLDOMNode* child) {
        CComPtr<IXMLDOMNode> out;
        return parent->appendChild(child, &out);
    }
    static void appendText(IXMLDOMDocument* doc, IXMLDOMElement* e, const std::u16string& t) {
        CComPtr<IXMLDOMText> node;
        doc->createTextNode(CComBSTR(t.c_str()), &node);
        append(e, node);
    }
    // A string member: its text, or "xsi:nil" and an empty text node for null.
    static HRESULT textElement(IXMLDOMDocument* doc, IXMLDOMElement* parent, const char16_t* tag,
                               BSTR value) {
        CComPtr<IXMLDOMElement> e;
        HRESULT hr = doc->createElement(CComBSTR(tag), &e);
        if (FAILED(hr)) return hr;
        if (value == nullptr) e->setAttribute(CComBSTR(u"xsi:nil"), CComVariant(u"true"));
        appendText(doc, e, text(value));
        return append(parent, e);
    }
    static HRESULT objectElement(IXMLDOMDocument* doc, IXMLDOMElement* parent, const char16_t* tag,
                                 IUnknown* object) {
        CComPtr<IXMLDOMElement> e;
        doc->createElement(CComBSTR(tag), &e);
        if (CComQIPtr<ISPersistXml> persist{object}) {
            CComBSTR type;
            persist->GetTypeName(&type);
            e->setAttribute(CComBSTR(u"xsi:type"), CComVariant(type));
            HRESULT hr = persist->Save(e, 1, nullptr);
            if (FAILED(hr)) return hr;
        }
        return append(parent, e);
    }
    static CComPtr<IXMLDOMElement> find(IXMLDOMElement* parent, const char16_t* tag) {
        CComPtr<IXMLDOMNode> n;
        parent->get_firstChild(&n);
        while (n) {
            CComQIPtr<IXMLDOMElement> e(n);
            CComBSTR name;
            if (e && SUCCEEDED(e->get_tagName(&name)) && text(name) == tag) return CComPtr(e.p);
            CComPtr<IXMLDOMNode> next;
            n->get_nextSibling(&next);
            n = next;
        }
        return nullptr;
    }
    // The value rules: the first child's text, null for a nil element, else empty.
    static void readValue(IXMLDOMElement* e, CComBSTR& out) {
        out.Empty();
        CComPtr<IXMLDOMNode> first;
        e->get_firstChild(&first);
        DOMNodeType type = NODE_INVALID;
        if (first) first->get_nodeType(&type);
        if (type == NODE_TEXT) {
            first->get_text(&out);
            return;
        }
        CComVariant nil;
        e->getAttribute(CComBSTR(u"xsi:nil"), &nil);
        if (V_VT(&nil) == VT_BSTR && text(V_BSTR(&nil)) == u"true") return;
        out = u"";
    }
    static void readText(IXMLDOMElement* parent, const char16_t* tag, CComBSTR& out) {
        out = u"";
        if (auto e = find(parent, tag)) readValue(e, out);
    }
    static HRESULT readObject(IXMLDOMElement* parent, const char16_t* tag, CComPtr<IUnknown>& out) {
        out.Release();
        auto e = find(parent, tag);
        if (!e) return S_OK;
        CComVariant type, version;
        if (e->getAttribute(CComBSTR(u"xsi:type"), &type) != S_OK) return S_OK;
        e->getAttribute(CComBSTR(u"version"), &version);
        std::u16string progId = text(V_BSTR(&type));
        if (V_VT(&version) == VT_BSTR) progId += u"." + text(V_BSTR(&version));
        CLSID clsid{};
        HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
        if (FAILED(hr)) return hr;
        CComPtr<ISPersistXml> persist;
        hr = CoCreateInstance(clsid, nullptr, 0x17, IID_ISPersistXml,
                              reinterpret_cast<void**>(&persist));
        if (FAILED(hr)) return hr;
        hr = persist->Load(e, nullptr);
        if (FAILED(hr)) return hr;
        out = persist;
        return S_OK;
    }
};

}  // namespace xmlserialtest

// An interface of a class that is no persistable object.
OVLOV_INTERFACE_ID(IPlainValue, 0x4E21A0C7, 0x1D5B, 0x4F38, 0x9A, 0x02, 0x6C, 0x11, 0x7E, 0x3B,
                   0x55, 0x03);
struct IPlainValue : public IUnknown {
    virtual HRESULT GetValue(LONG* value) = 0;

protected:
    ~IPlainValue() = default;
};

namespace xmlserialtest {

class ATL_NO_VTABLE Plain : public CComObjectRootEx<CComMultiThreadModel>, public IPlainValue {
public:
    BEGIN_COM_MAP(Plain)
    COM_INTERFACE_ENTRY(IPlainValue)
    END_COM_MAP()
    Plain() { ++g_plainObjects; }
    ~Plain() { --g_plainObjects; }
    HRESULT GetValue(LONG* value) override {
        *value = 1;
        return S_OK;
    }
};

template <class T>
class Factory : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        CComObject<T>* object = nullptr;
        HRESULT hr = CComObject<T>::CreateInstance(&object);
        if (FAILED(hr)) return hr;
        CComPtr<IUnknown> holder(object->GetUnknown());
        return holder->QueryInterface(riid, ppv);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

// The test classes, registered in this process and under their ProgIDs.
class TestClasses {
public:
    TestClasses() {
        CoRegisterClassObject(CLSID_TestThing, &m_things, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                              &m_thingCookie);
        CoRegisterClassObject(CLSID_TestPlain, &m_plains, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                              &m_plainCookie);
        registerProgId(u"TestThing", CLSID_TestThing);
        registerProgId(u"TestThing.2", CLSID_TestThing);
        registerProgId(u"TestPlain.2", CLSID_TestPlain);
    }
    ~TestClasses() {
        CoRevokeClassObject(m_thingCookie);
        CoRevokeClassObject(m_plainCookie);
    }

private:
    static void registerProgId(const char16_t* progId, REFCLSID clsid) {
        const std::u16string text = testsupport::guidText(clsid);
        const std::u16string key = std::u16string(progId) + u"\\CLSID";
        RegSetValueW(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, text.c_str(),
                     static_cast<DWORD>(39 * sizeof(OLECHAR)));
    }

    Factory<Thing> m_things;
    Factory<Plain> m_plains;
    DWORD m_thingCookie = 0;
    DWORD m_plainCookie = 0;
};

}  // namespace xmlserialtest
