#include "vevid/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "native_path.h"
#include "win32/errors.h"

namespace vevid {

namespace {

int flockRetrying(int fd, int operation) {
    int r;
    do r = ::flock(fd, operation);
    while (r != 0 && errno == EINTR);
    return r;
}

// The locked descriptor still names the file at the path: a remover may have unlinked or
// replaced it between our open and our lock, and a lock on an orphan protects nothing.
bool stillAtPath(int fd, const std::string& path) {
    struct stat held, named;
    if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

int openForLock(const std::string& path, bool create) {
    // O_NOFOLLOW: a planted symbolic link must not make us create or lock some other file;
    // O_NONBLOCK: a planted FIFO must not hang the open.
    const int common = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(path.c_str(), O_RDWR | common | (create ? O_CREAT : 0), 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        // A lock needs no write access; a read-only lock file still serves.
        fd = ::open(path.c_str(), O_RDONLY | common);
    }
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EACCES;  // only a plain file serves as a lock file
        return -1;
    }
    return fd;
}

}  // namespace

SFileLock::SFileLock(const SWCharString& path, int lockType, int waitMode, bool createIfMissing)
    : m_path(path), m_lockType(lockType), m_waitMode(waitMode), m_create(createIfMissing) {}

SFileLock::~SFileLock() {
    unlock();
}

bool SFileLock::lock() {
    if (m_fd >= 0) return true;
    if (m_path.isEmpty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::string path = detail::nativePath(m_path);
    const int operation =
        (m_lockType == kShared ? LOCK_SH : LOCK_EX) | (m_waitMode == kWait ? 0 : LOCK_NB);
    // A few rounds suffice: each retry means another process removed the file just now.
    for (int round = 0; round < 16; ++round) {
        const int fd = openForLock(path, m_create);
        if (fd < 0) {
            win32::setLastErrorFromErrno();
            return false;
        }
        if (flockRetrying(fd, operation) != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK)
                SetLastError(ERROR_LOCK_VIOLATION);
            else
                SetLastError(win32::errorFromErrno(err));
            return false;
        }
        if (stillAtPath(fd, path)) {
            m_fd = fd;
            return true;
        }
        ::close(fd);
    }
    SetLastError(ERROR_SHARING_VIOLATION);
    return false;
}

void SFileLock::unlock() {
    if (m_fd < 0) return;
    // Closing the only descriptor of the open file releases the lock.
    ::close(m_fd);
    m_fd = -1;
}

bool removeFileIfUnlocked(const SWCharString& path) {
    if (path.isEmpty()) return false;
    const std::string native = detail::nativePath(path);
    const int fd = openForLock(native, false);
    if (fd < 0) return false;
    bool removed = false;
    if (flockRetrying(fd, LOCK_EX | LOCK_NB) == 0 && stillAtPath(fd, native))
        removed = ::unlink(native.c_str()) == 0;
    ::close(fd);
    return removed;
}

}  // namespace vevid
