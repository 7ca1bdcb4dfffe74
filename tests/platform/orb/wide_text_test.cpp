#include "orb/wide_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Units = std::u16string;
using WChars = std::vector<CORBA::WChar>;

WChars wcharsOf(const CORBA::WChar* text) {
    WChars result;
    for (const CORBA::WChar* p = text; *p; ++p) result.push_back(*p);
    return result;
}

// Text that goes out and comes back unchanged, one WChar per code unit.
struct Outgoing {
    const char* name;
    Units text;
    WChars wire;
};

class WideOut : public testing::TestWithParam<Outgoing> {};

TEST_P(WideOut, OneWCharPerCodeUnitAndBack) {
    const Outgoing& c = GetParam();
    CORBA::WString_var w = orb::toWString(c.text);
    EXPECT_EQ(wcharsOf(w.in()), c.wire);
    EXPECT_EQ(orb::fromWString(w.in()), c.text);
    EXPECT_EQ(orb::toSWCharString(w.in()).str(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WideOut,
    testing::Values(Outgoing{"empty", u"", {}}, Outgoing{"ascii", u"abc", {L'a', L'b', L'c'}},
                    Outgoing{"latin1", u"\u00E9\u00FF", {0xE9, 0xFF}},
                    Outgoing{"bmp", u"\u4E2D\u20AC\uFFFF", {0x4E2D, 0x20AC, 0xFFFF}},
                    // Outside the basic plane: the pair travels as its two units.
                    Outgoing{"surrogatePair", u"\U0001F600", {0xD83D, 0xDE00}},
                    Outgoing{"highestCodePoint", u"\U0010FFFF", {0xDBFF, 0xDFFF}},
                    // Lone surrogates are kept, not repaired.
                    Outgoing{"loneHigh", u"a\xD800", {L'a', 0xD800}},
                    Outgoing{"loneLow", u"\xDC00z", {0xDC00, L'z'}}),
    [](const testing::TestParamInfo<Outgoing>& info) { return std::string(info.param.name); });

// WChar values that only a peer writing whole code points produces.
struct Incoming {
    const char* name;
    WChars wire;
    Units text;
};

class WideIn : public testing::TestWithParam<Incoming> {};

TEST_P(WideIn, CodePointsBecomeUtf16) {
    WChars wire = GetParam().wire;
    wire.push_back(0);
    EXPECT_EQ(orb::fromWString(wire.data()), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, WideIn,
                         testing::Values(Incoming{"codePoint", {0x1F600, L'x'}, u"\U0001F600x"},
                                         Incoming{"lastCodePoint", {0x10FFFF}, u"\U0010FFFF"},
                                         Incoming{"firstSupplementary", {0x10000}, u"\U00010000"},
                                         Incoming{"beyondUnicode", {0x110000}, u"\uFFFD"},
                                         Incoming{"negative", {-1, L'a'}, u"\uFFFDa"}),
                         [](const testing::TestParamInfo<Incoming>& info) {
                             return std::string(info.param.name);
                         });

TEST(WideText, NullIsEmpty) {
    EXPECT_EQ(orb::fromWString(nullptr), u"");
    CORBA::WString_var w = orb::toWString(static_cast<const char16_t*>(nullptr));
    ASSERT_NE(w.in(), nullptr);
    EXPECT_EQ(w.in()[0], 0);
}

TEST(WideText, DupIsOwnedByTheCaller) {
    CORBA::WChar* w = orb::wstringDup(u"owned");
    EXPECT_EQ(orb::fromWString(w), u"owned");
    CORBA::wstring_free(w);
}

}  // namespace
