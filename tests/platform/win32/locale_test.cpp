#include <gtest/gtest.h>
#include <locale.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "decimal_comma_locale.h"
#include "test_support.h"
#include "win32/windows.h"

namespace {

std::u16string info(LCID lcid, LCTYPE type) {
    char16_t buffer[128] = {};
    const int n = GetLocaleInfoW(lcid, type, buffer, 128);
    return n > 0 ? std::u16string(buffer, static_cast<std::size_t>(n - 1)) : u"<error>";
}

void setUserLocale(const char16_t* value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Control Panel\\International", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const auto bytes = static_cast<DWORD>((std::char_traits<char16_t>::length(value) + 1) * 2);
    ASSERT_EQ(
        RegSetValueExW(key, u"Locale", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes),
        ERROR_SUCCESS);
    RegCloseKey(key);
}

}  // namespace

TEST(LocaleIds, Macros) {
    EXPECT_EQ(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK), 0x0809);
    EXPECT_EQ(PRIMARYLANGID(0x0C07), LANG_GERMAN);
    EXPECT_EQ(SUBLANGID(0x0C07), SUBLANG_GERMAN_AUSTRIAN);
    EXPECT_EQ(MAKELCID(0x0407, SORT_DEFAULT), 0x0407u);
    EXPECT_EQ(LANGIDFROMLCID(0x00010407u), 0x0407);
    EXPECT_EQ(LOCALE_USER_DEFAULT, MAKELCID(LANG_USER_DEFAULT, SORT_DEFAULT));
    EXPECT_EQ(LOCALE_SYSTEM_DEFAULT, MAKELCID(LANG_SYSTEM_DEFAULT, SORT_DEFAULT));
    EXPECT_EQ(LOCALE_INVARIANT,
              MAKELCID(MAKELANGID(LANG_INVARIANT, SUBLANG_NEUTRAL), SORT_DEFAULT));
}

TEST(LocaleDefaults, EnglishUnitedStatesWithoutRegistryValue) {
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
    EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
    EXPECT_EQ(GetSystemDefaultLCID(), 0x0409u);
    EXPECT_EQ(win32::resolveLocale(LOCALE_USER_DEFAULT), 0x0409u);
}

TEST(LocaleDefaults, UserDefaultComesFromRegistry) {
    setUserLocale(u"00000407");
    EXPECT_EQ(GetUserDefaultLCID(), 0x0407u);
    EXPECT_EQ(info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), u",");
    LCID seen = 0;
    std::thread([&] { seen = GetThreadLocale(); }).join();
    EXPECT_EQ(seen, 0x0407u);
    // Anything that is not a known locale in eight hex digits is ignored.
    for (const char16_t* bad : {u"407x", u"000004070", u"00009999", u""}) {
        setUserLocale(bad);
        EXPECT_EQ(GetUserDefaultLCID(), 0x0409u) << win32::toUtf8(bad);
    }
}

// The user default is remembered, but a change by another process is seen by the next call.
TEST(LocaleDefaults, UserDefaultFollowsAChangeByAnotherProcess) {
    setUserLocale(u"00000407");
    EXPECT_EQ(GetUserDefaultLCID(), 0x0407u);
    EXPECT_EQ(GetUserDefaultLCID(), 0x0407u);
    const std::string helper = testsupport::helperPath("reg_child").string();
    std::string args[] = {helper,   "set", "HKCU",    "Control Panel\\International",
                          "Locale", "sz",  "0000040C"};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(),
                    args[4].data(), args[5].data(), args[6].data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, helper.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(GetUserDefaultLCID(), 0x040Cu);
    EXPECT_EQ(info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), u",");
    EXPECT_EQ(info(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME1), info(0x040C, LOCALE_SMONTHNAME1));
}

// The remembered user default belongs to one registry folder and its file: another folder,
// or a file written there by other means than the registry, is read by the next call.
TEST(LocaleDefaults, UserDefaultFollowsTheRegistryFolder) {
    setUserLocale(u"00000407");
    EXPECT_EQ(GetUserDefaultLCID(), 0x0407u);
    const std::string own = testsupport::currentRegistryDir().string();
    testsupport::TempDir other;
    std::FILE* file = std::fopen((other.path() / "HKEY_CURRENT_USER.reg").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\International]\n"
        "\"Locale\"=\"0000040C\"\n",
        file);
    std::fclose(file);
    ASSERT_EQ(setenv(testsupport::kRegistryDirVariable, other.str().c_str(), 1), 0);
    EXPECT_EQ(GetUserDefaultLCID(), 0x040Cu);
    setUserLocale(u"00000411");
    EXPECT_EQ(GetUserDefaultLCID(), 0x0411u);
    ASSERT_EQ(setenv(testsupport::kRegistryDirVariable, own.c_str(), 1), 0);
    EXPECT_EQ(GetUserDefaultLCID(), 0x0407u);
}

TEST(ThreadLocale, IsKeptPerThread) {
    ASSERT_TRUE(SetThreadLocale(0x040C));
    EXPECT_EQ(GetThreadLocale(), 0x040Cu);
    LCID other = 0, otherAfterSet = 0;
    std::thread([&] {
        other = GetThreadLocale();
        SetThreadLocale(0x0411);
        otherAfterSet = GetThreadLocale();
    }).join();
    EXPECT_EQ(other, 0x0409u);  // a new thread starts with the user default
    EXPECT_EQ(otherAfterSet, 0x0411u);
    EXPECT_EQ(GetThreadLocale(), 0x040Cu);

    SetLastError(0);
    EXPECT_FALSE(SetThreadLocale(0x9999));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetThreadLocale(), 0x040Cu);
    ASSERT_TRUE(SetThreadLocale(LOCALE_USER_DEFAULT));
    EXPECT_EQ(GetThreadLocale(), 0x0409u);
}

TEST(IsValidLocale, TableLocalesOnly) {
    for (LCID lcid : {0x0409u, 0x0809u, 0x0407u, 0x0C0Au, 0x0411u, 0x0C04u, 0x100Cu, 0x0C09u,
                      0x007Fu, 0x0007u}) {
        EXPECT_TRUE(IsValidLocale(lcid, LCID_SUPPORTED)) << std::hex << lcid;
    }
    for (LCID lcid : {0x0000u, 0x0400u, 0x0800u, 0x9999u, 0x00010407u}) {
        EXPECT_FALSE(IsValidLocale(lcid, LCID_INSTALLED)) << std::hex << lcid;
    }
}

struct InfoCase {
    LCID lcid;
    LCTYPE type;
    const char16_t* expected;
};

TEST(GetLocaleInfo, ClassicValues) {
    const InfoCase cases[] = {
        {0x0409, LOCALE_SDECIMAL, u"."},
        {0x0409, LOCALE_STHOUSAND, u","},
        {0x0409, LOCALE_SGROUPING, u"3;0"},
        {0x0409, LOCALE_IDIGITS, u"2"},
        {0x0409, LOCALE_ILZERO, u"1"},
        {0x0409, LOCALE_INEGNUMBER, u"1"},
        {0x0409, LOCALE_SNEGATIVESIGN, u"-"},
        {0x0409, LOCALE_SPOSITIVESIGN, u""},
        {0x0409, LOCALE_SCURRENCY, u"$"},
        {0x0409, LOCALE_ICURRENCY, u"0"},
        {0x0409, LOCALE_INEGCURR, u"0"},
        {0x0409, LOCALE_ICURRDIGITS, u"2"},
        {0x0409, LOCALE_SMONDECIMALSEP, u"."},
        {0x0409, LOCALE_SMONTHOUSANDSEP, u","},
        {0x0409, LOCALE_SDATE, u"/"},
        {0x0409, LOCALE_STIME, u":"},
        {0x0409, LOCALE_SSHORTDATE, u"M/d/yyyy"},
        {0x0409, LOCALE_SLONGDATE, u"dddd, MMMM dd, yyyy"},
        {0x0409, LOCALE_STIMEFORMAT, u"h:mm:ss tt"},
        {0x0409, LOCALE_IDATE, u"0"},
        {0x0409, LOCALE_ILDATE, u"0"},
        {0x0409, LOCALE_ITIME, u"0"},
        {0x0409, LOCALE_ITLZERO, u"0"},
        {0x0409, LOCALE_S1159, u"AM"},
        {0x0409, LOCALE_S2359, u"PM"},
        {0x0409, LOCALE_SDAYNAME1, u"Monday"},
        {0x0409, LOCALE_SDAYNAME7, u"Sunday"},
        {0x0409, LOCALE_SABBREVDAYNAME3, u"Wed"},
        {0x0409, LOCALE_SMONTHNAME1, u"January"},
        {0x0409, LOCALE_SMONTHNAME12, u"December"},
        {0x0409, LOCALE_SABBREVMONTHNAME9, u"Sep"},
        {0x0409, LOCALE_SNAME, u"en-US"},
        {0x0409, LOCALE_SISO639LANGNAME, u"en"},
        {0x0409, LOCALE_SISO3166CTRYNAME, u"US"},
        {0x0409, LOCALE_SENGLANGUAGE, u"English"},
        {0x0409, LOCALE_SENGCOUNTRY, u"United States"},
        {0x0409, LOCALE_ILANGUAGE, u"0409"},
        {0x0409, LOCALE_IDEFAULTANSICODEPAGE, u"1252"},
        {0x0409, LOCALE_IDEFAULTCODEPAGE, u"437"},
        {0x0809, LOCALE_SCURRENCY, u"\u00a3"},
        {0x0809, LOCALE_INEGCURR, u"1"},
        {0x0809, LOCALE_SSHORTDATE, u"dd/MM/yyyy"},
        {0x0809, LOCALE_SLONGDATE, u"dd MMMM yyyy"},
        {0x0809, LOCALE_STIMEFORMAT, u"HH:mm:ss"},
        {0x0809, LOCALE_IDATE, u"1"},
        {0x0809, LOCALE_ITIME, u"1"},
        {0x0809, LOCALE_ITLZERO, u"1"},
        {0x0809, LOCALE_SNAME, u"en-GB"},
        {0x0809, LOCALE_SENGCOUNTRY, u"United Kingdom"},
        {0x0809, LOCALE_IDEFAULTCODEPAGE, u"850"},
        {0x0407, LOCALE_SDECIMAL, u","},
        {0x0407, LOCALE_STHOUSAND, u"."},
        {0x0407, LOCALE_SCURRENCY, u"\u20ac"},
        {0x0407, LOCALE_ICURRENCY, u"3"},
        {0x0407, LOCALE_INEGCURR, u"8"},
        {0x0407, LOCALE_SDATE, u"."},
        {0x0407, LOCALE_SSHORTDATE, u"dd.MM.yyyy"},
        {0x0407, LOCALE_SLONGDATE, u"dddd, d. MMMM yyyy"},
        {0x0407, LOCALE_STIMEFORMAT, u"HH:mm:ss"},
        {0x0407, LOCALE_IDATE, u"1"},
        {0x0407, LOCALE_ILDATE, u"1"},
        {0x0407, LOCALE_S1159, u""},
        {0x0407, LOCALE_SDAYNAME6, u"Samstag"},
        {0x0407, LOCALE_SMONTHNAME3, u"M\u00e4rz"},
        {0x0407, LOCALE_SNAME, u"de-DE"},
        {0x0407, LOCALE_SENGLANGUAGE, u"German"},
        {0x040C, LOCALE_STHOUSAND, u"\u00a0"},
        {0x0411, LOCALE_SSHORTDATE, u"yyyy/MM/dd"},
        {0x0411, LOCALE_IDATE, u"2"},
        {0x0411, LOCALE_ICURRDIGITS, u"0"},
        {0x0411, LOCALE_IDEFAULTANSICODEPAGE, u"932"},
        {0x0419, LOCALE_IDEFAULTANSICODEPAGE, u"1251"},
        {0x0C0A, LOCALE_ILDATE, u"1"},
        {0x0412, LOCALE_ILDATE, u"2"},
        {0x0807, LOCALE_STHOUSAND, u"'"},
        {0x007F, LOCALE_SNAME, u""},
        {0x007F, LOCALE_SENGLANGUAGE, u"Invariant Language"},
        {0x007F, LOCALE_SSHORTDATE, u"MM/dd/yyyy"},
        {0x0007, LOCALE_SDECIMAL, u","},  // a neutral id uses its primary locale
        {LOCALE_SYSTEM_DEFAULT, LOCALE_SNAME, u"en-US"},
    };
    for (const InfoCase& c : cases) {
        EXPECT_EQ(info(c.lcid, c.type), c.expected) << std::hex << c.lcid << " " << c.type;
    }
}

TEST(GetLocaleInfo, EveryTableLocaleAnswersEveryType) {
    const LCTYPE types[] = {LOCALE_SDECIMAL,    LOCALE_SSHORTDATE,     LOCALE_SLONGDATE,
                            LOCALE_STIMEFORMAT, LOCALE_SDAYNAME7,      LOCALE_SABBREVMONTHNAME12,
                            LOCALE_SENGCOUNTRY, LOCALE_SISO639LANGNAME};
    const LCID locales[] = {0x0409, 0x0809, 0x0407, 0x040C, 0x0410, 0x0C0A, 0x0413, 0x0411,
                            0x0804, 0x0C04, 0x0404, 0x0412, 0x0416, 0x0816, 0x0419, 0x0415,
                            0x041D, 0x0406, 0x0414, 0x040B, 0x0405, 0x040E, 0x041F, 0x0C07,
                            0x0807, 0x0C0C, 0x080C, 0x100C, 0x1009, 0x0C09};
    for (LCID lcid : locales) {
        for (LCTYPE type : types) {
            const std::u16string v = info(lcid, type);
            EXPECT_NE(v, u"<error>") << std::hex << lcid << " " << type;
            EXPECT_FALSE(v.empty()) << std::hex << lcid << " " << type;
        }
        // The name of each locale leads back to it.
        EXPECT_EQ(LocaleNameToLCID(info(lcid, LOCALE_SNAME).c_str(), 0), lcid);
    }
}

TEST(GetLocaleInfo, SizeRules) {
    // A size of 0 asks for the size, the terminator included.
    EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SSHORTDATE, nullptr, 0), 9);
    EXPECT_EQ(GetLocaleInfoW(0x0407, LOCALE_SLONGDATE, nullptr, 0), 19);
    char16_t buffer[9];
    EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SSHORTDATE, buffer, 9), 9);
    EXPECT_EQ(std::u16string(buffer), u"M/d/yyyy");
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SSHORTDATE, buffer, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(0x0809, LOCALE_SDECIMAL, buffer, -1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(0x0809, LOCALE_SDECIMAL, nullptr, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(0x1234, LOCALE_SDECIMAL, buffer, 9), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(0x0409, 0x7777, buffer, 9), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    // LOCALE_NOUSEROVERRIDE changes nothing here.
    EXPECT_EQ(info(0x0407, LOCALE_SDECIMAL | LOCALE_NOUSEROVERRIDE), u",");
}

TEST(GetLocaleInfo, ReturnNumber) {
    DWORD value = 0;
    EXPECT_EQ(GetLocaleInfoW(0x0809, LOCALE_ICURRDIGITS | LOCALE_RETURN_NUMBER,
                             reinterpret_cast<LPWSTR>(&value), sizeof(value) / sizeof(WCHAR)),
              2);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(GetLocaleInfoW(0x0407, LOCALE_ILANGUAGE | LOCALE_RETURN_NUMBER,
                             reinterpret_cast<LPWSTR>(&value), 2),
              2);
    EXPECT_EQ(value, 0x0407u);
    EXPECT_EQ(
        GetLocaleInfoW(0x0409, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER, nullptr, 0), 2);
    EXPECT_EQ(GetLocaleInfoA(0x0409, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                             reinterpret_cast<LPSTR>(&value), 4),
              4);
    EXPECT_EQ(value, 1252u);
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SDECIMAL | LOCALE_RETURN_NUMBER,
                             reinterpret_cast<LPWSTR>(&value), 2),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST(GetLocaleInfo, AnsiFormUsesTheLocaleCodePage) {
    char buffer[32];
    EXPECT_EQ(GetLocaleInfoA(0x0409, LOCALE_SSHORTDATE, buffer, 32), 9);
    EXPECT_STREQ(buffer, "M/d/yyyy");
    EXPECT_EQ(GetLocaleInfoA(0x0407, LOCALE_SCURRENCY, buffer, 32), 2);
    EXPECT_STREQ(buffer, "\x80");  // the euro sign of 1252
    EXPECT_EQ(GetLocaleInfoA(0x0419, LOCALE_SCURRENCY, buffer, 32), 3);
    EXPECT_STREQ(buffer, "\xf0.");  // 1251
    EXPECT_EQ(GetLocaleInfoA(0x0407, LOCALE_SLONGDATE, nullptr, 0), 19);
    EXPECT_EQ(GetLocaleInfoA(0x0407, LOCALE_SLONGDATE, buffer, 5), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(LocaleNames, NameToLcid) {
    const struct {
        const char16_t* name;
        DWORD flags;
        LCID expected;
    } cases[] = {
        {u"en-US", 0, 0x0409},
        {u"EN-us", 0, 0x0409},
        {u"en-GB", 0, 0x0809},
        {u"de-de", 0, 0x0407},
        {u"de-AT", 0, 0x0C07},
        {u"de-CH", 0, 0x0807},
        {u"fr-CA", 0, 0x0C0C},
        {u"zh-HK", 0, 0x0C04},
        {u"pt-PT", 0, 0x0816},
        {u"de", 0, 0x0407},
        {u"fr", 0, 0x040C},
        {u"en", 0, 0x0409},
        {u"zh", 0, 0x0804},
        {u"pt", 0, 0x0416},
        {u"es", 0, 0x0C0A},
        {u"de", LOCALE_ALLOW_NEUTRAL_NAMES, 0x0007},
        {u"", 0, LOCALE_INVARIANT},
        {u"xx-YY", 0, 0},
        {u"en-", 0, 0},
        {u"e", 0, 0},
        {u"en_US", 0, 0},
        {u"english", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocaleNameToLCID(c.name, c.flags), c.expected) << win32::toUtf8(c.name);
    }
    EXPECT_EQ(LocaleNameToLCID(nullptr, 0), GetUserDefaultLCID());
}

TEST(LocaleNames, LcidToName) {
    char16_t name[LOCALE_NAME_MAX_LENGTH];
    EXPECT_EQ(LCIDToLocaleName(0x0C0C, name, LOCALE_NAME_MAX_LENGTH, 0), 6);
    EXPECT_EQ(std::u16string(name), u"fr-CA");
    EXPECT_EQ(LCIDToLocaleName(0x0007, name, LOCALE_NAME_MAX_LENGTH, 0), 3);
    EXPECT_EQ(std::u16string(name), u"de");
    EXPECT_EQ(LCIDToLocaleName(LOCALE_INVARIANT, name, LOCALE_NAME_MAX_LENGTH, 0), 1);
    EXPECT_EQ(std::u16string(name), u"");
    EXPECT_EQ(LCIDToLocaleName(LOCALE_USER_DEFAULT, nullptr, 0, 0), 6);
    SetLastError(0);
    EXPECT_EQ(LCIDToLocaleName(0x0409, name, 5, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    SetLastError(0);
    EXPECT_EQ(LCIDToLocaleName(0x4321, name, LOCALE_NAME_MAX_LENGTH, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(LocaleIndependence, DecimalCommaInTheCLibraryChangesNothing) {
    testsupport::DecimalCommaLocale cLocale;
    if (!cLocale.active()) GTEST_SKIP() << "no locale with a decimal comma can be made";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");  // the C library does follow it

    EXPECT_EQ(info(0x0409, LOCALE_SDECIMAL), u".");
    EXPECT_EQ(info(0x0407, LOCALE_SDECIMAL), u",");
    char16_t buffer[64];
    ASSERT_GT(swprintf(buffer, 64, u"%.2f %g %e", 1.5, 0.25, 1250.0), 0);
    EXPECT_EQ(std::u16string(buffer), u"1.50 0.25 1.250000e+03");
    char16_t* end = nullptr;
    EXPECT_DOUBLE_EQ(wcstod(u"2.75,5", &end), 2.75);
    EXPECT_EQ(std::u16string(end), u",5");
    EXPECT_EQ(_wtoi(u" 1234"), 1234);
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"a", -1, u"B", -1), CSTR_LESS_THAN);
    EXPECT_EQ(towupper(u'\u00e4'), u'\u00c4');
}
