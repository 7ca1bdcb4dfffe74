// ReportLOVDataSource: the list-of-values data source whose values come from a small report
// built in process from a query definition (its tables with their connections, and joins):
// one group per schema level, and the report engine's cursor over the group values.
//
// The class is free-threaded ("Both"): the slots that read or change the object's state hold
// the object's own lock; the host must not call one object from two threads at once.
#pragma once

#include <memory>
#include <vector>

#include "MissingInfoHandler.h"
#include "lovdatasource_common.h"
#include "xmllib/saxpersist.h"
#include "xmllib/xmlserializable.h"

class ATL_NO_VTABLE CReportLOVDataSource
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CReportLOVDataSource, &CLSID_ReportLOVDataSource>,
      public ISupportErrorInfo,
      public IOVSAXEventHandlerImpl<CReportLOVDataSource>,
      public IOVXmlSerializeImpl<CReportLOVDataSource>,
      public ISXmlSerializableImpl<CReportLOVDataSource>,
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

    // The XML form: the members in this order.
    DECLARE_XML_TYPE(u"ReportLOVDataSource", u"2")
    BEGIN_SAX_ELEMENT_MAP(CReportLOVDataSource)
    SAX_ELEMENT_ENTRY(u"Name", m_bstrName, _sax_util::CSAXAtlBSTRSerializer)
    SAX_ELEMENT_ENTRY(u"Desc", m_bstrDesc, _sax_util::CSAXAtlBSTRSerializer)
    SAX_ELEMENT_ENTRY_IID(u"Field", m_spField, _sax_util::CSAXObjectSerializer, IID_ILOVField)
    SAX_ELEMENT_ENTRY_IID(u"QueryDefinition", m_spQueryDefinition, _sax_util::CSAXObjectSerializer,
                          IID_ITOVQueryDefinition)
    END_SAX_ELEMENT_MAP()

    // Class-level save and load of the XML persistence.
    virtual void SerializeXml(IXMLDOMElement* element, bool load, IUnknown* context);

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
    // Report building.
    MissingInfoHandler* getMissingInfoHandler();
    HRESULT buildReport();
    HRESULT createReportDocument();
    HRESULT updateReportOptions();
    HRESULT addTablesToReport(ITOVQueryDefinition* definition, ITOVDatabaseController* database);
    HRESULT updateTableLogonInfo(ITOVTable* table, VARIANT_BOOL* resolved);
    HRESULT handleTableLogonFailure(ITOVTable* table);
    HRESULT addJoinsToReport(ITOVQueryDefinition* definition, ITOVDatabaseController* database);
    HRESULT copyTableJoin(ITOVQueryJoin* source, ITOVTableJoin* target);
    static LONG toReportJoinType(LONG kind, LONG linkOperator);
    HRESULT getGroupsFields(ITOVDataDefController* dataDef);
    HRESULT addGroupsToReport(ITOVDataDefController* dataDef, ITOVReportDefController* reportDef);
    HRESULT addDescFieldsToGroupHeader(LONG groupNumber, LONG count, ITOVFields* descFields,
                                       ITOVReportDefinition* definition,
                                       ITOVReportObjectController* objects, ITOVDatabase* database);

    // Values and cursors.
    HRESULT getLOV(ILOVContext* context, ITOVStrings* names, ITOVCursor** cursor);
    HRESULT getCursors(ITOVRowsetController* rowsets,
                       const std::vector<ATL::CComPtr<ITOVGroupPath>>& paths,
                       ITOVRowsetMetadata* metadata, ITOVCursor** cursor);
    HRESULT getParameterInfo(ATL::CComPtr<ITOVParameterController>& controller,
                             ATL::CComPtr<ITOVFields>& fields);
    HRESULT applyResolvedParameters();
    HRESULT addMissingParameterPrompts();

    ATL::CComPtr<ITOVReportDocument> m_pDoc;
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
    std::unique_ptr<MissingInfoHandler> m_pMissingInfoHandler;
    ULONG m_cachedLocaleID = 1033;
};
