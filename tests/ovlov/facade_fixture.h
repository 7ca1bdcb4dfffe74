// What the tests of the module services share: registry settings for the real logger
// library, a log file per test, and child processes that start with a fresh facade.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "logger/logger_api.h"
#include "test_support.h"
#include "win32/registry.h"
#include "win32/text.h"

namespace ovlovtest {

inline constexpr const char16_t* kOrvaneReportsKey =
    u"Software\\Tolvane\\Suite 12.0\\Orvane Reports\\";

// Folders (ending with "/") that hold a libradudovo.so each.
inline const std::string kLoggerDir = OVLOV_LOGGER_DIR "/";
inline const std::string kLoggerWithoutGetLevelDir = OVLOV_LOGGER_WITHOUT_GET_LEVEL_DIR "/";
inline const std::string kLoggerWithoutInitializeDir = OVLOV_LOGGER_WITHOUT_INITIALIZE_DIR "/";

inline std::u16string wide(const std::string& s) {
    return win32::fromUtf8(s);
}

inline void setString(HKEY root, const char16_t* key, const char16_t* name,
                      const std::u16string& value) {
    testsupport::setRegistryString(root, key, name, value);
}

inline void setDword(HKEY root, const char16_t* key, const char16_t* name, DWORD value) {
    testsupport::setRegistryDword(root, key, name, value);
}

inline void removeValue(HKEY root, const char16_t* key, const char16_t* name) {
    testsupport::removeRegistryValue(root, key, name);
}

inline void setCommonFiles(const std::string& folder) {
    setString(HKEY_LOCAL_MACHINE, kOrvaneReportsKey, u"CommonFiles", wide(folder));
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A folder whose name, with its trailing "/", is exactly `length` characters, holding a copy
// of the logger library.
inline std::string folderOfLength(const std::filesystem::path& base, std::size_t length) {
    std::string folder = base.string();
    // "/" and a name per level, at most 100 characters each, the last "/" kept for the end.
    std::size_t need = length - folder.size() - 1;
    while (need > 0) {
        std::size_t part = need > 101 ? 100 : need - 1;
        if (need > 101 && need - 101 < 2) part = 98;  // leave room for one more level
        folder += "/" + std::string(part, 'f');
        need -= part + 1;
    }
    std::filesystem::create_directories(folder);
    folder += "/";
    std::filesystem::copy_file(kLoggerDir + "libradudovo.so", folder + "libradudovo.so");
    return folder;
}

// Runs body in a child process, whose facade starts unloaded whatever this process did; the
// child's failed expectations fail the test.
inline void inChild(const std::function<void()>& body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        body();
        std::exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

// A log file of its own for each test, and the logger's settings pointing at it.
class FacadeTest : public testing::Test {
protected:
    void configureLogger(DWORD level, bool asserts) {
        setString(HKEY_CURRENT_USER, logger::kSettingsKey, u"LogFile", wide(m_logFile.string()));
        setDword(HKEY_CURRENT_USER, logger::kSettingsKey, u"LoggingLevel", level);
        setDword(HKEY_CURRENT_USER, logger::kSettingsKey, u"AssertsEnabled", asserts ? 1 : 0);
    }
    std::string log() const { return readFile(m_logFile); }
    void clearLog() { std::filesystem::remove(m_logFile); }
    bool logExists() const { return std::filesystem::exists(m_logFile); }
    const std::filesystem::path& dir() const { return m_dir.path(); }

private:
    testsupport::TempDir m_dir;
    std::filesystem::path m_logFile = m_dir.path() / "ovlov.log";
};

}  // namespace ovlovtest
