/*
 * Runs the string helpers of dbstrings over tables of inputs and edge cases: splitting names,
 * rounding numbers, copying and converting ANSI text, and masking. Two families of copies differ
 * in what they do with text that is too long: the bounded ones cut it and return the destination,
 * while the checked ones return an errno value and empty the destination. Outputs are often
 * prefilled with a marker, so that a missing write or one past the limit shows up.
 */
#include "dbcommon/dbstrings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "sentinel.h"

namespace {

std::u16string str(const SWCharString& s) {
    return std::u16string(s.c_str());
}

TEST(SplitQualifiedName, SplitsAtTheColonOrAfterABracketedQualifier) {
    // No colon puts the whole text in the qualifier. One colon splits there, whatever the
    // brackets. With more colons, the qualifier is what stands between the brackets and the name
    // starts after the first colon behind the closing one: "[C:\a]x:y:z" gives "C:\a" and "y:z".
    // Without brackets the text stays whole, and with just one of the two the result is also
    // false.
    const struct {
        const char16_t* text;
        const char16_t* qualifier;
        const char16_t* name;
        bool result;
    } cases[] = {
        {u"[C:\\data\\db.mdb]:Orders", u"C:\\data\\db.mdb", u"Orders", true},
        {u"dbo:Orders", u"dbo", u"Orders", true},
        {u"Orders", u"Orders", u"", true},
        {u"", u"", u"", true},
        {u":Orders", u"", u"Orders", true},
        {u"a:b:c", u"a:b:c", u"", true},
        {u"a:b:[c", u"a:b:[c", u"", false},
        {u"a:b]:c", u"a:b]:c", u"", false},
        {u"[C:\\a]:", u"C:\\a", u"", true},
        {u"[C:\\a]x:y:z", u"C:\\a", u"y:z", true},
        {u"[C:\\a]", u"[C", u"\\a]", true},  // one colon: no bracket rule
        {u"]a[:b:c", u"", u"b:c", true},
    };
    for (const auto& c : cases) {
        // Both outputs start with a text no case expects, so even a false result has to overwrite
        // them.
        SWCharString qualifier(u"old");
        SWCharString name(u"old");
        EXPECT_EQ(splitQualifiedName(c.text, qualifier, name), c.result) << str(c.text).size();
        EXPECT_EQ(str(qualifier), c.qualifier) << str(c.text).size();
        EXPECT_EQ(str(name), c.name) << str(c.text).size();
    }
}

TEST(RoundToSignificantDigits, RoundsHalfUpAwayFromZeroAndNeverOverflows) {
    // Doubles keep 15 significant digits: 123456789.0123456789 has nine before the point, so six
    // remain after it. Zero, infinities and the extremes of the range come back unchanged.
    const struct {
        double value;
        double expected;
    } doubles[] = {
        {0.1 + 0.2, 0.3},
        {0.0, 0.0},
        {-1.0, -1.0},
        {123456789.0123456789, 123456789.012346},
        {-2.0000000000000005, -2.0},
        {9.99999999999999999, 10.0},
        {1.23456789012345678e-300, 1.23456789012346e-300},
        {-1.23456789012345678e-305, -1.23456789012346e-305},
        {DBL_MAX, DBL_MAX},  // would round up beyond the largest double
        {-DBL_MAX, -DBL_MAX},
        {DBL_TRUE_MIN, DBL_TRUE_MIN},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
        {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : doubles) {
        const double r = roundToSignificantDigits(c.value);
        EXPECT_DOUBLE_EQ(r, c.expected) << c.value;
    }
    // NaN is unequal even to itself, so it can't be a row of the table.
    EXPECT_TRUE(std::isnan(roundToSignificantDigits(std::numeric_limits<double>::quiet_NaN())));

    // Floats keep 7 digits and come back as double: 0.1f, which widens to about 0.100000001,
    // becomes 0.1. FLT_MAX can be rounded like other values because the result has the range of a
    // double.
    const struct {
        float value;
        double expected;
    } floats[] = {
        {-1234.56789f, -1234.568}, {0.1f, 0.1}, {3.0e-38f, 3.0e-38}, {FLT_MAX, 3.402823e38},
        {1.5e-45f, 1.401298e-45},  // the smallest denormal float
    };
    for (const auto& c : floats)
        EXPECT_DOUBLE_EQ(roundToSignificantDigits(c.value), c.expected) << c.value;
}

TEST(BoundedCopies, CopyWholeCharactersAndAlwaysTerminate) {
    // The size includes the terminator, so 4 leaves room for three bytes of text.
    const struct {
        const char* source;
        std::size_t size;
        UINT codePage;
        const char* expected;
    } cases[] = {
        {"abcdef", 4, 1252, "abc"},
        {"abc", 4, 1252, "abc"},
        {"abc", 1, 1252, ""},
        {"", 4, 1252, ""},
        {"ab\x82\xA0", 4, 932, "ab"},  // the double-byte character would take the last byte
        {"ab\x82\xA0", 5, 932, "ab\x82\xA0"},
        {"\x82\xA0\x82\xA2x", 4, 932, "\x82\xA0"},
        {"ab\x82\xA0", 4, 1252, "ab\x82"},  // single bytes in 1252
        {"ab\x82", 8, 932, "ab\x82"},       // a lead byte without its trail byte
    };
    for (const auto& c : cases) {
        char out[16];
        // The buffer is larger than the sizes in the table, and its filler must survive from index
        // size onwards.
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(dbcommon::detail::copyAnsiBoundedInCodePage(out, c.source, c.size, c.codePage),
                  out);
        EXPECT_STREQ(out, c.expected) << c.source << " " << c.size;
        for (std::size_t i = c.size; i < sizeof out; ++i)
            ASSERT_EQ(out[i], '#') << c.source << " " << c.size;
    }
    char out[4] = "xy";
    // A null destination or a zero size gives null and writes nothing, whereas a null source
    // counts as empty text.
    EXPECT_EQ(copyAnsiBounded(nullptr, "a", 4), nullptr);
    EXPECT_EQ(copyAnsiBounded(out, "a", 0), nullptr);
    EXPECT_STREQ(out, "xy");
    EXPECT_EQ(copyAnsiBounded(out, nullptr, 4), out);
    EXPECT_STREQ(out, "");
}

TEST(BoundedCopies, AppendsWriteNothingBeyondTheSize) {
    // The size is that of the whole destination, not of the room left: "ab" plus "cdef" in 6 bytes
    // gives five characters and the terminator. In the row with size 3, the terminator of "abc"
    // lies just outside, so nothing is appended.
    const struct {
        const char* start;
        const char* source;
        std::size_t size;
        const char* expected;
    } cases[] = {
        {"ab", "cdef", 6, "abcde"}, {"ab", "cd", 8, "abcd"}, {"abc", "d", 4, "abc"},
        {"abc", "d", 3, "abc"},     {"", "xyz", 2, "x"},
    };
    for (const auto& c : cases) {
        char out[16];
        std::memset(out, '#', sizeof out);
        std::memcpy(out, c.start, std::strlen(c.start) + 1);
        EXPECT_EQ(appendAnsiBounded(out, c.source, c.size), out);
        EXPECT_STREQ(out, c.expected) << c.start << "+" << c.source;
    }
    // A destination without a terminator inside its size is left alone and not read beyond.
    auto unterminated = std::make_unique<char[]>(4);
    std::memcpy(unterminated.get(), "abcd", 4);
    EXPECT_EQ(appendAnsiBounded(unterminated.get(), "x", 4), unterminated.get());
    EXPECT_EQ(std::string(unterminated.get(), 4), "abcd");
    EXPECT_EQ(appendAnsiBounded(nullptr, "x", 4), nullptr);
}

TEST(CheckedCopies, FitTheDestinationOrEmptyIt) {
    char out[6] = "zzzzz";
    // Five characters and the terminator fill the six bytes exactly; "hello!" needs seven.
    EXPECT_EQ(copyAnsi(out, sizeof out, "hello"), 0);
    EXPECT_STREQ(out, "hello");
    EXPECT_EQ(copyAnsi(out, sizeof out, "hello!"), ERANGE);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(copyAnsi(out, sizeof out, nullptr), EINVAL);
    EXPECT_EQ(copyAnsi(nullptr, 4, "a"), EINVAL);

    // Refills the buffer, which the failed copy left empty.
    EXPECT_EQ(copyAnsi(out, sizeof out, "ab"), 0);
    EXPECT_EQ(appendAnsi(out, sizeof out, "cde"), 0);
    EXPECT_STREQ(out, "abcde");
    // A failed append loses the earlier text as well, so callers can't go on using what was there.
    EXPECT_EQ(appendAnsi(out, sizeof out, "f"), ERANGE);
    EXPECT_STREQ(out, "");
    char full[3] = {'a', 'b', 'c'};
    EXPECT_EQ(appendAnsi(full, sizeof full, ""), ERANGE);  // no terminator within the size

    // The name buffer holds seven characters: "orders" fits, "customers" doesn't. That one failure
    // empties the directory too, although it would have fitted.
    char drive[4], dir[16], name[8], ext[8];
    EXPECT_EQ(splitPathAnsi("/data/db/orders.mdb", drive, sizeof drive, dir, sizeof dir, name,
                            sizeof name, ext, sizeof ext),
              0);
    EXPECT_STREQ(drive, "");
    EXPECT_STREQ(dir, "/data/db/");
    EXPECT_STREQ(name, "orders");
    EXPECT_STREQ(ext, ".mdb");
    EXPECT_EQ(splitPathAnsi("/data/db/customers.mdb", drive, sizeof drive, dir, sizeof dir, name,
                            sizeof name, ext, sizeof ext),
              ERANGE);
    EXPECT_STREQ(dir, "");
    EXPECT_STREQ(name, "");
}

TEST(AnsiText, ComparesDuplicatesAndConverts) {
    // As a signed char, 0xE9 would be negative and sort before "a"; as an unsigned byte it is 233
    // against 97.
    EXPECT_LT(compareAnsi("a", "\xE9"), 0);  // unsigned bytes
    EXPECT_GT(compareAnsi("ab", "a"), 0);
    // Null compares like an empty string, so it equals "" and sorts before other text.
    EXPECT_EQ(compareAnsi(nullptr, ""), 0);
    EXPECT_LT(compareAnsi(nullptr, "a"), 0);
    EXPECT_EQ(compareAnsiNoCase("ABC", "abc"), 0);
    EXPECT_LT(compareAnsiNoCase("abc", "ABD"), 0);
    EXPECT_GT(compareAnsiNoCase("b", nullptr), 0);
    EXPECT_EQ(ansiLength(nullptr), 0u);
    EXPECT_EQ(ansiLength("abc"), 3u);

    EXPECT_EQ(duplicateWide(nullptr), nullptr);
    EXPECT_EQ(duplicateAnsi(nullptr), nullptr);
    EXPECT_EQ(duplicateAnsiAsWide(nullptr), nullptr);
    // The duplicates are new arrays that the caller owns, hence the array form of unique_ptr.
    std::unique_ptr<WCHAR[]> wide(duplicateWide(u"wide"));
    EXPECT_EQ(std::u16string(wide.get()), u"wide");
    std::unique_ptr<char[]> narrow(duplicateAnsi("narrow"));
    EXPECT_STREQ(narrow.get(), "narrow");
    wide.reset(duplicateAnsiAsWide("caf\xE9"));
    EXPECT_EQ(std::u16string(wide.get()), u"caf\u00E9");
    wide.reset(duplicateAnsiAsWide(""));
    EXPECT_EQ(std::u16string(wide.get()), u"");

    wide.reset(ansiToWideWithCodePage("\x82\xA0z", 932));
    EXPECT_EQ(std::u16string(wide.get()), u"\u3042z");
    wide.reset(ansiToWideWithCodePage("\xC3\xA9", 65001));
    EXPECT_EQ(std::u16string(wide.get()), u"\u00E9");
    // Empty input gives null here, unlike duplicateAnsiAsWide above, which returns an empty
    // string; callers must check before they read the result.
    EXPECT_EQ(ansiToWideWithCodePage("", 1252), nullptr);
    EXPECT_EQ(ansiToWideWithCodePage(nullptr, 1252), nullptr);
    EXPECT_EQ(ansiToWideWithCodePage("abc", 12345), nullptr);
}

TEST(AnsiText, ConversionKeepsTheCallersErrno) {
    WCHAR out[8];
    // 99 is a marker that shows whether a call wrote the count.
    std::size_t converted = 99;
    // errno gets a known value first, because errors are reported through the return value and
    // errno must stay as it was, even after a failure.
    errno = ENOENT;
    EXPECT_EQ(convertAnsiToWide(&converted, out, 8, "caf\xE9", 4), 0);
    EXPECT_EQ(errno, ENOENT);
    // The count includes the terminator: four characters make 5.
    EXPECT_EQ(converted, 5u);
    EXPECT_EQ(std::u16string(out, 4), u"caf\u00E9");

    // At most destSize characters, however long the count.
    std::fill(std::begin(out), std::end(out), u'#');
    // With room for three characters, three are written and no terminator: index 3 keeps its
    // filler. The count is still 4, so it doesn't prove that the output is terminated.
    EXPECT_EQ(convertAnsiToWide(&converted, out, 3, "abcdef", 6), 0);
    EXPECT_EQ(converted, 4u);
    EXPECT_EQ(std::u16string(out, 4), u"abc#");

    converted = 99;
    // A null destination or source is refused before the count is touched.
    EXPECT_EQ(convertAnsiToWide(&converted, nullptr, 8, "abc", 3), EINVAL);
    EXPECT_EQ(converted, 99u);
    EXPECT_EQ(convertAnsiToWide(&converted, out, 8, nullptr, 3), EINVAL);
    EXPECT_EQ(converted, 99u);
    EXPECT_EQ(errno, ENOENT);
}

TEST(TextRoutines, MaskSkipWhiteSpaceAndTellThePlatform) {
    SWCharString mask(u"old");
    // The expected mask has one asterisk for each character of the password, so its length is
    // derived from the constant.
    const std::u16string password = testsupport::kSentinelPasswordW;
    makeMaskText(mask, password.c_str());
    EXPECT_EQ(str(mask), std::u16string(password.size(), u'*'));
    makeMaskText(mask, u"");
    EXPECT_EQ(str(mask), u"");

    const WCHAR* p = u" \t\r\n x ";
    // The caller's own pointer is moved forward, and the trailing blank stays.
    skipWhiteSpace(p);
    EXPECT_EQ(std::u16string(p), u"x ");
    const WCHAR* blank = u"   ";
    // Text of nothing but blanks stops at the terminator and doesn't run past it.
    skipWhiteSpace(blank);
    EXPECT_EQ(*blank, 0);

    EXPECT_EQ(isWindows9x(), 0);
}

}  // namespace
