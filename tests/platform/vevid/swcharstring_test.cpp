#include "vevid/swcharstring.h"

#include <gtest/gtest.h>

#include <map>
#include <unordered_set>

#include "vevid/param_line_args.h"
#include "vevid/tokenizer.h"
#include "win32/types.h"

namespace {

std::string show(const SWCharString& s) {
    return s.toUtf8();
}

TEST(SWCharString, NullAndEmpty) {
    const SWCharString fromNull(static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(fromNull.isEmpty());
    EXPECT_EQ(fromNull.length(), 0u);
    ASSERT_NE(fromNull.c_str(), nullptr);
    EXPECT_EQ(fromNull.c_str()[0], u'\0');
    EXPECT_TRUE(fromNull == nullptr);
    EXPECT_EQ(SWCharString(u"abc").length(), 3u);
}

struct TrimCase {
    const char16_t* in;
    const char16_t* both;
    const char16_t* left;
    const char16_t* right;
};

TEST(SWCharString, Trimming) {
    const TrimCase cases[] = {
        {u"", u"", u"", u""},
        {u"   ", u"", u"", u""},
        {u"  a b  ", u"a b", u"a b  ", u"  a b"},
        {u"\t\r\nx\n", u"x", u"x\n", u"\t\r\nx"},
        {u"\u00a0\u3000Gr\u00fc\u00dfe\u2003", u"Gr\u00fc\u00dfe", u"Gr\u00fc\u00dfe\u2003",
         u"\u00a0\u3000Gr\u00fc\u00dfe"},
    };
    for (const TrimCase& c : cases) {
        SCOPED_TRACE(show(c.in));
        EXPECT_EQ(SWCharString(c.in).trimmed(), c.both);
        EXPECT_EQ(SWCharString(c.in).trimLeft(), c.left);
        EXPECT_EQ(SWCharString(c.in).trimRight(), c.right);
    }
}

TEST(SWCharString, SearchAndParts) {
    const SWCharString s(u"C:\\a/b\\c.txt");
    EXPECT_EQ(s.find(u"\\"), 2u);
    EXPECT_EQ(s.find(u'\\', 3), 6u);
    EXPECT_EQ(s.rfind(u'\\'), 6u);
    EXPECT_EQ(s.rfind(u"\\", 5), 2u);
    EXPECT_EQ(s.find(u"zz"), SWCharString::npos);
    EXPECT_EQ(s.findLastOf(u"\\/"), 6u);
    EXPECT_EQ(s.findFirstOf(u"/."), 4u);
    EXPECT_EQ(s.findNoCase(u"C.TXT"), 7u);
    EXPECT_EQ(s.left(2), u"C:");
    EXPECT_EQ(s.right(5), u"c.txt");
    EXPECT_EQ(s.mid(3, 1), u"a");
    EXPECT_EQ(s.mid(7), u"c.txt");
    // Positions and counts beyond the end are cut.
    EXPECT_EQ(s.left(100), s);
    EXPECT_EQ(s.right(100), s);
    EXPECT_EQ(s.mid(100), u"");
    EXPECT_TRUE(s.startsWith(u"C:\\"));
    EXPECT_TRUE(s.endsWith(u".txt"));
    EXPECT_FALSE(s.endsWith(u".TXT"));
}

struct CaseCase {
    const char16_t* a;
    const char16_t* b;
    int noCase;  // sign of compareNoCase
};

TEST(SWCharString, CaseInsensitiveComparison) {
    const CaseCase cases[] = {
        {u"server", u"SERVER", 0},
        {u"Gr\u00fc\u00dfe", u"GR\u00dc\u00dfE", 0},                                // Latin-1
        {u"\u0394\u03b5\u03bb\u03c4\u03b1", u"\u03b4\u0395\u039b\u03a4\u0391", 0},  // Greek
        {u"\u041c\u043e\u0441\u043a\u0432\u0430", u"\u043c\u041e\u0421\u041a\u0412\u0410", 0},
        {u"abc", u"abd", -1},
        {u"ab", u"ABC", -1},
        {u"b", u"A", 1},
        {u"_", u"a", -1},  // lower-casing order: '_' stays below the letters
    };
    for (const CaseCase& c : cases) {
        SCOPED_TRACE(show(c.a) + " / " + show(c.b));
        EXPECT_EQ(SWCharString(c.a).compareNoCase(c.b), c.noCase);
        EXPECT_EQ(SWCharString(c.b).compareNoCase(c.a), -c.noCase);
        EXPECT_EQ(SWCharString(c.a).equalsNoCase(c.b), c.noCase == 0);
    }
    EXPECT_EQ(SWCharString(u"a").compare(u"B"), 1);  // ordinal
    EXPECT_LT(SWCharString(u"A"), SWCharString(u"a"));
    EXPECT_NE(SWCharString(u"a"), SWCharString(u"A"));
}

TEST(SWCharString, LowerAndUpper) {
    const SWCharString mixed(u"Stra\u00dfe \u00c4\u00e9 \u0416\u0436 x1");
    EXPECT_EQ(mixed.lower(), u"stra\u00dfe \u00e4\u00e9 \u0436\u0436 x1");
    EXPECT_EQ(mixed.upper(), u"STRA\u00dfE \u00c4\u00c9 \u0416\u0416 X1");
    SWCharString s(u"MiXeD");
    s.makeLower();
    EXPECT_EQ(s, u"mixed");
    // A surrogate pair stays as it is.
    EXPECT_EQ(SWCharString(u"\U0001F600a").upper(), u"\U0001F600A");
}

struct ReplaceCase {
    const char16_t* in;
    const char16_t* from;
    const char16_t* to;
    const char16_t* out;
    std::size_t count;
};

TEST(SWCharString, Replace) {
    const ReplaceCase cases[] = {
        {u"-Da=1;-Db=2", u";", u" ", u"-Da=1 -Db=2", 1},
        {u"C:\\Program Files\\Logs", u"\\", u"/", u"C:/Program Files/Logs", 2},
        {u"aaaa", u"aa", u"a", u"aa", 2},  // non-overlapping, left to right
        {u"${A}\\x;${A}", u"${A}", u"C:\\a", u"C:\\a\\x;C:\\a", 2},
        {u"abc", u"", u"x", u"abc", 0},
        {u"abc", u"zz", u"x", u"abc", 0},
        {u"\u00e4\u00f6\u00e4", u"\u00e4", u"ae", u"ae\u00f6ae", 2},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(show(c.in));
        SWCharString s(c.in);
        EXPECT_EQ(s.replace(c.from, c.to), c.count);
        EXPECT_EQ(s, c.out);
    }
}

TEST(SWCharString, AppendAndOperators) {
    SWCharString s(u"a");
    s += u"b";
    s += u'c';
    s.append(SWCharString(u"d"));
    EXPECT_EQ(s, u"abcd");
    EXPECT_EQ(u"x" + s + u"y", u"xabcdy");
    EXPECT_EQ(s.insert(1, u"-"), u"a-bcd");
    EXPECT_EQ(s.erase(1, 1), u"abcd");
    EXPECT_EQ(s.truncate(2), u"ab");
    std::map<SWCharString, int> ordered{{u"b", 2}, {u"a", 1}};
    EXPECT_EQ(ordered.begin()->first, u"a");
    std::unordered_set<SWCharString> hashed{u"k"};
    EXPECT_EQ(hashed.count(u"k"), 1u);
}

TEST(SWCharString, NarrowConversions) {
    const SWCharString text(u"Gr\u00fc\u00dfe \u20ac \U0001F600");
    EXPECT_EQ(text.toUtf8(),
              "Gr\xc3\xbc\xc3\x9f"
              "e \xe2\x82\xac \xf0\x9f\x98\x80");
    EXPECT_EQ(SWCharString::fromUtf8(text.toUtf8()), text);
    // The ANSI code page is 1252: the euro sign is 0x80.
    EXPECT_EQ(SWCharString(u"\u00fc\u20ac").toAnsi(), "\xfc\x80");
    EXPECT_EQ(SWCharString::fromAnsi("\xfc\x80"), u"\u00fc\u20ac");
}

TEST(SWCharString, PrintfFormatting) {
    EXPECT_EQ(SWCharString::format(u"%d", -42), u"-42");
    EXPECT_EQ(SWCharString::format(u"%5d|%-5d|%05d", 7, 7, 7), u"    7|7    |00007");
    // As on Windows, %ld is 32 bits wide and %S is narrow text of the ANSI code page.
    EXPECT_EQ(SWCharString::format(u"%x %X %u %ld %lld", 255u, 255u, 4000000000u, LONG{-5}, -6LL),
              u"ff FF 4000000000 -5 -6");
    EXPECT_EQ(SWCharString::format(u"%s=%S", u"k\u00e9y", "v\xe4l"), u"k\u00e9y=v\u00e4l");
    EXPECT_EQ(SWCharString::format(u"[%-4s][%.2s][%c]", u"ab", u"xyz", u'\u00df'),
              u"[ab  ][xy][\u00df]");
    EXPECT_EQ(SWCharString::format(u"%.3f %g 100%%", 1.5, 0.25), u"1.500 0.25 100%");
    EXPECT_EQ(SWCharString::format(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
}

TEST(SWCharString, PositionalFormatting) {
    EXPECT_EQ(SWCharString::formatArgs(u"Read LOV max size = %1", {u"250"}),
              u"Read LOV max size = 250");
    EXPECT_EQ(SWCharString::formatArgs(u"%2 of %1, 100%%, %3", {u"a", u"b"}), u"b of a, 100%, ");
}

TEST(SStringTokenizer, CutsAtAnyDelimiter) {
    struct Case {
        const char16_t* text;
        const char16_t* delimiters;
        std::vector<SWCharString> tokens;
    };
    const Case cases[] = {
        {u"a;b,c", u";,", {u"a", u"b", u"c"}},
        {u";;a;;b;;", u";", {u"a", u"b"}},
        {u"", u";", {}},
        {u";;;", u";", {}},
        {u"a b", u"", {u"a b"}},
        {u"\u00e4\u3000\u00f6", u"\u3000", {u"\u00e4", u"\u00f6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.text));
        SStringTokenizer tokenizer(c.text, c.delimiters);
        std::vector<SWCharString> tokens;
        // The callers' loop: take tokens until the remaining text is empty.
        while (!tokenizer.remainingText().isEmpty()) tokens.push_back(tokenizer.nextToken());
        EXPECT_EQ(tokens, c.tokens);
        EXPECT_FALSE(tokenizer.hasMoreTokens());
        EXPECT_EQ(tokenizer.nextToken(), u"");
    }
}

TEST(CParamLineArgs, EmptyAndFilled) {
    CParamLineArgs none;
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(none.at(0), u"");
    const char* argv[] = {"prog", "-x", "\xc3\xa4"};
    CParamLineArgs some(3, argv);
    EXPECT_EQ(some.count(), 3);
    EXPECT_EQ(some.at(2), u"\u00e4");
    EXPECT_EQ(some.at(-1), u"");
}

}  // namespace
