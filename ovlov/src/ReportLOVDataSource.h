// ReportLOVDataSource: the list-of-values data source whose values come from a small report
// built in process from a query definition. Its COM identity is complete; what it does beyond
// the slots it shares with the NX data source is written with the report building.
#pragma once

#include <vector>

#include "lovdatasource_common.h"

class MissingInfoHandler;

class ATL_NO_VTABLE CReportLOVDataSource
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CReportLOVDataSource, &CLSID_ReportLOVDataSource>,
      public ISupportErrorInfo,
      public lovds::CXmlPersistencePending,
      public ATL::IDispatchImpl<ILOVDataSource, &IID_ILOVDataSource, &LIBID_OVLOVLib, 1, 0> {
public:
    CReportLOVDataSource() = default;
    virtual ~CReportLOVDataSource();

    static HRESULT UpdateRegistry(BOOL bRegister);

    BEGIN_COM_MAP(CReportLOVDataSource)
    COM_INTERFACE_ENTRY(ILOVDataSource)
    COM_INTERFACE_ENTRY2(IDispatch, ILOVDataSource)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    // Class-level save and load of the XML persistence.
    virtual void SerializeXml(IUnknown* element, bool load, IUnknown* context);

    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // ILOVDataSource
    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    HRESULT get_Description(BSTR* description) override;
    HRESULT put_Description(BSTR description) override;
    HRESULT get_Schema(ILOVField** schema) override;
    HRESULT put_Schema(ILOVField* schema) override;
    HRESULT get_Definition(VARIANT* definition) override;
    HRESULT put_Definition(VARIANT definition) override;
    HRESULT put_EnterpriseToken(BSTR) override { return E_NOTIMPL; }
    HRESULT put_Session(VARIANT) override { return E_NOTIMPL; }
    HRESULT reserve9() override { return E_NOTIMPL; }
    HRESULT reserve8() override { return E_NOTIMPL; }
    HRESULT reserve7() override { return E_NOTIMPL; }
    HRESULT reserve6() override { return E_NOTIMPL; }
    HRESULT reserve5() override { return E_NOTIMPL; }
    HRESULT reserve4() override { return E_NOTIMPL; }
    HRESULT reserve3() override { return E_NOTIMPL; }
    HRESULT reserve2() override { return E_NOTIMPL; }
    HRESULT reserve1() override { return E_NOTIMPL; }
    HRESULT GetValues(ILOVContext* context, ITOVStrings* names, ITOVCursor** cursor) override;
    HRESULT GetMissingInfo(IPromptGroups** groups) override;
    HRESULT SetMissingInfo(IPromptGroups* groups) override;
    HRESULT put_LocaleID(ULONG localeId) override;
    HRESULT Clone(VARIANT_BOOL deepClone, ILOVDataSource** clone) override;
    HRESULT CopyTo(ILOVDataSource* target, VARIANT_BOOL deepCopy) override;
    HRESULT Equals(ILOVDataSource*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_ClassName(BSTR* name) override;
    HRESULT reserve20() override { return E_NOTIMPL; }
    HRESULT reserve19() override { return E_NOTIMPL; }
    HRESULT reserve18() override { return E_NOTIMPL; }
    HRESULT reserve17() override { return E_NOTIMPL; }
    HRESULT reserve16() override { return E_NOTIMPL; }
    HRESULT reserve15() override { return E_NOTIMPL; }
    HRESULT reserve14() override { return E_NOTIMPL; }
    HRESULT reserve13() override { return E_NOTIMPL; }
    HRESULT reserve12() override { return E_NOTIMPL; }
    HRESULT reserve11() override { return E_NOTIMPL; }

private:
    ATL::CComPtr<IUnknown> m_pDoc;
    ATL::CComPtr<ILOVField> m_spField;
    ATL::CComPtr<ITOVFields> m_spGroupFields;
    std::vector<LOVDSSortOrderEnum> m_sortForGroupVec;
    std::vector<ATL::CComPtr<ITOVFields>> m_descFieldsForGroupVec;
    ATL::CComBSTR m_bstrName;
    ATL::CComBSTR m_bstrDesc;
    ULONG m_localeID = 1033;
    LONG m_lovMaxSize = 0;
    bool m_lovMaxSizeRead = false;
    bool m_reportBuilt = false;
    ATL::CComPtr<ITOVQueryDefinition> m_spQueryDefinition;
    // Made on first use by the missing-information exchange.
    MissingInfoHandler* m_pMissingInfoHandler = nullptr;
    ULONG m_cachedLocaleID = 1033;
};
