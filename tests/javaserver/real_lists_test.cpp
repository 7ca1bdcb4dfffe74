// The stand-in's real-list mode across the process boundary: a raw ORB client calls its ovlov
// operations as the NX data source does, with report-model objects written and read by the
// serializer component, against a real repository store and real SQLite data files.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KTIjavaserver.hh"
#include "atl/atlbase.h"
#include "enterprise/repository_description.h"
#include "enterprise/repository_setting.h"
#include "enterprise/repository_writer.h"
#include "orb/orb.h"
#include "orb/wide_text.h"
#include "reportmodel_test_server.h"
#include "sentinel.h"
#include "server_list.h"
#include "sha256.h"
#include "test_support.h"
#include "vevid/swcharstring.h"
#include "win32/process.h"
#include "win32/text.h"
#include "wire_objects.h"

namespace {

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CComQIPtr;
using ATL::CComVariant;
using KTI::KTIovlov::ErrorInfo_var;
using KTI::KTIovlov::SeqOctet;
using KTI::KTIovlov::SeqOctet_var;
using KTI::KTIovlov::SeqXMLGroupPaths;
using standin::Octets;

// The suite's token as the data source sends it (with "SERVER" appended).
const std::string kTokenText = std::string(testsupport::kSentinelToken) + "SERVER";
// Points into kTokenText, which is defined above it in the same file and so is initialised first,
// and which is never changed afterwards.
const char* const kToken = kTokenText.c_str();
// The password that the server "vault" requires, the suite's with a letter outside ASCII and
// SQL after it; its digest is what the settings hold.
const std::u16string kVaultPasswordText =
    std::u16string(testsupport::kSentinelPasswordW) + u"\u00e9'; DROP TABLE Places; --";
const char16_t* const kVaultPassword = kVaultPasswordText.c_str();

// Changes ASCII letters and the one accented letter of the vault password, where subtracting 0x20
// also works: U+00E9 becomes U+00C9. Other characters stay as they are.
std::u16string upperCase(std::u16string text) {
    for (char16_t& c : text) {
        if ((c >= u'a' && c <= u'z') || c == u'\u00e9') c = static_cast<char16_t>(c - 0x20);
    }
    return text;
}

// Three lists: places on an open server, the same table on a server that wants a logon, and
// a list whose data declares a parameter. One description field's name needs quoting.
const std::string kRepository = "token " + kTokenText + R"(
lov Places
connection-kind 3
connection-attributes Provider=SQLite;Server=geo;Database=places
level Places.Country
  name Country
  table Places
  sort 1
  describe Places.CountryCode
    name CountryCode
    table Places
level Places.Region
  name Region
  table Places
  sort 2
  describe Places.RegionCode
    name RegionCode
    table Places
  describe Places.Note
    name Note"; DROP TABLE Places; --
    table Places
level Places.City
  name City
  table Places
  describe Places.Population
    name Population
    table Places
    type 4
lov Vault
connection-attributes Provider=SQLite;Database=vault
level Vault.Country
  name Country
  table Places
  sort 1
lov Words
connection-attributes Provider=SQLite;Server=lang
level Words.Word
  name Word
  table Words
  sort 1
instance Places.instance
  parent Places
  status 1
  ended 2024-05-01T10:00:00Z
)";

struct Place {
    const char* country;
    const char* code;
    const char* region;
    const char* regionCode;
    const char* city;
    int population;
};

// The four French rows repeat their country and two share a region, so the lists show whether
// values come out distinct: four countries, and three regions under France. The last country is a
// text that would widen a filter if it were pasted into SQL.
const Place kPlaces[] = {
    {"France", "FR", "Bretagne", "BRE", "Rennes", 220000},
    {"France", "FR", "Bretagne", "BRE", "Brest", 140000},
    {"France", "FR", "Normandie", "NOR", "Rouen", 110000},
    {"France", "FR", "Alsace", "ALS", "Strasbourg", 290000},
    {"Germany", "DE", "Bayern", "BY", "Munich", 1500000},
    {"Austria", "AT", "Tirol", "TIR", "Innsbruck", 130000},
    {"France' OR '1'='1", "XX", "Nowhere", "NO", "Nothing", 1},
};

// The assertion leaves only this function; a caller goes on to its next statement unless it checks
// for the failure itself.
void exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "") << " in " << sql;
}

void writePlaces(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The column is really named Note"; DROP TABLE Places; -- and the doubled quote is how SQL
    // writes a quote inside a quoted name. The repository description above uses the same name
    // undoubled.
    exec(db,
         "CREATE TABLE Places (Country TEXT, CountryCode TEXT, Region TEXT, RegionCode TEXT, "
         "\"Note\"\"; DROP TABLE Places; --\" TEXT, City TEXT, Population INTEGER)");
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO Places VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)", -1,
                                 &insert, nullptr),
              SQLITE_OK);
    for (const Place& p : kPlaces) {
        const char* texts[] = {p.country, p.code, p.region, p.regionCode, "n", p.city};
        // Parameters count from 1, so the six texts take 1 to 6 and the population 7.
        // SQLITE_STATIC makes SQLite keep the pointers without copying, which holds here because
        // they lead to string literals.
        for (int i = 0; i < 6; ++i) sqlite3_bind_text(insert, i + 1, texts[i], -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 7, p.population);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        // A stepped statement has to be reset before new values can be bound for the next row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

void writeWords(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    exec(db, "CREATE TABLE Words (Word TEXT, Language TEXT)");
    exec(db, "INSERT INTO Words VALUES ('Haus', 'de'), ('Baum', 'de'), ('house', 'en')");
    // This table is how a data file declares a parameter: its name, its description and the column
    // it filters. Its presence makes the server ask for a value before it lists any words.
    exec(db, "CREATE TABLE ovlov_parameters (name TEXT, description TEXT, column_name TEXT)");
    exec(db,
         "INSERT INTO ovlov_parameters VALUES ('Language', 'Language of the words', "
         "'Language')");
    sqlite3_close(db);
}

// The digest that the settings hold, made as the stand-in makes it.
std::string sha256Hex(const std::u16string& text) {
    // The digest is taken over the UTF-8 bytes, so the accented letter of the vault password
    // enters it as two bytes.
    return enterprise::detail::sha256Hex(win32::toUtf8(text));
}

std::string utf8(BSTR b) {
    // A null BSTR is a valid empty string. The length comes from the BSTR itself, so a zero
    // character inside does not cut the text.
    return b ? win32::toUtf8(std::u16string(b, SysStringLen(b))) : "";
}

std::string cellText(const VARIANT& v) {
    CComVariant copy;
    // Tested before the conversion, which would turn an empty variant into an empty text and hide
    // the difference between no value and "". A value that cannot become text, such as a null one,
    // gives "<?>".
    if (v.vt == VT_EMPTY) return "<empty>";
    if (FAILED(VariantChangeType(&copy, &v, 0, VT_BSTR))) return "<?>";
    return utf8(copy.bstrVal);
}

// Copies the octets, so the result stays valid after the _var that holds the sequence is reused or
// destroyed.
Octets bytes(const SeqOctet& s) {
    return Octets(s.get_buffer(), s.get_buffer() + s.length());
}

// The caller owns the new sequence; the callers here hand it straight to a SeqOctet_var, which
// deletes it.
SeqOctet* sequence(const Octets& o) {
    auto* s = new SeqOctet;
    s->length(static_cast<CORBA::ULong>(o.size()));
    for (std::size_t i = 0; i < o.size(); ++i) (*s)[static_cast<CORBA::ULong>(i)] = o[i];
    return s;
}

// Turns received octets back into an object and asks it for the interface I. An object of another
// kind is reported as a failure of the test, and the result is then null.
template <class I>
CComPtr<I> read(const Octets& octets) {
    CComQIPtr<I> object(standin::deserializeObject(octets).p);
    EXPECT_TRUE(object);
    return CComPtr<I>(object.p);
}

// What the client received for one request.
struct Fetch {
    // Holds what createRowsets returned, and errCode what its error info said. The rows and both
    // counters are filled only when this is 0.
    CORBA::Long result = 0;
    CORBA::Long errCode = 0;
    std::string message;
    std::vector<std::string> rows;  // values joined by "|"
    int rowsets = 0;
    int batches = 0;
};

class RealLists : public testing::Test {
protected:
    void SetUp() override {
        // S_OK, and not merely success, is demanded: a second initialisation on the same thread
        // gives S_FALSE, which would mean that an earlier test had not undone its own.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ASSERT_EQ(reportmodeltest::registerServers(), S_OK);
        // An assertion that fails inside writeData() only ends writeData(), so the check here
        // stops the set-up too. The files have to be complete before start(), because the server
        // is given them at its launch.
        ASSERT_NO_FATAL_FAILURE(writeData());
        start();
        int argc = 0;
        m_orb = orb::CORBA_ORB_init(argc, nullptr, "", "4.2");
        CORBA::Object_var object = m_orb->string_to_object(m_ior.c_str());
        // The same reference serves two interfaces: here it is narrowed to the list service, in
        // TearDown() to the server object that can be shut down.
        m_lov = KTI::KTIovlov::ovlov::_narrow(object);
        ASSERT_FALSE(CORBA::is_nil(m_lov));
    }

    // The repository, its setting, the data files and the server list.
    virtual void writeData() {
        const auto repo = m_dir.path() / "repository.db";
        {
            // The inner block ends the writer before the path is published and before another
            // process opens the repository.
            enterprise::RepositoryWriter writer(repo);
            enterprise::loadDescription(writer, kRepository, "test");
        }
        // The server list written below names no repository, so this setting of the current user
        // is how the launched server finds it.
        ASSERT_EQ(
            enterprise::writeRepositoryPath(HKEY_CURRENT_USER, win32::fromUtf8(repo.string())),
            ERROR_SUCCESS);
        writePlaces(m_dir.path() / "places.db");
        writeWords(m_dir.path() / "words.db");
        const std::string digest = sha256Hex(kVaultPassword);
        ASSERT_EQ(digest.size(), 64u);
        // Small sizes make the splitting visible: four records come in two rowsets and four
        // batches. VAULT and geo share one data file and differ only in the logon. The Vault list
        // gives no Server, so its Database=vault has to match this entry, whatever the case. The
        // temporary stream closes the file at the end of the statement.
        std::ofstream(m_dir.path() / "servers.txt")
            << "# the test's servers\n"
               "rowset-size 2\nbatch-size 1\n"
               "server geo file=places.db\n"
               "server VAULT file=places.db user=ana password-sha256="
            << digest << "\nserver lang file=words.db\n";
    }

    void TearDown() override {
        if (!CORBA::is_nil(m_lov)) {
            // The server may be gone already, as after a scripted crash. The exception is
            // swallowed, and the wait for the process below decides how it ended.
            try {
                CORBA::Object_var object = m_orb->string_to_object(m_ior.c_str());
                KTI::KTIjavaserver::JavaServer_var server =
                    KTI::KTIjavaserver::JavaServer::_narrow(object);
                server->shutdownServer();
            } catch (const CORBA::Exception&) {
            }
        }
        // The object reference is given up before the ORB it came from.
        m_lov = KTI::KTIovlov::ovlov::_nil();
        orb::OBRelease(m_orb);
        if (m_process.hProcess) {
            // Waits up to 20 seconds. A server that is still running then is a failure and is
            // ended by force, so that no process outlives the test.
            if (WaitForSingleObject(m_process.hProcess, 20000) != WAIT_OBJECT_0) {
                ADD_FAILURE() << "the stand-in did not end";
                // With a script the exit code is not looked at, since the script may make the
                // server crash on purpose.
                TerminateProcess(m_process.hProcess, 1);
            } else if (m_script.empty()) {
                // It ended cleanly (in the sanitizer build: without leaks).
                DWORD code = STILL_ACTIVE;
                GetExitCodeProcess(m_process.hProcess, &code);
                EXPECT_EQ(code, 0u) << log();
            }
            // CreateProcessW hands out a process handle and a thread handle, and the caller has to
            // close both.
            CloseHandle(m_process.hProcess);
            CloseHandle(m_process.hThread);
        }
        CoUninitialize();
    }

    void start() {
        const std::string ior = (m_dir.path() / (std::to_string(getpid()) + ".IOR")).string();
        // The child inherits these variables at its launch. They are removed again straight after
        // CreateProcessW, so that a script or server list of this test does not reach a process
        // started later.
        setenv("JAVASERVER_STANDIN_SERVERS", (m_dir.path() / "servers.txt").c_str(), 1);
        setenv("JAVASERVER_STANDIN_LOG", logFile().c_str(), 1);
        if (!m_script.empty()) {
            std::ofstream(m_dir.path() / "script.txt") << m_script;
            setenv("JAVASERVER_STANDIN_SCRIPT", (m_dir.path() / "script.txt").c_str(), 1);
        }
        // Kept in a variable of its own because CreateProcessW takes the command line as a
        // writable buffer.
        std::u16string line = win32::fromUtf8(std::string(OVLOV_STANDIN_JAVA_DIR) +
                                              "/java -DrefFile=" + ior + " Main");
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &m_process));
        unsetenv("JAVASERVER_STANDIN_SERVERS");
        unsetenv("JAVASERVER_STANDIN_LOG");
        unsetenv("JAVASERVER_STANDIN_SCRIPT");
        // The file appears whole once the server listens (or never, when it ended).
        while (!std::filesystem::exists(ior)) {
            // The exit code is read in each round: a server that ended without writing its file
            // fails the test with its log instead of leaving the loop waiting for good.
            DWORD code = STILL_ACTIVE;
            ASSERT_TRUE(GetExitCodeProcess(m_process.hProcess, &code));
            ASSERT_EQ(code, STILL_ACTIVE) << log();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::ifstream(ior) >> m_ior;
    }

    std::string logFile() const { return (m_dir.path() / "standin.log").string(); }
    std::string log() const {
        std::ifstream in(logFile());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Opens a session on the list with this identifier and returns one number: the handle when the
    // call succeeded, otherwise its negative result. Callers therefore only test for a value of at
    // least 0. The server's error text is copied out when a string is passed for it.
    CORBA::Long open(const char16_t* cuid, const char* token = kToken,
                     std::string* message = nullptr) {
        // Each _var takes over the duplicated string and frees it at the end.
        CORBA::WString_var t = orb::wstringDup(win32::fromUtf8(token));
        CORBA::WString_var c = orb::wstringDup(cuid);
        CORBA::WString_var name = orb::wstringDup(u"ovlov");
        CORBA::Long handle = -1;
        ErrorInfo_var err;
        const CORBA::Long result = m_lov->initializationEx(t, c, name, handle, err.out());
        if (message) *message = orb::toSWCharString(err->errmsg.in()).toUtf8();
        return result < 0 ? result : handle;
    }

    // The client's rowset metadata: the named fields of the served database, by alias.
    Octets rowsetMeta(CORBA::Long handle, const std::vector<std::u16string>& names) {
        SeqOctet_var schema;
        ErrorInfo_var err;
        EXPECT_EQ(m_lov->getDbSchema(handle, schema.out(), err.out()), 0);
        // The fields that go into the request are objects from the served schema itself, so the
        // request carries them with their full description and not only their names.
        auto database = read<ITOVDatabase>(bytes(schema.in()));
        CComPtr<ITOVTables> tables;
        database->get_Tables(&tables);
        auto requested = reportmodeltest::create<ITOVFields>(CLSID_TOVFields);
        // The names form the outer loop, so the requested fields keep the caller's order, and the
        // columns of each row follow it: Country, CountryCode gives "France|FR".
        for (const std::u16string& name : names) {
            LONG count = 0;
            tables->get_Count(&count);
            for (LONG t = 0; t < count; ++t) {
                CComPtr<ITOVTable> table;
                tables->get_Item(t, &table);
                CComPtr<ITOVFields> fields;
                table->get_Fields(&fields);
                LONG n = 0;
                fields->get_Count(&n);
                for (LONG i = 0; i < n; ++i) {
                    CComPtr<ITOVField> field;
                    fields->get_Item(i, &field);
                    CComBSTR fieldName;
                    field->get_Name(&fieldName);
                    // A name that occurs in no table adds nothing, and a name that occurs in
                    // several tables adds a field for each.
                    if (utf8(fieldName) == win32::toUtf8(name)) requested->Add(field);
                }
            }
        }
        auto meta = reportmodeltest::create<ITOVRowsetMetadata>(CLSID_TOVRowsetMetadata);
        meta->put_Fields(requested);
        return standin::serializeObject(meta);
    }

    // Each element has the form Field[value], one for each level above the wanted one, from the
    // top down. An empty list asks for the first level.
    static Octets groupPath(const std::vector<std::u16string>& elements) {
        auto path = reportmodeltest::create<ITOVGroupPath>(CLSID_TOVGroupPath);
        for (const std::u16string& e : elements) path->Add(CComVariant(e.c_str()));
        return standin::serializeObject(path);
    }

    // One request: createRowsets with one group path, then every rowset while more follow.
    Fetch fetch(CORBA::Long handle, const std::vector<std::u16string>& names,
                const std::vector<std::u16string>& path, CORBA::Long maximum = 0) {
        Fetch f;
        ErrorInfo_var err;
        // With 0 the call is left out, and the session's limit stays as it is.
        if (maximum > 0) {
            EXPECT_EQ(m_lov->setMaximumRecords(handle, maximum, err.out()), 0);
        }
        SeqXMLGroupPaths paths;
        paths.length(1);
        SeqOctet_var one = sequence(groupPath(path));
        // The assignment copies the octets into the sequence of paths; the _var still owns and
        // frees its own.
        paths[0] = one.in();
        SeqOctet_var meta = sequence(rowsetMeta(handle, names));
        f.result = m_lov->createRowsets(handle, paths, meta.in(), err.out());
        f.errCode = err->errCode;
        f.message = orb::toSWCharString(err->errmsg.in()).toUtf8();
        // On any other result there are no rowsets to fetch. The code and text are already stored,
        // so a test can check a request for a logon or a parameter as well as a refusal.
        if (f.result != 0) return f;
        // Starts as true so that one rowset is always asked for, even when the list turns out
        // empty; after that the server sets it. Four records at two a rowset make two rounds.
        for (CORBA::Boolean more = true; more;) {
            SeqOctet_var rowset;
            EXPECT_EQ(m_lov->getNextRowset(handle, rowset.out(), more, err.out()), 0);
            ++f.rowsets;
            auto rs = read<ITOVRecordBatches>(bytes(rowset.in()));
            CComPtr<ITOVIndexedCollection> batches;
            rs->get_Batches(&batches);
            LONG count = 0;
            batches->get_Count(&count);
            for (LONG b = 0; b < count; ++b) {
                ++f.batches;
                CComPtr<IUnknown> item;
                batches->get_Item(b, &item);
                CComQIPtr<ITOVRecordBatch> batch(item);
                CComPtr<ITOVRecords> records;
                batch->GetRecords(0, 0, &records);
                LONG n = 0;
                records->get_Count(&n);
                for (LONG r = 0; r < n; ++r) {
                    CComPtr<ITOVRecord> record;
                    records->get_Item(r, &record);
                    LONG values = 0;
                    record->get_Count(&values);
                    std::string row;
                    for (LONG v = 0; v < values; ++v) {
                        CComVariant value;
                        record->get_Item(v, &value);
                        // The separator goes before each value but the first, so a row of one
                        // column is just its value.
                        row += (v ? "|" : "") + cellText(value);
                    }
                    f.rows.push_back(row);
                }
            }
        }
        return f;
    }

    // The connection infos that the server misses, answered with this logon.
    int putLogon(CORBA::Long handle, const char16_t* user, const char16_t* password) {
        SeqOctet_var infos;
        ErrorInfo_var err;
        // Lists only what the server still lacks, so the number returned at the end also tells the
        // caller whether the last logon was accepted.
        EXPECT_EQ(m_lov->getConnectionInfosForMissingInfo(handle, infos.out(), err.out()), 0);
        auto collection = read<ITOVConnectionInfos>(bytes(infos.in()));
        LONG count = 0;
        collection->get_Count(&count);
        for (LONG i = 0; i < count; ++i) {
            CComPtr<ITOVConnectionInfo> info;
            collection->get_Item(i, &info);
            // The logon is set on the objects inside the collection, which is then serialized
            // whole and sent back as the answer.
            info->put_UserName(CComBSTR(user));
            info->put_Password(CComBSTR(password));
        }
        // When nothing is missing there is nothing to answer, and the call that sends the logon is
        // skipped.
        if (count > 0) {
            SeqOctet_var answer = sequence(standin::serializeObject(collection));
            EXPECT_EQ(m_lov->putConnectionInfosForMissingInfo(handle, answer.in(), err.out()), 0);
        }
        return static_cast<int>(count);
    }

    testsupport::TempDir m_dir;
    // Has to be set before SetUp() runs, because start() decides from it whether the server gets a
    // script.
    std::string m_script;  // a script beside the real lists, when not empty
    PROCESS_INFORMATION m_process{};
    std::string m_ior;
    // A plain pointer and not a _var, so TearDown() releases it by hand.
    CORBA::ORB_ptr m_orb = CORBA::ORB::_nil();
    KTI::KTIovlov::ovlov_var m_lov;
};

TEST_F(RealLists, TwoLevelsWithAPathFilterSortOrderAndRowsetsOfTheGivenSize) {
    const CORBA::Long handle = open(u"Places");
    ASSERT_GE(handle, 0);
    // Level 1, ascending, with its description; the quote-laden country is a value like any.
    Fetch countries = fetch(handle, {u"Country", u"CountryCode"}, {});
    ASSERT_EQ(countries.result, 0) << countries.message;
    // The four French rows give one entry. "France" comes before the longer text that begins with
    // it.
    EXPECT_EQ(countries.rows, (std::vector<std::string>{"Austria|AT", "France|FR",
                                                        "France' OR '1'='1|XX", "Germany|DE"}));
    EXPECT_EQ(countries.rowsets, 2);  // two records a rowset
    EXPECT_EQ(countries.batches, 4);  // one record a batch

    // Level 2 under France, descending, with two description fields (one needs quoting).
    Fetch regions = fetch(handle, {u"Region", u"RegionCode", u"Note\"; DROP TABLE Places; --"},
                          {u"Country[France]"});
    ASSERT_EQ(regions.result, 0) << regions.message;
    // The repository gives Region sort 2, which is descending. Bretagne has two rows in the data
    // and appears once; three records then need two rowsets, the second with one record.
    EXPECT_EQ(regions.rows,
              (std::vector<std::string>{"Normandie|NOR|n", "Bretagne|BRE|n", "Alsace|ALS|n"}));
    EXPECT_EQ(regions.rowsets, 2);

    // Level 3 below two levels, unsorted, with an integer description.
    Fetch cities =
        fetch(handle, {u"City", u"Population"}, {u"Country[France]", u"Region[Bretagne]"});
    ASSERT_EQ(cities.result, 0) << cities.message;
    // City has no sort entry, so the order is that of the inserted rows: Rennes before Brest,
    // which an ascending sort would turn round.
    EXPECT_EQ(cities.rows, (std::vector<std::string>{"Rennes|220000", "Brest|140000"}));
    EXPECT_EQ(cities.rowsets, 1);

    // An instance of the list names the list too.
    EXPECT_GE(open(u"Places.instance"), 0);
}

TEST_F(RealLists, TheMaximumCutsTheValues) {
    const CORBA::Long handle = open(u"Places");
    // There are four countries. A maximum of 3 gives rowsets of two and one, 4 is reached exactly,
    // and 10 is more than there is and changes nothing.
    struct Case {
        CORBA::Long maximum;
        std::size_t rows;
        int rowsets;
    } cases[] = {{1, 1, 1}, {3, 3, 2}, {4, 4, 2}, {10, 4, 2}};
    for (const Case& c : cases) {
        Fetch f = fetch(handle, {u"Country"}, {}, c.maximum);
        EXPECT_EQ(f.rows.size(), c.rows) << c.maximum;
        EXPECT_EQ(f.rowsets, c.rowsets) << c.maximum;
        if (!f.rows.empty()) {
            // The limit cuts the sorted list, so the first value is the same whatever the maximum.
            EXPECT_EQ(f.rows.front(), "Austria");
        }
    }
}

TEST_F(RealLists, ValuesAndNamesThatLookLikeSqlStayData) {
    const CORBA::Long handle = open(u"Places");
    // A value that would widen the filter if pasted matches only itself.
    Fetch quoted = fetch(handle, {u"Region"}, {u"Country[France' OR '1'='1]"});
    // Pasted between quotes the value would read Country = 'France' OR '1'='1' and match every
    // row. As a bound value it matches the one row that holds this text.
    ASSERT_EQ(quoted.result, 0) << quoted.message;
    EXPECT_EQ(quoted.rows, (std::vector<std::string>{"Nowhere"}));
    Fetch none = fetch(handle, {u"Region"}, {u"Country[x' OR 1=1 --]"});
    // A value that matches nothing is no error: the request succeeds with no rows, unlike an
    // unknown field name, which is refused below.
    EXPECT_EQ(none.result, 0);
    EXPECT_TRUE(none.rows.empty());
    // A name in the path or the request that is no field of the list is refused.
    for (const std::u16string& element :
         {std::u16string(u"Country\" OR 1=1 --[France]"), std::u16string(u"[France]"),
          std::u16string(u"Country]France[")}) {
        // The three elements carry SQL inside the field name, no field name at all, and the
        // brackets the wrong way round.
        Fetch refused = fetch(handle, {u"Region"}, {element});
        EXPECT_EQ(refused.result, -1) << win32::toUtf8(element);
        EXPECT_EQ(refused.errCode, -1);
    }
    // Only the level's field and its description fields are read.
    for (const std::u16string& other : {std::u16string(u"City"), std::u16string(u"RegionCode")}) {
        // Both names exist in the served table but belong elsewhere: City is a level of its own,
        // and RegionCode describes Region.
        Fetch refused = fetch(handle, {u"Country", other}, {});
        EXPECT_EQ(refused.result, -1) << win32::toUtf8(other);
        EXPECT_NE(refused.message.find("is no field of the level Country"), std::string::npos)
            << refused.message;
    }
    // The table is intact after all of it.
    Fetch again = fetch(handle, {u"Country"}, {});
    EXPECT_EQ(again.rows.size(), 4u);
}

TEST_F(RealLists, MissingLogonIsAnsweredWith4097UntilTheRightLogon) {
    const CORBA::Long handle = open(u"Vault");
    ASSERT_GE(handle, 0);
    Fetch first = fetch(handle, {u"Country"}, {});
    // Not a failure like -1: the session stays open, and the same request succeeds once the logon
    // has been supplied.
    EXPECT_EQ(first.result, 4097);
    EXPECT_EQ(first.errCode, 4097);
    EXPECT_NE(first.message.find("VAULT"), std::string::npos) << first.message;

    // The last of the wrong passwords differs from the right one only in the case of its letters,
    // so passwords are compared exactly, while server names are not.
    for (const std::u16string& wrong :
         {std::u16string(), std::u16string(testsupport::kSentinelOtherPasswordW),
          upperCase(kVaultPasswordText)}) {
        // Handing in a wrong logon raises no error by itself. It shows in the next request, which
        // answers 4097 again, and in the entry that is still listed as missing.
        EXPECT_EQ(putLogon(handle, u"ana", wrong.c_str()), 1);
        EXPECT_EQ(fetch(handle, {u"Country"}, {}).result, 4097);
    }
    // The right password under another user name is refused as well.
    EXPECT_EQ(putLogon(handle, u"bob", kVaultPassword), 1);
    EXPECT_EQ(fetch(handle, {u"Country"}, {}).result, 4097);

    EXPECT_EQ(putLogon(handle, u"ana", kVaultPassword), 1);
    EXPECT_EQ(putLogon(handle, u"ana", kVaultPassword), 0);  // nothing is missing any more
    Fetch values = fetch(handle, {u"Country"}, {});
    ASSERT_EQ(values.result, 0) << values.message;
    EXPECT_EQ(values.rows.size(), 4u);

    // The call log has the answers only as length and hash, never the password.
    const std::string text = log();
    // Shows first that the call was logged at all; without it, finding no secret in the log would
    // prove nothing.
    EXPECT_NE(text.find("putConnectionInfosForMissingInfo"), std::string::npos);
    // "DROP TABLE" is the tail of the vault password, so a part of it is searched for as well as
    // the whole. The message gives only the length of a secret that was found, not its text.
    for (const std::string& secret :
         {std::string(testsupport::kSentinelPassword),
          std::string(testsupport::kSentinelOtherPassword), std::string("DROP TABLE"),
          win32::toUtf8(upperCase(testsupport::kSentinelPasswordW))})
        EXPECT_EQ(text.find(secret), std::string::npos) << "secret " << secret.size();
    EXPECT_EQ(text.find(kToken), std::string::npos);
}

TEST_F(RealLists, ADeclaredParameterIsAnsweredWith4098UntilItHasAValue) {
    const CORBA::Long handle = open(u"Words");
    ASSERT_GE(handle, 0);
    Fetch first = fetch(handle, {u"Word"}, {});
    // The words are held back until the parameter has a value, in the way that 4097 holds them
    // back for a logon.
    EXPECT_EQ(first.result, 4098);
    EXPECT_EQ(first.errCode, 4098);

    ErrorInfo_var err;
    SeqOctet_var params;
    ASSERT_EQ(m_lov->getParamsForMissingInfo(handle, params.out(), err.out()), 0);
    auto fields = read<ITOVFields>(bytes(params.in()));
    LONG count = 0;
    fields->get_Count(&count);
    ASSERT_EQ(count, 1);
    CComPtr<ITOVField> field;
    fields->get_Item(0, &field);
    // The collection holds general fields; only one that also offers the parameter interface can
    // take values.
    CComQIPtr<ITOVParameterField> parameter(field);
    ASSERT_TRUE(parameter);
    CComBSTR name;
    parameter->get_Name(&name);
    EXPECT_EQ(utf8(name), "Language");

    CComPtr<ITOVValues> values;
    parameter->get_CurrentValues(&values);
    auto value =
        reportmodeltest::create<ITOVParameterDiscreteValue>(CLSID_TOVParameterDiscreteValue);
    value->put_Value(CComVariant(u"de"));
    // The value is added to the parameter's own collection, and the parameter sits inside fields,
    // so serializing fields below sends the value along.
    values->Add(value);
    SeqOctet_var answer = sequence(standin::serializeObject(fields));
    ASSERT_EQ(m_lov->putParamValuesForMissingInfo(handle, answer.in(), err.out()), 0);

    Fetch words = fetch(handle, {u"Word"}, {});
    ASSERT_EQ(words.result, 0) << words.message;
    // With Language set to de, two of the three words remain. They come sorted, although Haus was
    // inserted first.
    EXPECT_EQ(words.rows, (std::vector<std::string>{"Baum", "Haus"}));
    SeqOctet_var none;
    ASSERT_EQ(m_lov->getParamsForMissingInfo(handle, none.out(), err.out()), 0);
    // Asking again after the answer still succeeds and still gives a readable collection.
    EXPECT_EQ(read<ITOVFields>(bytes(none.in())).p != nullptr, true);
}

TEST_F(RealLists, UnknownTokenListOrSessionFailsWithItsText) {
    std::string message;
    // The string built here lives until the end of the whole expression, long enough for the call
    // that uses its pointer.
    EXPECT_EQ(open(u"Places", (std::string(testsupport::kSentinelOtherToken) + "SERVER").c_str(),
                   &message),
              -1);
    EXPECT_EQ(message, "the logon token is not known");
    EXPECT_EQ(open(u"NoSuchList", kToken, &message), -1);
    EXPECT_EQ(message, "the repository has no list of values NoSuchList");
    SeqOctet_var schema;
    ErrorInfo_var err;
    // A handle that no session has: the call fails with a result and an error code, not with an
    // exception.
    EXPECT_EQ(m_lov->getDbSchema(4711, schema.out(), err.out()), -1);
    EXPECT_EQ(err->errCode, -1);
    const CORBA::Long handle = open(u"Places");
    EXPECT_EQ(m_lov->terminationEx(handle, err.out()), 0);
    // The first call ended the session, so the same handle is now as unknown as one that was never
    // given out.
    EXPECT_EQ(m_lov->terminationEx(handle, err.out()), -1);
}

// The demo's own files: its repository description, its data made by ovstandin-data from
// its SQL, and its server list, as the demo puts them together.
class DemoLists : public RealLists {
protected:
    // SetUp() calls this through the virtual function, so launch, connection and shutdown stay
    // those of the base class and only the files differ.
    void writeData() override {
        const std::filesystem::path scripts = OVLOV_SOURCE_DIR "/scripts";
        const auto repo = m_dir.path() / "repository.db";
        {
            enterprise::RepositoryWriter writer(repo);
            enterprise::loadDescriptionFile(writer, scripts / "demo-repository.txt");
            // open() logs on with the suite's token, which the demo's description does not
            // contain; without this line the session would be refused.
            writer.addLogonToken(win32::fromUtf8(kTokenText));  // the suite's next to the demo's
        }
        ASSERT_EQ(
            enterprise::writeRepositoryPath(HKEY_CURRENT_USER, win32::fromUtf8(repo.string())),
            ERROR_SUCCESS);
        const std::string make = std::string(OVLOV_STANDIN_DATA_TOOL) + " " +
                                 (m_dir.path() / "places.db").string() + " " +
                                 (scripts / "demo-places.sql").string();
        // The tool's exit status is checked here, so that missing data stops the set-up and does
        // not show up later as an empty list.
        ASSERT_EQ(std::system(make.c_str()), 0);
        // Copied under the name that start() passes to the server. The relative file names in it
        // are resolved in the temporary folder, where the data was just made.
        std::filesystem::copy_file(scripts / "demo-servers.txt", m_dir.path() / "servers.txt");
    }
};

TEST_F(DemoLists, TheDemoListServesItsLevels) {
    const CORBA::Long handle = open(u"DemoPlacesLOV");
    ASSERT_GE(handle, 0);
    Fetch countries = fetch(handle, {u"Country", u"CountryCode"}, {});
    ASSERT_EQ(countries.result, 0) << countries.message;
    EXPECT_EQ(countries.rows,
              (std::vector<std::string>{"France|FR", "Germany|DE", "Italy|IT", "Spain|ES"}));
    Fetch cities = fetch(handle, {u"City", u"PostalCode", u"Population"},
                         {u"Country[Germany]", u"Region[Bayern]"});
    ASSERT_EQ(cities.result, 0) << cities.message;
    // The names are compared as UTF-8, so the umlauts have to survive the way from the SQL file
    // through the database and the wire.
    EXPECT_EQ(cities.rows,
              (std::vector<std::string>{"München|80331|1512491", "Nürnberg|90402|523026"}));
}

// The script's faults still apply beside the real lists: the second rowset never comes.
class RealListsWithAScript : public RealLists {
protected:
    void SetUp() override {
        // One line for each call: the first getNextRowset runs normally, and the second crashes
        // the server. The script is set before the base SetUp(), which launches the process.
        m_script = "getNextRowset\ngetNextRowset crash\n";
        RealLists::SetUp();
    }
};

TEST_F(RealListsWithAScript, ItsCrashEndsTheServerMidRequest) {
    const CORBA::Long handle = open(u"Places");
    ASSERT_GE(handle, 0);
    // Four countries at two a rowset need a second call, and that one loses its server. The ORB
    // reports the broken connection as a system exception.
    EXPECT_THROW(fetch(handle, {u"Country"}, {}), CORBA::SystemException);
    EXPECT_NE(log().find("EXIT crash getNextRowset"), std::string::npos) << log();
}

TEST(StandInServerList, ReadsItsEntriesAndNamesABadLine) {
    standin::ServerList list;
    std::string error;
    ASSERT_TRUE(
        standin::ServerList::parse("# servers\nrepository repo.db\nrowset-size 5\nbatch-size 2\n"
                                   "server geo file=/data/places.db\n"
                                   "server Vault file=v.db user=ana password-sha256=" +
                                       std::string(64, 'A') + "\n",
                                   "/etc/lists", list, error))
        << error;
    // Relative names are resolved against the folder given to parse(), so repo.db becomes
    // /etc/lists/repo.db.
    EXPECT_EQ(list.repository->string(), "/etc/lists/repo.db");
    EXPECT_EQ(list.rowsetSize, 5u);
    EXPECT_EQ(list.batchSize, 2u);
    ASSERT_NE(list.find("VAULT"), nullptr);
    EXPECT_EQ(list.find("vault")->file.string(), "/etc/lists/v.db");
    // The digest was given in capitals and is kept in small letters, so it can be compared
    // directly with one made by sha256Hex().
    EXPECT_EQ(list.find("vault")->passwordSha256, std::string(64, 'a'));
    EXPECT_FALSE(list.find("geo")->user);
    // In turn: a size of zero, a server without a file, a user without a digest, a digest that is
    // too short, an unknown key, an unknown word, and a name that the first line already uses.
    for (const char* bad : {"rowset-size 0", "server x", "server x file=a user=b",
                            "server x file=a password-sha256=12", "server x file=a colour=red",
                            "servers x", "server geo file=b"}) {
        EXPECT_FALSE(
            standin::ServerList::parse(std::string("server geo file=a\n") + bad, "/", list, error))
            << bad;
        EXPECT_EQ(error.rfind("server list line 2: ", 0), 0u) << error;
    }
}

}  // namespace
