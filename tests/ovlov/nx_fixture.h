// What the tests of the LOV module share: the module files, their registration into the
// test's registry folder, a COM apartment per test, and child programs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atl/combstr.h"
#include "atl/comptr.h"
#include "atl/comvariant.h"
#include "com/objbase.h"
#include "helper_process.h"
#include "server_registration.h"
#include "test_support.h"
#include "test_text.h"
#include "typelib/ovlovlib.h"
#include "win32/module.h"
#include "win32/registry.h"
#include "win32/text.h"

namespace nxtest {

using testsupport::widen;

inline std::string narrow(const char16_t* s) {
    return s == nullptr ? std::string() : win32::toUtf8(std::u16string(s));
}

inline std::string narrow(BSTR s, bool whole) {
    return s == nullptr ? std::string()
                        : win32::toUtf8(std::u16string(
                              s, whole ? SysStringLen(s) : std::char_traits<char16_t>::length(s)));
}

inline const std::string kModulePath = OVLOV_MODULE_PATH;

inline HRESULT registerModule(const std::string& path) {
    return testsupport::runRegistration(path, true);
}
inline HRESULT unregisterModule(const std::string& path) {
    return testsupport::runRegistration(path, false);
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
    // In keep mode the module logs all it can into the test's folder, for the secret sweep
    // (a test that wants its own log settings writes them after this).
    const std::filesystem::path kept = testsupport::currentTestFolder();
    if (kept.empty()) return;
    testsupport::setRegistryString(HKEY_LOCAL_MACHINE,
                                   u"Software\\Tolvane\\Suite 12.0\\Orvane Reports\\",
                                   u"CommonFiles", win32::fromUtf8(OVLOV_LOGGER_DIR "/"));
    testsupport::setRegistryString(HKEY_CURRENT_USER, u"Software\\Tolvane\\Suite 12.0\\Logger",
                                   u"LogFile", (kept / "module.log").u16string());
    testsupport::setRegistryDword(HKEY_CURRENT_USER, u"Software\\Tolvane\\Suite 12.0\\Logger",
                                  u"LoggingLevel", 50);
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

using testsupport::runHelper;

}  // namespace nxtest
