#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cwctype>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "win32/windows.h"

namespace {

std::u16string format(const char16_t* fmt, ...) {
    char16_t buffer[256];
    va_list args;
    va_start(args, fmt);
    const int n = vswprintf(buffer, 256, fmt, args);
    va_end(args);
    return n < 0 ? u"<error>" : std::u16string(buffer, static_cast<std::size_t>(n));
}

}  // namespace

TEST(WideStrings, BasicFunctions) {
    const char16_t* s = u"hello, world";
    EXPECT_EQ(wcslen(s), 12u);
    EXPECT_EQ(wcsnlen(s, 5), 5u);
    EXPECT_EQ(wcsnlen(s, 50), 12u);
    EXPECT_LT(wcscmp(u"abc", u"abd"), 0);
    EXPECT_GT(wcscmp(u"abc", u"ab"), 0);
    EXPECT_GT(wcscmp(u"\u00e9", u"z"), 0);  // code unit order
    EXPECT_EQ(wcsncmp(u"abcX", u"abcY", 3), 0);
    EXPECT_EQ(wcschr(s, u'o'), s + 4);
    EXPECT_EQ(wcschr(s, u'\0'), s + 12);
    EXPECT_EQ(wcsrchr(s, u'o'), s + 8);
    EXPECT_EQ(wcschr(s, u'q'), nullptr);
    EXPECT_EQ(wcsstr(s, u"wor"), s + 7);
    EXPECT_EQ(wcsstr(s, u""), s);
    EXPECT_EQ(wcsstr(s, u"xyz"), nullptr);
    EXPECT_EQ(wcspbrk(s, u" ,"), s + 5);
    EXPECT_EQ(wcsspn(s, u"hel"), 4u);
    EXPECT_EQ(wcscspn(s, u"w"), 7u);

    char16_t buffer[32];
    wcscpy(buffer, u"abc");
    wcscat(buffer, u"def");
    EXPECT_EQ(std::u16string(buffer), u"abcdef");
    wcsncat(buffer, u"ghijk", 2);
    EXPECT_EQ(std::u16string(buffer), u"abcdefgh");
    char16_t padded[6] = {u'x', u'x', u'x', u'x', u'x', u'x'};
    wcsncpy(padded, u"ab", 5);
    EXPECT_EQ(std::u16string(padded, 6), std::u16string(u"ab\0\0\0x", 6));

    std::unique_ptr<char16_t, decltype(&std::free)> copy(_wcsdup(u"copy \u00e9"), &std::free);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::u16string(copy.get()), u"copy \u00e9");
    EXPECT_EQ(wcsdup(static_cast<const char16_t*>(nullptr)), nullptr);
}

TEST(WideStrings, CaseInsensitiveAndCollating) {
    EXPECT_EQ(_wcsicmp(u"Hello", u"hELLO"), 0);
    EXPECT_EQ(_wcsicmp(u"\u00c9t\u00e9", u"\u00e9T\u00c9"), 0);
    EXPECT_EQ(_wcsicmp(u"\u0416\u0443\u043a", u"\u0436\u0423\u041a"), 0);
    EXPECT_LT(_wcsicmp(u"apple", u"BANANA"), 0);
    EXPECT_EQ(_wcsnicmp(u"TableOne", u"tableTWO", 5), 0);
    EXPECT_NE(_wcsnicmp(u"TableOne", u"tableTWO", 6), 0);
    errno = 0;
    EXPECT_EQ(_wcsicmp(nullptr, u"a"), _NLSCMPERROR);
    EXPECT_EQ(errno, EINVAL);

    EXPECT_LT(wcscoll(u"a", u"B"), 0);
    EXPECT_LT(wcscoll(u"B", u"c"), 0);
    EXPECT_LT(wcscoll(u"resume", u"r\u00e9sum\u00e9"), 0);
    EXPECT_LT(wcscoll(u"r\u00e9sum\u00e9", u"resumes"), 0);
    EXPECT_NE(wcscoll(u"abc", u"ABC"), 0);
    EXPECT_EQ(_wcsicoll(u"abc", u"ABC"), 0);
    EXPECT_EQ(_wcsicoll(u"\u00c5ngstr\u00f6m", u"\u00e5NGSTR\u00d6M"), 0);
    EXPECT_EQ(wcscoll(nullptr, u"a"), _NLSCMPERROR);
    EXPECT_EQ(_wcsicoll(u"a", nullptr), _NLSCMPERROR);

    char16_t text[] = u"Gr\u00fc\u00dfe \u0393\u03b5\u03b9\u03ac";
    EXPECT_EQ(std::u16string(_wcsupr(text)), u"GR\u00dc\u00dfE \u0393\u0395\u0399\u0386");
    EXPECT_EQ(std::u16string(_wcslwr(text)), u"gr\u00fc\u00dfe \u03b3\u03b5\u03b9\u03ac");
}

TEST(WideStrings, CharacterClassesForChar16) {
    EXPECT_EQ(towupper(u'\u00e9'), u'\u00c9');
    EXPECT_EQ(towlower(u'\u0416'), u'\u0436');
    EXPECT_EQ(towupper(u'1'), u'1');
    EXPECT_TRUE(iswspace(u' '));
    EXPECT_TRUE(iswspace(u'\t'));
    EXPECT_TRUE(iswspace(u'\u3000'));
    EXPECT_FALSE(iswspace(u'x'));
    EXPECT_TRUE(iswdigit(u'7'));
    EXPECT_FALSE(iswdigit(u'a'));
    EXPECT_TRUE(iswalpha(u'\u00e9'));
    EXPECT_TRUE(iswalpha(u'\u0416'));
    EXPECT_TRUE(iswalpha(u'\u4e2d'));
    EXPECT_FALSE(iswalpha(u'3'));
    EXPECT_FALSE(iswalpha(u'-'));
    // The C library's forms still answer for wint_t and int.
    EXPECT_EQ(towupper(static_cast<wint_t>(L'a')), static_cast<wint_t>(L'A'));
    EXPECT_NE(iswspace(static_cast<wint_t>(L' ')), 0);
}

TEST(WideNumbers, Parsing) {
    const struct {
        const char16_t* text;
        int base;
        long value;
        std::size_t consumed;
        int err;
    } cases[] = {
        {u"123", 10, 123, 3, 0},
        {u"  -42xyz", 10, -42, 5, 0},
        {u"+7", 10, 7, 2, 0},
        {u"0x1F", 16, 31, 4, 0},
        {u"0x1F", 0, 31, 4, 0},
        {u"017", 0, 15, 3, 0},
        {u"zz", 36, 1295, 2, 0},
        {u"0x", 16, 0, 1, 0},
        {u"abc", 10, 0, 0, 0},
        {u"2147483647", 10, 2147483647, 10, 0},
        {u"2147483648", 10, 2147483647, 10, ERANGE},
        {u"-2147483648", 10, -2147483647 - 1, 11, 0},
        {u"-2147483649", 10, -2147483647 - 1, 11, ERANGE},
        {u"12", 1, 0, 0, EINVAL},
    };
    for (const auto& c : cases) {
        char16_t* end = nullptr;
        errno = 0;
        EXPECT_EQ(wcstol(c.text, &end, c.base), c.value) << win32::toUtf8(c.text);
        EXPECT_EQ(static_cast<std::size_t>(end - c.text), c.consumed) << win32::toUtf8(c.text);
        EXPECT_EQ(errno, c.err) << win32::toUtf8(c.text);
    }
    errno = 0;
    EXPECT_EQ(wcstoul(u"4294967295", nullptr, 10), 4294967295ul);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(wcstoul(u"4294967296", nullptr, 10), 4294967295ul);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(wcstoul(u"-1", nullptr, 10), 4294967295ul);
    errno = 0;
    EXPECT_EQ(wcstoll(u"-9223372036854775808", nullptr, 10), LLONG_MIN);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(wcstoll(u"9223372036854775808", nullptr, 10), LLONG_MAX);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(_wtoi(u" 2024 "), 2024);
    EXPECT_EQ(_wtol(u"-17"), -17);
    EXPECT_EQ(_wtoi(u"x"), 0);

    char16_t* end = nullptr;
    EXPECT_DOUBLE_EQ(wcstod(u"  -1.25e2xyz", &end), -125.0);
    EXPECT_EQ(std::u16string(end), u"xyz");
    EXPECT_DOUBLE_EQ(wcstod(u".5", nullptr), 0.5);
    EXPECT_DOUBLE_EQ(wcstod(u"3,5", &end), 3.0);
    EXPECT_EQ(std::u16string(end), u",5");
    const char16_t* none = u"abc";
    EXPECT_EQ(wcstod(none, &end), 0.0);
    EXPECT_EQ(end, none);
}

TEST(WideNumbers, Writing) {
    const struct {
        long long value;
        int radix;
        const char16_t* text32;  // _itow
        const char16_t* text64;  // _i64tow
    } cases[] = {
        {0, 10, u"0", u"0"},
        {255, 16, u"ff", u"ff"},
        {-255, 10, u"-255", u"-255"},
        {-1, 16, u"ffffffff", u"ffffffffffffffff"},
        {5, 2, u"101", u"101"},
        {35, 36, u"z", u"z"},
        {2147483647, 10, u"2147483647", u"2147483647"},
        {-2147483648LL, 10, u"-2147483648", u"-2147483648"},
    };
    for (const auto& c : cases) {
        char16_t buffer[80];
        EXPECT_EQ(std::u16string(_itow(static_cast<int>(c.value), buffer, c.radix)), c.text32);
        EXPECT_EQ(std::u16string(_ltow(static_cast<LONG>(c.value), buffer, c.radix)), c.text32);
        EXPECT_EQ(std::u16string(_i64tow(c.value, buffer, c.radix)), c.text64);
    }
    char16_t buffer[80];
    EXPECT_EQ(std::u16string(_ultow(4294967295u, buffer, 10)), u"4294967295");
    EXPECT_EQ(std::u16string(_i64tow(LLONG_MIN, buffer, 10)), u"-9223372036854775808");
    EXPECT_EQ(std::u16string(_ui64tow(ULLONG_MAX, buffer, 16)), u"ffffffffffffffff");
    EXPECT_EQ(std::u16string(_itow(5, buffer, 37)), u"");
}

TEST(WideTokens, BothForms) {
    char16_t text[] = u"/usr\\\\local/./bin/";
    std::vector<std::u16string> tokens;
    for (char16_t* t = wcstok(text, u"/\\"); t != nullptr; t = wcstok(nullptr, u"/\\")) {
        tokens.emplace_back(t);
    }
    EXPECT_EQ(tokens, (std::vector<std::u16string>{u"usr", u"local", u".", u"bin"}));

    // The two-argument form keeps its place per thread.
    char16_t mine[] = u"a b c";
    EXPECT_EQ(std::u16string(wcstok(mine, u" ")), u"a");
    std::u16string other;
    std::thread([&] {
        char16_t theirs[] = u"x,y";
        wcstok(theirs, u",");
        other = wcstok(nullptr, u",");
    }).join();
    EXPECT_EQ(other, u"y");
    EXPECT_EQ(std::u16string(wcstok(nullptr, u" ")), u"b");

    // The three-argument form interleaves two texts.
    char16_t one[] = u"1;2", two[] = u"x;y";
    char16_t *ctx1 = nullptr, *ctx2 = nullptr;
    EXPECT_EQ(std::u16string(wcstok(one, u";", &ctx1)), u"1");
    EXPECT_EQ(std::u16string(wcstok(two, u";", &ctx2)), u"x");
    EXPECT_EQ(std::u16string(wcstok(nullptr, u";", &ctx1)), u"2");
    EXPECT_EQ(std::u16string(wcstok(nullptr, u";", &ctx2)), u"y");
    EXPECT_EQ(wcstok(nullptr, u";", &ctx1), nullptr);
    char16_t empty[] = u";;;";
    EXPECT_EQ(wcstok(empty, u";", &ctx1), nullptr);
}

TEST(WidePaths, SplitAndMake) {
    const struct {
        const char16_t* path;
        const char16_t* dir;
        const char16_t* fname;
        const char16_t* ext;
    } cases[] = {
        {u"/opt/app/bin/tool.so", u"/opt/app/bin/", u"tool", u".so"},
        {u"C:\\Program Files\\App\\app.dll", u"C:\\Program Files\\App\\", u"app", u".dll"},
        {u"dir\\sub/file.tar.gz", u"dir\\sub/", u"file.tar", u".gz"},
        {u"/var/dir.d/file", u"/var/dir.d/", u"file", u""},
        {u"name", u"", u"name", u""},
        {u"/only/dir/", u"/only/dir/", u"", u""},
        {u"", u"", u"", u""},
        {u".profile", u"", u"", u".profile"},
    };
    for (const auto& c : cases) {
        char16_t drive[_MAX_DRIVE] = u"x", dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        _wsplitpath(c.path, drive, dir, fname, ext);
        EXPECT_EQ(std::u16string(drive), u"") << win32::toUtf8(c.path);
        EXPECT_EQ(std::u16string(dir), c.dir) << win32::toUtf8(c.path);
        EXPECT_EQ(std::u16string(fname), c.fname) << win32::toUtf8(c.path);
        EXPECT_EQ(std::u16string(ext), c.ext) << win32::toUtf8(c.path);
    }
    // Parts may be left out; a part that does not fit leaves them all empty.
    char16_t dir[8] = u"x", fname[8] = u"x";
    EXPECT_EQ(_wsplitpath_s(u"/a/b.txt", nullptr, 0, dir, 8, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(std::u16string(dir), u"/a/");
    EXPECT_EQ(_wsplitpath_s(u"/a/very-long-name.txt", nullptr, 0, dir, 8, fname, 8, nullptr, 0),
              ERANGE);
    EXPECT_EQ(std::u16string(dir), u"");
    EXPECT_EQ(std::u16string(fname), u"");
    EXPECT_EQ(_wsplitpath_s(nullptr, nullptr, 0, dir, 8, nullptr, 0, nullptr, 0), EINVAL);
    EXPECT_EQ(_wsplitpath_s(u"/a", nullptr, 0, dir, 0, nullptr, 0, nullptr, 0), EINVAL);
    const std::u16string longPath = u"/" + std::u16string(300, u'd') + u"/f.txt";
    char16_t bigDir[_MAX_DIR] = u"x", bigName[_MAX_FNAME] = u"x";
    errno = 0;
    _wsplitpath(longPath.c_str(), nullptr, bigDir, bigName, nullptr);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(std::u16string(bigDir), u"");
    EXPECT_EQ(std::u16string(bigName), u"");

    char16_t path[_MAX_PATH];
    _wmakepath(path, nullptr, u"/opt/app", u"tool", u"so");
    EXPECT_EQ(std::u16string(path), u"/opt/app/tool.so");
    _wmakepath(path, nullptr, u"dir\\sub\\", u"file", u".txt");
    EXPECT_EQ(std::u16string(path), u"dir\\sub\\file.txt");
    _wmakepath(path, nullptr, u"dir\\sub", u"file", nullptr);
    EXPECT_EQ(std::u16string(path), u"dir\\sub\\file");
    _wmakepath(path, u"C", nullptr, u"x", u"");
    EXPECT_EQ(std::u16string(path), u"C:x");
    char16_t small[8];
    EXPECT_EQ(_wmakepath_s(small, 8, nullptr, u"/abc", u"defg", nullptr), ERANGE);
    EXPECT_EQ(std::u16string(small), u"");
}

TEST(WideFormat, Conversions) {
    const char16_t* wide = u"w\u00e9de";
    const char* narrow = "n\xe9rrow";  // 1252
    const struct {
        std::u16string got;
        std::u16string expected;
    } cases[] = {
        {format(u"%d|%i|%u", -5, 42, 4000000000u), u"-5|42|4000000000"},
        {format(u"%5d|%-5d|%05d|%+d|% d", 42, 42, 42, 42, 42), u"   42|42   |00042|+42| 42"},
        {format(u"%.3d|%*d|%-*d|%.*d", 7, 4, 1, 4, 1, 3, 9), u"007|   1|1   |009"},
        {format(u"%x|%X|%#x|%o|%#o", 255, 255, 255, 8, 8), u"ff|FF|0xff|10|010"},
        {format(u"%ld|%lu|%lx", static_cast<LONG>(-7), static_cast<ULONG>(7),
                static_cast<ULONG>(0xABCDu)),
         u"-7|7|abcd"},
        {format(u"%lld|%llu|%I64d|%I64u|%I64x", -9000000000LL, 18000000000ULL, -9000000000LL,
                18000000000ULL, 0x123456789ULL),
         u"-9000000000|18000000000|-9000000000|18000000000|123456789"},
        {format(u"%hd|%hu|%zu|%Iu", 70000, 70000, std::size_t{12}, std::size_t{34}),
         u"4464|4464|12|34"},
        {format(u"[%s]|[%ls]|[%ws]|[%S]|[%hs]", wide, wide, wide, narrow, narrow),
         u"[w\u00e9de]|[w\u00e9de]|[w\u00e9de]|[n\u00e9rrow]|[n\u00e9rrow]"},
        {format(u"[%8s]|[%-8s]|[%.2s]|[%.2S]", u"abc", u"abc", u"abc", "xyz"),
         u"[     abc]|[abc     ]|[ab]|[xy]"},
        {format(u"[%s]|[%S]", static_cast<const char16_t*>(nullptr),
                static_cast<const char*>(nullptr)),
         u"[(null)]|[(null)]"},
        {format(u"%c%c%lc%C%hc|%3c", u'\u00e9', u'x', u'\u0416', 'a', 'b', u'z'),
         u"\u00e9x\u0416ab|  z"},
        {format(u"%f|%.2f|%10.3f|%-8.1f|%+.1f", 1.5, 2.345, 3.14159, 2.5, 1.0),
         u"1.500000|2.35|     3.142|2.5     |+1.0"},
        {format(u"%e|%.2E|%g|%g|%G|%g", 12345.678, 0.000123, 0.0001, 1e20, 1e-10, 100.0),
         u"1.234568e+04|1.23E-04|0.0001|1e+20|1E-10|100"},
        {format(u"%#.3g|%.0f|%.0f", 1.0, 0.5, 2.5), u"1.00|0|2"},
        {format(u"100%%|%d%%", 5), u"100%|5%"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);

    void* p = reinterpret_cast<void*>(std::uintptr_t{0x12AB});
    EXPECT_EQ(format(u"%p", p), u"00000000000012AB");
    EXPECT_EQ(format(u"%%n refused: %n", nullptr), u"<error>");
    EXPECT_EQ(format(u"bad %", 1), u"<error>");
    EXPECT_EQ(format(u"%y", 1), u"<error>");
}

TEST(WideFormat, BufferRules) {
    char16_t buffer[8];
    EXPECT_EQ(swprintf(buffer, 8, u"%d-%s", 12, u"ab"), 5);
    EXPECT_EQ(std::u16string(buffer), u"12-ab");
    // swprintf: the text and its terminator must fit.
    EXPECT_EQ(swprintf(buffer, 8, u"%s", u"12345678"), -1);
    EXPECT_EQ(std::u16string(buffer), u"1234567");
    EXPECT_EQ(swprintf(buffer, 8, u"%s", u"1234567"), 7);
    EXPECT_EQ(swprintf(nullptr, 8, u"x"), -1);

    // _snwprintf: the terminator only when there is room.
    for (char16_t& c : buffer) c = u'#';
    EXPECT_EQ(_snwprintf(buffer, 4, u"%s", u"abcd"), 4);
    EXPECT_EQ(std::u16string(buffer, 5), u"abcd#");
    EXPECT_EQ(_snwprintf(buffer, 4, u"%s", u"abcdef"), -1);
    EXPECT_EQ(std::u16string(buffer, 5), u"abcd#");
    EXPECT_EQ(_snwprintf(buffer, 8, u"%d", 77), 2);
    EXPECT_EQ(std::u16string(buffer), u"77");
    EXPECT_EQ(_snwprintf(nullptr, 0, u"%d", 12345), 5);

    // Long output is not cut short inside.
    std::u16string big(1000, u'\0');
    EXPECT_EQ(swprintf(big.data(), big.size(), u"%500d|%300.1f", 1, 2.0), 801);

    std::u16string out;
    auto viaFormatWide = [&out](const char16_t* fmt, ...) {
        va_list args;
        va_start(args, fmt);
        const bool ok = win32::formatWide(out, fmt, args);
        va_end(args);
        return ok;
    };
    EXPECT_TRUE(viaFormatWide(u"%s=%d", u"n", 3));
    EXPECT_EQ(out, u"n=3");
}
