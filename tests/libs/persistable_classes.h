// Persistable test classes built on the element-map templates, and their registration as
// in-process classes with ProgIDs. No test framework here: the benchmarks use them too.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "atl/atlcom.h"
#include "com/objbase.h"
#include "dispatch_stub.h"
#include "guid_text.h"
#include "sentinel.h"
#include "win32/registry.h"
#include "xmllib/saxpersist.h"
#include "xmllib/xmlserializable.h"
#include "xmllib/xmlutil.h"

namespace xmltest {

using ATL::CComBSTR;
using ATL::CComPtr;

inline constexpr CLSID CLSID_TestField{
    0x4C1F0D1E, 0x5A6B, 0x4E0C, {0x9B, 0x21, 0x6E, 0x33, 0x0A, 0x71, 0x52, 0x01}};
inline constexpr CLSID CLSID_TestSource{
    0x4C1F0D1E, 0x5A6B, 0x4E0C, {0x9B, 0x21, 0x6E, 0x33, 0x0A, 0x71, 0x52, 0x02}};
inline constexpr CLSID CLSID_PlainThing{
    0x4C1F0D1E, 0x5A6B, 0x4E0C, {0x9B, 0x21, 0x6E, 0x33, 0x0A, 0x71, 0x52, 0x03}};
inline constexpr CLSID CLSID_HalfPersistable{
    0x4C1F0D1E, 0x5A6B, 0x4E0C, {0x9B, 0x21, 0x6E, 0x33, 0x0A, 0x71, 0x52, 0x04}};
// CTestField again, under other ProgIDs.
inline constexpr CLSID CLSID_TestNode{
    0x4C1F0D1E, 0x5A6B, 0x4E0C, {0x9B, 0x21, 0x6E, 0x33, 0x0A, 0x71, 0x52, 0x05}};

// A schema node: a level's field with its description fields as a Sibling chain and the
// next level as Child.
class ATL_NO_VTABLE CTestField : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
                                 public IOVSAXEventHandlerImpl<CTestField>,
                                 public IOVXmlSerializeImpl<CTestField>,
                                 public ISXmlSerializableImpl<CTestField> {
public:
    DECLARE_XML_TYPE(u"TestField", u"2")
    BEGIN_COM_MAP(CTestField)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    BEGIN_SAX_ELEMENT_MAP(CTestField)
    SAX_ELEMENT_ENTRY(u"Name", m_name, _sax_util::CSAXAtlBSTRSerializer)
    SAX_ELEMENT_ENTRY_IID(u"Sibling", m_sibling, _sax_util::CSAXObjectSerializer, IID_ISPersistXml)
    SAX_ELEMENT_ENTRY_IID(u"Child", m_child, _sax_util::CSAXObjectSerializer, IID_ISPersistXml)
    END_SAX_ELEMENT_MAP()

    virtual void SerializeXml(IXMLDOMElement* element, bool load, IUnknown* context) {
        using namespace _xml_util;
        if (!load) {
            WriteVersionAttribute(element, context, u"2");
            WriteStringElement(element, u"Name", m_name, context);
            WriteObjectElement(element, u"Sibling", m_sibling, context);
            WriteObjectElement(element, u"Child", m_child, context);
            return;
        }
        ReadStringElement(element, u"Name", m_name);
        m_sibling.Release();
        ReadObjectElement(element, u"Sibling", &m_sibling, nullptr, context);
        m_child.Release();
        ReadObjectElement(element, u"Child", &m_child, nullptr, context);
    }
    virtual ~CTestField() = default;

    CComBSTR m_name;
    CComPtr<ISPersistXml> m_sibling;
    CComPtr<ISPersistXml> m_child;
};

// The members of a data source: texts, two nested objects, a secret token.
class ATL_NO_VTABLE CTestSource : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
                                  public IOVSAXEventHandlerImpl<CTestSource>,
                                  public IOVXmlSerializeImpl<CTestSource>,
                                  public ISXmlSerializableImpl<CTestSource> {
public:
    DECLARE_XML_TYPE(u"TestSource", u"2")
    BEGIN_COM_MAP(CTestSource)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    BEGIN_SAX_ELEMENT_MAP(CTestSource)
    SAX_ELEMENT_ENTRY(u"Name", Name, _sax_util::CSAXAtlBSTRSerializer)
    SAX_ELEMENT_ENTRY(u"Desc", Desc, _sax_util::CSAXAtlBSTRSerializer)
    SAX_ELEMENT_ENTRY_IID(u"Field", Field, _sax_util::CSAXObjectSerializer, IID_ISPersistXml)
    SAX_ELEMENT_ENTRY_IID(u"GroupFields", GroupFields, _sax_util::CSAXObjectSerializer,
                          IID_ISPersistXml)
    SAX_ELEMENT_ENTRY(u"Cuid", Cuid, _sax_util::CSAXAtlBSTRSerializer)
    SAX_ELEMENT_ENTRY(u"EnterpriseToken", EnterpriseToken,
                      _sax_util::CSAXAtlEncryptedBSTRSerializer)
    SAX_ELEMENT_ENTRY(u"RptInstanceCUID", RptInstanceCUID, _sax_util::CSAXAtlBSTRSerializer)
    END_SAX_ELEMENT_MAP()

    virtual void SerializeXml(IXMLDOMElement* element, bool load, IUnknown* context) {
        using namespace _xml_util;
        if (!load) {
            WriteVersionAttribute(element, context, u"2");
            WriteStringElement(element, u"Name", Name, context);
            WriteStringElement(element, u"Desc", Desc, context);
            WriteObjectElement(element, u"Field", Field, context);
            WriteObjectElement(element, u"GroupFields", GroupFields, context);
            WriteStringElement(element, u"Cuid", Cuid, context);
            WriteEncryptedStringElement(element, u"EnterpriseToken", EnterpriseToken, context);
            WriteStringElement(element, u"RptInstanceCUID", RptInstanceCUID, context);
            return;
        }
        ReadStringElement(element, u"Name", Name);
        ReadStringElement(element, u"Desc", Desc);
        Field.Release();
        ReadObjectElement(element, u"Field", &Field, nullptr, context);
        GroupFields.Release();
        ReadObjectElement(element, u"GroupFields", &GroupFields, nullptr, context);
        ReadStringElement(element, u"Cuid", Cuid);
        ReadSecretStringElement(element, u"EnterpriseToken", EnterpriseToken);
        ReadStringElement(element, u"RptInstanceCUID", RptInstanceCUID);
    }
    virtual ~CTestSource() = default;

    CComBSTR Name;
    CComBSTR Desc;
    CComPtr<ISPersistXml> Field;
    CComPtr<ISPersistXml> GroupFields;
    CComBSTR Cuid;
    CComBSTR EnterpriseToken;
    CComBSTR RptInstanceCUID;
};

// Offers none of the persistence interfaces.
class ATL_NO_VTABLE CPlainThing : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
                                  public testsupport::DispatchStub<IDispatch> {
public:
    BEGIN_COM_MAP(CPlainThing)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()
    virtual ~CPlainThing() = default;
};

// ISPersistXml without IOVXmlSerialize.
class ATL_NO_VTABLE CHalfPersistable : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
                                       public ISXmlSerializableImpl<CHalfPersistable> {
public:
    DECLARE_XML_TYPE(u"HalfPersistable", u"2")
    BEGIN_COM_MAP(CHalfPersistable)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()
    virtual void SerializeXml(IXMLDOMElement*, bool, IUnknown*) { ++s_loads; }
    virtual ~CHalfPersistable() = default;
    static inline int s_loads = 0;
};

template <class T>
CComPtr<T> make() {
    ATL::CComObject<T>* raw = nullptr;
    if (FAILED(ATL::CComObject<T>::CreateInstance(&raw))) throw std::runtime_error("make");
    return CComPtr<T>(raw);
}

template <class T>
class TestFactory : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
        *ppv = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        ++s_created;
        return ATL::CComCreator<ATL::CComObject<T>>::CreateInstance(outer, riid, ppv);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
    static inline int s_created = 0;
};

// A class served in this process under a ProgID.
class ClassRegistration {
public:
    template <class T>
    HRESULT add(REFCLSID clsid, const char16_t* progID) {
        static TestFactory<T> factory;
        DWORD cookie = 0;
        HRESULT hr = CoRegisterClassObject(clsid, &factory, CLSCTX_INPROC_SERVER,
                                           REGCLS_MULTIPLEUSE, &cookie);
        if (FAILED(hr)) return hr;
        m_cookies.push_back(cookie);
        const std::u16string value = testsupport::guidText(clsid);
        const std::u16string key = std::u16string(progID) + u"\\CLSID";
        HKEY hkey = nullptr;
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &hkey, nullptr) != ERROR_SUCCESS)
            return E_FAIL;
        const LSTATUS status =
            RegSetValueExW(hkey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
        RegCloseKey(hkey);
        return status == ERROR_SUCCESS ? S_OK : E_FAIL;
    }
    ~ClassRegistration() {
        for (DWORD cookie : m_cookies) CoRevokeClassObject(cookie);
    }

private:
    std::vector<DWORD> m_cookies;
};

// A schema as a data source holds one: `levels` levels, each a field with `descriptions`
// description fields chained as siblings, the next level as its child.
inline CComPtr<ISPersistXml> buildSchema(int levels, int descriptions) {
    CComPtr<ISPersistXml> root;
    CComPtr<CTestField> previousLevel;
    for (int level = 0; level < levels; ++level) {
        CComPtr<CTestField> field = make<CTestField>();
        const std::u16string name = u"Level" + std::u16string(1, u'A' + level % 26);
        field->m_name = name.c_str();
        CComPtr<CTestField> previous = field;
        for (int d = 0; d < descriptions; ++d) {
            CComPtr<CTestField> description = make<CTestField>();
            const std::string text = "Description field " + std::to_string(d);
            description->m_name = std::u16string(text.begin(), text.end()).c_str();
            previous->m_sibling = static_cast<ISPersistXml*>(description);
            previous = description;
        }
        if (previousLevel)
            previousLevel->m_child = static_cast<ISPersistXml*>(field);
        else
            root = static_cast<ISPersistXml*>(field);
        previousLevel = field;
    }
    return root;
}

// Counts the nodes of a schema and checks their names.
inline int countSchema(ISPersistXml* node) {
    int count = 0;
    while (node != nullptr) {
        CTestField* level = static_cast<CTestField*>(node);
        ++count;
        for (ISPersistXml* d = level->m_sibling; d != nullptr;
             d = static_cast<CTestField*>(d)->m_sibling)
            ++count;
        node = level->m_child;
    }
    return count;
}

inline CComPtr<CTestSource> buildSource(int levels, int descriptions) {
    CComPtr<CTestSource> source = make<CTestSource>();
    source->Name = u"Regions";
    source->Desc = u"Countries, regions & cities <all>";
    source->Field = buildSchema(levels, descriptions);
    source->Cuid = u"AaBbCc.123-456";
    source->EnterpriseToken =
        (u"host:6400@3&sid=" + std::u16string(testsupport::kSentinelTokenW)).c_str();
    source->RptInstanceCUID = nullptr;
    return source;
}

}  // namespace xmltest
