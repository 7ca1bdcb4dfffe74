// The query definition that a host hands to a report data source (class TOVQueryDefinition):
// its tables, each with the connection info of its database, and the joins between them
// (class TOVQueryJoin), each with its links (class TOVQueryLink). All three save and load
// themselves as XML; a deep clone is a copy made through that form, so that it shares no
// table or connection info with the original.
#pragma once

#include "engine_support.h"

namespace reportengine {

class ATL_NO_VTABLE CTOVQueryLink
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVQueryLink, &CLSID_TOVQueryLink>,
      public ATL::IDispatchImpl<ITOVQueryLink, &IID_ITOVQueryLink, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVQueryLink>,
      public persist::CXmlPersistImpl<CTOVQueryLink> {
public:
    BEGIN_COM_MAP(CTOVQueryLink)
    COM_INTERFACE_ENTRY(ITOVQueryLink)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTENGINE_REGISTRY(CLSID_TOVQueryLink, "QueryLink")

    HRESULT get_SourceField(ITOVField** field) override;
    HRESULT put_SourceField(ITOVField* field) override;
    HRESULT get_TargetField(ITOVField** field) override;
    HRESULT put_TargetField(ITOVField* field) override;
    HRESULT get_LinkOperator(LONG* linkOperator) override;
    HRESULT put_LinkOperator(LONG linkOperator) override;

    // XML persistence: SourceField, TargetField, LinkOperator.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return kTypeTOVQueryLink; }
    LONG getLong(std::size_t) override;
    void setLong(std::size_t, LONG value) override;
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t index) override;
    void setObject(std::size_t index, IUnknown* value) override;

private:
    ATL::CComPtr<ITOVField> m_source;
    ATL::CComPtr<ITOVField> m_target;
    LONG m_operator = 0;
};

// A 0-based collection of one kind of item (interface Item) behind interface I.
template <class I, class Item, const IID* piid>
class ATL_NO_VTABLE CItemCollection : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
                                      public ATL::IDispatchImpl<I, piid, &kNoTypeLibrary>,
                                      public ATL::ISupportErrorInfoImpl<piid> {
public:
    HRESULT get_Count(LONG* count) override { return m_items.count(count); }
    HRESULT get_Item(LONG index, Item** item) override { return m_items.item(index, item); }
    HRESULT Add(Item* item) override { return m_items.add(item); }

private:
    ItemList<CItemCollection, Item> m_items{this, *piid, u"No item at that index.",
                                            u"A collection holds items, not nulls."};
};

class ATL_NO_VTABLE CTOVQueryLinks
    : public CItemCollection<ITOVQueryLinks, ITOVQueryLink, &IID_ITOVQueryLinks> {
public:
    BEGIN_COM_MAP(CTOVQueryLinks)
    COM_INTERFACE_ENTRY(ITOVQueryLinks)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()
};

class ATL_NO_VTABLE CTOVQueryJoins
    : public CItemCollection<ITOVQueryJoins, ITOVQueryJoin, &IID_ITOVQueryJoins> {
public:
    BEGIN_COM_MAP(CTOVQueryJoins)
    COM_INTERFACE_ENTRY(ITOVQueryJoins)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()
};

class ATL_NO_VTABLE CTOVQueryJoin
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVQueryJoin, &CLSID_TOVQueryJoin>,
      public ATL::IDispatchImpl<ITOVQueryJoin, &IID_ITOVQueryJoin, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVQueryJoin>,
      public persist::CXmlPersistImpl<CTOVQueryJoin> {
public:
    BEGIN_COM_MAP(CTOVQueryJoin)
    COM_INTERFACE_ENTRY(ITOVQueryJoin)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTENGINE_REGISTRY(CLSID_TOVQueryJoin, "QueryJoin")

    HRESULT FinalConstruct();
    HRESULT get_SourceTableAlias(BSTR* alias) override;
    HRESULT put_SourceTableAlias(BSTR alias) override;
    HRESULT get_TargetTableAlias(BSTR* alias) override;
    HRESULT put_TargetTableAlias(BSTR alias) override;
    // The join's own collection, created with it.
    HRESULT get_Links(ITOVQueryLinks** links) override;
    HRESULT get_JoinKind(LONG* kind) override;
    HRESULT put_JoinKind(LONG kind) override;

    // XML persistence: SourceTableAlias, TargetTableAlias, one "Link" for each link,
    // JoinKind.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return kTypeTOVQueryJoin; }
    ATL::CComBSTR getString(std::size_t index) override;
    void setString(std::size_t index, BSTR value) override;
    LONG getLong(std::size_t) override;
    void setLong(std::size_t, LONG value) override;
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t) override;
    void setObject(std::size_t, IUnknown* value) override;
    void clearItems(std::size_t) override;

private:
    ATL::CComBSTR m_sourceAlias;
    ATL::CComBSTR m_targetAlias;
    ATL::CComPtr<ITOVQueryLinks> m_links;
    LONG m_kind = 0;
};

class ATL_NO_VTABLE CTOVQueryDefinition
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVQueryDefinition, &CLSID_TOVQueryDefinition>,
      public ATL::IDispatchImpl<ITOVQueryDefinition, &IID_ITOVQueryDefinition, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVQueryDefinition>,
      public persist::CXmlPersistImpl<CTOVQueryDefinition> {
public:
    BEGIN_COM_MAP(CTOVQueryDefinition)
    COM_INTERFACE_ENTRY(ITOVQueryDefinition)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTENGINE_REGISTRY(CLSID_TOVQueryDefinition, "QueryDef")

    HRESULT FinalConstruct();
    // Deep: a copy through the XML form (tables, fields, connection infos and joins of its
    // own). Shallow: a new definition whose collections hold the very same tables and joins.
    HRESULT Clone(VARIANT_BOOL deepClone, ITOVQueryDefinition** clone) override;
    // The definition's own collections, created with it.
    HRESULT get_Tables(ITOVTables** tables) override;
    HRESULT get_TableJoin(ITOVQueryJoins** joins) override;

    // XML persistence: one "Table" for each table, then one "Join" for each join.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return kTypeTOVQueryDefinition; }
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t index) override;
    void setObject(std::size_t index, IUnknown* value) override;
    void clearItems(std::size_t index) override;

private:
    // The tables collection is the report model's, held through a database of its own.
    ATL::CComPtr<ITOVDatabase> m_tables;
    ATL::CComPtr<ITOVQueryJoins> m_joins;
};

}  // namespace reportengine
