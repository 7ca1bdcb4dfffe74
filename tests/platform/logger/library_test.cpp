#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "logger/logger_api.h"
#include "test_support.h"
#include "win32/module.h"
#include "win32/registry.h"
#include "win32/text.h"

namespace {

void setValue(HKEY root, const char16_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, logger::kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void setDword(HKEY root, const char16_t* name, DWORD value) {
    setValue(root, name, REG_DWORD, &value, sizeof value);
}

void setLogFile(const std::string& path) {
    const std::u16string text = win32::fromUtf8(path);
    setValue(HKEY_CURRENT_USER, u"LogFile", REG_SZ, text.c_str(),
             static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Descriptors of this process open on a file.
int descriptorsOn(const std::filesystem::path& file, bool* allCloseOnExec = nullptr) {
    int count = 0;
    if (allCloseOnExec) *allCloseOnExec = true;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(entry.path(), ec) != file) continue;
        ++count;
        const int fd = std::stoi(entry.path().filename().string());
        if (allCloseOnExec && !(fcntl(fd, F_GETFD) & FD_CLOEXEC)) *allCloseOnExec = false;
    }
    return count;
}

// The library, loaded for one test and unloaded after it.
class LoggerLibrary : public testing::Test {
protected:
    void SetUp() override {
        m_module = LoadLibraryA(OVLOV_LOGGER_LIBRARY);
        ASSERT_NE(m_module, nullptr);
        initialize = entry<PFN_InitializeLogger>("InitializeLogger");
        assertTo = entry<PFN_AssertToLogfile>("AssertToLogfile");
        info = entry<PFN_RuntimeInfoToLogfile>("RuntimeInfoToLogfile");
        infoA = entry<PFN_RuntimeInfoToLogfileA>("RuntimeInfoToLogfileA");
        binary = entry<PFN_RuntimeInfoToLogfileBinary>("RuntimeInfoToLogfileBinary");
        arglist = entry<PFN_RuntimeInfoToLogfileArglist>("RuntimeInfoToLogfileArglist");
        getLevel = entry<PFN_GetLoggingLevel>("GetLoggingLevel");
        setLevel = entry<PFN_SetLoggingLevel>("SetLoggingLevel");
    }
    void TearDown() override { unload(); }
    void unload() {
        if (m_module) FreeLibrary(m_module);
        m_module = nullptr;
    }
    void formatted(const char* file, int line, int level, const char* format, ...) {
        va_list args;
        va_start(args, format);
        arglist(file, line, format, level, args);
        va_end(args);
    }

    testsupport::TempDir dir;
    const std::filesystem::path logFile = dir.path() / "logger.log";
    PFN_InitializeLogger initialize = nullptr;
    PFN_AssertToLogfile assertTo = nullptr;
    PFN_RuntimeInfoToLogfile info = nullptr;
    PFN_RuntimeInfoToLogfileA infoA = nullptr;
    PFN_RuntimeInfoToLogfileBinary binary = nullptr;
    PFN_RuntimeInfoToLogfileArglist arglist = nullptr;
    PFN_GetLoggingLevel getLevel = nullptr;
    PFN_SetLoggingLevel setLevel = nullptr;

private:
    template <class Pfn>
    Pfn entry(const char* name) {
        auto pfn = reinterpret_cast<Pfn>(GetProcAddress(m_module, name));
        EXPECT_NE(pfn, nullptr) << name;
        return pfn;
    }
    HMODULE m_module = nullptr;
};

TEST_F(LoggerLibrary, WritesOneTimestampedLinePerRecord) {
    setLogFile(logFile.string());
    bool asserts = true;
    initialize(&asserts, -1, 0);
    EXPECT_FALSE(asserts);

    info("source.cpp", 42, u"wide \u00e9 text\nsecond line", 7);
    infoA("source.cpp", 43, "narrow text", 1);
    const unsigned char data[] = {0x00, 0x7f, 0xff};
    binary("source.cpp", 44, data, sizeof data, 2);
    formatted("source.cpp", 45, 3, "%d items of %s", 5, "x");
    assertTo("source.cpp", 46, "SUCCEEDED(hr)");

    const char* expected[] = {
        "source.cpp(42) L7: wide \xc3\xa9 text second line",
        "source.cpp(43) L1: narrow text",
        "source.cpp(44) L2: 3 bytes: 00 7f ff",
        "source.cpp(45) L3: 5 items of x",
        "source.cpp(46) ASSERT: Assertion failed: SUCCEEDED(hr)",
    };
    std::istringstream lines(readFile(logFile));
    const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d+:\d+\] (.*))");
    std::string line;
    for (const char* text : expected) {
        ASSERT_TRUE(std::getline(lines, line)) << text;
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, stamp)) << line;
        EXPECT_EQ(match[1].str(), text);
    }
    EXPECT_FALSE(std::getline(lines, line)) << line;
}

TEST_F(LoggerLibrary, TakesLevelAndAssertsFromItsSettings) {
    setLogFile(logFile.string());
    bool asserts = false;
    initialize(&asserts, -1, 0);
    EXPECT_EQ(getLevel(), 0);  // nothing configured
    EXPECT_FALSE(asserts);

    setDword(HKEY_LOCAL_MACHINE, u"LoggingLevel", 33);
    setDword(HKEY_LOCAL_MACHINE, u"AssertsEnabled", 1);
    initialize(&asserts, -1, 0);
    EXPECT_EQ(getLevel(), 33);
    EXPECT_TRUE(asserts);

    setDword(HKEY_CURRENT_USER, u"LoggingLevel", 12);  // the user's setting wins
    setDword(HKEY_CURRENT_USER, u"AssertsEnabled", 0);
    initialize(&asserts, -1, 0);
    EXPECT_EQ(getLevel(), 12);
    EXPECT_FALSE(asserts);

    initialize(&asserts, 5, 0);  // an explicit level wins over the settings
    EXPECT_EQ(getLevel(), 5);
    setLevel(9);
    EXPECT_EQ(getLevel(), 9);
}

TEST_F(LoggerLibrary, KeepsItsFilePrivateAndClosesItOnUnload) {
    setLogFile(logFile.string());
    initialize(nullptr, -1, 0);
    infoA("source.cpp", 1, "x", 1);
    struct stat st {};
    ASSERT_EQ(stat(logFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    bool closeOnExec = false;
    EXPECT_EQ(descriptorsOn(logFile, &closeOnExec), 1);
    EXPECT_TRUE(closeOnExec);
    unload();
    EXPECT_EQ(descriptorsOn(logFile), 0);
}

TEST_F(LoggerLibrary, NeverWritesThroughALinkAtItsPath) {
    const std::filesystem::path target = dir.path() / "elsewhere";
    { std::ofstream(target) << "kept\n"; }
    std::filesystem::create_symlink(target, logFile);
    setLogFile(logFile.string());
    initialize(nullptr, -1, 0);
    infoA("source.cpp", 1, "must not land", 1);
    EXPECT_EQ(readFile(target), "kept\n");
}

}  // namespace
