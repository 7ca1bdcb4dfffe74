// The stand-in Java server: its script, its reading of the Java command line, and how its
// process ends by itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "call_log.h"
#include "options.h"
#include "script.h"
#include "sentinel.h"
#include "test_support.h"
#include "vevid/swcharstring.h"
#include "win32/process.h"

namespace {

using standin::ErrorNode;
using standin::Rule;
using standin::Script;

TEST(StandInScript, RulesOfAnOperationAreUsedInOrderAndTheLastStays) {
    Script script;
    std::string error;
    ASSERT_TRUE(
        Script::parse("# answers\n"
                      "getNextRowset result=1 more=1 out=\"a b\"\n"
                      "\n"
                      "getNextRowset result=2 outhex=00ff\n"
                      "createRowsets session=7 result=4098\n"
                      "createRowsets result=-1 delay=5\n",
                      script, error))
        << error;
    Rule first = script.next("getNextRowset", 1);
    EXPECT_EQ(first.result, 1);
    EXPECT_TRUE(first.more);
    ASSERT_TRUE(first.out);
    EXPECT_EQ(std::string(first.out->begin(), first.out->end()), "a b");
    Rule second = script.next("getNextRowset", 1);
    EXPECT_EQ(second.result, 2);
    EXPECT_EQ(*second.out, (std::vector<std::uint8_t>{0x00, 0xff}));
    EXPECT_EQ(script.next("getNextRowset", 1).result, 2);

    EXPECT_EQ(script.next("createRowsets", 3).result, -1);  // session 7's rule does not fit
    EXPECT_EQ(script.next("createRowsets", 7).result, 4098);
    EXPECT_EQ(script.next("createRowsets", 7).result, -1);
    EXPECT_EQ(script.next("createRowsets", 7).delayMs, 5u);

    Rule none = script.next("terminationEx", 1);  // no rule: the default answer
    EXPECT_EQ(none.result, 0);
    EXPECT_FALSE(none.out);
    EXPECT_FALSE(none.crash);
}

TEST(StandInScript, DirectivesAndAnErrorTree) {
    Script script;
    std::string error;
    ASSERT_TRUE(Script::parse(
        "ior dead\nexit-at 4\nhang-at 6\n"
        "terminationEx hang\n"
        "createRowsets err=4097:\"Anmeldung \\\"DB\\\" fehlt\"{-1:\"in\"{7},3:\"b\"} crash\n"
        "getNextRowset outsize=3\n"
        "ping raise=NO_PERMISSION\n",
        script, error))
        << error;
    EXPECT_EQ(script.iorMode(), standin::IorMode::Dead);
    EXPECT_EQ(script.exitAt(), 4u);
    EXPECT_EQ(script.hangAt(), 6u);
    EXPECT_TRUE(script.next("terminationEx", 1).hang);
    Rule rule = script.next("createRowsets", std::nullopt);
    EXPECT_TRUE(rule.crash);
    EXPECT_EQ(rule.err.code, 4097);
    EXPECT_EQ(rule.err.message, "Anmeldung \"DB\" fehlt");
    ASSERT_EQ(rule.err.children.size(), 2u);
    EXPECT_EQ(rule.err.children[0].code, -1);
    ASSERT_EQ(rule.err.children[0].children.size(), 1u);
    EXPECT_EQ(rule.err.children[0].children[0].code, 7);
    EXPECT_EQ(rule.err.children[0].children[0].message, "");
    EXPECT_EQ(rule.err.children[1].message, "b");
    EXPECT_EQ(*script.next("getNextRowset", 1).out, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(script.next("ping", std::nullopt).raise, "NO_PERMISSION");
}

TEST(StandInScript, TextThatIsNoScriptNamesItsLine) {
    for (const char* text : {"getNextRowset more=2", "getNextRowset result=x", "ior maybe",
                             "exit-at 0", "hang-at -1", "createRowsets err=1:\"open", "getNextRowset out=\"a",
                             "createRowsets err=1{2", "get-Next result=1", "getNextRowset bogus=1",
                             "getNextRowset outhex=abc", "ping raise=TRANSIENT"}) {
        Script script;
        std::string error;
        EXPECT_FALSE(Script::parse(std::string("ping\n") + text + "\n", script, error)) << text;
        EXPECT_EQ(error.rfind("script line 2: ", 0), 0u) << error;
    }
}

// Found by fuzzing: forty short lines asked for 64 MB each. A script holds 64 MB of octets
// in all, and the line that goes beyond is named.
TEST(StandInScript, OctetsOfAllRulesAreBounded) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "ping outsize=67108864\n";
    Script script;
    std::string error;
    EXPECT_FALSE(Script::parse(text, script, error));
    EXPECT_EQ(error.rfind("script line 2: ", 0), 0u) << error;
    EXPECT_FALSE(Script::parse("ping outsize=67108865\n", script, error));
    EXPECT_TRUE(Script::parse("ping outsize=67108863\nping outhex=00\n", script, error)) << error;
}

TEST(StandInOptions, ReadsWhatTheLauncherPassesAndSkipsJvmOptions) {
    standin::Options options;
    ASSERT_TRUE(standin::parseOptions(
        {"-Da=1", "-Xms32000000", "-classpath", "x.jar:y.jar", "-DrefFile=/tmp/ior/4321.IOR",
         "-DjavaServerTimeout=1800", "-Dtolvane.enterprise.orb.port=4711", "com.tolvane.Main",
         "-DrefFile=/ignored"},
        options));
    EXPECT_EQ(options.refFile, "/tmp/ior/4321.IOR");
    EXPECT_EQ(options.serverTimeoutSeconds, 1800);
    EXPECT_EQ(options.mainClass, "com.tolvane.Main");
    EXPECT_EQ(options.hostPid, 4321);
    EXPECT_FALSE(standin::parseOptions({"-Xmx1", "Main"}, options));
}

TEST(StandInOptions, SecretValuesAreMaskedForTheRecord) {
    EXPECT_EQ(standin::maskSecretArgument(std::string("-Djavax.net.ssl.keyStorePassword=") +
                                          testsupport::kSentinelPassword),
              "-Djavax.net.ssl.keyStorePassword=****");
    EXPECT_EQ(standin::maskSecretArgument(std::string("-Dsso.Token=") +
                                          testsupport::kSentinelToken + "=x"),
              "-Dsso.Token=****");
    EXPECT_EQ(standin::maskSecretArgument("-Djavax.net.ssl.keyStore=/a/b"),
              "-Djavax.net.ssl.keyStore=/a/b");
    EXPECT_EQ(standin::maskSecretArgument("-Xmx64m"), "-Xmx64m");
}

// The stand-in run by hand, as the launcher runs it.
class StandInProcess : public testing::Test {
protected:
    // Starts it with these arguments after the program name; false when it cannot start.
    bool run(const std::string& arguments) {
        setenv("JAVASERVER_STANDIN_LOG", logFile().c_str(), 1);
        setenv("JAVASERVER_STANDIN_SCRIPT", scriptFile().c_str(), 1);
        std::ofstream(scriptFile()) << m_script;
        SWCharString line =
            SWCharString::fromUtf8(std::string(OVLOV_STANDIN_JAVA_DIR) + "/java " + arguments);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
        startup.wShowWindow = SW_HIDE;
        std::u16string modifiable = line.str();
        bool ok = CreateProcessW(nullptr, modifiable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &startup, &m_process) != FALSE;
        unsetenv("JAVASERVER_STANDIN_LOG");
        unsetenv("JAVASERVER_STANDIN_SCRIPT");
        return ok;
    }
    // The exit code once it has ended by itself, or STILL_ACTIVE.
    DWORD exitCode() {
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(m_process.hProcess, 20000) == WAIT_OBJECT_0)
            GetExitCodeProcess(m_process.hProcess, &code);
        return code;
    }
    void TearDown() override {
        if (m_process.hProcess) {
            TerminateProcess(m_process.hProcess, 1);  // only when a test failed to end it
            WaitForSingleObject(m_process.hProcess, 5000);
            CloseHandle(m_process.hProcess);
            CloseHandle(m_process.hThread);
        }
    }
    std::string log() const {
        std::ifstream in(logFile());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string lastLine() const {
        std::string text = log();
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text.substr(text.rfind('\n') + 1);
    }
    std::string logFile() const { return (m_dir.path() / "standin.log").string(); }
    std::string scriptFile() const { return (m_dir.path() / "script.txt").string(); }
    std::string iorFile(long pid) const {
        return (m_dir.path() / (std::to_string(pid) + ".IOR")).string();
    }

    testsupport::TempDir m_dir;
    std::string m_script;
    PROCESS_INFORMATION m_process{};
};

TEST_F(StandInProcess, EndsWhenIdlePastItsTimeOut) {
    ASSERT_TRUE(run("-Xms1 -DrefFile=" + iorFile(getpid()) + " -DjavaServerTimeout=1 Main"));
    EXPECT_EQ(exitCode(), 0u);
    EXPECT_EQ(lastLine(), "EXIT idle");
    // The reference appeared whole, and no temporary file is left beside it.
    std::ifstream in(iorFile(getpid()));
    std::string ior;
    in >> ior;
    EXPECT_EQ(ior.rfind("IOR:", 0), 0u);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        files += entry.path().extension() != ".txt" && entry.path().extension() != ".log";
    EXPECT_EQ(files, 1);
}

// A process id that no longer runs, standing for a host that has ended.
long goneProcessId() {
    PROCESS_INFORMATION gone{};
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::u16string line = u"true";
    EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &gone));
    WaitForSingleObject(gone.hProcess, 5000);
    CloseHandle(gone.hProcess);
    CloseHandle(gone.hThread);
    return static_cast<long>(gone.dwProcessId);
}

TEST_F(StandInProcess, EndsWhenItsHostIsGone) {
    ASSERT_TRUE(run("-DrefFile=" + iorFile(goneProcessId()) + " -DjavaServerTimeout=1800 Main"));
    EXPECT_EQ(exitCode(), 0u);
    EXPECT_EQ(lastLine(), "EXIT host gone");
}

TEST_F(StandInProcess, WithTheHostWatchOffOutlivesItsHost) {
    setenv("JAVASERVER_STANDIN_WATCH_HOST", "0", 1);
    const bool started =
        run("-DrefFile=" + iorFile(goneProcessId()) + " -DjavaServerTimeout=1 Main");
    unsetenv("JAVASERVER_STANDIN_WATCH_HOST");
    ASSERT_TRUE(started);
    EXPECT_EQ(exitCode(), 0u);
    EXPECT_EQ(lastLine(), "EXIT idle");
}

TEST_F(StandInProcess, RefusesAScriptItCannotRead) {
    m_script = "getNextRowset more=7\n";
    ASSERT_TRUE(run("-DrefFile=" + iorFile(getpid()) + " Main"));
    EXPECT_EQ(exitCode(), 2u);
    EXPECT_EQ(lastLine().rfind("EXIT bad script: script line 1", 0), 0u) << log();
    EXPECT_FALSE(std::filesystem::exists(iorFile(getpid())));
}

}  // namespace
