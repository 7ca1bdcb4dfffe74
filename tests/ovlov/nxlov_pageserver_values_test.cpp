// Values of the NX data source through the page server: a list with a stored result served
// from its newest successful instance without the Java server, one document a data source,
// the fall-through to the Java server, set-up failures as prompt groups, the host's answers
// handed over before the set-up, and the document the module keeps.
#include "enterprise/repository_description.h"
#include "missinginfo_fixture.h"
#include "nx_pageserver_fixture.h"
#include "sentinel.h"
#include "vevid/tracer.h"

namespace {

using namespace nxpage;

// As a set-up result this code makes the source ask for the missing connections. The other three
// codes used below, 0x8004100E, 0x80042009 and 0x8004101A, make it ask for the missing parameters.
constexpr HRESULT kLogonFailed = static_cast<HRESULT>(0x8004100Fu);

// Keeps the fields of the geography result but replaces its rows with a single one, so the country
// that is read tells which instance was served.
enterprise::StoredResult oneCountry(const std::u16string& name) {
    enterprise::StoredResult result = geographyResult();
    result.rows = {{name, u"XX", u"R", u"RC", u"1", u"C"}};
    return result;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Each text found after the one before it.
void expectInOrder(const std::string& text, const std::vector<std::string>& parts) {
    // at moves past each match, so a text listed twice has to occur twice. A failed ASSERT leaves
    // only this function; the calling test runs on.
    std::size_t at = 0;
    for (const std::string& part : parts) {
        at = text.find(part, at);
        ASSERT_NE(at, std::string::npos) << part;
        at += part.size();
    }
}

// Makes the list a scripted document reports as its missing parameters. Each name becomes a string
// field, and each field later shows up as one prompt group whose name starts with "Parameter:".
ATL::CComPtr<ITOVFields> parameters(std::initializer_list<const char16_t*> names) {
    ATL::CComPtr<ITOVFields> fields = make<ITOVFields>(CLSID_TOVFields);
    for (const char16_t* name : names) {
        ATL::CComPtr<ITOVParameterField> p = make<ITOVParameterField>(CLSID_TOVParameterField);
        p->put_Name(ATL::CComBSTR(name));
        p->put_Type(ovFieldValueTypeStringField);
        p->put_Description(ATL::CComBSTR(u""));
        fields->Add(p);
    }
    return fields;
}

// The connections differ only in their server name. Each one becomes a "Logon:" prompt group of
// its own, so geo and sales give two groups.
ATL::CComPtr<ITOVConnectionInfos> connections(std::initializer_list<const char16_t*> servers) {
    ATL::CComPtr<ITOVConnectionInfos> infos = make<ITOVConnectionInfos>(CLSID_TOVConnectionInfos);
    for (const char16_t* server : servers)
        infos->Add(mitest::connection(0, {{u"Server Name", server}, {u"Database DLL", u"sqlite"}}));
    return infos;
}

class PageServerValues : public PageServerTest {};

TEST_F(PageServerValues, ServesTheNewestSuccessfulInstanceWithoutTheJavaServer) {
    addInstance(u"I.old", 1, u"2024-01-01T00:00:00Z", oneCountry(u"Old"));
    addInstance(u"I.good", 1, u"2024-02-01T00:00:00Z", geographyResult());
    addInstance(u"I.failed", 3, u"2024-03-01T00:00:00Z", oneCountry(u"Failed"));
    ATL::CComPtr<ILOVDataSource> source = dataSource();
    ATL::CComPtr<ITOVCursor> cursor;
    ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK) << trace();
    EXPECT_EQ(readRecords(cursor),
              (std::vector<std::string>{"France", "Spain", "Italy", "Peru", "Chile"}));
    // The order matters: resolved parameters are handled first, then the connections, and only
    // then is the rowset set up.
    expectInOrder(
        trace(),
        {"NXLOV: Enter getValuesFromWQ()", "NXLOV: Found LOV instance.",
         "NXLOV: handle resolved parameter values.", "NXLOV: handle resolved database connections.",
         "NXLOV: start to initialize rowset cursor.", "NXLOV: enter initRowset ().",
         "NXLOV: exit initRowset () successfully.", "NXLOV: initialize rowset cursor successfully.",
         "NXLOV: exit getValuesFromWQ() - 0."});

    // The second request reads the document it has: no query, no document opened.
    cursor.Release();
    ASSERT_EQ(source->GetValues(contextOf({{u"Country", u"Spain"}}),
                                namesOf({u"Region", u"RegionCode"}), &cursor),
              S_OK);
    EXPECT_EQ(readRecords(cursor), (std::vector<std::string>{"Madrid,MAD", "Andalusia,AND"}));
    // The trace still holds the first request, so the counts cover both: one document opened, one
    // instance found, but two successful exits.
    EXPECT_EQ(occurrences(trace(), "Page server: opened a stored result."), 1u);
    EXPECT_EQ(occurrences(trace(), "NXLOV: Found LOV instance."), 1u);
    EXPECT_EQ(occurrences(trace(), "NXLOV: exit getValuesFromWQ() - 0."), 2u);
    // The Java server has to stay out altogether: no call reached it, and the trace has no line
    // about switching to it.
    EXPECT_TRUE(servantCalls().empty());
    EXPECT_EQ(trace().find("Switching to KMN"), std::string::npos);
}

TEST_F(PageServerValues, TheDemoRepositoryServesItsScheduledListThroughThePageServer) {
    {
        // The writer lives only in this block, so it is done with the repository file before the
        // data source is created and reads it.
        enterprise::RepositoryWriter writer(repositoryFile());
        enterprise::loadDescriptionFile(writer, DEMO_REPOSITORY);
        writer.addLogonToken(nxtest::kServerToken);
    }
    // The source is built by hand because it needs the demo definition and logon token.
    // CreateInstance returns an object with no references; source takes the first one and owns it
    // from there.
    ATL::CComObject<CNXLOVDataSource>* object = nullptr;
    ASSERT_EQ(ATL::CComObject<CNXLOVDataSource>::CreateInstance(&object), S_OK);
    ATL::CComPtr<ILOVDataSource> source(object);
    ASSERT_EQ(source->put_EnterpriseToken(ATL::CComBSTR(nxtest::kLogonToken.c_str())), S_OK);
    ASSERT_EQ(source->put_Definition(ATL::CComVariant(u"DemoScheduledCountriesLOV")), S_OK);
    ATL::CComPtr<ITOVCursor> cursor;
    ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country", u"CountryCode"}), &cursor), S_OK)
        << trace();
    EXPECT_EQ(readRecords(cursor),
              (std::vector<std::string>{"Austria,AT", "Belgium,BE", "Denmark,DK", "Portugal,PT"}));
    EXPECT_TRUE(servantCalls().empty());
}

// The cuid holds a slash, a question mark, a hash, a space and a non-ASCII letter, each of which
// would change or break an address if left as it is. The first request shows that the real page
// server still finds the instance.
TEST_F(PageServerValues, TheAddressHoldsTheInstanceCuidWhateverItsCharacters) {
    addInstance(u"I/2024?run#1 é", 1, u"2024-02-01T00:00:00Z", oneCountry(u"Escaped"));
    ATL::CComPtr<ILOVDataSource> source = dataSource();
    ATL::CComPtr<ITOVCursor> cursor;
    ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK) << trace();
    EXPECT_EQ(readRecords(cursor), std::vector<std::string>{"Escaped"});

    // A new source is needed because the first has already opened its document. The scripted page
    // server records the address it is asked for.
    source = dataSource();
    scriptPageServer(source);
    cursor.Release();
    ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK);
    const std::vector<std::string> calls = takeCalls();
    ASSERT_FALSE(calls.empty());
    // Only the cuid is escaped, not the slashes of the prefix. The é is written as its two UTF-8
    // bytes, %C3%A9, and the slash in the cuid becomes %2F.
    EXPECT_EQ(calls.front(), "OpenDocument oxcuid:///I%2F2024%3Frun%231%20%C3%A9");
}

TEST_F(PageServerValues, ADocumentThatCannotServeTheListFallsThroughToTheJavaServer) {
    // The loop tells the cases apart by comparing pointers with these array elements, not by
    // comparing text. The first case needs no preparation, as the repository has no instance yet.
    const char* kinds[] = {"no instance", "an instance without a stored result",
                           "a set-up that answers E_NOTIMPL"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        // The Java server is scripted with one rowset of two rows, k1 and k2, and nothing after
        // it. Those values occur in no stored result, so reading them proves where the answer came
        // from.
        script("getDbSchema outhex=" + geographyDatabaseHex() +
               "\n"
               "getNextRowset more=0 outhex=" +
               rowsetOf(2, "k") + "\n");
        ATL::CComPtr<ILOVDataSource> source = dataSource();
        if (kind == kinds[1]) addInstance(u"I.bare", 1, u"2024-02-01T00:00:00Z", std::nullopt);
        // E_NOTIMPL is the set-up result that passes the request on to the Java server. Other
        // failures, such as the E_FAIL in the next test, go back to the caller.
        if (kind == kinds[2]) scriptPageServer(source)->setups = {E_NOTIMPL};
        ATL::CComPtr<ITOVCursor> cursor;
        ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK) << trace();
        EXPECT_EQ(readAll(cursor), (std::vector<std::string>{"k1", "k2"}));
        // The first two kinds stop before any set-up, the third only in it, but all leave with
        // E_NOTIMPL. The trace writes the code as a signed decimal number, which std::to_string
        // reproduces.
        expectInOrder(trace(),
                      {"NXLOV: Enter getValuesFromWQ()",
                       kind == kinds[2] ? "NXLOV: failed to initialize rowset cursor. "
                                        : "NXLOV: page server data interface is not "
                                          "supported.",
                       "NXLOV: exit getValuesFromWQ() - " + std::to_string(E_NOTIMPL),
                       "NXLOV: Unable to get LOV data support from WQ. Switching to KMN."});
        EXPECT_FALSE(servantCalls().empty());
        // The cursor and the source go before the clean-up, and the trace file is removed after
        // it, so the next kind starts without a kept document and finds only its own lines in the
        // trace.
        cursor.Release();
        source.Release();
        ovlovCleanUp(false);
        std::filesystem::remove(traceFile());
    }
}

TEST_F(PageServerValues, SetUpFailuresBecomePromptGroupsOnlyWhenSomethingIsMissing) {
    // The switch is global, so it is turned off again at the end. It is on because one case below
    // is expected to trace a failed assertion.
    vevid::setAssertsEnabled(true);
    // The set-up code decides which list is asked for: the logon code the connections, the three
    // others the parameters. If that list has entries, the result is LOV_E_MISSING_INFO with one
    // group for each; if it is empty, the set-up code comes back unchanged. E_FAIL asks for
    // nothing, although its case has both a connection and a parameter missing.
    const struct {
        HRESULT setup;
        int connections;
        int parameters;
        HRESULT expected;
        std::vector<std::string> groups;  // the start of each group's name
    } cases[] = {
        {kLogonFailed, 2, 0, LOV_E_MISSING_INFO, {"Logon:", "Logon:"}},
        {kLogonFailed, 0, 0, kLogonFailed, {}},
        {static_cast<HRESULT>(0x8004100Eu), 0, 1, LOV_E_MISSING_INFO, {"Parameter:"}},
        {static_cast<HRESULT>(0x80042009u), 0, 2, LOV_E_MISSING_INFO, {"Parameter:", "Parameter:"}},
        {static_cast<HRESULT>(0x8004101Au), 0, 1, LOV_E_MISSING_INFO, {"Parameter:"}},
        {static_cast<HRESULT>(0x8004101Au), 0, 0, static_cast<HRESULT>(0x8004101Au), {}},
        {E_FAIL, 1, 1, E_FAIL, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.setup << " " << c.connections << " " << c.parameters);
        ATL::CComPtr<ILOVDataSource> source = dataSource();
        ScriptedDocument* document = scriptPageServer(source);
        // One scripted result is enough, since each case makes a single request on its own source
        // and document.
        document->setups = {c.setup};
        if (c.connections > 0)
            document->missingConnections =
                c.connections == 1 ? connections({u"geo"}) : connections({u"geo", u"sales"});
        if (c.parameters > 0)
            document->missingParameters =
                c.parameters == 1 ? parameters({u"Region"}) : parameters({u"Region", u"Year"});
        ATL::CComPtr<ITOVCursor> cursor;
        EXPECT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), c.expected);
        EXPECT_FALSE(cursor);
        ATL::CComPtr<IPromptGroups> groups;
        // The call succeeds even when nothing is missing; it then gives a list without groups.
        ASSERT_EQ(source->GetMissingInfo(&groups), S_OK);
        const std::vector<std::string> names = mitest::groupNames(groups);
        // The sizes must match before the loop uses one index for both lists.
        ASSERT_EQ(names.size(), c.groups.size());
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(names[i].rfind(c.groups[i], 0), 0u) << names[i];
        EXPECT_NE(trace().find("NXLOV: exit getValuesFromWQ() - " + std::to_string(c.expected)),
                  std::string::npos);
        // Empties the record of calls so that one case does not leave its calls to the next.
        takeCalls();
    }
    const std::string log = trace();
    // Only the second case can cause this: a failed logon for which no missing connection is
    // reported. The third parameter code with an empty list ends without such an assertion.
    EXPECT_EQ(occurrences(log, "Assertion failed: cConns > 0"), 1u);
    EXPECT_NE(log.find("NXLOV: failed to initialize rowset cursor - DB logon failed."),
              std::string::npos);
    EXPECT_NE(log.find("NXLOV: failed to initialize rowset cursor - missing parameter values."),
              std::string::npos);
    EXPECT_NE(log.find("NXLOV: failed to initialize rowset cursor. " + std::to_string(E_FAIL)),
              std::string::npos);
    vevid::setAssertsEnabled(false);
}

TEST_F(PageServerValues, AnswersReachTheRequestContextBeforeTheSetUp) {
    ATL::CComPtr<ILOVDataSource> source = dataSource();
    ScriptedDocument* document = scriptPageServer(source);
    document->missingParameters = parameters({u"Region"});
    document->missingConnections = connections({u"geo"});
    // The results are used up one for each set-up: the first request lacks a parameter, the second
    // fails its logon, and the third finds none left and succeeds.
    document->setups = {static_cast<HRESULT>(0x8004100Eu), kLogonFailed};
    // Every question to the document first records these two calls, so asked() puts them in front
    // of the question itself, and join() strings the pieces into one expected list.
    const std::vector<std::string> question = {"question.options 0", "question.context"};
    const auto asked = [&](const char* what) {
        std::vector<std::string> calls = question;
        calls.push_back(what);
        return calls;
    };
    const auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };

    // Parameters missing: asked for, then answered.
    ATL::CComPtr<ITOVCursor> cursor;
    ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), LOV_E_MISSING_INFO);
    // Both questions come before the set-up. After it fails with a parameter code, the parameters
    // are asked for again, this time to build the prompts. The document is opened in this request
    // only; the later lists start with the maximum.
    EXPECT_EQ(takeCalls(), join({{"OpenDocument oxcuid:///LOV1", "SetMaximumRecords 1000"},
                                 asked("GetMissingParameters"),
                                 asked("GetMissingConnections"),
                                 {"createRowsetCursor "},
                                 asked("GetMissingParameters")}));
    ATL::CComPtr<IPromptGroups> groups;
    ASSERT_EQ(source->GetMissingInfo(&groups), S_OK);
    ASSERT_EQ(mitest::countOf(groups), 1);
    // The answer is put into the prompt object inside groups, so the same groups can be handed
    // back through SetMissingInfo.
    ASSERT_EQ(mitest::promptAt(mitest::groupAt(groups, 0), 0)
                  ->put_Values(mitest::valueList({mitest::discreteValue(u"Alsace")})),
              S_OK);
    ASSERT_EQ(source->SetMissingInfo(groups), S_OK);

    // The answered parameter goes in first; then a logon is missing, asked for and answered.
    ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), LOV_E_MISSING_INFO);
    // The parameter answer goes in right after the parameters are asked for and before the
    // connections are. No logon has been answered yet, so context.connections is absent.
    EXPECT_EQ(takeCalls(), join({{"SetMaximumRecords 1000"},
                                 asked("GetMissingParameters"),
                                 {"context.parameters"},
                                 asked("GetMissingConnections"),
                                 {"createRowsetCursor "},
                                 asked("GetMissingConnections")}));
    // groups still holds the answered parameter prompts and must be emptied before its address is
    // passed again.
    groups.Release();
    ASSERT_EQ(source->GetMissingInfo(&groups), S_OK);
    ASSERT_EQ(mitest::countOf(groups), 1);
    ASSERT_EQ(mitest::promptAt(mitest::groupAt(groups, 0), 4)
                  ->put_Values(mitest::valueList({mitest::discreteValue(u"pw-answer")})),
              S_OK);
    ASSERT_EQ(source->SetMissingInfo(groups), S_OK);

    // Both answers, parameters before connections, before the set-up that now succeeds.
    ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK);
    // The parameter was answered two requests ago and is put in again, so the source keeps its
    // answers and applies them to each request. The logon answer now follows it.
    EXPECT_EQ(takeCalls(), join({{"SetMaximumRecords 1000"},
                                 asked("GetMissingParameters"),
                                 {"context.parameters"},
                                 asked("GetMissingConnections"),
                                 {"context.connections", "createRowsetCursor "}}));
    EXPECT_EQ(readRecords(cursor), (std::vector<std::string>{"s1", "s2"}));
    // The logon answer is used for the set-up, but its text must never be written to the trace.
    EXPECT_EQ(trace().find("pw-answer"), std::string::npos);
}

// missingResult is what the document answers to the questions asked before the set-up. A code that
// only says parameters are missing is no obstacle there: the set-up runs and the rows s1 and s2
// are read.
TEST_F(PageServerValues, AQuestionAnsweredWithAParameterCodeLetsTheSetUpGoOn) {
    for (HRESULT code : {static_cast<HRESULT>(0x8004100Eu), static_cast<HRESULT>(0x80042009u),
                         static_cast<HRESULT>(0x8004101Au)}) {
        ATL::CComPtr<ILOVDataSource> source = dataSource();
        scriptPageServer(source)->missingResult = code;
        ATL::CComPtr<ITOVCursor> cursor;
        ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK) << code;
        EXPECT_EQ(readRecords(cursor), (std::vector<std::string>{"s1", "s2"}));
    }
    // Any other failure of the question ends the request before its set-up.
    takeCalls();
    // The calls of the loop above have just been dropped, so the check below sees this request
    // alone. The failure must reach the caller unchanged, with no set-up attempted.
    ATL::CComPtr<ILOVDataSource> source = dataSource();
    scriptPageServer(source)->missingResult = E_ACCESSDENIED;
    ATL::CComPtr<ITOVCursor> cursor;
    EXPECT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), E_ACCESSDENIED);
    for (const std::string& call : takeCalls()) EXPECT_NE(call, "createRowsetCursor ");
}

TEST_F(PageServerValues, AServiceThatIsNoReportFactoryEndsTheRequestAtOnce) {
    ATL::CComPtr<ILOVDataSource> source = dataSource();
    // The false makes the scripted service one that is no report factory.
    scriptPageServer(source, false);
    ATL::CComPtr<ITOVCursor> cursor;
    EXPECT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), E_UNEXPECTED);
    EXPECT_FALSE(cursor);
    // This failure leaves before the exit line is traced, so the trace has the entry but no exit.
    // It is not passed on to the Java server either, unlike E_NOTIMPL.
    EXPECT_NE(trace().find("NXLOV: Enter getValuesFromWQ()"), std::string::npos);
    EXPECT_EQ(trace().find("NXLOV: exit getValuesFromWQ()"), std::string::npos);
    EXPECT_TRUE(servantCalls().empty());
}

TEST_F(PageServerValues, TheFirstDocumentIsKeptAndReleasedOnce) {
    ATL::CComPtr<ILOVDataSource> first = dataSource();
    ScriptedDocument* kept = scriptPageServer(first);
    // hold is the test's own reference. It keeps the document alive after the module lets go, so
    // refs() can still be read at the end.
    ATL::CComPtr<IUnknown> hold(static_cast<DataInterface*>(kept));
    ATL::CComPtr<ITOVCursor> cursor;
    ASSERT_EQ(first->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK);
    // The module keeps the document once the first request has opened it. The second source below
    // opens its own but does not replace this one.
    EXPECT_EQ(g_keptWQDocument.p, hold.p);

    // A second data source's document is its own only.
    ATL::CComPtr<ILOVDataSource> second = dataSource();
    scriptPageServer(second);
    cursor.Release();
    ASSERT_EQ(second->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK);
    EXPECT_EQ(g_keptWQDocument.p, hold.p);

    // With the data sources gone the module and the test hold it; the clean-up releases it
    // once, and a second clean-up has nothing to release.
    cursor.Release();
    first.Release();
    second.Release();
    EXPECT_EQ(kept->refs(), 2u);
    ovlovCleanUp(false);
    EXPECT_FALSE(g_keptWQDocument);
    EXPECT_EQ(kept->refs(), 1u);
    // The module's pointer is already empty, so the count stays at 1, the reference in hold. A
    // second release would have taken that one away.
    ovlovCleanUp(false);
    EXPECT_EQ(kept->refs(), 1u);
}

}  // namespace
