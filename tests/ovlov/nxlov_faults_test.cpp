// The fault table of the NX data source's two value paths. The stand-in Java server is killed,
// or made to hang past a call time-out of one second, at each call of a value request (the
// launcher's session set-up, the servant session, the set-up of the rowsets, each rowset
// fetch of a request of three rowsets, the release's terminationEx); the page server fails
// at each of its steps, with a failure code, with S_OK but no object, or with an exception.
// Each case either recovers within the request's attempts, every record once and in order,
// or fails with a clear code and error text; afterwards the same data source, and another one
// whose session was opened before the fault, get all their values.
//
// The stand-in serves real lists from a SQLite file (its real-list mode), so that a request
// made again reads the same records whatever a hung or replaced server did.
#include <sqlite3.h>

#include <functional>
#include <ostream>

#include "enterprise/repository_description.h"
#include "missinginfo_fixture.h"
#include "nx_values_fixture.h"
#include "sentinel.h"
#include "sha256.h"

namespace {

using namespace nxvalues;

constexpr HRESULT kInjected = E_ACCESSDENIED;

// Three lists on one server: the one each case asks (seven values, three rowsets of the
// stand-in's rowset size 3), the same values as a scheduled list with a stored result (the
// page server's), and another list (four values, two rowsets) asked before and after the
// fault.
constexpr const char* kRepository = R"(
lov FaultsLOV
connection-kind 3
connection-attributes Provider=SQLite;Server=faults
file faults.tmp
level FaultsLOV.Value
  name Value
  table Items
  sort 1
lov OtherLOV
connection-kind 3
connection-attributes Provider=SQLite;Server=faults
file other.tmp
level OtherLOV.Name
  name Name
  table Others
  sort 1
lov VaultLOV
connection-kind 3
connection-attributes Provider=SQLite;Server=vault
file vault.tmp
level VaultLOV.Value
  name Value
  table Items
  sort 1
lov ParamLOV
connection-kind 3
connection-attributes Provider=SQLite;Server=params
file params.tmp
level ParamLOV.Value
  name Value
  table Items
  sort 1
lov ScheduledLOV
connection-kind 3
connection-attributes Provider=SQLite;Server=faults
file scheduled.rpt
level ScheduledLOV.Value
  name Value
  table Items
  sort 1
instance ScheduledLOV.run
  parent ScheduledLOV
  status 1
  ended 2024-02-01T00:00:00Z
  file scheduled-run.rpt
  result Value
  row v1
  row v2
  row v3
  row v4
  row v5
  row v6
  row v7
)";

constexpr const char* kUser = "fault-user";

const std::vector<std::string> kValues = {"v1", "v2", "v3", "v4", "v5", "v6", "v7"};
const std::vector<std::string> kOtherValues = {"o1", "o2", "o3", "o4"};

// The servant calls of the other list's request, made before the fault in the same server.
constexpr int kOtherRequestCalls = 7;

enum class Fault { Killed, Hung, Failed, Null, Threw };

const char* faultName(Fault fault) {
    switch (fault) {
        case Fault::Killed:
            return "killed";
        case Fault::Hung:
            return "hung";
        case Fault::Failed:
            return "failed";
        case Fault::Null:
            return "null";
        case Fault::Threw:
            return "threw";
    }
    return "?";
}

// What a request ended with: GetValues' result, the records read, the failure of the read
// (S_OK when it ran to the end), the error texts and the fetch attempts.
struct Outcome {
    HRESULT values = S_OK;
    std::string valuesError;
    std::vector<std::string> records;
    HRESULT reading = S_OK;
    std::string readingError;
    int attempts = 0;
};

struct Read {
    std::vector<std::string> records;
    HRESULT hr = S_OK;
    std::string error;
};

// Every record a host reads with MoveNext, trying once more after a failure, as a host may
// (and reading on if that answers a record): the first failure is the read's.
Read readThrough(ITOVCursor* cursor) {
    Read read;
    bool retried = false;
    for (;;) {
        VARIANT_BOOL more = VARIANT_FALSE;
        const HRESULT hr = cursor->MoveNext(&more);
        if (FAILED(hr)) {
            if (read.hr == S_OK) {
                read.hr = hr;
                read.error = errorDescription();
            }
            if (retried) return read;
            retried = true;
            continue;
        }
        if (more == VARIANT_FALSE) return read;
        read.records.push_back(currentValue(cursor));
    }
}

// Records read before a failure: the first ones of the list, each once.
void expectFirstOnes(const Read& read, const std::vector<std::string>& values) {
    ASSERT_LE(read.records.size(), values.size());
    EXPECT_EQ(read.records, std::vector<std::string>(
                                values.begin(),
                                values.begin() + static_cast<std::ptrdiff_t>(read.records.size())));
    if (read.hr == S_OK) {
        EXPECT_EQ(read.records, values);
    } else {
        EXPECT_FALSE(read.error.empty());
    }
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class FaultTable : public NXValuesTest {
protected:
    void SetUp() override {
        NXValuesTest::SetUp();
        {
            enterprise::RepositoryWriter writer(repositoryFile());
            // The token as the data source sends it.
            writer.addLogonToken(std::u16string(testsupport::kSentinelTokenW) + u"SERVER");
            enterprise::loadDescription(writer, kRepository, "faults");
        }
        writeData();
        // The same data behind a logon.
        writeFile(root() / "servers.txt",
                  "repository " + repositoryFile().string() +
                      "\nrowset-size 3\nserver faults file=" + dataFile().string() +
                      "\nserver vault file=" + dataFile().string() + " user=" + kUser +
                      " password-sha256=" +
                      enterprise::detail::sha256Hex(testsupport::kSentinelPassword) +
                      "\nserver params file=" + (root() / "params.db").string() + "\n");
        m_servers.emplace("JAVASERVER_STANDIN_SERVERS", (root() / "servers.txt").string());
    }
    void TearDown() override {
        ::unsetenv("OVPAGESERVER_FAULT");
        NXValuesTest::TearDown();
    }

    ATL::CComPtr<ILOVDataSource> source(const char16_t* cuid) {
        ATL::CComObject<CNXLOVDataSource>* object = nullptr;
        EXPECT_EQ(ATL::CComObject<CNXLOVDataSource>::CreateInstance(&object), S_OK);
        ATL::CComPtr<ILOVDataSource> made(object);
        EXPECT_EQ(made->put_EnterpriseToken(ATL::CComBSTR(testsupport::kSentinelTokenW)), S_OK);
        EXPECT_EQ(made->put_Definition(ATL::CComVariant(cuid)), S_OK);
        return made;
    }

    // Every record of one request, with what it failed with; between is run after GetValues,
    // before the records are read.
    Outcome request(ILOVDataSource* source, const char16_t* field,
                    const std::function<void()>& between = {}) {
        Outcome outcome;
        const std::size_t lostBefore = occurrences(log(), kLost);
        ATL::CComPtr<ITOVCursor> cursor;
        outcome.values = source->GetValues(nullptr, namesOf({field}), &cursor);
        if (FAILED(outcome.values)) outcome.valuesError = errorDescription();
        outcome.attempts = 1 + static_cast<int>(occurrences(log(), kLost) - lostBefore);
        if (between) between();
        if (cursor) {
            Read read = readThrough(cursor);
            outcome.records = std::move(read.records);
            outcome.reading = read.hr;
            outcome.readingError = std::move(read.error);
        }
        return outcome;
    }

    // A request that served the whole list.
    void expectWhole(const Outcome& outcome, const std::vector<std::string>& values) {
        EXPECT_EQ(outcome.values, S_OK) << outcome.valuesError << "\n" << log() << trace();
        EXPECT_EQ(outcome.records, values);
        EXPECT_EQ(outcome.reading, S_OK) << outcome.readingError;
    }

    // After a fault: the same data source, then the other one (whose session the fault may
    // have taken), then a new data source of the list; released runs when the first is gone.
    void expectLaterRequestsWork(ATL::CComPtr<ILOVDataSource>& target, const char16_t* cuid,
                                 ILOVDataSource* other, const std::function<void()>& released) {
        expectWhole(request(target, u"Value"), kValues);
        target.Release();
        released();
        expectWhole(request(other, u"Name"), kOtherValues);
        expectWhole(request(source(cuid), u"Value"), kValues);
    }

    // The operations of the stand-in's call record in order, the launcher's included.
    std::vector<std::string> allCalls() const {
        std::vector<std::string> out;
        for (const auto& line : standinLog()) {
            if (!startsWith(line, "CALL ")) continue;
            const std::size_t op = line.find(' ', 5) + 1;
            out.push_back(line.substr(op, line.find(' ', op) - op));
        }
        return out;
    }

    std::filesystem::path dataFile() const { return root() / "data.db"; }
    std::string onceFile() const { return (root() / "once").string(); }

    static constexpr const char* kLost =
        "CNXLOVDataSource::GetValues() caught CORBA_COMM_FAILURE exception";

private:
    void writeData() {
        std::string sql = "CREATE TABLE Items (Value TEXT); CREATE TABLE Others (Name TEXT);";
        for (const std::string& v : kValues) sql += "INSERT INTO Items VALUES ('" + v + "');";
        for (const std::string& v : kOtherValues) sql += "INSERT INTO Others VALUES ('" + v + "');";
        writeSql(dataFile(), sql);
        // The same values of one kind, beside one of another; the kind is a parameter.
        sql =
            "CREATE TABLE Items (Value TEXT, Kind TEXT);"
            "CREATE TABLE ovlov_parameters (name TEXT, description TEXT, column_name TEXT);"
            "INSERT INTO ovlov_parameters VALUES ('Kind', 'Kind of the values', 'Kind');"
            "INSERT INTO Items VALUES ('x1', 'other');";
        for (const std::string& v : kValues)
            sql += "INSERT INTO Items VALUES ('" + v + "', 'one');";
        writeSql(root() / "params.db", sql);
    }
    static void writeSql(const std::filesystem::path& file, const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    std::optional<ScopedEnv> m_servers;
};

// The fixture of a table: a case whose server hangs gets a call time-out of one second (the
// ORB reads its time-outs when it starts: before the first request).
template <class Case>
class FaultCases : public FaultTable, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        FaultTable::SetUp();
        if (this->GetParam().fault == Fault::Hung)
            configtest::setRegistryString(HKEY_CURRENT_USER, u"Software\\Tolvane\\Suite 12.0\\VKQ",
                                          u"CallTimeout", u"1000");
    }
};

// ---- The Java-server path ----------------------------------------------------------------

// One row: the call of a clean request (its index in the call record of a request that is
// the first of its process, then the release), the fault, and what the request ends with.
struct JavaCase {
    int index;
    const char* call;
    const char* what;
    Fault fault;
    HRESULT values = S_OK;        // GetValues' result
    int attempts = 1;             // the fetch attempts GetValues made
    HRESULT reading = S_OK;       // the read's failure, S_OK when every record came
    std::size_t recordsRead = 7;  // records read before the read failed
    const char* error = "";       // how the error text of a failure begins
    // Records that the other list's cursor, opened before the fault, reads after it (the
    // rest of the four, when fewer, fail clearly).
    std::size_t otherRecords = 4;
};

std::ostream& operator<<(std::ostream& out, const JavaCase& c) {
    return out << c.index << " " << c.call << " " << faultName(c.fault);
}

// The servant calls 3 to 9 are made again on a new servant session (of a new server after a
// kill, of the same one after a hang: the launcher finds it still answering); a hang in the
// launcher's set-up is waited out by its next try; a server killed in the launcher's set-up
// fails the start (the launcher does not launch twice for one start); a refill that finds
// the server gone, or hung after handing out its rowset, fails the read after the records of
// the rowsets before it, and a host's next move answers that failure again. The other list's
// cursor refills from the server its session is on: after a kill that server is gone, and
// the read fails after the first rowset; after a hang it still answers.
const JavaCase kJavaCases[] = {
    {1, "ping", "the launcher's first call to a new server", Fault::Killed, E_FAIL, 1, S_OK, 0,
     "startJavaServer Fail to start Java Server", 0},
    {1, "ping", "the launcher's first call to a new server", Fault::Hung, S_OK, 1, S_OK, 7, "", 0},
    {2, "initSession", "the launcher's session with the server", Fault::Killed, E_FAIL, 1, S_OK, 0,
     "startJavaServer Fail to start Java Server", 0},
    {2, "initSession", "the launcher's session with the server", Fault::Hung, S_OK, 1, S_OK, 7, "",
     0},
    {3, "initializationEx", "the servant session", Fault::Killed, S_OK, 2, S_OK, 7, "", 3},
    {3, "initializationEx", "the servant session", Fault::Hung, S_OK, 2, S_OK, 7, ""},
    {4, "getDbSchema", "the list's database", Fault::Killed, S_OK, 2, S_OK, 7, "", 3},
    {4, "getDbSchema", "the list's database", Fault::Hung, S_OK, 2, S_OK, 7, ""},
    {5, "getConnectionInfosForMissingInfo", "logons still missing", Fault::Killed, S_OK, 2, S_OK, 7,
     "", 3},
    {5, "getConnectionInfosForMissingInfo", "logons still missing", Fault::Hung, S_OK, 2, S_OK, 7,
     ""},
    {6, "getParamsForMissingInfo", "parameters still missing", Fault::Killed, S_OK, 2, S_OK, 7, "",
     3},
    {6, "getParamsForMissingInfo", "parameters still missing", Fault::Hung, S_OK, 2, S_OK, 7, ""},
    {7, "setMaximumRecords", "the LOV maximum", Fault::Killed, S_OK, 2, S_OK, 7, "", 3},
    {7, "setMaximumRecords", "the LOV maximum", Fault::Hung, S_OK, 2, S_OK, 7, ""},
    {8, "createRowsets", "the rowsets of the group paths", Fault::Killed, S_OK, 2, S_OK, 7, "", 3},
    {8, "createRowsets", "the rowsets of the group paths", Fault::Hung, S_OK, 2, S_OK, 7, ""},
    {9, "getNextRowset", "the first rowset, inside GetValues", Fault::Killed, S_OK, 2, S_OK, 7, "",
     3},
    {9, "getNextRowset", "the first rowset, inside GetValues", Fault::Hung, S_OK, 2, S_OK, 7, ""},
    {10, "getNextRowset", "the second rowset, a refill in MoveNext", Fault::Killed, S_OK, 1,
     E_UNEXPECTED, 3, "getNextRowset  COMM_FAILURE"},
    {10, "getNextRowset", "the second rowset, a refill in MoveNext", Fault::Hung, S_OK, 1,
     E_UNEXPECTED, 3, "getNextRowset  TIMEOUT"},
    {11, "getNextRowset", "the third rowset, a refill in MoveNext", Fault::Killed, S_OK, 1,
     E_UNEXPECTED, 6, "getNextRowset  COMM_FAILURE"},
    {11, "getNextRowset", "the third rowset, a refill in MoveNext", Fault::Hung, S_OK, 1,
     E_UNEXPECTED, 6, "getNextRowset  TIMEOUT"},
    {12, "terminationEx", "the data source's release", Fault::Killed, S_OK, 1, S_OK, 7, ""},
    {12, "terminationEx", "the data source's release", Fault::Hung, S_OK, 1, S_OK, 7, ""},
};

class JavaServerFaults : public FaultCases<JavaCase> {
protected:
    // The script that puts the fault at the call: the launcher's calls and terminationEx by
    // their operation, the servant's calls of the request by their number in the server.
    std::string faultScript(const JavaCase& c) const {
        const bool hung = c.fault == Fault::Hung;
        std::string text = "once " + onceFile() + "\n";
        if (c.index <= 2 || c.index == 12) return text + c.call + (hung ? " hang\n" : " crash\n");
        // (The other list's refill comes before the request's own.)
        return text + (hung ? "hang-at " : "exit-at ") +
               std::to_string(kOtherRequestCalls + c.index - 2 + (c.index >= 10 ? 1 : 0)) + "\n";
    }
};

TEST_F(FaultTable, ACleanRequestMakesTheCallsOfTheTable) {
    ATL::CComPtr<ILOVDataSource> other = source(u"OtherLOV");
    ATL::CComPtr<ITOVCursor> otherCursor;
    ASSERT_EQ(other->GetValues(nullptr, namesOf({u"Name"}), &otherCursor), S_OK) << log();
    std::vector<std::string> calls = allCalls();
    ASSERT_EQ(calls.size(), 2u + kOtherRequestCalls);

    ATL::CComPtr<ILOVDataSource> target = source(u"FaultsLOV");
    expectWhole(request(target, u"Value"), kValues);
    // The launcher's two calls of the first request in the process, the request's own calls,
    // and the release's.
    const std::vector<std::string> all = allCalls();
    std::vector<std::string> made(calls.begin(), calls.begin() + 2);
    made.insert(made.end(), all.begin() + static_cast<std::ptrdiff_t>(calls.size()), all.end());
    target.Release();
    made.push_back(allCalls().back());
    std::vector<std::string> table;
    for (const JavaCase& c : kJavaCases)
        if (static_cast<int>(table.size()) < c.index) table.push_back(c.call);
    EXPECT_EQ(made, table);
    EXPECT_EQ(readAll(otherCursor), kOtherValues);
}

TEST_P(JavaServerFaults, RecoversOrFailsClearlyAndLaterRequestsWork) {
    const JavaCase& c = GetParam();
    script(faultScript(c));
    // The other list's session is opened before the fault (for the launcher's calls the
    // request under test must be the first of the process: the other list comes after).
    // Its cursor, holding the first of its two rowsets, is read after the fault.
    ATL::CComPtr<ILOVDataSource> other = source(u"OtherLOV");
    ATL::CComPtr<ITOVCursor> otherCursor;
    if (c.index > 2) {
        ASSERT_EQ(other->GetValues(nullptr, namesOf({u"Name"}), &otherCursor), S_OK) << log();
    }

    // The other list's cursor is read while the request's own still holds its first rowset:
    // it gives its own records, or fails clearly, never another session's.
    ATL::CComPtr<ILOVDataSource> target = source(u"FaultsLOV");
    const Outcome outcome = request(target, u"Value", [&] {
        if (!otherCursor) return;
        const Read read = readThrough(otherCursor);
        expectFirstOnes(read, kOtherValues);
        EXPECT_EQ(read.records.size(), c.otherRecords) << read.error;
        otherCursor.Release();
    });
    EXPECT_EQ(outcome.values, c.values) << outcome.valuesError << "\n" << log();
    EXPECT_EQ(outcome.attempts, c.attempts);
    EXPECT_EQ(outcome.reading, c.reading) << outcome.readingError;
    EXPECT_EQ(outcome.records.size(), c.recordsRead);
    EXPECT_EQ(
        (FAILED(outcome.values) ? outcome.valuesError : outcome.readingError).rfind(c.error, 0),
        0u);

    // Recovered: every record once, in order; failed: a clear code and text, and the records
    // read before the failure are the first ones, each once.
    if (SUCCEEDED(outcome.values)) {
        expectFirstOnes({outcome.records, outcome.reading, outcome.readingError}, kValues);
    } else {
        EXPECT_TRUE(outcome.records.empty());
        EXPECT_NE(outcome.valuesError, "(none)");
    }

    const char* released = "CNXLOVDataSource::FinalRelease() caught CORBA_COMM_FAILURE exception";
    expectLaterRequestsWork(target, u"FaultsLOV", other, [&] {
        EXPECT_EQ(log().find(released) != std::string::npos, c.index == 12);
    });
}

std::string javaCaseName(const testing::TestParamInfo<JavaCase>& info) {
    return "Call" + std::to_string(info.param.index) + "_" + info.param.call + "_" +
           faultName(info.param.fault);
}

INSTANTIATE_TEST_SUITE_P(Table, JavaServerFaults, testing::ValuesIn(kJavaCases), javaCaseName);

// A request that answers a logon, or a parameter, makes one call more after the question of
// what is still missing: the answer goes to the new session as well.
struct AnswerCase {
    const char* call;
    const char16_t* list;
    Fault fault;
};

class AnswerFaults : public FaultCases<AnswerCase> {
protected:
    // The host's answers: the logon's user and password, or the parameter's value.
    static void answer(IPromptGroup* group, bool logon) {
        const auto put = [&](LONG index, const std::u16string& value) {
            ASSERT_EQ(mitest::promptAt(group, index)
                          ->put_Values(mitest::valueList({mitest::discreteValue(value)})),
                      S_OK);
        };
        if (!logon) return put(0, u"one");
        put(3, testsupport::widen(kUser));
        put(4, testsupport::kSentinelPasswordW);
    }
};

TEST_P(AnswerFaults, TheAnswerReachesTheNewSession) {
    const AnswerCase& c = GetParam();
    script("once " + onceFile() + "\n" + c.call +
           (c.fault == Fault::Hung ? " hang\n" : " crash\n"));
    ATL::CComPtr<ILOVDataSource> target = source(c.list);
    EXPECT_EQ(request(target, u"Value").values, LOV_E_MISSING_INFO) << log();
    ATL::CComPtr<IPromptGroups> groups;
    ASSERT_EQ(target->GetMissingInfo(&groups), S_OK);
    ASSERT_EQ(mitest::countOf(groups), 1);
    answer(mitest::groupAt(groups, 0), std::string(c.call).find("Connection") != std::string::npos);
    ASSERT_EQ(target->SetMissingInfo(groups), S_OK);

    const Outcome outcome = request(target, u"Value");
    EXPECT_EQ(outcome.values, S_OK) << outcome.valuesError << "\n" << log();
    EXPECT_EQ(outcome.attempts, 2);
    EXPECT_EQ(outcome.records, kValues);
    EXPECT_EQ(calls(c.call).size(), 2u);
    ATL::CComPtr<ILOVDataSource> other = source(u"OtherLOV");
    expectLaterRequestsWork(target, u"FaultsLOV", other, [] {});
}

const AnswerCase kAnswerCases[] = {
    {"putConnectionInfosForMissingInfo", u"VaultLOV", Fault::Killed},
    {"putConnectionInfosForMissingInfo", u"VaultLOV", Fault::Hung},
    {"putParamValuesForMissingInfo", u"ParamLOV", Fault::Killed},
    {"putParamValuesForMissingInfo", u"ParamLOV", Fault::Hung},
};

INSTANTIATE_TEST_SUITE_P(Table, AnswerFaults, testing::ValuesIn(kAnswerCases),
                         [](const testing::TestParamInfo<AnswerCase>& info) {
                             return std::string(info.param.call) + "_" +
                                    faultName(info.param.fault);
                         });

// ---- The page-server path ----------------------------------------------------------------

struct PageCase {
    int index;
    const char* step;
    const char* what;
    Fault fault;
    HRESULT values;     // GetValues' result
    bool javaServer;    // the values came through the Java server
    const char* error;  // the error text of a failure
};

std::ostream& operator<<(std::ostream& out, const PageCase& c) {
    return out << c.index << " " << c.step << " " << faultName(c.fault);
}

// A missing data interface sends the request to the Java server (which serves the same
// values); the maximum's result and an empty answer to a question are not looked at; every
// other fault fails the request with its code and a text that names the step (a fault of the
// rowset cursor with the record store's text, which reads it).
const PageCase kPageCases[] = {
    {1, "GetService", "the session's \"WQReportFactory\" service", Fault::Failed, kInjected, false,
     "Page server: GetService failed."},
    {1, "GetService", "the session's \"WQReportFactory\" service", Fault::Null, E_UNEXPECTED, false,
     "GetService WQReportFactory is no report factory"},
    {1, "GetService", "the session's \"WQReportFactory\" service", Fault::Threw, E_FAIL, false,
     "GetValues unknown exception"},
    {2, "OpenDocument", "the stored result opened as a document", Fault::Failed, kInjected, false,
     "Page server: OpenDocument failed."},
    {2, "OpenDocument", "the stored result opened as a document", Fault::Null, E_POINTER, false,
     "OpenDocument no document"},
    {2, "OpenDocument", "the stored result opened as a document", Fault::Threw, E_FAIL, false,
     "GetValues unknown exception"},
    {3, "DataInterface", "the document's data interface", Fault::Failed, S_OK, true, ""},
    {3, "DataInterface", "the document's data interface", Fault::Null, S_OK, true, ""},
    {3, "DataInterface", "the document's data interface", Fault::Threw, E_FAIL, false,
     "GetValues unknown exception"},
    {4, "SetMaximumRecords", "the LOV maximum (its result is not looked at)", Fault::Failed, S_OK,
     false, ""},
    {4, "SetMaximumRecords", "the LOV maximum (its result is not looked at)", Fault::Threw, E_FAIL,
     false, "GetValues unknown exception"},
    {5, "IWQMissingInfo", "the document's missing-information interface", Fault::Failed,
     E_UNEXPECTED, false, "IWQMissingInfo not offered by the document"},
    {5, "IWQMissingInfo", "the document's missing-information interface", Fault::Null, E_UNEXPECTED,
     false, "IWQMissingInfo not offered by the document"},
    {5, "IWQMissingInfo", "the document's missing-information interface", Fault::Threw, E_FAIL,
     false, "GetValues unknown exception"},
    {6, "GetMissingParameters", "parameters still missing", Fault::Failed, kInjected, false,
     "Page server: GetMissingParameters failed."},
    {6, "GetMissingParameters", "parameters still missing", Fault::Null, S_OK, false, ""},
    {6, "GetMissingParameters", "parameters still missing", Fault::Threw, E_FAIL, false,
     "GetValues unknown exception"},
    {7, "GetMissingConnections", "logons still missing", Fault::Failed, kInjected, false,
     "Page server: GetMissingConnections failed."},
    {7, "GetMissingConnections", "logons still missing", Fault::Null, S_OK, false, ""},
    {7, "GetMissingConnections", "logons still missing", Fault::Threw, E_FAIL, false,
     "GetValues unknown exception"},
    {8, "createRowsetCursor", "the rowset of the group path", Fault::Failed, kInjected, false,
     "Page server: createRowsetCursor failed."},
    {8, "createRowsetCursor", "the rowset of the group path", Fault::Null, E_POINTER, false,
     "createRowsetCursor no rowset cursor"},
    {8, "createRowsetCursor", "the rowset of the group path", Fault::Threw, E_FAIL, false,
     "GetValues unknown exception"},
    {9, "rowset", "the rowset cursor's records, read into the data source's", Fault::Failed,
     kInjected, false, "The operation failed."},
    {9, "rowset", "the rowset cursor's records, read into the data source's", Fault::Null,
     E_UNEXPECTED, false, "A cursor gave no record."},
    {9, "rowset", "the rowset cursor's records, read into the data source's", Fault::Threw,
     E_UNEXPECTED, false, "Unexpected failure."},
};

class PageServerFaults : public FaultCases<PageCase> {
protected:
    static std::string faultSetting(const PageCase& c) {
        std::string fault = "throw";
        if (c.fault == Fault::Null) fault = "null";
        if (c.fault == Fault::Failed) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(kInjected));
            fault = code;
        }
        return std::string(c.step) + " " + fault;
    }
};

TEST_P(PageServerFaults, RecoversOrFailsClearlyAndLaterRequestsWork) {
    const PageCase& c = GetParam();
    ATL::CComPtr<ILOVDataSource> other = source(u"OtherLOV");
    expectWhole(request(other, u"Name"), kOtherValues);

    ATL::CComPtr<ILOVDataSource> target = source(u"ScheduledLOV");
    ::setenv("OVPAGESERVER_FAULT", faultSetting(c).c_str(), 1);
    const std::size_t javaCalls = allCalls().size();
    const Outcome outcome = request(target, u"Value");
    ::unsetenv("OVPAGESERVER_FAULT");
    const bool fellThrough = allCalls().size() > javaCalls;
    EXPECT_EQ(outcome.values, c.values) << outcome.valuesError << "\n" << trace();
    EXPECT_EQ(fellThrough, c.javaServer);
    EXPECT_EQ(outcome.valuesError, c.error);
    if (SUCCEEDED(outcome.values)) {
        EXPECT_EQ(outcome.records, kValues);
        EXPECT_EQ(outcome.reading, S_OK);
    } else {
        EXPECT_TRUE(outcome.records.empty());
    }

    expectLaterRequestsWork(target, u"ScheduledLOV", other, [] {});
}

std::string pageCaseName(const testing::TestParamInfo<PageCase>& info) {
    return "Step" + std::to_string(info.param.index) + "_" + info.param.step + "_" +
           faultName(info.param.fault);
}

INSTANTIATE_TEST_SUITE_P(Table, PageServerFaults, testing::ValuesIn(kPageCases), pageCaseName);

}  // namespace
