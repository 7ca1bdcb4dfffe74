#include "vevid/registry.h"

#include <gtest/gtest.h>

#include <cstring>

#include "test_support.h"

namespace {

void setString(HKEY root, const SWCharString& key, const SWCharString& name,
               const SWCharString& value) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueExW(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.length() + 1) * 2)),
        ERROR_SUCCESS);
    RegCloseKey(h);
}

void setDword(HKEY root, const SWCharString& key, const SWCharString& name, DWORD value) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueExW(h, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
        ERROR_SUCCESS);
    RegCloseKey(h);
}

const SWCharString kDatabase(u"Software\\Tolvane\\Suite 12.0\\Orvane Reports\\Database");

TEST(Registry, ReadsValuesWithDefaults) {
    setString(HKEY_LOCAL_MACHINE, kDatabase, u"Flag", u"Yes");
    setString(HKEY_LOCAL_MACHINE, kDatabase, u"Empty", u"");
    setString(HKEY_LOCAL_MACHINE, kDatabase, u"", u"default value");
    setDword(HKEY_LOCAL_MACHINE, kDatabase, u"Count", 42);

    Registry key(kDatabase, HKEY_LOCAL_MACHINE, KEY_READ);
    ASSERT_TRUE(key.exists());
    EXPECT_EQ(key.getString(u"Flag"), u"Yes");
    EXPECT_EQ(key.getString(u"flag"), u"Yes");  // value names ignore case
    EXPECT_EQ(key.getString(u"Missing", u"dflt"), u"dflt");
    EXPECT_EQ(key.getString(u"Empty", u"dflt"), u"");  // present, though empty
    EXPECT_EQ(key.getString(u""), u"default value");
    EXPECT_EQ(key.getString(u"Count"), u"42");
    EXPECT_EQ(key.getDword(u"Count", 7), 42u);
    EXPECT_EQ(key.getDword(u"Flag", 7), 7u);  // not a number
    EXPECT_TRUE(key.valueExists(u"Empty"));
    EXPECT_FALSE(key.valueExists(u"Missing"));

    // The other root does not have it.
    Registry user(kDatabase, HKEY_CURRENT_USER);
    EXPECT_FALSE(user.exists());
    EXPECT_EQ(user.getString(u"Flag", u"no"), u"no");
    EXPECT_TRUE(user.enumValues().empty());
}

TEST(Registry, MissingKeyAndAppendKey) {
    setString(HKEY_CURRENT_USER, u"Software\\Tolvane\\Suite 12.0\\A\\B", u"v", u"1");
    EXPECT_FALSE(Registry::keyExists(HKEY_CURRENT_USER, u"Software\\Tolvane\\Nothing"));
    EXPECT_TRUE(Registry::keyExists(HKEY_CURRENT_USER, u"Software\\Tolvane\\Suite 12.0\\A"));

    Registry key(u"Software\\Tolvane\\Suite 12.0", HKEY_CURRENT_USER);
    ASSERT_TRUE(key.exists());
    EXPECT_TRUE(key.appendKey(u"A\\B"));
    EXPECT_EQ(key.keyPath(), u"Software\\Tolvane\\Suite 12.0\\A\\B");
    EXPECT_EQ(key.getString(u"v"), u"1");
    EXPECT_FALSE(key.appendKey(u"C"));
    EXPECT_FALSE(key.exists());
    EXPECT_EQ(key.getString(u"v", u"gone"), u"gone");
}

TEST(Registry, EnumeratesValuesAsText) {
    const SWCharString path(u"Software\\Tolvane\\Suite 12.0\\Enum");
    setString(HKEY_CURRENT_USER, path, u"Server", u"db\u00e4");
    setDword(HKEY_CURRENT_USER, path, u"Port", 1521);
    Registry key(path, HKEY_CURRENT_USER);
    const std::vector<vevid::RegistryValue> values = key.enumValues();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].name, u"Server");
    EXPECT_EQ(values[0].text, u"db\u00e4");
    EXPECT_EQ(values[0].type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(values[1].name, u"Port");
    EXPECT_EQ(values[1].text, u"1521");

    // A key without values enumerates nothing.
    setString(HKEY_CURRENT_USER, path + u"\\Child", u"x", u"y");
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, (path + u"\\Child").c_str(), 0, KEY_WRITE, &h),
              ERROR_SUCCESS);
    RegDeleteValueW(h, u"x");
    RegCloseKey(h);
    EXPECT_TRUE(Registry(path + u"\\Child", HKEY_CURRENT_USER).exists());
    EXPECT_TRUE(Registry(path + u"\\Child", HKEY_CURRENT_USER).enumValues().empty());
}

TEST(CompanyRegistry, LocationUnderTheSuiteKey) {
    EXPECT_EQ(CompanyRegistry::locationPath(u"VKQ"), u"Software\\Tolvane\\Suite 12.0\\VKQ");
    EXPECT_EQ(CompanyRegistry::locationPath(u""), u"Software\\Tolvane\\Suite 12.0");
    CompanyRegistry none(u"VKQ", true);
    EXPECT_FALSE(none.exists());
    EXPECT_EQ(none.getString(u"Port", u"dflt"), u"dflt");
    EXPECT_TRUE(none.enumValues().empty());
}

TEST(CompanyRegistry, CurrentUserComesBeforeLocalMachine) {
    const SWCharString vkq(u"Software\\Tolvane\\Suite 12.0\\VKQ");
    setString(HKEY_LOCAL_MACHINE, vkq, u"Both", u"machine");
    setString(HKEY_LOCAL_MACHINE, vkq, u"MachineOnly", u"m");
    setString(HKEY_CURRENT_USER, vkq, u"Both", u"user");
    setString(HKEY_CURRENT_USER, vkq, u"UserOnly", u"u");

    CompanyRegistry userFirst(u"VKQ", true);
    EXPECT_TRUE(userFirst.exists());
    EXPECT_EQ(userFirst.getString(u"Both"), u"user");
    EXPECT_EQ(userFirst.getString(u"MachineOnly"), u"m");
    EXPECT_EQ(userFirst.getString(u"UserOnly"), u"u");
    EXPECT_EQ(userFirst.getString(u"Neither", u"dflt"), u"dflt");
    const std::vector<vevid::RegistryValue> values = userFirst.enumValues();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].name, u"Both");
    EXPECT_EQ(values[0].text, u"user");
    EXPECT_EQ(values[1].name, u"UserOnly");
    EXPECT_EQ(values[2].name, u"MachineOnly");

    CompanyRegistry machineOnly(u"VKQ", false);
    EXPECT_EQ(machineOnly.getString(u"Both"), u"machine");
    EXPECT_EQ(machineOnly.getString(u"UserOnly", u"dflt"), u"dflt");

    // Seen through the base class, as a library that takes a Registry would.
    const Registry& asBase = userFirst;
    EXPECT_EQ(asBase.getString(u"Both"), u"user");
}

TEST(CompanyRegistry, AppendKeyMovesBothRoots) {
    setString(HKEY_LOCAL_MACHINE, u"Software\\Tolvane\\Suite 12.0\\VKQ\\Sub", u"a", u"m");
    setString(HKEY_CURRENT_USER, u"Software\\Tolvane\\Suite 12.0\\VKQ\\Sub", u"b", u"u");
    CompanyRegistry reg(u"VKQ", true);
    EXPECT_TRUE(reg.appendKey(u"Sub"));
    EXPECT_EQ(reg.getString(u"a"), u"m");
    EXPECT_EQ(reg.getString(u"b"), u"u");
}

}  // namespace
