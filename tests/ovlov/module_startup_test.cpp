// The module's start-up and clean-up: the start-up setting "TVX_USE_KMNLOVSERVER", and the
// clean-up in its two forms with a Java server that the launcher started: both end the server,
// the detach form (process exit) releases the resource strings too.
#include <sys/wait.h>

#include <chrono>
#include <future>
#include <thread>

#include "../javadbdll/launcher_fixture.h"
#include "ovlov/ktiovlov.h"
#include "ovlov/module_lock.h"
#include "ovlov_module.h"

namespace {

using namespace launchertest;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct SettingCase {
    const char16_t* value;
    bool on;
};

const SettingCase kSettings[] = {
    {u"", false},      {u"0", false},     {u"00", false},
    {u"false", false}, {u"FALSE", false}, {u"no", false},
    {u"yes", false},   {u"1", true},      {u"42", true},
    {u"-1", true},     {u" 7 ", true},    {u"TRUE", true},
    {u"true", true},   {u"True", true},   {u"99999999999999999999", true},
};

TEST(UseKMNLOVServer, OnForANonZeroNumberOrTrue) {
    for (const SettingCase& c : kSettings)
        EXPECT_EQ(useKMNLOVServerSetting(c.value), c.on) << "\"" << narrow(c.value) << "\"";
}

// ovlovInitialize in a process of its own, with the variable as given (null: unset).
bool startUpWith(const char* value) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (value != nullptr)
            setenv("TVX_USE_KMNLOVSERVER", value, 1);
        else
            unsetenv("TVX_USE_KMNLOVSERVER");
        const int started = ovlovInitialize(nullptr);
        const bool ok = started == 1 && g_resDllManager != nullptr;
        _exit(ok ? (g_useKMNLOVServer ? 10 : 11) : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) >= 10) << (value ? value : "(unset)");
    return WIFEXITED(status) && WEXITSTATUS(status) == 10;
}

TEST(ModuleStartUp, ReadsTheSettingOnce) {
    EXPECT_FALSE(startUpWith(nullptr));
    EXPECT_FALSE(startUpWith(""));
    EXPECT_FALSE(startUpWith("0"));
    EXPECT_FALSE(startUpWith("false"));
    EXPECT_TRUE(startUpWith("1"));
    EXPECT_TRUE(startUpWith("42"));
    EXPECT_TRUE(startUpWith("TRUE"));
    EXPECT_TRUE(startUpWith("true"));
}

class ModuleCleanUp : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        ::setenv("OVLOV_VEVID_TRACE", traceFile().c_str(), 1);
        ASSERT_EQ(ovlovInitialize(nullptr), 1);
    }
    void TearDown() override {
        ::unsetenv("OVLOV_VEVID_TRACE");
        ovlovCleanUp(false);
        LauncherTest::TearDown();
    }

    // Starts the Java server into the module's proxy, as the Java-server path does.
    void startServer() {
        CJavaServer* launcher = CJavaServer::getJavaServer();
        ASSERT_NE(launcher, nullptr);
        CS_Lock lock(g_lovModuleLock);
        ASSERT_EQ(launcher->startJavaServer(&g_ktiOvLov, kImplementationClass, kServantName,
                                            u"ovlov.dll"),
                  1);
        g_javaServerStarted = true;
    }

    // Waits until the stand-in has written its exit line.
    bool serverExited() {
        for (int i = 0; i < 500; ++i) {
            for (const auto& line : standinLog())
                if (startsWith(line, "EXIT ")) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::filesystem::path traceFile() const { return root() / "trace.log"; }
};

TEST_F(ModuleCleanUp, ShutDownFormEndsTheJavaServerAndReleasesTheLauncher) {
    startServer();
    ovlovCleanUp(false);
    EXPECT_EQ(calls("shutdownServer").size(), 1u);
    EXPECT_TRUE(serverExited());
    EXPECT_TRUE(CORBA::is_nil(g_ktiOvLov.in()));
    EXPECT_EQ(g_javaServerSingleton.load(), nullptr);
    EXPECT_EQ(g_jtcInitialize, nullptr);
    EXPECT_FALSE(g_javaServerStarted);
    // The resource strings stay for the rest of the process.
    EXPECT_NE(g_resDllManager, nullptr);

    // A second shut-down finds no launcher and does nothing remote.
    ovlovCleanUp(false);
    EXPECT_EQ(calls("shutdownServer").size(), 1u);
    const std::string trace = readFile(traceFile());
    std::size_t ins = 0;
    for (std::size_t at = trace.find("NXLOV: ovlovCleanUp[IN]"); at != std::string::npos;
         at = trace.find("NXLOV: ovlovCleanUp[IN]", at + 1))
        ++ins;
    EXPECT_EQ(ins, 2u) << trace;
    EXPECT_TRUE(contains(trace, "NXLOV: ovlovCleanUp[OUT]"));
}

TEST_F(ModuleCleanUp, DetachFormEndsTheJavaServerAndReleasesTheResourceStrings) {
    startServer();
    ovlovCleanUp(true);
    EXPECT_EQ(calls("shutdownServer").size(), 1u);
    EXPECT_TRUE(serverExited());
    EXPECT_FALSE(g_javaServerStarted);
    EXPECT_TRUE(CORBA::is_nil(g_ktiOvLov.in()));
    EXPECT_EQ(g_javaServerSingleton.load(), nullptr);
    EXPECT_EQ(g_resDllManager, nullptr);
    ASSERT_EQ(ovlovInitialize(nullptr), 1);
}

TEST_F(ModuleCleanUp, DetachFormGivesUpOnAModuleLockHeldElsewhere) {
    // A start-up that still holds the lock on another thread when the process exits.
    std::promise<void> held;
    std::promise<void> release;
    std::thread holder([&] {
        CS_Lock lock(g_lovModuleLock);
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    ovlovCleanUp(true);
    release.set_value();
    holder.join();
    EXPECT_NE(g_resDllManager, nullptr);  // nothing was cleaned up
    EXPECT_TRUE(
        contains(readFile(traceFile()), "NXLOV: ovlovCleanUp skipped, the module is busy at exit"));
}

TEST_F(ModuleCleanUp, AServerThatIsGoneIsTracedAndTheCleanUpGoesOn) {
    startServer();
    CJavaServer* launcher = g_javaServerSingleton.load();
    ASSERT_NE(launcher, nullptr);
    ASSERT_TRUE(TerminateProcess(launcher->processInfo.hProcess, 9));
    WaitForSingleObject(launcher->processInfo.hProcess, 10000);
    ovlovCleanUp(false);
    EXPECT_TRUE(contains(log(), "ovlovCleanUp() caught ... from shutdowServer")) << log();
    EXPECT_TRUE(CORBA::is_nil(g_ktiOvLov.in()));
    EXPECT_EQ(g_javaServerSingleton.load(), nullptr);
}

TEST_F(ModuleCleanUp, WithoutAJavaServerNothingRemoteHappens) {
    ovlovCleanUp(true);
    EXPECT_EQ(g_resDllManager, nullptr);
    EXPECT_EQ(g_javaServerSingleton.load(), nullptr);
    EXPECT_TRUE(standinLog().empty());
    ASSERT_EQ(ovlovInitialize(nullptr), 1);
}

}  // namespace
