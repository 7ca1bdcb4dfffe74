#include "registry_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace win32::registry_detail {

namespace {

constexpr const char* kDirVariable = "OVLOV_REGISTRY_DIR";
// A writer holds the lock for milliseconds; a lock held longer than this belongs to a stuck
// process, and failing beats hanging every caller.
constexpr long kLockWaitLimitMs = 30000;

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }
    // Closes and reports whether the close succeeded (it can report a failed write-back).
    bool close() {
        int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd = -1;
};

LONG ioError(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_REGISTRY_IO_FAILED;
    }
}

// The folder of the hive files, read afresh each time: tests and tools change the variable.
LONG registryDir(std::string& dir) {
    const char* named = std::getenv(kDirVariable);
    if (named && *named) {
        dir = named;
        return ERROR_SUCCESS;
    }
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        dir = std::string(config) + "/ovlov/registry";
        return ERROR_SUCCESS;
    }
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
        home = h;
    } else {
        struct passwd pw;
        struct passwd* found = nullptr;
        char buf[4096];
        if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir &&
            found->pw_dir[0] == '/')
            home = found->pw_dir;
    }
    if (home.empty()) return ERROR_PATH_NOT_FOUND;
    dir = home + "/.config/ovlov/registry";
    return ERROR_SUCCESS;
}

// mkdir -p, new folders private to the user.
int makeDirs(const std::string& dir) {
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        std::string prefix = dir.substr(0, pos);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

LONG takeLock(int fd, int operation) {
    long waitedMs = 0;
    long stepMs = 1;
    while (true) {
        if (::flock(fd, operation | LOCK_NB) == 0) return ERROR_SUCCESS;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return ioError(errno);
        if (waitedMs >= kLockWaitLimitMs) return ERROR_BUSY;
        struct timespec ts {
            stepMs / 1000, (stepMs % 1000) * 1000000L
        };
        ::nanosleep(&ts, nullptr);
        waitedMs += stepMs;
        stepMs = stepMs < 50 ? stepMs * 2 : 50;
    }
}

struct Paths {
    std::string dir;
    std::string data;
    std::string lock;
    std::string temp;
};

LONG hivePaths(Hive hive, Paths& paths) {
    LONG r = registryDir(paths.dir);
    if (r != ERROR_SUCCESS) return r;
    paths.data = paths.dir + "/" + hiveRootName(hive) + ".reg";
    paths.lock = paths.data + ".lock";
    paths.temp = paths.data + ".tmp";
    return ERROR_SUCCESS;
}

FILETIME toFileTime(const struct timespec& ts) {
    // 100 ns intervals since 1601-01-01.
    const unsigned long long ticks = static_cast<unsigned long long>(ts.tv_sec) * 10000000ull +
                                     static_cast<unsigned long long>(ts.tv_nsec) / 100 +
                                     116444736000000000ull;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Each broken file (as identified by its inode and times) is reported on stderr once.
void reportCorrupt(const std::string& path, const struct stat& st, const ParseError& error) {
    static std::mutex mutex;
    static auto* reported = new std::set<std::string>;  // lives as long as the process
    char id[128];
    std::snprintf(id, sizeof id, ":%llu:%llu:%lld:%lld.%09ld:%lld.%09ld",
                  static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
                  static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec,
                  static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
    std::lock_guard lock(mutex);
    if (!reported->insert(path + id).second) return;
    std::fprintf(stderr,
                 "registry: %s, line %zu: %s; the file is left unchanged until it is fixed\n",
                 path.c_str(), error.line, error.message.c_str());
}

// Reads the whole of an open data file and parses it.
LONG parseHiveFile(Hive hive, const std::string& path, int fd, const struct stat& st,
                   RegKey& root) {
    std::string text;
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ioError(errno);
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    if (auto error = parseRegistryText(text, hiveRootName(hive), root)) {
        reportCorrupt(path, st, *error);
        return ERROR_REGISTRY_CORRUPT;
    }
    return ERROR_SUCCESS;
}

// Reads and parses the data file; the caller holds the lock. st gets the file's status
// (st_nlink 0 when there is no file).
LONG readHiveFile(Hive hive, const std::string& path, RegKey& root, struct stat& st) {
    st = {};
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return ERROR_SUCCESS;
        return ioError(errno);
    }
    if (::fstat(fd.get(), &st) != 0) return ioError(errno);
    if (!S_ISREG(st.st_mode)) return ERROR_REGISTRY_IO_FAILED;
    return parseHiveFile(hive, path, fd.get(), st, root);
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The last tree parsed of each hive, with the status of the file it came from. Writers
// replace a file by rename (a new inode) and an edit in place changes its times, so a file
// whose status is unchanged still holds that tree.
struct ParsedHive {
    std::string path;
    struct stat st {};
    std::shared_ptr<const RegKey> tree;
};

std::mutex g_parsedMutex;
ParsedHive g_parsed[2];

bool unchanged(const ParsedHive& parsed, const std::string& path, const struct stat& st) {
    return parsed.tree && parsed.path == path && parsed.st.st_dev == st.st_dev &&
           parsed.st.st_ino == st.st_ino && parsed.st.st_size == st.st_size &&
           sameTime(parsed.st.st_mtim, st.st_mtim) && sameTime(parsed.st.st_ctim, st.st_ctim);
}

// As readHiveFile, but a file that has not changed since it was last parsed is not parsed
// again: readers share that tree.
LONG readHiveFileShared(Hive hive, const std::string& path, std::shared_ptr<const RegKey>& tree,
                        struct stat& st) {
    st = {};
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno != ENOENT) return ioError(errno);
        tree = std::make_shared<const RegKey>();
        return ERROR_SUCCESS;
    }
    if (::fstat(fd.get(), &st) != 0) return ioError(errno);
    if (!S_ISREG(st.st_mode)) return ERROR_REGISTRY_IO_FAILED;
    ParsedHive& parsed = g_parsed[hive == Hive::CurrentUser ? 0 : 1];
    {
        std::lock_guard lock(g_parsedMutex);
        if (unchanged(parsed, path, st)) {
            tree = parsed.tree;
            return ERROR_SUCCESS;
        }
    }
    auto fresh = std::make_shared<RegKey>();
    LONG r = parseHiveFile(hive, path, fd.get(), st, *fresh);
    if (r != ERROR_SUCCESS) return r;
    tree = fresh;
    std::lock_guard lock(g_parsedMutex);
    parsed = ParsedHive{path, st, tree};
    return ERROR_SUCCESS;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the new file beside the old one and renames it over; on any failure the old file
// stays as it was and the temporary one is removed.
LONG replaceFile(const Paths& paths, const std::string& text, const struct stat& old) {
    // Only lock holders write the temporary file, so one left here is from a writer that died.
    ::unlink(paths.temp.c_str());
    UniqueFd fd(::open(paths.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) return ioError(errno);
    auto fail = [&](int err) {
        fd.reset();
        ::unlink(paths.temp.c_str());
        return ioError(err);
    };
    if (old.st_nlink > 0 && ::fchmod(fd.get(), old.st_mode & 07777) != 0) return fail(errno);
    if (!writeAll(fd.get(), text)) return fail(errno);
    if (::fsync(fd.get()) != 0) return fail(errno);
    if (!fd.close()) return fail(errno);
    if (::rename(paths.temp.c_str(), paths.data.c_str()) != 0) return fail(errno);
    // Make the rename itself durable.
    UniqueFd dirFd(::open(paths.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0) ::fsync(dirFd.get());
    return ERROR_SUCCESS;
}

}  // namespace

const char* hiveRootName(Hive hive) {
    return hive == Hive::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

LONG loadHive(Hive hive, HiveSnapshot& out) {
    Paths paths;
    LONG r = hivePaths(hive, paths);
    if (r != ERROR_SUCCESS) return r;
    out.root = std::make_shared<const RegKey>();
    out.lastWrite = {};
    struct stat dirStat;
    if (::stat(paths.dir.c_str(), &dirStat) != 0) {
        return errno == ENOENT ? ERROR_SUCCESS : ioError(errno);
    }
    // Writers replace the file by rename, so a reader sees a whole file even where it cannot
    // create the lock file (a read-only folder); it takes the lock where it can.
    UniqueFd lockFd(::open(paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lockFd.get() < 0) lockFd.reset(::open(paths.lock.c_str(), O_RDONLY | O_CLOEXEC));
    if (lockFd.get() >= 0) {
        r = takeLock(lockFd.get(), LOCK_SH);
        if (r != ERROR_SUCCESS) return r;
    }
    struct stat st;
    r = readHiveFileShared(hive, paths.data, out.root, st);
    if (r == ERROR_SUCCESS && st.st_nlink > 0) out.lastWrite = toFileTime(st.st_mtim);
    return r;
}

LONG updateHive(Hive hive, const HiveChange& change) {
    Paths paths;
    LONG r = hivePaths(hive, paths);
    if (r != ERROR_SUCCESS) return r;
    if (int err = makeDirs(paths.dir)) return ioError(err);
    UniqueFd lockFd(::open(paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lockFd.get() < 0) return ioError(errno);
    r = takeLock(lockFd.get(), LOCK_EX);
    if (r != ERROR_SUCCESS) return r;

    RegKey root;
    struct stat st;
    r = readHiveFile(hive, paths.data, root, st);
    if (r != ERROR_SUCCESS) return r;
    bool changed = false;
    r = change(root, changed);
    if (r != ERROR_SUCCESS || !changed) return r;
    return replaceFile(paths, formatRegistryText(root, hiveRootName(hive)), st);
}

}  // namespace win32::registry_detail
