#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <thread>

#include "orb/jtc.h"
#include "orb/oci_config.h"
#include "orb/orb.h"
#include "test_support.h"
#include "vevid/registry.h"
#include "win32/registry.h"

namespace {

TEST(ParseTimeout, AcceptsMillisecondsInRange) {
    struct Case {
        const char* text;
        bool ok;
        unsigned long ms;
    };
    const Case cases[] = {
        {"1", true, 1},
        {"250", true, 250},
        {" 3000 ", true, 3000},
        {"86400000", true, orb::kMaxTimeoutMs},
        {"86400001", false, 0},
        {"0", false, 0},
        {"", false, 0},
        {"-5", false, 0},
        {"12ms", false, 0},
        {"1e3", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned long ms = 7;
        EXPECT_EQ(orb::parseTimeoutMs(c.text, ms), c.ok);
        EXPECT_EQ(ms, c.ok ? c.ms : 7ul);
    }
}

TEST(Properties, ResetAndArguments) {
    int argc = 0;
    orb::OBProperties::init(argc, nullptr, true);
    EXPECT_EQ(orb::OBProperties::current().callTimeoutMs, orb::kDefaultCallTimeoutMs);
    EXPECT_EQ(orb::OBProperties::current().connectTimeoutMs, orb::kDefaultConnectTimeoutMs);

    char a0[] = "-ORBclientCallTimeOutPeriod", a1[] = "1500", a2[] = "-other",
         a3[] = "-ORBclientConnectTimeOutPeriod", a4[] = "0";
    char* argv[] = {a0, a1, a2, a3, a4, nullptr};
    argc = 5;
    orb::OBProperties::init(argc, argv, false);
    EXPECT_EQ(argc, 5);
    EXPECT_EQ(orb::OBProperties::current().callTimeoutMs, 1500u);
    // 0 would mean no time-out at all: refused.
    EXPECT_EQ(orb::OBProperties::current().connectTimeoutMs, orb::kDefaultConnectTimeoutMs);
    EXPECT_FALSE(orb::OBProperties::setConnectTimeoutMs(0));

    argc = 0;
    orb::OBProperties::init(argc, nullptr, true);
    EXPECT_EQ(orb::OBProperties::current().callTimeoutMs, orb::kDefaultCallTimeoutMs);
}

// The ORB helper's settings location, written as a user would.
void setSetting(const char16_t* name, DWORD type, const std::u16string& text, DWORD number) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Tolvane\\Suite 12.0\\VKQ", 0, nullptr,
                              0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (type == REG_DWORD)
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                       sizeof number);
    else
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
}

TEST(ConfigurationHooks, TimeoutsComeFromTheSettings) {
    struct Case {
        const char* name;
        DWORD type;
        std::u16string text;
        DWORD number;
        unsigned long expected;
    };
    const Case cases[] = {
        {"number", REG_DWORD, u"", 1234, 1234},
        {"text", REG_SZ, u"2500", 0, 2500},
        {"zero", REG_DWORD, u"", 0, orb::kDefaultCallTimeoutMs},
        {"garbage", REG_SZ, u"soon", 0, orb::kDefaultCallTimeoutMs},
        {"tooLarge", REG_DWORD, u"", 86400001, orb::kDefaultCallTimeoutMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSetting(orb::kCallTimeoutValue, c.type, c.text, c.number);
        setSetting(orb::kConnectTimeoutValue, REG_DWORD, u"", 777);
        int argc = 0;
        orb::OBProperties::init(argc, nullptr, true);
        vevid::CompanyRegistry settings(u"VKQ");
        OCI_Config::Initialize_BeforeORBInit(vevid::CParamLineArgs(), settings,
                                             OCI_Config::kClientProcess);
        EXPECT_EQ(orb::OBProperties::current().callTimeoutMs, c.expected);
        EXPECT_EQ(orb::OBProperties::current().connectTimeoutMs, 777u);
    }

    // The argument list wins over the registry; no settings at all keep the defaults.
    vevid::CParamLineArgs args;
    args.add(u"-ORBclientCallTimeOutPeriod");
    args.add(u"55");
    vevid::CompanyRegistry settings(u"VKQ");
    OCI_Config::Initialize_BeforeORBInit(args, settings, OCI_Config::kClientProcess);
    EXPECT_EQ(orb::OBProperties::current().callTimeoutMs, 55u);

    int argc = 0;
    orb::OBProperties::init(argc, nullptr, true);
    vevid::CompanyRegistry missing(u"VKQ\\Missing");
    OCI_Config::Initialize_BeforeORBInit(vevid::CParamLineArgs(), missing, 7);
    EXPECT_EQ(orb::OBProperties::current().callTimeoutMs, orb::kDefaultCallTimeoutMs);
    EXPECT_EQ(OCI_Config::serverType(), OCI_Config::kClientProcess);
}

std::string hexToBytes(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

TEST(OrbStartUp, ReferencesEndTheOrbAndItStartsAgain) {
    int argc = 0;
    orb::OBProperties::init(argc, nullptr, true);
    OCI_Config::Initialize_BeforeORBInit(vevid::CParamLineArgs(), vevid::CompanyRegistry(u"VKQ"),
                                         OCI_Config::kClientProcess);
    CORBA::ORB_ptr first = orb::CORBA_ORB_init(argc, nullptr, "", "any version");
    CORBA::ORB_ptr second = orb::CORBA_ORB_init(argc, nullptr, nullptr, nullptr);
    EXPECT_EQ(first, second);  // one ORB per process
    EXPECT_EQ(orb::orbReferenceCount(), 2u);

    // A client has no object adapter; the old models are what omniORB does anyway.
    PortableServer::POA_var boa = orb::BOA_init(first, argc, nullptr, "");
    EXPECT_TRUE(CORBA::is_nil(boa));
    EXPECT_TRUE(orb::ORB_conc_model(first, 2));
    EXPECT_TRUE(orb::BOA_conc_model(boa, 4));
    EXPECT_FALSE(orb::ORB_conc_model(first, 0));
    EXPECT_FALSE(orb::BOA_conc_model(boa, 2));
    EXPECT_THROW(orb::BOA_init(CORBA::ORB::_nil(), argc, nullptr, ""), CORBA::BAD_PARAM);
    EXPECT_THROW(orb::CORBA_ORB_init(argc, nullptr, "other", ""), CORBA::BAD_PARAM);

    CORBA::ORB_ptr kept = CORBA::ORB::_duplicate(first);
    orb::OBRelease(first);
    EXPECT_EQ(orb::orbReferenceCount(), 1u);
    CORBA::Object_var stillRunning = kept->string_to_object("corbaloc::127.0.0.1:1/Key");
    orb::OBRelease(second);
    EXPECT_EQ(orb::orbReferenceCount(), 0u);
    EXPECT_THROW(kept->string_to_object("corbaloc::127.0.0.1:1/Key"), CORBA::OBJECT_NOT_EXIST);
    CORBA::release(kept);
    stillRunning = CORBA::Object::_nil();

    CORBA::ORB_ptr again = orb::CORBA_ORB_init(argc, nullptr, "", "");
    CORBA::Object_var object = again->string_to_object("corbaloc::127.0.0.1:1/Key");
    EXPECT_FALSE(CORBA::is_nil(object));
    orb::OBRelease(again);
    orb::OBRelease(CORBA::ORB::_nil());
    EXPECT_EQ(orb::orbReferenceCount(), 0u);
}

TEST(OrbStartUp, AServerListensOnLoopbackAndReadsNoConfigurationFile) {
    // A configuration file that the ORB must not read: it would add an initial reference.
    testsupport::TempDir dir;
    const std::string config = dir.str() + "/planted.cfg";
    std::ofstream(config) << "InitRef = Planted=corbaloc::127.0.0.1:1/Planted\n";
    setenv("OMNIORB_CONFIG", config.c_str(), 1);

    int argc = 0;
    orb::OBProperties::init(argc, nullptr, true);
    OCI_Config::Initialize_BeforeORBInit(vevid::CParamLineArgs(), vevid::CompanyRegistry(u"VKQ"),
                                         OCI_Config::kServerProcess);
    CORBA::ORB_ptr orb = orb::CORBA_ORB_init(argc, nullptr, "", "");
    unsetenv("OMNIORB_CONFIG");
    CORBA::ORB::ObjectIdList_var services = orb->list_initial_services();
    for (CORBA::ULong i = 0; i < services->length(); ++i) EXPECT_STRNE(services[i], "Planted");

    PortableServer::POA_var poa = orb::BOA_init(orb, argc, nullptr, "");
    ASSERT_FALSE(CORBA::is_nil(poa));
    CORBA::Object_var ref = poa->create_reference("IDL:Test/Thing:1.0");
    CORBA::String_var ior = orb->object_to_string(ref);
    const std::string profile = hexToBytes(std::string(ior.in()).substr(4));
    EXPECT_NE(profile.find("127.0.0.1"), std::string::npos);

    poa = PortableServer::POA::_nil();
    ref = CORBA::Object::_nil();
    OCI_Config::Initialize_BeforeORBInit(vevid::CParamLineArgs(), vevid::CompanyRegistry(u"VKQ"),
                                         OCI_Config::kClientProcess);
    orb::OBRelease(orb);
}

TEST(ThreadLibrary, InitialisationCountsAndAdoptionIsScoped) {
    const unsigned long before = orb::JTCInitialize::instances();
    {
        orb::JTCInitialize a;
        orb::JTCInitialize b;
        EXPECT_EQ(orb::JTCInitialize::instances(), before + 2);
    }
    EXPECT_EQ(orb::JTCInitialize::instances(), before);

    // A thread the ORB did not create is known to it only while adopted.
    std::thread([] {
        EXPECT_EQ(omni_thread::self(), nullptr);
        {
            JTCAdoptCurrentThread adopt;
            omni_thread* self = omni_thread::self();
            EXPECT_NE(self, nullptr);
            {
                JTCAdoptCurrentThread nested;
                EXPECT_EQ(omni_thread::self(), self);
            }
            EXPECT_EQ(omni_thread::self(), self);
        }
        EXPECT_EQ(omni_thread::self(), nullptr);
    }).join();
}

}  // namespace
