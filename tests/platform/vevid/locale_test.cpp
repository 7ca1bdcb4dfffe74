#include <gtest/gtest.h>

#include "vevid/date_time.h"
#include "vevid/locale_names.h"

namespace {

TEST(Rfc1766, NamesToLocaleIds) {
    struct Case {
        const char16_t* name;
        LCID lcid;
    };
    const Case cases[] = {
        {u"en-US", 0x0409}, {u"EN-us", 0x0409}, {u"de-DE", 0x0407},   {u"de", 0x0407},
        {u"fr-CA", 0x0c0c}, {u"en-GB", 0x0809}, {u" ja-JP ", 0x0411}, {u"de_CH", 0x0807},
        {u"", 0},           {u"xx-YY", 0},      {u"not a name", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vevid::rfc1766ToLcid(c.name), c.lcid) << SWCharString(c.name).toUtf8();
}

TEST(LocaleDateTime, FormatsInTheLocale) {
    EXPECT_EQ(vevid::formatLocaleDate(2005, 3, 4, 0x0409), u"3/4/2005");
    EXPECT_EQ(vevid::formatLocaleDate(2005, 3, 4, 0x0407), u"04.03.2005");
    EXPECT_EQ(vevid::formatLocaleTime(19, 5, 9, 500, 0x0409), u"7:05:09 PM");
    EXPECT_EQ(vevid::formatLocaleTime(0, 5, 9, 0, 0x0409), u"12:05:09 AM");
    EXPECT_EQ(vevid::formatLocaleTime(19, 5, 9, 0, 0x0407), u"19:05:09");
    // The user's locale (1024) gives some text; impossible dates and times give none.
    EXPECT_FALSE(vevid::formatLocaleDate(2005, 3, 4, 1024).isEmpty());
    EXPECT_EQ(vevid::formatLocaleDate(2005, 2, 29, 0x0409), u"");
    EXPECT_EQ(vevid::formatLocaleDate(2004, 2, 29, 0x0409), u"2/29/2004");
    EXPECT_EQ(vevid::formatLocaleDate(2005, 13, 1, 0x0409), u"");
    EXPECT_EQ(vevid::formatLocaleTime(24, 0, 0, 0, 0x0409), u"");
}

TEST(LocaleDateTime, CurrentLocalTimeIsPlausible) {
    const SYSTEMTIME now = vevid::currentLocalTime();
    EXPECT_GE(now.wYear, 2024);
    EXPECT_GE(now.wMonth, 1);
    EXPECT_LE(now.wMonth, 12);
    EXPECT_LE(now.wHour, 23);
    EXPECT_LE(now.wMilliseconds, 999);
}

}  // namespace
