#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "win32/windows.h"

namespace {

std::uint64_t ticks(const FILETIME& ft) {
    return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME fileTime(std::uint64_t t) {
    return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;
constexpr std::int64_t kTicksPerSecond = 10'000'000;

// Sets TZ for one test and puts it back after.
class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        if (const char* old = getenv("TZ")) m_old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZone() {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_old;
};

}  // namespace

TEST(SystemTime, ConvertsBothWays) {
    struct {
        SYSTEMTIME st;  // year, month, day of week, day, hour, minute, second, ms
        std::uint64_t ticks;
    } const cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, kUnixEpoch},
        {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000ull},
        {{1900, 3, 4, 1, 0, 0, 0, 1}, 94405824000010000ull},
        {{30827, 12, 5, 31, 23, 59, 59, 999}, 9223149887999990000ull},
    };
    for (const auto& c : cases) {
        FILETIME ft{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
        EXPECT_EQ(ticks(ft), c.ticks) << c.st.wYear;
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(std::memcmp(&back, &c.st, sizeof back), 0) << c.st.wYear;
    }
}

TEST(SystemTime, RefusesValuesOutOfRange) {
    const SYSTEMTIME bad[] = {
        {1600, 12, 0, 31, 0, 0, 0, 0}, {2001, 2, 0, 29, 0, 0, 0, 0},   {2000, 13, 0, 1, 0, 0, 0, 0},
        {2000, 1, 0, 0, 0, 0, 0, 0},   {2000, 1, 0, 1, 24, 0, 0, 0},   {2000, 1, 0, 1, 0, 60, 0, 0},
        {2000, 1, 0, 1, 0, 0, 60, 0},  {2000, 1, 0, 1, 0, 0, 0, 1000},
    };
    for (const auto& st : bad) {
        FILETIME ft{};
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    FILETIME tooLate = fileTime(0x8000000000000000ull);
    SYSTEMTIME st{};
    EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &st));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(SystemTime, NowAgreesWithTheClock) {
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    auto seconds = static_cast<std::int64_t>((ticks(ft) - kUnixEpoch) / kTicksPerSecond);
    EXPECT_LE(std::llabs(seconds - static_cast<std::int64_t>(time(nullptr))), 5);

    SYSTEMTIME st{};
    GetSystemTime(&st);
    FILETIME fromSt{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &fromSt));
    EXPECT_LE(std::llabs(static_cast<std::int64_t>(ticks(fromSt) - ticks(ft))),
              5 * kTicksPerSecond);
}

TEST(SystemTime, LocalTimeFollowsTheTimeZone) {
    TimeZone tz("OVT-3");  // three hours east of UTC, no daylight saving
    FILETIME utc = fileTime(kUnixEpoch);
    FILETIME local{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    EXPECT_EQ(ticks(local) - ticks(utc), 3u * 3600u * kTicksPerSecond);

    SYSTEMTIME st{}, lt{};
    GetSystemTime(&st);
    GetLocalTime(&lt);
    FILETIME a{}, b{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &a));
    ASSERT_TRUE(SystemTimeToFileTime(&lt, &b));
    auto diff = static_cast<std::int64_t>(ticks(b) - ticks(a)) - 3 * 3600 * kTicksPerSecond;
    EXPECT_LE(std::llabs(diff), 5 * kTicksPerSecond);
}
