// The launcher object itself: the singleton, its end of life, and the helpers of its source.
#include <thread>

#include "config_fixture.h"
#include "javaserver.h"
#include "orb/jtc.h"
#include "xmlconfig.h"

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

TEST(LauncherHelpers, IntToWideString) {
    WCHAR buffer[16];
    EXPECT_EQ(std::u16string(intToWideString(1234, buffer, 10)), u"1234");
    EXPECT_EQ(std::u16string(intToWideString(-7, buffer, 10)), u"-7");
    EXPECT_EQ(std::u16string(intToWideString(255, buffer, 16)), u"ff");
}

TEST(LauncherHelpers, CopyAndFreeWideString) {
    WCHAR* copy = nullptr;
    ASSERT_TRUE(copyToNewWideString(SWCharString(u"Grüße"), &copy));
    EXPECT_EQ(std::u16string(copy), u"Grüße");
    freeWideString(copy);
    EXPECT_EQ(copy, nullptr);
    freeWideString(copy);  // nothing held: nothing happens
}

TEST(LauncherHelpers, FindSubstringFrom) {
    const SWCharString text(u"abcabcab");
    EXPECT_EQ(findSubstringFrom(text, 0, u"bc"), 1u);
    EXPECT_EQ(findSubstringFrom(text, 2, u"bc"), 4u);
    EXPECT_EQ(findSubstringFrom(text, 5, u"bc"), SWCharString::npos);
    EXPECT_EQ(findSubstringFrom(text, 6, u"abc"), SWCharString::npos);  // would run past the end
    EXPECT_EQ(findSubstringFrom(text, 0, nullptr), SWCharString::npos);
}

TEST(LauncherHelpers, FindFiles) {
    testsupport::TempDir dir;
    for (const char* name : {"a.ior", "B.IOR", "c.txt"}) writeFile(dir.path() / name, "x");
    const SWCharString folder = wide(dir.str() + "/");
    std::vector<SWCharString> found{u"kept"};
    for (const auto& [pattern, directory] :
         std::vector<std::pair<SWCharString, SWCharString>>{{u"*.ior", u""},
                                                            {u"", folder},
                                                            {u"*.ior", folder + u"c.txt"},
                                                            {u"*.ior", folder + u"missing"}}) {
        EXPECT_EQ(findFiles(pattern, directory, found), E_INVALIDARG) << narrow(directory);
        EXPECT_EQ(found.size(), 1u);
    }
    ASSERT_EQ(findFiles(u"*.ior", folder, found), S_OK);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<SWCharString>{folder + u"B.IOR", folder + u"a.ior", u"kept"}));
}

TEST(LauncherHelpers, CollectElementAttributes) {
    testsupport::TempDir dir;
    const auto file = dir.path() / "c.xml";
    writeFile(file,
              "<Root><Drivers>\n"
              "  <Driver name=' odbc '> libodbc.so </Driver>\n"
              "  <Driver name='odbc'>second</Driver>\n"
              "  <Driver>no key</Driver>\n"
              "  <Driver name='empty'></Driver>\n"
              "  <Driver NAME='jdbc'>libjdbc.so</Driver>\n"
              "</Drivers></Root>");
    XmlConfigReader reader(wide(file.string()));
    ASSERT_TRUE(reader.load());
    std::map<SWCharString, SWCharString> values;
    collectElementAttributes(reader, u"", u"drivers", u"", u"name", values);
    EXPECT_EQ(values, (std::map<SWCharString, SWCharString>{{u"odbc", u"libodbc.so"}}));
}

}  // namespace
