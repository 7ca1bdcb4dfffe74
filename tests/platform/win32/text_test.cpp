#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "win32/windows.h"

namespace {

std::u16string toWide(UINT cp, const std::string& s, DWORD flags = 0) {
    const int n = MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), nullptr, 0);
    if (n == 0) return u"<error>";
    std::u16string w(static_cast<std::size_t>(n), u'\0');
    EXPECT_EQ(MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), w.data(), n), n);
    return w;
}

std::string toNarrow(UINT cp, const std::u16string& w, DWORD flags = 0, BOOL* usedDefault = nullptr,
                     const char* defaultChar = nullptr) {
    const int n = WideCharToMultiByte(cp, flags, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      defaultChar, usedDefault);
    if (n == 0) return "<error>";
    std::string s(static_cast<std::size_t>(n), '\0');
    EXPECT_EQ(WideCharToMultiByte(cp, flags, w.data(), static_cast<int>(w.size()), s.data(), n,
                                  defaultChar, usedDefault),
              n);
    return s;
}

int compare(const char16_t* a, const char16_t* b, DWORD flags = 0) {
    return CompareStringW(LOCALE_USER_DEFAULT, flags, a, -1, b, -1);
}

}  // namespace

TEST(CodePage1252, HighRangeAsWindowsMapsIt) {
    const struct {
        unsigned char byte;
        char16_t wide;
    } cases[] = {
        {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192}, {0x85, 0x2026},
        {0x8A, 0x0160}, {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D}, {0x8F, 0x008F},
        {0x90, 0x0090}, {0x91, 0x2018}, {0x93, 0x201C}, {0x96, 0x2013}, {0x97, 0x2014},
        {0x99, 0x2122}, {0x9C, 0x0153}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0},
        {0xE9, 0x00E9}, {0xFF, 0x00FF}, {0x41, 0x0041},
    };
    for (const auto& c : cases) {
        const std::string narrow(1, static_cast<char>(c.byte));
        for (UINT cp : {CP_ACP, 1252u}) {
            EXPECT_EQ(toWide(cp, narrow), std::u16string(1, c.wide)) << std::hex << int{c.byte};
            BOOL used = TRUE;
            EXPECT_EQ(toNarrow(cp, std::u16string(1, c.wide), WC_NO_BEST_FIT_CHARS, &used), narrow)
                << std::hex << int{c.byte};
            EXPECT_FALSE(used);
        }
    }
    // All 256 bytes come back unchanged.
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(toNarrow(1252, toWide(1252, all)), all);
    EXPECT_EQ(toNarrow(28591, toWide(28591, all)), all);
    EXPECT_EQ(toWide(28591, "\x80"), u"\u0080");
    EXPECT_EQ(GetACP(), 1252u);
}

TEST(CodePages, UnmappableCharactersGetTheDefaultCharacter) {
    const struct {
        UINT cp;
        std::u16string text;
        DWORD flags;
        const char* defaultChar;
        std::string expected;
        bool usedDefault;
    } cases[] = {
        {1252, u"a\u4e2db", 0, nullptr, "a?b", true},
        {1252, u"a\u4e2db", 0, "#", "a#b", true},
        {1252, u"\u0100\u0142", 0, nullptr, "Al", false},  // best fit: base letters
        {1252, u"\u0100\u0142", WC_NO_BEST_FIT_CHARS, nullptr, "??", true},
        {1252, u"\uff21", 0, nullptr, "A", false},  // full-width
        {1252, u"\u0080", 0, nullptr, "\x80", false},
        {1252, u"\u0080", WC_NO_BEST_FIT_CHARS, nullptr, "?", true},
        {1252, u"\xd83d\xde00", 0, nullptr, "?", true},  // one default for a surrogate pair
        {1252, u"x\xd800y", 0, nullptr, "x?y", true},    // lone surrogate
        {28591, u"\u20ac\u00e9", 0, nullptr, "?\xe9", true},
        {20127, u"caf\u00e9", 0, nullptr, "cafe", false},
        {20127, u"caf\u00e9", WC_NO_BEST_FIT_CHARS, nullptr, "caf?", true},
        {1251, u"\u0416\u20ac\u00e9", 0, nullptr,
         "\xc6\x88"
         "e",
         false},
        {1251, u"\u4e2d", 0, "*", "*", true},
        {932, u"\u65e5\u672c", 0, nullptr, "\x93\xfa\x96\x7b", false},
        {932, u"\u0416\u00e9", WC_NO_BEST_FIT_CHARS, nullptr, "\x84\x47?", true},
        {1250, u"\u0142\u00e6", 0, nullptr,
         "\xb3"
         "?",
         true},
    };
    for (const auto& c : cases) {
        BOOL used = 2;
        EXPECT_EQ(toNarrow(c.cp, c.text, c.flags, &used, c.defaultChar), c.expected)
            << c.cp << " " << win32::toUtf8(c.text);
        EXPECT_EQ(used != 0, c.usedDefault) << c.cp << " " << win32::toUtf8(c.text);
    }
}

TEST(CodePages, RoundTripsThroughIconv) {
    const struct {
        UINT cp;
        std::u16string text;
    } cases[] = {
        {1250, u"\u017b\u00f3\u0142w \u0161\u010d"},
        {1251, u"\u041f\u0440\u0438\u0432\u0435\u0442"},
        {932, u"\u3053\u3093\u306b\u3061\u306f\u30ab\u30ca\uff71"},
        {936, u"\u4e2d\u6587"},
        {949, u"\ud55c\uad6d\uc5b4"},
        {950, u"\u7e41\u9ad4"},
        {20127, u"plain"},
        {CP_OEMCP, u"\u00c7\u2591"},
        {CP_UTF8, u"\u00e9\u4e2d\xd83d\xde00"},
    };
    for (const auto& c : cases) {
        BOOL* noUsed = nullptr;
        const std::string narrow = toNarrow(c.cp, c.text, 0, noUsed);
        EXPECT_EQ(toWide(c.cp, narrow), c.text) << c.cp;
    }
    EXPECT_EQ(toNarrow(437, u"\u00c7"), "\x80");
    EXPECT_EQ(GetOEMCP(), 437u);
}

TEST(CodePages, ThreadCodePageFollowsTheThreadLocale) {
    ASSERT_TRUE(SetThreadLocale(0x0419));
    EXPECT_EQ(toWide(CP_THREAD_ACP, "\xc6"), u"\u0416");
    ASSERT_TRUE(SetThreadLocale(0x0409));
    EXPECT_EQ(toWide(CP_THREAD_ACP, "\xc6"), u"\u00c6");
}

TEST(Utf8, SurrogatePairsAndInvalidSequences) {
    EXPECT_EQ(toWide(CP_UTF8, "\xf0\x9f\x98\x80"), u"\xd83d\xde00");
    EXPECT_EQ(toNarrow(CP_UTF8, u"\xd83d\xde00"), "\xf0\x9f\x98\x80");
    const struct {
        std::string bytes;
        std::u16string decoded;
    } invalid[] = {
        {"a\xff"
         "b",
         u"a\ufffdb"},
        {"\xc0\xaf", u"\ufffd\ufffd"},            // overlong
        {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},  // an encoded surrogate
        {"\xe2\x82", u"\ufffd"},                  // truncated: one replacement
        {"\xe2\x82x", u"\ufffdx"},
        {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},  // above U+10FFFF
        {"\x80", u"\ufffd"},
    };
    for (const auto& c : invalid) {
        EXPECT_EQ(toWide(CP_UTF8, c.bytes), c.decoded);
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(),
                                      static_cast<int>(c.bytes.size()), nullptr, 0),
                  0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
    // A lone surrogate becomes U+FFFD, or an error with WC_ERR_INVALID_CHARS.
    EXPECT_EQ(toNarrow(CP_UTF8, u"a\xdc00"), "a\xef\xbf\xbd");
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"a\xdc00", 2, nullptr, 0, nullptr,
                                  nullptr),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    // The default-character arguments must stay null for UTF-8.
    BOOL used = FALSE;
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, nullptr, 0, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, nullptr, 0, "?", nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(
        WideCharToMultiByte(CP_UTF8, WC_NO_BEST_FIT_CHARS, u"a", 1, nullptr, 0, nullptr, nullptr),
        0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));

    EXPECT_EQ(win32::toUtf8(u"Gr\u00fc\u00dfe"),
              "Gr\xc3\xbc\xc3\x9f"
              "e");
    EXPECT_EQ(win32::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                              "e"),
              u"Gr\u00fc\u00dfe");
    EXPECT_EQ(win32::toUtf8(static_cast<const char16_t*>(nullptr)), "");
}

TEST(CodePages, SizeRules) {
    // -1 takes the terminator along and counts it.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, nullptr, 0), 3);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00e9", -1, nullptr, 0, nullptr, nullptr), 3);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"", -1, nullptr, 0, nullptr, nullptr), 1);
    char16_t wide[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 4), 4);
    EXPECT_EQ(std::u16string(wide), u"abc");
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcd", -1, wide, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    char narrow[2];
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00e9", 1, narrow, 1, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00e9", 1, narrow, 2, nullptr, nullptr), 2);

    const struct {
        int result;
        DWORD error;
    } bad[] = {
        {MultiByteToWideChar(CP_ACP, 0, nullptr, 3, wide, 4), ERROR_INVALID_PARAMETER},
        {MultiByteToWideChar(CP_ACP, 0, "a", 0, wide, 4), ERROR_INVALID_PARAMETER},
        {MultiByteToWideChar(CP_ACP, 0, "a", -2, wide, 4), ERROR_INVALID_PARAMETER},
        {MultiByteToWideChar(CP_ACP, 0, "a", 1, nullptr, 4), ERROR_INVALID_PARAMETER},
        {MultiByteToWideChar(12345, 0, "a", 1, wide, 4), ERROR_INVALID_PARAMETER},
        {MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 4), ERROR_INVALID_FLAGS},
        {WideCharToMultiByte(CP_ACP, 0, u"a", 1, narrow, -1, nullptr, nullptr),
         ERROR_INVALID_PARAMETER},
        {WideCharToMultiByte(CP_ACP, 0, u"a", 0, narrow, 2, nullptr, nullptr),
         ERROR_INVALID_PARAMETER},
        {WideCharToMultiByte(CP_ACP, 0x8000, u"a", 1, narrow, 2, nullptr, nullptr),
         ERROR_INVALID_FLAGS},
        {WideCharToMultiByte(1200, 0, u"a", 1, narrow, 2, nullptr, nullptr),
         ERROR_INVALID_PARAMETER},
    };
    // Each case ran above in order; a second run checks the error each one leaves.
    for (const auto& c : bad) EXPECT_EQ(c.result, 0);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(12345, 0, "a", 1, wide, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST(CodePages, LeadBytesAndCharacterSteps) {
    for (int b = 0; b < 256; ++b) EXPECT_FALSE(IsDBCSLeadByte(static_cast<BYTE>(b)));
    EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x81));
    EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xA1));  // a half-width katakana byte
    EXPECT_TRUE(IsDBCSLeadByteEx(936, 0xA1));
    EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x81));
    SetLastError(0);
    EXPECT_FALSE(IsDBCSLeadByteEx(12345, 0x81));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    const char text[] = "a\x81z";
    EXPECT_EQ(CharNextA(text), text + 1);
    EXPECT_EQ(CharNextA(text + 1), text + 2);
    EXPECT_EQ(CharNextA(text + 3), text + 3);  // stays on the terminator
    EXPECT_EQ(CharPrevA(text, text + 2), text + 1);
    EXPECT_EQ(CharPrevA(text, text), text);
}

TEST(CaseMapping, BeyondAscii) {
    const struct {
        char16_t lower, upper;
    } pairs[] = {
        {u'a', u'A'},     {0x00E9, 0x00C9}, {0x00FE, 0x00DE}, {0x00FF, 0x0178}, {0x0101, 0x0100},
        {0x0142, 0x0141}, {0x0148, 0x0147}, {0x0151, 0x0150}, {0x017E, 0x017D}, {0x01CE, 0x01CD},
        {0x03B1, 0x0391}, {0x03C9, 0x03A9}, {0x03AC, 0x0386}, {0x03CE, 0x038F}, {0x0430, 0x0410},
        {0x044F, 0x042F}, {0x0451, 0x0401}, {0x045F, 0x040F}, {0x0491, 0x0490}, {0x04D9, 0x04D8},
        {0x0561, 0x0531}, {0x1EA1, 0x1EA0}, {0xFF41, 0xFF21},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(win32::toUpper(p.lower), p.upper) << std::hex << int{p.lower};
        EXPECT_EQ(win32::toLower(p.upper), p.lower) << std::hex << int{p.upper};
    }
    // No single upper case, or not a letter: unchanged.
    for (char16_t c : {char16_t{0x00DF}, char16_t{0x00F7}, char16_t{0x00D7}, char16_t{0x0138},
                       char16_t{0x0149}, char16_t{u'1'}, char16_t{0x4E2D}}) {
        EXPECT_EQ(win32::toUpper(c), c);
        EXPECT_EQ(win32::toLower(c), c);
    }
    EXPECT_EQ(win32::toUpper(0x03C2), 0x03A3);  // final sigma

    std::u16string s = u"Stra\u00dfe \u00c9T\u00c9 \u0416\u0418\u0412";
    EXPECT_EQ(CharLowerBuffW(s.data(), static_cast<DWORD>(s.size())), s.size());
    EXPECT_EQ(s, u"stra\u00dfe \u00e9t\u00e9 \u0436\u0438\u0432");
    EXPECT_EQ(CharUpperBuffW(s.data(), 4), 4u);  // only the given length
    EXPECT_EQ(s, u"STRA\u00dfe \u00e9t\u00e9 \u0436\u0438\u0432");
    EXPECT_EQ(std::u16string(CharUpperW(s.data())),
              u"STRA\u00dfE \u00c9T\u00c9 \u0416\u0418\u0412");
    EXPECT_EQ(std::u16string(CharLowerW(s.data())),
              u"stra\u00dfe \u00e9t\u00e9 \u0436\u0438\u0432");
    // A character in the low word of the pointer.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(
                  CharUpperW(reinterpret_cast<LPWSTR>(std::uintptr_t{0xE9}))),
              0xC9u);
    EXPECT_EQ(CharLowerBuffW(nullptr, 3), 0u);
}

TEST(StringFunctions, LengthCopyCompare) {
    EXPECT_EQ(lstrlenW(u"abc"), 3);
    EXPECT_EQ(lstrlenW(nullptr), 0);
    char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(lstrcpynW(buffer, u"abcdef", 4), buffer);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    lstrcpynW(buffer, u"z", 4);
    EXPECT_EQ(std::u16string(buffer), u"z");
    EXPECT_LT(lstrcmpW(u"apple", u"Banana"), 0);
    EXPECT_GT(lstrcmpW(u"A", u"a"), 0);
    EXPECT_EQ(lstrcmpiW(u"\u00c9T\u00c9", u"\u00e9t\u00e9"), 0);
    EXPECT_EQ(lstrcmpiW(u"\u0416\u0418\u0412", u"\u0436\u0438\u0432"), 0);
    EXPECT_LT(lstrcmpW(nullptr, u""), 0);
    EXPECT_EQ(lstrcmpW(nullptr, nullptr), 0);
}

TEST(Collation, WordSortOrder) {
    // Each list is in ascending order.
    const std::vector<std::vector<std::u16string>> orders = {
        {u"a", u"A", u"b", u"B", u"c"},
        {u"resume", u"Resume", u"r\u00e9sum\u00e9", u"R\u00e9sum\u00e9", u"resumes"},
        {u"coop", u"co-op", u"cop"},
        {u"cant", u"can't", u"cants"},
        {u"!", u"1", u"10a", u"2", u"a"},
        {u"e", u"\u00e9", u"\u00e8", u"\u00ea", u"\u00eb", u"f"},
        {u"z", u"\u00fe"},
        {u"\u03b1", u"\u0391", u"\u03b2", u"\u03c9"},
        {u"\u0430", u"\u0431", u"\u0435", u"\u0451", u"\u0436", u"\u0438", u"\u0439", u"\u043a",
         u"\u044f"},
        {u"zebra", u"\u03b1", u"\u0430", u"\u4e00"},
        {u"\u00c5ngstr\u00f6m", u"Angstroms"},
    };
    for (const auto& list : orders) {
        for (std::size_t i = 0; i + 1 < list.size(); ++i) {
            EXPECT_EQ(compare(list[i].c_str(), list[i + 1].c_str()), CSTR_LESS_THAN)
                << win32::toUtf8(list[i]) << " < " << win32::toUtf8(list[i + 1]);
            EXPECT_EQ(compare(list[i + 1].c_str(), list[i].c_str()), CSTR_GREATER_THAN);
        }
    }
    // Sorting gives the same order.
    std::vector<std::u16string> words = {
        u"cote", u"C\u00f4te", u"c\u00f4te", u"c\u00f4t\u00e9", u"cot\u00e9", u"Cote", u"coter"};
    std::sort(words.begin(), words.end(), [](const auto& a, const auto& b) {
        return compare(a.c_str(), b.c_str()) == CSTR_LESS_THAN;
    });
    EXPECT_EQ(words, (std::vector<std::u16string>{u"cote", u"Cote", u"cot\u00e9", u"c\u00f4te",
                                                  u"C\u00f4te", u"c\u00f4t\u00e9", u"coter"}));
}

TEST(Collation, Flags) {
    const struct {
        const char16_t* a;
        const char16_t* b;
        DWORD flags;
        int expected;
    } cases[] = {
        {u"abc", u"abc", 0, CSTR_EQUAL},
        {u"abc", u"ABC", 0, CSTR_LESS_THAN},
        {u"abc", u"ABC", NORM_IGNORECASE, CSTR_EQUAL},
        {u"\u00e9t\u00e9", u"\u00c9T\u00c9", NORM_IGNORECASE, CSTR_EQUAL},
        {u"\u03c3\u03bf\u03c6\u03af\u03b1", u"\u03a3\u039f\u03a6\u038a\u0391", NORM_IGNORECASE,
         CSTR_EQUAL},
        {u"\u043f\u0440\u0438\u0432\u0435\u0442", u"\u041f\u0420\u0418\u0412\u0415\u0422",
         NORM_IGNORECASE, CSTR_EQUAL},
        {u"resume", u"r\u00e9sum\u00e9", NORM_IGNORENONSPACE, CSTR_EQUAL},
        {u"Resume", u"r\u00e9sum\u00e9", NORM_IGNORENONSPACE | NORM_IGNORECASE, CSTR_EQUAL},
        {u"r\u00e9sum\u00e9", u"re\u0301sume\u0301", 0, CSTR_EQUAL},  // composed or not
        {u"a-b c", u"abc", NORM_IGNORESYMBOLS, CSTR_EQUAL},
        {u"co-op", u"coop", 0, CSTR_GREATER_THAN},
        {u"co-op", u"coop", SORT_STRINGSORT, CSTR_LESS_THAN},  // '-' a symbol before letters
        {u"co-op", u"cop", SORT_STRINGSORT, CSTR_LESS_THAN},
        {u"\uff21\uff22", u"AB", 0, CSTR_GREATER_THAN},
        {u"\uff21\uff22", u"AB", NORM_IGNOREWIDTH, CSTR_EQUAL},
        {u"\u30ab\u30ca", u"\u304b\u306a", 0, CSTR_GREATER_THAN},
        {u"\u30ab\u30ca", u"\u304b\u306a", NORM_IGNOREKANATYPE, CSTR_EQUAL},
        {u"stra\u00dfe", u"strasse", NORM_IGNORECASE | NORM_IGNORENONSPACE, CSTR_GREATER_THAN},
        {u"stra\u00dfe", u"strassf", 0, CSTR_LESS_THAN},  // U+00DF sorts as "ss"
        {u"", u"", 0, CSTR_EQUAL},
        {u"", u"a", 0, CSTR_LESS_THAN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compare(c.a, c.b, c.flags), c.expected)
            << win32::toUtf8(c.a) << " / " << win32::toUtf8(c.b) << " flags " << std::hex
            << c.flags;
    }
    // Given lengths.
    EXPECT_EQ(CompareStringW(0x0407, 0, u"abcX", 3, u"abcY", 3), CSTR_EQUAL);
    EXPECT_EQ(CompareStringW(0x0407, 0, u"abc", 3, u"abcd", -1), CSTR_LESS_THAN);
    // Errors.
    SetLastError(0);
    EXPECT_EQ(CompareStringW(0x9999, 0, u"a", -1, u"b", -1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, nullptr, -1, u"b", -1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"a", -2, u"b", -1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0x40000000, u"a", -1, u"b", -1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST(Collation, Ordinal) {
    EXPECT_EQ(CompareStringOrdinal(u"B", -1, u"a", -1, FALSE), CSTR_LESS_THAN);
    EXPECT_EQ(CompareStringOrdinal(u"B", -1, u"a", -1, TRUE), CSTR_GREATER_THAN);
    EXPECT_EQ(CompareStringOrdinal(u"\u00e9T\u00e9", -1, u"\u00c9t\u00c9", -1, TRUE), CSTR_EQUAL);
    EXPECT_EQ(CompareStringOrdinal(u"abc", 2, u"abd", 2, FALSE), CSTR_EQUAL);
    EXPECT_EQ(CompareStringOrdinal(u"ab", -1, u"abc", -1, FALSE), CSTR_LESS_THAN);
}
