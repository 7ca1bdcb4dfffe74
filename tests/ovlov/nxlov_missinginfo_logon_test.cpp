// Logon prompt groups: a connection that cannot log on becomes a "Logon:" group of five
// prompts, the host answers it through SetMissingInfo, and the answer is written into the
// connection (or the nested connection of the query driver).
#include "missinginfo_fixture.h"
#include "ovlov/module_lock.h"
#include "ovlov_module.h"
#include "sentinel.h"
#include "win32/module.h"

namespace {

using namespace mitest;

// The wide form of the shared sentinel password; every password check below compares against it or
// its narrow twin, so a typed-in text that differs from both cannot pass by accident.
constexpr const char16_t* kSecret = testsupport::kSentinelPasswordW;

// The module's string table in effect, as the module's start-up installs it, so that the
// prompt descriptions come from their resource ids.
class ModuleStrings {
public:
    // Loads the resource module, starts the manager on it and only then publishes the manager
    // through the global pointer, so that a reader of g_resDllManager finds it initialized. A
    // failed load is reported as a test failure and leaves m_module null, which the destructor
    // allows for.
    ModuleStrings() : m_module(LoadLibraryW(widen(OVLOV_RESOURCE_MODULE).c_str())) {
        EXPECT_NE(m_module, nullptr);
        // The lock is held to the end of the constructor, so the global pointer changes under the
        // same lock as in the destructor.
        vevid::CS_Lock lock(g_lovModuleLock);
        m_manager.Initialize(u"ovlov", m_module);
        // The global is a plain pointer to a member of this object. It stays valid only while the
        // object lives at this address, which is why the destructor has to clear it.
        g_resDllManager = &m_manager;
        // A probe of one known string: if the table were not in effect, the expected prompt
        // descriptions further down would fail with far less telling messages.
        EXPECT_EQ(m_manager.GetString(306, 1033), u"Driver Name");
    }
    // Undoes the constructor in reverse: first the global pointer is cleared, then the manager
    // ends, and the module is freed last because the manager was set up on its handle.
    ~ModuleStrings() {
        vevid::CS_Lock lock(g_lovModuleLock);
        g_resDllManager = nullptr;
        m_manager.Terminate();
        if (m_module != nullptr) FreeLibrary(m_module);
    }

private:
    // Null when the library could not be loaded; otherwise owned here and freed exactly once.
    HMODULE m_module;
    ResDllManager m_manager;
};

// Runs each test with the string table installed and wraps the handler's logon calls. Reports and
// resolves go straight to the handler, while answers go in through the data source as a host would
// send them; both must reach the same handler for the tests to hold.
class Logon : public HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        // The strings come after the base set-up and go before the base tear-down, so the table is
        // in effect for as long as a test body runs.
        m_strings = std::make_unique<ModuleStrings>();
    }
    void TearDown() override {
        m_strings.reset();
        HandlerTest::TearDown();
    }

    // The two group names of a connection.
    std::pair<std::string, std::string> namesOf(ATL::CComPtr<ITOVConnectionInfo> c) {
        ATL::CComBSTR server, driver, database, longName, shortName;
        EXPECT_EQ(
            handler().buildLogonGroupNames(c, &server, &driver, &database, &longName, &shortName),
            S_OK);
        return {text(longName), text(shortName)};
    }
    // The name is worked out from the connection's present texts. A test that changes the server,
    // database or driver afterwards gets another name, and an answer sent under the old one no
    // longer belongs to it.
    std::u16string longNameOf(ATL::CComPtr<ITOVConnectionInfo> c) {
        return widen(namesOf(c).first);
    }
    HRESULT report(ATL::CComPtr<ITOVConnectionInfo> c) { return handler().addMissingLogonGroup(c); }
    // Resolves c in place; the flag, or -1 on failure.
    int resolve(ATL::CComPtr<ITOVConnectionInfo>& c) {
        // Starts at -1 so that a flag the handler never wrote cannot be mistaken for 0, not
        // resolved, or 1, resolved.
        SHORT flag = -1;
        const HRESULT hr = handler().resolveConnectionInfo(c, &flag);
        EXPECT_EQ(hr, S_OK);
        return SUCCEEDED(hr) ? flag : -1;
    }
    HRESULT answer(const std::u16string& name, const Texts& prompts) {
        return source->SetMissingInfo(groupSet({answerGroup(name, prompts)}));
    }

    // Held by pointer so that its life follows SetUp and TearDown rather than the construction of
    // the fixture.
    std::unique_ptr<ModuleStrings> m_strings;
};

// Wraps an object in a VARIANT for put_Item. The fields are filled by hand, so the reference must
// be added by hand too: the CComVariant releases it when it is cleared, and without AddRef the
// caller's object would lose a reference it still counts on. The object must not be null.
ATL::CComVariant objectValue(IUnknown* object) {
    ATL::CComVariant value;
    value.vt = VT_UNKNOWN;
    value.punkVal = object;
    object->AddRef();
    return value;
}

TEST_F(Logon, AConnectionBecomesAGroupOfFivePrompts) {
    // The connection holds both a user and a password, yet only the user may show up in the
    // prompts: the expected password line has empty brackets.
    ATL::CComPtr<ITOVConnectionInfo> c = connection(0,
                                                    {{u"Database DLL", u"crdb_odbc.dll"},
                                                     {u"Server Name", u"srv"},
                                                     {u"Database Name", u"sales"}},
                                                    u"scott", kSecret);
    ASSERT_EQ(report(c), S_OK);
    ATL::CComPtr<IPromptGroups> groups = missing();
    ASSERT_EQ(countOf(groups), 1);
    // Server and database are shown but disabled and the driver is hidden, so the user name and
    // password are what the host can fill in. The password line differs from the others in its
    // first flag, the one that a parameter gets from its password mask.
    EXPECT_EQ(groupText(groupAt(groups, 0)),
              "Logon:Driver Name=crdb_odbc.dll;Server Name=srv;Database Name=sales; (srv)\n"
              "Server Name | Server Name | 4 | [srv] | disabled | 01001\n"
              "Database Name | Database Name | 4 | [sales] | disabled | 01001\n"
              "Driver Name | Driver Name | 4 | [crdb_odbc.dll] | hidden | 01001\n"
              "User Name | User Name | 4 | [scott] |  | 01001\n"
              "Password | Password | 4 | [] |  | 11001\n");
    // The host is handed the same set each time.
    EXPECT_EQ(missing().p, groups.p);
}

TEST_F(Logon, GroupNamesLongAndShort) {
    struct Case {
        LONG kind;
        Texts attributes;
        const char* longName;
        const char* shortName;
    };
    const Case cases[] = {
        {0,
         {{u"Database DLL", u"d.dll"}, {u"Server Name", u"s"}, {u"Database Name", u"b"}},
         "Logon:Driver Name=d.dll;Server Name=s;Database Name=b;",
         "Logon:Server Name=s;Database Name=b;"},
        // Kind 5 keeps its texts under keys of its own; the names' pairs stay the same.
        {5,
         {{u"Database DLL", u"d.dll"},
          {u"Server Name", u"not this"},
          {u"QE_ServerDescription", u"qs"},
          {u"QE_DatabaseName", u"qb"}},
         "Logon:Driver Name=d.dll;Server Name=qs;Database Name=qb;",
         "Logon:Server Name=qs;Database Name=qb;"},
        {0,
         {},
         "Logon:Driver Name=;Server Name=;Database Name=;",
         "Logon:Server Name=;Database Name=;"},
    };
    for (const Case& c : cases) {
        // The long name starts with the driver and the short one leaves it out. Missing texts keep
        // their place as empty pairs, so a connection without attributes still has well-formed
        // names.
        const auto [longName, shortName] = namesOf(connection(c.kind, c.attributes));
        EXPECT_EQ(longName, c.longName);
        EXPECT_EQ(shortName, c.shortName);
    }
}

TEST_F(Logon, AnEmptyDatabaseIsSearchedUnderItsFallbackKeys) {
    // The array is in search order, and the loop depends on that: reordering it without the
    // handler's order changing makes the test fail.
    const char16_t* const keys[] = {
        u"PreQEDatabaseName", u"DBQ",           u"Database",      u"Location", u"DB",
        u"Initial Catalog",   u"Database Name", u"Repository URI"};
    // The nested logon properties hold every key from the i-th on: the i-th is taken.
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        ATL::CComPtr<ITOVPropertyBag> logon = make<ITOVPropertyBag>(CLSID_TOVPropertyBag);
        for (std::size_t k = i; k < std::size(keys); ++k) {
            EXPECT_EQ(logon->put_StringValue(ATL::CComBSTR(keys[k]), ATL::CComBSTR(keys[k])), S_OK);
        }
        // A connection without any attributes, so its database is empty and the fallback search
        // starts at all.
        ATL::CComPtr<ITOVConnectionInfo> c = connection(0, {});
        ASSERT_EQ(
            attributesOf(c)->put_Item(ATL::CComBSTR(u"QE_LogonProperties"), objectValue(logon)),
            S_OK);
        EXPECT_EQ(namesOf(c).second, "Logon:Server Name=;Database Name=" + narrow(keys[i]) + ";")
            << narrow(keys[i]);
    }

    // The nested logon properties come first.
    ATL::CComPtr<ITOVPropertyBag> nested = make<ITOVPropertyBag>(CLSID_TOVPropertyBag);
    // The nested bag is still empty here, so the search finds nothing in it and goes on to the
    // connection's own attributes, where "Initial Catalog" gives "outer".
    ATL::CComPtr<ITOVConnectionInfo> c = connection(0, {{u"Initial Catalog", u"outer"}});
    ASSERT_EQ(attributesOf(c)->put_Item(ATL::CComBSTR(u"QE_LogonProperties"), objectValue(nested)),
              S_OK);
    EXPECT_EQ(namesOf(c).second, "Logon:Server Name=;Database Name=outer;");
    // "Database" is stored before "DBQ", but "DBQ" stands earlier in the search order and wins.
    // The order of the keys decides, not the order in which they were put.
    ASSERT_EQ(nested->put_StringValue(ATL::CComBSTR(u"Database"), ATL::CComBSTR(u"db2")), S_OK);
    ASSERT_EQ(nested->put_StringValue(ATL::CComBSTR(u"DBQ"), ATL::CComBSTR(u"dbq")), S_OK);
    EXPECT_EQ(namesOf(c).second, "Logon:Server Name=;Database Name=dbq;");

    // The first value found ends the search: an empty text is taken, a number leaves the
    // database empty, and the database prompt is hidden then.
    ATL::CComPtr<ITOVConnectionInfo> emptyText =
        connection(0, {{u"DBQ", u""}, {u"Initial Catalog", u"later"}});
    EXPECT_EQ(namesOf(emptyText).second, "Logon:Server Name=;Database Name=;");
    // "DB" comes before "Initial Catalog" in the search order. The number 7 under it ends the
    // search without giving a text, so "later" is never reached and the database stays empty.
    ATL::CComPtr<ITOVConnectionInfo> number = connection(0, {{u"Initial Catalog", u"later"}});
    ASSERT_EQ(attributesOf(number)->put_Item(ATL::CComBSTR(u"DB"), ATL::CComVariant(7L)), S_OK);
    EXPECT_EQ(namesOf(number).second, "Logon:Server Name=;Database Name=;");
    ASSERT_EQ(report(number), S_OK);
    // Index 1 is the database prompt. With a database it would be disabled and visible; empty, it
    // is hidden.
    EXPECT_EQ(promptText(promptAt(groupAt(missing(), 0), 1)),
              "Database Name | Database Name | 4 | [] | hidden | 01001");

    // Logon properties that are no bag: refused, and no group is added.
    ATL::CComPtr<ITOVConnectionInfo> broken = connection(1, {{u"Server Name", u"other"}});
    ASSERT_EQ(
        attributesOf(broken)->put_Item(ATL::CComBSTR(u"QE_LogonProperties"), ATL::CComVariant(3L)),
        S_OK);
    EXPECT_EQ(report(broken), E_UNEXPECTED);
    EXPECT_EQ(countOf(missing()), 1);
}

TEST_F(Logon, ARoundTripFromReportToResolvedConnection) {
    // No password is given, only a user, so the password found at the end can only have come from
    // the answer.
    ATL::CComPtr<ITOVConnectionInfo> c = connection(
        0, {{u"Database DLL", u"d.dll"}, {u"Server Name", u"srv"}, {u"Database Name", u"db"}},
        u"scott");
    ASSERT_EQ(report(c), S_OK);
    // Reported again before an answer: the one group is refreshed.
    ASSERT_EQ(c->put_UserName(ATL::CComBSTR(u"tiger")), S_OK);
    // The server is put again with the same text, so the group name does not change and the second
    // report meets the first group. Only the user differs, and the prompt must show the new one,
    // "tiger".
    ASSERT_EQ(
        attributesOf(c)->put_StringValue(ATL::CComBSTR(u"Server Name"), ATL::CComBSTR(u"srv")),
        S_OK);
    ASSERT_EQ(report(c), S_OK);
    ATL::CComPtr<IPromptGroups> groups = missing();
    ASSERT_EQ(countOf(groups), 1);
    EXPECT_EQ(promptCount(groupAt(groups, 0)), 5);
    EXPECT_EQ(promptText(promptAt(groupAt(groups, 0), 3)),
              "User Name | User Name | 4 | [tiger] |  | 01001");

    // Nothing answered yet: nothing resolved.
    EXPECT_EQ(resolve(c), 0);
    // The host answers in a collection of its own; the driver answer is never applied.
    ASSERT_EQ(answer(longNameOf(c), {{u"Server Name", u"srv"},
                                     {u"Database Name", u"db"},
                                     {u"Driver Name", u"other.dll"},
                                     {u"User Name", u"amy"},
                                     {u"Password", kSecret}}),
              S_OK);
    // The answer moves the group from one set to the other: it is no longer missing and now counts
    // as answered.
    EXPECT_EQ(countOf(missing()), 0);
    EXPECT_EQ(countOf(answered()), 1);
    // The handler may replace the pointer it is given, so a copy is passed and then compared with
    // c. An ordinary connection has to come back as the same object.
    ATL::CComPtr<ITOVConnectionInfo> held = c;
    EXPECT_EQ(resolve(held), 1);
    EXPECT_EQ(held.p, c.p);
    EXPECT_EQ(userOf(c), "amy");
    EXPECT_EQ(passwordOf(c), narrow(kSecret));
    // The answer named "other.dll", but the connection keeps the driver it was reported with.
    EXPECT_EQ(attribute(c, u"Database DLL"), "d.dll");

    // Reported once more after its answer: the answer that did not log on is dropped and a
    // fresh group with an empty password waits.
    ASSERT_EQ(report(c), S_OK);
    EXPECT_EQ(countOf(answered()), 0);
    ASSERT_EQ(countOf(missing()), 1);
    EXPECT_EQ(promptText(promptAt(groupAt(missing(), 0), 4)),
              "Password | Password | 4 | [] |  | 11001");
}

TEST_F(Logon, TheMissingSetItselfMayComeBackAsTheAnswers) {
    ATL::CComPtr<ITOVConnectionInfo> c = connection(0, {{u"Server Name", u"srv"}});
    ASSERT_EQ(report(c), S_OK);
    ATL::CComPtr<IPromptGroups> groups = missing();
    // The value is written into the prompt of the very set the handler gave out, not into a copy.
    // That same object then goes back in as the answers.
    ATL::CComPtr<IPrompt> password = promptAt(groupAt(groups, 0), 4);
    ASSERT_EQ(password->put_Values(valueList({discreteValue(kSecret)})), S_OK);
    ASSERT_EQ(source->SetMissingInfo(groups), S_OK);
    // Taking the group out of the missing set must not lose it as an answer, although both come
    // from one collection: none is missing and one is answered.
    EXPECT_EQ(countOf(missing()), 0);
    ASSERT_EQ(countOf(answered()), 1);
    EXPECT_EQ(resolve(c), 1);
    EXPECT_EQ(passwordOf(c), narrow(kSecret));
}

// An "EncPassword" answer with text wins over "Password"; with an empty one, or none, the plain
// text is taken. With neither prompt, the password becomes empty.
TEST_F(Logon, PasswordAnswersPlainAndEncrypted) {
    struct Case {
        const char16_t* encrypted;  // null: no "EncPassword" prompt
        const char16_t* plain;      // null: no "Password" prompt
        const char* password;
    };
    // The table keeps only a pointer into this string, so the string must live, unchanged, for as
    // long as the cases are used.
    const std::u16string scrambled = encryptedPassword(kSecret);
    const Case cases[] = {
        {scrambled.c_str(), testsupport::kSentinelOtherPasswordW, testsupport::kSentinelPassword},
        {u"", kSecret, testsupport::kSentinelPassword},
        {nullptr, kSecret, testsupport::kSentinelPassword},
        {scrambled.c_str(), nullptr, testsupport::kSentinelPassword},
        {u"", u"", ""},
        {nullptr, nullptr, ""},
    };
    for (const Case& k : cases) {
        // The connection starts with a different password. That makes the empty results
        // meaningful: they show that the old password was overwritten and not merely left alone.
        ATL::CComPtr<ITOVConnectionInfo> c =
            connection(0, {{u"Server Name", u"srv"}}, u"u", testsupport::kSentinelOtherPasswordW);
        Texts prompts;
        if (k.encrypted != nullptr) prompts.push_back({u"EncPassword", k.encrypted});
        if (k.plain != nullptr) prompts.push_back({u"Password", k.plain});
        // Each round uses the same texts and so the same group name, which means the latest answer
        // has to take the place of the one from the round before.
        ASSERT_EQ(answer(longNameOf(c), prompts), S_OK);
        EXPECT_EQ(resolve(c), 1);
        // The index is worked out from the element's address, so k has to stay a reference into
        // the array; with a copy the subtraction would be meaningless.
        EXPECT_EQ(passwordOf(c), k.password) << "case " << (&k - cases);
    }
}

// The long name carries the driver, so an answer for d.dll does not fit a connection with e.dll.
// The short name has no driver and fits either. The comparison is exact: "S" does not find the
// connection whose server is "s".
TEST_F(Logon, AnswersFoundByTheLongOrTheShortName) {
    const Texts attributes = {
        {u"Database DLL", u"d.dll"}, {u"Server Name", u"s"}, {u"Database Name", u"b"}};
    struct Case {
        const char16_t* groupName;
        const char16_t* driver;
        int resolved;
    };
    const Case cases[] = {
        {u"Logon:Driver Name=d.dll;Server Name=s;Database Name=b;", u"d.dll", 1},
        {u"Logon:Driver Name=d.dll;Server Name=s;Database Name=b;", u"e.dll", 0},
        {u"Logon:Server Name=s;Database Name=b;", u"e.dll", 1},
        {u"Logon:Server Name=S;Database Name=b;", u"d.dll", 0},
    };
    for (const Case& k : cases) {
        // A handler for each case, since an answer left over from an earlier case could otherwise
        // match and hide a failed lookup.
        MissingInfoHandler fresh(1033);
        ATL::CComPtr<IPromptGroups> answers =
            groupSet({answerGroup(k.groupName, {{u"User Name", u"amy"}})});
        ASSERT_EQ(fresh.setPromptGroups(answers), S_OK);
        ATL::CComPtr<ITOVConnectionInfo> c = connection(0, attributes, u"u");
        // Replaces the driver of the shared attributes, leaving server and database the same, so
        // the driver alone decides between the first two cases.
        ASSERT_EQ(attributesOf(c)->put_StringValue(ATL::CComBSTR(u"Database DLL"),
                                                   ATL::CComBSTR(k.driver)),
                  S_OK);
        SHORT flag = -1;
        EXPECT_EQ(fresh.resolveConnectionInfo(c, &flag), S_OK);
        EXPECT_EQ(flag, k.resolved) << narrow(k.groupName) << " " << narrow(k.driver);
        EXPECT_EQ(userOf(c), k.resolved ? "amy" : "u");
    }
}

TEST_F(Logon, TheQueryDriverPassesTheLogonToItsNestedConnection) {
    ATL::CComPtr<ITOVConnectionInfo> inner =
        connection(0, {{u"Server Name", u"inner-srv"}}, u"inner-user", u"inner-pw");
    // The outer connection names the query driver, and its "Private Data" attribute holds the
    // connection that does the logging on.
    ATL::CComPtr<ITOVConnectionInfo> outer = connection(
        0,
        {{u"Database DLL", u"OVDB_Query.DLL"}, {u"Server Name", u"srv"}, {u"Database Name", u"b"}});
    ASSERT_EQ(attributesOf(outer)->put_Item(ATL::CComBSTR(u"Private Data"), objectValue(inner)),
              S_OK);
    // The answer is filed under the outer connection's name, since the lookup uses the outer
    // texts; the inner server never enters the name.
    ASSERT_EQ(answer(longNameOf(outer),
                     {{u"Server Name", u"srv2"}, {u"User Name", u"amy"}, {u"Password", kSecret}}),
              S_OK);
    ATL::CComPtr<ITOVConnectionInfo> held = outer;
    EXPECT_EQ(resolve(held), 1);
    // The pointer passed in now refers to the nested connection, so a caller that still needs the
    // outer one must keep its own reference, as this test does with outer.
    EXPECT_EQ(held.p, inner.p);
    EXPECT_EQ(userOf(inner), "amy");
    EXPECT_EQ(passwordOf(inner), narrow(kSecret));
    // Server and database answers go to the outer connection only.
    EXPECT_EQ(attribute(outer, u"Server Name"), "srv2");
    EXPECT_EQ(attribute(inner, u"Server Name"), "inner-srv");

    // Without a nested connection the query driver's connection is resolved on itself.
    ATL::CComPtr<ITOVConnectionInfo> alone =
        connection(0, {{u"Database DLL", u"ovdb_query.dll"}, {u"Server Name", u"x"}});
    ASSERT_EQ(answer(longNameOf(alone), {{u"User Name", u"bob"}, {u"Password", kSecret}}), S_OK);
    // The assignment releases the inner connection and takes a reference to alone, so the next
    // comparison starts afresh.
    held = alone;
    EXPECT_EQ(resolve(held), 1);
    EXPECT_EQ(held.p, alone.p);
    EXPECT_EQ(userOf(alone), "bob");
}

TEST_F(Logon, ConnectionsWhoseTextsWouldRunTogetherStayApart) {
    // Unquoted, both would be "Server Name=a;Database Name=b;Database Name=;".
    ATL::CComPtr<ITOVConnectionInfo> first =
        connection(0, {{u"Server Name", u"a;Database Name=b"}, {u"Database Name", u""}});
    ATL::CComPtr<ITOVConnectionInfo> second =
        connection(0, {{u"Server Name", u"a"}, {u"Database Name", u"b;Database Name="}});
    // The pairs differ as soon as one of their names does. The two separate groups and the answer
    // that reaches only the first connection are the stronger proof below.
    EXPECT_NE(namesOf(first), namesOf(second));
    ASSERT_EQ(report(first), S_OK);
    ASSERT_EQ(report(second), S_OK);
    EXPECT_EQ(countOf(missing()), 2);
    ASSERT_EQ(answer(longNameOf(first), {{u"Password", kSecret}}), S_OK);
    // The unanswered connection is tried first: were the names to run together, it would pick up
    // the other connection's password here.
    EXPECT_EQ(resolve(second), 0);
    EXPECT_EQ(passwordOf(second), "");
    EXPECT_EQ(resolve(first), 1);
    EXPECT_EQ(passwordOf(first), testsupport::kSentinelPassword);
}

TEST_F(Logon, AnsweredLogonsAsConnectionsOfTheirOwn) {
    MissingInfoHandler& h = handler();
    ATL::CComPtr<ITOVConnectionInfos> none;
    EXPECT_EQ(h.buildConnectionInfosFromLogonGroups(&none), S_OK);
    // Without answered logons the call succeeds and leaves the result null rather than handing
    // back an empty collection, so callers must test the pointer.
    EXPECT_FALSE(none);
    ASSERT_EQ(
        source->SetMissingInfo(groupSet(
            {answerGroup(u"Parameter:p;stringField;;", {{u"p", u"1"}}),
             answerGroup(
                 u"Logon:Server Name=s;Database Name=b;",
                 {{u"Server Name", u"s"}, {u"Database Name", u"b"}, {u"User Name", u"amy"}})})),
        S_OK);
    ATL::CComPtr<ITOVConnectionInfos> made;
    ASSERT_EQ(h.buildConnectionInfosFromLogonGroups(&made), S_OK);
    ASSERT_TRUE(made);
    LONG count = 0;
    ASSERT_EQ(made->get_Count(&count), S_OK);
    // Two groups were answered, but the parameter group makes no connection.
    ASSERT_EQ(count, 1);
    ATL::CComPtr<ITOVConnectionInfo> c;
    ASSERT_EQ(made->get_Item(0, &c), S_OK);
    LONG kind = 0;
    EXPECT_EQ(c->get_Kind(&kind), S_OK);
    // The new connection has kind 5, so its server and database are stored under the "QE_" keys,
    // the same ones from which the names of a kind 5 connection are built.
    EXPECT_EQ(kind, 5);
    EXPECT_EQ(attribute(c, u"QE_ServerDescription"), "s");
    EXPECT_EQ(attribute(c, u"QE_DatabaseName"), "b");
    EXPECT_EQ(userOf(c), "amy");
}

}  // namespace
