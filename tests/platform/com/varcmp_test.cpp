#include <gtest/gtest.h>

#include "com/oleauto.h"
#include "win32/text.h"

namespace {

struct Bstr {
    BSTR p;
    ~Bstr() { SysFreeString(p); }
};

TEST(VarBstrCmp, NullEqualsEmptyAndComesFirst) {
    Bstr word{SysAllocString(u"Wurscht")}, empty{SysAllocString(u"")};
    const struct {
        BSTR left, right;
        HRESULT expect;
    } cases[] = {
        {nullptr, nullptr, VARCMP_EQ}, {word.p, nullptr, VARCMP_GT},  {nullptr, word.p, VARCMP_LT},
        {empty.p, nullptr, VARCMP_EQ}, {nullptr, empty.p, VARCMP_EQ}, {empty.p, empty.p, VARCMP_EQ},
    };
    for (LCID lcid : {LCID{0}, LCID{LOCALE_USER_DEFAULT}, LCID{0x0409}})
        for (const auto& c : cases) EXPECT_EQ(VarBstrCmp(c.left, c.right, lcid, 0), c.expect);
}

TEST(VarBstrCmp, LinguisticAndCaseSensitiveUnlessAsked) {
    Bstr a{SysAllocString(u"a")}, upperA{SysAllocString(u"A")}, b{SysAllocString(u"b")},
        name{SysAllocString(u"Name")}, lowerName{SysAllocString(u"name")},
        password{SysAllocString(u"password")};
    const char16_t aNull[] = {u'a', u'\0'};
    const char16_t aNullB[] = {u'a', u'\0', u'b'};
    Bstr withNull{SysAllocStringLen(aNull, 2)}, withNullB{SysAllocStringLen(aNullB, 3)};
    const struct {
        BSTR left, right;
        ULONG flags;
        HRESULT expect;
    } cases[] = {
        {a.p, upperA.p, 0, VARCMP_LT},
        {a.p, upperA.p, NORM_IGNORECASE, VARCMP_EQ},
        {a.p, b.p, 0, VARCMP_LT},
        {b.p, upperA.p, 0, VARCMP_GT},
        {name.p, lowerName.p, 0, VARCMP_GT},
        {name.p, lowerName.p, NORM_IGNORECASE, VARCMP_EQ},
        {password.p, password.p, 0, VARCMP_EQ},
        {a.p, withNull.p, 0, VARCMP_EQ},  // the embedded null does not count
        {a.p, withNullB.p, 0, VARCMP_LT},
    };
    for (LCID lcid : {LCID{LOCALE_USER_DEFAULT}, LCID{0x0409}, LCID{0x0809}})
        for (const auto& c : cases)
            EXPECT_EQ(VarBstrCmp(c.left, c.right, lcid, c.flags), c.expect) << lcid;
}

TEST(VarBstrCmp, TextsOfNullCharacters) {
    const char zero[] = {0, 0, 0};
    Bstr one{SysAllocStringByteLen(zero, 2)}, three{SysAllocStringByteLen(zero, 3)},
        empty{SysAllocString(u"")};
    for (LCID lcid : {LCID{0}, LCID{0x0409}}) {
        EXPECT_EQ(VarBstrCmp(one.p, empty.p, lcid, 0), VARCMP_GT);
        EXPECT_EQ(VarBstrCmp(empty.p, one.p, lcid, 0), VARCMP_LT);
        EXPECT_EQ(VarBstrCmp(three.p, empty.p, lcid, 0), VARCMP_GT);
    }
    // Without a locale the odd byte counts: three bytes are more than two.
    EXPECT_EQ(VarBstrCmp(three.p, one.p, 0x0409, 0), VARCMP_EQ);
    EXPECT_EQ(VarBstrCmp(three.p, one.p, 0, 0), VARCMP_GT);

    const char left[] = {1, 0, 1}, right[] = {1, 0, 2};
    Bstr l{SysAllocStringByteLen(left, 3)}, r{SysAllocStringByteLen(right, 3)};
    EXPECT_EQ(VarBstrCmp(l.p, r.p, 0, 0), VARCMP_LT);
}

}  // namespace
