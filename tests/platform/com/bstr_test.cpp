#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "com/oleauto.h"

namespace {

DWORD prefixOf(BSTR b) {
    DWORD n;
    std::memcpy(&n, reinterpret_cast<char*>(b) - sizeof(DWORD), sizeof n);
    return n;
}

struct Bstr {
    BSTR p = nullptr;
    ~Bstr() { SysFreeString(p); }
};

TEST(Bstr, AllocStringKeepsTheByteCountInFrontAndTerminates) {
    Bstr s{SysAllocString(u"Test")};
    ASSERT_NE(s.p, nullptr);
    EXPECT_EQ(prefixOf(s.p), 8u);
    EXPECT_EQ(SysStringLen(s.p), 4u);
    EXPECT_EQ(SysStringByteLen(s.p), 8u);
    EXPECT_EQ(std::u16string(s.p), u"Test");
    EXPECT_EQ(s.p[4], u'\0');
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST(Bstr, NullHasNoLength) {
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(Bstr, AllocStringLenKeepsEmbeddedNulls) {
    const char16_t text[] = {u'a', u'\0', u'b'};
    Bstr s{SysAllocStringLen(text, 3)};
    ASSERT_NE(s.p, nullptr);
    EXPECT_EQ(SysStringLen(s.p), 3u);
    EXPECT_EQ(std::u16string(s.p, 3), std::u16string(text, 3));
    EXPECT_EQ(s.p[3], u'\0');

    // Without a source the text is zeroed but has its length and terminator.
    Bstr blank{SysAllocStringLen(nullptr, 5)};
    ASSERT_NE(blank.p, nullptr);
    EXPECT_EQ(SysStringLen(blank.p), 5u);
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(blank.p[i], u'\0');

    Bstr empty{SysAllocStringLen(nullptr, 0)};
    ASSERT_NE(empty.p, nullptr);
    EXPECT_EQ(prefixOf(empty.p), 0u);
    EXPECT_EQ(empty.p[0], u'\0');
}

TEST(Bstr, ByteLenKeepsOddCountsAndEndsWithZeroBytes) {
    const char bytes[] = {'T', 'e', 's', 't', '\0', '?'};
    Bstr odd{SysAllocStringByteLen(bytes, 3)};
    ASSERT_NE(odd.p, nullptr);
    EXPECT_EQ(SysStringByteLen(odd.p), 3u);
    EXPECT_EQ(SysStringLen(odd.p), 1u);
    const char* raw = reinterpret_cast<const char*>(odd.p);
    EXPECT_EQ(std::string(raw, 3), "Tes");
    EXPECT_EQ(raw[3], '\0');
    EXPECT_EQ(raw[4], '\0');

    Bstr blank{SysAllocStringByteLen(nullptr, 0)};
    ASSERT_NE(blank.p, nullptr);
    EXPECT_EQ(SysStringByteLen(blank.p), 0u);
    EXPECT_EQ(SysAllocStringByteLen(bytes, 0xFFFFFFFFu), nullptr);
}

TEST(Bstr, ReAllocReplacesTheTextAlsoFromItself) {
    Bstr s{SysAllocString(u"Test")};
    ASSERT_TRUE(SysReAllocString(&s.p, u"x"));
    EXPECT_EQ(prefixOf(s.p), 2u);
    EXPECT_EQ(std::u16string(s.p), u"x");
    ASSERT_TRUE(SysReAllocString(&s.p, u"Larger"));
    EXPECT_EQ(std::u16string(s.p), u"Larger");

    // A source inside the old text is read before the old text goes.
    ASSERT_TRUE(SysReAllocStringLen(&s.p, s.p + 2, 3));
    EXPECT_EQ(std::u16string(s.p), u"rge");
    ASSERT_TRUE(SysReAllocStringLen(&s.p, s.p, 3));
    EXPECT_EQ(std::u16string(s.p), u"rge");

    // Without a source the text keeps what fits and is terminated at the new length.
    ASSERT_TRUE(SysReAllocStringLen(&s.p, nullptr, 64));
    EXPECT_EQ(SysStringLen(s.p), 64u);
    EXPECT_EQ(s.p[64], u'\0');
    ASSERT_TRUE(SysReAllocStringLen(&s.p, nullptr, 2));
    EXPECT_EQ(std::u16string(s.p), u"rg");

    EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
    Bstr fresh;
    ASSERT_TRUE(SysReAllocString(&fresh.p, u"new"));
    EXPECT_EQ(std::u16string(fresh.p), u"new");
    ASSERT_TRUE(SysReAllocString(&fresh.p, nullptr));
    EXPECT_EQ(fresh.p, nullptr);
}

}  // namespace
