// The launcher object itself: the singleton and its end of life.
#include <thread>

#include "config_fixture.h"
#include "javaserver.h"
#include "orb/jtc.h"

namespace {

using namespace configtest;

TEST(LauncherSingleton, ThreadsAtOnceGetTheOneInstance) {
    std::vector<CJavaServer*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = CJavaServer::getJavaServer(); });
    for (auto& t : threads) t.join();
    ASSERT_NE(seen[0], nullptr);
    for (CJavaServer* p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_NE(g_jtcInitialize, nullptr);
    EXPECT_EQ(JTCInitialize::instances(), 1u);
    EXPECT_TRUE(seen[0]->releaseProcess());
}

TEST(LauncherSingleton, ReleaseProcessWithoutALaunchDeletesTheInstance) {
    CJavaServer* first = CJavaServer::getJavaServer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->processInfo.hProcess, nullptr);
    EXPECT_TRUE(first->releaseProcess());
    EXPECT_EQ(g_javaServerSingleton.load(), nullptr);
    EXPECT_EQ(g_jtcInitialize, nullptr);
    EXPECT_EQ(JTCInitialize::instances(), 0u);
    CJavaServer* second = CJavaServer::getJavaServer();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(g_jtcInitialize, nullptr);
    second->releaseProcess();
}

}  // namespace
