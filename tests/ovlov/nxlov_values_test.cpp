// Values of the NX data source through the stand-in Java server across the ORB: the calls of
// one request in their order, a second request in the same session, the cursor's counting
// across rowsets and at the LOV maximum, and the traces of the path.
#include "nx_values_fixture.h"

namespace {

using namespace nxvalues;

// The calls one GetValues makes when its data source has no session yet. The last one fetches the
// first rowset, so a cursor is handed out with that rowset already requested.
const std::vector<std::string> kFirstRequest = {"initializationEx",
                                                "getDbSchema",
                                                "getConnectionInfosForMissingInfo",
                                                "getParamsForMissingInfo",
                                                "setMaximumRecords",
                                                "createRowsets",
                                                "getNextRowset"};

TEST_F(NXValuesTest, OneRequestInOrderThenASecondInTheSameSession) {
    // The two getNextRowset lines are served in turn and the last one repeats. The first request
    // thus gets "a" then "b", and the second request gets "b" alone.
    script(
        "initializationEx handle=7\n"
        "getDbSchema outhex=" +
        geographyDatabaseHex() +
        "\n"
        "getNextRowset more=1 outhex=" +
        rowsetOf(2, "a") +
        "\n"
        "getNextRowset more=0 outhex=" +
        rowsetOf(2, "b") + "\n");
    ATL::CComPtr<ILOVDataSource> source = dataSource();
    ATL::CComPtr<ITOVCursor> cursor;
    ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK) << log();
    ASSERT_TRUE(cursor);
    // This is checked before the cursor moves, which shows that the second rowset is not fetched
    // in advance.
    EXPECT_EQ(servantCalls(), kFirstRequest);
    EXPECT_EQ(readAll(cursor), (std::vector<std::string>{"a1", "a2", "b1", "b2"}));
    EXPECT_EQ(servantCalls().back(), "getNextRowset");
    for (const std::string& call : calls("getNextRowset")) EXPECT_EQ(call, "sessionHandle=7");
    // Without TVX_OVLOVMAXSIZE in the environment the servant is told a maximum of 1000.
    for (const std::string& call : calls("setMaximumRecords"))
        EXPECT_EQ(call, "sessionHandle=7 maxRecords=1000");

    // The same session: no second initializationEx.
    ATL::CComPtr<ITOVCursor> again;
    ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &again), S_OK);
    // The expected record has 14 calls: the seven of the first request, the refill made while its
    // cursor was read, and the second request's six without initializationEx.
    std::vector<std::string> expected = kFirstRequest;
    expected.push_back("getNextRowset");
    expected.insert(expected.end(), kFirstRequest.begin() + 1, kFirstRequest.end());
    EXPECT_EQ(servantCalls(), expected);
    EXPECT_EQ(readAll(again), (std::vector<std::string>{"b1", "b2"}));

    // Released with its session open: terminationEx once.
    cursor.Release();
    // Both cursors go before the data source, and its own release then ends the session under the
    // handle 7 it was opened with.
    again.Release();
    source.Release();
    EXPECT_EQ(calls("terminationEx"), (std::vector<std::string>{"sessionHandle=7"}));
}

// How a host moves through the rowsets of one request.
struct CountCase {
    const char* name;
    std::vector<std::pair<int, bool>> rowsets;  // records, more rowsets after it
    int maximum;                                // 0: the default maximum
    // Each MoveNext: 1 true, 0 false; then the record number after it.
    std::vector<std::pair<int, LONG>> moves;
    // True where no rowset of the request holds a record. An empty first rowset with records
    // behind it does not count as the end.
    bool eofAtStart;
};

// In "two rowsets of 2" the record number runs on as 3 and 4 in the second rowset instead of
// starting again. A MoveNext that finds nothing leaves the number where it was: with a maximum of
// 3 over five records the moves give 1, 2, 3, and then false with 3 however often it is repeated.
// Empty rowsets are passed over within one move.
const CountCase kCountCases[] = {
    {"maximum 3 over 5", {{5, false}}, 3, {{1, 1}, {1, 2}, {1, 3}, {0, 3}, {0, 3}}, false},
    {"two rowsets of 2",
     {{2, true}, {2, false}},
     0,
     {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {0, 4}},
     false},
    {"an empty first rowset", {{0, true}, {2, false}}, 0, {{1, 1}, {1, 2}, {0, 2}}, false},
    {"an empty rowset between",
     {{1, true}, {0, true}, {1, false}},
     0,
     {{1, 1}, {1, 2}, {0, 2}},
     false},
    {"an empty last rowset", {{2, true}, {0, false}}, 0, {{1, 1}, {1, 2}, {0, 2}, {0, 2}}, false},
    {"maximum 3 across rowsets",
     {{2, true}, {2, false}},
     3,
     {{1, 1}, {1, 2}, {1, 3}, {0, 3}},
     false},
    {"nothing at all", {{0, false}}, 0, {{0, 0}}, true},
};

TEST_F(NXValuesTest, CountingAcrossRowsetsAndAtTheMaximum) {
    // One session for each case, its rowsets served to its handle only.
    std::string text = "getDbSchema outhex=" + geographyDatabaseHex() + "\n";
    // The first initializationEx gives handle 1, the second handle 2 and so on. The cases must run
    // below in the order they are written here, or a case would get another one's rowsets.
    int session = 0;
    for (const CountCase& c : kCountCases) {
        ++session;
        text += "initializationEx handle=" + std::to_string(session) + "\n";
        for (const auto& [records, more] : c.rowsets)
            text += "getNextRowset session=" + std::to_string(session) +
                    " more=" + (more ? "1" : "0") + " outhex=" + rowsetOf(records, "r") + "\n";
    }
    // One script serves all the cases, so it has to be complete before the first data source is
    // made.
    script(text);
    for (const CountCase& c : kCountCases) {
        SCOPED_TRACE(c.name);
        // The maximum is set before the data source exists. Cases with 0 clear the variable, so
        // the limit of the case before does not stay in force.
        if (c.maximum > 0)
            ::setenv("TVX_OVLOVMAXSIZE", std::to_string(c.maximum).c_str(), 1);
        else
            ::unsetenv("TVX_OVLOVMAXSIZE");
        ATL::CComPtr<ILOVDataSource> source = dataSource();
        ATL::CComPtr<ITOVCursor> cursor;
        ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK) << log();
        VARIANT_BOOL eof = VARIANT_FALSE;
        EXPECT_EQ(cursor->get_IsEOF(&eof), S_OK);
        EXPECT_EQ(eof != VARIANT_FALSE, c.eofAtStart);
        // The record number is read after failed moves as well, because it must stay at the last
        // record reached.
        for (std::size_t i = 0; i < c.moves.size(); ++i) {
            VARIANT_BOOL more = VARIANT_FALSE;
            ASSERT_EQ(cursor->MoveNext(&more), S_OK) << "move " << i;
            EXPECT_EQ(more != VARIANT_FALSE, c.moves[i].first == 1) << "move " << i;
            LONG number = -1;
            EXPECT_EQ(cursor->get_CurrentRecordNumber(&number), S_OK);
            EXPECT_EQ(number, c.moves[i].second) << "move " << i;
            if (more != VARIANT_FALSE) {
                // The numbering of the values starts again in each rowset, for example r1, r2, r1,
                // r2, so just the letter is compared; the record number checks the position.
                EXPECT_EQ(currentValue(cursor).substr(0, 1), "r");
            }
        }
        // Used up: at the end of the data; cut at the maximum: the data goes on.
        EXPECT_EQ(cursor->get_IsEOF(&eof), S_OK);
        // With the maximum 3 over rowsets of 2 and 2, the fourth record is still unread when
        // MoveNext first answers false, so IsEOF stays false.
        EXPECT_EQ(eof != VARIANT_FALSE, c.maximum == 0);
    }
}

TEST_F(NXValuesTest, MoveFirstOnlyOnANewCursorAndTheFixedAnswers) {
    script("getDbSchema outhex=" + geographyDatabaseHex() +
           "\n"
           "getNextRowset outhex=" +
           rowsetOf(3, "m") + "\n");
    ATL::CComPtr<ILOVDataSource> source = dataSource();
    ATL::CComPtr<ITOVCursor> cursor;
    ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK) << log();
    // On a new cursor MoveFirst does what the first MoveNext would: it goes to record 1. Once the
    // cursor stands on a record it cannot go back, and the same call gives E_NOTIMPL.
    EXPECT_EQ(cursor->MoveFirst(), S_OK);
    LONG number = 0;
    cursor->get_CurrentRecordNumber(&number);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(currentValue(cursor), "m1");
    EXPECT_EQ(cursor->MoveFirst(), E_NOTIMPL);
    // The flag starts as true so that the false expected below must have been written by the call.
    VARIANT_BOOL flag = VARIANT_TRUE;
    EXPECT_EQ(cursor->get_IsTotalRecordKnown(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    LONG count = 0;
    // The count is refused rather than guessed, in line with the total being reported as not
    // known.
    EXPECT_EQ(cursor->get_RecordCount(&count), E_NOTIMPL);
    EXPECT_EQ(cursor->MoveLast(), E_NOTIMPL);
    ATL::CComPtr<ISupportErrorInfo> info;
    ASSERT_EQ(cursor.QueryInterface(&info), S_OK);
    EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_ITOVCursor), S_OK);
    // S_FALSE is the regular COM answer for an interface without rich error information, not a
    // failure.
    EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
}

TEST_F(NXValuesTest, ShutDownTracesAndTheServerEnds) {
    script("getDbSchema outhex=" + geographyDatabaseHex() + "\n");
    ATL::CComPtr<ILOVDataSource> source = dataSource();
    ATL::CComPtr<IJavaServer> server;
    // The server is controlled through another interface of the data source itself, so no request
    // for values is needed to start it.
    ASSERT_EQ(source.QueryInterface(&server), S_OK);
    EXPECT_EQ(server->StartUp(), S_OK);
    // A second StartUp succeeds without starting another process, and the second ShutDown below
    // likewise succeeds without another remote call.
    EXPECT_EQ(server->StartUp(), S_OK);
    EXPECT_EQ(standinStarts(), 1);
    EXPECT_EQ(server->ShutDown(), S_OK);
    EXPECT_EQ(server->ShutDown(), S_OK);
    const std::string text = trace();
    EXPECT_NE(text.find("NXLOV: IJavaServer::ShutDown[IN]"), std::string::npos) << text;
    EXPECT_NE(text.find("NXLOV: IJavaServer::ShutDown[OUT]"), std::string::npos);
    EXPECT_EQ(calls("shutdownServer").size(), 1u);
}

TEST_F(NXValuesTest, ADataSourceOpensANewSessionAfterAShutDown) {
    // Each server process reads the script from its top. The server started after the shutdown
    // therefore gives handle 1 again, and handle 2 would show up if the first server were still in
    // use.
    script(
        "initializationEx handle=1\ninitializationEx handle=2\n"
        "getDbSchema outhex=" +
        geographyDatabaseHex() +
        "\n"
        "getNextRowset more=0 outhex=" +
        rowsetOf(1, "s") + "\n");
    ATL::CComPtr<ILOVDataSource> source = dataSource();
    ATL::CComPtr<ITOVCursor> cursor;
    ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK) << log();
    ATL::CComPtr<IJavaServer> server;
    ASSERT_EQ(source.QueryInterface(&server), S_OK);
    EXPECT_EQ(server->ShutDown(), S_OK);
    cursor.Release();
    // The data source still holds a session of the server that was shut down. The request must
    // notice this, start a server and open a new session without the host seeing an error.
    ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK);
    EXPECT_EQ(readAll(cursor), std::vector<std::string>{"s1"});
    EXPECT_EQ(standinStarts(), 2);
    EXPECT_EQ(calls("initializationEx").size(), 2u);
    // The released data source ends its session on the server that runs now.
    cursor.Release();
    server.Release();
    source.Release();
    // One terminationEx stands in the record although two sessions were opened: the first session
    // ended with its server, and the handle 1 here belongs to the second.
    EXPECT_EQ(calls("terminationEx"), (std::vector<std::string>{"sessionHandle=1"}));
}

}  // namespace

namespace {

using namespace nxvalues;

// Adds the script of a plain request with two rowsets, and the marker files that let a server loss
// happen a single time.
class NXValuesLostServer : public NXValuesTest {
protected:
    // A request of two rowsets that the stand-in serves; extra lines go first.
    void twoRowsets(const std::string& extra) {
        script(extra + "getDbSchema outhex=" + geographyDatabaseHex() +
               "\n"
               "getNextRowset more=1 outhex=" +
               rowsetOf(2, "a") +
               "\n"
               "getNextRowset more=0 outhex=" +
               rowsetOf(2, "b") + "\n");
    }
    // Each number has its own file. With a shared one, the loss would already count as used up in
    // the later turns of a loop.
    std::string onceFile(int n) const { return (root() / ("once-" + std::to_string(n))).string(); }
};

// The stand-in ends at each servant call of a request: the calls up to the first rowset are
// made again on a new server and the request succeeds with every record once; a refill that
// finds the server gone fails clearly, and the next request works.
TEST_F(NXValuesLostServer, EndedAtEachCallOfARequest) {
    // Calls 1 to 7 are those of kFirstRequest, made inside GetValues. Call 8 is the getNextRowset
    // the cursor makes when its first rowset is used up.
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE("servant call " + std::to_string(n));
        twoRowsets("once " + onceFile(n) + "\nexit-at " + std::to_string(n) + "\n");
        ATL::CComPtr<ILOVDataSource> source = dataSource();
        ATL::CComPtr<ITOVCursor> cursor;
        // This succeeds for n = 8 too, because the server is still there when GetValues returns.
        ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK) << log();
        if (n <= 7) {
            EXPECT_EQ(readAll(cursor), (std::vector<std::string>{"a1", "a2", "b1", "b2"}));
            // The server that ended and the one that replaced it: the "once" line keeps the second
            // from ending at the same call.
            EXPECT_EQ(standinStarts(), 2);
        } else {
            VARIANT_BOOL more = VARIANT_FALSE;
            // The first two moves are served from the rowset already fetched, a1 and a2. The third
            // needs the refill and meets the lost server.
            EXPECT_EQ(cursor->MoveNext(&more), S_OK);
            EXPECT_EQ(cursor->MoveNext(&more), S_OK);
            // The cursor does not start the request again: records already handed out could come
            // twice. The host gets an error that names the failed call.
            EXPECT_EQ(cursor->MoveNext(&more), E_UNEXPECTED);
            EXPECT_EQ(errorDescription().rfind("getNextRowset ", 0), 0u);
            ATL::CComPtr<ITOVCursor> next;
            // The data source itself is not spoiled by the failure: a new request on it finds a
            // new server and reads all four records.
            ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &next), S_OK) << log();
            EXPECT_EQ(readAll(next), (std::vector<std::string>{"a1", "a2", "b1", "b2"}));
        }
        cursor.Release();
        source.Release();
        ovlovCleanUp(false);
        // The starts are expected to be 2 in each turn, so the record of this turn is removed
        // before the next one.
        std::filesystem::remove(standinLogFile());
    }
}

TEST_F(NXValuesLostServer, OtherDataSourcesOpenANewSessionOnTheNewServer) {
    // The first getDbSchema serves "other" and the second crashes the server under "source". The
    // new server reads the script from the top, so "other" meets the crash line there again, and
    // the "once" file is what keeps it from ending this server too.
    script("once " + onceFile(0) +
           "\n"
           "initializationEx handle=1\ninitializationEx handle=2\ninitializationEx handle=3\n"
           "getDbSchema outhex=" +
           geographyDatabaseHex() +
           "\n"
           "getDbSchema crash outhex=" +
           geographyDatabaseHex() +
           "\n"
           "getDbSchema outhex=" +
           geographyDatabaseHex() +
           "\n"
           "getNextRowset more=0 outhex=" +
           rowsetOf(2, "a") + "\n");
    ATL::CComPtr<ILOVDataSource> other = dataSource();
    ATL::CComPtr<ITOVCursor> cursor;
    ASSERT_EQ(other->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK) << log();
    // Both data sources hold on to the one server at this point, so its loss during the request of
    // "source" also takes away the session of "other".
    ATL::CComPtr<ILOVDataSource> source = dataSource();
    cursor.Release();
    ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK) << log();
    EXPECT_EQ(standinStarts(), 2);
    cursor.Release();
    // "other" was idle when the server went. Its next request must not use the old handle on the
    // new server, where that handle could belong to another data source.
    ASSERT_EQ(other->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK) << log();
    EXPECT_EQ(readAll(cursor), (std::vector<std::string>{"a1", "a2"}));
    // The other data source opened its own session on the new server.
    std::vector<std::string> opened = calls("initializationEx");
    // Two sessions were opened on the first server, one for each data source, and two more on the
    // second.
    EXPECT_EQ(opened.size(), 4u);
}

TEST_F(NXValuesLostServer, ThreeLostServersEndTheRequest) {
    // There is no "once" line, so each new server ends at its second call as well and the attempts
    // run out.
    twoRowsets("exit-at 2\n");
    ATL::CComPtr<ILOVDataSource> source = dataSource();
    ATL::CComPtr<ITOVCursor> cursor;
    EXPECT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), E_UNEXPECTED);
    EXPECT_FALSE(cursor);
    EXPECT_EQ(standinStarts(), 3);
    const std::string text = log();
    std::size_t count = 0;
    // Moving on by one character from each match keeps the search from finding the same message
    // again.
    for (std::size_t at = 0;
         (at = text.find("CNXLOVDataSource::GetValues() caught CORBA_COMM_FAILURE "
                         "exception",
                         at)) != std::string::npos;
         ++at)
        ++count;
    // GetValues logs the exception for each attempt, so the count equals the number of servers
    // started. The message about the three attempts comes in addition.
    EXPECT_EQ(count, 3u) << text;
    EXPECT_NE(text.find("NXLOV: Caught CORBA_COMM_FAILURE exception when fetching data from KMN. "
                        "Java Server failed to start after 3 attempts."),
              std::string::npos);
}

}  // namespace

namespace {

using namespace nxvalues;

class NXReportData : public NXValuesTest {
protected:
    // The checks inside are EXPECT because googletest's ASSERT macros need a function that returns
    // void. The store must be empty on entry, since its address is passed on as the output.
    HRESULT reportData(ILOVDataSource* source, ATL::CComPtr<ITOVRecordStore>& store) {
        ATL::CComPtr<IReportData> data;
        EXPECT_EQ(source->QueryInterface(IID_IReportData, reinterpret_cast<void**>(&data)), S_OK);
        // The token and the CUID differ from those given to CreateDocument, so a test can tell
        // that an open document's session is used in spite of them.
        return data->GetReportData(ATL::CComBSTR(u"otherToken"), ATL::CComBSTR(u"otherCuid"),
                                   ATL::CComBSTR(u"Country[France]"), ATL::CComBSTR(u"Region"),
                                   &store);
    }
    static LONG countOf(ITOVRecordStore* store) {
        // Stays -1 if the call writes nothing, so a failed call cannot pass for an empty store.
        LONG count = -1;
        store->get_RecordCount(&count);
        return count;
    }
    static std::size_t occurrences(const std::string& text, const std::string& part) {
        std::size_t count = 0;
        for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; ++at) ++count;
        return count;
    }
};

TEST_F(NXReportData, TheDocumentsSessionServesEveryRowset) {
    // The servant's result 1 from createRowsets counts as success on this path, whereas GetValues
    // turns it into E_UNEXPECTED.
    script(
        "initializationEx handle=3\ninitializationEx handle=4\n"
        "createRowsets result=1\n"
        "getNextRowset more=1 outhex=" +
        rowsetOf(2, "a") +
        "\n"
        "getNextRowset more=0 outhex=" +
        rowsetOf(2, "b") + "\n");
    ATL::CComPtr<ILOVDataSource> source = dataSource();
    ATL::CComPtr<ILOVReport> report;
    ASSERT_EQ(source.QueryInterface(&report), S_OK);
    // Each CreateDocument opens a session of its own: RI1 gets handle 3 and RI2 gets handle 4.
    EXPECT_EQ(
        report->CreateDocument(ATL::CComBSTR(nxtest::kLogonToken.c_str()), ATL::CComBSTR(u"RI1")),
        S_OK);
    EXPECT_EQ(
        report->CreateDocument(ATL::CComBSTR(nxtest::kLogonToken.c_str()), ATL::CComBSTR(u"RI2")),
        S_OK);
    ATL::CComPtr<ITOVRecordStore> store;
    ASSERT_EQ(reportData(source, store), S_OK) << log();
    ASSERT_TRUE(store);
    // All rowsets are collected before the call returns: the store holds two records from each of
    // the two, where a cursor would fetch the second one later.
    EXPECT_EQ(countOf(store), 4);
    EXPECT_EQ(readAll(store), (std::vector<std::string>{"a1", "a2", "b1", "b2"}));
    // Both sessions come from CreateDocument; GetReportData opened no third one. It used handle 4,
    // the session of the document created last.
    EXPECT_EQ(calls("initializationEx").size(), 2u);
    ASSERT_EQ(calls("createRowsets").size(), 1u);
    EXPECT_EQ(calls("createRowsets")[0].rfind("sessionHandle=4 groupPaths=[", 0), 0u);
}

TEST_F(NXReportData, MissingInformationAndServantFailuresAreFailures) {
    // Here the two kinds of missing information have an HRESULT each, 4097 and 4098 apart, where
    // GetValues gives LOV_E_MISSING_INFO for both. A createRowsets result of -1 is E_FAIL here,
    // not E_UNEXPECTED.
    struct Case {
        const char* rule;
        HRESULT result;
        const char* description;
    } cases[] = {
        {"createRowsets result=4097 err=4097:\"need logon\"", LOV_E_MISSING_CONNECTION_INFO,
         "createRowsets  need logon"},
        {"createRowsets result=4098 err=4098:\"need parameter\"", LOV_E_MISSING_PARAMETER_VALUES,
         "createRowsets  need parameter"},
        {"createRowsets result=-1", E_FAIL, "(none)"},
        {"getNextRowset result=-5", E_UNEXPECTED, "(none)"},
        {"getNextRowset result=-1 err=-1:\"lost rows\"", E_FAIL, "getNextRowset  lost rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        script(std::string(c.rule) + "\n");
        // No document is created first: the call must also work on a data source that has no
        // session yet.
        ATL::CComPtr<ILOVDataSource> source = dataSource();
        ATL::CComPtr<ITOVRecordStore> store;
        EXPECT_EQ(reportData(source, store), c.result);
        EXPECT_EQ(errorDescription(), c.description);
        // A failure while rowsets are fetched must not hand out a store with part of the records.
        EXPECT_FALSE(store);
        source.Release();
        ovlovCleanUp(false);
    }
}

TEST_F(NXReportData, ALostServerIsStartedAgainUpToThreeTimes) {
    // The first server ends at its first call, and the "once" line lets the second one serve the
    // whole request.
    script("once " + (root() / "once").string() +
           "\nexit-at 1\n"
           "getNextRowset more=0 outhex=" +
           rowsetOf(1, "x") + "\n");
    ATL::CComPtr<ILOVDataSource> source = dataSource();
    ATL::CComPtr<ITOVRecordStore> store;
    ASSERT_EQ(reportData(source, store), S_OK) << log();
    EXPECT_EQ(countOf(store), 1);
    EXPECT_EQ(standinStarts(), 2);
    // GetReportData logs a lost server under the name of GetValues, so the search has to use that
    // name.
    EXPECT_EQ(
        occurrences(log(), "CNXLOVDataSource::GetValues() caught CORBA_COMM_FAILURE exception"),
        1u);
}

// (The clean-up after a server ends the facade's traces for the process: a test of its own.)
TEST_F(NXReportData, ThreeLostServersEndTheCall) {
    script("exit-at 1\n");
    ATL::CComPtr<ILOVDataSource> source = dataSource();
    ATL::CComPtr<ITOVRecordStore> store;
    EXPECT_EQ(reportData(source, store), E_UNEXPECTED);
    EXPECT_EQ(standinStarts(), 3);
    // The closing message differs in wording from the one GetValues logs after its three attempts,
    // so the two cannot share one search text.
    EXPECT_NE(log().find("CNXLOVDataSource::GetValues() caught CORBA_COMM_FAILURE exception.  "
                         "Java Server fails to start up after 3 attempts."),
              std::string::npos);
}

}  // namespace

namespace {

using namespace nxvalues;

TEST_F(NXReportData, ADocumentThatThreeServersFailToOpen) {
    script("exit-at 1\n");
    ATL::CComPtr<ILOVDataSource> source = dataSource();
    ATL::CComPtr<ILOVReport> report;
    ASSERT_EQ(source.QueryInterface(&report), S_OK);
    EXPECT_EQ(
        report->CreateDocument(ATL::CComBSTR(nxtest::kLogonToken.c_str()), ATL::CComBSTR(u"RI1")),
        E_UNEXPECTED);
    EXPECT_EQ(standinStarts(), 3);
    // Three servers are lost but the exception is logged a single time, unlike GetValues, which
    // logs it at each attempt.
    EXPECT_EQ(occurrences(log(),
                          "CNXLOVDataSource::CreateDocument() caught CORBA_COMM_FAILURE "
                          "exception"),
              1u);
    // No session was opened: the release makes no remote call.
    source.Release();
    EXPECT_TRUE(calls("terminationEx").empty());
}

TEST_F(NXValuesTest, AReleaseWhoseServerIsGoneIsTracedAndGoesOn) {
    script("getDbSchema outhex=" + geographyDatabaseHex() +
           "\n"
           "getNextRowset outhex=" +
           rowsetOf(1, "t") +
           "\n"
           "terminationEx crash\n");
    // The request must succeed first: without an open session the release would not call
    // terminationEx, and the scripted crash would not happen.
    ATL::CComPtr<ILOVDataSource> source = dataSource();
    ATL::CComPtr<ITOVCursor> cursor;
    ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK) << log();
    cursor.Release();
    source.Release();
    // The call is made once and not repeated: ending a session is not worth a new server, since
    // the session went with the old one.
    EXPECT_EQ(calls("terminationEx").size(), 1u);
    EXPECT_NE(log().find("CNXLOVDataSource::FinalRelease() caught CORBA_COMM_FAILURE exception"),
              std::string::npos);
}

}  // namespace
