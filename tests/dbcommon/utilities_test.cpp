/*
 * Tests the helpers of the common layer: registry settings with defaults from string tables,
 * wildcard and table filters, text building, property lookups and paths. Most tests run a table of
 * inputs and expected results through one function and print the input when a case fails. The
 * registry tests write their values first and read them back through the layer, and they share
 * keys, so the order of the steps inside a test matters. The string table defined here plays the
 * part of the module's and is consulted only while g_resDllManager is set.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dbcommon/dbstrings.h"
#include "dbcommon/dbutilities.h"
#include "ovlov/resdllmgr.h"
#include "test_support.h"
#include "win32/registry.h"
#include "win32/resource.h"

namespace {

// The test program's own string table stands for the module's: it localizes one of the
// layer's ids and holds one of its own.
constexpr UINT kModuleOnlyId = 6000;
// The text for the "no" id is deliberately yes, the opposite of the layer's own No. A flag that
// flips from false to true therefore shows which table answered.
const win32::StringResource kStrings[] = {
    {IDS_DB_SETTING_NO, 1033, u"yes"},
    {kModuleOnlyId, 1033, u"module text"},
};

}  // namespace

OVLOV_MODULE_RESOURCES({}, kStrings, nullptr);

namespace {

void setString(HKEY root, const SWCharString& key, const char16_t* name, const char16_t* value) {
    testsupport::setRegistryString(root, key.c_str(), name, value);
}

// Gives the full key below the settings root, so ODBC becomes the root, a backslash and ODBC. The
// readers under test take only the last part.
SWCharString settingsKey(const char16_t* subKey) {
    return SWCharString(kDatabaseSettingsKey) + u"\\" + subKey;
}

// Only the whole word yes sets a flag, in whatever case; Y and 1 do not. Each turn of the loop
// overwrites the same value.
TEST(DbRegistrySettingsTest, FlagsAreYesInAnyCase) {
    const struct {
        const char16_t* text;
        bool flag;
    } cases[] = {{u"yes", true}, {u"YES", true}, {u"Yes", true}, {u"Y", false}, {u"1", false}};
    for (const auto& c : cases) {
        setString(HKEY_CURRENT_USER, settingsKey(u"ODBC"), u"UseQuotes", c.text);
        EXPECT_EQ(readRegistryFlag(u"ODBC", u"UseQuotes"), c.flag) << SWCharString(c.text).toUtf8();
    }
    EXPECT_FALSE(readRegistryFlag(u"ODBC", u"Missing"));
    // This value exists under the machine root alone, so reading it as true shows that the reader
    // falls back from the user's root.
    setString(HKEY_LOCAL_MACHINE, settingsKey(u"ODBC"), u"MachineOnly", u"Yes");
    EXPECT_TRUE(readRegistryFlag(u"ODBC", u"MachineOnly"));
}

TEST(DbRegistrySettingsTest, DefaultsComeFromTheModuleTableThenTheLayers) {
    SWCharString text;
    // Without the module's strings the layer's own table answers.
    EXPECT_TRUE(readRegistryFlagWithDefault(u"ODBC", u"Missing", IDS_DB_SETTING_YES));
    // The default is an id whose text goes through the same yes test as a stored value: No gives
    // false here.
    EXPECT_FALSE(readRegistryFlagWithDefault(u"ODBC", u"Missing", IDS_DB_SETTING_NO));
    // The result is delivered twice, as the return value and in the text argument, and both are
    // checked.
    EXPECT_EQ(readRegistrySetting(text, u"ODBC", u"Missing", IDS_DB_SETTING_NO), u"No");
    EXPECT_EQ(text, u"No");

    ResDllManager manager;
    manager.Initialize(u"dbtest", nullptr);
    // The global now points at a local object, so it has to be set back to null before that object
    // is terminated and leaves scope.
    g_resDllManager = &manager;
    EXPECT_EQ(getDbResourceString(kModuleOnlyId), u"module text");
    EXPECT_EQ(getDbResourceString(IDS_DB_SETTING_YES), u"Yes");  // the module lacks it
    // The same call gave false above. The module's yes now takes precedence over the layer's No.
    EXPECT_TRUE(readRegistryFlagWithDefault(u"ODBC", u"Missing", IDS_DB_SETTING_NO));
    EXPECT_EQ(readRegistrySetting(text, u"ODBC", u"Missing", kModuleOnlyId), u"module text");
    setString(HKEY_CURRENT_USER, settingsKey(u"ODBC"), u"Set", u"value");
    // A stored value wins over the default, even when the module has a text for the id.
    EXPECT_EQ(readRegistrySetting(text, u"ODBC", u"Set", kModuleOnlyId), u"value");
    // An id that neither table knows gives an empty text.
    EXPECT_EQ(getDbResourceString(7777), u"");
    g_resDllManager = nullptr;
    manager.Terminate();
}

// The machine's list is read only as long as the user's root has no values under the key. After u1
// and u2 are written there, m1 no longer appears, so the two roots are not merged.
TEST(DbRegistrySettingsTest, ValueListsComeFromOneRootOnly) {
    const SWCharString key = settingsKey(u"Lists");
    setString(HKEY_LOCAL_MACHINE, key, u"m1", u"machine");
    DbStringList names, values;
    EXPECT_TRUE(readRegistryValueLists(kDatabaseSettingsKey, u"Lists", names, values));
    EXPECT_EQ(names, DbStringList{u"m1"});
    EXPECT_EQ(values, DbStringList{u"machine"});

    setString(HKEY_CURRENT_USER, key, u"u1", u"one");
    setString(HKEY_CURRENT_USER, key, u"u2", u"two");
    // Emptied so that the comparison below sees the results of the next call alone.
    names.clear();
    values.clear();
    // A backslash at the end of the root and another at the start of the subkey must not produce a
    // doubled separator.
    EXPECT_TRUE(readRegistryValueLists(SWCharString(kDatabaseSettingsKey) + u"\\", u"\\Lists",
                                       names, values));
    EXPECT_EQ(names, (DbStringList{u"u1", u"u2"}));
    EXPECT_EQ(values, (DbStringList{u"one", u"two"}));

    EXPECT_FALSE(readRegistryValueLists(u"", u"Lists", names, values));
    EXPECT_FALSE(enumRegistryValues(HKEY_CURRENT_USER, settingsKey(u"None"), names, values));
    // The two failed reads left the lists as they were.
    EXPECT_EQ(names.size(), 2u);
}

TEST(DbMatchingTest, WildcardMatch) {
    const struct {
        const char16_t* text;
        const char16_t* pattern;
        bool caseSensitive;
        bool match;
    } cases[] = {
        {u"abc", u"a%", false, true},      {u"abc", u"A_C", false, true},
        {u"abc", u"A_C", true, false},     {u"a%c", u"a\\%c", false, true},
        {u"abc", u"a\\%c", false, false},  {u"", u"%", false, true},
        {u"ab", u"a", false, false},       {u"a", u"a\\", false, true},
        {u"a\\b", u"a\\\\b", true, true},  {u"abcbd", u"a%b%d", true, true},
        {u"abcbe", u"a%b%d", true, false}, {u"", u"", true, true},
        {u"x", u"", true, false},          {u"abc", u"%%%c", true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wildcardMatch(c.text, c.pattern, c.caseSensitive, u'_', u'%', u'\\'), c.match)
            << SWCharString(c.text).toUtf8() << " ~ " << SWCharString(c.pattern).toUtf8();

    // Many wildcards against a text that fails late: the match does not backtrack without end.
    const SWCharString text(4000, u'a');
    // The pattern is sixty times %a and then b, while the text is 4000 times a. No b ever comes,
    // so a matcher that retried every placement of the sixty wildcards would practically never
    // finish.
    SWCharString pattern;
    for (int i = 0; i < 60; ++i) pattern += u"%a";
    pattern += u"b";
    EXPECT_FALSE(wildcardMatch(text, pattern, true, u'_', u'%', u'\\'));

    // One matching pattern in the list is enough. The empty pattern matches only an empty text,
    // and an empty list matches nothing.
    EXPECT_TRUE(matchAnyPattern(u"abc", {u"x%", u"", u"%c"}, false, u'_', u'%', u'\\'));
    EXPECT_TRUE(matchAnyPattern(u"", {u""}, false, u'_', u'%', u'\\'));
    EXPECT_FALSE(matchAnyPattern(u"abc", {}, false, u'_', u'%', u'\\'));
}

// Starts with default options and changes them step by step, so each expectation depends on the
// settings made above it.
TEST(DbMatchingTest, TableFilterOfTheListingOptions) {
    DbFetchTableOptions options;
    // A table without a name is refused, while null options in the next check let the table
    // through.
    EXPECT_FALSE(tableMatchesFetchOptions(&options, 1, nullptr, nullptr));
    EXPECT_TRUE(tableMatchesFetchOptions(nullptr, 2, u"T", nullptr));
    options.includeView = 0;
    EXPECT_FALSE(tableMatchesFetchOptions(&options, 2, u"V", u"o"));
    EXPECT_TRUE(tableMatchesFetchOptions(&options, 1, u"T", nullptr));
    // Type 3 is refused by the default options, as type 6 would be without includeAlias.
    EXPECT_FALSE(tableMatchesFetchOptions(&options, 3, u"T", nullptr));
    options.includeAlias = 1;
    EXPECT_TRUE(tableMatchesFetchOptions(&options, 6, u"T", nullptr));
    // The type numbers just outside 1 to 6 are refused whatever the flags say.
    for (std::uint32_t type : {0u, 7u})
        EXPECT_FALSE(tableMatchesFetchOptions(&options, type, u"T", nullptr));

    // The owner pattern ignores case, so SYS% accepts sysadm. A table with no owner at all is not
    // held against the pattern.
    options.matchOwnerName = u"SYS%";
    EXPECT_TRUE(tableMatchesFetchOptions(&options, 1, u"T", u"sysadm"));
    EXPECT_FALSE(tableMatchesFetchOptions(&options, 1, u"T", u"dbo"));
    EXPECT_TRUE(tableMatchesFetchOptions(&options, 1, u"T", nullptr));
    // Owner and name must now both match. The escaped underscore is literal, so ORD_2024 passes
    // and ORDX2024 fails, although a plain underscore would have accepted its X.
    options.matchTableName = u"ord\\_%";
    EXPECT_TRUE(tableMatchesFetchOptions(&options, 1, u"ORD_2024", u"SYS"));
    EXPECT_FALSE(tableMatchesFetchOptions(&options, 1, u"ORDX2024", u"SYS"));
}

TEST(DbTextBuildingTest, PlaceholdersAreReplacedInOnePass) {
    const struct {
        const char16_t* text;
        DbStringList values;
        const char16_t* result;
    } cases[] = {
        {u"%1 of %2", {u"3", u"7"}, u"3 of 7"},
        {u"%2 %1", {u"a", u"%1"}, u"%1 a"},     // an inserted value is data
        {u"%10 and %1", {u"x"}, u"%10 and x"},  // "%10" is not "%1"
        {u"%1 %1", {u"x"}, u"x %1"},            // the first occurrence only
        {u"no place", {u"x"}, u"no place"},
        {u"100%", {u"x"}, u"100%"},
        {u"%01", {u"x"}, u"%01"},
    };
    for (const auto& c : cases) {
        SWCharString text(c.text);
        substitutePlaceholders(text, c.values);
        EXPECT_EQ(text, c.result) << SWCharString(c.text).toUtf8();
    }
    DbStringList ten;
    SWCharString pattern;
    // Builds %1 to %10 with ten values. Reading %10 as %1 followed by a zero would give v10 by
    // luck only if the value were v1, so the table above checks that case with x.
    for (int i = 1; i <= 10; ++i) {
        ten.push_back(SWCharString::fromUtf8("v" + std::to_string(i)));
        pattern += SWCharString::fromUtf8("%" + std::to_string(i) + " ");
    }
    substitutePlaceholders(pattern, ten);
    EXPECT_EQ(pattern, u"v1 v2 v3 v4 v5 v6 v7 v8 v9 v10 ");
    SWCharString one(u"[%1]");
    substitutePlaceholder(one, u"z");
    EXPECT_EQ(one, u"[z]");
}

TEST(DbTextBuildingTest, IntegersTokensAndSearches) {
    WCHAR buffer[12];
    // Ten digits and the terminator need eleven characters, which is exactly the size given.
    EXPECT_EQ(integerToText(4294967295u, buffer, 11, 10), buffer);
    EXPECT_EQ(SWCharString(buffer), u"4294967295");
    EXPECT_EQ(integerToText(255, buffer, 12, 16), buffer);
    EXPECT_EQ(SWCharString(buffer), u"ff");
    // Size 10 has room for the digits but not for the terminator. The call returns null and leaves
    // an empty text rather than a cut number.
    EXPECT_EQ(integerToText(4294967295u, buffer, 10, 10), nullptr);  // no room: nothing beyond
    EXPECT_EQ(buffer[0], u'\0');
    // Base 1 cannot represent a number and is refused.
    EXPECT_EQ(integerToText(5, buffer, 12, 1), nullptr);

    DbStringList tokens;
    // Each character of the second argument separates on its own, and runs of separators give no
    // empty tokens.
    tokenize(u";a;;b c;", u"; ", tokens);
    EXPECT_EQ(tokens, (DbStringList{u"a", u"b", u"c"}));

    // Occurrences may overlap: aa is found at 0, 1 and 2 in aaaa, and the last start counts. An
    // empty search text is never found.
    EXPECT_EQ(findLastSubstring(u"aaaa", u"aa"), 2u);
    EXPECT_EQ(findLastSubstring(u"abc", u"x"), SWCharString::npos);
    EXPECT_EQ(findLastSubstring(u"abc", u""), SWCharString::npos);

    const std::size_t npos = SWCharString::npos;
    // The comma at index 3 lies inside the parentheses and is passed over, so the one at 6 is the
    // answer.
    EXPECT_EQ(findCharOutsidePairs(u"a(b,c),d", u',', u"(", u")", true), 6u);
    EXPECT_EQ(findCharOutsidePairs(u"a(b,c)d", u',', u"(", u")", true), npos);
    EXPECT_EQ(findCharOutsidePairs(u"a,b(c,d)", u',', u"(", u")", false), 1u);
    // Opening and closing marks are the same character here. Commas at 1 and 7 are both outside
    // the quotes, and false as the last argument gives the later one.
    EXPECT_EQ(findCharOutsidePairs(u"x,\"a,b\",y", u',', u"\"", u"\"", false), 7u);
    // The openers and closers correspond by position, and the pairs nest: the commas at 3 and 6
    // are inside at least one pair, the one at 10 is outside both.
    EXPECT_EQ(findCharOutsidePairs(u"f(a,[b,c]),g", u',', u"([", u")]", true), 10u);
    EXPECT_EQ(findCharOutsidePairs(u"abc", u',', u"(", u")", true), npos);
}

// The caller owns the property. The type is set before the text so that the record is already a
// string when it receives its value.
DbProperty* stringProperty(const char16_t* name, const char16_t* text) {
    auto* p = new DbProperty();
    p->propertyName = duplicateWide(name);
    p->dataType = stringValue;
    p->setString(text);
    return p;
}

// The row limit is stored as text and the time limit as a 32-bit integer, and both must come out
// as numbers. A limit that is absent, or a null logon, gives 0.
TEST(DbPropertyRoutinesTest, FetchLimitsReadTheNumberInItsOwnType) {
    DbLogonInfo logon;
    EXPECT_EQ(getMaxRowFetchLimit(&logon), 0);
    EXPECT_EQ(getMaxRowFetchLimit(nullptr), 0);
    std::unique_ptr<DbProperty> rows(stringProperty(u"MaxRowFetchLimit", u"5000"));
    logon.logonProperties->addProperty(rows.get());
    DbProperty group;
    group.propertyName = duplicateWide(u"Options");
    DbProperty seconds;
    seconds.propertyName = duplicateWide(u"MaxTimeFetchLimit");
    seconds.dataType = int32sValue;
    seconds.setInt32(30);
    // The child is complete before it joins the group, and the group before it joins the logon's
    // properties. The time limit is thus found one level down, not among the top properties.
    group.addChildProperty(&seconds);
    logon.logonProperties->addProperty(&group);
    EXPECT_EQ(getMaxRowFetchLimit(&logon), 5000);
    EXPECT_EQ(getMaxTimeFetchLimit(&logon), 30);
    // Text that is not a number reads as 0, the same result as having no limit.
    logon.logonProperties->setValue(u"MaxRowFetchLimit", nullptr, const_cast<char16_t*>(u"many"));
    EXPECT_EQ(getMaxRowFetchLimit(&logon), 0);
}

TEST(DbPropertyRoutinesTest, LastOfPropertiesRemovalAndComparison) {
    DbProperties a;
    for (const char16_t* name : {u"A", u"B", u"C"}) {
        // Each property is destroyed at the end of its turn while the collection is read later, so
        // the collection has to hold its own copy.
        std::unique_ptr<DbProperty> p(stringProperty(name, u"v"));
        a.addProperty(p.get());
    }
    const WCHAR* names[] = {u"C", u"A", u"Missing"};
    // Last refers to the order in the collection, not in the list of names: C follows A there,
    // although the names give C first.
    EXPECT_EQ(SWCharString(findLastOfProperties(&a, names, 3)->propertyName), u"C");
    EXPECT_EQ(findLastOfProperties(&a, nullptr, 2), nullptr);
    EXPECT_EQ(findLastOfProperties(&a, names + 2, 1), nullptr);

    DbProperties b(&a);
    // The name is looked up without regard to case, unlike the value, as the next change from v to
    // V shows.
    EXPECT_TRUE(propertyValuesEqual(&a, &b, u"b"));
    b.setValue(u"B", nullptr, const_cast<char16_t*>(u"V"));
    EXPECT_FALSE(propertyValuesEqual(&a, &b, u"B"));  // case counts
    EXPECT_FALSE(propertyValuesEqual(&a, nullptr, u"B"));
    // C and A go, the unknown name is ignored, and B alone is left. A then exists on one side
    // only, which counts as unequal.
    removeProperties(&b, names, 3);
    EXPECT_EQ(b.count, 1u);
    EXPECT_FALSE(propertyValuesEqual(&a, &b, u"A"));
    removeProperties(&b, nullptr, 1);
    EXPECT_EQ(b.count, 1u);
}

// Dot segments are removed, each double dot takes away one folder, and forward slashes become
// backslashes. From C:\app\bin, ..\lib\x.dll drops bin and gives C:\app\lib\x.dll. A path that
// starts with one backslash keeps only the drive of the start folder.
TEST(DbPathsTest, RelativePathsResolve) {
    const struct {
        const char16_t* path;
        const char16_t* start;
        const char16_t* result;
    } cases[] = {
        {u"..\\lib\\x.dll", u"C:\\app\\bin", u"C:\\app\\lib\\x.dll"},
        {u"\\tools", u"D:\\work", u"D:\\tools"},
        {u"sub\\", u"C:\\", u"C:\\sub\\"},
        {u"C:\\abs", u"D:\\x", u"C:\\abs"},
        {u"\\\\server\\share", u"D:\\x", u"\\\\server\\share"},
        {u"./a/./b/../c", u" E:/root/ ", u"E:\\root\\a\\c"},
        {u"..\\..\\..", u"C:\\a", u"..\\..\\.."},  // nothing is left: the path as given
        {u"", u"C:\\a", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveRelativePath(c.path, c.start), c.result) << SWCharString(c.path).toUtf8();
    // A path longer than any fixed buffer resolves whole.
    const SWCharString longSegment(300, u'p');
    EXPECT_EQ(resolveRelativePath(longSegment + u"\\f", u"C:\\a"),
              u"C:\\a\\" + longSegment + u"\\f");

    // One leading backslash still lacks a drive and so counts as relative, whereas two name a
    // server. Leading blanks are skipped before this is decided.
    EXPECT_TRUE(IsRelativePath(u"\\single"));
    EXPECT_FALSE(IsRelativePath(u"  \\\\unc"));
    EXPECT_TRUE(startsWithText(u"Driver", u"DRI", false));
    EXPECT_FALSE(startsWithText(u"Driver", u"DRI", true));
    EXPECT_FALSE(startsWithText(u"Dr", u"Dri", false));
}

TEST(DbPathsTest, FilesAndFolders) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir.path() / "f.txt";
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before it is looked for.
    std::ofstream(file) << "x";
    // Starts out true so that the false checked below must have been written by the call. The
    // missing file is tested the same way, right after a folder has set it to true.
    bool isDirectory = true;
    EXPECT_TRUE(fileExists(SWCharString::fromUtf8(file.string()), isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_TRUE(fileExists(SWCharString::fromUtf8(dir.str()), isDirectory));
    EXPECT_TRUE(isDirectory);
    EXPECT_FALSE(fileExists(SWCharString::fromUtf8((dir.path() / "none").string()), isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_FALSE(getTempDirectory().isEmpty());
}

}  // namespace
