// The text and file helpers beside the launcher.
#include "javaserver_util.h"

#include <algorithm>

#include "config_fixture.h"
#include "xmlconfig.h"

namespace {

using namespace configtest;

TEST(JavaServerUtil, IntToWideString) {
    WCHAR buffer[16];
    EXPECT_EQ(std::u16string(intToWideString(1234, buffer, 10)), u"1234");
    EXPECT_EQ(std::u16string(intToWideString(-7, buffer, 10)), u"-7");
    EXPECT_EQ(std::u16string(intToWideString(255, buffer, 16)), u"ff");
}

TEST(JavaServerUtil, CopyAndFreeWideString) {
    WCHAR* copy = nullptr;
    ASSERT_TRUE(copyToNewWideString(SWCharString(u"Grüße"), &copy));
    EXPECT_EQ(std::u16string(copy), u"Grüße");
    freeWideString(copy);
    EXPECT_EQ(copy, nullptr);
    freeWideString(copy);  // nothing held: nothing happens
}

TEST(JavaServerUtil, FindSubstringFrom) {
    const SWCharString text(u"abcabcab");
    EXPECT_EQ(findSubstringFrom(text, 0, u"bc"), 1u);
    EXPECT_EQ(findSubstringFrom(text, 2, u"bc"), 4u);
    EXPECT_EQ(findSubstringFrom(text, 5, u"bc"), SWCharString::npos);
    EXPECT_EQ(findSubstringFrom(text, 6, u"abc"), SWCharString::npos);  // would run past the end
    EXPECT_EQ(findSubstringFrom(text, 0, nullptr), SWCharString::npos);
}

TEST(JavaServerUtil, FindFiles) {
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

TEST(JavaServerUtil, CollectElementAttributes) {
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
