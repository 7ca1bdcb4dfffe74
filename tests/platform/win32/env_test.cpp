#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "win32/windows.h"

namespace {

constexpr DWORD kNotFound = ERROR_ENVVAR_NOT_FOUND;

// Removes the test's variables again, whatever the test did.
class Environment : public testing::Test {
protected:
    void TearDown() override {
        for (const char* name : {"OVLOV_ENV_A", "OVLOV_ENV_EMPTY", "OVLOV_ENV_REF",
                                 "OVLOV_Env_Mixed", "OVLOV_ENV_WIDE", "OVLOV_ENV_ANSI"})
            unsetenv(name);
    }
};

std::u16string expand(const std::u16string& text) {
    DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    EXPECT_GT(needed, 0u);
    std::u16string out(needed, u'#');
    EXPECT_EQ(ExpandEnvironmentStringsW(text.c_str(), out.data(), needed), needed);
    EXPECT_EQ(out.back(), u'\0');
    out.pop_back();
    return out;
}

}  // namespace

TEST_F(Environment, GetFollowsTheSizeRules) {
    ASSERT_TRUE(SetEnvironmentVariableW(u"OVLOV_ENV_A", u"abc"));
    char16_t buf[8] = u"zzzzzzz";
    EXPECT_EQ(GetEnvironmentVariableW(u"OVLOV_ENV_A", nullptr, 0), 4u);
    EXPECT_EQ(GetEnvironmentVariableW(u"OVLOV_ENV_A", buf, 3), 4u);  // too small: size needed
    EXPECT_EQ(std::u16string(buf), u"zzzzzzz");
    EXPECT_EQ(GetEnvironmentVariableW(u"OVLOV_ENV_A", buf, 4), 3u);  // fits: the length
    EXPECT_EQ(std::u16string(buf), u"abc");

    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableW(u"OVLOV_ENV_UNSET", buf, 8), 0u);
    EXPECT_EQ(GetLastError(), kNotFound);

    ASSERT_TRUE(SetEnvironmentVariableW(u"OVLOV_ENV_EMPTY", u""));
    SetLastError(ERROR_GEN_FAILURE);
    EXPECT_EQ(GetEnvironmentVariableW(u"OVLOV_ENV_EMPTY", buf, 8), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));  // set, but empty

    ASSERT_TRUE(SetEnvironmentVariableW(u"OVLOV_ENV_A", nullptr));  // null removes
    EXPECT_EQ(getenv("OVLOV_ENV_A"), nullptr);
    EXPECT_EQ(GetEnvironmentVariableW(u"OVLOV_ENV_A", buf, 8), 0u);
    EXPECT_EQ(GetLastError(), kNotFound);
    EXPECT_TRUE(SetEnvironmentVariableW(u"OVLOV_ENV_A", nullptr));  // removing nothing is fine
}

TEST_F(Environment, TextGoesThroughUtf8AndNamesIgnoreCase) {
    ASSERT_TRUE(SetEnvironmentVariableW(u"OVLOV_ENV_WIDE", u"\u00e9\U0001F600"));
    EXPECT_STREQ(getenv("OVLOV_ENV_WIDE"), "\xC3\xA9\xF0\x9F\x98\x80");
    char16_t buf[8];
    EXPECT_EQ(GetEnvironmentVariableW(u"OVLOV_ENV_WIDE", buf, 8), 3u);  // a surrogate pair
    EXPECT_EQ(std::u16string(buf), u"\u00e9\U0001F600");

    const char16_t lone[] = {u'a', 0xD800, 0};
    EXPECT_FALSE(SetEnvironmentVariableW(u"OVLOV_ENV_WIDE", lone));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    EXPECT_FALSE(SetEnvironmentVariableW(u"A=B", u"x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SetEnvironmentVariableW(u"", u"x"));

    setenv("OVLOV_Env_Mixed", "m", 1);
    EXPECT_EQ(GetEnvironmentVariableW(u"OVLOV_ENV_MIXED", buf, 8), 1u);
    ASSERT_TRUE(SetEnvironmentVariableW(u"ovlov_env_mixed", u"n"));  // replaces, not adds
    EXPECT_EQ(getenv("OVLOV_Env_Mixed"), nullptr);
    EXPECT_STREQ(getenv("ovlov_env_mixed"), "n");
    unsetenv("ovlov_env_mixed");
}

TEST_F(Environment, AnsiFormsUseCodePage1252) {
    ASSERT_TRUE(SetEnvironmentVariableA("OVLOV_ENV_ANSI", "caf\xE9 \x80"));
    EXPECT_STREQ(getenv("OVLOV_ENV_ANSI"), "caf\xC3\xA9 \xE2\x82\xAC");
    char buf[16];
    EXPECT_EQ(GetEnvironmentVariableA("OVLOV_ENV_ANSI", buf, 16), 6u);
    EXPECT_STREQ(buf, "caf\xE9 \x80");
    EXPECT_EQ(GetEnvironmentVariableA("OVLOV_ENV_ANSI", buf, 6), 7u);

    ASSERT_TRUE(SetEnvironmentVariableW(u"OVLOV_ENV_ANSI", u"\u03a9!"));  // not in 1252
    EXPECT_EQ(GetEnvironmentVariableA("OVLOV_ENV_ANSI", buf, 16), 2u);
    EXPECT_STREQ(buf, "?!");
}

TEST_F(Environment, ExpandReplacesKnownReferencesOnly) {
    ASSERT_TRUE(SetEnvironmentVariableW(u"OVLOV_ENV_A", u"val"));
    ASSERT_TRUE(SetEnvironmentVariableW(u"OVLOV_ENV_REF", u"%OVLOV_ENV_A%"));
    struct {
        std::u16string in, out;
    } const cases[] = {
        {u"%OVLOV_ENV_A%", u"val"},
        {u"x%OVLOV_ENV_A%y%OVLOV_ENV_A%", u"xvalyval"},
        {u"%ovlov_env_a%", u"val"},
        {u"%OVLOV_ENV_UNSET%", u"%OVLOV_ENV_UNSET%"},
        {u"%OVLOV_ENV_UNSET%OVLOV_ENV_A%", u"%OVLOV_ENV_UNSETval"},
        {u"%OVLOV_ENV_REF%", u"%OVLOV_ENV_A%"},  // values are not expanded again
        {u"100%", u"100%"},
        {u"50%% off", u"50%% off"},
        {u"%OVLOV_ENV_A", u"%OVLOV_ENV_A"},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expand(c.in), c.out) << std::string(c.in.begin(), c.in.end());
}

TEST_F(Environment, ExpandCountsTheTerminator) {
    ASSERT_TRUE(SetEnvironmentVariableW(u"OVLOV_ENV_A", u"val"));
    char16_t small[4] = u"zzz";
    EXPECT_EQ(ExpandEnvironmentStringsW(u"<%OVLOV_ENV_A%>", small, 4), 6u);
    EXPECT_EQ(std::u16string(small), u"zzz");  // too small: untouched
    char16_t exact[6];
    EXPECT_EQ(ExpandEnvironmentStringsW(u"<%OVLOV_ENV_A%>", exact, 6), 6u);
    EXPECT_EQ(std::u16string(exact), u"<val>");
    EXPECT_EQ(ExpandEnvironmentStringsW(nullptr, exact, 6), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
