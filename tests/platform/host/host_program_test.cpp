// The host program end to end, as the demo runs it: ovlovhost in a process of its own creates
// the NX data source through activation, which starts the stand-in Java server through the
// launcher in its real-list mode over the demo's repository, data and server list; the host
// prints values, answers the "Logon:" group (from its options and answers file, or at a
// terminal with the password unechoed), saves the data source into a document and loads it
// back, and gives each failure its own exit status. It also makes the report data source over
// the same data from the demo's report definition, read by the report engine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sentinel.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// The source directory macro is a string literal, joined with "/scripts" at compile time.
const fs::path kScripts = OVLOV_SOURCE_DIR "/scripts";
// The sentinel secrets are given to the programs as real input and then searched for in their
// output, so they must be texts that would not turn up there by chance.
constexpr const char* kPassword = testsupport::kSentinelPassword;
constexpr const char* kToken = testsupport::kSentinelToken;
// The demo list's first level, as both data sources print it.
constexpr const char* kCountries =
    "Values of Country:\n"
    "  France  (Code: FR)\n"
    "  Germany  (Code: DE)\n"
    "  Italy  (Code: IT)\n"
    "  Spain  (Code: ES)\n"
    "4 values\n";

// A missing file reads as an empty string, so a check that some text is absent proves nothing
// unless the file is known to have content.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns nothing because a fatal ASSERT can only be used in a void function; it leaves this
// function alone, and the caller carries on. The mode counts only when the file is created, and
// the default keeps the secrets readable by their owner alone.
void writeFile(const fs::path& file, const std::string& text, mode_t mode = 0600) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0) << file;
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

// The text with its one occurrence of `what` replaced; a text without it fails the test.
std::string replaced(std::string text, const std::string& what, const std::string& with) {
    // Replaces the first match only. A demo script that no longer holds the expected text is
    // reported here, before it leads to a puzzling logon failure later.
    const std::size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// The status stays -1 when the program could not be started by fork or was ended by a signal, so
// it cannot be mistaken for an exit status, which is never negative.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a program with no terminal: its standard input empty, its outputs kept apart.
Outcome run(const fs::path& folder, const std::vector<std::string>& args) {
    // Both names are fixed and truncated by the next run in the same folder, so the texts are read
    // into the Outcome before returning.
    const fs::path out = folder / "stdout.txt", err = folder / "stderr.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Reading from here ends at once, so a program that tries to ask a question fails rather
        // than waiting for the test's own terminal.
        const int in = ::open("/dev/null", O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        // The pointers borrow from args, which lives until execv replaces the process, and execv
        // needs the closing null. If execv fails, the child leaves with 127 through _exit, so it
        // neither goes on running tests nor runs the parent's exit handlers.
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Outcome result;
    int status = 0;
    // Waiting comes before the files are read; otherwise the output could be incomplete.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    result.out = readFile(out);
    result.err = readFile(err);
    return result;
}

// Gives each test its own folder with a repository, data, a server list, a configuration and
// registered modules. The programs find these through environment variables, which they inherit
// from the test process.
class HostProgram : public testing::Test {
protected:
    // The variables are set before the first tool runs, since a child process gets the environment
    // as it is at the fork. A fatal failure here keeps the test body from running over a
    // half-built setup.
    void SetUp() override {
        ::chmod(dir().c_str(), 0700);
        fs::create_directories(dir() / "ior");
        ::setenv("OVLOV_REGISTRY_DIR", (dir() / "registry").c_str(), 1);
        ::setenv("JAVASERVER_STANDIN_SERVERS", (dir() / "servers.txt").c_str(), 1);
        ::setenv("OVREPORTENGINE_SERVERS", (dir() / "servers.txt").c_str(), 1);
        ::setenv("JAVASERVER_STANDIN_LOG", standinLog().c_str(), 1);
        ::setenv("OVConfig11", (dir() / "OVConfig.xml").c_str(), 1);
        ::unsetenv("JAVASERVER_STANDIN_SCRIPT");

        // The demo's repository and server list, with the suite's token and password.
        const std::string repository = (dir() / "repository.db").string();
        // The loaded description holds the suite's token instead of the demo's, so the same token
        // in the token file is accepted, and a leak of it can be searched for.
        writeFile(dir() / "repository.secret",
                  replaced(readFile(kScripts / "demo-repository.txt"), "demo-logon-token", kToken));
        // The description must be loaded before the next step selects the repository for use.
        ASSERT_EQ(
            run(dir(), {OVREPO_TOOL, "load", repository, (dir() / "repository.secret").string()})
                .status,
            0);
        ASSERT_EQ(run(dir(), {OVREPO_TOOL, "use", repository, "--user"}).status, 0);
        ASSERT_EQ(run(dir(), {OVSTANDIN_DATA_TOOL, (dir() / "places.db").string(),
                              (kScripts / "demo-places.sql").string()})
                      .status,
                  0);
        // The server list holds the digest of the accepted password, not the password itself.
        // Exchanging it makes kPassword the one the vault accepts; if the demo's password changes,
        // the digest searched for here must change with it.
        writeFile(dir() / "servers.txt",
                  replaced(readFile(kScripts / "demo-servers.txt"),
                           "41bd876b085d6031cb0e04de35b88d77f83a4ba39f879fee40805ac19e356023",
                           testsupport::kSentinelPasswordSha256));
        // Neighbouring literals are joined before + applies, so the macro must be a literal, while
        // the temporary folder, known only at run time, is added as a string.
        writeFile(dir() / "OVConfig.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration>\n"
                  "<Javaserver-configuration><DataDriverCommon>\n"
                  "<JavaDir>" OVLOV_STANDIN_JAVA_DIR
                  "</JavaDir>\n"
                  "<IORFileLocation>" +
                      (dir() / "ior").string() +
                      "</IORFileLocation>\n"
                      "</DataDriverCommon></Javaserver-configuration>\n</Configuration>\n");
        // The host creates its data sources by COM activation, so the modules have to be
        // registered before any test body runs.
        const Outcome registered =
            run(dir(), {OVREGSVR_TOOL, OVLOV_MODULE, OVENTERPRISE_MODULE, OVREPORTMODEL_MODULE,
                        OVREPORTENGINE_MODULE, OVPROMPT_MODULE, OVXMLSER_MODULE, MSXMLDOM_MODULE});
        ASSERT_EQ(registered.status, 0) << registered.err;
        writeFile(tokenFile(), std::string(kToken) + "\n");
        // The leading line is a comment, which the answers file may hold beside its Name=value
        // lines.
        writeFile(answersFile(), std::string("# the vault\nPassword=") + kPassword + "\n");
    }

    // Puts the host's path first, where run takes it both as the program to execute and as its
    // argv[0].
    Outcome host(std::vector<std::string> args) {
        args.insert(args.begin(), OVLOVHOST_TOOL);
        return run(dir(), args);
    }
    // Arguments for the list that needs no logon answers. What the caller adds goes after them, so
    // the first two stay the definition and its value.
    std::vector<std::string> places(std::vector<std::string> more = {}) const {
        std::vector<std::string> args{"--definition", "oxcuid:///DemoPlacesLOV", "--token-file",
                                      tokenFile().string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    // Arguments for the list that asks for a logon. The user name is answered but the password is
    // deliberately not, so each caller decides whether it comes from a file, from the terminal or
    // from nowhere.
    std::vector<std::string> vault(std::vector<std::string> more = {}) const {
        std::vector<std::string> args{"--definition", "oxcuid:///DemoVaultLOV",
                                      "--token-file", tokenFile().string(),
                                      "--answer",     "User Name=demo"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    const fs::path& dir() const { return m_dir.path(); }
    fs::path tokenFile() const { return dir() / "token.secret"; }
    fs::path answersFile() const { return dir() / "answers.secret"; }
    fs::path standinLog() const { return dir() / "standin.log"; }

private:
    testsupport::TempDir m_dir;
};

TEST_F(HostProgram, PrintsTheValuesOfEachLevelWithTheirDescriptions) {
    const Outcome countries = host(places({"--level", "Country"}));
    ASSERT_EQ(countries.status, 0) << countries.err;
    // The output is compared whole, so an extra line or a warning on standard output fails the
    // test as well.
    EXPECT_EQ(countries.out,
              std::string("Created OVLOV.NXLOVDataSource (Ovlov.NXLOVDataSource) by COM "
                          "activation\n") +
                  kCountries);
    // Each --choose fixes the value of a level above the one printed, and several are joined by
    // "and" in the heading. A value that matches nothing is no error: it prints "0 values" and
    // still ends with status 0.
    const struct {
        std::vector<std::string> args;
        std::string values;
    } cases[] = {
        {{"--level", "Region", "--choose", "Country=France"},
         "Values of Region where Country = France:\n"
         "  Bretagne  (Code: BRE)\n  Normandie  (Code: NOR)\n  Occitanie  (Code: OCC)\n"
         "3 values\n"},
        {{"--level", "City", "--choose", "Country=Germany", "--choose", "Region=Bayern"},
         "Values of City where Country = Germany and Region = Bayern:\n"
         "  München  (Postal code: 80331, Population: 1512491)\n"
         "  Nürnberg  (Postal code: 90402, Population: 523026)\n"
         "2 values\n"},
        {{"--level", "Region", "--choose", "Country=Nowhere"},
         "Values of Region where Country = Nowhere:\n0 values\n"},
    };
    for (const auto& c : cases) {
        const Outcome r = host(places(c.args));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.values), std::string::npos) << r.out;
    }
}

// The report data source over the demo's report definition: the same places through the
// report engine, its levels printed as the NX list's are; a line it cannot read fails with
// the file's line.
TEST_F(HostProgram, PrintsTheLevelsOfTheReportDataSourceOverTheDemoData) {
    // The path is kept as a string because the host repeats it in its first line, which is
    // compared exactly.
    const std::string definition = (kScripts / "demo-report.txt").string();
    const Outcome countries = host({"--report-definition", definition, "--level", "Country"});
    ASSERT_EQ(countries.status, 0) << countries.err;
    EXPECT_EQ(countries.out,
              "Created OVLOV.ReportLOVDataSource (ReportLOVDataSource) by COM activation over " +
                  definition + "\n" + kCountries);
    const Outcome regions = host(
        {"--report-definition", definition, "--level", "Region", "--choose", "Country=Germany"});
    ASSERT_EQ(regions.status, 0) << regions.err;
    EXPECT_NE(regions.out.find("Values of Region where Country = Germany:\n"
                               "  Bayern  (Code: BY)\n  Sachsen  (Code: SN)\n2 values\n"),
              std::string::npos)
        << regions.out;

    writeFile(dir() / "bad-report.txt", "table Places p places\nlevel Country Country\n");
    const Outcome bad =
        host({"--report-definition", (dir() / "bad-report.txt").string(), "--level", "Country"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("bad-report.txt:2: a field is written <alias>.<field>"),
              std::string::npos)
        << bad.err;
    // Saving is not offered together with a report definition; the combination gets status 2,
    // while the unreadable definition above gets 1.
    EXPECT_EQ(host({"--report-definition", definition, "--save", "x.xml"}).status, 2);
}

TEST_F(HostProgram, AnswersTheLogonGroupFromItsOptionsAndAnswersFile) {
    // The prompts are filled from three places: server and database by the data source itself, the
    // user name by the option, the password by the file. The output must say which of the last two
    // was used without showing the password.
    const Outcome r = host(vault({"--answers-file", answersFile().string(), "--level", "City",
                                  "--choose", "Country=Italy"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("The data source needs more information:\n"
                         "Logon:Driver Name=sqlite;Server Name=vault;Database Name=places; "
                         "(vault)\n"
                         "  Server Name: vault\n"
                         "  Database Name: places\n"
                         "  User Name: demo (from the options)\n"
                         "  Password: (not shown) (from the answers file)\n"),
              std::string::npos)
        << r.out;
    // Only Country is chosen and Region is left open, so a level can be listed even when one
    // between it and the choice has no value.
    EXPECT_NE(r.out.find("Values of City where Country = Italy:\n"
                         "  Firenze  (Population: 361619)\n"
                         "  Pisa  (Population: 89158)\n"
                         "  Torino  (Population: 848885)\n"
                         "3 values\n"),
              std::string::npos)
        << r.out;
    // The password is in no output and in no record of the stand-in.
    for (const std::string& text : {r.out, r.err, readFile(standinLog())})
        EXPECT_EQ(text.find(kPassword), std::string::npos);
    EXPECT_NE(readFile(standinLog()).find("putConnectionInfosForMissingInfo"), std::string::npos);
}

// At a terminal: the password asked unechoed; a refused one asked again there, the user name
// too, whatever the options gave.
TEST_F(HostProgram, AsksAtTheTerminalWithThePasswordUnechoed) {
    // forkpty gives the child a new terminal as its input, outputs and controlling terminal, and
    // the parent holds the other end in master. With plain pipes there would be no echo to switch
    // off.
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // No password is given here, so the host has to ask for it.
        const std::vector<std::string> args = vault({"--level", "Country"});
        std::vector<char*> argv{const_cast<char*>(OVLOVHOST_TOOL)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Reads what the terminal shows until it holds the text after the position given, or
    // (text empty) until the program closes it; false when nothing comes for a minute.
    std::string screen;
    // The starting position matters because the same prompt is shown twice: a search from 0 would
    // find the first "Password: " again and type the second answer too early.
    auto readUntil = [&](const std::string& text, std::size_t from) {
        while (text.empty() || screen.find(text, from) == std::string::npos) {
            pollfd p{master, POLLIN, 0};
            // The minute applies to each wait for new output, not to the whole dialogue.
            if (::poll(&p, 1, 60000) <= 0) return false;
            char buffer[512];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            // Once the child has closed the terminal, read gives 0 or an error. That is the
            // expected end when waiting for the close, and a failure when a text was still
            // awaited.
            if (n <= 0) return text.empty();
            screen.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    };
    // The first password is wrong on purpose. The refusal line has nothing typed and is just
    // waited for, which makes sure that the following prompts belong to the second round.
    const struct {
        const char* shown;
        std::string typed;
    } steps[] = {
        {"  Password: ", testsupport::kSentinelOtherPassword},
        {"The answers were refused; the data source asks again:", ""},
        {"  User Name", "demo"},
        {"  Password: ", kPassword},
    };
    bool ok = true;
    std::size_t from = 0;  // after what the last step saw
    for (const auto& step : steps) {
        ok = ok && readUntil(step.shown, from);
        if (!ok) break;
        // Moves past the text just seen, so the next step can match only what the terminal shows
        // after it.
        from = screen.find(step.shown, from) + std::strlen(step.shown);
        if (step.typed.empty()) continue;
        // The line break stands for the Enter key.
        const std::string line = step.typed + "\n";
        ok = ::write(master, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }
    const bool ended = ok && readUntil("", 0);
    // A host still waiting for input would never exit, and the waitpid below would block for good.
    if (!ended) ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(master);
    testsupport::keepOutput("terminal", screen);
    ASSERT_TRUE(ended) << screen;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
    EXPECT_NE(screen.find("Logon:Driver Name=sqlite;Server Name=vault"), std::string::npos);
    // The terminal turns each line feed into carriage return and line feed, hence \r\n here and
    // not the plain \n of the other tests.
    EXPECT_NE(screen.find("Values of Country:\r\n  France\r\n"), std::string::npos) << screen;
    // Both passwords went in through the terminal, so with echo on they would appear in what was
    // read back.
    EXPECT_EQ(screen.find(kPassword), std::string::npos) << screen;
    EXPECT_EQ(screen.find(testsupport::kSentinelOtherPassword), std::string::npos) << screen;
}

TEST_F(HostProgram, SavesTheDataSourceIntoADocumentAndLoadsItBack) {
    const fs::path document = dir() / "places.xml";
    // Without --level the host prints the schema, which is compared below with that of the loaded
    // document.
    const Outcome saved = host(places({"--save", document.string()}));
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_NE(saved.out.find("Saved the data source into " + document.string()), std::string::npos);
    const std::string text = readFile(document);
    EXPECT_EQ(text.find(kToken), std::string::npos) << text;
    // The token is absent in plain form, but its element, marked with an EncrAlgo attribute, must
    // still be there, since loading depends on it.
    EXPECT_NE(text.find("<EnterpriseToken EncrAlgo="), std::string::npos) << text;
    EXPECT_NE(text.find("DemoPlacesLOV"), std::string::npos) << text;
    struct stat st {};
    ASSERT_EQ(::stat(document.c_str(), &st), 0);
    // The mask keeps just the permission bits. The document carries a token, so only its owner may
    // read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The loaded source has its schema and its token: the schema reads the same, the values
    // come without a token file.
    const Outcome schema = host({"--load", document.string()});
    ASSERT_EQ(schema.status, 0) << schema.err;
    // The two runs differ before the schema, and the first also prints its "Saved" line after it,
    // so both are cut to the schema alone. If "Schema of" is missing, substr throws and the test
    // fails there.
    const std::string printed = saved.out.substr(saved.out.find("Schema of"));
    EXPECT_EQ(schema.out.substr(schema.out.find("Schema of")),
              printed.substr(0, printed.find("Saved")));
    // No --token-file is given, so these values can come only through the token kept in the
    // document.
    const Outcome values = host({"--load", document.string(), "--level", "City", "--choose",
                                 "Country=France", "--choose", "Region=Bretagne"});
    ASSERT_EQ(values.status, 0) << values.err;
    EXPECT_NE(values.out.find("  Brest  (Postal code: 29200, Population: 139926)\n"
                              "  Quimper  (Postal code: 29000, Population: 63283)\n"
                              "  Rennes  (Postal code: 35000, Population: 222485)\n"
                              "3 values\n"),
              std::string::npos)
        << values.out;

    // Well-formed XML with a different root and a file that does not exist both end with the
    // general status 1.
    writeFile(dir() / "not-a-source.xml", "<Other/>");
    EXPECT_EQ(host({"--load", (dir() / "not-a-source.xml").string()}).status, 1);
    EXPECT_EQ(host({"--load", (dir() / "missing.xml").string()}).status, 1);
}

TEST_F(HostProgram, EachFailureReadsAsAUserNeedsItWithItsOwnStatus) {
    // Both files have the right format and differ from the good ones only in the secret, so the
    // failures come from the refusal and not from reading them.
    writeFile(dir() / "wrong-token.secret", std::string(testsupport::kSentinelOtherToken) + "\n");
    writeFile(dir() / "wrong-answers.secret",
              std::string("Password=") + testsupport::kSentinelOtherPassword + "\n");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"--definition", "oxcuid:///NoSuchLOV", "--token-file", tokenFile().string(), "--level",
          "Country"},
         3,
         "ovlovhost: the repository has no list of values with the CUID \"NoSuchLOV\"\n"},
        {{"--definition", "NoSuchLOV", "--token-file", tokenFile().string()},
         3,
         "the CUID \"NoSuchLOV\""},
        {{"--definition", "DemoPlacesLOV", "--token-file", (dir() / "wrong-token.secret").string()},
         4,
         "ovlovhost: the repository refused the logon token: The logon token is not known to "
         "the repository.\n"},
        {vault({"--level", "Country"}), 5,
         "no answer for the prompt \"Password\" of \"Logon:Driver Name=sqlite;Server "
         "Name=vault;Database Name=places;\""},
        {vault({"--answers-file", (dir() / "wrong-answers.secret").string(), "--level", "Country"}),
         6, "ovlovhost: the answers were refused"},
        {vault({"--answer", std::string("Password=") + kPassword, "--level", "Country"}), 2,
         "never on the command line"},
        {places({"--level", "Continent"}), 2,
         "the list has no level \"Continent\" (its levels: Country, Region, City)"},
        {places({"--choose", "Country=France"}), 2, "usage:"},
        {{"--load", "a.xml", "--definition", "DemoPlacesLOV"}, 2, "usage:"},
        {places({"--answers-file", (dir() / "none").string(), "--level", "Country"}), 2,
         "cannot read the answers file"},
    };
    for (const auto& c : cases) {
        const Outcome r = host(c.args);
        // args[1] names the failing case; every case has at least two arguments, so the index is
        // valid.
        EXPECT_EQ(r.status, c.status) << c.args[1] << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // One case passes the password on the command line, and the message refusing it must not
        // repeat it.
        EXPECT_EQ(r.err.find(kPassword), std::string::npos);
    }
}

}  // namespace
