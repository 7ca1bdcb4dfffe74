// Without memory for its missing-information handler the data source reports it and answers
// E_OUTOFMEMORY; the next call tries again. The allocator of this test program refuses the
// handler's size while the test asks it to.
#include <atomic>
#include <cstdlib>
#include <new>

#include "facade_fixture.h"
#include "missinginfo_fixture.h"
#include "ovlov/logger_facade.h"

namespace {

std::atomic<bool> g_refuseHandlers{false};

// This program's own operator new and delete pair malloc with free; the compiler, which
// cannot see that pairing once it inlines them, would warn of a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* allocate(std::size_t size) {
    if (g_refuseHandlers && size == sizeof(MissingInfoHandler)) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

using namespace mitest;

class NoMemory : public HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        ovlovtest::setCommonFiles(ovlovtest::kLoggerDir);
        ovlovtest::setString(HKEY_CURRENT_USER, logger::kSettingsKey, u"LogFile",
                             widen(logFile().string()));
        ovlovtest::setDword(HKEY_CURRENT_USER, logger::kSettingsKey, u"LoggingLevel", 1);
        LoadLogger(-1, 0);
        ASSERT_TRUE(LogIsActive());
    }
    void TearDown() override {
        g_refuseHandlers = false;
        HandlerTest::TearDown();
        UnloadLogger();
    }
    std::filesystem::path logFile() const { return m_dir.path() / "logger.log"; }

private:
    testsupport::TempDir m_dir;
};

TEST_F(NoMemory, ForTheHandlerIsReportedAndTriedAgain) {
    g_refuseHandlers = true;
    IPromptGroups* groups = nullptr;
    EXPECT_EQ(source->GetMissingInfo(&groups), E_OUTOFMEMORY);
    EXPECT_EQ(groups, nullptr);
    EXPECT_EQ(source->SetMissingInfo(groupSet({answerGroup(u"A", {})})), E_OUTOFMEMORY);
    const std::string log = ovlovtest::readFile(logFile());
    EXPECT_TRUE(ovlovtest::contains(log, "NULL MissingInfoHandler Pointer@GetMissingInfo")) << log;
    EXPECT_TRUE(ovlovtest::contains(log, "NULL MissingInfoHandler Pointer@SetMissingInfo")) << log;

    g_refuseHandlers = false;
    EXPECT_EQ(source->SetMissingInfo(groupSet({answerGroup(u"A", {})})), S_OK);
    EXPECT_EQ(countOf(answered()), 1);
}

}  // namespace
