#include "ovlov/logger_facade.h"

#include <atomic>
#include <thread>
#include <vector>

#include "facade_fixture.h"
#include "win32/module.h"

namespace {

using namespace ovlovtest;

class LoggerFacade : public FacadeTest {};

// One marker per entry point and level, so that each trace is found or missed on its own.
std::string marker(int level, const char* entry) {
    return "[trace " + std::to_string(level) + " " + entry + "]";
}

void traceEverywhere(int level) {
    LogTrace("facade_test", 1, wide(marker(level, "W")).c_str(), level);
    LogTraceA("facade_test", 2, marker(level, "A").c_str(), level);
    const unsigned char data[] = {0xAB};
    LogTraceBinary(marker(level, "B").c_str(), 3, data, sizeof data, level);
    LogTraceFormat("facade_test", 4, "%s", level, marker(level, "F").c_str());
}

TEST_F(LoggerFacade, WritesTracesUpToTheLoggerLevelCappedAt20) {
    struct Row {
        int level;
        bool written;
    };
    struct Case {
        DWORD loggerLevel;
        int effective;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {50, 20, {{20, true}, {21, false}, {1, true}}},
        {0, 0, {{1, false}, {0, true}, {-1, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("logger level " + std::to_string(c.loggerLevel));
        clearLog();
        configureLogger(c.loggerLevel, false);
        setCommonFiles(kLoggerDir);
        inChild([&] {
            LoadLogger(-1, 0);
            ASSERT_TRUE(LogIsActive());
            EXPECT_EQ(LogGetLevel(), c.effective);
            for (const Row& row : c.rows) {
                EXPECT_EQ(LogIsEnabled(row.level), row.written) << row.level;
                traceEverywhere(row.level);
            }
            UnloadLogger();
            const std::string text = log();
            for (const Row& row : c.rows)
                for (const char* entry : {"W", "A", "B", "F"})
                    EXPECT_EQ(contains(text, marker(row.level, entry)), row.written)
                        << marker(row.level, entry);
        });
    }
}

TEST_F(LoggerFacade, StaysSilentForEveryFailedLoad) {
    const std::string empty = (dir() / "empty").string() + "/";
    std::filesystem::create_directories(empty);
    struct Case {
        const char* name;
        std::function<void()> setUp;
    };
    const Case cases[] = {
        {"no CommonFiles value", [] {}},
        {"CommonFiles only for the user",
         [] { setString(HKEY_CURRENT_USER, kOrvaneReportsKey, u"CommonFiles", wide(kLoggerDir)); }},
        {"CommonFiles not text",
         [] { setDword(HKEY_LOCAL_MACHINE, kOrvaneReportsKey, u"CommonFiles", 1); }},
        {"folder leaves no room for the file name",
         [&] { setCommonFiles(folderOfLength(dir() / "long", 248)); }},
        {"folder longer than a path", [] { setCommonFiles("/" + std::string(300, 'x') + "/"); }},
        {"folder without the library", [&] { setCommonFiles(empty); }},
        {"library without InitializeLogger", [] { setCommonFiles(kLoggerWithoutInitializeDir); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configureLogger(50, true);
        removeValue(HKEY_LOCAL_MACHINE, kOrvaneReportsKey, u"CommonFiles");
        c.setUp();
        inChild([] {
            LoadLogger(-1, 0);
            EXPECT_FALSE(LogIsActive());
            EXPECT_FALSE(g_assertsEnabled);
            EXPECT_EQ(LogGetLevel(), 0);
            EXPECT_FALSE(LogIsEnabled(0));
            traceEverywhere(0);
            LogAssert("facade_test", 5, "FALSE");
            // Failure is final: a good setting later changes nothing.
            setCommonFiles(kLoggerDir);
            LoadLogger(-1, 0);
            EXPECT_FALSE(LogIsActive());
            traceEverywhere(0);
        });
        EXPECT_EQ(log(), "");
    }
}

TEST_F(LoggerFacade, ReadsTheFolderInFullUpToTheLongestThatFits) {
    struct Case {
        std::size_t length;
        bool loads;
    };
    // 247 characters and "radudovo.dll" fill a path of 260 with its terminator.
    const Case cases[] = {{200, true}, {247, true}, {248, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        configureLogger(50, false);
        const std::string folder = folderOfLength(dir() / std::to_string(c.length), c.length);
        ASSERT_EQ(folder.size(), c.length);
        setCommonFiles(folder);
        inChild([&] {
            LoadLogger(-1, 0);
            EXPECT_EQ(LogIsActive(), c.loads);
            if (c.loads) {
                EXPECT_NE(GetModuleHandleW(wide(folder + "libradudovo.so").c_str()), nullptr);
            }
            UnloadLogger();
        });
    }
}

TEST_F(LoggerFacade, TakesALibraryWithoutGetLoggingLevelAsLevel0) {
    configureLogger(50, false);
    setCommonFiles(kLoggerWithoutGetLevelDir);
    inChild([&] {
        LoadLogger(-1, 0);
        ASSERT_TRUE(LogIsActive());
        EXPECT_EQ(LogGetLevel(), 0);
        EXPECT_TRUE(LogIsEnabled(0));
        EXPECT_FALSE(LogIsEnabled(1));
        traceEverywhere(0);
        traceEverywhere(1);
        UnloadLogger();
        EXPECT_TRUE(contains(log(), marker(0, "W")));
        EXPECT_FALSE(contains(log(), marker(1, "W")));
    });
}

TEST_F(LoggerFacade, TakesTheAssertsSwitchFromTheLogger) {
    for (bool asserts : {true, false}) {
        SCOPED_TRACE(asserts);
        clearLog();
        configureLogger(0, asserts);
        setCommonFiles(kLoggerDir);
        inChild([&] {
            LoadLogger(-1, 0);
            EXPECT_EQ(g_assertsEnabled.load(), asserts);
            if (g_assertsEnabled && !(1 + 1 == 3)) LogAssert("facade_test", 6, "1 + 1 == 3");
            UnloadLogger();
            EXPECT_EQ(g_assertsEnabled.load(), asserts);  // kept after unloading
            EXPECT_EQ(contains(log(), "facade_test(6) ASSERT: Assertion failed: 1 + 1 == 3"),
                      asserts);
        });
    }
}

TEST_F(LoggerFacade, CallsNothingAfterUnloading) {
    configureLogger(50, true);
    setCommonFiles(kLoggerDir);
    inChild([&] {
        const std::u16string library = wide(kLoggerDir + "libradudovo.so");
        LoadLogger(-1, 0);
        ASSERT_TRUE(LogIsActive());
        traceEverywhere(1);
        UnloadLogger();
        EXPECT_FALSE(LogIsActive());
        // Unloaded for real: a call through a kept pointer would crash this child.
        EXPECT_EQ(GetModuleHandleW(library.c_str()), nullptr);
        const std::string before = log();
        EXPECT_TRUE(contains(before, marker(1, "W")));

        EXPECT_EQ(LogGetLevel(), 0);
        EXPECT_FALSE(LogIsEnabled(0));
        traceEverywhere(0);
        LogAssert("facade_test", 7, "FALSE");
        UnloadLogger();
        EXPECT_EQ(log(), before);

        // Only a further load brings it back.
        LoadLogger(-1, 0);
        EXPECT_TRUE(LogIsActive());
        traceEverywhere(2);
        UnloadLogger();
        EXPECT_TRUE(contains(log(), marker(2, "W")));
    });
}

TEST_F(LoggerFacade, UnloadsWhileOtherThreadsTrace) {
    configureLogger(50, false);
    setCommonFiles(kLoggerDir);
    inChild([] {
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&] {
                // Level 21 is never written, but every call asks the library for its level.
                while (!stop) LogTraceA("facade_test", 8, "filtered", 21);
            });
        }
        // Each unload must wait for the calls inside the library, or a thread runs into
        // unmapped code.
        for (int cycle = 0; cycle < 100; ++cycle) {
            LoadLogger(-1, 0);
            ASSERT_TRUE(LogIsActive());
            UnloadLogger();
        }
        stop = true;
        for (auto& t : threads) t.join();
        EXPECT_FALSE(LogIsActive());
    });
}

}  // namespace
