// Failures of the start-up that do not mean a lost server: a failure the Java server answers
// with, an allocation failure inside the launcher, an ORB that cannot start. Each is reported
// as what it is, and none is answered by launching another Java server.
#include <omniORB4/omniInterceptors.h>

#include <cstring>
#include <new>

#include "launcher_fixture.h"
#include "orb/orb.h"

namespace {

using namespace launchertest;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Allocation fails in the launcher's n-th ping from now on (0: none fails). The ORB's request
// hook runs inside the call, on the launcher's thread.
std::atomic<int> g_pingsToFailure{0};

CORBA::Boolean failAPing(omni::omniInterceptors::clientSendRequest_T::info_T& info) {
    if (std::strcmp(info.operation(), "ping") == 0 && g_pingsToFailure > 0 &&
        --g_pingsToFailure == 0)
        throw std::bad_alloc();
    return true;
}

// The hook is set on a running ORB, which the test keeps running for its length.
class LauncherFailure : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        int argc = 0;
        m_orb = orb::CORBA_ORB_init(argc, nullptr, "", "4.2");
        omniORB::getInterceptors()->clientSendRequest.add(&failAPing);
    }
    void TearDown() override {
        g_pingsToFailure = 0;
        omniORB::getInterceptors()->clientSendRequest.remove(&failAPing);
        orb::OBRelease(m_orb);
        LauncherTest::TearDown();
    }

private:
    CORBA::ORB_ptr m_orb = CORBA::ORB::_nil();
};

// Which ping of a second start-up fails: the stale-file probe's, then the reuse's.
class AllocationFailureOnReuse : public LauncherFailure, public testing::WithParamInterface<int> {};

TEST_P(AllocationFailureOnReuse, IsThrownAndStartsNoSecondServer) {
    ASSERT_EQ(start(), 1);
    g_pingsToFailure = GetParam();
    EXPECT_THROW(start(), std::bad_alloc);
    EXPECT_EQ(standinStarts(), 1);
    // The running server and its file are kept: the next start-up finds it again.
    EXPECT_TRUE(std::filesystem::exists(iorFile()));
    EXPECT_EQ(start(), 1);
    EXPECT_EQ(standinStarts(), 1);
}

INSTANTIATE_TEST_SUITE_P(ProbeAndReuse, AllocationFailureOnReuse, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? "InTheProbe" : "InTheReuse";
                         });

TEST_F(LauncherFailure, AllocationFailureWhileConnectingIsThrownAndTheServerIsKept) {
    g_pingsToFailure = 1;
    EXPECT_THROW(start(), std::bad_alloc);
    EXPECT_EQ(standinStarts(), 1);
    EXPECT_EQ(start(), 1);
    EXPECT_EQ(standinStarts(), 1);
}

TEST_F(LauncherFailure, AFailureTheServerAnswersWithOnReuseIsTracedAndLaunchesNothing) {
    // The first start-up's connect, the second's probe, its reuse, then the third's two.
    script("ping\nping\nping raise=NO_PERMISSION\nping\n");
    ASSERT_EQ(start(), 1);
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(standinStarts(), 1);
    EXPECT_TRUE(contains(log(), "Failed to start java server - NO_PERMISSION")) << log();
    EXPECT_TRUE(std::filesystem::exists(iorFile()));
    EXPECT_EQ(start(), 1);
    EXPECT_EQ(standinStarts(), 1);
}

TEST_F(LauncherFailure, AProbedServerThatAnswersWithAFailureKeepsItsFile) {
    script("ping\nping raise=BAD_OPERATION\nping\n");
    ASSERT_EQ(start(), 1);
    EXPECT_EQ(start(), 1);
    EXPECT_EQ(standinStarts(), 1);
    EXPECT_TRUE(contains(log(), "failed - BAD_OPERATION")) << log();
    EXPECT_TRUE(std::filesystem::exists(iorFile()));
}

TEST_F(LauncherFailure, AFailureTheLaunchedServerAnswersWithEndsTheAttempts) {
    script("ping raise=NO_PERMISSION\nping\n");
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(calls("ping").size(), 1u);  // no further attempts
    EXPECT_TRUE(contains(log(), "Failed to start java server - NO_PERMISSION")) << log();
    EXPECT_FALSE(contains(log(), "Failed to create Java process")) << log();
    EXPECT_EQ(start(), 1);
    EXPECT_EQ(standinStarts(), 1);
}

TEST_F(LauncherTest, AnOrbThatCannotStartIsTracedAndLaunchesNothing) {
    // omniORB takes its settings from the environment too; this one it refuses.
    ScopedEnv bad("ORBmaxGIOPVersion", "not-a-version");
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(standinStarts(), 0);
    EXPECT_TRUE(contains(log(), "Failed to start the ORB - INITIALIZE")) << log();
}

}  // namespace
