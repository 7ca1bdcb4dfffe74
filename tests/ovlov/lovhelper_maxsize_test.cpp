// The LOV maximum: the environment, then the registry, then 1000; a value that is no base-10
// number within 32 bits (overflow included) or is below 1 falls through to the next source.
#include <cstdlib>

#include "facade_fixture.h"
#include "lovhelper.h"

namespace {

using namespace ovlovtest;

constexpr const char16_t* kLovKey =
    u"Software\\Tolvane\\Suite 12.0\\Orvane Reports\\DatabaseOptions\\LOV";

struct MaxSizeCase {
    const char* environment;  // null: not set
    const char16_t* currentUser;
    const char16_t* localMachine;
    LONG expected;
};

const MaxSizeCase kCases[] = {
    {nullptr, nullptr, nullptr, 1000},
    {"250", nullptr, nullptr, 250},
    {" 42 ", nullptr, nullptr, 42},
    {"2147483647", nullptr, nullptr, 2147483647},
    {"0", u"250", nullptr, 250},
    {"-1", u"5", nullptr, 5},
    {"abc", nullptr, nullptr, 1000},
    {"12abc", nullptr, nullptr, 1000},
    {"", u"31", nullptr, 31},
    {nullptr, u"0", nullptr, 1000},
    {nullptr, u"-5", nullptr, 1000},
    {nullptr, u"", u"300", 300},
    {nullptr, u"7", u"300", 7},
    {nullptr, nullptr, u"300", 300},
    // Values beyond 32 bits are no values at all, not wrapped or clamped ones.
    {"2147483648", u"77", nullptr, 77},
    {"99999999999999999999", nullptr, nullptr, 1000},
    {"4294967297", nullptr, nullptr, 1000},
    {nullptr, u"4294967297", nullptr, 1000},
    {nullptr, u"-4294967295", nullptr, 1000},
};

class LOVMaxSize : public FacadeTest {
protected:
    void TearDown() override {
        unsetenv("TVX_OVLOVMAXSIZE");
        unsetenv("OVLOV_VEVID_TRACE");
    }
};

TEST_F(LOVMaxSize, TakesTheFirstSourceWithAValueOfAtLeastOne) {
    for (const MaxSizeCase& c : kCases) {
        removeValue(HKEY_CURRENT_USER, kLovKey, u"MaxRowsetRecords");
        removeValue(HKEY_LOCAL_MACHINE, kLovKey, u"MaxRowsetRecords");
        if (c.environment != nullptr)
            setenv("TVX_OVLOVMAXSIZE", c.environment, 1);
        else
            unsetenv("TVX_OVLOVMAXSIZE");
        if (c.currentUser != nullptr)
            setString(HKEY_CURRENT_USER, kLovKey, u"MaxRowsetRecords", c.currentUser);
        if (c.localMachine != nullptr)
            setString(HKEY_LOCAL_MACHINE, kLovKey, u"MaxRowsetRecords", c.localMachine);
        EXPECT_EQ(getLOVMaxSize(), c.expected)
            << "environment " << (c.environment ? c.environment : "(unset)") << ", HKCU "
            << (c.currentUser ? win32::toUtf8(c.currentUser) : "(none)") << ", HKLM "
            << (c.localMachine ? win32::toUtf8(c.localMachine) : "(none)");
    }
}

TEST_F(LOVMaxSize, TracesWhereTheValueCameFrom) {
    const std::filesystem::path traceFile = dir() / "trace.log";
    setenv("OVLOV_VEVID_TRACE", traceFile.c_str(), 1);
    setenv("TVX_OVLOVMAXSIZE", "250", 1);
    EXPECT_EQ(getLOVMaxSize(), 250);
    setenv("TVX_OVLOVMAXSIZE", "0", 1);
    setString(HKEY_CURRENT_USER, kLovKey, u"MaxRowsetRecords", u"0");
    EXPECT_EQ(getLOVMaxSize(), 1000);
    const std::string trace = readFile(traceFile);
    EXPECT_TRUE(contains(trace, "Read LOV max size from env var TVX_OVLOVMAXSIZE = 250")) << trace;
    EXPECT_TRUE(contains(trace, "Read LOV max size from registry, MaxRowsetRecords = 0")) << trace;
    EXPECT_TRUE(contains(trace, "Using default LOV max size = 1000")) << trace;
}

}  // namespace
