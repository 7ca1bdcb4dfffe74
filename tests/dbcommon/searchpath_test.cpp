/*
 * Tests how a search path is expanded, split into folders and used to find driver libraries and
 * files. The fixture puts paths into environment variables, and the tests refer to them as percent
 * references, so most cases pass through the expansion first. Stub drivers in several folders
 * return a text that tells which copy was loaded, which makes the search order visible. Failure
 * cases check for a null handle, an error code or an untouched environment.
 */
#include "dbcommon/searchpath.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "win32/module.h"

namespace {

const SWCharString kDrivers = SWCharString::fromUtf8(DBCOMMON_TEST_DRIVERS_DIR);

// The variables the tests refer to, set for this test program alone.
class SearchPath : public testing::Test {
protected:
    // Runs before each test and overwrites earlier values. One variable refers to another and one
    // refers to itself, so that nested and endless references are both covered, and the unset one
    // is removed in case the caller's environment has it.
    void SetUp() override {
        setenv("DBTEST_DRV", DBCOMMON_TEST_DRIVERS_DIR, 1);
        setenv("DBTEST_C_DRV", "C:\\drv", 1);
        setenv("DBTEST_INDIRECT", "%DBTEST_C_DRV%\\x", 1);
        setenv("DBTEST_SELF", "a%DBTEST_SELF%", 1);
        unsetenv("DBTEST_UNSET");
    }
};

// Which copy of a driver the handle stands for.
std::string driverText(HMODULE module) {
    // A failed load and a library without the entry give distinct texts, so a failing comparison
    // tells the two apart.
    if (module == nullptr) return "<none>";
    using Text = const char* (*)();
    auto text = reinterpret_cast<Text>(GetProcAddress(module, "testDriverText"));
    return text != nullptr ? text() : "<no entry>";
}

// An unset name and an empty pair of percent signs both vanish, an expanded value is expanded
// again, and a reference without its closing percent sign still counts: abc%DBTEST_C_DRV gives
// abcC:\drv.
TEST_F(SearchPath, ReferencesExpand) {
    const struct {
        const char16_t* text;
        const char16_t* expanded;
    } cases[] = {
        {u"a%DBTEST_UNSET%b", u"ab"},
        {u"x%%y", u"xy"},
        {u"plain", u"plain"},
        {u"%DBTEST_INDIRECT%", u"C:\\drv\\x"},
        {u"abc%DBTEST_C_DRV", u"abcC:\\drv"},
    };
    for (const auto& c : cases) {
        SWCharString out;
        expandPercentReferences(c.text, out);
        EXPECT_EQ(out, c.expanded) << SWCharString(c.text).toUtf8();
    }
    SWCharString out;
    expandPercentReferences(u"%DBTEST_SELF%", out);  // ends all the same
    // Each round puts one more a in front, so four of them prove repeated expansion without fixing
    // the depth at which it stops.
    EXPECT_TRUE(out.startsWith(u"aaaa"));
}

TEST_F(SearchPath, SplitsIntoFoldersWithTheirSeparators) {
    DbStringList folders;
    // Empty parts between semicolons are dropped. C:\drv gains a backslash, while D:\lib/ already
    // ends in a separator and stays as it is.
    EXPECT_EQ(splitSearchPath(u"%DBTEST_C_DRV%;;D:\\lib/;", folders), 0);
    EXPECT_EQ(folders, (DbStringList{u"C:\\drv\\", u"D:\\lib/"}));
    folders.clear();
    // A path that expands to nothing is a success with no folders, not an error.
    EXPECT_EQ(splitSearchPath(u"%DBTEST_UNSET%", folders), 0);
    EXPECT_TRUE(folders.empty());

    EXPECT_EQ(getFileNamePart(u"C:\\a\\b.dll"), u"b.dll");
    EXPECT_EQ(getDirectoryPart(u"C:\\a\\b.dll"), u"C:\\a\\");
}

// Folder b also holds an alpha driver, so the answer from a shows that the earlier folder wins.
// The missing folder at the front must not stop the search.
TEST_F(SearchPath, DriversLoadFromTheFirstFolderThatHasThem) {
    const SWCharString path = u"%DBTEST_DRV%/missing;%DBTEST_DRV%/a;%DBTEST_DRV%/b";
    EXPECT_EQ(driverText(loadDriverLibrary(u"ovdb_alpha.dll", path)), "a/ovdb_alpha");
    EXPECT_EQ(driverText(loadDriverLibrary(u"ovdb_beta.dll", path)), "b/ovdb_beta");
    // This driver's folders are also searched for its "dotnet1" subfolder, after all others.
    EXPECT_EQ(driverText(loadDriverLibrary(u"ovdb_adoplus.dll", path)), "a/dotnet1/ovdb_adoplus");
    // With b as the only folder its own dotnet1 copy answers, so the subfolder is taken relative
    // to each folder on the path.
    EXPECT_EQ(driverText(loadDriverLibrary(u"ovdb_adoplus.dll", u"%DBTEST_DRV%/b")),
              "b/dotnet1/ovdb_adoplus");

    // PATH is no way to find a shared library's dependencies: loading this driver leaves it.
    const char* before = getenv("PATH");
    // Copied into a string because the pointer from getenv may no longer be valid once the
    // environment changes.
    const std::string pathBefore = before != nullptr ? before : "";
    EXPECT_EQ(driverText(loadDriverLibrary(u"ovdb_tarsyl.dll", path)), "b/ovdb_tarsyl");
    const char* after = getenv("PATH");
    EXPECT_EQ(after != nullptr ? after : "", pathBefore);

    // An empty search path asks the system's own search.
    const SWCharString whole = kDrivers + u"/a/ovdb_alpha.dll";
    EXPECT_EQ(driverText(loadDriverLibrary(whole, u"")), "a/ovdb_alpha");
}

TEST_F(SearchPath, AMissingDriverGivesNoHandle) {
    // Cleared first so that the code read afterwards must come from this load.
    SetLastError(0);
    EXPECT_EQ(loadDriverLibrary(u"ovdb_missing.dll", u"%DBTEST_DRV%/a;%DBTEST_DRV%/b"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(loadDriverLibrary(u"ovdb_missing.dll", u""), nullptr);
    // The driver exists in other folders, but a path that names none of them gives no handle.
    EXPECT_EQ(loadDriverLibrary(u"ovdb_alpha.dll", u"%DBTEST_DRV%/missing"), nullptr);
}

TEST_F(SearchPath, FilesAreListedAlongThePath) {
    DbStringList files;
    EXPECT_EQ(listFilesOnSearchPath(u"*.so", u"%DBTEST_DRV%/missing;%DBTEST_DRV%/b", files), S_OK);
    // Sorted because the order in which a folder lists its files is not fixed.
    std::sort(files.begin(), files.end());
    const SWCharString b = kDrivers + u"/b\\";
    EXPECT_EQ(files, (DbStringList{b + u"libovdb_alpha.so", b + u"libovdb_beta.so",
                                   b + u"libovdb_tarsyl.so"}));
    // An empty pattern and an empty path are each refused on their own.
    EXPECT_EQ(listFilesOnSearchPath(u"", u"x", files), E_INVALIDARG);
    EXPECT_EQ(listFilesOnSearchPath(u"*", u"", files), E_INVALIDARG);
}

TEST_F(SearchPath, DefaultPathAndTheUnicodeLayer) {
    // Without a driver the default is a single folder, hence no semicolon. With a driver its
    // folder follows after one, ending in the slash it was loaded with.
    const SWCharString executableOnly = getDefaultSearchPath(nullptr);
    EXPECT_FALSE(executableOnly.isEmpty());
    EXPECT_FALSE(executableOnly.contains(u";"));
    HMODULE driver = loadDriverLibrary(u"ovdb_beta.dll", kDrivers + u"/b");
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(getDefaultSearchPath(driver), executableOnly + u";" + kDrivers + u"/b/");

    EXPECT_NE(loadUnicodeLayer(), nullptr);
    // The function pointer and the direct call must give the same handle.
    EXPECT_EQ(g_pfnLoadUnicodeLayer(), loadUnicodeLayer());
}

}  // namespace
