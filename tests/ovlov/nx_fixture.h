// What the tests of the LOV module share: the module files, their registration into the
// test's registry folder, a COM apartment per test, and child programs.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "atl/combstr.h"
#include "atl/comptr.h"
#include "atl/comvariant.h"
#include "com/objbase.h"
#include "test_support.h"
#include "typelib/ovlovlib.h"
#include "win32/module.h"
#include "win32/text.h"

extern char** environ;

namespace nxtest {

inline std::u16string wide(const std::string& s) {
    return win32::fromUtf8(s);
}

inline std::string narrow(const char16_t* s) {
    return s == nullptr ? std::string() : win32::toUtf8(std::u16string(s));
}

inline std::string narrow(BSTR s, bool whole) {
    return s == nullptr ? std::string()
                        : win32::toUtf8(std::u16string(
                              s, whole ? SysStringLen(s) : std::char_traits<char16_t>::length(s)));
}

inline const std::string kModulePath = OVLOV_MODULE_PATH;

// Runs DllRegisterServer or DllUnregisterServer of a module file.
inline HRESULT runRegistration(const std::string& path, const char* entryPoint) {
    HMODULE module = LoadLibraryW(wide(path).c_str());
    if (module == nullptr) return HRESULT_FROM_WIN32(GetLastError());
    using Entry = HRESULT (*)();
    auto entry = reinterpret_cast<Entry>(GetProcAddress(module, entryPoint));
    HRESULT hr = entry != nullptr ? entry() : E_NOINTERFACE;
    FreeLibrary(module);
    return hr;
}

inline HRESULT registerModule(const std::string& path) {
    return runRegistration(path, "DllRegisterServer");
}
inline HRESULT unregisterModule(const std::string& path) {
    return runRegistration(path, "DllUnregisterServer");
}

// Gives the running test's registry the registration of the module and of the platform's
// modules that it uses, as registering them writes it (made once per build).
inline void registerModules() {
    const std::filesystem::path registered = OVLOV_REGISTERED_MODULES;
    const std::filesystem::path current = testsupport::currentRegistryDir();
    for (const char* file : {"HKEY_LOCAL_MACHINE.reg", "HKEY_CURRENT_USER.reg"}) {
        if (std::filesystem::exists(registered / file))
            std::filesystem::copy_file(registered / file, current / file,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    ASSERT_TRUE(std::filesystem::exists(current / "HKEY_LOCAL_MACHINE.reg"));
}

// Each test in a multithreaded apartment of its own.
class ComTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    void TearDown() override {
        CoFreeUnusedLibraries();
        CoUninitialize();
    }
};

// A data source of the module, through COM activation of its registered class.
inline ATL::CComPtr<ILOVDataSource> createDataSource(REFCLSID clsid) {
    ATL::CComPtr<ILOVDataSource> source;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ILOVDataSource,
                               reinterpret_cast<void**>(&source)),
              S_OK);
    return source;
}

// Runs a helper program of tests/helpers; its exit status (-1 when it could not be run) and
// what it wrote to its standard output.
inline int runHelper(const std::vector<std::string>& args, std::string& output) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const std::string program = testsupport::helperPath(args[0]).string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::size_t i = 1; i < args.size(); ++i)
        argv.push_back(const_cast<char*>(args[i].c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return -1;
    }
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace nxtest
