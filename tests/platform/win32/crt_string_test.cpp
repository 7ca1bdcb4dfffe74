#include "win32/crt_string.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "win32/wchar16.h"

namespace {

TEST(StrICmp, FoldsAsciiLettersOnly) {
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"ABC", "abc", 0}, {"abc", "ABD", -1}, {"b", "A", 1},        {"", "", 0},
        {"a", "", 1},      {"[", "a", -1},     {"\xC9", "\xE9", -1},  // not folded
        {"Z", "_", 1},
    };
    for (const auto& c : cases) {
        const int r = _stricmp(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
    }
    errno = 0;
    EXPECT_EQ(_stricmp(nullptr, "a"), _NLSCMPERROR);
    EXPECT_EQ(errno, EINVAL);
}

TEST(SplitPath, SplitsAtEitherSeparatorAndRefusesWhatDoesNotFit) {
    const struct {
        const char* path;
        const char* dir;
        const char* name;
        const char* ext;
    } cases[] = {
        {"/a/b/c.txt", "/a/b/", "c", ".txt"},
        {"a\\b/c.tar.gz", "a\\b/", "c.tar", ".gz"},
        {"name", "", "name", ""},
        {"dir/", "dir/", "", ""},
        {".profile", "", "", ".profile"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        char drive[4], dir[32], name[32], ext[32];
        ASSERT_EQ(_splitpath_s(c.path, drive, sizeof drive, dir, sizeof dir, name, sizeof name, ext,
                               sizeof ext),
                  0)
            << c.path;
        EXPECT_STREQ(drive, "");
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    // Parts may be left out; a part that does not fit empties them all.
    char name[6] = "xxxxx";
    EXPECT_EQ(_splitpath_s("/d/abcde.x", nullptr, 0, nullptr, 0, name, sizeof name, nullptr, 0), 0);
    EXPECT_STREQ(name, "abcde");
    char dir[4] = "xxx";
    EXPECT_EQ(
        _splitpath_s("/d/abcdef.x", nullptr, 0, dir, sizeof dir, name, sizeof name, nullptr, 0),
        ERANGE);
    EXPECT_STREQ(dir, "");
    EXPECT_STREQ(name, "");
    EXPECT_EQ(_splitpath_s(nullptr, nullptr, 0, dir, sizeof dir, nullptr, 0, nullptr, 0), EINVAL);
    EXPECT_EQ(_splitpath_s("/a", nullptr, 0, nullptr, 4, nullptr, 0, nullptr, 0), EINVAL);

    char d[_MAX_DRIVE], dd[_MAX_DIR], n[_MAX_FNAME], e[_MAX_EXT];
    _splitpath("/x/y.z", d, dd, n, e);
    EXPECT_STREQ(dd, "/x/");
    EXPECT_STREQ(n, "y");
    EXPECT_STREQ(e, ".z");
}

TEST(MultiByteToWide, WritesSixteenBitCharactersUpToTheCount) {
    char16_t out[8];
    std::fill(std::begin(out), std::end(out), u'#');
    EXPECT_EQ(mbstowcs(out, "caf\xE9", 8), 4u);
    EXPECT_EQ(std::u16string(out), u"caf\u00E9");

    // A full destination gets no terminator.
    std::fill(std::begin(out), std::end(out), u'#');
    EXPECT_EQ(mbstowcs(out, "abcdef", 3), 3u);
    EXPECT_EQ(std::u16string(out, 4), u"abc#");

    EXPECT_EQ(mbstowcs(static_cast<char16_t*>(nullptr), "abcdef", 0), 6u);
    EXPECT_EQ(mbstowcs(out, "", 8), 0u);
    EXPECT_EQ(out[0], 0);
    errno = 0;
    EXPECT_EQ(mbstowcs(out, nullptr, 8), static_cast<std::size_t>(-1));
    EXPECT_EQ(errno, EINVAL);
}

}  // namespace
