#include "ovlov/module_settings.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "facade_fixture.h"

namespace {

using namespace ovlovtest;

constexpr const char16_t* kBase = u"Software\\Tolvane\\Suite 12.0\\Orvane Reports\\DatabaseOptions";

TEST(RegistryKeyPath, AddsOneBackslashOnlyWhereNeitherSideHasOne) {
    struct Case {
        const char16_t* base;
        const char16_t* subKey;
        const char16_t* path;
    };
    const Case cases[] = {
        {u"A\\B", u"C", u"A\\B\\C"},   {u"A\\B\\", u"C", u"A\\B\\C"},
        {u"A\\B", u"\\C", u"A\\B\\C"}, {u"A\\B\\", u"\\C", u"A\\B\\\\C"},
        {u"A\\B", nullptr, u"A\\B"},   {u"A\\B", u"", u"A\\B\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(registryKeyPath(c.base, c.subKey), c.path) << win32::toUtf8(c.path);
}

TEST(ReadRegistryString, FindsTheValueForEveryKeyComposition) {
    setString(HKEY_CURRENT_USER, u"Software\\A\\B\\C", u"MaxRowsetRecords", u"250");
    struct Case {
        const char16_t* base;
        const char16_t* subKey;
    };
    const Case cases[] = {{u"Software\\A\\B", u"C"},
                          {u"Software\\A\\B\\", u"C"},
                          {u"Software\\A\\B", u"\\C"},
                          {u"Software\\A\\B\\", u"\\C"},
                          {u"Software\\A\\B\\C", nullptr}};
    for (const Case& c : cases) {
        WCHAR buffer[512] = u"untouched";
        EXPECT_TRUE(ReadRegistryString(c.base, c.subKey, u"MaxRowsetRecords", buffer, 512))
            << win32::toUtf8(c.base);
        EXPECT_EQ(std::u16string(buffer), u"250");
    }
    WCHAR buffer[512] = u"untouched";
    EXPECT_FALSE(ReadRegistryString(u"Software\\A", u"B", u"MaxRowsetRecords", buffer, 512));
    EXPECT_FALSE(ReadRegistryString(u"Software\\A\\B", u"C", u"Other", buffer, 512));
    EXPECT_EQ(std::u16string(buffer), u"untouched");
}

TEST(ReadRegistryString, PrefersTheUserAndPassesOverAnEmptyUserValue) {
    setString(HKEY_CURRENT_USER,
              u"Software\\Tolvane\\Suite 12.0\\Orvane Reports\\DatabaseOptions\\LOV", u"Both",
              u"user");
    setString(HKEY_LOCAL_MACHINE,
              u"Software\\Tolvane\\Suite 12.0\\Orvane Reports\\DatabaseOptions\\LOV", u"Both",
              u"machine");
    setString(HKEY_CURRENT_USER,
              u"Software\\Tolvane\\Suite 12.0\\Orvane Reports\\DatabaseOptions\\LOV",
              u"EmptyForUser", u"");
    setString(HKEY_LOCAL_MACHINE,
              u"Software\\Tolvane\\Suite 12.0\\Orvane Reports\\DatabaseOptions\\LOV",
              u"EmptyForUser", u"machine");
    setString(HKEY_LOCAL_MACHINE,
              u"Software\\Tolvane\\Suite 12.0\\Orvane Reports\\DatabaseOptions\\LOV",
              u"MachineOnly", u"machine");
    struct Case {
        const char16_t* name;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"Both", u"user"}, {u"EmptyForUser", u"machine"}, {u"MachineOnly", u"machine"}};
    for (const Case& c : cases) {
        WCHAR buffer[512] = {};
        EXPECT_TRUE(ReadRegistryString(kBase, u"LOV", c.name, buffer, 512));
        EXPECT_EQ(std::u16string(buffer), c.expected) << win32::toUtf8(c.name);
        EXPECT_EQ(ReadRegistryString(SWCharString(kBase), u"LOV", c.name), c.expected);
    }
}

TEST(ReadRegistryString, NeedsRoomForTheTerminator) {
    struct Case {
        std::size_t length;
        bool fits;
    };
    const Case cases[] = {{600, false}, {512, false}, {511, true}};
    for (const Case& c : cases) {
        const std::u16string value(c.length, u'7');
        setString(HKEY_CURRENT_USER, u"Software\\Sizes", u"Value", value);
        std::vector<WCHAR> buffer(512, u'#');
        EXPECT_EQ(ReadRegistryString(u"Software\\Sizes", nullptr, u"Value", buffer.data(), 512),
                  c.fits)
            << c.length;
        if (c.fits) {
            EXPECT_EQ(std::u16string(buffer.data()), value);
        } else {
            EXPECT_EQ(buffer[0], u'#');  // left as it was
        }
    }
}

TEST(ReadRegistryString, RefusesMissingArguments) {
    setString(HKEY_CURRENT_USER, u"Software\\Args", u"Value", u"x");
    WCHAR buffer[16] = {};
    EXPECT_FALSE(ReadRegistryString(nullptr, nullptr, u"Value", buffer, 16));
    EXPECT_FALSE(ReadRegistryString(u"", u"Software\\Args", u"Value", buffer, 16));
    EXPECT_FALSE(ReadRegistryString(u"Software\\Args", nullptr, nullptr, buffer, 16));
    EXPECT_FALSE(ReadRegistryString(u"Software\\Args", nullptr, u"Value", nullptr, 16));
    EXPECT_FALSE(ReadRegistryString(u"Software\\Args", nullptr, u"Value", buffer, 0));
    EXPECT_TRUE(ReadRegistryString(u"Software\\Args", nullptr, u"Value", buffer, 16));
}

TEST(ReadRegistryValueDirect, ReadsAValueOfAnyLength) {
    const std::u16string value(5000, u'v');
    setString(HKEY_LOCAL_MACHINE, u"Software\\Direct", u"Long", value);
    setString(HKEY_LOCAL_MACHINE, u"Software\\Direct", u"Empty", u"");
    SWCharString text = u"old";
    EXPECT_TRUE(readRegistryValueDirect(HKEY_LOCAL_MACHINE, u"Software\\Direct", u"Long", text));
    EXPECT_EQ(text, SWCharString(value));
    EXPECT_TRUE(readRegistryValueDirect(HKEY_LOCAL_MACHINE, u"Software\\Direct", u"Empty", text));
    EXPECT_EQ(text, u"");
    EXPECT_FALSE(readRegistryValueDirect(HKEY_LOCAL_MACHINE, u"Software\\Direct", u"None", text));
    EXPECT_FALSE(readRegistryValueDirect(HKEY_CURRENT_USER, u"Software\\Direct", u"Long", text));
    EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, u"Software\\Direct"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, u"Software\\Direct"));
    EXPECT_TRUE(isWindowsNT());
}

TEST(GetModuleDirectory, GivesTheFolderWithItsSeparator) {
    SWCharString folder = u"old";
    ASSERT_EQ(GetModuleDirectory(nullptr, folder), S_OK);
    const std::string expected =
        std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/";
    EXPECT_EQ(folder.toUtf8(), expected);
}

TEST(EndsWithText, ComparesTheTail) {
    struct Case {
        const char16_t* text;
        const char16_t* suffix;
        bool caseSensitive;
        bool result;
    };
    const Case cases[] = {
        {u"abcSERVER", u"server", false, true},
        {u"ver", u"server", false, false},
        {u"abcSERVER", u"server", true, false},
        {u"abcSERVER", u"SERVER", true, true},
        {u"abc", u"", true, true},
        {u"", u"", false, true},
        {u"SERVERabc", u"server", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(endsWithText(c.text, c.suffix, c.caseSensitive), c.result)
            << win32::toUtf8(c.text) << " / " << win32::toUtf8(c.suffix);
}

TEST(SplitAtSeparator, SplitsAtTheFirstOrTheLast) {
    struct Case {
        const char16_t* text;
        bool atLast;
        const char16_t* left;
        const char16_t* right;
        bool found;
    };
    const Case cases[] = {
        {u"a;b;c", false, u"a", u"b;c", true}, {u"a;b;c", true, u"a;b", u"c", true},
        {u";x", false, u"", u"x", true},       {u"x;", true, u"x", u"", true},
        {u"abc", false, u"abc", u"", false},   {u"", true, u"", u"", false},
    };
    for (const Case& c : cases) {
        SWCharString left = u"old", right = u"old";
        EXPECT_EQ(splitAtSeparator(c.text, u';', left, right, c.atLast), c.found);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
    }
    // The remainder may be split in place, as the search-path walk does.
    SWCharString rest = u"p1;p2", entry;
    EXPECT_TRUE(splitAtSeparator(rest, u';', entry, rest, false));
    EXPECT_EQ(entry, u"p1");
    EXPECT_EQ(rest, u"p2");
}

TEST(CopyHGlobal, CopiesIntoANewShareableBlock) {
    EXPECT_EQ(copyHGlobal(nullptr), nullptr);
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    EXPECT_EQ(copyHGlobal(empty), nullptr);
    GlobalFree(empty);

    HGLOBAL source = GlobalAlloc(GMEM_MOVEABLE, 5);
    ASSERT_NE(source, nullptr);
    std::memcpy(GlobalLock(source), "abcde", 5);
    GlobalUnlock(source);

    HGLOBAL copy = copyHGlobal(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(GlobalSize(copy), 5u);
    EXPECT_EQ(GlobalFlags(copy) & GMEM_LOCKCOUNT, 0u);  // both left unlocked
    EXPECT_EQ(GlobalFlags(source) & GMEM_LOCKCOUNT, 0u);
    EXPECT_NE(GlobalFlags(copy) & GMEM_DDESHARE, 0u);
    EXPECT_EQ(std::memcmp(GlobalLock(copy), "abcde", 5), 0);
    GlobalUnlock(copy);
    EXPECT_EQ(GlobalFree(copy), nullptr);
    EXPECT_EQ(GlobalFree(source), nullptr);
}

}  // namespace
