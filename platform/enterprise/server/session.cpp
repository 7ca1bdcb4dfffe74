#include "session.h"

#include "com_support.h"
#include "enterprise/repository_setting.h"
#include "page_fault.h"
#include "page_server.h"
#include "repository_objects.h"
#include "repository_reader.h"
#include "vevid/tracer.h"

namespace enterprise::server {

namespace {

constexpr const char16_t* kArchivonService = u"Archivon";
constexpr const char16_t* kReportFactoryService = u"WQReportFactory";

std::u16string bstrText(BSTR text) {
    return text == nullptr ? std::u16string() : std::u16string(text, SysStringLen(text));
}

std::filesystem::path pathOf(const std::u16string& text) {
    return std::filesystem::path(win32::toUtf8(text));
}

}  // namespace

SecretText::~SecretText() {
    wipe();
}

void SecretText::assign(std::u16string_view text) {
    wipe();
    m_text.assign(text);
}

void SecretText::wipe() {
    volatile char16_t* p = m_text.data();
    for (std::size_t i = 0; i < m_text.size(); ++i) p[i] = u'\0';
    m_text.clear();
}

// ---- CSessionMgr --------------------------------------------------------------------------

HRESULT CSessionMgr::UpdateRegistry(BOOL doRegister) {
    return updateClassRegistry(doRegister, CLSID_SessionMgr, u"Tolvane.Enterprise.SessionMgr.1",
                               u"Tolvane.Enterprise.SessionMgr", u"Enterprise session manager");
}

HRESULT CSessionMgr::LogonWithToken(BSTR token, IEnterpriseSession** session) {
    return guarded(IID_ISessionMgr, [&]() -> HRESULT {
        if (session == nullptr) return E_POINTER;
        *session = nullptr;
        SecretText text(bstrText(token));
        if (text.text().empty()) fail(E_INVALIDARG, u"A logon token is required.");

        const std::optional<std::u16string> configured = readRepositoryPath();
        if (!configured)
            fail(ENT_E_REPOSITORY, std::u16string(u"No repository database is configured (value ") +
                                       kRepositoryValue +
                                       u" under HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE\\" +
                                       kRepositoryKey + u").");
        const std::filesystem::path file = pathOf(*configured);
        if (!file.is_absolute())
            fail(ENT_E_REPOSITORY, u"The repository database must be named by an absolute path.");

        detail::RepositoryReader reader(file);
        if (!reader.knowsToken(text.text())) {
            VEVID_TRACE(u"Enterprise: a log-on was refused: unknown logon token.");
            fail(ENT_E_LOGON_FAILED, u"The logon token is not known to the repository.");
        }
        VEVID_TRACE(u"Enterprise: logged on.");
        return makeObject<CEnterpriseSession>(
            session, [&](CEnterpriseSession& s) { s.init(file, text.text()); });
    });
}

// ---- CEnterpriseSession -------------------------------------------------------------------

void CEnterpriseSession::init(std::filesystem::path file, std::u16string_view token) {
    m_file = std::move(file);
    m_token.assign(token);
}

HRESULT CEnterpriseSession::GetService(BSTR reserved, BSTR serviceName, IUnknown** service) {
    if (HRESULT hr = S_OK; sameName(bstrText(serviceName), kReportFactoryService) &&
                           faulted("GetService", IID_IEnterpriseSession, service, hr))
        return hr;
    return guarded(IID_IEnterpriseSession, [&]() -> HRESULT {
        if (service == nullptr) return E_POINTER;
        *service = nullptr;
        if (SysStringLen(reserved) != 0)
            fail(E_INVALIDARG, u"The first argument of GetService must be empty.");
        const std::u16string name = bstrText(serviceName);
        if (sameName(name, kArchivonService)) {
            ObjectLock lock(this);
            if (!m_archivon) {
                HRESULT hr =
                    makeObject<CArchivon>(&m_archivon, [&](CArchivon& a) { a.init(m_file); });
                if (FAILED(hr)) return hr;
            }
            return m_archivon->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(service));
        }
        if (sameName(name, kReportFactoryService)) {
            ATL::CComPtr<IWQReportFactory> factory;
            HRESULT hr = makeObject<CWQReportFactory>(&factory,
                                                      [&](CWQReportFactory& f) { f.init(m_file); });
            if (FAILED(hr)) return hr;
            return factory->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(service));
        }
        fail(ENT_E_NO_SUCH_SERVICE, u"The session offers no service named " + name + u".");
    });
}

HRESULT CEnterpriseSession::get_LogonTokenMgr(ILogonTokenMgr** manager) {
    return guarded(IID_IEnterpriseSession, [&]() -> HRESULT {
        if (manager == nullptr) return E_POINTER;
        *manager = nullptr;
        return makeObject<CLogonTokenMgr>(manager,
                                          [&](CLogonTokenMgr& m) { m.init(m_token.text()); });
    });
}

// ---- CLogonTokenMgr -----------------------------------------------------------------------

HRESULT CLogonTokenMgr::GetLogonToken(BSTR* token) {
    if (token == nullptr) return E_POINTER;
    const std::u16string& text = m_token.text();
    *token = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *token == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace enterprise::server
