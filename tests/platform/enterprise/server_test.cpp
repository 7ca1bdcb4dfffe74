// The enterprise server as a host uses it: registered into the registry files, created
// through activation, logging on against a real repository database and querying it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "atl/atlbase.h"
#include "com_server_support.h"
#include "enterprise/enterprise_errors.h"
#include "enterprise/lov_builder.h"
#include "enterprise/property_names.h"
#include "enterprise/repository_setting.h"
#include "enterprise/repository_writer.h"
#include "sentinel.h"
#include "test_support.h"
#include "typelib/enterprise.h"

// Each test runs against its own fixture, which initialises COM, registers the server and picks a
// database path in a fresh temporary directory. Tests that need data call fillRepository first,
// because it writes both the database and the registry value that points to it. Control then runs
// the way a host's would: session manager, session, service, query, result, object, property bag.
// The helpers report failures with EXPECT and return an empty pointer, so test bodies assert on
// the pointers they go on to use. A few tests leave this path on purpose, to check log-on
// failures, refused queries, trace output and the command-line tool.
extern char** environ;

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CComQIPtr;
using ATL::CComVariant;
using namespace enterprise;

namespace {

// The suite's token as the repository knows it: with "SERVER" appended, as the data
// source sends it.
const std::u16string kTokenText = std::u16string(testsupport::kSentinelTokenW) + u"SERVER";
// Points into kTokenText's buffer, so it must stay defined after it: namespace-scope objects in
// one source file are initialised in order of definition.
const char16_t* const kToken = kTokenText.c_str();
constexpr const char16_t* kLovCuid = u"AQ'lov";  // the quote must survive the query

// Converts to UTF-8 so that expectations compare and print as ordinary strings. The caller still
// owns the BSTR; here it is a CComBSTR or the string inside a CComVariant.
std::string text(BSTR b) {
    return win32::toUtf8(b);
}

// ASCII letters lower-cased.
std::u16string lowerCase(std::u16string text) {
    // The loop takes a reference so that the by-value copy is changed in place. Characters outside
    // A to Z, such as digits, stay as they are.
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

// Builds a string literal for the query language: single quotes around the text, and each quote
// inside it doubled. AQ'lov becomes 'AQ''lov'.
std::u16string quoted(const std::u16string& cuid) {
    std::u16string out = u"'";
    for (char16_t c : cuid) {
        if (c == u'\'') out += u'\'';
        out += c;
    }
    return out + u"'";
}

// Runs a program to its end and returns its exit code, or -1 if it could not be started, could not
// be waited for or was ended by a signal. Exit codes run from 0 to 255, so -1 cannot be mistaken
// for one. args must not be empty, since args[0] is the program.
int runTool(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // argv only borrows the strings, which is enough because args outlives the call. The cast is
    // there because posix_spawn wants char* elements; the null pointer after the loop marks the
    // end of the list.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so args[0] has to be a usable path. It returns an error
    // number directly rather than -1 with errno.
    if (posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// googletest builds a new fixture object for each test, so no test sees another's directory or
// database file. Interface pointers belong in the test body: its locals are released before
// TearDown closes COM.
class EnterpriseServer : public ::testing::Test {
protected:
    void SetUp() override {
        // S_FALSE would mean that COM was already initialised on this thread, so asking for
        // exactly S_OK also shows that the test before balanced its calls.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        // Has to come before any activation, since CoCreateInstance finds the server through these
        // entries.
        ASSERT_EQ(servertest::runRegistration(ENTERPRISE_SERVER, true), S_OK);
        // Only the path is chosen here. No file exists until fillRepository writes one, which lets
        // tests start without a repository.
        m_file = m_dir.path() / "repository.db";
    }
    void TearDown() override { CoUninitialize(); }

    // A three-level list with a description field, and three instances of it.
    void fillRepository() {
        // The writer is local, so it is gone by the time a test logs on.
        RepositoryWriter writer(m_file);
        writer.addLogonToken(kToken);
        LovSpec spec;
        spec.cuid = kLovCuid;
        spec.name = u"Places";
        spec.description = u"Where";
        spec.connectionAttributes = u"attrs";
        spec.fileName = u"places.rpt";
        // Each pass makes one level from its name: Region gives the CUID "F.Region", the heading
        // "H Region" and, with the alias, the formula "{Places.Region}" that a later test expects.
        // The order of the names is the order of the numbered children, 1 to 3.
        for (const char16_t* level : {u"Country", u"Region", u"City"}) {
            LovLevelSpec l;
            l.field.cuid = std::u16string(u"F.") + level;
            l.field.name = level;
            l.field.headingText = std::u16string(u"H ") + level;
            l.field.tableAlias = u"Places";
            l.field.length = 40;
            l.sortOrder = 1;
            spec.levels.push_back(l);
        }
        // Belongs to the Country level. Besides "D.Code" itself, queries can find a
        // "D.Code.column" object, which comes out of buildLovObjects and not from a call here.
        spec.levels[0].descriptionFields.push_back(
            LovFieldSpec{u"D.Code", u"Code", u"", u"", u"Places", 4, 4, 0, u""});
        writer.addObjects(buildLovObjects(spec));
        // The three instances go in as old, new, mid, which is not their date order. A query that
        // ignored ORDER BY and returned them as stored would therefore fail the tests. I.new also
        // has a status of its own, 3, and I.mid has no file.
        writer.addObject(
            buildInstanceObject(u"I.old", kLovCuid, 1, u"2024-01-01T00:00:00Z", u"old.rpt"));
        writer.addObject(
            buildInstanceObject(u"I.new", kLovCuid, 3, u"2024-03-01T00:00:00Z", u"new.rpt"));
        writer.addObject(
            buildInstanceObject(u"I.mid", kLovCuid, 1, u"2024-02-01T00:00:00Z", std::nullopt));
        // Uses the machine's value, which leaves the user's value free for the test that checks
        // which comes first. An ASSERT needs a function returning void and on failure leaves only
        // this helper, not the test.
        ASSERT_EQ(writeRepositoryPath(HKEY_LOCAL_MACHINE, m_file.u16string()), ERROR_SUCCESS);
    }

    // Activates the class through COM as a client would, not through a direct call into the
    // library. ASSERT cannot be used in a function that returns a value, so a failure is recorded
    // and an empty pointer comes back.
    CComPtr<ISessionMgr> sessionManager() {
        CComPtr<ISessionMgr> manager;
        EXPECT_EQ(CoCreateInstance(CLSID_SessionMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ISessionMgr,
                                   reinterpret_cast<void**>(&manager)),
                  S_OK);
        return manager;
    }

    // The session manager is released on return, so each test that uses this helper also relies on
    // a session outliving the manager that made it.
    CComPtr<IEnterpriseSession> logOn(const char16_t* token = kToken) {
        CComPtr<IEnterpriseSession> session;
        CComPtr<ISessionMgr> manager = sessionManager();
        if (manager) {
            EXPECT_EQ(manager->LogonWithToken(CComBSTR(token), &session), S_OK);
        }
        return session;
    }

    // Here the session is a local too: the service that comes back must go on working once the
    // caller holds nothing but the service. GetService hands out a plain IUnknown, and the
    // CComQIPtr asks it for the interface.
    CComPtr<IArchivon> archivon() {
        CComPtr<IArchivon> service;
        CComPtr<IEnterpriseSession> session = logOn();
        if (!session) return service;
        CComPtr<IUnknown> unknown;
        EXPECT_EQ(session->GetService(CComBSTR(u""), CComBSTR(u"Archivon"), &unknown), S_OK);
        if (unknown) service = CComQIPtr<IArchivon>(unknown);
        return service;
    }

    // The CUIDs of a query's result, in order.
    std::vector<std::string> cuids(IArchinodes* result) {
        std::vector<std::string> out;
        // The result is used without a check, so it must not be null. Items count from 1, hence
        // the loop from 1 up to and including count.
        LONG count = 0;
        EXPECT_EQ(result->get_Count(&count), S_OK);
        for (LONG i = 1; i <= count; ++i) {
            CComPtr<IArchinode> node;
            EXPECT_EQ(result->get_Item(CComVariant(static_cast<int>(i)), &node), S_OK);
            CComBSTR cuid;
            EXPECT_EQ(node->get_CUID(&cuid), S_OK);
            out.push_back(text(cuid));
        }
        return out;
    }

    // Adds the query text to the failure message, because many tests run several queries through
    // here. A refused query gives an empty pointer.
    CComPtr<IArchinodes> query(IArchivon* service, const std::u16string& q) {
        CComPtr<IArchinodes> result;
        EXPECT_EQ(service->Query(CComBSTR(q.c_str()), &result), S_OK) << win32::toUtf8(q);
        return result;
    }

    // The key may be a position or a name, as the bag accepts both. The returned pointer is empty
    // if the lookup fails, and callers mostly use it at once.
    CComPtr<IArchiProperty> item(IArchiPropertyBag* bag, const VARIANT& key) {
        CComPtr<IArchiProperty> property;
        EXPECT_EQ(bag->get_Item(key, &property), S_OK);
        return property;
    }

    // Returns an owning pointer so that calls can be nested, as in item(bagOf(item(top, a)), b):
    // every temporary holds its reference until the whole expression has been evaluated.
    CComPtr<IArchiPropertyBag> bagOf(IArchiProperty* property) {
        CComPtr<IArchiPropertyBag> bag;
        EXPECT_EQ(property->get_Properties(&bag), S_OK);
        return bag;
    }

    testsupport::TempDir m_dir;
    std::filesystem::path m_file;
};

// Goes through one full cycle: check the entries written by SetUp, create the class plainly and
// aggregated, let go of everything, then unregister and check that the entries are gone.
TEST_F(EnterpriseServer, RegistersAndIsCreatedByClassIdAndProgId) {
    const std::u16string key =
        u"CLSID\\" + win32::fromUtf8(servertest::clsidText(CLSID_SessionMgr));
    EXPECT_EQ(servertest::classesValue(key + u"\\InprocServer32"),
              servertest::realPath(ENTERPRISE_SERVER));
    EXPECT_EQ(servertest::classesValue(key + u"\\InprocServer32", u"ThreadingModel"), "Both");
    EXPECT_EQ(servertest::classesValue(key + u"\\ProgID"), "Tolvane.Enterprise.SessionMgr.1");

    CLSID clsid{};
    // The name has no version suffix, unlike the ProgID value checked above, so this covers the
    // version-independent entry as well.
    ASSERT_EQ(CLSIDFromProgID(u"Tolvane.Enterprise.SessionMgr", &clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, CLSID_SessionMgr));
    CComPtr<ISessionMgr> manager = sessionManager();
    ASSERT_TRUE(manager);
    CComQIPtr<ISupportErrorInfo> support(manager);
    ASSERT_TRUE(support);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ISessionMgr), S_OK);

    // Aggregated, as any class of the server can be.
    servertest::Outer outer;
    // COM allows an aggregated object to be created only with IID_IUnknown. What comes back is the
    // inner object's own IUnknown, which the outer object holds.
    ASSERT_EQ(CoCreateInstance(CLSID_SessionMgr, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&outer.inner)),
              S_OK);
    CComPtr<ISessionMgr> inner;
    EXPECT_EQ(outer.QueryInterface(IID_ISessionMgr, reinterpret_cast<void**>(&inner)), S_OK);
    // Order matters: an interface of an aggregated object counts its references on the outer
    // object, so it is given up first. The inner IUnknown, which controls the inner object's life,
    // goes last.
    inner.Release();
    outer.inner->Release();

    // Both pointers refer to the server's object and must go before CoFreeUnusedLibraries, which
    // unloads only libraries that report themselves as unused.
    manager.Release();
    support.Release();
    CoFreeUnusedLibraries();
    ASSERT_EQ(servertest::runRegistration(ENTERPRISE_SERVER, false), S_OK);
    EXPECT_EQ(servertest::classesValue(key + u"\\InprocServer32"), "<none>");
    EXPECT_EQ(servertest::classesValue(u"Tolvane.Enterprise.SessionMgr"), "<none>");
}

// Tries the right token and near misses: one character short, one too many and different case. The
// token ends in "SERVER", so the lower-cased form is sure to differ from it.
TEST_F(EnterpriseServer, LogsOnOnlyWithATokenTheRepositoryKnows) {
    fillRepository();
    const std::u16string known = kToken;
    const struct {
        std::u16string token;
        HRESULT expected;
    } cases[] = {
        {known, S_OK},
        {u"", E_INVALIDARG},
        {testsupport::kSentinelOtherTokenW, ENT_E_LOGON_FAILED},
        {known.substr(0, known.size() - 1), ENT_E_LOGON_FAILED},
        {known + u"X", ENT_E_LOGON_FAILED},
        {lowerCase(known), ENT_E_LOGON_FAILED},  // tokens match exactly
    };
    CComPtr<ISessionMgr> manager = sessionManager();
    ASSERT_TRUE(manager);
    for (const auto& c : cases) {
        CComPtr<IEnterpriseSession> session;
        // The message names the case by its index, computed from the element's address. That works
        // only because the loop variable is a reference into the array.
        EXPECT_EQ(manager->LogonWithToken(CComBSTR(c.token.c_str()), &session), c.expected)
            << "case " << (&c - cases);  // never the token
        // A refused log-on must leave the out pointer empty as well as return an error.
        EXPECT_EQ(static_cast<bool>(session), c.expected == S_OK);
        const std::string description = servertest::takeErrorDescription();
        // The empty token is left out because find("") matches at position 0 in any text, which
        // would make this check fail for no reason.
        if (c.expected != S_OK && !c.token.empty()) {
            EXPECT_EQ(description.find(win32::toUtf8(c.token)), std::string::npos) << description;
        }
    }
    EXPECT_EQ(manager->LogonWithToken(CComBSTR(kToken), nullptr), E_POINTER);

    // The session gives its token back through its logon-token manager.
    CComPtr<IEnterpriseSession> session = logOn();
    ASSERT_TRUE(session);
    CComPtr<ILogonTokenMgr> tokens;
    ASSERT_EQ(session->get_LogonTokenMgr(&tokens), S_OK);
    CComBSTR token;
    ASSERT_EQ(tokens->GetLogonToken(&token), S_OK);
    EXPECT_EQ(text(token), win32::toUtf8(kToken));
}

// Goes from no configured path to a relative one, a missing file, a good one and finally a user
// value that overrides it. One session manager serves all the attempts, so a changed setting has
// to take effect at the next log-on.
TEST_F(EnterpriseServer, LogOnFailsClearlyWithoutAUsableRepository) {
    CComPtr<ISessionMgr> manager = sessionManager();
    ASSERT_TRUE(manager);
    // Returns only the result code; the session, if there is one, is released at once.
    const auto attempt = [&]() {
        CComPtr<IEnterpriseSession> session;
        return manager->LogonWithToken(CComBSTR(kToken), &session);
    };
    // Must run before any path is written in this test, as it expects the setting to be absent.
    // The error text has to name the setting that needs a value.
    EXPECT_EQ(attempt(), ENT_E_REPOSITORY);  // none configured
    EXPECT_NE(servertest::takeErrorDescription().find("RepositoryDatabase"), std::string::npos);
    ASSERT_EQ(writeRepositoryPath(HKEY_LOCAL_MACHINE, u"relative/repository.db"), ERROR_SUCCESS);
    EXPECT_EQ(attempt(), ENT_E_REPOSITORY);
    ASSERT_EQ(writeRepositoryPath(HKEY_LOCAL_MACHINE, (m_dir.path() / "missing.db").u16string()),
              ERROR_SUCCESS);
    EXPECT_EQ(attempt(), ENT_E_REPOSITORY);
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "missing.db"));  // read-only: not made

    // The user's value comes before the machine's.
    fillRepository();
    EXPECT_EQ(attempt(), S_OK);
    // The machine's value still points to a good database. A failure now shows that the user's
    // value wins and that there is no falling back to the machine's when its file is missing.
    ASSERT_EQ(writeRepositoryPath(HKEY_CURRENT_USER, (m_dir.path() / "missing.db").u16string()),
              ERROR_SUCCESS);
    EXPECT_EQ(attempt(), ENT_E_REPOSITORY);
}

// Service names ignore case, and the first argument has to be empty: "x" is rejected even with a
// valid name.
TEST_F(EnterpriseServer, SessionGivesItsServicesByName) {
    fillRepository();
    CComPtr<IEnterpriseSession> session = logOn();
    ASSERT_TRUE(session);
    const struct {
        const char16_t* reserved;
        const char16_t* name;
        HRESULT expected;
    } cases[] = {
        {u"", u"Archivon", S_OK},          {u"", u"archivon", S_OK},
        {u"x", u"Archivon", E_INVALIDARG}, {u"", u"WQReportFactory", S_OK},
        {u"", u"wqreportfactory", S_OK},   {u"", u"Nothing", ENT_E_NO_SUCH_SERVICE},
    };
    for (const auto& c : cases) {
        CComPtr<IUnknown> service;
        EXPECT_EQ(session->GetService(CComBSTR(c.reserved), CComBSTR(c.name), &service), c.expected)
            << win32::toUtf8(c.name);
        EXPECT_EQ(static_cast<bool>(service), c.expected == S_OK);
        if (service) {
            // Only the two known services get this far, so a service that is not the one must be
            // the other. Checking both interfaces shows that each object offers its own and not
            // its neighbour's.
            const bool archivon =
                win32::toUtf8(c.name) == "Archivon" || win32::toUtf8(c.name) == "archivon";
            EXPECT_EQ(static_cast<bool>(CComQIPtr<IArchivon>(service)), archivon);
            EXPECT_EQ(static_cast<bool>(CComQIPtr<IWQReportFactory>(service)), !archivon);
        }
    }
}

TEST_F(EnterpriseServer, AnswersTheRecognisedQueryForms) {
    fillRepository();
    CComPtr<IArchivon> service = archivon();
    ASSERT_TRUE(service);

    // One object by its CUID, quoted as the language wants.
    CComPtr<IArchinodes> lov =
        query(service, u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID = " + quoted(kLovCuid));
    ASSERT_TRUE(lov);
    EXPECT_EQ(cuids(lov), std::vector<std::string>{"AQ'lov"});
    // The same text unquoted would be refused, not run.
    CComPtr<IArchinodes> none;
    // The quote after AQ ends the literal, which leaves lov' as stray text that fits no recognised
    // form.
    EXPECT_EQ(service->Query(CComBSTR(u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID = 'AQ'lov'"),
                             &none),
              ENT_E_QUERY_REFUSED);
    // A CUID that looks like SQL is only ever a value.
    EXPECT_TRUE(cuids(query(service,
                            u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID = "
                            u"'x'' OR ''1''=''1'"))
                    .empty());

    // A list of CUIDs: each object once, in repository order; unknown ones are left out.
    CComPtr<IArchinodes> list =
        query(service,
              u"SELECT TOP 1000000 STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID IN ('F.City', "
              u"'nothing', 'D.Code', 'F.Country', 'F.City')");
    EXPECT_EQ(cuids(list), (std::vector<std::string>{"F.Country", "F.City", "D.Code"}));
    // TOP cuts the list after it has been put in repository order. The query names City, Code,
    // Country; the repository order is Country, City, Code; so the first two are Country and City.
    EXPECT_EQ(cuids(query(service,
                          u"SELECT TOP 2 STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID IN "
                          u"('F.City', 'D.Code', 'F.Country')")),
              (std::vector<std::string>{"F.Country", "F.City"}));

    // The newest instance, with the selected properties only.
    const std::u16string newest =
        u"SELECT TOP 1 ZP_FILES, ZP_CUID, ZP_SCHEDULE_STATUS FROM ZT_APPOBJECTS WHERE "
        u"ZP_INSTANCE_OBJECT = 1 AND ZP_PARENT_CUID = " +
        quoted(kLovCuid) + u" ORDER BY ZP_ENDTIME DESC";
    CComPtr<IArchinodes> instance = query(service, newest);
    // I.new has the latest end time, March, but was stored second, so neither the first nor the
    // last stored row would pass.
    ASSERT_EQ(cuids(instance), std::vector<std::string>{"I.new"});
    CComPtr<IArchinode> node;
    ASSERT_EQ(instance->get_Item(CComVariant(1), &node), S_OK);
    CComPtr<IArchiPropertyBag> top;
    ASSERT_EQ(node->get_Properties(&top), S_OK);
    LONG count = 0;
    EXPECT_EQ(top->get_Count(&count), S_OK);
    // One property for each of the three names in the SELECT list, with nothing added.
    EXPECT_EQ(count, 3);
    CComVariant status;
    EXPECT_EQ(item(top, CComVariant(WP_ZP_SCHEDULE_STATUS_W))->get_Value(&status), S_OK);
    // Checked before lVal is read: numbers have to arrive as typed integers, not as text.
    EXPECT_EQ(status.vt, VT_I4);
    EXPECT_EQ(status.lVal, 3);
    CComVariant file;
    // The files property is itself a bag, so the file name sits one level down under "ZP_FILE1".
    EXPECT_EQ(item(bagOf(item(top, CComVariant(WP_ZP_FILES_W))), CComVariant(u"ZP_FILE1"))
                  ->get_Value(&file),
              S_OK);
    EXPECT_EQ(text(file.bstrVal), "new.rpt");
    CComPtr<IArchiProperty> missing;
    // ZP_NAME is not in the SELECT list, so asking for it is an error and not an empty value.
    EXPECT_EQ(top->get_Item(CComVariant(WP_ZP_NAME_W), &missing), ENT_E_NO_SUCH_PROPERTY);

    // The two conditions stand in the other order than in the query above, and both orders have to
    // be recognised. Without TOP, all three instances come back, oldest first.
    EXPECT_EQ(cuids(query(service, u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_PARENT_CUID = " +
                                       quoted(kLovCuid) +
                                       u" AND ZP_INSTANCE_OBJECT = 1 ORDER BY ZP_ENDTIME ASC")),
              (std::vector<std::string>{"I.old", "I.mid", "I.new"}));
    // F.City exists but has no instances: that is an empty result, not a refusal.
    EXPECT_TRUE(cuids(query(service,
                            u"SELECT TOP 1 ZP_CUID FROM ZT_APPOBJECTS WHERE "
                            u"ZP_INSTANCE_OBJECT = 1 AND ZP_PARENT_CUID = 'F.City' "
                            u"ORDER BY ZP_ENDTIME DESC"))
                    .empty());
}

TEST_F(EnterpriseServer, RefusesOtherQueryTextsWithAnError) {
    fillRepository();
    CComPtr<IArchivon> service = archivon();
    ASSERT_TRUE(service);
    // The last text starts as a recognised form and only goes wrong at the OR, so a match on the
    // beginning alone would not be enough to refuse it.
    for (const char16_t* q : {u"SELECT * FROM objects", u"DROP TABLE objects",
                              u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID = 'a' OR 1 = 1"}) {
        CComPtr<IArchinodes> result;
        EXPECT_EQ(service->Query(CComBSTR(q), &result), ENT_E_QUERY_REFUSED);
        EXPECT_FALSE(result);
        EXPECT_NE(servertest::takeErrorDescription().find("does not answer this query"),
                  std::string::npos);
    }
    CComPtr<IArchinodes> result;
    // A null BSTR counts as an empty string in COM, so it is refused like any other unknown text.
    EXPECT_EQ(service->Query(nullptr, &result), ENT_E_QUERY_REFUSED);
    // The repository was not touched.
    EXPECT_EQ(cuids(query(service, u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID = 'F.City'")),
              std::vector<std::string>{"F.City"});
}

TEST_F(EnterpriseServer, ResultsAndBagsCountFromOne) {
    fillRepository();
    CComPtr<IArchivon> service = archivon();
    ASSERT_TRUE(service);
    CComPtr<IArchinodes> result = query(
        service, u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID IN ('F.Country', 'F.City')");
    ASSERT_TRUE(result);
    CComPtr<IArchinode> first;
    CComPtr<IArchinode> again;
    EXPECT_EQ(result->get_Item(CComVariant(1), &first), S_OK);
    // A short gives a VT_I2 index where the int above gives VT_I4; both must be accepted.
    EXPECT_EQ(result->get_Item(CComVariant(static_cast<short>(1)), &again), S_OK);
    EXPECT_EQ(first, again);  // the same object each time
    // The result holds two objects, so 3 is the first index past the end, and 0 shows that
    // counting does not start there.
    for (int bad : {0, 3, -1}) {
        CComPtr<IArchinode> node;
        EXPECT_EQ(result->get_Item(CComVariant(bad), &node), DISP_E_BADINDEX) << bad;
    }
    CComPtr<IArchinode> byText;
    // Results take numbers only. Property bags differ: below, the text "3" is a valid key, because
    // it is a name.
    EXPECT_EQ(result->get_Item(CComVariant(u"1"), &byText), DISP_E_TYPEMISMATCH);

    // The LOV's numbered children bag: "ZP_TOTAL" and "1" ... "3".
    CComPtr<IArchinodes> lovResult =
        query(service, u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID = " + quoted(kLovCuid));
    CComPtr<IArchinode> lov;
    ASSERT_EQ(lovResult->get_Item(CComVariant(1), &lov), S_OK);
    CComPtr<IArchiPropertyBag> top;
    ASSERT_EQ(lov->get_Properties(&top), S_OK);
    CComPtr<IArchiPropertyBag> children =
        bagOf(item(top, CComVariant(u"zp_metadata_children")));  // names ignore case
    ASSERT_TRUE(children);
    LONG count = 0;
    EXPECT_EQ(children->get_Count(&count), S_OK);
    // The total and the three numbered children.
    EXPECT_EQ(count, 4);
    CComQIPtr<IArchiPropertyBag2> numbered(children);
    ASSERT_TRUE(numbered);
    // Once the total is excluded, position and name agree: position 1 is the entry named "1".
    // numbered and children are two interfaces of the same bag, so the exclusion also shows in the
    // lookups through children below.
    EXPECT_EQ(numbered->ExcludeProperty(CComBSTR(WP_ZP_TOTAL_W), CComBSTR(u"")), S_OK);
    EXPECT_EQ(numbered->get_Count(&count), S_OK);
    EXPECT_EQ(count, 3);
    CComVariant value;
    EXPECT_EQ(item(children, CComVariant(1))->get_Value(&value), S_OK);  // "1", not the total
    EXPECT_EQ(text(value.bstrVal), "F.Country");
    // get_Value fills an out parameter, so the string left from the last call has to be freed
    // before the variant is used again.
    value.Clear();
    EXPECT_EQ(item(children, CComVariant(u"3"))->get_Value(&value), S_OK);
    EXPECT_EQ(text(value.bstrVal), "F.City");
    CComPtr<IArchiProperty> property;
    EXPECT_EQ(children->get_Item(CComVariant(WP_ZP_TOTAL_W), &property), ENT_E_NO_SUCH_PROPERTY);
    // The bag had four entries before the exclusion; now 4 is past the end. The excluded total
    // cannot be reached by name or by position.
    EXPECT_EQ(children->get_Item(CComVariant(4), &property), DISP_E_BADINDEX);
    EXPECT_EQ(children->get_Item(CComVariant(0), &property), DISP_E_BADINDEX);
    // A by-reference index is read through.
    VARIANT byRef;
    LONG two = 2;
    // The variant carries the address of a local, so two has to live until the lookup is done.
    byRef.vt = VT_I4 | VT_BYREF;
    byRef.plVal = &two;
    value.Clear();
    EXPECT_EQ(item(children, byRef)->get_Value(&value), S_OK);
    EXPECT_EQ(text(value.bstrVal), "F.Region");

    // A value holds no bag; nested bags hold typed values.
    CComPtr<IArchiPropertyBag> notABag;
    EXPECT_EQ(item(children, CComVariant(1))->get_Properties(&notABag), ENT_E_NOT_A_BAG);
    CComPtr<IArchiPropertyBag> meta = bagOf(item(top, CComVariant(WP_ZP_METADATA_PROPERTIES_W)));
    value.Clear();
    EXPECT_EQ(item(meta, CComVariant(WP_ZP_METADATA_QHCONN_KIND_W))->get_Value(&value), S_OK);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 3);
    value.Clear();
    EXPECT_EQ(item(top, CComVariant(WP_ZP_NAME_W))->get_Value(&value), S_OK);
    EXPECT_EQ(text(value.bstrVal), "Places");
}

// Only fields and columns have the field interface; the list object in the same result must not
// offer it.
TEST_F(EnterpriseServer, FieldAndColumnObjectsOfferTheirField) {
    fillRepository();
    CComPtr<IArchivon> service = archivon();
    ASSERT_TRUE(service);
    CComPtr<IArchinodes> result =
        query(service, u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID IN (" + quoted(kLovCuid) +
                           u", 'F.Region', 'D.Code.column')");
    ASSERT_EQ(cuids(result), (std::vector<std::string>{"AQ'lov", "F.Region", "D.Code.column"}));
    CComPtr<IArchinode> lov, field, column;
    result->get_Item(CComVariant(1), &lov);
    result->get_Item(CComVariant(2), &field);
    result->get_Item(CComVariant(3), &column);
    EXPECT_FALSE(CComQIPtr<ITOVField>(lov));
    CComQIPtr<ITOVField> f(field);
    ASSERT_TRUE(f);
    CComBSTR name, heading, formula;
    EXPECT_EQ(f->get_Name(&name), S_OK);
    EXPECT_EQ(text(name), "Region");
    EXPECT_EQ(f->get_HeadingText(&heading), S_OK);
    EXPECT_EQ(text(heading), "H Region");
    // Made of the table alias and the field name: Places and Region give "{Places.Region}".
    EXPECT_EQ(f->get_FormulaForm(&formula), S_OK);
    EXPECT_EQ(text(formula), "{Places.Region}");
    // The field is read-only to clients: setters refuse instead of changing a local copy.
    EXPECT_EQ(f->put_Name(CComBSTR(u"x")), E_ACCESSDENIED);
    CComQIPtr<ITOVField> c(column);
    ASSERT_TRUE(c);
    OvFieldValueTypeEnum type{};
    LONG length = 0;
    EXPECT_EQ(c->get_Type(&type), S_OK);
    // Type and length come from the Code description field in fillRepository, which shows that a
    // column object describes the field it belongs to.
    EXPECT_EQ(type, ovFieldValueTypeInt32sField);
    EXPECT_EQ(c->get_Length(&length), S_OK);
    EXPECT_EQ(length, 4);
    // Back from the field interface to the same object.
    CComQIPtr<IArchinode> back(f);
    // Compares interface pointers, so asking the field for IArchinode must lead back to the very
    // object it came from.
    EXPECT_EQ(back, field);
}

TEST_F(EnterpriseServer, AnObjectReachesItsServiceAfterItsResultIsGone) {
    fillRepository();
    CComPtr<IArchivon> service = archivon();
    ASSERT_TRUE(service);
    CComPtr<IArchinode> node;
    {
        // The inner scope releases the result before the object is used again, so the object alone
        // must keep alive whatever it needs.
        CComPtr<IArchinodes> result =
            query(service, u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID = 'F.City'");
        ASSERT_EQ(result->get_Item(CComVariant(1), &node), S_OK);
    }
    CComPtr<IArchinodes> result;
    ASSERT_EQ(node->get_Archinodes(&result), S_OK);
    LONG count = 0;
    EXPECT_EQ(result->get_Count(&count), S_OK);
    EXPECT_EQ(count, 1);
    CComPtr<IArchivon> origin;
    ASSERT_EQ(result->get_Archivon(&origin), S_OK);
    // The same service object as the one queried, not a new one of the same kind.
    EXPECT_EQ(origin, service);
    EXPECT_EQ(cuids(query(origin, u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID = 'F.Region'")),
              std::vector<std::string>{"F.Region"});
}

TEST_F(EnterpriseServer, NoTokenInTracesOrErrorTexts) {
    fillRepository();
    const std::filesystem::path trace = m_dir.path() / "trace.log";
    // Set before the session manager is created, so that the whole log-on falls under tracing.
    setenv("OVLOV_VEVID_TRACE", trace.c_str(), 1);
    CComPtr<ISessionMgr> manager = sessionManager();
    const std::u16string wrong = std::u16string(testsupport::kSentinelOtherTokenW) + u"SERVER";
    std::string errors;
    for (const std::u16string& token : {std::u16string(kToken), wrong}) {
        CComPtr<IEnterpriseSession> session;
        manager->LogonWithToken(CComBSTR(token.c_str()), &session);
        errors += servertest::takeErrorDescription();
        // The wrong token ends here with its error text collected. The right one goes on to
        // provoke two more errors, a refused query and an unknown service.
        if (!session) continue;
        CComPtr<IUnknown> unknown;
        session->GetService(CComBSTR(u""), CComBSTR(u"Archivon"), &unknown);
        CComQIPtr<IArchivon> service(unknown);
        CComPtr<IArchinodes> result;
        service->Query(CComBSTR(u"SELECT nonsense"), &result);
        errors += servertest::takeErrorDescription();
        CComPtr<IUnknown> nothing;
        session->GetService(CComBSTR(u""), CComBSTR(u"Nothing"), &nothing);
        errors += servertest::takeErrorDescription();
    }
    // The variable belongs to the whole process, so tests that run later would otherwise be traced
    // as well.
    unsetenv("OVLOV_VEVID_TRACE");
    std::string logged;
    {
        const int fd = open(trace.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        char buffer[4096];
        ssize_t n;
        // A read may return less than a full buffer. The loop goes on until 0, the end of the
        // file, or a negative value on error.
        while ((n = read(fd, buffer, sizeof(buffer))) > 0)
            logged.append(buffer, static_cast<size_t>(n));
        close(fd);
    }
    // These three checks come first for a reason: an empty log would pass the search for tokens
    // below without proving anything.
    EXPECT_NE(logged.find("Enterprise: logged on."), std::string::npos) << logged;
    EXPECT_NE(logged.find("Enterprise: a log-on was refused"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Enterprise: a query was refused"), std::string::npos) << logged;
    // Looks for the tokens without the appended "SERVER", so a trace of either the short or the
    // full form would be found.
    for (const std::string secret :
         {testsupport::kSentinelToken, testsupport::kSentinelOtherToken}) {
        EXPECT_EQ(logged.find(secret), std::string::npos) << logged;
        EXPECT_EQ(errors.find(secret), std::string::npos) << errors;
    }
}

TEST_F(EnterpriseServer, DemoRepositoryLoadsWithTheTool) {
    const std::string database = (m_dir.path() / "demo.db").string();
    ASSERT_EQ(runTool({OVREPO_TOOL, "load", database, DEMO_REPOSITORY}), 0);
    // Takes the place of writeRepositoryPath here: the log-on below finds this database only
    // through what the tool has set.
    ASSERT_EQ(runTool({OVREPO_TOOL, "use", database}), 0);
    EXPECT_EQ(runTool({OVREPO_TOOL, "load", database}), 2);                   // usage
    EXPECT_EQ(runTool({OVREPO_TOOL, "load", database, DEMO_REPOSITORY}), 1);  // already there

    {
        // The writer has a scope of its own so that it is finished with the database before the
        // log-on reads it.
        RepositoryWriter writer(database);  // the suite's token next to the demo's
        writer.addLogonToken(kToken);
    }
    CComPtr<IEnterpriseSession> session = logOn();
    ASSERT_TRUE(session);
    CComPtr<IUnknown> unknown;
    ASSERT_EQ(session->GetService(CComBSTR(u""), CComBSTR(u"Archivon"), &unknown), S_OK);
    CComQIPtr<IArchivon> service(unknown);
    CComPtr<IArchinodes> lov =
        query(service, u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID = 'DemoPlacesLOV'");
    ASSERT_EQ(cuids(lov), std::vector<std::string>{"DemoPlacesLOV"});
    CComPtr<IArchinode> node;
    ASSERT_EQ(lov->get_Item(CComVariant(1), &node), S_OK);
    CComPtr<IArchiPropertyBag> top;
    ASSERT_EQ(node->get_Properties(&top), S_OK);
    CComPtr<IArchiPropertyBag> children = bagOf(item(top, CComVariant(WP_ZP_METADATA_CHILDREN_W)));
    std::u16string list;
    for (int i = 1; i <= 3; ++i) {
        CComVariant cuid;
        // Looks the children up by name, "1" to "3", built from a single digit. The total has not
        // been excluded from this bag, so names are used and not positions.
        item(children, CComVariant(std::u16string(1, static_cast<char16_t>(u'0' + i)).c_str()))
            ->get_Value(&cuid);
        // Builds the inside of an IN list, such as 'DemoPlacesLOV.Country',
        // 'DemoPlacesLOV.Region', with no comma before the first entry.
        list += (i > 1 ? u", " : u"") + quoted(cuid.bstrVal);
    }
    EXPECT_EQ(
        cuids(query(service, u"SELECT STATIC FROM ZT_APPOBJECTS WHERE ZP_CUID IN (" + list + u")")),
        (std::vector<std::string>{"DemoPlacesLOV.Country", "DemoPlacesLOV.Region",
                                  "DemoPlacesLOV.City"}));
}

}  // namespace
