#include "vevid/tracer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_support.h"
#include "vevid/logger.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Tracer : public testing::Test {
protected:
    void TearDown() override {
        unsetenv("OVLOV_VEVID_TRACE");
        unsetenv("OVLOV_VEVID_ASSERTS");
        vevid::setAssertsEnabled(false);
    }
    testsupport::TempDir m_dir;
    fs::path m_trace = m_dir.path() / "trace.log";
};

TEST_F(Tracer, OffByDefault) {
    unsetenv("OVLOV_VEVID_TRACE");
    EXPECT_FALSE(STracer::isEnabled());
    VEVID_TRACE(u"NXLOV: ovlovCleanUp[IN]");
    EXPECT_FALSE(fs::exists(m_trace));
    EXPECT_FALSE(vevid::assertsEnabled());
}

TEST_F(Tracer, WritesFileLineAndMessageWhenSwitchedOn) {
    setenv("OVLOV_VEVID_TRACE", m_trace.c_str(), 1);
    EXPECT_TRUE(STracer::isEnabled());
    VEVID_TRACE(u"NXLOV: ovlovCleanUp[OUT]");
    const int line = __LINE__ + 1;
    VEVID_TRACE(u"Read LOV max size = %1, %2 \u00e4", 250, u"x");
    const std::string text = readFile(m_trace);
    EXPECT_NE(text.find("tracer_test.cpp(" + std::to_string(line) +
                        "): Read LOV max size = 250, x \xc3\xa4\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("NXLOV: ovlovCleanUp[OUT]\n"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(m_trace.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);  // the trace is the user's alone

    unsetenv("OVLOV_VEVID_TRACE");
    VEVID_TRACE(u"not written");
    EXPECT_EQ(readFile(m_trace).find("not written"), std::string::npos);
}

TEST_F(Tracer, AssertionsReportOnlyWhileEnabled) {
    setenv("OVLOV_VEVID_TRACE", m_trace.c_str(), 1);
    int evaluated = 0;
    VEVID_ASSERT(++evaluated == 0);
    EXPECT_EQ(evaluated, 0);  // disabled: not even evaluated
    EXPECT_FALSE(fs::exists(m_trace));

    vevid::setAssertsEnabled(true);
    VEVID_ASSERT(1 + 1 == 2);
    VEVID_ASSERT_MSG(false, u"NXLOV: ovlovCleanUp caught unknown from g_ktiOvLov=NULL");
    const std::string text = readFile(m_trace);
    EXPECT_NE(text.find("Assertion failed: false - NXLOV: ovlovCleanUp caught unknown"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("1 + 1"), std::string::npos);
}

TEST_F(Tracer, LoggerInitializeReadsTheAssertionSwitch) {
    setenv("OVLOV_VEVID_ASSERTS", "true", 1);
    SLogger::Initialize();
    EXPECT_TRUE(SLogger::IsInitialized());
    EXPECT_TRUE(vevid::assertsEnabled());
    SLogger::Terminate();
    EXPECT_FALSE(SLogger::IsInitialized());
}

}  // namespace
