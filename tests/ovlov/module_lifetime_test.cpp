// The module's stop at process exit, in a child process that loads a module built from the
// LOV module's own entry points, start, stop and state (tests/ovlov/lifetime), starts it and
// exits: the kept page-server document is released once, after every other reference, and
// the Java server is shut down without the stand-in's watch on its host, and without waiting
// for a server that does not answer.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "../javadbdll/launcher_fixture.h"
#include "nx_fixture.h"

namespace {

using namespace launchertest;

class ModuleLifetime : public LauncherTest {
protected:
    void TearDown() override {
        // A stand-in that is still running (its host is not watched) ends here.
        for (const auto& line : standinLog())
            if (startsWith(line, "START pid=")) ::kill(std::atoi(line.c_str() + 10), SIGKILL);
        LauncherTest::TearDown();
    }

    // The child's output; its exit code must be 0.
    std::vector<std::string> runChild(const std::vector<std::string>& commands) {
        std::vector<std::string> args{"ovlov_exit_probe", OVLOV_LIFETIME_PROBE};
        args.insert(args.end(), commands.begin(), commands.end());
        std::string output;
        EXPECT_EQ(nxtest::runHelper(args, output), 0) << output;
        return lines(output);
    }

    // Waits for the stand-in's last line, which names why it ended.
    std::string standinExit() {
        for (int i = 0; i < 500; ++i) {
            for (const auto& line : standinLog())
                if (startsWith(line, "EXIT ")) return line;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "";
    }

    bool hostUnwatched() const {
        for (const auto& line : standinLog())
            if (line == "HOST not watched") return true;
        return false;
    }

    ScopedEnv m_watchOff{"JAVASERVER_STANDIN_WATCH_HOST", "0"};
};

TEST_F(ModuleLifetime, TheKeptDocumentIsReleasedOnceAtExitAfterAllElse) {
    EXPECT_EQ(runChild({"keep"}),
              (std::vector<std::string>{"AddRef 2", "Release 1", "exit", "Release 0"}));
}

TEST_F(ModuleLifetime, TheJavaServerIsShutDownAtExit) {
    EXPECT_EQ(runChild({"keep", "java"}),
              (std::vector<std::string>{"AddRef 2", "Release 1", "java 1", "exit", "Release 0"}));
    EXPECT_EQ(standinExit(), "EXIT shutdownServer");
    EXPECT_TRUE(hostUnwatched());
    EXPECT_EQ(calls("shutdownServer").size(), 1u);
}

TEST_F(ModuleLifetime, AServerThatDoesNotAnswerTheShutDownDoesNotHoldTheExitUp) {
    // Two minutes: a host that waited for the answer would still be running.
    script("shutdownServer delay=120000\n");
    EXPECT_EQ(runChild({"java"}), (std::vector<std::string>{"java 1", "exit"}));
    EXPECT_EQ(calls("shutdownServer").size(), 1u);
    EXPECT_TRUE(hostUnwatched());
    for (const auto& line : standinLog()) EXPECT_FALSE(startsWith(line, "EXIT ")) << line;
}

}  // namespace
