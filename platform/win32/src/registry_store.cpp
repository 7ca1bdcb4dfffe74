#include "registry_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <map>
#include <string>
#include <string_view>

#include "folder_watch.h"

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
    int release() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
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

// The count of changes that the registry's writers, in any process, have announced for one
// hive: the first eight bytes of its lock file, mapped read-only. Reading it costs no system
// call; a writer adds one after it has replaced the data file and before it lets the lock go.
class AnnouncedChanges {
public:
    AnnouncedChanges() = default;
    ~AnnouncedChanges() { reset(); }
    AnnouncedChanges(const AnnouncedChanges&) = delete;
    AnnouncedChanges& operator=(const AnnouncedChanges&) = delete;

    // Maps the count of the lock file at lockPath, unless it is mapped already; a lock file
    // that holds no count yet (no writer has announced a change) is not mapped. The file is
    // opened afresh for the map: a map keeps its open file alive, and with it any lock taken
    // through that open file.
    void map(const std::string& lockPath) {
        if (m_count != nullptr && m_lockPath == lockPath) return;
        reset();
        UniqueFd fd(::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat st;
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_size < static_cast<off_t>(sizeof(std::uint64_t)))
            return;
        void* at = ::mmap(nullptr, sizeof(std::uint64_t), PROT_READ, MAP_SHARED, fd.get(), 0);
        if (at == MAP_FAILED) return;
        m_count = static_cast<const std::uint64_t*>(at);
        m_lockPath = lockPath;
    }
    void reset() {
        if (m_count != nullptr)
            ::munmap(const_cast<std::uint64_t*>(m_count), sizeof(std::uint64_t));
        m_count = nullptr;
        m_lockPath.clear();
    }
    // The count, when the lock file at lockPath is the one mapped.
    bool read(const std::string& lockPath, std::uint64_t& count) const {
        if (m_count == nullptr || m_lockPath != lockPath) return false;
        count = __atomic_load_n(m_count, __ATOMIC_ACQUIRE);
        return true;
    }

private:
    const std::uint64_t* m_count = nullptr;
    std::string m_lockPath;
};

// Adds one to the count in the lock file the caller holds exclusively. A count that cannot
// be written leaves other processes to find the change by their own checks of the file.
void announceChange(int lockFd) {
    std::uint64_t count = 0;
    if (::pread(lockFd, &count, sizeof count, 0) != static_cast<ssize_t>(sizeof count)) count = 0;
    ++count;
    (void)!::pwrite(lockFd, &count, sizeof count, 0);
}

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

// The folder of the hive files as the environment names it now.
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

// The paths of both hives for one setting of the environment, computed again only when
// the setting changes (tests and tools change the variable).
struct FolderSetting {
    bool valid = false;
    std::string key;  // the variables the folder was computed from
    LONG status = ERROR_SUCCESS;
    Paths paths[2];
};

FolderSetting g_folder;

void settingKey(std::string& key) {
    key.clear();
    if (const char* named = std::getenv(kDirVariable); named && *named) {
        key += 'N';
        key += named;
        return;
    }
    key += 'D';
    if (const char* config = std::getenv("XDG_CONFIG_HOME")) key += config;
    key += '\n';
    if (const char* home = std::getenv("HOME")) key += home;
}

int index(Hive hive) {
    return hive == Hive::CurrentUser ? 0 : 1;
}

LONG hivePaths(Hive hive, const Paths*& paths) {
    static std::string key;  // reused: the callers are serialised
    settingKey(key);
    if (!g_folder.valid || g_folder.key != key) {
        FolderSetting fresh;
        fresh.key = key;
        std::string dir;
        fresh.status = registryDir(dir);
        for (Hive h : {Hive::CurrentUser, Hive::LocalMachine}) {
            Paths& p = fresh.paths[index(h)];
            p.dir = dir;
            p.data = dir + "/" + hiveRootName(h) + ".reg";
            p.lock = p.data + ".lock";
            p.temp = p.data + ".tmp";
        }
        fresh.valid = true;
        g_folder = std::move(fresh);
    }
    paths = &g_folder.paths[index(hive)];
    return g_folder.status;
}

FILETIME toFileTime(const struct timespec& ts) {
    // 100 ns intervals since 1601-01-01.
    const unsigned long long ticks = static_cast<unsigned long long>(ts.tv_sec) * 10000000ull +
                                     static_cast<unsigned long long>(ts.tv_nsec) / 100 +
                                     116444736000000000ull;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Each version of a broken file (as identified by its inode and times) is reported on stderr
// once. Only the last version reported is kept for each path, so that a file rewritten again
// and again, still broken, costs nothing more at each version.
void reportCorrupt(const std::string& path, const struct stat& st, const ParseError& error) {
    static std::mutex mutex;
    static auto* reported = new std::map<std::string, std::string>;  // lives as long as the process
    char id[128];
    std::snprintf(id, sizeof id, ":%llu:%llu:%lld:%lld.%09ld:%lld.%09ld",
                  static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
                  static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec,
                  static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
    std::lock_guard lock(mutex);
    std::string& last = (*reported)[path];
    if (last == id) return;
    last = id;
    std::fprintf(stderr,
                 "registry: %s, line %zu: %s; the file is left unchanged until it is fixed\n",
                 path.c_str(), error.line, error.message.c_str());
}

// Reads the whole of an open data file and parses it.
LONG parseHiveFile(Hive hive, const std::string& path, int fd, const struct stat& st,
                   RegKey& root) {
    std::string text;
    // One byte over the size, so that the read that finds the end needs no larger buffer.
    text.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t done = 0;
    while (true) {
        if (done == text.size()) text.resize(done + 65536);
        ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ioError(errno);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    text.resize(done);
    if (auto error = parseRegistryText(text, hiveRootName(hive), root)) {
        reportCorrupt(path, st, *error);
        return ERROR_REGISTRY_CORRUPT;
    }
    return ERROR_SUCCESS;
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           sameTime(a.st_mtim, b.st_mtim) && sameTime(a.st_ctim, b.st_ctim);
}

// The last tree of each hive, with the status of the file it came from. Writers replace a
// file by rename (a new inode) and an edit in place changes its times, so a file whose
// status is unchanged still holds that tree. Writers of this process edit the tree in place
// and take the status of the file they wrote. Guarded by the registry's process lock.
struct CachedHive {
    std::string path;  // the data file the tree stands for
    bool present = false;
    struct stat st {};
    std::unique_ptr<RegKey> tree;  // null: nothing to trust
    std::uint64_t generation = 0;
    // An open batch's hold on the hive: its exclusive lock and whether the tree has changes
    // the file does not have yet.
    UniqueFd batchLock;
    bool batched = false;
    Paths batchPaths;  // the files the batch holds
    bool dirty = false;
    // The tree was found to match the file after the folder's watch last reported the file
    // changed: while the watch reports nothing, it still matches, without a stat.
    bool verified = false;
    AnnouncedChanges announced;
};

CachedHive g_hives[2];
FolderWatch g_watch;
std::uint64_t g_generation = 0;  // one counter, so that no two trees share a number
bool g_batchOpen = false;

bool holds(const CachedHive& c, const Paths& paths, const struct stat* st) {
    if (!c.tree || c.path != paths.data) return false;
    return st ? c.present && sameFile(c.st, *st) : !c.present;
}

void drop(CachedHive& c) {
    c.tree.reset();
    c.generation = ++g_generation;
}

void keep(CachedHive& c, const Paths& paths, std::unique_ptr<RegKey> tree, const struct stat* st) {
    c.path = paths.data;
    c.present = st != nullptr;
    c.st = {};
    if (st) c.st = *st;
    c.tree = std::move(tree);
    c.generation = ++g_generation;
}

// Brings the cached tree up to date with the file; the caller holds the lock (or cannot
// take one: a read-only folder).
LONG refresh(Hive hive, const Paths& paths, CachedHive& c) {
    UniqueFd fd(::open(paths.data.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno != ENOENT) return ioError(errno);
        if (!holds(c, paths, nullptr)) keep(c, paths, std::make_unique<RegKey>(), nullptr);
        return ERROR_SUCCESS;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return ioError(errno);
    if (!S_ISREG(st.st_mode)) return ERROR_REGISTRY_IO_FAILED;
    if (holds(c, paths, &st)) return ERROR_SUCCESS;
    auto fresh = std::make_unique<RegKey>();
    LONG r = parseHiveFile(hive, paths.data, fd.get(), st, *fresh);
    if (r != ERROR_SUCCESS) return r;
    keep(c, paths, std::move(fresh), &st);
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
LONG replaceFile(const Paths& paths, const std::string& text, const struct stat* old) {
    // Only lock holders write the temporary file, so one left here is from a writer that died.
    ::unlink(paths.temp.c_str());
    UniqueFd fd(::open(paths.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) return ioError(errno);
    auto fail = [&](int err) {
        fd.reset();
        ::unlink(paths.temp.c_str());
        return ioError(err);
    };
    if (old && ::fchmod(fd.get(), old->st_mode & 07777) != 0) return fail(errno);
    if (!writeAll(fd.get(), text)) return fail(errno);
    if (::fsync(fd.get()) != 0) return fail(errno);
    if (!fd.close()) return fail(errno);
    if (::rename(paths.temp.c_str(), paths.data.c_str()) != 0) return fail(errno);
    // Make the rename itself durable.
    UniqueFd dirFd(::open(paths.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0) ::fsync(dirFd.get());
    return ERROR_SUCCESS;
}

// Writes the cached tree as the hive's file and takes the new file's status; the caller
// holds the exclusive lock.
LONG writeHive(Hive hive, const Paths& paths, CachedHive& c, int lockFd) {
    LONG r = replaceFile(paths, formatRegistryText(*c.tree, hiveRootName(hive)),
                         c.present ? &c.st : nullptr);
    if (r != ERROR_SUCCESS) {
        drop(c);  // the tree holds what the file does not
        return r;
    }
    announceChange(lockFd);
    c.announced.map(paths.lock);
    struct stat st;
    if (::stat(paths.data.c_str(), &st) != 0) {
        drop(c);  // written; the next read parses it
        return ERROR_SUCCESS;
    }
    c.present = true;
    c.st = st;
    return ERROR_SUCCESS;
}

// The hive's lock file, opened for an exclusive lock, its folder made when missing.
LONG exclusiveLock(const Paths& paths, UniqueFd& lockFd) {
    lockFd.reset(::open(paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lockFd.get() < 0 && errno == ENOENT) {
        if (int err = makeDirs(paths.dir)) return ioError(err);
        lockFd.reset(::open(paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    }
    if (lockFd.get() < 0) return ioError(errno);
    return takeLock(lockFd.get(), LOCK_EX);
}

LONG applyChange(CachedHive& c, const HiveChange& change, bool& changed) {
    changed = false;
    LONG r = change(*c.tree, changed);
    if (changed) c.generation = ++g_generation;
    return r;
}

}  // namespace

const char* hiveRootName(Hive hive) {
    return hive == Hive::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

namespace {

// Reads the folder's watch: a hive whose file it names (or every hive, when it cannot tell)
// must be checked against its file again. Returns whether the folder is watched.
bool pollWatch(const Paths& paths) {
    return g_watch.poll(paths.dir, [](std::string_view name) {
        for (Hive h : {Hive::CurrentUser, Hive::LocalMachine}) {
            const std::string_view root = hiveRootName(h);
            if (name.empty() ||
                (name.size() == root.size() + 4 && name.substr(0, root.size()) == root &&
                 name.substr(root.size()) == ".reg"))
                g_hives[index(h)].verified = false;
        }
    });
}

}  // namespace

LONG loadHive(Hive hive, HiveSnapshot& out) {
    const Paths* paths;
    LONG r = hivePaths(hive, paths);
    if (r != ERROR_SUCCESS) return r;
    CachedHive& c = g_hives[index(hive)];
    auto answer = [&] {
        out.root = c.tree.get();
        out.lastWrite = c.present ? toFileTime(c.st.st_mtim) : FILETIME{};
        out.generation = c.generation;
        return ERROR_SUCCESS;
    };
    // A batch holds the lock: the file cannot change under it, and its tree is ahead.
    if (c.batched && c.batchPaths.data == paths->data && c.tree) return answer();
    // The watch is read before the file is checked, so that a change after the check is
    // reported by the next read.
    bool watched = pollWatch(*paths);
    if (watched && c.verified && c.tree && c.path == paths->data) return answer();
    c.verified = false;
    // The folder's queue does not tell of changes to the file a link points to.
    struct stat st;
    if (watched && ::lstat(paths->data.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) watched = false;
    if (::stat(paths->data.c_str(), &st) != 0) {
        if (errno != ENOENT) return ioError(errno);
        if (!holds(c, *paths, nullptr)) keep(c, *paths, std::make_unique<RegKey>(), nullptr);
        c.verified = watched;
        return answer();
    }
    if (holds(c, *paths, &st)) {
        c.verified = watched;
        return answer();
    }
    // Writers replace the file by rename, so a reader sees a whole file even where it cannot
    // create the lock file (a read-only folder); it takes the lock where it can.
    UniqueFd lockFd(::open(paths->lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lockFd.get() < 0) lockFd.reset(::open(paths->lock.c_str(), O_RDONLY | O_CLOEXEC));
    if (lockFd.get() >= 0) {
        r = takeLock(lockFd.get(), LOCK_SH);
        if (r != ERROR_SUCCESS) return r;
    }
    r = refresh(hive, *paths, c);
    if (r != ERROR_SUCCESS) return r;
    if (lockFd.get() >= 0) c.announced.map(paths->lock);
    c.verified = watched;
    return answer();
}

bool announcedMark(Hive hive, ChangeMark& mark) {
    const Paths* paths;
    if (hivePaths(hive, paths) != ERROR_SUCCESS) return false;
    const CachedHive& c = g_hives[index(hive)];
    if (!c.tree || c.path != paths->data || !c.announced.read(paths->lock, mark.announced))
        return false;
    mark.generation = c.generation;
    return true;
}

LONG updateHive(Hive hive, const HiveChange& change) {
    const Paths* paths;
    LONG r = hivePaths(hive, paths);
    if (r != ERROR_SUCCESS) return r;
    CachedHive& c = g_hives[index(hive)];
    bool changed = false;
    if (g_batchOpen && !c.batched) {
        UniqueFd lockFd;
        if ((r = exclusiveLock(*paths, lockFd)) != ERROR_SUCCESS) return r;
        if ((r = refresh(hive, *paths, c)) != ERROR_SUCCESS) return r;
        c.batchLock.reset(lockFd.get());
        lockFd.release();
        c.batched = true;
        c.batchPaths = *paths;
        c.dirty = false;
    }
    if (c.batched) {
        if (c.batchPaths.data != paths->data) return ERROR_BUSY;  // the folder changed meanwhile
        if (!c.tree) return ERROR_REGISTRY_IO_FAILED;
        r = applyChange(c, change, changed);
        c.dirty = c.dirty || changed;
        return r;
    }
    UniqueFd lockFd;
    if ((r = exclusiveLock(*paths, lockFd)) != ERROR_SUCCESS) return r;
    if ((r = refresh(hive, *paths, c)) != ERROR_SUCCESS) return r;
    r = applyChange(c, change, changed);
    if (r != ERROR_SUCCESS) {
        if (changed) drop(c);
        return r;
    }
    if (!changed) return ERROR_SUCCESS;
    return writeHive(hive, *paths, c, lockFd.get());
}

void startBatch() {
    g_batchOpen = true;
}

LONG finishBatch() {
    LONG result = ERROR_SUCCESS;
    for (Hive hive : {Hive::CurrentUser, Hive::LocalMachine}) {
        CachedHive& c = g_hives[index(hive)];
        if (!c.batched) continue;
        if (c.dirty && c.tree) {
            LONG r = writeHive(hive, c.batchPaths, c, c.batchLock.get());
            if (result == ERROR_SUCCESS) result = r;
        }
        c.batchLock.reset();
        c.batched = false;
        c.dirty = false;
    }
    g_batchOpen = false;
    return result;
}

}  // namespace win32::registry_detail
