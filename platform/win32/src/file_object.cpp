#include "file_object.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "win32/file.h"

namespace win32::detail {

FileObject::FileObject(int fd, bool readable, bool writable, std::string deletePath)
    : m_fd(fd), m_readable(readable), m_writable(writable), m_deletePath(std::move(deletePath)) {}

FileObject::~FileObject() {
    if (!m_deletePath.empty()) unlink(m_deletePath.c_str());
    if (m_fd >= 0) close(m_fd);
}

bool isReadOnlyMode(mode_t mode) {
    return S_ISREG(mode) && !(mode & S_IWUSR);
}

DWORD attributesFromMode(mode_t mode) {
    if (S_ISDIR(mode)) return FILE_ATTRIBUTE_DIRECTORY;
    return isReadOnlyMode(mode) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

int openPath(const std::string& path, const OpenRequest& request, bool& existed) {
    existed = false;
    int flags = O_CLOEXEC | O_NOCTTY;
    if (request.read && request.write) {
        flags |= O_RDWR;
    } else if (request.write) {
        flags |= O_WRONLY;
    } else {
        flags |= O_RDONLY;
    }
    if (request.append) flags |= O_APPEND;
    bool truncate = request.disposition == Disposition::CreateAlways ||
                    request.disposition == Disposition::TruncateExisting;
    if (truncate) flags |= O_TRUNC;
    mode_t mode = request.readOnlyWhenCreated ? 0444 : 0666;

    // Root may write anything; the read-only attribute must still hold, so it is checked
    // before the open can truncate.
    if ((request.write || truncate) && request.disposition != Disposition::CreateNew) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && isReadOnlyMode(st.st_mode)) {
            errno = EACCES;
            return -1;
        }
    }

    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        switch (request.disposition) {
            case Disposition::CreateNew:
                fd = open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
                if (fd < 0) return -1;
                break;
            case Disposition::CreateAlways:
            case Disposition::OpenAlways:
                fd = open(path.c_str(), (flags & ~O_TRUNC) | O_CREAT | O_EXCL, mode);
                if (fd >= 0) break;
                if (errno != EEXIST) return -1;
                fd = open(path.c_str(), flags);
                if (fd >= 0) {
                    existed = true;
                } else if (errno != ENOENT) {
                    return -1;  // ENOENT: removed in between, try again
                }
                break;
            case Disposition::OpenExisting:
            case Disposition::TruncateExisting:
                fd = open(path.c_str(), flags);
                if (fd < 0) return -1;
                existed = true;
                break;
        }
    }
    if (fd < 0) return -1;

    struct stat st;
    if (fstat(fd, &st) != 0) {
        int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    if (S_ISDIR(st.st_mode) && !request.allowDirectory) {
        close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

bool readFully(int fd, void* buffer, std::size_t count, std::size_t& done) {
    done = 0;
    struct stat st;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = read(fd, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
        if (!regular) break;  // a pipe gives what it has, as ReadFile does
    }
    return true;
}

bool writeFully(int fd, const void* buffer, std::size_t count, std::size_t& done) {
    done = 0;
    // A write to a pipe whose reader is gone must fail with EPIPE, as on Windows, rather than
    // end the process: SIGPIPE is held back for this thread and a signal raised by this write
    // is taken out again.
    struct stat st;
    bool pipeLike = fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
    sigset_t pipeSet, oldSet;
    bool wasPending = false;
    if (pipeLike) {
        sigemptyset(&pipeSet);
        sigaddset(&pipeSet, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
    }
    const auto* in = static_cast<const char*>(buffer);
    bool ok = true;
    while (done < count) {
        ssize_t n = write(fd, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (pipeLike) {
        int err = errno;
        if (!ok && err == EPIPE && !wasPending) {
            struct timespec zero = {0, 0};
            sigtimedwait(&pipeSet, nullptr, &zero);
        }
        pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
        errno = err;
    }
    return ok;
}

bool copyContents(int from, int to) {
    char buffer[65536];
    for (;;) {
        ssize_t n = read(from, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        std::size_t written;
        if (!writeFully(to, buffer, static_cast<std::size_t>(n), written)) return false;
    }
}

}  // namespace win32::detail
