// Log-on and sessions: the session manager (class SessionMgr) checks a logon token against
// the repository and opens a session; the session gives its services by name and a
// logon-token manager that hands the session's token back.
#pragma once

#include <filesystem>
#include <string>

#include "atl/atlcom.h"
#include "com_support.h"
#include "typelib/enterprise.h"

namespace enterprise::server {

// A token kept in memory, wiped when it goes.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::u16string text) : m_text(std::move(text)) {}
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText();
    void assign(std::u16string_view text);
    const std::u16string& text() const { return m_text; }

private:
    void wipe();
    std::u16string m_text;
};

class ATL_NO_VTABLE CSessionMgr
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CSessionMgr, &CLSID_SessionMgr>,
      public ATL::IDispatchImpl<ISessionMgr, &IID_ISessionMgr, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ISessionMgr> {
public:
    BEGIN_COM_MAP(CSessionMgr)
    COM_INTERFACE_ENTRY(ISessionMgr)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    static HRESULT UpdateRegistry(BOOL doRegister);

    HRESULT LogonWithToken(BSTR token, IEnterpriseSession** session) override;
};

class ATL_NO_VTABLE CEnterpriseSession
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::IDispatchImpl<IEnterpriseSession, &IID_IEnterpriseSession, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_IEnterpriseSession> {
public:
    BEGIN_COM_MAP(CEnterpriseSession)
    COM_INTERFACE_ENTRY(IEnterpriseSession)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    void init(std::filesystem::path file, std::u16string_view token);

    HRESULT GetService(BSTR reserved, BSTR serviceName, IUnknown** service) override;
    HRESULT get_LogonTokenMgr(ILogonTokenMgr** manager) override;

private:
    std::filesystem::path m_file;
    SecretText m_token;
    ATL::CComPtr<IArchivon> m_archivon;
};

class ATL_NO_VTABLE CLogonTokenMgr
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::IDispatchImpl<ILogonTokenMgr, &IID_ILogonTokenMgr, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ILogonTokenMgr> {
public:
    BEGIN_COM_MAP(CLogonTokenMgr)
    COM_INTERFACE_ENTRY(ILogonTokenMgr)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    void init(std::u16string_view token) { m_token.assign(token); }

    HRESULT GetLogonToken(BSTR* token) override;

private:
    SecretText m_token;
};

}  // namespace enterprise::server
