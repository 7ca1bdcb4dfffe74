// No service of the module writes a secret that passes through it: every input that could
// carry a password or token is fed one while the logger writes everything it is given.
#include "facade_fixture.h"
#include "ovlov/com_error.h"
#include "ovlov/logger_facade.h"
#include "ovlov/module_settings.h"
#include "sentinel.h"
#include "typelib/ovlovlib.h"

namespace {

using namespace ovlovtest;

const std::u16string kSecretText =
    std::u16string(u"Pwd=") + testsupport::kSentinelPasswordW + u"!Token";
const char16_t* const kSecret = kSecretText.c_str();
constexpr const char* kSecretUtf8 = testsupport::kSentinelPassword;

class NoSecrets : public FacadeTest {};

TEST_F(NoSecrets, InTheLogWhateverTheServicesAreGiven) {
    configureLogger(50, true);
    setCommonFiles(kLoggerDir);
    const char16_t* lovKey = u"Software\\Tolvane\\Suite 12.0\\Orvane Reports\\DatabaseOptions\\LOV";
    setString(HKEY_CURRENT_USER, lovKey, u"MaxRowsetRecords", kSecret);
    setString(HKEY_LOCAL_MACHINE, lovKey, u"MaxRowsetRecords", kSecret);
    setString(HKEY_CURRENT_USER, lovKey, u"TooLong", std::u16string(600, u'x') + kSecret);
    inChild([&] {
        LoadLogger(-1, 0);
        ASSERT_TRUE(LogIsActive());
        ASSERT_TRUE(g_assertsEnabled);

        // Settings read.
        const SWCharString base = u"Software\\Tolvane\\Suite 12.0\\Orvane Reports\\DatabaseOptions";
        WCHAR buffer[512];
        EXPECT_TRUE(ReadRegistryString(base.c_str(), u"LOV", u"MaxRowsetRecords", buffer, 512));
        EXPECT_FALSE(ReadRegistryString(base.c_str(), u"LOV", u"TooLong", buffer, 512));
        EXPECT_EQ(ReadRegistryString(base, u"LOV", u"MaxRowsetRecords"), kSecret);
        EXPECT_TRUE(
            readRegistryValue(HKEY_LOCAL_MACHINE, lovKey, u"MaxRowsetRecords", buffer, 512));
        SWCharString text;
        EXPECT_TRUE(readRegistryValueDirect(HKEY_CURRENT_USER, lovKey, u"TooLong", text));
        EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, SWCharString(u"Software\\") + kSecret));
        SWCharString left, right;
        splitAtSeparator(kSecret, u'=', left, right, true);
        endsWithText(kSecret, u"SERVER", false);

        // Error descriptions set, carried and re-posted.
        raiseLOVError(E_FAIL, CLSID_NXLOVDataSource, kLOVErrorSource, u"initializationEx ",
                      kSecret);
        try {
            raiseIfFailed(E_FAIL);
        } catch (const _com_error& e) {
            reportComError(e);
        }
        setComErrorInfo(E_FAIL, CLSID_NXLOVDataSource, kSecret, kSecret);
        try {
            raiseFixedCode(E_POINTER, "no_secrets_test", __LINE__, u"NULL Pointer@noSecrets");
        } catch (const _com_error& e) {
            reportComError(e);
        }
        UnloadLogger();
    });
    // The settings that carried the secret go, so that the hives hold it no longer.
    removeValue(HKEY_CURRENT_USER, lovKey, u"MaxRowsetRecords");
    removeValue(HKEY_LOCAL_MACHINE, lovKey, u"MaxRowsetRecords");
    removeValue(HKEY_CURRENT_USER, lovKey, u"TooLong");
    const std::string text = log();
    EXPECT_TRUE(contains(text, "NULL Pointer@noSecrets"));  // the logger did write
    EXPECT_FALSE(contains(text, kSecretUtf8));
}

}  // namespace
