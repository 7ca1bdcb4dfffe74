// Connection infos: one database connection (class TOVConnectionInfo) and a collection of
// them (class TOVConnectionInfos, ProgID "Tolvane.ReportModel.TOVConnections": a ProgID has
// at most 39 characters).
#pragma once

#include <vector>

#include "atl/atlcom.h"
#include "com_support.h"
#include "item_list.h"
#include "persist_xml.h"
#include "typelib/tov.h"

namespace reportmodel {

// A new connection has kind 0, null user name and password and an empty attribute bag. The
// bag is kept as given (not copied) and cannot be null. The password is saved only in the
// scrambled form of encrypted strings.
class ATL_NO_VTABLE CTOVConnectionInfo
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVConnectionInfo, &CLSID_TOVConnectionInfo>,
      public ATL::IDispatchImpl<ITOVConnectionInfo, &IID_ITOVConnectionInfo, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVConnectionInfo>,
      public persist::CXmlPersistImpl<CTOVConnectionInfo> {
public:
    BEGIN_COM_MAP(CTOVConnectionInfo)
    COM_INTERFACE_ENTRY(ITOVConnectionInfo)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_TOVConnectionInfo, "TOVConnectionInfo")

    HRESULT FinalConstruct();
    // The password does not linger in freed memory.
    void FinalRelease();
    HRESULT get_UserName(BSTR* name) override;
    HRESULT put_UserName(BSTR name) override;
    HRESULT get_Password(BSTR* password) override;
    HRESULT put_Password(BSTR password) override;
    HRESULT get_Attributes(ITOVPropertyBag** attributes) override;
    HRESULT put_Attributes(ITOVPropertyBag* attributes) override;
    HRESULT get_Kind(LONG* kind) override;
    HRESULT put_Kind(LONG kind) override;
    // The same connection: the same kind, and the same texts (exactly) under "Database DLL"
    // and the server and database keys of that kind ("QE_ServerDescription" and
    // "QE_DatabaseName" for kind 5, else "Server Name" and "Database Name"). User name and
    // password are not compared: they are what a logon tries, not which connection it is.
    HRESULT IsEqual(ITOVConnectionInfo* other, VARIANT_BOOL* equal) override;

    // XML persistence: UserName, Password (encrypted), Kind, Attributes.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return persist::kTypeTOVConnectionInfo; }
    ATL::CComBSTR getString(std::size_t index) override;
    void setString(std::size_t index, BSTR value) override;
    LONG getLong(std::size_t) override;
    void setLong(std::size_t, LONG value) override;
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t) override;
    void setObject(std::size_t, IUnknown* value) override;

private:
    ATL::CComBSTR m_userName;
    ATL::CComBSTR m_password;
    ATL::CComPtr<ITOVPropertyBag> m_attributes;
    LONG m_kind = 0;
};

class ATL_NO_VTABLE CTOVConnectionInfos
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVConnectionInfos, &CLSID_TOVConnectionInfos>,
      public ATL::IDispatchImpl<ITOVConnectionInfos, &IID_ITOVConnectionInfos, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVConnectionInfos>,
      public persist::CXmlPersistImpl<CTOVConnectionInfos> {
public:
    BEGIN_COM_MAP(CTOVConnectionInfos)
    COM_INTERFACE_ENTRY(ITOVConnectionInfos)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_TOVConnectionInfos, "TOVConnections")

    HRESULT get_Count(LONG* count) override { return m_infos.count(count); }
    HRESULT get_Item(LONG index, ITOVConnectionInfo** info) override {
        return m_infos.item(index, info);
    }
    HRESULT Add(ITOVConnectionInfo* info) override { return m_infos.add(info); }

    // XML persistence: one "ConnectionInfo" element for each connection, in order.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return persist::kTypeTOVConnections; }
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t) override {
        return m_infos.objects();
    }
    void setObject(std::size_t, IUnknown* value) override {
        persist::check(Add(static_cast<ITOVConnectionInfo*>(value)));
    }
    void clearItems(std::size_t) override { m_infos.clear(); }

private:
    ItemList<CTOVConnectionInfos, ITOVConnectionInfo> m_infos{
        this, IID_ITOVConnectionInfos, u"No connection at that index.",
        u"A connection collection holds connections."};
};

}  // namespace reportmodel
