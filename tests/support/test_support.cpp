#include "test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <stdexcept>

#include "win32/registry.h"

namespace testsupport {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ovlov-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path helperPath(const std::string& name) {
    const char* dir = getenv("OVLOV_TEST_HELPERS");
    if (!dir) throw std::runtime_error("OVLOV_TEST_HELPERS is not set");
    return std::filesystem::path(dir) / name;
}

namespace {

// Gives each test its own registry folder, so that no test sees another's keys.
class RegistryPerTest : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        m_dir = std::make_unique<TempDir>();
        setenv(kRegistryDirVariable, m_dir->str().c_str(), 1);
    }
    void OnTestEnd(const testing::TestInfo&) override {
        unsetenv(kRegistryDirVariable);
        m_dir.reset();
    }
    std::filesystem::path dir() const { return m_dir ? m_dir->path() : std::filesystem::path(); }

private:
    std::unique_ptr<TempDir> m_dir;
};

RegistryPerTest* g_registryListener = [] {
    auto* listener = new RegistryPerTest;
    testing::UnitTest::GetInstance()->listeners().Append(listener);  // gtest owns it
    return listener;
}();

}  // namespace

std::filesystem::path currentRegistryDir() { return g_registryListener->dir(); }

void setRegistryString(HKEY root, const char16_t* key, const char16_t* name,
                       const std::u16string& value) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(h);
}

}  // namespace testsupport
