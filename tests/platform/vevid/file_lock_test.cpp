#include "vevid/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "win32/errors.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A started vevid_lock_holder; standard input and output are pipes of ours.
class Child {
public:
    Child(const std::string& mode, const fs::path& file) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const std::string program = testsupport::helperPath("vevid_lock_holder").string();
        const std::string path = file.string();
        std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(mode.c_str()),
                                const_cast<char*>(path.c_str()), nullptr};
        const int rc =
            posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_stdin = in[1];
        m_stdout = out[0];
        if (rc != 0) {
            m_pid = -1;
            throw std::runtime_error("spawn");
        }
    }
    ~Child() {
        closeInput();
        if (m_stdout >= 0) close(m_stdout);
        if (m_pid > 0) wait();
    }

    std::string readLine() {
        std::string line;
        char c;
        while (read(m_stdout, &c, 1) == 1 && c != '\n') line.push_back(c);
        return line;
    }
    void closeInput() {
        if (m_stdin >= 0) close(m_stdin);
        m_stdin = -1;
    }
    int wait() {
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
};

TEST(SFileLock, CreatesTheFileAndKeepsItAfterRelease) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "ovdb_javaserver_42.lck";
    {
        SFileLock lock(SWCharString::fromUtf8(file.string()), 1, 1, true);
        EXPECT_FALSE(lock.isLocked());
        ASSERT_TRUE(lock.lock());
        EXPECT_TRUE(lock.isLocked());
        EXPECT_TRUE(lock.lock());  // already held
        EXPECT_TRUE(fs::exists(file));
    }
    EXPECT_TRUE(fs::exists(file));
}

TEST(SFileLock, MissingFileWithoutCreateFails) {
    testsupport::TempDir dir;
    SFileLock lock(SWCharString::fromUtf8((dir.path() / "none.lck").string()), 1, 1, false);
    EXPECT_FALSE(lock.lock());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(SFileLock, SecondLockInTheSameProcessIsRefusedUntilTheFirstGoes) {
    testsupport::TempDir dir;
    const SWCharString path = SWCharString::fromUtf8((dir.path() / "a.lck").string());
    auto first = std::make_unique<SFileLock>(path, 1, 1, true);
    ASSERT_TRUE(first->lock());
    SFileLock second(path, 1, 1, true);
    EXPECT_FALSE(second.lock());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    first.reset();
    EXPECT_TRUE(second.lock());
}

TEST(SFileLock, HeldLockRefusesAChildProcess) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "b.lck";
    {
        SFileLock lock(SWCharString::fromUtf8(file.string()), 1, 1, true);
        ASSERT_TRUE(lock.lock());
        Child child("try", file);
        EXPECT_EQ(child.wait(), 1);
    }
    Child child("try", file);
    EXPECT_EQ(child.wait(), 0);
}

TEST(SFileLock, LockOfAChildProcessRefusesUsAndEndsWithIt) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "c.lck";
    const SWCharString path = SWCharString::fromUtf8(file.string());
    Child holder("hold", file);
    ASSERT_EQ(holder.readLine(), "locked");
    SFileLock lock(path, 1, 1, true);
    EXPECT_FALSE(lock.lock());  // at once, without waiting
    EXPECT_FALSE(vevid::removeFileIfUnlocked(path));
    EXPECT_TRUE(fs::exists(file));
    holder.closeInput();
    EXPECT_EQ(holder.wait(), 0);
    EXPECT_TRUE(lock.lock());
}

TEST(SFileLock, HeldLockFileSurvivesARemovalAttempt) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "d.lck";
    const SWCharString path = SWCharString::fromUtf8(file.string());
    {
        SFileLock lock(path, 1, 1, true);
        ASSERT_TRUE(lock.lock());
        EXPECT_FALSE(vevid::removeFileIfUnlocked(path));
        EXPECT_TRUE(fs::exists(file));
        // The lock still works: another lock object is refused.
        SFileLock other(path, 1, 1, true);
        EXPECT_FALSE(other.lock());
    }
    EXPECT_TRUE(vevid::removeFileIfUnlocked(path));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(vevid::removeFileIfUnlocked(path));  // nothing left to remove
}

TEST(SFileLock, OnlyPlainFilesServe) {
    testsupport::TempDir dir;
    const fs::path target = dir.path() / "elsewhere";
    const fs::path link = dir.path() / "link.lck";
    fs::create_symlink(target, link);
    SFileLock viaLink(SWCharString::fromUtf8(link.string()), 1, 1, true);
    EXPECT_FALSE(viaLink.lock());
    EXPECT_FALSE(fs::exists(target));  // nothing created through the link
    const fs::path fifo = dir.path() / "fifo.lck";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0200), 0);  // write-only for us: a read-only open would hang
    SFileLock onFifo(SWCharString::fromUtf8(fifo.string()), 1, 1, true);
    EXPECT_FALSE(onFifo.lock());
    EXPECT_FALSE(vevid::removeFileIfUnlocked(SWCharString::fromUtf8(fifo.string())));
}

TEST(SFileLock, BackslashPathsNameTheSameFile) {
    testsupport::TempDir dir;
    std::string native = (dir.path() / "e.lck").string();
    std::string windowsStyle = native;
    for (char& c : windowsStyle)
        if (c == '/') c = '\\';
    SFileLock a(SWCharString::fromUtf8(native), 1, 1, true);
    ASSERT_TRUE(a.lock());
    SFileLock b(SWCharString::fromUtf8(windowsStyle), 1, 1, true);
    EXPECT_FALSE(b.lock());
}

}  // namespace
