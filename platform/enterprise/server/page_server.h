// The page server: its report factory (the session's service "WQReportFactory") opens the
// stored result of a scheduled run as a document by "oxcuid:///" + CUID, the CUID written
// with %XX escapes for every character outside letters, digits and "-._~". A document
// whose object holds a stored result offers DataInterface and IWQMissingInfo; any other
// document offers neither, so that its user serves the list another way.
//
// The request objects carry what the host has answered (connection infos, parameter fields)
// into every rowset set-up and every missing-information question.
#pragma once

#include <filesystem>
#include <string>

#include "atl/atlcom.h"
#include "com_support.h"
#include "typelib/enterprise.h"

namespace enterprise::server {

// The CUID that a page-server address names; false when the text is not such an address.
bool cuidOfDocumentAddress(std::u16string_view address, std::u16string& cuid);

class ATL_NO_VTABLE CWQReportFactory
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::IDispatchImpl<IWQReportFactory, &IID_IWQReportFactory, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_IWQReportFactory> {
public:
    BEGIN_COM_MAP(CWQReportFactory)
    COM_INTERFACE_ENTRY(IWQReportFactory)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    void init(std::filesystem::path file) { m_file = std::move(file); }

    HRESULT OpenDocument(VARIANT uri, IUnknown** document) override;

private:
    std::filesystem::path m_file;
};

// Rows of a stored result: a group path selects the rows whose level fields hold its
// values; the result fields choose the values of each record, each distinct record once,
// in stored order, at most the maximum (0: all). The document keeps no state of a request
// but the maximum.
class ATL_NO_VTABLE CWQDocument
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::IDispatchImpl<DataInterface, &IID_DataInterface, &kNoTypeLibrary>,
      public ATL::IDispatchImpl<IWQMissingInfo, &IID_IWQMissingInfo, &kNoTypeLibrary>,
      public ISupportErrorInfo {
public:
    BEGIN_COM_MAP(CWQDocument)
    COM_INTERFACE_ENTRY2(IDispatch, DataInterface)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY_FUNC(IID_DataInterface, 0, queryData)
    COM_INTERFACE_ENTRY_FUNC(IID_IWQMissingInfo, 0, queryData)
    END_COM_MAP()

    void init(std::u16string cuid, std::optional<StoredResult> result) {
        m_cuid = std::move(cuid);
        m_result = std::move(result);
    }

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // DataInterface
    HRESULT SetMaximumRecords(LONG maximum) override;
    HRESULT createRowsetCursor(IWQRowsetRequest* request, ITOVGroupPath* groupPath,
                               ITOVRowsetMetadata* resultFields,
                               ITOVCursor** rowsetCursor) override;
    // IWQMissingInfo: a stored result needs no logon and no parameter value, so nothing is
    // ever missing (an empty collection).
    HRESULT GetMissingParameters(IWQMissingInfoRequest* request, ITOVFields** fields) override;
    HRESULT GetMissingConnections(IWQMissingInfoRequest* request,
                                  ITOVConnectionInfos** connections) override;

private:
    static HRESULT queryData(void* pv, REFIID riid, LPVOID* ppv, DWORD_PTR);

    std::u16string m_cuid;
    std::optional<StoredResult> m_result;
    LONG m_maximum = 0;
};

class ATL_NO_VTABLE CWQRequestContext
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CWQRequestContext, &CLSID_WQRequestContext>,
      public ATL::IDispatchImpl<IWQRequestContext, &IID_IWQRequestContext, &kNoTypeLibrary> {
public:
    BEGIN_COM_MAP(CWQRequestContext)
    COM_INTERFACE_ENTRY(IWQRequestContext)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    static HRESULT UpdateRegistry(BOOL doRegister);

    HRESULT get_ConnectionInfos(ITOVConnectionInfos** infos) override;
    HRESULT put_ConnectionInfos(ITOVConnectionInfos* infos) override;
    HRESULT get_ParameterFields(ITOVFields** fields) override;
    HRESULT put_ParameterFields(ITOVFields* fields) override;

private:
    ATL::CComPtr<ITOVConnectionInfos> m_infos;
    ATL::CComPtr<ITOVFields> m_fields;
};

class ATL_NO_VTABLE CWQRowsetRequest
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CWQRowsetRequest, &CLSID_WQRowsetRequest>,
      public ATL::IDispatchImpl<IWQRowsetRequest, &IID_IWQRowsetRequest, &kNoTypeLibrary> {
public:
    BEGIN_COM_MAP(CWQRowsetRequest)
    COM_INTERFACE_ENTRY(IWQRowsetRequest)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    static HRESULT UpdateRegistry(BOOL doRegister);

    HRESULT putref_RequestContext(IWQRequestContext* context) override;

private:
    ATL::CComPtr<IWQRequestContext> m_context;
};

class ATL_NO_VTABLE CWQMissingInfoRequest
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CWQMissingInfoRequest, &CLSID_WQMissingInfoRequest>,
      public ATL::IDispatchImpl<IWQMissingInfoRequest, &IID_IWQMissingInfoRequest,
                                &kNoTypeLibrary> {
public:
    BEGIN_COM_MAP(CWQMissingInfoRequest)
    COM_INTERFACE_ENTRY(IWQMissingInfoRequest)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    static HRESULT UpdateRegistry(BOOL doRegister);

    HRESULT put_Options(LONG options) override;
    HRESULT putref_RequestContext(IWQRequestContext* context) override;

private:
    LONG m_options = 0;
    ATL::CComPtr<IWQRequestContext> m_context;
};

}  // namespace enterprise::server
