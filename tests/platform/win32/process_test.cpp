#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "test_text.h"
#include "win32/windows.h"

namespace fs = std::filesystem;

namespace {

using testsupport::widen;

// A bound that only stops a broken test from hanging; nothing is timed.
constexpr DWORD kPatience = 30'000;
constexpr DWORD kTimedOut = WAIT_TIMEOUT;

std::u16string quoted(const fs::path& p) {
    return u"\"" + widen(p.string()) + u"\"";
}

// What child_probe wrote about itself.
struct ProbeReport {
    std::vector<std::string> argv;
    std::string fds;
    std::map<int, std::string> std;
    std::string cwd;
    std::vector<std::string> env;
};

ProbeReport readReport(const fs::path& file) {
    ProbeReport r;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        std::string rest = line.size() > key.size() ? line.substr(key.size() + 1) : "";
        if (key == "argv") {
            r.argv.push_back(rest.substr(rest.find(' ') + 1));
        } else if (key == "fds") {
            r.fds = rest;
        } else if (key == "std") {
            r.std[std::stoi(rest)] = rest.substr(rest.find(' ') + 1);
        } else if (key == "cwd") {
            r.cwd = rest;
        } else if (key == "env") {
            r.env.push_back(rest);
        }
    }
    return r;
}

std::string linkTarget(const std::string& path) {
    char buf[PATH_MAX];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    return n < 0 ? std::string("closed") : std::string(buf, static_cast<size_t>(n));
}

struct Started {
    BOOL ok = FALSE;
    DWORD error = 0;
    PROCESS_INFORMATION pi{};
};

Started start(std::u16string commandLine, DWORD creationFlags = 0,
              const STARTUPINFOW* startup = nullptr, LPVOID environment = nullptr,
              LPCWSTR folder = nullptr, LPCWSTR application = nullptr) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (startup) si = *startup;
    Started s;
    SetLastError(0);
    s.ok = CreateProcessW(application, commandLine.data(), nullptr, nullptr, FALSE, creationFlags,
                          environment, folder, &si, &s.pi);
    s.error = GetLastError();
    return s;
}

// Waits for a started child and closes its handles; gives its exit code.
DWORD finish(const PROCESS_INFORMATION& pi) {
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, kPatience), WAIT_OBJECT_0);
    DWORD code = 0xDEAD;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    return code;
}

std::u16string waitCommand(const std::string& args) {
    return quoted(testsupport::helperPath("child_wait")) + u" " + widen(args);
}

// Restores an environment variable when the test ends.
class SavedVariable {
public:
    explicit SavedVariable(std::u16string name) : m_name(std::move(name)) {
        char16_t buf[32768];
        DWORD n = GetEnvironmentVariableW(m_name.c_str(), buf, 32768);
        if (n > 0 && n < 32768) m_value = std::u16string(buf, n);
    }
    ~SavedVariable() {
        SetEnvironmentVariableW(m_name.c_str(), m_value ? m_value->c_str() : nullptr);
    }

private:
    std::u16string m_name;
    std::optional<std::u16string> m_value;
};

}  // namespace

TEST(CreateProcess, HiddenChildGetsDevNullAndNoDescriptorOfOurs) {
    // Descriptors a careless library might leave without close-on-exec.
    int stray = open("/dev/zero", O_RDONLY);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ASSERT_GE(stray, 0);

    STARTUPINFOW launcher{};  // the launcher's shape: hidden, null standard handles
    launcher.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    launcher.wShowWindow = SW_HIDE;
    STARTUPINFOW hideOnly{};
    hideOnly.dwFlags = STARTF_USESHOWWINDOW;
    hideOnly.wShowWindow = SW_HIDE;
    struct {
        DWORD flags;
        const STARTUPINFOW* startup;
    } const starts[] = {{0, &launcher}, {0, &hideOnly}, {CREATE_NO_WINDOW, nullptr}};

    for (const auto& how : starts) {
        testsupport::TempDir dir;
        fs::path report = dir.path() / "report.txt";
        auto s = start(quoted(testsupport::helperPath("child_probe")) + u" " + quoted(report) +
                           u" \"a b\" c\\\"d \"\" e\\\\",
                       how.flags, how.startup);
        ASSERT_TRUE(s.ok) << s.error;
        EXPECT_NE(s.pi.hProcess, nullptr);
        EXPECT_NE(s.pi.hThread, nullptr);
        EXPECT_GT(s.pi.dwProcessId, 0u);
        EXPECT_EQ(finish(s.pi), 0u);

        ProbeReport r = readReport(report);
        EXPECT_EQ(r.argv, (std::vector<std::string>{testsupport::helperPath("child_probe").string(),
                                                    report.string(), "a b", "c\"d", "", "e\\\\"}));
        EXPECT_EQ(r.fds, "0 1 2");
        for (int fd = 0; fd < 3; ++fd) EXPECT_EQ(r.std[fd], "/dev/null") << fd;
    }
    close(stray);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

TEST(CreateProcess, VisibleChildSharesOurStandardDescriptors) {
    testsupport::TempDir dir;
    fs::path report = dir.path() / "report.txt";
    auto s = start(quoted(testsupport::helperPath("child_probe")) + u" " + quoted(report));
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(finish(s.pi), 0u);
    ProbeReport r = readReport(report);
    EXPECT_EQ(r.fds, "0 1 2");
    for (int fd = 0; fd < 3; ++fd)
        EXPECT_EQ(r.std[fd], linkTarget("/proc/self/fd/" + std::to_string(fd))) << fd;
}

TEST(CreateProcess, GivenFolderAndEnvironmentBlock) {
    testsupport::TempDir dir, work;
    fs::path report = dir.path() / "report.txt";
    const char16_t block[] = u"OVLOV_PROBE_A=1\0=C:=C:\\\0OVLOV_PROBE_B=x y\0PATH=/bin\0";
    std::u16string folder = widen(work.str());
    auto s = start(quoted(testsupport::helperPath("child_probe")) + u" " + quoted(report),
                   CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr,
                   const_cast<char16_t*>(block), folder.c_str());
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(finish(s.pi), 0u);
    ProbeReport r = readReport(report);
    EXPECT_EQ(fs::canonical(r.cwd), fs::canonical(work.path()));
    EXPECT_EQ(r.env, (std::vector<std::string>{"OVLOV_PROBE_A=1", "OVLOV_PROBE_B=x y"}));
}

TEST(CreateProcess, InheritsOurEnvironmentAndTakesAnApplicationName) {
    SavedVariable saved(u"OVLOV_PROBE_INHERITED");
    ASSERT_TRUE(SetEnvironmentVariableW(u"OVLOV_PROBE_INHERITED", u"d\u00e9j\u00e0"));
    testsupport::TempDir dir;
    fs::path report = dir.path() / "report.txt";
    std::u16string app = widen(testsupport::helperPath("child_probe").string());
    auto s =
        start(u"probe " + quoted(report), CREATE_NO_WINDOW, nullptr, nullptr, nullptr, app.c_str());
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(finish(s.pi), 0u);
    ProbeReport r = readReport(report);
    ASSERT_FALSE(r.argv.empty());
    EXPECT_EQ(r.argv[0], "probe");  // the command line, not the application name
    EXPECT_EQ(r.env, (std::vector<std::string>{"OVLOV_PROBE_INHERITED=d\xC3\xA9j\xC3\xA0"}));
}

TEST(CreateProcess, SearchesPathForABareName) {
    SavedVariable saved(u"PATH");
    testsupport::TempDir notRunnable, probe, other, out;
    fs::path report = out.path() / "report.txt";
    {
        std::ofstream(notRunnable.path() / "ovprobe") << "not a program";  // mode 0644
    }
    fs::create_symlink(testsupport::helperPath("child_probe"), probe.path() / "ovprobe");
    fs::create_symlink(testsupport::helperPath("child_wait"), other.path() / "ovprobe");
    std::u16string path = widen(notRunnable.str() + "::" + probe.str() + ":" + other.str());
    ASSERT_TRUE(SetEnvironmentVariableW(u"PATH", path.c_str()));

    // The first folder that holds a runnable file wins; ".exe" is tried without its suffix.
    for (std::string name : {"ovprobe", "ovprobe.exe"}) {
        fs::remove(report);
        auto s = start(widen(name) + u" " + quoted(report), CREATE_NO_WINDOW);
        ASSERT_TRUE(s.ok) << name << ": " << s.error;
        EXPECT_EQ(finish(s.pi), 0u);
        ProbeReport r = readReport(report);
        ASSERT_FALSE(r.argv.empty());
        EXPECT_EQ(r.argv[0], name);
    }
    auto upper = start(u"OVPROBE " + quoted(report));  // names keep their case here
    EXPECT_FALSE(upper.ok);
    EXPECT_EQ(upper.error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    ASSERT_TRUE(SetEnvironmentVariableW(u"PATH", widen(notRunnable.str()).c_str()));
    auto denied = start(u"ovprobe x");
    EXPECT_FALSE(denied.ok);
    EXPECT_EQ(denied.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    auto missing = start(u"ovlov-no-such-program x");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(CreateProcess, FailuresGiveTheirErrors) {
    testsupport::TempDir dir;
    fs::path plain = dir.path() / "plain";
    std::ofstream(plain) << "data";
    std::u16string goodFolder = widen(dir.str());
    std::u16string badFolder = widen((dir.path() / "none").string());
    struct {
        std::u16string commandLine;
        const std::u16string* folder;
        DWORD error;
    } const cases[] = {
        {quoted(dir.path() / "absent") + u" x", nullptr, ERROR_FILE_NOT_FOUND},
        {quoted(dir.path() / "none" / "absent"), nullptr, ERROR_PATH_NOT_FOUND},
        {quoted(plain), nullptr, ERROR_ACCESS_DENIED},
        {quoted(dir.path()), nullptr, ERROR_ACCESS_DENIED},
        {waitCommand("0 0"), &badFolder, ERROR_DIRECTORY},
        {u"", &goodFolder, ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        auto s = start(c.commandLine, 0, nullptr, nullptr, c.folder ? c.folder->c_str() : nullptr);
        EXPECT_FALSE(s.ok);
        EXPECT_EQ(s.error, c.error) << std::string(c.commandLine.begin(), c.commandLine.end());
    }
    auto suspended = start(waitCommand("0 0"), CREATE_SUSPENDED);
    EXPECT_FALSE(suspended.ok);
    EXPECT_EQ(suspended.error, static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST(CreateProcess, ExitCodesOfExitAndSignal) {
    auto exits = start(waitCommand("0 3"));
    ASSERT_TRUE(exits.ok) << exits.error;
    EXPECT_EQ(finish(exits.pi), 3u);

    auto killed = start(waitCommand("60000 0"));
    ASSERT_TRUE(killed.ok) << killed.error;
    ASSERT_EQ(kill(static_cast<pid_t>(killed.pi.dwProcessId), SIGTERM), 0);
    EXPECT_EQ(finish(killed.pi), 128u + SIGTERM);
}

TEST(CreateProcess, WaitTimesOutThenTerminateSetsTheExitCode) {
    auto s = start(waitCommand("60000 0"));
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(WaitForSingleObject(s.pi.hProcess, 0), kTimedOut);
    EXPECT_EQ(WaitForSingleObject(s.pi.hProcess, 20), kTimedOut);
    EXPECT_EQ(WaitForSingleObject(s.pi.hThread, 0), kTimedOut);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(s.pi.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    EXPECT_TRUE(TerminateProcess(s.pi.hProcess, 42));
    EXPECT_EQ(WaitForSingleObject(s.pi.hProcess, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s.pi.hProcess, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s.pi.hThread, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(s.pi.hProcess, &code));
    EXPECT_EQ(code, 42u);

    EXPECT_FALSE(TerminateProcess(s.pi.hProcess, 1));  // it has ended
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(GetExitCodeProcess(s.pi.hThread, &code));  // not a process handle
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(CloseHandle(s.pi.hThread));
    EXPECT_TRUE(CloseHandle(s.pi.hProcess));
    EXPECT_FALSE(CloseHandle(s.pi.hProcess));
}

TEST(CreateProcess, ClosingHandlesKeepsTheChildAndLeavesNoZombie) {
    testsupport::TempDir dir;
    fs::path go = dir.path() / "go";
    auto s = start(waitCommand("--until " + go.string() + " 5"));
    ASSERT_TRUE(s.ok) << s.error;
    auto pid = static_cast<pid_t>(s.pi.dwProcessId);
    int watch = static_cast<int>(syscall(SYS_pidfd_open, pid, 0u));
    ASSERT_GE(watch, 0);
    EXPECT_TRUE(CloseHandle(s.pi.hThread));
    EXPECT_TRUE(CloseHandle(s.pi.hProcess));

    pollfd p{watch, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0);  // the child still runs: closing a handle stops nothing
    std::ofstream(go) << "";
    ASSERT_EQ(poll(&p, 1, static_cast<int>(kPatience)), 1);  // it has ended by itself

    // Ended, and collected by the layer: no zombie stays for us to wait for.
    siginfo_t info{};
    int r = 0;
    for (DWORD waited = 0; waited < kPatience; waited += 10) {
        info = {};
        r = waitid(P_PIDFD, static_cast<id_t>(watch), &info, WEXITED | WNOHANG | WNOWAIT);
        if (r != 0) break;
        Sleep(10);
    }
    EXPECT_EQ(r, -1);
    EXPECT_EQ(errno, ECHILD);
    close(watch);
}

TEST(OpenProcess, SharesTheChildAndHonoursAccessRights) {
    auto s = start(waitCommand("60000 0"));
    ASSERT_TRUE(s.ok) << s.error;
    HANDLE watcher = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, s.pi.dwProcessId);
    ASSERT_NE(watcher, nullptr);
    EXPECT_EQ(WaitForSingleObject(watcher, 0), kTimedOut);
    EXPECT_FALSE(TerminateProcess(watcher, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    EXPECT_TRUE(TerminateProcess(s.pi.hProcess, 9));
    EXPECT_EQ(finish(s.pi), 9u);
    EXPECT_EQ(WaitForSingleObject(watcher, 0), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(watcher, &code));
    EXPECT_EQ(code, 9u);
    EXPECT_TRUE(CloseHandle(watcher));

    // A process that is not our child: our parent, alive while we run.
    HANDLE parent = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                static_cast<DWORD>(getppid()));
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(WaitForSingleObject(parent, 0), kTimedOut);
    EXPECT_TRUE(GetExitCodeProcess(parent, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_TRUE(CloseHandle(parent));

    EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Process, IdsSleepAndTicks) {
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
    DWORD mine = GetCurrentThreadId();
    DWORD other = 0;
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(mine, other);
    EXPECT_EQ(mine, GetCurrentThreadId());

    ULONGLONG before = GetTickCount64();
    Sleep(2);
    ULONGLONG after = GetTickCount64();
    EXPECT_GE(after, before + 2);
    DWORD ticks32 = GetTickCount();
    ULONGLONG ticks64 = GetTickCount64();
    EXPECT_LE(static_cast<DWORD>(ticks64) - ticks32, 1000u);  // the same clock, cut to 32 bits
}
