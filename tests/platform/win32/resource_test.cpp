/*
 * Checks resource lookup, string loading, version data and module lifetime against tables from
 * three modules: the test executable, resmod and plainmod. The fixture loads resmod for each of
 * its tests, and most checks pass a find result through resourceText, which turns either the bytes
 * or the last error into one comparable string. The error must be read right after the failing
 * lookup, before another call can replace it. The lifetime test loads the module itself, because
 * it needs the final reference to be its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_text.h"
#include "win32/windows.h"

namespace {

const win32::StringResource kExecutableStrings[] = {{1, 0, u"executable string"}};
// Type and id match an entry in resmod, so a lookup in the wrong table would return different
// bytes. The size 3 leaves out the literal's terminating zero.
const win32::BinaryResource kExecutableData[] = {{u"REGISTRY", 101, 1033, "exe", 3}};

}  // namespace

OVLOV_MODULE_RESOURCES(kExecutableData, kExecutableStrings);

namespace {

const std::string kModuleDir = OVLOV_TEST_MODULE_DIR;

using testsupport::widen;

// Yields an empty string if the file can't be opened.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes of a resource, or "<error N>".
std::string resourceText(HMODULE module, HRSRC resource) {
    if (!resource) return "<error " + std::to_string(GetLastError()) + ">";
    const void* data = LockResource(LoadResource(module, resource));
    // The length comes from SizeofResource and not from a terminator, so zero bytes inside binary
    // data are kept.
    return std::string(static_cast<const char*>(data), SizeofResource(module, resource));
}

class Resources : public testing::Test {
protected:
    void SetUp() override {
        m_module = LoadLibraryW(widen(kModuleDir + "/resmod.dll").c_str());
        // A fatal failure here makes the framework skip the test body, so tests can use m_module
        // without checking it.
        ASSERT_NE(m_module, nullptr) << GetLastError();
    }
    void TearDown() override { FreeLibrary(m_module); }

    std::string find(LPCWSTR type, LPCWSTR name, WORD language) {
        // FindResourceExW takes the type before the name, while FindResourceW takes the name
        // first.
        return resourceText(m_module, FindResourceExW(m_module, type, name, language));
    }

    HMODULE m_module = nullptr;
};

}  // namespace

TEST_F(Resources, FoundByTypeNameAndLanguage) {
    // The primary language is the low ten bits: 0x0807 gives 0x0007 and so finds "hallo", while
    // 0x0411 gives 0x0011, which has no entry, and falls back to language 0. With no neutral entry
    // either, as for name 2, whatever language exists is returned.
    struct Case {
        LPCWSTR type;
        LPCWSTR name;
        WORD language;
        std::string expected;
    } cases[] = {
        {u"GREETING", MAKEINTRESOURCEW(1), 0x0409, "hello"},      // exact
        {u"greeting", u"#1", 0x0007, "hallo"},                    // exact, names without case
        {u"GREETING", MAKEINTRESOURCEW(1), 0x0807, "hallo"},      // primary language
        {u"GREETING", MAKEINTRESOURCEW(1), 0x0411, "neutral"},    // neutral
        {u"GREETING", MAKEINTRESOURCEW(1), 0x0000, "neutral"},    // neutral asked for
        {u"GREETING", MAKEINTRESOURCEW(2), 0x0409, "bonjour"},    // the only one there is
        {u"CONFIG", u"main", 0x0409, "config"},                   // names as texts
        {RT_RCDATA, MAKEINTRESOURCEW(7), 0, "rcdata"},            // integer type
        {u"#10", u"#7", 0, "rcdata"},                             // the same, as texts
        {u"GREETING", MAKEINTRESOURCEW(3), 0, "<error 1814>"},    // name not found
        {u"NOSUCHTYPE", MAKEINTRESOURCEW(1), 0, "<error 1813>"},  // type not found
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find(c.type, c.name, c.language), c.expected) << c.language;
    }
    EXPECT_EQ(resourceText(m_module, FindResourceW(m_module, MAKEINTRESOURCEW(1), u"GREETING")),
              "neutral");
}

TEST_F(Resources, EmbeddedFilesKeepTheirBytes) {
    const std::string sources = OVLOV_TEST_MODULE_SOURCES;
    HRSRC script = FindResourceW(m_module, MAKEINTRESOURCEW(101), u"REGISTRY");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(resourceText(m_module, script), readFile(sources + "/resmod.rgs"));
    // A zero byte follows, so that the text can be read as a C string.
    auto* text = static_cast<const char*>(LockResource(LoadResource(m_module, script)));
    EXPECT_EQ(std::strlen(text), SizeofResource(m_module, script));
    EXPECT_EQ(find(u"REGISTRY", MAKEINTRESOURCEW(101), 1033), readFile(sources + "/resmod.rgs"));

    std::string typeLibrary = find(u"TYPELIB", MAKEINTRESOURCEW(1), 0x0409);
    EXPECT_EQ(typeLibrary, readFile(sources + "/resmod.tlb"));
    // The fixed size keeps two empty strings from passing as equal.
    EXPECT_EQ(typeLibrary.size(), 9u);
}

TEST_F(Resources, EachModuleSeesOnlyItsOwnTable) {
    // plainmod has no resources, though the library it links (resmod) has.
    HMODULE plain = LoadLibraryW(widen(kModuleDir + "/plainmod.dll").c_str());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(FindResourceW(plain, MAKEINTRESOURCEW(1), u"GREETING"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
    EXPECT_EQ(win32::findVersionInfo(plain), nullptr);
    EXPECT_TRUE(FreeLibrary(plain));

    // A null module and the executable's handle name the executable's own table.
    EXPECT_EQ(resourceText(nullptr, FindResourceW(nullptr, MAKEINTRESOURCEW(101), u"REGISTRY")),
              "exe");
    HMODULE exe = GetModuleHandleW(nullptr);
    EXPECT_EQ(resourceText(exe, FindResourceW(exe, MAKEINTRESOURCEW(101), u"REGISTRY")), "exe");
    // The same type and id asked of resmod still gives resmod's script, not the executable's
    // "exe".
    EXPECT_EQ(find(u"REGISTRY", MAKEINTRESOURCEW(101), 0),
              readFile(std::string(OVLOV_TEST_MODULE_SOURCES) + "/resmod.rgs"));
    WCHAR buffer[64];
    // The result counts characters without the terminator.
    EXPECT_EQ(LoadStringW(nullptr, 1, buffer, 64), 17);
    EXPECT_EQ(std::u16string(buffer), u"executable string");

    EXPECT_EQ(FindResourceW(reinterpret_cast<HMODULE>(0x1000), MAKEINTRESOURCEW(1), u"X"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Resources, LoadStringRules) {
    // bufferMax includes the terminator: size 10 holds all 9 characters of "User name", size 5
    // leaves room for 4, and size 1 only for the terminator. String ids are grouped by 16, so 15
    // ends block 1 and 16 starts block 2.
    struct Case {
        UINT id;
        int bufferMax;
        int result;
        std::u16string text;
    } cases[] = {
        {300, 64, 9, u"User name"},  // the first language listed, none being neutral
        {300, 10, 9, u"User name"},  // exactly fits with its terminator
        {300, 5, 4, u"User"},        // cut, and terminated
        {300, 1, 0, u""},            //
        {301, 64, 8, u"Password"},   // same block
        {302, 64, 0, u""},           // no such string in an existing block
        {15, 64, 23, u"last of the first block"},
        {16, 64, 25, u"first of the second block"},
        {5000, 64, 0, u""},  // no such block
    };
    for (const auto& c : cases) {
        // The filler shows what was written: an empty expected text means a terminator was stored
        // even when no string was found. The 80 units exceed the largest bufferMax, so the index
        // checked below stays in range.
        std::u16string buffer(80, u'#');
        EXPECT_EQ(LoadStringW(m_module, c.id, buffer.data(), c.bufferMax), c.result) << c.id;
        EXPECT_EQ(std::u16string(buffer.c_str()), c.text) << c.id;
        EXPECT_EQ(buffer[c.bufferMax], u'#') << "written past the buffer";
    }

    // Size 0: a read-only pointer to the text, which is not terminated.
    const char16_t* text = nullptr;
    // With size 0 the buffer argument is really the address of a pointer, which receives the
    // text's location.
    EXPECT_EQ(LoadStringW(m_module, 300, reinterpret_cast<LPWSTR>(&text), 0), 9);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, 9), u"User name");

    EXPECT_EQ(LoadStringW(m_module, 300, nullptr, 10), 0);
}

TEST_F(Resources, StringBlocksHaveTheWindowsLayout) {
    // 300 is string 12 of block 19; each string is its length followed by its text.
    HRSRC block = FindResourceExW(m_module, RT_STRING, MAKEINTRESOURCEW(300 / 16 + 1), 1031);
    ASSERT_NE(block, nullptr);
    auto* p = static_cast<const char16_t*>(LockResource(LoadResource(m_module, block)));
    std::vector<std::u16string> strings;
    // A block has 16 entries, and a missing string is just a zero length, so the pointer then
    // advances by one unit.
    for (int i = 0; i < 16; ++i) {
        strings.emplace_back(p + 1, *p);
        p += *p + 1;
    }
    EXPECT_EQ(strings[12], u"Benutzername");
    EXPECT_EQ(strings[13], u"") << "no German text for 301";
    // Sixteen length units plus the 12 characters of "Benutzername" make 28 units, or 56 bytes, so
    // the other strings in this block must be empty.
    EXPECT_EQ(SizeofResource(m_module, block), (16 + 12) * sizeof(char16_t));
}

TEST_F(Resources, LanguagesVersionAndHandles) {
    std::vector<WORD> languages;
    // The callback is a plain function pointer and can't capture, so the vector travels through
    // the LONG_PTR parameter. Returning TRUE continues the enumeration.
    auto collect = [](HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) -> BOOL {
        reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
        return TRUE;
    };
    EXPECT_TRUE(EnumResourceLanguagesW(m_module, u"GREETING", MAKEINTRESOURCEW(1), collect,
                                       reinterpret_cast<LONG_PTR>(&languages)));
    // Comparing vectors also fixes the order in which languages are reported.
    EXPECT_EQ(languages, (std::vector<WORD>{0x0409, 0x0007, 0x0000}));

    const win32::VersionInfo* version = win32::findVersionInfo(m_module);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->fileVersion[1], 5);
    EXPECT_EQ(version->productVersion[3], 7);
    ASSERT_EQ(version->strings.size(), 2u);
    EXPECT_EQ(std::u16string(version->strings[0].value), u"Example Company");

    EXPECT_EQ(LoadResource(m_module, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    int bogus = 0;
    EXPECT_EQ(SizeofResource(m_module, reinterpret_cast<HRSRC>(&bogus)), 0u);
    // FreeResource returns FALSE for success.
    EXPECT_FALSE(FreeResource(LoadResource(m_module, FindResourceW(m_module, u"main", u"config"))));
}

// Doesn't use the fixture, whose own reference would keep resmod loaded after FreeLibrary. The
// second round shows that the table is available again after a full unload.
TEST(ResourceLifetime, TablesFollowTheModule) {
    const std::u16string path = widen(kModuleDir + "/resmod.dll");
    for (int round = 0; round < 2; ++round) {
        HMODULE module = LoadLibraryW(path.c_str());
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(resourceText(module, FindResourceW(module, MAKEINTRESOURCEW(2), u"GREETING")),
                  "bonjour");
        auto thisModule = reinterpret_cast<HMODULE (*)()>(
            reinterpret_cast<void*>(GetProcAddress(module, "resmod_thisModule")));
        // Has to run before FreeLibrary, since the function's code lives in the module.
        EXPECT_EQ(thisModule(), module);
        EXPECT_TRUE(FreeLibrary(module));
        EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
        // The old handle serves only as a value here; its table must have gone with the module.
        EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(2), u"GREETING"), nullptr);
    }
}
