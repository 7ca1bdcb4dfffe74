// The launcher end to end: the real launcher starts the stand-in Java server as its Java
// runtime and connects to it through the IOR file.
#include <sys/stat.h>
#include <unistd.h>

#include "launcher_fixture.h"
#include "orb/orb.h"
#include "vevid/file_lock.h"

namespace {

using namespace launchertest;

TEST_F(LauncherTest, FirstStartLaunchesTheServerAndConnects) {
    ASSERT_EQ(start(), 1);
    ASSERT_FALSE(CORBA::is_nil(m_server));
    // Holds the process handle of the launched server, which shows that the connection came from a
    // launch and not from an IOR file that was already there.
    EXPECT_NE(CJavaServer::getJavaServer()->processInfo.hProcess, nullptr);
    EXPECT_TRUE(std::filesystem::exists(iorFile()));
    EXPECT_EQ(standinStarts(), 1);
    EXPECT_EQ(calls("ping").size(), 1u);
    EXPECT_EQ(calls("initSession"),
              std::vector<std::string>{
                  "implementationClass=\"com.tolvane.ovlov.KTIovlovImpl\" servantName=\"ovlov\""});
    // The lock of the start-up is gone with it; the lock file itself stays until a later
    // start-up clears it.
    EXPECT_TRUE(vevid::removeFileIfUnlocked(SWCharString::fromUtf8(lockFile().string())));
}

TEST_F(LauncherTest, SecondStartReusesTheRunningServer) {
    ASSERT_EQ(start(), 1);
    const DWORD pid = CJavaServer::getJavaServer()->processInfo.dwProcessId;
    ASSERT_EQ(start(), 1);
    EXPECT_EQ(standinStarts(), 1);
    EXPECT_EQ(CJavaServer::getJavaServer()->processInfo.dwProcessId, pid);
    // The stale-file probe and the reuse each prove the server again.
    EXPECT_EQ(calls("ping").size(), 3u);
    // Three is one proof from the launch plus two from the second start, the probe and the reuse;
    // the ping count above adds up in the same way.
    EXPECT_EQ(calls("initSession").size(), 3u);
    // Each start-up replaced the ORB reference of the one before.
    EXPECT_EQ(orb::orbReferenceCount(), 1u);
}

TEST_F(LauncherTest, ShutdownServerEndsTheProcessAndALaterStartLaunchesAgain) {
    ASSERT_EQ(start(), 1);
    m_server->shutdownServer();
    // Waiting for the exit comes first, because the last line of the log is the EXIT line only
    // once the process has ended.
    EXPECT_EQ(waitForServerExit(), 0u);
    EXPECT_EQ(standinLog().back(), "EXIT shutdownServer");
    // Its IOR file stays behind and leads nowhere: the probe deletes it, a launch follows.
    ASSERT_TRUE(std::filesystem::exists(iorFile()));
    ASSERT_EQ(start(), 1);
    EXPECT_EQ(standinStarts(), 2);
}

struct IorFailure {
    const char* name;
    const char* script;
    const char* message;
    const char* startupTimeout;  // seconds, each a short pause here
};

// GoogleTest finds this function by argument-dependent lookup and prints the row's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const IorFailure& value, std::ostream* out) {
    *out << value.name;
}

class LauncherIorFailure : public LauncherTest, public testing::WithParamInterface<IorFailure> {};

TEST_P(LauncherIorFailure, EndsWithItsMessageAndNoIorFile) {
    // The time-out goes into the keys and the script into place before start(), since the server
    // is launched inside that call.
    m_keys["JavaServerStartupTimeout"] = GetParam().startupTimeout;
    configure();
    script(GetParam().script);
    EXPECT_EQ(start(), 0);
    EXPECT_NE(log().find(GetParam().message), std::string::npos) << log();
    EXPECT_FALSE(std::filesystem::exists(iorFile()));
    EXPECT_EQ(waitForServerExit(), 0u);  // the stand-in ended by itself
    EXPECT_EQ(standinStarts(), 1);
}

// Only the first row is meant to run out of time, so it gets 10; with 600 the other two reach
// their own message first. The names given by the lambda become part of the test names and must be
// unique there.
INSTANTIATE_TEST_SUITE_P(
    Launcher, LauncherIorFailure,
    testing::Values(IorFailure{"NoneWithinTheTimeOut", "ior none\n",
                               "Failed to start java server - cannot locate IOR file.", "10"},
                    IorFailure{"Empty", "ior empty\n",
                               "Failed to start java server - invalid IOR file.", "600"},
                    IorFailure{"Dead", "ior dead\n", "Failed to create Java process", "600"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LauncherTest, ServerThatNeverAcceptsTheSessionGivesZeroWithoutMessage) {
    script("initSession err=1:\"no implementation\"\n");
    EXPECT_EQ(start(), 0);
    // The script's single line answers every one of the 20 tries with the error, as its last line
    // stays in force for later calls. The IOR file remains even though the start failed.
    EXPECT_EQ(calls("initSession").size(), 20u);
    EXPECT_EQ(log().find("Failed to"), std::string::npos) << log();
    EXPECT_TRUE(std::filesystem::exists(iorFile()));
}

TEST_F(LauncherTest, ReusedServerRefusingTheSessionGivesZeroWithoutALaunch) {
    // The first line lets the session of the first start pass, and the second refuses every later
    // one. The second start therefore meets a running server that answers but takes no session.
    script("initSession\ninitSession err=1:\"no implementation\"\n");
    ASSERT_EQ(start(), 1);
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(standinStarts(), 1);
}

TEST_F(LauncherTest, HeldLockFileEndsAfterTwentyRetries) {
    vevid::SFileLock held(SWCharString::fromUtf8(lockFile().string()));
    ASSERT_TRUE(held.lock());
    // A second lock file that nobody holds: the start-up removes this one although it gives up on
    // the held one beside it.
    writeFile(iorFolder() / "ovdb_javaserver_1.lck", "");
    EXPECT_EQ(start(), 0);
    // Each retry pauses once, so 20 pauses are 20 retries, and no server was launched before the
    // lock was won.
    EXPECT_EQ(g_pauses.load(), 20);
    EXPECT_EQ(standinStarts(), 0);
    EXPECT_TRUE(std::filesystem::exists(lockFile()));  // held: it stays
    EXPECT_FALSE(std::filesystem::exists(iorFolder() / "ovdb_javaserver_1.lck"));
    held.unlock();
    EXPECT_EQ(start(), 1);
}

TEST_F(LauncherTest, StaleIorFilesAreProbedAndCleared) {
    ASSERT_EQ(start(), 1);
    const std::string liveIor = readFile(iorFile());
    // The upper-case ending is deliberate: .IOR and .ior files are both probed. This one survives
    // because the server behind it answers.
    writeFile(iorFolder() / "101.IOR", liveIor);  // another copy of a live server's reference
    writeFile(iorFolder() / "102.ior", "");
    writeFile(iorFolder() / "103.ior", "IOR:not-a-reference");
    writeFile(iorFolder() / "104.ior", "IOR:" + std::string(1200, '0'));  // longer than one can be
    writeFile(iorFolder() / "105.lck", "");
    ASSERT_EQ(start(), 1);
    EXPECT_TRUE(std::filesystem::exists(iorFolder() / "101.IOR"));
    EXPECT_FALSE(std::filesystem::exists(iorFolder() / "102.ior"));
    EXPECT_FALSE(std::filesystem::exists(iorFolder() / "103.ior"));
    EXPECT_FALSE(std::filesystem::exists(iorFolder() / "104.ior"));
    EXPECT_FALSE(std::filesystem::exists(iorFolder() / "105.lck"));
    EXPECT_EQ(standinStarts(), 1);
}

TEST_F(LauncherTest, EmptyIorFileOfThisProcessIsReplacedByALaunch) {
    writeFile(iorFile(), "");
    ASSERT_EQ(start(), 1);
    EXPECT_GT(std::filesystem::file_size(iorFile()), 0u);
}

// With the folder writable for everyone, the start falls back to one of the user's own: for user
// 1000 and process 4321 that is ovlov-1000/4321.IOR below temp().
TEST_F(LauncherTest, IorFolderOthersMayWriteIsNotUsed) {
    ::chmod(iorFolder().c_str(), 0777);
    ASSERT_EQ(start(), 1);
    EXPECT_FALSE(std::filesystem::exists(iorFile()));
    const auto own =
        temp() / ("ovlov-" + std::to_string(geteuid())) / (std::to_string(getpid()) + ".IOR");
    EXPECT_TRUE(std::filesystem::exists(own));
    struct stat st {};
    ASSERT_EQ(::stat(own.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NE(log().find("is not private to the user"), std::string::npos);
}

TEST_F(LauncherTest, IorFileOfAnotherUserIsNotTrusted) {
    if (geteuid() != 0) GTEST_SKIP() << "needs to give a file away";
    ASSERT_EQ(start(), 1);
    // The second start replaces m_server, so this reference is what still reaches the first server
    // and lets the last line shut it down.
    KTI_KTIjavaserver_JavaServer_var first = m_server;
    const DWORD firstPid = CJavaServer::getJavaServer()->processInfo.dwProcessId;
    ASSERT_EQ(::chown(iorFile().c_str(), 65534, 65534), 0);
    ASSERT_EQ(start(), 1);  // not reused: a new server was launched
    EXPECT_NE(CJavaServer::getJavaServer()->processInfo.dwProcessId, firstPid);
    EXPECT_EQ(standinStarts(), 2);
    first->shutdownServer();
}

}  // namespace
