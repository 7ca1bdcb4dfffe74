#include "vevid/resources.h"

#include <gtest/gtest.h>

#include "vevid/locale_names.h"
#include "win32/module.h"
#include "win32/resource.h"

namespace {

const win32::StringResource kStrings[] = {
    {300, 1033, u"Server Name"}, {301, 1033, u"User Name"},       {302, 1033, u"Password"},
    {300, 1031, u"Servername"},  {300, 0x0807, u"Servername CH"}, {17, 1036, u"Seulement"},
};
OVLOV_MODULE_RESOURCES({}, kStrings);

TEST(SResCollection, StringsByIdAndLocale) {
    SResManager::Initialize();
    EXPECT_TRUE(SResManager::IsInitialized());
    const SResCollectionPtr strings =
        SResManager::GetCollection(u"ovlov", u"/opt/ovlov/", win32_thisModule());
    ASSERT_TRUE(strings);
    EXPECT_EQ(strings->moduleName(), u"ovlov");

    struct Case {
        UINT id;
        LCID locale;
        const char16_t* text;
    };
    const Case cases[] = {
        {300, 1033, u"Server Name"},
        {300, 1031, u"Servername"},
        {300, 0x0807, u"Servername CH"},
        {300, 0x0c07, u"Servername"},   // de-AT: the language's default locale
        {301, 1031, u"User Name"},      // missing in German: US English
        {300, 0x0411, u"Server Name"},  // a language the module lacks
        {17, 1033, u"Seulement"},       // only one language at all
        {303, 1033, u""},               // no such string in its block
        {9999, 1033, u""},              // no such block
    };
    for (const Case& c : cases)
        EXPECT_EQ(strings->GetString(c.id, c.locale), c.text) << c.id << " " << c.locale;

    // The callers' road from an RFC 1766 name.
    EXPECT_EQ(strings->GetString(300, vevid::rfc1766ToLcid(u"de-CH")), u"Servername CH");
    SResManager::Terminate();
    EXPECT_FALSE(SResManager::IsInitialized());
}

}  // namespace
