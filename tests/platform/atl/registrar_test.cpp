#include "atl/registrar.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "com/errorinfo.h"
#include "com/oleauto.h"
#include "registry_snapshot.h"

using atltest::keyExists;
using atltest::readString;
using atltest::snapshot;

namespace {

const char16_t* const kScript =
    uR"(
HKCR
{
    Thing.Object.1 = s '%Help%'
    {
        CLSID = s '%ClassUUID%'
    }
    NoRemove CLSID
    {
        ForceRemove %ClassUUID% = s '%Help%'
        {
            ProgID = s 'Thing.Object.1'
            ForceRemove 'Programmable'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
            }
            val Count = d '42'
            val Mask = d '0x8000000F'
            val Blob = b '00FF10'
            'Quoted Name' = s 'it''s 100%% done'
        }
    }
    Delete Thing.Stale
}
)";

class Registrar : public ::testing::Test {
protected:
    void SetUp() override {
        reg.AddReplacement(u"ClassUUID", u"{11111111-2222-3333-4444-555555555555}");
        reg.AddReplacement(u"help", u"Thing {with} 'quotes' = s");
        reg.AddReplacement(u"Module", u"/opt/it's here/libthing.so");
    }
    ATL::CRegObject reg;
};

const std::u16string kClassKey = u"CLSID\\{11111111-2222-3333-4444-555555555555}";

TEST_F(Registrar, RegistersKeysValuesAndReplacements) {
    ASSERT_EQ(reg.StringRegister(kScript), S_OK);
    // A replacement is data: quotes, braces and '=' in it do not change the script.
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, u"Thing.Object.1"), "Thing {with} 'quotes' = s");
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, u"Thing.Object.1\\CLSID"),
              "{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, kClassKey + u"\\InprocServer32"),
              "/opt/it's here/libthing.so");
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, kClassKey + u"\\InprocServer32", u"ThreadingModel"),
              "Both");
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, kClassKey + u"\\Quoted Name"), "it's 100% done");
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, kClassKey + u"\\Programmable"));

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, kClassKey.c_str(), 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD type = 0, value = 0, size = sizeof(value);
    EXPECT_EQ(
        RegQueryValueExW(key, u"Count", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 42u);
    size = sizeof(value);
    RegQueryValueExW(key, u"Mask", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    EXPECT_EQ(value, 0x8000000Fu);
    BYTE blob[8] = {};
    size = sizeof(blob);
    EXPECT_EQ(RegQueryValueExW(key, u"Blob", nullptr, &type, blob, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(blob[0], 0x00);
    EXPECT_EQ(blob[1], 0xFF);
    EXPECT_EQ(blob[2], 0x10);
    RegCloseKey(key);
}

TEST_F(Registrar, UnregisterRemovesExactlyWhatRegistrationWrote) {
    // What others keep under the shared keys must survive.
    atltest::createKey(HKEY_CLASSES_ROOT, u"CLSID\\{99999999-0000-0000-0000-000000000000}",
                       u"someone else");
    const auto before = snapshot();
    ASSERT_EQ(reg.StringRegister(kScript), S_OK);
    EXPECT_NE(snapshot(), before);
    ASSERT_EQ(reg.StringUnregister(kScript), S_OK);
    EXPECT_EQ(snapshot(), before);
    // Unregistering again finds nothing to remove and is no error.
    EXPECT_EQ(reg.StringUnregister(kScript), S_OK);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Registrar, ForceRemoveReplacesTheWholeKey) {
    atltest::createKey(HKEY_CLASSES_ROOT, kClassKey + u"\\Stale\\Deeper", u"old");
    ASSERT_EQ(reg.StringRegister(kScript), S_OK);
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, kClassKey + u"\\Stale"));
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, kClassKey + u"\\InprocServer32"));
    // On unregistration it goes with whatever was added below it since.
    atltest::createKey(HKEY_CLASSES_ROOT, kClassKey + u"\\Added\\Later");
    ASSERT_EQ(reg.StringUnregister(kScript), S_OK);
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, kClassKey));
}

TEST_F(Registrar, NoRemoveAndPlainKeysKeepForeignContent) {
    atltest::createKey(HKEY_CLASSES_ROOT, u"Thing.Object.1\\Foreign");
    ASSERT_EQ(reg.StringRegister(kScript), S_OK);
    ASSERT_EQ(reg.StringUnregister(kScript), S_OK);
    // A plain key with a subkey the script does not name stays; its scripted content goes.
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, u"Thing.Object.1\\Foreign"));
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, u"Thing.Object.1\\CLSID"));
    // The NoRemove key stays even when it is empty.
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, u"CLSID"));
}

TEST_F(Registrar, DeleteRemovesOnRegistrationOnly) {
    atltest::createKey(HKEY_CLASSES_ROOT, u"Thing.Stale\\Sub", u"x");
    ASSERT_EQ(reg.StringRegister(kScript), S_OK);
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, u"Thing.Stale"));
    atltest::createKey(HKEY_CLASSES_ROOT, u"Thing.Stale", u"y");
    ASSERT_EQ(reg.StringUnregister(kScript), S_OK);
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, u"Thing.Stale"));
}

TEST_F(Registrar, RootsAndNamedValuesOfOtherHives) {
    const char16_t* script =
        uR"(
HKCU { NoRemove Software { Maker { val Level = d '-1' } } }
HKEY_LOCAL_MACHINE { Software { Maker = s 'm' } }
)";
    const auto before = snapshot();
    ASSERT_EQ(reg.StringRegister(script), S_OK);
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, u"Software\\Maker"));
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, u"Software\\Maker"), "m");
    ASSERT_EQ(reg.StringUnregister(script), S_OK);
    auto after = snapshot();
    // Software of HKCU is NoRemove and stays, if empty; everything else is as before.
    after.erase(std::remove(after.begin(), after.end(), "HKCU\\Software"), after.end());
    EXPECT_EQ(after, before);
}

struct BadScript {
    const char* what;
    const char16_t* script;
    const char* line;
};

void PrintTo(const BadScript& script, std::ostream* os) {
    *os << script.what;
}

// Keys nested depth levels below HKCU\Software, each named k.
std::u16string nestedScript(int depth) {
    std::u16string script = u"HKCU { NoRemove Software { ";
    for (int i = 0; i < depth; ++i) script += u"k { ";
    for (int i = 0; i < depth; ++i) script += u"} ";
    return script + u"} }";
}

const std::u16string kTooDeep = nestedScript(20000);

class RegistrarRefuses : public ::testing::TestWithParam<BadScript> {};

TEST_P(RegistrarRefuses, MalformedScriptChangingNothing) {
    ATL::CRegObject reg;
    reg.AddReplacement(u"Known", u"k");
    atltest::createKey(HKEY_CLASSES_ROOT, u"Existing", u"old");
    const auto before = snapshot();
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(reg.StringRegister(GetParam().script), DISP_E_EXCEPTION) << GetParam().what;
    EXPECT_EQ(snapshot(), before) << GetParam().what;
    IErrorInfo* info = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK) << GetParam().what;
    BSTR description = nullptr;
    info->GetDescription(&description);
    std::string text = atltest::narrow(description ? description : u"");
    EXPECT_NE(text.find(GetParam().line), std::string::npos) << text;
    SysFreeString(description);
    info->Release();
    EXPECT_EQ(reg.StringUnregister(GetParam().script), DISP_E_EXCEPTION) << GetParam().what;
    EXPECT_EQ(snapshot(), before) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, RegistrarRefuses,
    ::testing::Values(
        BadScript{"missing close", u"HKCR {\n Existing = s 'new'\n Delete Existing\n", "line 3"},
        BadScript{"unknown root", u"HKXX { A }", "line 1"},
        BadScript{"unknown replacement", u"HKCR {\n Existing = s '%Unknown%' }", "line 2"},
        BadScript{"open replacement", u"HKCR { Existing = s '%Known' }", "line 1"},
        BadScript{"open text", u"HKCR {\n\n Existing = s 'new }", "line 3"},
        BadScript{"unquoted value", u"HKCR { Existing = s new }", "line 1"},
        BadScript{"bad type", u"HKCR { Existing = q 'x' }", "line 1"},
        BadScript{"bad dword", u"HKCR { A { val V = d '12x' } }", "line 1"},
        BadScript{"odd binary", u"HKCR { A { val V = b 'ABC' } }", "line 1"},
        BadScript{"val without =", u"HKCR { A { val V s 'x' } }", "line 1"},
        BadScript{"brace without key", u"HKCR { { } }", "line 1"},
        BadScript{"delete with content", u"HKCR { Delete Existing { } }", "line 1"},
        BadScript{"missing brace after root", u"HKCR Existing", "line 1"},
        BadScript{"empty name", u"HKCR { '' = s 'x' }", "line 1"},
        BadScript{"nested deeper than the registry allows", kTooDeep.c_str(), "line 1: keys"}),
    [](const ::testing::TestParamInfo<BadScript>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// How many times the hive file was replaced (each write renames a new file over it).
class HiveWrites {
public:
    HiveWrites() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        const char* folder = std::getenv("OVLOV_REGISTRY_DIR");
        EXPECT_NE(folder, nullptr);
        EXPECT_GE(inotify_add_watch(m_fd, folder, IN_MOVED_TO), 0);
    }
    ~HiveWrites() { close(m_fd); }
    int count(const char* file) {
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                if (event->len > 0 && std::string(event->name) == file) ++m_count;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return m_count;
    }

private:
    int m_fd;
    int m_count = 0;
};

// Keys nested as deep as the registry allows (512 levels) are registered with one write of
// the hive, and unregistered.
TEST(RegistrarNesting, AsDeepAsTheRegistryAllowsWithOneWrite) {
    ATL::CRegObject reg;
    const std::u16string script = nestedScript(511);
    std::u16string deepest = u"Software";
    for (int i = 0; i < 511; ++i) deepest += u"\\k";
    atltest::createKey(HKEY_CURRENT_USER, u"Software");
    HiveWrites writes;
    ASSERT_EQ(reg.StringRegister(script.c_str()), S_OK);
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, deepest));
    EXPECT_EQ(writes.count("HKEY_CURRENT_USER.reg"), 1);
    ASSERT_EQ(reg.StringUnregister(script.c_str()), S_OK);
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, u"Software\\k"));
    EXPECT_EQ(writes.count("HKEY_CURRENT_USER.reg"), 2);
    // Below HKCR (two levels down, below Software\Classes) the registry itself says no.
    EXPECT_EQ(reg.StringRegister((u"HKCR {" + script.substr(script.find(u'{') + 1)).c_str()),
              HRESULT_FROM_WIN32(ERROR_BADKEY));
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, u"Software\\k"));
}

TEST(RegistrarFailure, MidwayTakesBackWhatWasWritten) {
    ATL::CRegObject reg;
    reg.AddReplacement(u"Bad", u"bad\x01name");  // a name the registry refuses
    atltest::createKey(HKEY_LOCAL_MACHINE, u"Software\\Classes");
    const auto before = snapshot();
    EXPECT_EQ(reg.StringRegister(u"HKCR { First = s '1' { Sub = s '2' } Second { %Bad% } }"),
              HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(snapshot(), before);
}

TEST(RegistrarReplacements, AreCheckedAndReplaced) {
    ATL::CRegObject reg;
    EXPECT_EQ(reg.AddReplacement(nullptr, u"x"), E_INVALIDARG);
    EXPECT_EQ(reg.AddReplacement(u"A%B", u"x"), E_INVALIDARG);
    EXPECT_EQ(reg.AddReplacement(u"Name", u"first"), S_OK);
    EXPECT_EQ(reg.AddReplacement(u"NAME", u"second"), S_OK);
    ASSERT_EQ(reg.StringRegister(u"HKCR { Key = s '%name%' }"), S_OK);
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, u"Key"), "second");
    reg.ClearReplacements();
    EXPECT_EQ(reg.StringRegister(u"HKCR { Key = s '%name%' }"), DISP_E_EXCEPTION);
}

}  // namespace
