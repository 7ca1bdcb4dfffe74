#include "ovlov/resdllmgr.h"

#include "atl/registrar.h"
#include "com/objbase.h"
#include "facade_fixture.h"
#include "guid_text.h"
#include "typelib/ovlovlib.h"
#include "win32/module.h"
#include "win32/resource.h"

namespace {

using testsupport::guidText;

using namespace ovlovtest;

// The module that carries the LOV module's resources, loaded for each test.
class ModuleResources : public testing::Test {
protected:
    void SetUp() override {
        m_module = LoadLibraryW(wide(OVLOV_RESOURCE_MODULE).c_str());
        ASSERT_NE(m_module, nullptr);
    }
    void TearDown() override {
        if (m_module) FreeLibrary(m_module);
    }
    HMODULE module() const { return m_module; }

private:
    HMODULE m_module = nullptr;
};

TEST_F(ModuleResources, GivesTheStringTableByIdAndLocale) {
    ResDllManager manager;
    EXPECT_EQ(manager.GetString(300, 1033), u"");  // not initialised yet
    manager.Initialize(u"ovlov", module());
    EXPECT_TRUE(SResManager::IsInitialized());

    struct Case {
        UINT id;
        const char16_t* text;
    };
    const Case cases[] = {
        {100, u"ovlov"},
        {200, u"The List of Values did not schedule successfully and must be re-scheduled."},
        {300, u"Server Name"},
        {301, u"User Name"},
        {302, u"Password"},
        {303, u"Database Name"},
        {304, u"Logon:"},
        {305, u"Parameter:"},
        {306, u"Driver Name"},
        {307, u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(manager.GetString(c.id, 1033), c.text) << c.id;
        // Every other locale falls back to the module's only language.
        EXPECT_EQ(manager.GetString(c.id, 1031), c.text) << c.id;
    }

    struct NameCase {
        const char16_t* locale;
        UINT id;
        const char16_t* text;
    };
    const NameCase names[] = {
        {u"", 303, u"Database Name"},
        {u"en-US", 301, u"User Name"},
        {u"de-DE", 306, u"Driver Name"},
        {u"no-such-locale", 300, u"Server Name"},
    };
    for (const NameCase& c : names) {
        SWCharString out = u"old";
        SWCharString& result = manager.GetStringForLocaleName(out, c.id, c.locale);
        EXPECT_EQ(&result, &out);
        EXPECT_EQ(out, c.text) << win32::toUtf8(c.locale);
    }

    manager.Terminate();
    EXPECT_FALSE(SResManager::IsInitialized());
}

TEST_F(ModuleResources, StartsTheResourceManagerOncePerManager) {
    {
        ResDllManager manager;
        manager.Initialize(u"ovlov", module());
        manager.Initialize(u"ovlov", module());
        EXPECT_EQ(manager.GetString(302, 1033), u"Password");
    }
    EXPECT_FALSE(SResManager::IsInitialized());
}

TEST_F(ModuleResources, CarriesAVersionAndTheTypeLibrary) {
    const win32::VersionInfo* version = win32::findVersionInfo(module());
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->fileVersion[0], 12);
    EXPECT_EQ(version->language, 1033);
    if (OVLOV_RESOURCE_HAS_TYPELIB) {
        EXPECT_NE(FindResourceW(module(), MAKEINTRESOURCEW(1), u"TYPELIB"), nullptr);
    }
}

std::u16string defaultValue(const std::u16string& key, const char16_t* name = nullptr) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return u"<missing>";
    char16_t data[512] = {};
    DWORD size = sizeof data - sizeof(char16_t);
    const LONG rc =
        RegQueryValueExW(h, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS ? std::u16string(data) : u"<no value>";
}

TEST_F(ModuleResources, RegistrarScriptRegistersAndRemovesAClass) {
    const std::u16string clsid = guidText(CLSID_NXLOVDataSource);
    const std::u16string libid = guidText(LIBID_OVLOVLib);
    ATL::CRegObject registrar;
    const std::pair<const char16_t*, std::u16string> replacements[] = {
        {u"MODULE", u"/opt/ovlov/libovlov.so"},
        {u"ClassUUID", clsid},
        {u"HelpString", u"OVLOV NXLOVDataSource 1.5"},
        {u"TypeLibVersion", u"12"},
        {u"TypeLibUUID", libid},
        {u"ProgID", u"OVLOV.NXLOVDataSource.1.5"},
        {u"viProgID", u"OVLOV.NXLOVDataSource"},
    };
    for (const auto& [key, value] : replacements)
        ASSERT_EQ(registrar.AddReplacement(key, value.c_str()), S_OK);
    ASSERT_EQ(registrar.ResourceRegister(module(), 101, u"REGISTRY"), S_OK);

    const std::u16string classKey = u"CLSID\\" + clsid;
    struct Case {
        std::u16string key;
        const char16_t* name;
        std::u16string value;
    };
    const Case cases[] = {
        {u"OVLOV.NXLOVDataSource.1.5", nullptr, u"OVLOV NXLOVDataSource 1.5"},
        {u"OVLOV.NXLOVDataSource.1.5\\CLSID", nullptr, clsid},
        {u"OVLOV.NXLOVDataSource", nullptr, u"OVLOV NXLOVDataSource 1.5"},
        {u"OVLOV.NXLOVDataSource\\CurVer", nullptr, u"OVLOV.NXLOVDataSource.1.5"},
        {u"OVLOV.NXLOVDataSource\\CLSID", nullptr, clsid},
        {classKey, nullptr, u"OVLOV NXLOVDataSource 1.5"},
        {classKey + u"\\ProgID", nullptr, u"OVLOV.NXLOVDataSource.1.5"},
        {classKey + u"\\VersionIndependentProgID", nullptr, u"OVLOV.NXLOVDataSource"},
        {classKey + u"\\Programmable", nullptr, u"<no value>"},
        {classKey + u"\\InprocServer32", nullptr, u"/opt/ovlov/libovlov.so"},
        {classKey + u"\\InprocServer32", u"ThreadingModel", u"Both"},
        {classKey + u"\\TypeLib", nullptr, libid},
        {classKey + u"\\Version", nullptr, u"12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(defaultValue(c.key, c.name), c.value) << win32::toUtf8(c.key);

    ASSERT_EQ(registrar.ResourceUnregister(module(), 101, u"REGISTRY"), S_OK);
    for (const Case& c : cases)
        EXPECT_EQ(defaultValue(c.key), u"<missing>") << win32::toUtf8(c.key);
    EXPECT_NE(defaultValue(u"CLSID"), u"<missing>");  // never removed
}

}  // namespace
