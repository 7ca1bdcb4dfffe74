// NXLOVDataSource: the list-of-values data source over a LOV object of the enterprise
// repository. The host gives it the LOV object's id or the object itself, a logon token or a
// session and a locale, and reads its schema and values.
//
// The class is free-threaded ("Both"): every method that reads or changes the object's state
// holds the object's own lock.
#pragma once

#include <memory>

#include "MissingInfoHandler.h"
#include "kti_names.h"
#include "lovdatasource_common.h"
#include "lovrepository.h"
#include "ovlov/ovlov_private_i.h"
#include "typelib/enterprise.h"
#include "xmllib/saxpersist.h"
#include "xmllib/xmlserializable.h"

class CLovCursor2;

class ATL_NO_VTABLE CNXLOVDataSource
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CNXLOVDataSource, &CLSID_NXLOVDataSource>,
      public ISupportErrorInfo,
      public IOVSAXEventHandlerImpl<CNXLOVDataSource>,
      public IOVXmlSerializeImpl<CNXLOVDataSource>,
      public ISXmlSerializableImpl<CNXLOVDataSource>,
      public ATL::IDispatchImpl<ILOVDataSource, &IID_ILOVDataSource, &LIBID_OVLOVLib,
                                kOVLOVLibMajorVersion, kOVLOVLibMinorVersion>,
      public ILOVReport,
      public IReportData,
      public IJavaServer {
public:
    CNXLOVDataSource() = default;
    virtual ~CNXLOVDataSource();

    DECLARE_PROTECT_FINAL_CONSTRUCT()
    static HRESULT UpdateRegistry(BOOL bRegister);

    BEGIN_COM_MAP(CNXLOVDataSource)
    COM_INTERFACE_ENTRY(ILOVDataSource)
    COM_INTERFACE_ENTRY2(IDispatch, ILOVDataSource)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    COM_INTERFACE_ENTRY(ILOVReport)
    COM_INTERFACE_ENTRY(IReportData)
    COM_INTERFACE_ENTRY(IJavaServer)
    END_COM_MAP()

    // The XML form: the members in this order; the token only scrambled.
    DECLARE_XML_TYPE(u"NXLOVDataSource", u"2")
    BEGIN_SAX_ELEMENT_MAP(CNXLOVDataSource)
    SAX_ELEMENT_ENTRY(u"Name", Name, _sax_util::CSAXAtlBSTRSerializer)
    SAX_ELEMENT_ENTRY(u"Desc", Desc, _sax_util::CSAXAtlBSTRSerializer)
    SAX_ELEMENT_ENTRY_IID(u"Field", Field, _sax_util::CSAXObjectSerializer, IID_ILOVField)
    SAX_ELEMENT_ENTRY_IID(u"GroupFields", GroupFields, _sax_util::CSAXObjectSerializer,
                          IID_ITOVFields)
    SAX_ELEMENT_ENTRY(u"Cuid", Cuid, _sax_util::CSAXAtlBSTRSerializer)
    SAX_ELEMENT_ENTRY(u"EnterpriseToken", EnterpriseToken,
                      _sax_util::CSAXAtlEncryptedBSTRSerializer)
    SAX_ELEMENT_ENTRY(u"RptInstanceCUID", RptInstanceCUID, _sax_util::CSAXAtlBSTRSerializer)
    END_SAX_ELEMENT_MAP()

    // Class-level save and load of the XML persistence.
    virtual void SerializeXml(IXMLDOMElement* element, bool load, IUnknown* context);

    void FinalRelease();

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
    HRESULT put_EnterpriseToken(BSTR token) override;
    HRESULT put_Session(VARIANT session) override;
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

    // ILOVReport, IReportData, IJavaServer
    HRESULT CreateDocument(BSTR enterpriseToken, BSTR reportInstanceCuid) override;
    HRESULT GetReportData(BSTR enterpriseToken, BSTR reportInstanceCuid, BSTR groupPath,
                          BSTR fieldName, ITOVRecordStore** recordStore) override;
    HRESULT StartUp() override;
    HRESULT ShutDown() override;

    // Repository access.
    HRESULT getEnterpriseSessionFromEnterpriseToken();
    // The first object a query finds: S_OK, or every failure raised, E_FAIL when the query
    // found nothing (the page-server path then keeps its CUID).
    HRESULT getFirstArchinode(const SWCharString& query, IArchinode** node);
    HRESULT getReportInstanceFromCUID(const SWCharString& cuid, IArchinode** node);
    HRESULT loadLOVByID(const VARIANT& definition);
    HRESULT ensureLOVLoaded();
    HRESULT setRptInstanceCUID(BSTR cuid);

    // The missing-information handler, made on first use with the current LocaleID; null
    // when memory runs out (tried again on the next call). Call under the object's lock.
    MissingInfoHandler* getMissingInfoHandler();

    // The page-server path: S_OK with the cursor, E_NOTIMPL when the page server cannot
    // serve the list, 0x80044001 with prompt groups, or the failure; nothing of the error
    // convention escapes it.
    HRESULT getValuesFromWQ(ILOVContext* context, ITOVStrings* names, ITOVCursor** cursor);
    // What the missing-information handler can already answer of what the page server
    // misses; null when nothing.
    HRESULT getResolvedMissingConnectionInfo(CLovCursor2* cursor, ITOVConnectionInfos** out);
    HRESULT getResolvedMissingParameterInfo(CLovCursor2* cursor, ITOVFields** out);

    // The Java-server path. Failures are raised; a CORBA exception of a servant call passes
    // to the retry of getValuesFromKMN (or of the report-document methods).
    HRESULT startJavaServer();
    HRESULT initializeKTIOvlovObject();
    HRESULT getValuesFromKMN(ILOVContext* context, ITOVStrings* names, ITOVCursor** cursor);
    void fetchValuesFromKMN(ILOVContext* context, ITOVStrings* names, ITOVCursor** cursor);
    // What the servant misses; null when it answers with no octets (nothing missing).
    HRESULT getConnectionInfosForMissingInfo(ATL::CComPtr<ITOVConnectionInfos>& out);
    HRESULT getParamsForMissingInfo(ATL::CComPtr<ITOVFields>& out);
    // What the missing-information handler can already answer; null when nothing.
    HRESULT getResolvedMissingConnectionInfo(ATL::CComPtr<ITOVConnectionInfos>& out);
    HRESULT getResolvedMissingParameterInfo(ATL::CComPtr<ITOVFields>& out);
    // The servant session is open, on the Java server that runs now.
    bool sessionIsOpen() const;
    void openSession(CORBA::Long handle);
    // initializationEx with the token and instance given; a failure is traced with
    // failureTrace and raised, success opens the session.
    void initializeSession(KTI_KTIjavaserver_JavaServer_ptr proxy, BSTR token, BSTR cuid,
                           const WCHAR* failureTrace);
    // One attempt of each report-document method.
    HRESULT CreateDocumentWithInfo(BSTR token, BSTR cuid);
    HRESULT getReportDataOnce(BSTR token, BSTR cuid, BSTR groupPath, BSTR fieldName,
                              ITOVRecordStore** recordStore);

private:
    // The CUID of the newest instance of cuid whose run succeeded; false when there is none.
    bool findNewestSuccessfulInstance(const SWCharString& cuid, ATL::CComBSTR& found);
    // Opens the page-server document of the newest successful instance (else of
    // RptInstanceCUID) into m_pDoc; false when the session's "WQReportFactory" service is no
    // report factory; other failures raised.
    bool openWQDocument();
    // A failed rowset set-up as the request's end: prompt groups and 0x80044001, or hr.
    [[noreturn]] void raiseSetupFailure(HRESULT hr, CLovCursor2* cursor,
                                        MissingInfoHandler* handler, IErrorInfo* setupError);

    HRESULT putText(BSTR text, ATL::CComBSTR& member);
    HRESULT getText(const ATL::CComBSTR& member, BSTR* out, const WCHAR* method);
    HRESULT putEnterpriseTokenLocked(BSTR token);
    // The definition, made VT_BSTR of Cuid when nothing was given.
    void definitionFromCuid();

    ATL::CComPtr<ILOVField> Field;
    ATL::CComPtr<ITOVFields> GroupFields;
    ATL::CComBSTR Name;
    ATL::CComBSTR Desc;
    ATL::CComPtr<IArchivon> m_spArchivon;
    ATL::CComPtr<IEnterpriseSession> m_spSession;
    ATL::CComBSTR Cuid;
    ATL::CComVariant m_definition;
    ATL::CComBSTR EnterpriseToken;
    ATL::CComBSTR RptInstanceCUID;
    ULONG LocaleID = 1033;
    LONG m_lovMaxSize = 0;
    bool m_lovMaxSizeRead = false;
    ATL::CComPtr<IUnknown> m_pDoc;
    // Made on first use by the missing-information exchange.
    std::unique_ptr<MissingInfoHandler> m_pMissingInfoHandler;
    LOVInfo m_lovInfo;
    // Take the page-server path first; set from the LOV record on a request without
    // RptInstanceCUID.
    bool m_useWQ = true;
    // The servant session: open, its handle, and the Java server it belongs to.
    bool m_sessionOpen = false;
    CORBA::Long m_sessionHandle = 0;
    unsigned m_sessionGeneration = 0;
};
