// The enterprise platform's services: log-on and sessions, the repository query service
// with its objects and property bags, and the page server's documents and data interface.
// Every interface derives from IDispatch (its members come after IDispatch's seven slots).
#pragma once

#include "typelib/tov.h"

OVLOV_INTERFACE_ID(ISessionMgr, 0xD055FDD5, 0xE3D4, 0x4D4E, 0x9E, 0x05, 0xCC, 0xF3, 0xBE, 0xDA,
                   0x76, 0xBE);
OVLOV_INTERFACE_ID(IEnterpriseSession, 0xFAB8CB70, 0x8A88, 0x4458, 0x8A, 0x5B, 0xB2, 0x2B, 0x4A,
                   0xF2, 0x7F, 0xEF);
OVLOV_INTERFACE_ID(ILogonTokenMgr, 0x6356F4DF, 0x3B8D, 0x45F8, 0xA7, 0xCE, 0x53, 0x0F, 0x28, 0x3B,
                   0x3E, 0x88);
OVLOV_INTERFACE_ID(IArchivon, 0x9E3E4EBA, 0xBC70, 0x445F, 0x8A, 0x76, 0x44, 0xBD, 0xBF, 0x16, 0x39,
                   0x5E);
OVLOV_INTERFACE_ID(IArchinodes, 0x7189EB6D, 0xFC55, 0x433A, 0x91, 0xA3, 0xA9, 0x82, 0xAF, 0xC5,
                   0x69, 0x86);
OVLOV_INTERFACE_ID(IArchinode, 0xBAF84C3D, 0x1901, 0x4DCB, 0x84, 0x0B, 0x73, 0x88, 0x9C, 0x9A, 0x40,
                   0x74);
OVLOV_INTERFACE_ID(IArchiPropertyBag, 0xC98C5173, 0xD118, 0x4369, 0xA4, 0xAE, 0x7E, 0x44, 0x23,
                   0x19, 0xC2, 0x6A);
OVLOV_INTERFACE_ID(IArchiPropertyBag2, 0x357C5CA4, 0xDD63, 0x4B46, 0xA9, 0xAE, 0x36, 0xF5, 0x68,
                   0x81, 0x8B, 0x10);
OVLOV_INTERFACE_ID(IArchiProperty, 0x1FD3F49E, 0x66C6, 0x460C, 0x9F, 0x97, 0x97, 0xCC, 0xDC, 0x2F,
                   0xCC, 0xDD);
OVLOV_INTERFACE_ID(IWQReportFactory, 0xA1ADE9E5, 0xBA56, 0x4FDA, 0xAC, 0xC5, 0xC7, 0xAB, 0x2E, 0x37,
                   0x86, 0x15);
OVLOV_INTERFACE_ID(DataInterface, 0x5EC06695, 0x0451, 0x4699, 0x9F, 0x65, 0x96, 0xE7, 0x3A, 0x7A,
                   0xA4, 0xEC);
OVLOV_INTERFACE_ID(IWQMissingInfo, 0xFCF2397F, 0x5047, 0x44AA, 0xA6, 0xFF, 0x02, 0xFE, 0x3A, 0xBB,
                   0x97, 0x53);
OVLOV_INTERFACE_ID(IWQRowsetRequest, 0x3E59C6B2, 0xAACD, 0x427F, 0xA9, 0xF1, 0x3F, 0x59, 0xAA, 0x4D,
                   0x26, 0xEF);
OVLOV_INTERFACE_ID(IWQRequestContext, 0xA4B4FF9D, 0xC166, 0x4580, 0x80, 0x61, 0x71, 0xD0, 0xB0,
                   0x03, 0xA1, 0x02);
OVLOV_INTERFACE_ID(IWQMissingInfoRequest, 0x13A0D7AD, 0xCDC5, 0x4FE3, 0x8F, 0x9A, 0xC0, 0xE9, 0x90,
                   0xF8, 0x1E, 0x96);

inline constexpr CLSID CLSID_SessionMgr{
    0xFC6405A4, 0xDBD4, 0x43EB, {0x86, 0xEE, 0x48, 0xC2, 0x46, 0x7F, 0xF5, 0x6D}};
inline constexpr CLSID CLSID_WQRowsetRequest{
    0x252B55E5, 0xFEE0, 0x43AB, {0xB7, 0xEC, 0xFF, 0x94, 0x28, 0x14, 0xA2, 0x05}};
inline constexpr CLSID CLSID_WQRequestContext{
    0x39891F23, 0xB62A, 0x4964, {0x86, 0x47, 0xFB, 0xAD, 0x77, 0x5B, 0x88, 0xF8}};
inline constexpr CLSID CLSID_WQMissingInfoRequest{
    0xB7E26232, 0x7F40, 0x4859, {0xB0, 0x5D, 0x20, 0x0C, 0x14, 0x25, 0xF3, 0xF0}};

struct ISessionMgr : public IDispatch {
    virtual HRESULT LogonWithToken(BSTR token, IEnterpriseSession** session) = 0;

protected:
    ~ISessionMgr() = default;
};

struct IEnterpriseSession : public IDispatch {
    // Services by name ("Archivon", "WQReportFactory"); the first argument is reserved ("").
    virtual HRESULT GetService(BSTR reserved, BSTR serviceName, IUnknown** service) = 0;
    virtual HRESULT get_LogonTokenMgr(ILogonTokenMgr** manager) = 0;

protected:
    ~IEnterpriseSession() = default;
};

struct ILogonTokenMgr : public IDispatch {
    virtual HRESULT GetLogonToken(BSTR* token) = 0;

protected:
    ~ILogonTokenMgr() = default;
};

// The repository's query service.
struct IArchivon : public IDispatch {
    virtual HRESULT Query(BSTR query, IArchinodes** result) = 0;

protected:
    ~IArchivon() = default;
};

// A query result. Items are 1-based, by a VT_I4 index.
struct IArchinodes : public IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Item(VARIANT index, IArchinode** node) = 0;
    // The service the result was read from.
    virtual HRESULT get_Archivon(IArchivon** service) = 0;

protected:
    ~IArchinodes() = default;
};

// A repository object.
struct IArchinode : public IDispatch {
    virtual HRESULT get_Properties(IArchiPropertyBag** properties) = 0;
    virtual HRESULT get_CUID(BSTR* cuid) = 0;
    // The result this object came with, through which its service is reached.
    virtual HRESULT get_Archinodes(IArchinodes** result) = 0;

protected:
    ~IArchinode() = default;
};

// Items by name (VT_BSTR) or by 1-based index (VT_I4).
struct IArchiPropertyBag : public IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Item(VARIANT nameOrIndex, IArchiProperty** property) = 0;

protected:
    ~IArchiPropertyBag() = default;
};

// The second interface of a property bag. ExcludeProperty leaves the named entry out of
// Count and of the bag's items; the value is reserved ("").
struct IArchiPropertyBag2 : public IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT ExcludeProperty(BSTR name, BSTR value) = 0;

protected:
    ~IArchiPropertyBag2() = default;
};

struct IArchiProperty : public IDispatch {
    virtual HRESULT get_Value(VARIANT* value) = 0;
    // The nested bag of a property that holds further properties.
    virtual HRESULT get_Properties(IArchiPropertyBag** properties) = 0;

protected:
    ~IArchiProperty() = default;
};

// The page server's report factory (service "WQReportFactory").
struct IWQReportFactory : public IDispatch {
    // uri: VT_BSTR "oxcuid:///" followed by the object's CUID.
    virtual HRESULT OpenDocument(VARIANT uri, IUnknown** document) = 0;

protected:
    ~IWQReportFactory() = default;
};

// The data of a page-server document.
struct DataInterface : public IDispatch {
    virtual HRESULT SetMaximumRecords(LONG maximum) = 0;
    virtual HRESULT createRowsetCursor(IWQRowsetRequest* request, ITOVGroupPath* groupPath,
                                       ITOVRowsetMetadata* resultFields,
                                       ITOVCursor** rowsetCursor) = 0;

protected:
    ~DataInterface() = default;
};

// The second interface of a DataInterface: what a rowset set-up is still missing.
struct IWQMissingInfo : public IDispatch {
    virtual HRESULT GetMissingParameters(IWQMissingInfoRequest* request, ITOVFields** fields) = 0;
    virtual HRESULT GetMissingConnections(IWQMissingInfoRequest* request,
                                          ITOVConnectionInfos** connections) = 0;

protected:
    ~IWQMissingInfo() = default;
};

struct IWQRowsetRequest : public IDispatch {
    virtual HRESULT putref_RequestContext(IWQRequestContext* context) = 0;

protected:
    ~IWQRowsetRequest() = default;
};

// The logons and parameter values that the host has answered.
struct IWQRequestContext : public IDispatch {
    virtual HRESULT get_ConnectionInfos(ITOVConnectionInfos** infos) = 0;
    virtual HRESULT put_ConnectionInfos(ITOVConnectionInfos* infos) = 0;
    virtual HRESULT get_ParameterFields(ITOVFields** fields) = 0;
    virtual HRESULT put_ParameterFields(ITOVFields* fields) = 0;

protected:
    ~IWQRequestContext() = default;
};

struct IWQMissingInfoRequest : public IDispatch {
    virtual HRESULT put_Options(LONG options) = 0;
    virtual HRESULT putref_RequestContext(IWQRequestContext* context) = 0;

protected:
    ~IWQMissingInfoRequest() = default;
};
