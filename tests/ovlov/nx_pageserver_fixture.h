// What the tests of the page-server path share: the geography LOV's scheduled instances with
// their stored results in the repository, the page server's documents opened through the
// session as the data source opens them, the context of a cascading prompt, and a scripted
// page-server document for the answers that a stored result never gives.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dispatch_stub.h"
#include "lovCursor2.h"
#include "lovhelper.h"
#include "nx_values_fixture.h"
#include "typelib/lovcontext.h"

namespace nxpage {

using namespace nxvalues;
using nxobjects::raised;

// The geography LOV's values as a scheduled run stores them: five countries.
inline enterprise::StoredResult geographyResult() {
    enterprise::StoredResult result;
    // Each row below is positional against this list: description columns sit beside their level's
    // column (CountryCode after Country, RegionCode and Population after Region), and City closes
    // the row. A column added here needs a value at the same place in each row.
    result.fields = {u"Country", u"CountryCode", u"Region", u"RegionCode", u"Population", u"City"};
    // Seven rows give five countries because France and Spain have two regions each. The countries
    // are not in alphabetical order, and neither are Spain's regions, so a test can tell stored
    // order from sorted order. Population is text here, like the other columns.
    result.rows = {
        {u"France", u"FR", u"Ile-de-France", u"IDF", u"12", u"Paris"},
        {u"France", u"FR", u"Rhone", u"RHO", u"5", u"Lyon"},
        {u"Spain", u"ES", u"Madrid", u"MAD", u"6", u"Madrid"},
        {u"Spain", u"ES", u"Andalusia", u"AND", u"8", u"Seville"},
        {u"Italy", u"IT", u"Lazio", u"LAZ", u"5", u"Rome"},
        {u"Peru", u"PE", u"Lima", u"LIM", u"9", u"Lima"},
        {u"Chile", u"CL", u"Santiago", u"SAN", u"7", u"Santiago"},
    };
    return result;
}

// Makes one context node per pair, in the order given, each with a single discrete value. For
// example {u"Country", u"France"} becomes a node named Country that holds the one value France. An
// empty list gives a context to which no node was added.
inline ATL::CComPtr<ILOVContext> contextOf(
    const std::vector<std::pair<const char16_t*, const char16_t*>>& nodes) {
    ATL::CComPtr<ILOVContext> result = make<ILOVContext>(CLSID_LOVContext);
    ATL::CComPtr<ILOVContextBuilder> builder;
    // The builder is a second interface of the same context object, so nodes added through it
    // belong to the context that is returned.
    result.QueryInterface(&builder);
    for (const auto& [name, value] : nodes) {
        ATL::CComPtr<ILOVNode> node = make<ILOVNode>(CLSID_LOVNode);
        node->put_Name(ATL::CComBSTR(name));
        ATL::CComPtr<ITOVValues> values;
        // The node supplies its own value collection; the value is added to that collection and
        // the node is filled before the builder receives it.
        node->get_Values(&values);
        ATL::CComPtr<ITOVValue> one = make<ITOVValue>(CLSID_TOVParameterDiscreteValue);
        one->put_Value(ATL::CComVariant(value));
        values->Add(one);
        builder->AddNode(node);
    }
    return result;
}

// Every record a host reads with MoveNext from the start, values joined by ",".
inline std::vector<std::string> readRecords(ITOVCursor* cursor) {
    std::vector<std::string> out;
    VARIANT_BOOL more = VARIANT_FALSE;
    // MoveNext comes before the first read, so the cursor has to stand before its first record. An
    // error code ends the loop just as the end of the data does: the caller gets the records read
    // so far and no sign of the failure.
    while (cursor->MoveNext(&more) == S_OK && more != VARIANT_FALSE) {
        ATL::CComPtr<ITOVRecord> record;
        cursor->get_CurrentRecord(&record);
        LONG count = 0;
        // With no current record the count stays 0, and an empty string is still pushed, so the
        // number of entries matches the number of successful moves.
        if (record) record->get_Count(&count);
        std::string text;
        for (LONG i = 0; i < count; ++i) {
            ATL::CComVariant v;
            record->get_Item(i, &v);
            // The comma goes before each value but the first: "France" and "FR" give "France,FR".
            // A value that is not a BSTR shows as "?", so a text followed by a number gives
            // "s1,?".
            text += (i ? "," : "") + (v.vt == VT_BSTR ? nxtest::narrow(v.bstrVal) : "?");
        }
        out.push_back(text);
    }
    return out;
}

// The calls that the scripted page-server objects receive, in order.
using CallLog = std::shared_ptr<std::vector<std::string>>;

// The reference count of the hand-made objects below.
class Counted {
public:
    // Virtual because release() deletes through this base; the derived object's smart pointers and
    // log must be destroyed with it.
    virtual ~Counted() = default;
    ULONG addRef() { return ++m_refs; }
    ULONG refs() const { return m_refs; }
    ULONG release() {
        // The new count is kept in a local because m_refs no longer exists once the object has
        // deleted itself.
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

private:
    // The count starts at 1, which is the creator's own reference. Hand a new object to a CComPtr
    // with Attach; plain assignment would add a second reference and the object would never be
    // freed.
    std::atomic<ULONG> m_refs{1};
};

// The IUnknown part of a class with one COM interface, which must also derive from Counted.
// IUnknown, IDispatch and the interface itself all give the same pointer, and the out pointer is
// cleared before an unknown id is refused. ScriptedDocument and RecordingClass write their own,
// since their sets of interfaces differ.
#define PAGE_TEST_UNKNOWN(Interface)                                             \
    HRESULT QueryInterface(REFIID iid, void** out) override {                    \
        if (out == nullptr) return E_POINTER;                                    \
        *out = nullptr;                                                          \
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch) && \
            !IsEqualIID(iid, __uuidof(Interface)))                               \
            return E_NOINTERFACE;                                                \
        *out = static_cast<Interface*>(this);                                    \
        addRef();                                                                \
        return S_OK;                                                             \
    }                                                                            \
    ULONG AddRef() override {                                                    \
        return addRef();                                                         \
    }                                                                            \
    ULONG Release() override {                                                   \
        return release();                                                        \
    }

// A page-server document whose answers a test chooses.
class ScriptedDocument final : public Counted,
                               public testsupport::DispatchStub<DataInterface>,
                               public testsupport::DispatchStub<IWQMissingInfo> {
public:
    explicit ScriptedDocument(CallLog log) : m_log(std::move(log)) {}

    // Results of the rowset set-ups in turn (then S_OK, with two records "s1" and "s2");
    // what a question about missing information answers.
    std::vector<HRESULT> setups;
    // Both missing-information calls return this code, and they hand out the object set below
    // whatever the code is. A test can therefore pair a failure with an object, or S_OK with null.
    HRESULT missingResult = S_OK;
    ATL::CComPtr<ITOVConnectionInfos> missingConnections;
    ATL::CComPtr<ITOVFields> missingParameters;
    // When false, QueryInterface answers E_NOINTERFACE for IWQMissingInfo, so the document looks
    // like one that cannot be asked about missing information.
    bool offersMissingInfo = true;

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        // Two bases each bring an IUnknown, so a plain conversion would be ambiguous. IUnknown and
        // IDispatch are always answered through DataInterface, which keeps the object's COM
        // identity the same from either interface.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
            IsEqualIID(iid, IID_DataInterface))
            *out = static_cast<DataInterface*>(this);
        else if (IsEqualIID(iid, IID_IWQMissingInfo) && offersMissingInfo)
            *out = static_cast<IWQMissingInfo*>(this);
        else
            return E_NOINTERFACE;
        addRef();
        return S_OK;
    }
    // This one override serves both bases, so references taken through either interface share a
    // single count.
    ULONG AddRef() override { return addRef(); }
    ULONG Release() override { return release(); }

    HRESULT SetMaximumRecords(LONG maximum) override {
        m_log->push_back("SetMaximumRecords " + std::to_string(maximum));
        return S_OK;
    }
    HRESULT createRowsetCursor(IWQRowsetRequest*, ITOVGroupPath* path, ITOVRowsetMetadata* fields,
                               ITOVCursor** out) override {
        ATL::CComBSTR text;
        path->get_Text(&text);
        // Logged before any check, so refused and failed attempts appear in the call log too. The
        // path is read first and must not be null.
        m_log->push_back("createRowsetCursor " + nxtest::narrow(text.m_str));
        *out = nullptr;
        // This return comes before the script is consulted, so a call without fields uses up no
        // entry of setups.
        if (fields == nullptr) return E_POINTER;
        // Each call takes one entry from the front. With {E_FAIL, S_OK} the first call fails, the
        // second returns the two records, and so do later calls, because the list is then empty.
        if (!setups.empty()) {
            const HRESULT hr = setups.front();
            setups.erase(setups.begin());
            if (FAILED(hr)) return hr;
        }
        ATL::CComPtr<ITOVRecordStore> store = make<ITOVRecordStore>(CLSID_TOVRecordStore);
        ATL::CComPtr<ITOVRecords> records = make<ITOVRecords>(CLSID_TOVRecords);
        for (const char16_t* v : {u"s1", u"s2"}) {
            ATL::CComPtr<ITOVRecord> record = make<ITOVRecord>(CLSID_TOVRecord);
            record->Add(ATL::CComVariant(v));
            records->Add(record);
        }
        // The records are in the store before Detach passes its reference to the caller, who must
        // release it.
        store->AppendRecords(records);
        *out = store.Detach();
        return S_OK;
    }
    HRESULT GetMissingParameters(IWQMissingInfoRequest*, ITOVFields** out) override {
        m_log->push_back("GetMissingParameters");
        *out = missingParameters;
        // The caller owns what an out parameter returns, so the document adds a reference and
        // keeps its own for the next question.
        if (*out) (*out)->AddRef();
        return missingResult;
    }
    HRESULT GetMissingConnections(IWQMissingInfoRequest*, ITOVConnectionInfos** out) override {
        m_log->push_back("GetMissingConnections");
        *out = missingConnections;
        if (*out) (*out)->AddRef();
        return missingResult;
    }

private:
    CallLog m_log;
};

// The page server's report factory: it opens the scripted document at every address.
class ScriptedFactory final : public Counted, public testsupport::DispatchStub<IWQReportFactory> {
public:
    ScriptedFactory(CallLog log, IUnknown* document)
        : m_log(std::move(log)), m_document(document) {}
    PAGE_TEST_UNKNOWN(IWQReportFactory)
    HRESULT OpenDocument(VARIANT uri, IUnknown** document) override {
        // The address is logged but does not choose the document: opening twice gives the same
        // object, with whatever is left of its scripted results. The variant must hold a BSTR.
        m_log->push_back("OpenDocument " + nxtest::narrow(uri.bstrVal));
        *document = m_document;
        if (*document) (*document)->AddRef();
        return S_OK;
    }

private:
    CallLog m_log;
    ATL::CComPtr<IUnknown> m_document;
};

// A session that gives the scripted report factory and the real session's other services.
class ScriptedSession final : public Counted, public testsupport::DispatchStub<IEnterpriseSession> {
public:
    ScriptedSession(IEnterpriseSession* real, IWQReportFactory* factory)
        : m_real(real), m_factory(factory) {}
    PAGE_TEST_UNKNOWN(IEnterpriseSession)
    // Without a factory the service is an object of another kind.
    HRESULT GetService(BSTR reserved, BSTR name, IUnknown** service) override {
        // The call succeeds with the logon token manager, so the caller gets a live object and
        // meets the problem when it asks that object for IWQReportFactory. This covers a different
        // path from a failing GetService.
        if (nxtest::narrow(name) == "WQReportFactory" && !m_factory)
            return m_real->get_LogonTokenMgr(reinterpret_cast<ILogonTokenMgr**>(service));
        if (nxtest::narrow(name) == "WQReportFactory")
            return m_factory->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(service));
        // Other service names go to the real session, so code that needs them works against the
        // test's repository.
        return m_real->GetService(reserved, name, service);
    }
    HRESULT get_LogonTokenMgr(ILogonTokenMgr** manager) override {
        return m_real->get_LogonTokenMgr(manager);
    }

private:
    ATL::CComPtr<IEnterpriseSession> m_real;
    ATL::CComPtr<IWQReportFactory> m_factory;
};

// The request context and the missing-information request, writing down what they are given.
class RecordingContext final : public Counted, public testsupport::DispatchStub<IWQRequestContext> {
public:
    explicit RecordingContext(CallLog log) : m_log(std::move(log)) {}
    PAGE_TEST_UNKNOWN(IWQRequestContext)
    HRESULT get_ConnectionInfos(ITOVConnectionInfos** infos) override {
        *infos = m_infos;
        // Reading is not logged, while the two setters are; the log therefore shows when
        // information was supplied, not how often it was looked at.
        if (*infos) (*infos)->AddRef();
        return S_OK;
    }
    HRESULT put_ConnectionInfos(ITOVConnectionInfos* infos) override {
        m_log->push_back("context.connections");
        // The smart pointer takes a reference to the new object and drops the previous one, so a
        // later get returns the last object that was put, or null after a null put.
        m_infos = infos;
        return S_OK;
    }
    HRESULT get_ParameterFields(ITOVFields** fields) override {
        *fields = m_fields;
        if (*fields) (*fields)->AddRef();
        return S_OK;
    }
    HRESULT put_ParameterFields(ITOVFields* fields) override {
        m_log->push_back("context.parameters");
        m_fields = fields;
        return S_OK;
    }

private:
    CallLog m_log;
    ATL::CComPtr<ITOVConnectionInfos> m_infos;
    ATL::CComPtr<ITOVFields> m_fields;
};

// Logs the options value and the moment a context is attached, in the same log as the document's
// calls, so a test can check that the question was prepared before it was asked. The context
// itself is not kept.
class RecordingQuestion final : public Counted,
                                public testsupport::DispatchStub<IWQMissingInfoRequest> {
public:
    explicit RecordingQuestion(CallLog log) : m_log(std::move(log)) {}
    PAGE_TEST_UNKNOWN(IWQMissingInfoRequest)
    HRESULT put_Options(LONG options) override {
        // The number is part of the entry: options of 3 are logged as "question.options 3".
        m_log->push_back("question.options " + std::to_string(options));
        return S_OK;
    }
    HRESULT putref_RequestContext(IWQRequestContext*) override {
        m_log->push_back("question.context");
        return S_OK;
    }

private:
    CallLog m_log;
};

// A class object of this process for one of the recording classes.
template <class T>
class RecordingClass final : public Counted, public IClassFactory {
public:
    explicit RecordingClass(CallLog log) : m_log(std::move(log)) {}
    // Written by hand because the macro would also answer IDispatch, which a class object does not
    // implement.
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory))
            return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        addRef();
        return S_OK;
    }
    ULONG AddRef() override { return addRef(); }
    ULONG Release() override { return release(); }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        // The new object starts with one reference and a successful QueryInterface adds the
        // caller's. The Release below then leaves the caller as sole owner, or destroys the object
        // if the interface was refused.
        T* object = new T(m_log);
        const HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }
    // No lock count is needed: the registration keeps the class object alive until its cookie is
    // revoked.
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    CallLog m_log;
};

// Adds two ways of reaching a page server to the values fixture: the platform's own, fed by
// addInstance and opened with openDocument, and the scripted one from scriptPageServer. The
// scripted objects all write to one log, so takeCalls shows their calls in a single order.
class PageServerTest : public NXValuesTest {
protected:
    void TearDown() override {
        // Revoking and releasing have to come before the base TearDown, which ends with
        // CoUninitialize. A registration left behind could also hand a later test in this process
        // a class object that writes to this test's log.
        for (DWORD cookie : m_cookies) CoRevokeClassObject(cookie);
        m_document.Release();
        NXValuesTest::TearDown();
    }

    // Puts the scripted page server behind the data source's session, and the recording
    // request context and missing-information request in front of the platform's classes.
    ScriptedDocument* scriptPageServer(ILOVDataSource* source, bool withFactory = true) {
        auto* document = new ScriptedDocument(m_calls);
        // Attach takes over the reference from new, so the raw pointer returned at the end is for
        // scripting and must not be released by the test. The fixture's reference lasts until
        // TearDown or the next call of this method.
        m_document.Attach(static_cast<DataInterface*>(document));
        ATL::CComPtr<IWQReportFactory> factory;
        factory.Attach(new ScriptedFactory(m_calls, m_document));
        ATL::CComPtr<ISessionMgr> manager = make<ISessionMgr>(CLSID_SessionMgr);
        ATL::CComPtr<IEnterpriseSession> real;
        // The real session needs the token with "SERVER" appended, because that is the form the
        // fixture stored in the repository.
        EXPECT_EQ(manager->LogonWithToken(ATL::CComBSTR(nxtest::kServerToken.c_str()), &real),
                  S_OK);
        ATL::CComPtr<IEnterpriseSession> session;
        // A null factory is what makes ScriptedSession answer the report factory request with an
        // object of another kind.
        session.Attach(new ScriptedSession(real, withFactory ? factory.p : nullptr));
        EXPECT_EQ(source->put_Session(ATL::CComVariant(static_cast<IUnknown*>(session.p))), S_OK);
        // A test may script a second page server; the class objects are registered once and go on
        // writing to the same log.
        if (m_cookies.empty()) {
            registerClass<RecordingContext>(CLSID_WQRequestContext);
            registerClass<RecordingQuestion>(CLSID_WQMissingInfoRequest);
        }
        return document;
    }

    // The calls of the scripted page server since the last look.
    std::vector<std::string> takeCalls() {
        std::vector<std::string> calls;
        // Swaps the contents and not the shared pointer, since the scripted objects hold that same
        // vector. After the swap it is empty, so an immediate second call returns nothing.
        calls.swap(*m_calls);
        return calls;
    }

    void addInstance(const std::u16string& cuid, std::int32_t status, const std::u16string& ended,
                     std::optional<enterprise::StoredResult> result) {
        // The instance hangs under LOV1, the geography LOV that SetUp stores and that dataSource()
        // names as its definition. With std::nullopt as the result, the instance is stored without
        // one.
        enterprise::RepositoryObject object =
            enterprise::buildInstanceObject(cuid, u"LOV1", status, ended, u"geography.rpt");
        object.storedResult = std::move(result);
        enterprise::RepositoryWriter writer(repositoryFile());
        writer.addObject(object);
    }

    // The page server's document of that CUID, opened as the data source opens it.
    ATL::CComPtr<IUnknown> openDocument(const std::u16string& escapedCuid) {
        ATL::CComPtr<ISessionMgr> manager = make<ISessionMgr>(CLSID_SessionMgr);
        ATL::CComPtr<IEnterpriseSession> session;
        EXPECT_EQ(manager->LogonWithToken(ATL::CComBSTR(nxtest::kServerToken.c_str()), &session),
                  S_OK);
        ATL::CComPtr<IUnknown> service;
        EXPECT_EQ(
            session->GetService(ATL::CComBSTR(u""), ATL::CComBSTR(u"WQReportFactory"), &service),
            S_OK);
        // Asks the service for IWQReportFactory; the pointer stays null if the service lacks that
        // interface, and the next call relies on it.
        ATL::CComQIPtr<IWQReportFactory> factory(service);
        ATL::CComPtr<IUnknown> document;
        EXPECT_EQ(factory->OpenDocument(ATL::CComVariant((u"oxcuid:///" + escapedCuid).c_str()),
                                        &document),
                  S_OK);
        return document;
    }

    // Country > Region > City, without description fields.
    static ATL::CComPtr<ILOVField> threeLevels() {
        ATL::CComPtr<ITOVFields> fields = make<ITOVFields>(CLSID_TOVFields);
        // The order of the names sets the order of the levels; the returned root is the outermost
        // one, Country.
        for (const char16_t* name : {u"Country", u"Region", u"City"}) {
            ATL::CComPtr<ITOVField> field = make<ITOVField>(CLSID_TOVDatabaseField);
            field->put_Name(ATL::CComBSTR(name));
            fields->Add(field);
        }
        ATL::CComPtr<ILOVField> root;
        EXPECT_EQ(buildLOVSchema(fields, nullptr, nullptr, &root), S_OK);
        return root;
    }

private:
    template <class T>
    void registerClass(REFCLSID clsid) {
        ATL::CComPtr<IClassFactory> factory;
        // Attach adopts the first reference. The local pointer drops it on return, and the
        // registration's own reference then keeps the class object alive.
        factory.Attach(new RecordingClass<T>(m_calls));
        DWORD cookie = 0;
        // A failed assertion leaves this helper before the cookie is stored, so TearDown revokes
        // just the registrations that succeeded. REGCLS_MULTIPLEUSE lets one registration serve
        // repeated creations.
        ASSERT_EQ(CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                        &cookie),
                  S_OK);
        m_cookies.push_back(cookie);
    }

    // Shared ownership lets a scripted object that is still referenced elsewhere write to the log
    // even after the fixture is gone. It is created with the fixture, so it is never null when
    // handed on.
    CallLog m_calls = std::make_shared<std::vector<std::string>>();
    ATL::CComPtr<DataInterface> m_document;
    std::vector<DWORD> m_cookies;
};

}  // namespace nxpage
