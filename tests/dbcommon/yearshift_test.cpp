// The year shift is read once per process: this program holds the one test that sets it.
#include <gtest/gtest.h>

#include "dbcommon/dbtypes.h"
#include "test_support.h"
#include "win32/registry.h"

namespace {

TEST(YearShift, ComesFromTheDatabaseSettingsOnceAndShiftsOleDatesBothWays) {
    testsupport::setRegistryString(HKEY_CURRENT_USER,
                                   u"Software\\Tolvane\\Suite 12.0\\Orvane Reports\\Database",
                                   u"NumberOfYearToShift", u"28");
    const DbDateTimeValue jan1900(1900, 1, 1, 0, 0, 0, 0);
    EXPECT_DOUBLE_EQ(jan1900.toVariantDate(), 10229.0);
    DbDateTimeValue back;
    back.fromVariantDate(10229.0);
    EXPECT_TRUE(back.equals(jan1900)) << back.julianDay;

    // A multiple of 4 keeps every day from 1899-12-30 on, and a value without a date is
    // never shifted.
    for (std::uint32_t day = 2415018; day < 2415018 + 4 * 366; day += 7) {
        DbDateTimeValue v;
        v.julianDay = day;
        v.secondsOfDay = 3600;
        back.fromVariantDate(v.toVariantDate());
        EXPECT_TRUE(back.equals(v)) << day;
    }
    DbDateTimeValue noDate;
    noDate.secondsOfDay = 7200;
    EXPECT_DOUBLE_EQ(noDate.toVariantDate(), -656600.0 - 1.0 / 12);

    // Read once: a later change of the setting is not seen by this process.
    testsupport::setRegistryString(HKEY_CURRENT_USER,
                                   u"Software\\Tolvane\\Suite 12.0\\Orvane Reports\\Database",
                                   u"NumberOfYearToShift", u"0");
    EXPECT_EQ(DbDateTimeValue::getYearShift(), 28);
}

}  // namespace
