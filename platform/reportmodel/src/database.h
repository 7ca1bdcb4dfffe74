// A report database (class TOVDatabase) with its tables collection (0-based, FindByAlias),
// a table (class TOVTable) with its fields, and the rowset metadata (class
// TOVRowsetMetadata): the fields a rowset returns. All three save and load themselves as
// XML, as a database schema and a rowset's fields travel.
#pragma once

#include <vector>

#include "atl/atlcom.h"
#include "com_support.h"
#include "persist_xml.h"
#include "typelib/ovlovlib.h"

namespace reportmodel {

class ATL_NO_VTABLE CTOVTables
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::IDispatchImpl<ITOVTables, &IID_ITOVTables, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVTables> {
public:
    BEGIN_COM_MAP(CTOVTables)
    COM_INTERFACE_ENTRY(ITOVTables)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    HRESULT get_Count(LONG* count) override;
    HRESULT get_Item(LONG index, ITOVTable** table) override;
    HRESULT Add(ITOVTable* table) override;
    // Aliases are compared ignoring case.
    HRESULT FindByAlias(BSTR alias, LONG* index) override;

private:
    std::vector<ATL::CComPtr<ITOVTable>> m_tables;
};

class ATL_NO_VTABLE CTOVDatabase
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVDatabase, &CLSID_TOVDatabase>,
      public ATL::IDispatchImpl<ITOVDatabase, &IID_ITOVDatabase, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVDatabase>,
      public persist::CXmlPersistImpl<CTOVDatabase> {
public:
    BEGIN_COM_MAP(CTOVDatabase)
    COM_INTERFACE_ENTRY(ITOVDatabase)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_TOVDatabase, "TOVDatabase")

    HRESULT FinalConstruct();
    HRESULT get_Tables(ITOVTables** tables) override;

    // XML persistence: one "Table" element for each table, in order.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return persist::kTypeTOVDatabase; }
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t) override;
    void setObject(std::size_t, IUnknown* value) override;
    void clearItems(std::size_t) override;

private:
    ATL::CComPtr<ITOVTables> m_tables;
};

class ATL_NO_VTABLE CTOVTable
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVTable, &CLSID_TOVTable>,
      public ATL::IDispatchImpl<ITOVTable, &IID_ITOVTable, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVTable>,
      public persist::CXmlPersistImpl<CTOVTable> {
public:
    BEGIN_COM_MAP(CTOVTable)
    COM_INTERFACE_ENTRY(ITOVTable)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_TOVTable, "TOVTable")

    HRESULT FinalConstruct();
    HRESULT get_Alias(BSTR* alias) override;
    HRESULT put_Alias(BSTR alias) override;
    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    // The table's own collection, created with it.
    HRESULT get_Fields(ITOVFields** fields) override;
    // Null until one is set; null may be set.
    HRESULT get_ConnectionInfo(ITOVConnectionInfo** info) override;
    HRESULT put_ConnectionInfo(ITOVConnectionInfo* info) override;

    // XML persistence: Alias, Name, one "Field" element for each field, ConnectionInfo.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return persist::kTypeTOVTable; }
    ATL::CComBSTR getString(std::size_t index) override;
    void setString(std::size_t index, BSTR value) override;
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t index) override;
    void setObject(std::size_t index, IUnknown* value) override;
    void clearItems(std::size_t index) override;

private:
    ATL::CComBSTR m_alias;
    ATL::CComBSTR m_name;
    ATL::CComPtr<ITOVFields> m_fields;
    ATL::CComPtr<ITOVConnectionInfo> m_connectionInfo;
};

class ATL_NO_VTABLE CTOVRowsetMetadata
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVRowsetMetadata, &CLSID_TOVRowsetMetadata>,
      public ATL::IDispatchImpl<ITOVRowsetMetadata, &IID_ITOVRowsetMetadata, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVRowsetMetadata>,
      public persist::CXmlPersistImpl<CTOVRowsetMetadata> {
public:
    BEGIN_COM_MAP(CTOVRowsetMetadata)
    COM_INTERFACE_ENTRY(ITOVRowsetMetadata)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_TOVRowsetMetadata, "TOVRowsetMetadata")

    // A new object holds an empty collection.
    HRESULT FinalConstruct();
    HRESULT get_Fields(ITOVFields** fields) override;
    // The collection itself is kept (not copied); null is refused.
    HRESULT put_Fields(ITOVFields* fields) override;

    // XML persistence: Fields (a document without it gives an empty collection).
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return persist::kTypeTOVRowsetMetadata; }
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t) override;
    void setObject(std::size_t, IUnknown* value) override;

private:
    ATL::CComPtr<ITOVFields> m_fields;
};

}  // namespace reportmodel
