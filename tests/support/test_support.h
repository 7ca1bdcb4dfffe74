// Shared helpers of the test suite.
#pragma once

#include <filesystem>
#include <string>

#include "win32/types.h"

namespace testsupport {

// Name of the variable that tells the registry layer where its files are.
inline constexpr const char* kRegistryDirVariable = "OVLOV_REGISTRY_DIR";

// Name of the variable that puts the suite in keep mode: it names the folder under which
// every test's files are written and kept, so that they can be searched once the suite has
// run (ctest sets it for every test of the build).
inline constexpr const char* kKeptFilesVariable = "OVLOV_TEST_FILES";

// A file whose name ends with this holds a secret on purpose (a token file the host reads, a
// script that hands a server its token): the only files the secret sweep passes over.
inline constexpr const char* kSecretInputSuffix = ".secret";

// A fresh, empty folder. It is removed again with its object, except in keep mode, where it
// lies under the running test's folder and stays.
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
    bool m_kept = false;
};

// The folder of the kept files, empty unless in keep mode.
std::filesystem::path keptFilesRoot();

// In keep mode, the folder of the running test's files (<root>/<program>/<suite.test>, or
// <root>/<program>/_outside between tests), created; empty otherwise.
std::filesystem::path currentTestFolder();

// In keep mode, writes what a child process printed into a new file of the running test's
// folder named after `what`, so that the sweep reads it too; nothing otherwise.
void keepOutput(const std::string& what, const std::string& text);

// Full path of a helper program built from tests/helpers/.
std::filesystem::path helperPath(const std::string& name);

// The registry folder of the running test; every test starts with its own, empty one.
std::filesystem::path currentRegistryDir();

// Writes a REG_SZ value, creating the key; a failure fails the test.
void setRegistryString(HKEY root, const char16_t* key, const char16_t* name,
                       const std::u16string& value);

// Writes a REG_DWORD value, creating the key; a failure fails the test.
void setRegistryDword(HKEY root, const char16_t* key, const char16_t* name, DWORD value);

// Removes a value, if it is there: a test that put a secret into the registry as an input
// takes it out again once the code under test has read it, so that the hives kept for the
// sweep hold only what the code wrote.
void removeRegistryValue(HKEY root, const char16_t* key, const char16_t* name);

}  // namespace testsupport
