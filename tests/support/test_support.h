// Shared helpers of the test suite.
#pragma once

#include <filesystem>
#include <string>

#include "win32/types.h"

namespace testsupport {

// Name of the variable that tells the registry layer where its files are.
inline constexpr const char* kRegistryDirVariable = "OVLOV_REGISTRY_DIR";

// A fresh, empty folder that is removed again with its object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// Full path of a helper program built from tests/helpers/.
std::filesystem::path helperPath(const std::string& name);

// The registry folder of the running test; every test starts with its own, empty one.
std::filesystem::path currentRegistryDir();

// Writes a REG_SZ value, creating the key; a failure fails the test.
void setRegistryString(HKEY root, const char16_t* key, const char16_t* name,
                       const std::u16string& value);

}  // namespace testsupport
