#include "NXLOVDataSource.h"

#include <new>

#include "lovargs.h"
#include "lovhelper.h"
#include "orb/jtc.h"
#include "ovlov/logger_facade.h"
#include "ovlov/module_settings.h"
#include "ovlov_module.h"
#include "vevid/numbers.h"
#include "vevid/tracer.h"
#include "xmllib/xmlutil.h"

namespace {

constexpr const char* kSource = "NXLOVDataSource";
// In-process server and handler, local and remote server.
constexpr DWORD kCloneContext = 0x17;

void trace(int line, const SWCharString& message) {
    LogTrace(kSource, line, message.c_str(), 1);
}

// The failure text of the log-on: the message, " - " and the code as a number.
SWCharString withCode(const char16_t* message, HRESULT hr) {
    return SWCharString(message) + u" - " + vevid::intToText(hr, 10);
}

// The part of a definition text after its last "/" (an "oxcuid:///..." address), or all of it.
SWCharString idOfDefinition(BSTR text) {
    const SWCharString whole(text);
    const auto slash = whole.rfind(u'/');
    return slash == SWCharString::npos ? whole : whole.mid(slash + 1);
}

}  // namespace

CNXLOVDataSource::~CNXLOVDataSource() {
    m_pMissingInfoHandler.reset();
    m_lovInfo.reset();
    m_pDoc.Release();
    RptInstanceCUID.Empty();
    EnterpriseToken.Empty();
    m_definition.Clear();
    Cuid.Empty();
    m_spSession.Release();
    m_spArchivon.Release();
    Desc.Empty();
    Name.Empty();
    GroupFields.Release();
    Field.Release();
}

HRESULT CNXLOVDataSource::UpdateRegistry(BOOL bRegister) {
    return lovds::updateClassRegistry(bRegister, CLSID_NXLOVDataSource,
                                      u"OVLOV NXLOVDataSource 1.5", u"OVLOV.NXLOVDataSource.1.5",
                                      u"OVLOV.NXLOVDataSource");
}

void CNXLOVDataSource::SerializeXml(IXMLDOMElement* element, bool load, IUnknown* context) {
    using namespace _xml_util;
    if (!load) {
        WriteVersionAttribute(element, context, u"2");
        WriteStringElement(element, u"Name", Name, context);
        WriteStringElement(element, u"Desc", Desc, context);
        ATL::CComQIPtr<ISPersistXml> field(Field.p);
        WriteObjectElement(element, u"Field", field, context);
        ATL::CComQIPtr<ISPersistXml> groupFields(GroupFields.p);
        WriteObjectElement(element, u"GroupFields", groupFields, context);
        WriteStringElement(element, u"Cuid", Cuid, context);
        WriteEncryptedStringElement(element, u"EnterpriseToken", EnterpriseToken, context);
        WriteStringElement(element, u"RptInstanceCUID", RptInstanceCUID, context);
        return;
    }
    ReadStringElement(element, u"Name", Name);
    ReadStringElement(element, u"Desc", Desc);
    Field.Release();
    ATL::CComPtr<ISPersistXml> loaded;
    ReadObjectElement(element, u"Field", &loaded, nullptr, context);
    if (loaded) loaded->QueryInterface(IID_ILOVField, reinterpret_cast<void**>(&Field));
    GroupFields.Release();
    loaded.Release();
    ReadObjectElement(element, u"GroupFields", &loaded, nullptr, context);
    if (loaded) loaded->QueryInterface(IID_ITOVFields, reinterpret_cast<void**>(&GroupFields));
    ReadStringElement(element, u"Cuid", Cuid);
    // Documents written in clear hold the token as a plain string.
    ReadSecretStringElement(element, u"EnterpriseToken", EnterpriseToken);
    ReadStringElement(element, u"RptInstanceCUID", RptInstanceCUID);
}

HRESULT CNXLOVDataSource::InterfaceSupportsErrorInfo(REFIID riid) {
    JTCAdoptCurrentThread adopt;
    return InlineIsEqualGUID(riid, IID_ILOVDataSource) ? S_OK : S_FALSE;
}

// ---- Properties ----------------------------------------------------------------------------

HRESULT CNXLOVDataSource::getText(const ATL::CComBSTR& member, BSTR* out, const WCHAR* method) {
    if (out == nullptr) return lovargs::out(out, method);
    ObjectLock lock(this);
    return lovds::copyWhole(member.m_str, out);
}

HRESULT CNXLOVDataSource::putText(BSTR text, ATL::CComBSTR& member) {
    ObjectLock lock(this);
    if (text == member.m_str) return S_OK;
    return lovds::copyUpToNull(text, member);
}

HRESULT CNXLOVDataSource::get_Name(BSTR* name) {
    JTCAdoptCurrentThread adopt;
    return getText(Name, name, u"CNXLOVDataSource::get_Name");
}

HRESULT CNXLOVDataSource::put_Name(BSTR name) {
    JTCAdoptCurrentThread adopt;
    return putText(name, Name);
}

HRESULT CNXLOVDataSource::get_Description(BSTR* description) {
    JTCAdoptCurrentThread adopt;
    return getText(Desc, description, u"CNXLOVDataSource::get_Description");
}

HRESULT CNXLOVDataSource::put_Description(BSTR description) {
    JTCAdoptCurrentThread adopt;
    return putText(description, Desc);
}

HRESULT CNXLOVDataSource::get_Schema(ILOVField** schema) {
    JTCAdoptCurrentThread adopt;
    if (schema != nullptr) *schema = nullptr;
    ObjectLock lock(this);
    return comBoundary([&] {
        if (!Field) {
            if (!m_lovInfo.isLoaded()) {
                if (!m_spArchivon) raiseIfFailed(getEnterpriseSessionFromEnterpriseToken());
                definitionFromCuid();
                raiseIfFailed(loadLOVByID(m_definition));
            }
            if (m_lovInfo.connectionKind == kSchemaConnectionKind)
                buildLOVSchema(m_lovInfo.fields, m_lovInfo.sortEntries, m_lovInfo.descriptionFields,
                               &Field);
        }
        if (schema != nullptr) Field.CopyTo(schema);
        return S_OK;
    });
}

HRESULT CNXLOVDataSource::put_Schema(ILOVField* schema) {
    JTCAdoptCurrentThread adopt;
    // A root that is no schema node would be called as one by every later request.
    ATL::CComPtr<ILOVField> root;
    const HRESULT hr =
        lovargs::object(schema, root, true, u"CNXLOVDataSource::put_Schema", u"the schema root");
    if (FAILED(hr)) return hr;
    ObjectLock lock(this);
    Field = root;
    return S_OK;
}

HRESULT CNXLOVDataSource::get_Definition(VARIANT* definition) {
    JTCAdoptCurrentThread adopt;
    if (definition == nullptr) return lovargs::out(definition, u"CNXLOVDataSource::get_Definition");
    ObjectLock lock(this);
    BSTR cuid = nullptr;
    HRESULT hr = lovds::copyWhole(Cuid.m_str, &cuid);
    if (FAILED(hr)) return hr;
    definition->vt = VT_BSTR;
    definition->bstrVal = cuid;
    return S_OK;
}

// A definition that is refused changes nothing: the one held before stays, with its Cuid.
HRESULT CNXLOVDataSource::put_Definition(VARIANT definition) {
    JTCAdoptCurrentThread adopt;
    constexpr const WCHAR* kMethod = u"CNXLOVDataSource::put_Definition";
    return comBoundary([&] {
        ATL::CComBSTR cuid;
        if (definition.vt == VT_BSTR) {
            // The whole text is the id: one cut at a null character would name another object.
            HRESULT hr = lovargs::text(definition.bstrVal, TextArgument::Optional, kMethod,
                                       u"the definition text");
            if (FAILED(hr)) return hr;
            BSTR copy = nullptr;
            hr = lovds::copyWhole(definition.bstrVal, &copy);
            if (FAILED(hr)) return hr;
            cuid.Attach(copy);
        } else if (definition.vt == VT_UNKNOWN || definition.vt == VT_DISPATCH) {
            if (definition.punkVal == nullptr)
                return lovargs::reject(E_INVALIDARG, kMethod, u"the definition object is null");
            ATL::CComPtr<IArchinode> node;
            HRESULT hr =
                lovargs::object(definition.punkVal, node, false, kMethod, u"the definition object");
            if (FAILED(hr)) return hr;
            hr = node->get_CUID(&cuid);
            if (FAILED(hr)) return hr;
        } else {
            return lovargs::reject(E_INVALIDARG, kMethod,
                                   u"the definition is neither a text nor an object");
        }
        ATL::CComVariant copy;
        if (definition.vt == VT_BSTR) {
            BSTR text = nullptr;
            HRESULT hr = lovds::copyWhole(definition.bstrVal, &text);
            if (FAILED(hr)) return hr;
            copy.vt = VT_BSTR;
            copy.bstrVal = text;
        } else {
            HRESULT hr = copy.Copy(&definition);
            if (FAILED(hr)) return hr;
        }
        ObjectLock lock(this);
        m_definition = std::move(copy);
        Cuid.Empty();
        Cuid.Attach(cuid.Detach());
        RptInstanceCUID.Empty();
        return S_OK;
    });
}

HRESULT CNXLOVDataSource::putEnterpriseTokenLocked(BSTR token) {
    // A token cut at a null character would log on as someone else, or fail further on.
    const HRESULT checked = lovargs::text(token, TextArgument::Optional,
                                          u"CNXLOVDataSource::put_EnterpriseToken", u"the token");
    if (FAILED(checked)) return checked;
    if (token == nullptr)
        return lovargs::reject(E_POINTER, u"CNXLOVDataSource::put_EnterpriseToken",
                               u"the token is null");
    if (token != EnterpriseToken.m_str) {
        HRESULT hr = lovds::copyUpToNull(token, EnterpriseToken);
        if (FAILED(hr)) return hr;
    }
    if (!endsWithText(SWCharString(EnterpriseToken.m_str), u"SERVER", false)) {
        HRESULT hr = EnterpriseToken.Append(u"SERVER");
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CNXLOVDataSource::put_EnterpriseToken(BSTR token) {
    JTCAdoptCurrentThread adopt;
    ObjectLock lock(this);
    return comBoundary([&] { return putEnterpriseTokenLocked(token); });
}

HRESULT CNXLOVDataSource::put_Session(VARIANT session) {
    JTCAdoptCurrentThread adopt;
    constexpr const WCHAR* kMethod = u"CNXLOVDataSource::put_Session";
    if (session.vt != VT_UNKNOWN && session.vt != VT_DISPATCH)
        return lovargs::reject(E_INVALIDARG, kMethod, u"the session is not an object");
    // An object that is no session is refused: the session held stays. A null object lets
    // it go.
    ATL::CComPtr<IEnterpriseSession> offered;
    const HRESULT checked =
        lovargs::object(session.punkVal, offered, true, kMethod, u"the session object");
    if (FAILED(checked)) return checked;
    ObjectLock lock(this);
    return comBoundary([&] {
        if (offered.p != m_spSession.p) m_spSession = offered;
        if (!m_spSession) return S_OK;
        ATL::CComPtr<ILogonTokenMgr> manager;
        HRESULT hr = m_spSession->get_LogonTokenMgr(&manager);
        if (FAILED(hr)) return hr;
        if (!manager) return E_POINTER;
        ATL::CComBSTR token;
        hr = manager->GetLogonToken(&token);
        if (FAILED(hr)) return hr;
        return putEnterpriseTokenLocked(token);
    });
}

HRESULT CNXLOVDataSource::put_LocaleID(ULONG localeId) {
    ObjectLock lock(this);
    LocaleID = localeId;
    return S_OK;
}

HRESULT CNXLOVDataSource::get_ClassName(BSTR* name) {
    if (name == nullptr) return lovargs::out(name, u"CNXLOVDataSource::get_ClassName");
    *name = SysAllocString(u"Ovlov.NXLOVDataSource");
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
}

// ---- Values and missing information: written with their own paths --------------------------

HRESULT CNXLOVDataSource::GetValues(ILOVContext* context, ITOVStrings* names, ITOVCursor** cursor) {
    constexpr const WCHAR* kMethod = u"CNXLOVDataSource::GetValues";
    if (cursor == nullptr) {
        trace(__LINE__, u"NULL ITOVCursor pointer@CNXLOVDataSource::GetValues");
        return lovargs::out(cursor, kMethod);
    }
    *cursor = nullptr;
    // The arguments before anything is loaded or started.
    const HRESULT checked = lovargs::request(context, names, E_POINTER, kMethod);
    if (FAILED(checked)) return checked;
    ObjectLock lock(this);
    try {
        if (!m_lovMaxSizeRead) {
            m_lovMaxSize = getLOVMaxSize();
            m_lovMaxSizeRead = true;
        }
        if (RptInstanceCUID.Length() == 0) {
            raiseIfFailed(ensureLOVLoaded());
            m_useWQ = m_lovInfo.storedFileNotTemporary;
        }
        if (m_useWQ && !g_useKMNLOVServer) {
            const HRESULT hr = getValuesFromWQ(context, names, cursor);
            if (SUCCEEDED(hr)) return hr;
            // Any other failure goes with the error object that the path left.
            if (hr != E_NOTIMPL) raiseIfFailed(hr);
            VEVID_TRACE(u"NXLOV: Unable to get LOV data support from WQ. Switching to KMN.");
        }
        const HRESULT hr = getValuesFromKMN(context, names, cursor);
        return FAILED(hr) ? hr : S_OK;
    } catch (const _com_error& e) {
        return reportComError(e);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        VEVID_TRACE(u"NXLOV: Unknown exception from GetValues().");
        // Said in an error object of its own, so that none an earlier call left reads as
        // this failure's.
        return raiseLOVError(E_FAIL, CLSID_NXLOVDataSource, kLOVErrorSource, u"GetValues",
                             u"unknown exception");
    }
}

MissingInfoHandler* CNXLOVDataSource::getMissingInfoHandler() {
    if (!m_pMissingInfoHandler) {
        try {
            m_pMissingInfoHandler = std::make_unique<MissingInfoHandler>(LocaleID);
        } catch (const std::bad_alloc&) {
            // Left null: the caller reports it, and the next call tries again.
        }
    }
    return m_pMissingInfoHandler.get();
}

HRESULT CNXLOVDataSource::GetMissingInfo(IPromptGroups** groups) {
    JTCAdoptCurrentThread adopt;
    if (groups == nullptr) return lovargs::out(groups, u"CNXLOVDataSource::GetMissingInfo");
    ObjectLock lock(this);
    return comBoundary([&] {
        MissingInfoHandler* handler = getMissingInfoHandler();
        if (handler == nullptr)
            raiseFixedCode(E_OUTOFMEMORY, kSource, __LINE__,
                           u"NULL MissingInfoHandler Pointer@GetMissingInfo");
        return handler->getPromptGroups(groups);
    });
}

HRESULT CNXLOVDataSource::SetMissingInfo(IPromptGroups* groups) {
    JTCAdoptCurrentThread adopt;
    ATL::CComPtr<IPromptGroups> answers;
    const HRESULT checked = lovargs::object(groups, answers, false,
                                            u"CNXLOVDataSource::SetMissingInfo", u"the answers");
    if (FAILED(checked)) return checked;
    ObjectLock lock(this);
    return comBoundary([&] {
        MissingInfoHandler* handler = getMissingInfoHandler();
        if (handler == nullptr)
            raiseFixedCode(E_OUTOFMEMORY, kSource, __LINE__,
                           u"NULL MissingInfoHandler Pointer@SetMissingInfo");
        return handler->setPromptGroups(answers);
    });
}

// ---- Copying -------------------------------------------------------------------------------

HRESULT CNXLOVDataSource::Clone(VARIANT_BOOL deepClone, ILOVDataSource** clone) {
    if (clone == nullptr) return lovargs::out(clone, u"CNXLOVDataSource::Clone");
    *clone = nullptr;
    ATL::CComPtr<ILOVDataSource> copy;
    HRESULT hr = CoCreateInstance(CLSID_NXLOVDataSource, nullptr, kCloneContext, IID_ILOVDataSource,
                                  reinterpret_cast<void**>(&copy));
    if (FAILED(hr)) return hr;
    if (!copy) return E_NOINTERFACE;
    hr = CopyTo(copy, deepClone);
    if (FAILED(hr)) {
        // CopyTo has put its error object on the thread.
        trace(__LINE__, u"CNXLOVDataSource::Clone() caught _com_error exception");
        return hr;
    }
    *clone = copy.Detach();
    return S_OK;
}

// What is copied is taken under this object's lock; the target is called without it, so that
// two objects copying into each other cannot wait on each other.
HRESULT CNXLOVDataSource::CopyTo(ILOVDataSource* target, VARIANT_BOOL deepCopy) {
    ATL::CComPtr<ILOVDataSource> copyTarget;
    const HRESULT checked = lovargs::copyTarget(target, copyTarget, u"CNXLOVDataSource::CopyTo");
    if (FAILED(checked)) return checked;
    target = copyTarget;
    return comBoundary([&]() -> HRESULT {
        ATL::CComBSTR name, description;
        ATL::CComPtr<ILOVField> schema;
        ATL::CComVariant definition;
        {
            ObjectLock lock(this);
            name = Name;
            description = Desc;
            schema = Field;
            definitionFromCuid();
            if (m_definition.vt == VT_BSTR) {
                // A null text stays null.
                BSTR text = nullptr;
                raiseIfFailed(lovds::copyWhole(m_definition.bstrVal, &text));
                definition.vt = VT_BSTR;
                definition.bstrVal = text;
            } else {
                raiseIfFailed(definition.Copy(&m_definition));
            }
        }
        try {
            raiseIfFailed(target->put_Name(name));
            raiseIfFailed(target->put_Description(description));
            if (deepCopy == VARIANT_TRUE) {
                if (schema) {
                    ATL::CComPtr<ILOVField> deep;
                    schema->Clone(VARIANT_TRUE, &deep);
                    raiseIfFailed(target->put_Schema(deep));
                }
            } else {
                raiseIfFailed(target->put_Schema(schema));
            }
            raiseIfFailed(target->put_Definition(definition));
        } catch (const _com_error&) {
            trace(__LINE__, u"CNXLOVDataSource::CopyTo() caught _com_error exception");
            throw;
        }
        return S_OK;
    });
}

void CNXLOVDataSource::definitionFromCuid() {
    if (m_definition.vt != VT_EMPTY) return;
    BSTR copy = nullptr;
    HRESULT hr = lovds::copyWhole(Cuid.m_str, &copy);
    if (FAILED(hr)) raiseIfFailed(hr);
    m_definition.vt = VT_BSTR;
    m_definition.bstrVal = copy;
}

// ---- Repository access ---------------------------------------------------------------------

HRESULT CNXLOVDataSource::getEnterpriseSessionFromEnterpriseToken() {
    if (!m_spSession) {
        VEVID_TRACE(u"NXLOV: log on to enterprise.");
        if (EnterpriseToken.Length() == 0) {
            const SWCharString message(
                u"NXLOV: NULL Pointer@getEnterpriseSessionFromEnterpriseToken");
            VEVID_ASSERT_MSG(false, message);
            trace(__LINE__, message);
            return E_UNEXPECTED;
        }
        ATL::CComPtr<ISessionMgr> manager;
        HRESULT hr = CoCreateInstance(CLSID_SessionMgr, nullptr, CLSCTX_ALL, IID_ISessionMgr,
                                      reinterpret_cast<void**>(&manager));
        if (FAILED(hr) || !manager) {
            if (SUCCEEDED(hr)) hr = E_NOINTERFACE;
            VEVID_ASSERT_MSG(false, withCode(u"NXLOV: failed to create CLSID_SessionMgr", hr));
            return hr;
        }
        // The token goes to the log-on only, never into a trace.
        hr = manager->LogonWithToken(EnterpriseToken, &m_spSession);
        if (FAILED(hr) || !m_spSession) {
            m_spSession.Release();
            if (SUCCEEDED(hr)) hr = E_POINTER;
            VEVID_ASSERT_MSG(false, withCode(u"NXLOV: failed to log on to enterprise.", hr));
            return hr;
        }
    }
    ATL::CComPtr<IUnknown> service;
    HRESULT hr = m_spSession->GetService(ATL::CComBSTR(u""), ATL::CComBSTR(u"Archivon"), &service);
    if (FAILED(hr)) {
        const SWCharString message = withCode(u"NXLOV: fail to get an Archivon service.", hr);
        VEVID_ASSERT_MSG(false, message);
        trace(__LINE__, message);
        return hr;
    }
    ATL::CComPtr<IArchivon> archivon;
    hr = service ? service.QueryInterface(&archivon) : E_NOINTERFACE;
    if (FAILED(hr) || !archivon) {
        if (SUCCEEDED(hr)) hr = E_NOINTERFACE;
        const SWCharString message = withCode(u"NXLOV: Unexpected Archivon interface.", hr);
        VEVID_ASSERT_MSG(false, message);
        trace(__LINE__, message);
        return hr;
    }
    m_spArchivon = archivon;
    return S_OK;
}

HRESULT CNXLOVDataSource::getFirstArchinode(const SWCharString& query, IArchinode** node) {
    if (query.isEmpty() || node == nullptr)
        raiseFixedCode(E_POINTER, kSource, __LINE__, u"NULL Pointer@getFirstArchinode");
    *node = nullptr;
    if (!m_spArchivon)
        raiseFixedCode(E_POINTER, kSource, __LINE__, u"NULL Archivon Pointer@getFirstArchinode");
    ATL::CComPtr<IArchinodes> result;
    raiseIfFailed(m_spArchivon->Query(ATL::CComBSTR(query.c_str()), &result));
    if (!result)
        raiseFixedCode(E_POINTER, kSource, __LINE__,
                       u"NULL ISArchinodes Pointer@getFirstArchinode:Fail to query Archinodes");
    LONG count = 0;
    raiseIfFailed(result->get_Count(&count));
    if (count <= 0) raiseFixedCode(E_FAIL);  // found nothing
    raiseIfFailed(result->get_Item(ATL::CComVariant(1), node));
    return S_OK;
}

HRESULT CNXLOVDataSource::getReportInstanceFromCUID(const SWCharString& cuid, IArchinode** node) {
    if (node == nullptr)
        raiseFixedCode(E_POINTER, kSource, __LINE__, u"NULL Pointer@getReportInstanceFromCUID");
    return getFirstArchinode(newestInstanceQuery(cuid), node);
}

HRESULT CNXLOVDataSource::loadLOVByID(const VARIANT& definition) {
    if (!m_spArchivon) return E_UNEXPECTED;
    ATL::CComPtr<IArchinode> lov;
    if (definition.vt == VT_BSTR) {
        const SWCharString query = objectByCuidQuery(idOfDefinition(definition.bstrVal));
        ATL::CComPtr<IArchinodes> result;
        HRESULT hr = m_spArchivon->Query(ATL::CComBSTR(query.c_str()), &result);
        if (FAILED(hr)) return hr;
        if (!result) return E_POINTER;
        hr = result->get_Item(ATL::CComVariant(1), &lov);
        if (FAILED(hr)) return hr;
        if (!lov) return E_INVALIDARG;
    } else if (definition.vt == VT_UNKNOWN || definition.vt == VT_DISPATCH) {
        if (definition.punkVal == nullptr ||
            FAILED(definition.punkVal->QueryInterface(IID_IArchinode,
                                                      reinterpret_cast<void**>(&lov))) ||
            !lov)
            return E_INVALIDARG;
    } else {
        VEVID_ASSERT_MSG(false, u"NXLOV: Unable to load LOV. Invalid ID.");
        return E_INVALIDARG;
    }
    return m_lovInfo.load(lov);
}

HRESULT CNXLOVDataSource::ensureLOVLoaded() {
    if (!m_spArchivon) raiseIfFailed(getEnterpriseSessionFromEnterpriseToken());
    if (!m_lovInfo.isLoaded()) {
        definitionFromCuid();
        raiseIfFailed(loadLOVByID(m_definition));
    }
    if (m_lovInfo.connectionKind == kSchemaConnectionKind) {
        ATL::CComBSTR cuid;
        raiseIfFailed(m_lovInfo.lovObject->get_CUID(&cuid));
        raiseIfFailed(setRptInstanceCUID(cuid));
    }
    return S_OK;
}

HRESULT CNXLOVDataSource::setRptInstanceCUID(BSTR cuid) {
    if (cuid == RptInstanceCUID.m_str) return S_OK;
    BSTR copy = nullptr;
    HRESULT hr = lovds::copyWhole(cuid, &copy);
    if (FAILED(hr)) return hr;
    RptInstanceCUID.Empty();
    RptInstanceCUID.Attach(copy);
    return S_OK;
}
