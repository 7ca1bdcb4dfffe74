/*
 * Gives each test its own places on disk and hands them out through environment variables. A
 * listener, registered with gtest during static initialisation, makes a registry folder when a
 * test starts and takes the settings back when it ends. Whether files stay is decided by
 * keptFilesRoot: currentTestFolder builds on it, and TempDir, keepOutput and the listener treat an
 * empty path from there as keep mode being off. The registry helpers at the end write to and
 * delete from the registry for a test.
 */
#include "test_support.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "win32/registry.h"

namespace testsupport {

namespace {

// A name that stays one path component.
std::string folderName(std::string name) {
    // Names of parameterised tests contain slashes, which would otherwise make nested folders:
    // "Suite/0" becomes "Suite_0".
    for (char& c : name)
        if (c == '/') c = '_';
    // An empty name, "." and ".." would point at the parent folder or above it; the underscore
    // turns ".." into the ordinary name "_..".
    return name.empty() || name == "." || name == ".." ? "_" + name : name;
}

std::filesystem::path makeUniqueFolder(const std::filesystem::path& parent,
                                       const std::string& stem) {
    // mkdtemp overwrites the six X in place and creates the folder, so it needs a writable string,
    // which then holds the final path.
    std::string pattern = (parent / (stem + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + parent.string());
    return pattern;
}

}  // namespace

std::filesystem::path keptFilesRoot() {
    const char* root = getenv(kKeptFilesVariable);
    // A variable that is set but empty counts as unset.
    return root && *root ? std::filesystem::path(root) : std::filesystem::path();
}

std::filesystem::path currentTestFolder() {
    const std::filesystem::path root = keptFilesRoot();
    if (root.empty()) return {};
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // gtest has no current test before, between and after the tests, hence the null check.
    const std::string name =
        test ? std::string(test->test_suite_name()) + "." + test->name() : "_outside";
    const std::filesystem::path folder =
        root / folderName(program_invocation_short_name) / folderName(name);
    // Does nothing when the folder exists, so this function may be called repeatedly in one test.
    std::filesystem::create_directories(folder);
    return folder;
}

TempDir::TempDir() {
    const std::filesystem::path kept = currentTestFolder();
    // Remembered here so that the destructor acts on the mode in which the folder was made, even
    // if the environment has changed since.
    m_kept = !kept.empty();
    m_path = makeUniqueFolder(m_kept ? kept : std::filesystem::temp_directory_path(),
                              m_kept ? "dir" : "ovlov-test");
}

TempDir::~TempDir() {
    if (m_kept) return;
    // With an error code remove_all reports a failed removal there instead of throwing, which a
    // destructor must not do.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

void keepOutput(const std::string& what, const std::string& text) {
    const std::filesystem::path folder = currentTestFolder();
    if (folder.empty()) return;
    std::string pattern = (folder / (folderName(what) + "-XXXXXX.out")).string();
    // The 4 is the length of ".out"; mkstemps expects the six X directly before a suffix of that
    // length.
    const int fd = mkstemps(pattern.data(), 4);
    if (fd < 0) throw std::runtime_error("cannot keep the output of " + what);
    // The file now exists under a unique name, so the descriptor can go and the stream below opens
    // it again by name.
    close(fd);
    std::ofstream(pattern, std::ios::binary) << text;
}

std::filesystem::path helperPath(const std::string& name) {
    const char* dir = getenv("OVLOV_TEST_HELPERS");
    if (!dir) throw std::runtime_error("OVLOV_TEST_HELPERS is not set");
    // An absolute name replaces the folder, as the path operator defines it, but the variable has
    // to be set even then.
    return std::filesystem::path(dir) / name;
}

namespace {

// Gives each test its own registry folder, so that no test sees another's keys; in keep
// mode also its own TMPDIR and trace file, under its folder, for what the code under test
// puts there.
class RegistryPerTest : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        m_dir = std::make_unique<TempDir>();
        setenv(kRegistryDirVariable, m_dir->str().c_str(), 1);
        const std::filesystem::path folder = currentTestFolder();
        // Outside keep mode m_tmpSet stays false, and OnTestEnd leaves TMPDIR and the trace
        // variable alone.
        if (folder.empty()) return;
        const char* previous = getenv("TMPDIR");
        // An unset variable and an empty one are kept apart, so that OnTestEnd can restore exactly
        // what was there.
        m_previousTmp = previous ? std::optional<std::string>(previous) : std::nullopt;
        std::filesystem::create_directories(folder / "tmp");
        setenv("TMPDIR", (folder / "tmp").c_str(), 1);
        m_tmpSet = true;
        // With OVLOV_TEST_TRACE=1 the utility library's trace is on for every test that does
        // not set it itself, so that the sweep reads what all of the code traces.
        const char* traceAll = getenv("OVLOV_TEST_TRACE");
        // A trace path set from outside wins, and m_traceSet makes sure that OnTestEnd removes the
        // variable just when it was set here.
        m_traceSet = traceAll && std::string(traceAll) == "1" && getenv(kTraceVariable) == nullptr;
        if (m_traceSet) setenv(kTraceVariable, (folder / "vevid-trace.log").c_str(), 1);
    }
    void OnTestEnd(const testing::TestInfo&) override {
        unsetenv(kRegistryDirVariable);
        // Destroys the TempDir, which deletes the registry folder outside keep mode; dir() returns
        // an empty path until the next test starts.
        m_dir.reset();
        if (!m_tmpSet) return;
        if (m_previousTmp)
            setenv("TMPDIR", m_previousTmp->c_str(), 1);
        else
            unsetenv("TMPDIR");
        m_tmpSet = false;
        if (m_traceSet) unsetenv(kTraceVariable);
        m_traceSet = false;
    }
    std::filesystem::path dir() const { return m_dir ? m_dir->path() : std::filesystem::path(); }

private:
    std::unique_ptr<TempDir> m_dir;
    std::optional<std::string> m_previousTmp;
    bool m_tmpSet = false;
    bool m_traceSet = false;
    static constexpr const char* kTraceVariable = "OVLOV_VEVID_TRACE";
};

// The initialiser runs before main, so the listener is in place for the first test without any
// call from the test programs. The raw pointer serves currentRegistryDir and must not be deleted.
RegistryPerTest* g_registryListener = [] {
    auto* listener = new RegistryPerTest;
    testing::UnitTest::GetInstance()->listeners().Append(listener);  // gtest owns it
    return listener;
}();

}  // namespace

std::filesystem::path currentRegistryDir() {
    return g_registryListener->dir();
}

void setRegistryString(HKEY root, const char16_t* key, const char16_t* name,
                       const std::u16string& value) {
    HKEY h = nullptr;
    // ASSERT_EQ leaves just this function, so the calling test is marked as failed but runs on. It
    // also keeps the lines below from using a null key, while the EXPECT_EQ after it lets
    // RegCloseKey run.
    ASSERT_EQ(RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminating zero: a value of two characters is written
    // as (2 + 1) * 2 = 6 bytes.
    EXPECT_EQ(RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(h);
}

void setRegistryDword(HKEY root, const char16_t* key, const char16_t* name, DWORD value) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(
        RegSetValueExW(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
        ERROR_SUCCESS);
    RegCloseKey(h);
}

void removeRegistryValue(HKEY root, const char16_t* key, const char16_t* name) {
    HKEY h = nullptr;
    // Opens the key rather than creating it, so a missing key stays missing and is no failure; the
    // result of the deletion is ignored for the same reason.
    if (RegOpenKeyExW(root, key, 0, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS) return;
    RegDeleteValueW(h, name);
    RegCloseKey(h);
}

}  // namespace testsupport
