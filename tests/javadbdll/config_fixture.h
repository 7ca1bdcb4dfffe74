// What the configuration tests share: a folder per test, environment variables set for the
// length of a test, registry values, configuration files, and the real logger's log file.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "logger/logger_api.h"
#include "ovlov/logger_facade.h"
#include "test_support.h"
#include "vevid/swcharstring.h"
#include "win32/registry.h"

namespace configtest {

inline constexpr const char16_t* kSharedKey = u"Software\\Tolvane\\Suite 12.0\\Shared";

inline SWCharString wide(const std::string& text) {
    return SWCharString::fromUtf8(text);
}
inline std::string narrow(const SWCharString& text) {
    return text.toUtf8();
}

inline void setRegistryString(HKEY root, const char16_t* key, const char16_t* name,
                              const SWCharString& value) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.length() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(h);
}

inline void setRegistryDword(HKEY root, const char16_t* key, const char16_t* name, DWORD value) {
    testsupport::setRegistryDword(root, key, name, value);
}

inline void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets (or, with nullopt, removes) an environment variable until the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// The keys of one Java-server configuration file, by section.
using ConfigKeys = std::map<std::string, std::string>;

// A configuration file as the installation writes one: the Java server's part below an outer
// element, beside a part of another component.
inline std::string configDocument(const ConfigKeys& common, const ConfigKeys& beans = {}) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration>\n";
    xml +=
        "  <Other-configuration><DataDriverCommon><JavaDir>/wrong</JavaDir>"
        "</DataDriverCommon></Other-configuration>\n";
    xml += "  <Javaserver-configuration>\n    <DataDriverCommon>\n";
    for (const auto& [key, value] : common)
        xml += "      <" + key + ">" + value + "</" + key + ">\n";
    xml += "    </DataDriverCommon>\n";
    if (!beans.empty()) {
        xml += "    <JavaBeans>\n";
        for (const auto& [key, value] : beans)
            xml += "      <" + key + ">" + value + "</" + key + ">\n";
        xml += "    </JavaBeans>\n";
    }
    xml += "  </Javaserver-configuration>\n</Configuration>\n";
    return xml;
}

// A folder of its own for each test, its own temporary folder, no configuration variables,
// and the real logger writing every trace up to level 20 into a log file of the test.
class ConfigTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_temp);
        setRegistryString(HKEY_LOCAL_MACHINE, u"Software\\Tolvane\\Suite 12.0\\Orvane Reports\\",
                          u"CommonFiles", wide(std::string(OVLOV_LOGGER_DIR) + "/"));
        setRegistryString(HKEY_CURRENT_USER, logger::kSettingsKey, u"LogFile",
                          wide(m_logFile.string()));
        setRegistryDword(HKEY_CURRENT_USER, logger::kSettingsKey, u"LoggingLevel", 20);
        LoadLogger(20, 0);
        ASSERT_TRUE(LogIsEnabled(20));
    }
    void TearDown() override { UnloadLogger(); }

    std::string log() const { return readFile(m_logFile); }
    const std::filesystem::path& root() const { return m_root.path(); }
    std::filesystem::path temp() const { return m_temp; }

private:
    testsupport::TempDir m_root;
    std::filesystem::path m_temp = m_root.path() / "tmp";
    std::filesystem::path m_logFile = m_root.path() / "config.log";
    ScopedEnv m_tmpdir{"TMPDIR", m_temp.string()};
    ScopedEnv m_config{"OVConfig11", std::nullopt};
    ScopedEnv m_classPath{"CLASSPATH", std::nullopt};
};

}  // namespace configtest
