// The report document (class TOVReportDocument) of the in-process engine and its
// controllers. A document holds one report: the tables added with their logons checked, the
// joins, the groups with their sorts and header sections, and the parameters that the
// tables' database declares. Its rowset controller runs the cursor of a group path over
// SQLite and hands out the records read out, so that a cursor outlives the report.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine_support.h"

namespace reportengine {

struct ReportGroup {
    ATL::CComPtr<ITOVGroup> group;
    LONG direction = 0;  // 0 ascending, 1 descending
    ATL::CComPtr<ITOVSection> header;
};

struct ReportParameter {
    ATL::CComPtr<ITOVParameterField> field;
    std::u16string column;  // the column that the values filter
};

// One report; controllers share it with the document that made it.
struct ReportState {
    std::mutex lock;
    ATL::CComPtr<ITOVDatabase> database;  // the tables as added, the host's own objects
    std::filesystem::path file;           // the database file of every table
    std::vector<ATL::CComPtr<ITOVTableJoin>> joins;
    std::vector<ReportGroup> groups;
    std::vector<ReportParameter> parameters;
    LONG recordLimit = 0;
};

class ATL_NO_VTABLE CTOVReportDocument
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVReportDocument, &CLSID_TOVReportDocument>,
      public ATL::IDispatchImpl<ITOVReportDocument, &IID_ITOVReportDocument, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVReportDocument> {
public:
    BEGIN_COM_MAP(CTOVReportDocument)
    COM_INTERFACE_ENTRY(ITOVReportDocument)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    REPORTENGINE_REGISTRY(CLSID_TOVReportDocument, "ReportDocument")

    HRESULT FinalConstruct();
    // Only the in-process engine exists: "inproc:multithreaded" (the default) or "inproc".
    HRESULT get_ReportEngineLocation(BSTR* location) override;
    HRESULT put_ReportEngineLocation(BSTR location) override;
    HRESULT get_LocaleID(ULONG* localeId) override;
    HRESULT put_LocaleID(ULONG localeId) override;
    // Starts a new, empty report; controllers of the previous one keep working on it alone.
    HRESULT NewReport() override;
    // A copy of the options; putting one copies its values in.
    HRESULT get_ReportOptions(ITOVReportOptions** options) override;
    HRESULT put_ReportOptions(ITOVReportOptions* options) override;
    HRESULT get_DatabaseController(ITOVDatabaseController** controller) override;
    HRESULT get_DataDefController(ITOVDataDefController** controller) override;
    HRESULT get_ReportDefController(ITOVReportDefController** controller) override;
    HRESULT get_RowsetController(ITOVRowsetController** controller) override;
    HRESULT get_Database(ITOVDatabase** database) override;

private:
    std::shared_ptr<ReportState> report();
    // Fails with E_UNEXPECTED before NewReport.
    std::shared_ptr<ReportState> openReport();

    ATL::CComBSTR m_location;
    ULONG m_localeId = 1033;
    ATL::CComPtr<ITOVReportOptions> m_options;
    std::shared_ptr<ReportState> m_report;
};

}  // namespace reportengine
