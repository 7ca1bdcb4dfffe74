// Missing information on the Java-server path: the servant's 4097 and 4098 become prompt
// groups and 0x80044001, the host answers them, and the next request hands the answers to
// the servant and gets its values.
#include "missinginfo_fixture.h"
#include "nx_values_fixture.h"
#include "sentinel.h"

namespace {

using namespace nxvalues;

constexpr const char16_t* kSecret = testsupport::kSentinelPasswordW;

class NXValuesMissingInfo : public NXValuesTest {};

TEST_F(NXValuesMissingInfo, AMissingLogonIsAskedForAndTheRequestGoesOn) {
    ATL::CComPtr<ITOVConnectionInfos> infos = make<ITOVConnectionInfos>(CLSID_TOVConnectionInfos);
    // These connection infos are serialised into the script below as the servant's answer, and the
    // prompts the host gets are built from that answer.
    infos->Add(mitest::connection(0, {{u"Server Name", u"geo"}, {u"Database DLL", u"sqlite"}}));
    // Lines for the same call are used in turn: the first createRowsets asks for a log-on with
    // 4097, the second succeeds. The session handle 5 is given once, for both requests.
    script(
        "initializationEx handle=5\n"
        "getDbSchema outhex=" +
        geographyDatabaseHex() +
        "\n"
        "getConnectionInfosForMissingInfo outhex=" +
        hexOf(infos) +
        "\n"
        "createRowsets result=4097 err=4097:\"logon needed\"\n"
        "createRowsets result=0\n"
        "getNextRowset more=0 outhex=" +
        rowsetOf(2, "v") + "\n");
    ATL::CComPtr<ILOVDataSource> source = dataSource();
    ATL::CComPtr<ITOVCursor> cursor;
    EXPECT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), LOV_E_MISSING_INFO);
    // One space stands between the call's name and its text here; failures of getDbSchema,
    // setMaximumRecords and initializationEx are joined with two, as the table in the next test
    // shows.
    EXPECT_EQ(errorDescription(), "createRowsets logon needed");
    EXPECT_FALSE(cursor);
    // The connection infos are fetched twice: once before createRowsets as in a plain request, and
    // again after its 4097. No getNextRowset follows the failure.
    EXPECT_EQ(servantCalls(),
              (std::vector<std::string>{"initializationEx", "getDbSchema",
                                        "getConnectionInfosForMissingInfo",
                                        "getParamsForMissingInfo", "setMaximumRecords",
                                        "createRowsets", "getConnectionInfosForMissingInfo"}));
    EXPECT_NE(log().find("NXLOV: Caught COM exception when fetching data from KMN. - " +
                         std::to_string(LOV_E_MISSING_INFO)),
              std::string::npos);

    ATL::CComPtr<IPromptGroups> groups;
    ASSERT_EQ(source->GetMissingInfo(&groups), S_OK);
    ASSERT_EQ(mitest::countOf(groups), 1);
    EXPECT_EQ(mitest::groupName(mitest::groupAt(groups, 0)).rfind("Logon:", 0), 0u);
    // Index 4 in the logon group is the prompt that takes the password, so the test depends on the
    // order of the prompts.
    ATL::CComPtr<IPrompt> password = mitest::promptAt(mitest::groupAt(groups, 0), 4);
    ASSERT_EQ(password->put_Values(mitest::valueList({mitest::discreteValue(kSecret)})), S_OK);
    // The answers go back in the same groups object that GetMissingInfo returned. The servant does
    // not hear of them until the next GetValues.
    ASSERT_EQ(source->SetMissingInfo(groups), S_OK);

    // The cursor can be passed again without a Release because the failed call left it empty.
    ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK) << log();
    EXPECT_EQ(readAll(cursor), (std::vector<std::string>{"v1", "v2"}));
    const std::vector<std::string> all = servantCalls();
    // The first request made seven calls, which are skipped below. Without this check a shorter
    // list would put begin() + 7 past the end.
    ASSERT_GE(all.size(), 7u);
    std::vector<std::string> second(all.begin() + 7, all.end());
    // The list has no initializationEx, so the session outlives the missing information. The
    // answers are put right after the connection infos are fetched and before createRowsets needs
    // them.
    EXPECT_EQ(second, (std::vector<std::string>{"getDbSchema", "getConnectionInfosForMissingInfo",
                                                "putConnectionInfosForMissingInfo",
                                                "getParamsForMissingInfo", "setMaximumRecords",
                                                "createRowsets", "getNextRowset"}));
    EXPECT_EQ(calls("putConnectionInfosForMissingInfo").size(), 1u);
    // The answered password crosses as octets, which the call record keeps as length and hash.
    EXPECT_EQ(readFile(standinLogFile()).find(testsupport::kSentinelPassword), std::string::npos);
    EXPECT_EQ(log().find(testsupport::kSentinelPassword), std::string::npos);
}

TEST_F(NXValuesMissingInfo, UnexpectedCodesAndNoErrorInformation) {
    // A rule is one script line, followed by the HRESULT and the error description that GetValues
    // must give for it. "(none)" is expected where the rule carries no err part. The same -1 gives
    // E_FAIL from getDbSchema and setMaximumRecords but E_UNEXPECTED from createRowsets and
    // initializationEx, and 4096, next to the known 4097, is as unexpected as 1.
    struct Case {
        const char* rule;
        HRESULT result;
        const char* description;
    } cases[] = {
        {"createRowsets result=-1 err=-1:\"broken\"", E_UNEXPECTED, "createRowsets broken"},
        {"createRowsets result=4096 err=4096:\"odd\"", E_UNEXPECTED, "createRowsets odd"},
        {"createRowsets result=1", E_UNEXPECTED, "(none)"},
        {"getDbSchema result=-1 err=-1:\"no schema\"", E_FAIL, "getDbSchema  no schema"},
        {"getDbSchema result=-1", E_FAIL, "(none)"},
        {"getDbSchema result=-7", E_UNEXPECTED, "(none)"},
        {"setMaximumRecords result=-1 err=-1:\"no maximum\"", E_FAIL,
         "setMaximumRecords  no maximum"},
        {"initializationEx result=-1 err=12:\"refused\"", E_UNEXPECTED,
         "initializationEx  refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // The rule stands ahead of the good getDbSchema line. A rule for getDbSchema itself is
        // therefore served first, and the other rules still get a schema to work with.
        script(std::string(c.rule) + "\ngetDbSchema outhex=" + geographyDatabaseHex() + "\n");
        ATL::CComPtr<ILOVDataSource> source = dataSource();
        ATL::CComPtr<ITOVCursor> cursor;
        EXPECT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), c.result);
        EXPECT_EQ(errorDescription(), c.description);
        EXPECT_FALSE(cursor);
        // The data source is let go before the clean-up, so the next case begins with a new one
        // under its own script.
        source.Release();
        ovlovCleanUp(false);
    }
}

TEST_F(NXValuesMissingInfo, AMissingParameterIsAskedForAndTheRequestGoesOn) {
    ATL::CComPtr<ITOVParameterField> region = make<ITOVParameterField>(CLSID_TOVParameterField);
    region->put_Name(ATL::CComBSTR(u"Region"));
    region->put_Type(ovFieldValueTypeStringField);
    region->put_Description(ATL::CComBSTR(u""));
    // The servant's answer to getParamsForMissingInfo is a field collection, here with the single
    // field Region; the prompt group is made from it.
    ATL::CComPtr<ITOVFields> asked = make<ITOVFields>(CLSID_TOVFields);
    asked->Add(region);
    script("getDbSchema outhex=" + geographyDatabaseHex() +
           "\n"
           "getParamsForMissingInfo outhex=" +
           hexOf(asked) +
           "\n"
           "createRowsets result=4098 err=4098:\"parameter needed\"\n"
           "createRowsets result=0\n"
           "getNextRowset more=0 outhex=" +
           rowsetOf(1, "p") + "\n");
    ATL::CComPtr<ILOVDataSource> source = dataSource();
    ATL::CComPtr<ITOVCursor> cursor;
    // 4098 gives the same HRESULT as 4097. The host learns which kind is missing from the prompt
    // groups, not from the result.
    EXPECT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), LOV_E_MISSING_INFO);
    EXPECT_EQ(errorDescription(), "createRowsets parameter needed");
    ATL::CComPtr<IPromptGroups> groups;
    ASSERT_EQ(source->GetMissingInfo(&groups), S_OK);
    // The group's name carries the field's name and type, and the parts after the type are empty
    // here.
    EXPECT_EQ(mitest::groupNames(groups),
              std::vector<std::string>{"Parameter:Region;stringField;;"});
    ATL::CComPtr<IPrompt> prompt = mitest::promptAt(mitest::groupAt(groups, 0), 0);
    ASSERT_EQ(prompt->put_Values(mitest::valueList({mitest::discreteValue(u"Alsace")})), S_OK);
    ASSERT_EQ(source->SetMissingInfo(groups), S_OK);

    ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK) << log();
    // rowsetOf numbers its records from 1 after the given prefix, so one record with "p" reads as
    // p1.
    EXPECT_EQ(readAll(cursor), std::vector<std::string>{"p1"});
    EXPECT_EQ(calls("putParamValuesForMissingInfo").size(), 1u);
    // The answer is sent for the kind of information that was asked for; no connection infos are
    // put back when a parameter was missing.
    EXPECT_TRUE(calls("putConnectionInfosForMissingInfo").empty());
}

// Last in this program: the short call time-out stays with the process's ORB.
TEST_F(NXValuesMissingInfo, AServerThatHangsPastTheCallTimeOutIsLeftAndTheRequestGoesOn) {
    configtest::setRegistryString(HKEY_CURRENT_USER, u"Software\\Tolvane\\Suite 12.0\\VKQ",
                                  u"CallTimeout", u"1000");
    // The "once" line names a file through which the delay takes effect a single time across
    // server processes. The second server therefore answers promptly; without it the retry would
    // hang as well.
    script("once " + (root() / "once").string() +
           "\n"
           "getDbSchema delay=4000 outhex=" +
           geographyDatabaseHex() +
           "\n"
           "getNextRowset more=0 outhex=" +
           rowsetOf(2, "h") + "\n");
    ATL::CComPtr<ILOVDataSource> source = dataSource();
    ATL::CComPtr<ITOVCursor> cursor;
    ASSERT_EQ(source->GetValues(nullptr, namesOf({u"Country"}), &cursor), S_OK) << log();
    EXPECT_EQ(readAll(cursor), (std::vector<std::string>{"h1", "h2"}));
    // One session was opened on the server that hung and one on its successor. The time-out takes
    // the same path as a lost connection, as the logged CORBA_COMM_FAILURE shows.
    EXPECT_EQ(calls("initializationEx").size(), 2u);
    EXPECT_NE(log().find("CNXLOVDataSource::GetValues() caught CORBA_COMM_FAILURE exception"),
              std::string::npos);
}

}  // namespace
