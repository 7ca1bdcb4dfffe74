#include "win32/process.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cmdline.h"
#include "env_internal.h"
#include "kernel_object.h"
#include "process_reaper.h"
#include "process_utf.h"
#include "text_chars.h"

namespace win32::detail {

namespace {

// Through the system calls: the C library's header of these lacks C linkage.
int openPidfd(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0u));
}

int signalPidfd(int pidfd, int signal) {
    return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0u));
}

// A process ended by a signal reports 128 plus the signal number, as shells do.
constexpr DWORD kSignalCodeBase = 128;

// What every handle of one process shares: its pidfd and, for a child of ours, how it ended.
class ProcessRecord {
public:
    ProcessRecord(pid_t pid, int pidfd, bool child) : m_pid(pid), m_pidfd(pidfd), m_child(child) {}
    ProcessRecord(const ProcessRecord&) = delete;
    ProcessRecord& operator=(const ProcessRecord&) = delete;
    ~ProcessRecord();

    pid_t pid() const { return m_pid; }

    bool ended() {
        std::lock_guard lock(m_mutex);
        checkLocked(false);
        return m_ended;
    }

    DWORD wait(DWORD milliseconds) {
        if (ended()) return WAIT_OBJECT_0;
        using Clock = std::chrono::steady_clock;
        auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            int timeout = -1;
            if (milliseconds != INFINITE) {
                auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
                timeout = static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
            }
            pollfd p{m_pidfd, POLLIN, 0};
            int r = poll(&p, 1, timeout);
            if (r < 0) {
                if (errno == EINTR) continue;
                setLastErrorFromErrno();
                return WAIT_FAILED;
            }
            if (r > 0) {
                std::lock_guard lock(m_mutex);
                checkLocked(true);  // it has ended: collecting its status does not block
                return WAIT_OBJECT_0;
            }
            if (timeout == 0) return WAIT_TIMEOUT;
        }
    }

    // False for a process that is not ours and has ended: its exit status went to its parent.
    bool exitCode(DWORD& code) {
        std::lock_guard lock(m_mutex);
        checkLocked(false);
        if (!m_ended) {
            code = STILL_ACTIVE;
            return true;
        }
        if (!m_child) return false;
        code = m_exitCode;
        return true;
    }

    DWORD terminate(UINT exitCode) {
        std::lock_guard lock(m_mutex);
        checkLocked(false);
        if (m_ended) return ERROR_ACCESS_DENIED;  // as for a process that has exited
        if (signalPidfd(m_pidfd, SIGKILL) != 0)
            return errno == ESRCH ? ERROR_ACCESS_DENIED : errorFromErrno(errno);
        if (!m_terminateCode) m_terminateCode = exitCode;  // the first request decides
        return ERROR_SUCCESS;
    }

private:
    // With the lock held: notes the end of the process, collecting a child's status.
    void checkLocked(bool block) {
        if (m_ended) return;
        if (!m_child) {
            pollfd p{m_pidfd, POLLIN, 0};
            if (poll(&p, 1, 0) > 0) m_ended = true;
            return;
        }
        siginfo_t info{};
        int r;
        do {
            r = waitid(P_PIDFD, static_cast<id_t>(m_pidfd), &info, WEXITED | (block ? 0 : WNOHANG));
        } while (r < 0 && errno == EINTR);
        if (r < 0) {
            // ECHILD: something else in the process collected it; its status is lost.
            if (errno == ECHILD) {
                m_ended = true;
                m_exitCode = m_terminateCode.value_or(0);
            }
            return;
        }
        if (info.si_pid == 0) return;  // still running
        m_ended = true;
        if (info.si_code == CLD_EXITED)
            m_exitCode = static_cast<DWORD>(info.si_status) & 0xFF;
        else if (info.si_status == SIGKILL && m_terminateCode)
            m_exitCode = *m_terminateCode;
        else
            m_exitCode = kSignalCodeBase + static_cast<DWORD>(info.si_status);
    }

    std::mutex m_mutex;
    const pid_t m_pid;
    const int m_pidfd;
    const bool m_child;
    bool m_ended = false;
    DWORD m_exitCode = 0;
    std::optional<DWORD> m_terminateCode;
};

// Our children by pid, so that OpenProcess on one shares its record and exit status.
struct ChildRegistry {
    std::mutex mutex;
    std::unordered_map<pid_t, std::weak_ptr<ProcessRecord>> byPid;
};

ChildRegistry& children() {
    static ChildRegistry* r = new ChildRegistry;  // outlives every static destructor
    return *r;
}

ProcessRecord::~ProcessRecord() {
    {
        auto& reg = children();
        std::lock_guard lock(reg.mutex);
        auto it = reg.byPid.find(m_pid);
        if (it != reg.byPid.end() && it->second.expired()) reg.byPid.erase(it);
    }
    if (m_child) {
        std::lock_guard lock(m_mutex);
        checkLocked(false);
        if (!m_ended) {  // still running: it lives on, and is reaped when it ends
            adoptRunningChild(m_pidfd);
            return;
        }
    }
    close(m_pidfd);
}

class ProcessHandle : public KernelObject {
public:
    ProcessHandle(std::shared_ptr<ProcessRecord> record, DWORD access)
        : m_record(std::move(record)), m_access(access) {}

    DWORD wait(DWORD milliseconds) override {
        if (!(m_access & SYNCHRONIZE)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return WAIT_FAILED;
        }
        return m_record->wait(milliseconds);
    }

    bool allows(DWORD rights) const { return (m_access & rights) != 0; }
    ProcessRecord& record() { return *m_record; }

private:
    std::shared_ptr<ProcessRecord> m_record;
    DWORD m_access;
};

// The primary thread of a child: it ends with the process.
class ThreadHandle : public KernelObject {
public:
    explicit ThreadHandle(std::shared_ptr<ProcessRecord> record) : m_record(std::move(record)) {}
    DWORD wait(DWORD milliseconds) override { return m_record->wait(milliseconds); }

private:
    std::shared_ptr<ProcessRecord> m_record;
};

std::string currentDirectory() {
    std::string buf(PATH_MAX, '\0');
    if (!getcwd(buf.data(), buf.size())) return std::string();
    buf.resize(strlen(buf.c_str()));
    return buf;
}

std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    std::string folder = currentDirectory();
    return folder.empty() ? path : folder + "/" + path;  // no current directory: as given
}

// The name as given, then without a trailing ".exe": programs here have no suffix.
std::vector<std::string> nameVariants(const std::string& path) {
    std::vector<std::string> v{path};
    size_t n = path.size();
    size_t slash = path.rfind('/');
    size_t base = slash == std::string::npos ? 0 : slash + 1;
    if (n - base > 4 && strcasecmp(path.c_str() + n - 4, ".exe") == 0)
        v.push_back(path.substr(0, n - 4));
    return v;
}

// 0 when the file is a program we may run, else ENOENT or EACCES.
int probeProgram(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return errno == EACCES ? EACCES : ENOENT;
    if (!S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) return EACCES;
    return 0;
}

// Finds the program to run. A name from the command line without a '/' is searched along
// PATH; any other name is taken relative to the current directory. The result is absolute,
// because the child may start in another directory.
DWORD resolveProgram(const std::string& name, bool searchPath, std::string& resolved) {
    bool denied = false;
    auto tryPath = [&](const std::string& candidate) {
        for (const auto& v : nameVariants(candidate)) {
            int e = probeProgram(v);
            if (e == 0) {
                resolved = v;
                return true;
            }
            denied = denied || e == EACCES;
        }
        return false;
    };

    if (!searchPath || name.find('/') != std::string::npos) {
        std::string path = absolute(name);
        if (tryPath(path)) return ERROR_SUCCESS;
        if (denied) return ERROR_ACCESS_DENIED;
        std::string folder = path.substr(0, path.rfind('/'));
        struct stat st {};
        if (!folder.empty() && (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
            return ERROR_PATH_NOT_FOUND;
        return ERROR_FILE_NOT_FOUND;
    }

    std::string searchList;
    if (auto path = lookupEnvironment("PATH")) {
        searchList = *path;
    } else {
        size_t n = confstr(_CS_PATH, nullptr, 0);
        searchList.resize(n);
        if (n) confstr(_CS_PATH, searchList.data(), n);
        searchList.resize(strlen(searchList.c_str()));
    }
    size_t start = 0;
    while (start <= searchList.size()) {
        size_t end = searchList.find(':', start);
        if (end == std::string::npos) end = searchList.size();
        std::string folder = searchList.substr(start, end - start);
        start = end + 1;
        if (folder.empty()) continue;  // never the current directory by accident
        if (tryPath(absolute(folder) + "/" + name)) return ERROR_SUCCESS;
    }
    return denied ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
}

// "NAME=VALUE" entries of a caller's environment block. Entries that begin with '=' (the
// per-drive folders of Windows) have no meaning here and are left out.
DWORD parseEnvironmentBlock(const void* block, bool unicode, std::vector<std::string>& out) {
    auto keep = [&](std::string entry) {
        if (!entry.empty() && entry[0] != '=' && entry.find('=') != std::string::npos)
            out.push_back(std::move(entry));
    };
    if (unicode) {
        for (auto* p = static_cast<const char16_t*>(block); *p;) {
            std::u16string_view e(p);
            p += e.size() + 1;
            std::string entry;
            if (!utf16ToUtf8Strict(e, entry)) return ERROR_NO_UNICODE_TRANSLATION;
            keep(std::move(entry));
        }
    } else {
        for (auto* p = static_cast<const char*>(block); *p;) {
            std::string_view e(p);
            p += e.size() + 1;
            keep(hosttext::ansiToUtf8(e));
        }
    }
    return ERROR_SUCCESS;
}

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

bool failWith(DWORD error) {
    SetLastError(error);
    return false;
}

bool isNullHandle(HANDLE h) {
    return h == nullptr || h == INVALID_HANDLE_VALUE;
}

bool createProcess(LPCWSTR applicationName, LPCWSTR commandLine, DWORD flags, LPVOID environment,
                   LPCWSTR currentDirectory, const STARTUPINFOW& startup,
                   PROCESS_INFORMATION& info) {
    if (!applicationName && !commandLine) return failWith(ERROR_INVALID_PARAMETER);
    if (flags & (CREATE_SUSPENDED | DEBUG_PROCESS | DEBUG_ONLY_THIS_PROCESS))
        return failWith(ERROR_NOT_SUPPORTED);
    if ((flags & DETACHED_PROCESS) && (flags & CREATE_NEW_CONSOLE))
        return failWith(ERROR_INVALID_PARAMETER);

    std::vector<std::u16string> args16;
    if (commandLine && *commandLine) args16 = splitCommandLine(commandLine);
    if (args16.empty() && applicationName) args16.emplace_back(applicationName);
    std::vector<std::string> args(args16.size());
    for (size_t i = 0; i < args16.size(); ++i)
        if (!utf16ToUtf8Strict(args16[i], args[i])) return failWith(ERROR_NO_UNICODE_TRANSLATION);

    std::string program;
    if (applicationName) {
        if (!utf16ToUtf8Strict(applicationName, program))
            return failWith(ERROR_NO_UNICODE_TRANSLATION);
    } else if (!args.empty()) {
        program = args[0];
    }
    if (program.empty()) return failWith(ERROR_FILE_NOT_FOUND);
    std::string path;
    if (DWORD e = resolveProgram(program, applicationName == nullptr, path)) return failWith(e);

    std::string folder;
    if (currentDirectory) {
        struct stat st {};
        if (!utf16ToUtf8Strict(currentDirectory, folder) || folder.empty() ||
            stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return failWith(ERROR_DIRECTORY);
    }

    std::vector<std::string> env;
    if (environment) {
        if (DWORD e = parseEnvironmentBlock(environment, flags & CREATE_UNICODE_ENVIRONMENT, env))
            return failWith(e);
    } else {
        env = environmentSnapshot();
    }

    // No window to hide here: a hidden or detached child, or one given null standard
    // handles, gets /dev/null instead of our terminal.
    bool hidden = (flags & (CREATE_NO_WINDOW | DETACHED_PROCESS)) ||
                  ((startup.dwFlags & STARTF_USESHOWWINDOW) && startup.wShowWindow == SW_HIDE);
    bool ownStd = startup.dwFlags & STARTF_USESTDHANDLES;
    if (ownStd && !(isNullHandle(startup.hStdInput) && isNullHandle(startup.hStdOutput) &&
                    isNullHandle(startup.hStdError)))
        return failWith(ERROR_NOT_SUPPORTED);  // no file handle of ours maps to a descriptor

    SpawnSetup setup;
    int rc = 0;
    if (hidden || ownStd) {
        rc = posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDWR, 0);
        if (!rc) rc = posix_spawn_file_actions_adddup2(&setup.actions, 0, 1);
        if (!rc) rc = posix_spawn_file_actions_adddup2(&setup.actions, 0, 2);
    }
    // Nothing of ours but the standard descriptors reaches the child, even a descriptor
    // some library opened without close-on-exec.
    if (!rc) rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    if (!rc && !folder.empty())
        rc = posix_spawn_file_actions_addchdir_np(&setup.actions, folder.c_str());

    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    short spawnFlags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (flags & (DETACHED_PROCESS | CREATE_NEW_CONSOLE))
        spawnFlags |= POSIX_SPAWN_SETSID;  // off our terminal, as off our console
    else if (flags & CREATE_NEW_PROCESS_GROUP)
        spawnFlags |= POSIX_SPAWN_SETPGROUP;
    if (!rc) rc = posix_spawnattr_setsigmask(&setup.attr, &none);
    if (!rc) rc = posix_spawnattr_setsigdefault(&setup.attr, &all);
    if (!rc) rc = posix_spawnattr_setpgroup(&setup.attr, 0);
    if (!rc) rc = posix_spawnattr_setflags(&setup.attr, spawnFlags);
    if (rc) return failWith(errorFromErrno(rc));

    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    rc = posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
    if (rc) return failWith(errorFromErrno(rc));

    int pidfd = openPidfd(pid);  // close-on-exec by nature
    if (pidfd < 0) {
        DWORD e = errorFromErrno(errno);
        kill(pid, SIGKILL);  // a child we could not keep a handle on must not live on
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return failWith(e);
    }
    std::shared_ptr<ProcessRecord> record;
    try {
        record = std::make_shared<ProcessRecord>(pid, pidfd, true);
    } catch (const std::bad_alloc&) {
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        close(pidfd);
        return failWith(ERROR_NOT_ENOUGH_MEMORY);
    }
    try {
        {
            auto& reg = children();
            std::lock_guard lock(reg.mutex);
            reg.byPid[pid] = record;
        }
        HANDLE process = insertHandle(std::make_shared<ProcessHandle>(record, PROCESS_ALL_ACCESS));
        HANDLE thread;
        try {
            thread = insertHandle(std::make_shared<ThreadHandle>(record));
        } catch (...) {
            removeHandle(process);
            throw;
        }
        info.hProcess = process;
        info.hThread = thread;
        info.dwProcessId = static_cast<DWORD>(pid);
        info.dwThreadId = static_cast<DWORD>(pid);  // the main thread's id is the pid
        return true;
    } catch (const std::bad_alloc&) {
        record->terminate(1);  // failure means nothing started
        return failWith(ERROR_NOT_ENOUGH_MEMORY);
    }
}

std::shared_ptr<ProcessHandle> processHandle(HANDLE h) {
    auto handle = findHandleAs<ProcessHandle>(h);
    if (!handle) SetLastError(ERROR_INVALID_HANDLE);
    return handle;
}

}  // namespace

}  // namespace win32::detail

using namespace win32::detail;

BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                    LPSECURITY_ATTRIBUTES /*lpProcessAttributes*/,
                    LPSECURITY_ATTRIBUTES /*lpThreadAttributes*/, BOOL /*bInheritHandles*/,
                    DWORD dwCreationFlags, LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory,
                    LPSTARTUPINFOW lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation) {
    if (!lpStartupInfo || !lpProcessInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    try {
        return createProcess(lpApplicationName, lpCommandLine, dwCreationFlags, lpEnvironment,
                             lpCurrentDirectory, *lpStartupInfo, *lpProcessInformation)
                   ? TRUE
                   : FALSE;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
    auto handle = processHandle(hProcess);
    if (!handle) return FALSE;
    if (!lpExitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!handle->allows(PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!handle->record().exitCode(*lpExitCode)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    return TRUE;
}

BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode) {
    auto handle = processHandle(hProcess);
    if (!handle) return FALSE;
    if (!handle->allows(PROCESS_TERMINATE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (DWORD e = handle->record().terminate(uExitCode)) {
        SetLastError(e);
        return FALSE;
    }
    return TRUE;
}

HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL /*bInheritHandle*/, DWORD dwProcessId) {
    if (dwProcessId == 0 || dwProcessId > static_cast<DWORD>(INT_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto pid = static_cast<pid_t>(dwProcessId);
    try {
        std::shared_ptr<ProcessRecord> record;
        {
            auto& reg = children();
            std::lock_guard lock(reg.mutex);
            if (auto it = reg.byPid.find(pid); it != reg.byPid.end()) record = it->second.lock();
        }
        if (record && record->ended()) record.reset();  // its pid may belong to another now
        if (!record) {
            int fd = openPidfd(pid);
            if (fd < 0) {
                SetLastError(errno == ESRCH ? ERROR_INVALID_PARAMETER
                                            : win32::errorFromErrno(errno));
                return nullptr;
            }
            try {
                record = std::make_shared<ProcessRecord>(pid, fd, false);
            } catch (...) {
                close(fd);
                throw;
            }
        }
        return insertHandle(std::make_shared<ProcessHandle>(record, dwDesiredAccess));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}
