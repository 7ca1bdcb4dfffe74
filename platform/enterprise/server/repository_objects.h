// The query service and what it returns: the result list (1-based), the repository objects,
// their property bags (items by name or 1-based index) and properties. A result keeps the
// objects it read; every object keeps its result's data and the service alive, but never
// the result object itself, so that no references run in a circle.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "atl/atlcom.h"
#include "com_support.h"
#include "repository_reader.h"
#include "typelib/enterprise.h"

namespace enterprise::server {

struct QueryResult {
    ATL::CComPtr<IArchivon> service;
    detail::ObjectList objects;
};
using SharedResult = std::shared_ptr<const QueryResult>;

class ATL_NO_VTABLE CArchivon
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::IDispatchImpl<IArchivon, &IID_IArchivon, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_IArchivon> {
public:
    BEGIN_COM_MAP(CArchivon)
    COM_INTERFACE_ENTRY(IArchivon)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    void init(std::filesystem::path file) { m_file = std::move(file); }

    HRESULT Query(BSTR query, IArchinodes** result) override;

private:
    std::filesystem::path m_file;
};

class ATL_NO_VTABLE CArchinodes
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::IDispatchImpl<IArchinodes, &IID_IArchinodes, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_IArchinodes> {
public:
    BEGIN_COM_MAP(CArchinodes)
    COM_INTERFACE_ENTRY(IArchinodes)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    void init(SharedResult result);

    HRESULT get_Count(LONG* count) override;
    HRESULT get_Item(VARIANT index, IArchinode** node) override;
    HRESULT get_Archivon(IArchivon** service) override;

private:
    SharedResult m_result;
    // The objects handed out, so that an item asked twice is the same object.
    std::vector<ATL::CComPtr<IArchinode>> m_nodes;
};

// A repository object. Field and column objects also offer ITOVField, read-only, over
// their properties.
class ATL_NO_VTABLE CArchinode
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::IDispatchImpl<IArchinode, &IID_IArchinode, &kNoTypeLibrary>,
      public ATL::IDispatchImpl<ITOVField, &IID_ITOVField, &kNoTypeLibrary>,
      public ISupportErrorInfo {
public:
    BEGIN_COM_MAP(CArchinode)
    COM_INTERFACE_ENTRY(IArchinode)
    COM_INTERFACE_ENTRY2(IDispatch, IArchinode)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_FUNC(IID_ITOVField, 0, queryField)
    END_COM_MAP()

    void init(SharedResult result, std::shared_ptr<const detail::ObjectData> object);

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    HRESULT get_Properties(IArchiPropertyBag** properties) override;
    HRESULT get_CUID(BSTR* cuid) override;
    HRESULT get_Archinodes(IArchinodes** result) override;

    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    HRESULT get_Description(BSTR* description) override;
    HRESULT put_Description(BSTR description) override;
    HRESULT get_HeadingText(BSTR* text) override;
    HRESULT put_HeadingText(BSTR text) override;
    HRESULT get_Type(OvFieldValueTypeEnum* type) override;
    HRESULT put_Type(OvFieldValueTypeEnum type) override;
    HRESULT get_Length(LONG* length) override;
    HRESULT put_Length(LONG length) override;
    HRESULT get_FormulaForm(BSTR* formula) override;

private:
    static HRESULT queryField(void* pv, REFIID iid, void** ppv, DWORD_PTR);
    bool isField() const;
    const Property* metaEntry(std::u16string_view name) const;
    HRESULT readOnly();

    SharedResult m_result;
    std::shared_ptr<const detail::ObjectData> m_object;
};

class ATL_NO_VTABLE CArchiPropertyBag
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::IDispatchImpl<IArchiPropertyBag, &IID_IArchiPropertyBag, &kNoTypeLibrary>,
      public ATL::IDispatchImpl<IArchiPropertyBag2, &IID_IArchiPropertyBag2, &kNoTypeLibrary>,
      public ISupportErrorInfo {
public:
    BEGIN_COM_MAP(CArchiPropertyBag)
    COM_INTERFACE_ENTRY(IArchiPropertyBag)
    COM_INTERFACE_ENTRY2(IDispatch, IArchiPropertyBag)
    COM_INTERFACE_ENTRY(IArchiPropertyBag2)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // owner keeps bag alive.
    void init(std::shared_ptr<const detail::ObjectData> owner, const Property* bag);

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    HRESULT get_Count(LONG* count) override;
    HRESULT get_Item(VARIANT nameOrIndex, IArchiProperty** property) override;
    HRESULT ExcludeProperty(BSTR name, BSTR value) override;

private:
    std::shared_ptr<const detail::ObjectData> m_owner;
    const Property* m_bag = nullptr;
    std::vector<bool> m_excluded;
};

class ATL_NO_VTABLE CArchiProperty
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::IDispatchImpl<IArchiProperty, &IID_IArchiProperty, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_IArchiProperty> {
public:
    BEGIN_COM_MAP(CArchiProperty)
    COM_INTERFACE_ENTRY(IArchiProperty)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    void init(std::shared_ptr<const detail::ObjectData> owner, const Property* property);

    HRESULT get_Value(VARIANT* value) override;
    HRESULT get_Properties(IArchiPropertyBag** properties) override;

private:
    std::shared_ptr<const detail::ObjectData> m_owner;
    const Property* m_property = nullptr;
};

}  // namespace enterprise::server
