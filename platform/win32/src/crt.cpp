#include "win32/crt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "file_object.h"
#include "path.h"
#include "win32/file.h"

namespace {

constexpr LONG kLongMax = 0x7FFFFFFF;

// The errno the run-time gives for the condition behind a system errno.
int crtErrno(int err) {
    switch (err) {
        case EISDIR:
        case EPERM:
        case EROFS:
        case ETXTBSY:
            return EACCES;
        case ENOTDIR:
        case ELOOP:
            return ENOENT;
        default:
            return err;
    }
}

int fail(int err) {
    errno = err;
    return -1;
}

// A path argument of the run-time: a path the system cannot name does not exist.
bool crtPath(const char16_t* path, std::string& out) {
    if (!path) {
        errno = EINVAL;
        return false;
    }
    if (!win32::detail::nativePath(path, out)) {
        errno = ENOENT;
        return false;
    }
    return true;
}

// The run-time keeps 0, 1 and 2 for the standard streams, and callers treat a descriptor of
// 0 as a failure.
int aboveStandardStreams(int fd) {
    if (fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int err = errno;
    close(fd);
    errno = err;
    return moved;
}

int openWith(const std::string& path, const win32::detail::OpenRequest& request) {
    bool existed;
    int fd = win32::detail::openPath(path, request, existed);
    if (fd < 0) return fail(crtErrno(errno));
    fd = aboveStandardStreams(fd);
    if (fd < 0) return fail(crtErrno(errno));
    return fd;
}

__time64_t toTime(const FILETIME& time) {
    ULONGLONG ticks = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    if (ticks == 0) return -1;
    return static_cast<__time64_t>(ticks / 10000000ULL) - 11644473600LL;
}

void toFindData(const WIN32_FIND_DATAW& data, _wfinddata64i32_t& info) {
    info.attrib =
        data.dwFileAttributes == FILE_ATTRIBUTE_NORMAL ? _A_NORMAL : data.dwFileAttributes;
    info.time_create = toTime(data.ftCreationTime);
    info.time_access = toTime(data.ftLastAccessTime);
    info.time_write = toTime(data.ftLastWriteTime);
    info.size = data.nFileSizeLow;
    static_assert(sizeof info.name == sizeof data.cFileName);
    for (std::size_t i = 0; i < MAX_PATH; ++i) info.name[i] = data.cFileName[i];
}

int findErrno(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_NO_MORE_FILES:
            return ENOENT;
        case ERROR_NOT_ENOUGH_MEMORY:
            return ENOMEM;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        default:
            return EINVAL;
    }
}

}  // namespace

int _wopen(const char16_t* filename, int oflag, int pmode) {
    using win32::detail::Disposition;
    constexpr int kKnown = _O_WRONLY | _O_RDWR | _O_APPEND | _O_RANDOM | _O_SEQUENTIAL |
                           _O_NOINHERIT | _O_CREAT | _O_TRUNC | _O_EXCL | _O_TEXT | _O_BINARY;
    int access = oflag & (_O_WRONLY | _O_RDWR);
    if ((oflag & ~kKnown) || access == (_O_WRONLY | _O_RDWR) ||
        ((oflag & _O_TEXT) && (oflag & _O_BINARY))) {
        return fail(EINVAL);
    }
    std::string path;
    if (!crtPath(filename, path)) return -1;

    win32::detail::OpenRequest request;
    request.read = access != _O_WRONLY;
    request.write = access != _O_RDONLY;
    request.append = (oflag & _O_APPEND) != 0;
    request.readOnlyWhenCreated = !(pmode & _S_IWRITE);
    bool create = oflag & _O_CREAT, truncate = oflag & _O_TRUNC;
    if (create && (oflag & _O_EXCL)) {
        request.disposition = Disposition::CreateNew;
    } else if (create) {
        request.disposition = truncate ? Disposition::CreateAlways : Disposition::OpenAlways;
    } else if (truncate) {
        if (!request.write) return fail(EINVAL);
        request.disposition = Disposition::TruncateExisting;
    } else {
        request.disposition = Disposition::OpenExisting;
    }
    return openWith(path, request);
}

int _read(int fd, void* buffer, unsigned int count) {
    if (count > INT_MAX || (!buffer && count)) return fail(EINVAL);
    std::size_t done;
    if (!win32::detail::readFully(fd, buffer, count, done)) return fail(crtErrno(errno));
    return static_cast<int>(done);
}

int _write(int fd, const void* buffer, unsigned int count) {
    if (count > INT_MAX || (!buffer && count)) return fail(EINVAL);
    std::size_t done;
    if (!win32::detail::writeFully(fd, buffer, count, done)) return fail(crtErrno(errno));
    return static_cast<int>(done);
}

int _close(int fd) {
    // After EINTR the descriptor is closed all the same on Linux.
    if (close(fd) != 0 && errno != EINTR) return fail(crtErrno(errno));
    return 0;
}

LONG _lseek(int fd, LONG offset, int origin) {
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) return fail(EINVAL);
    off_t before = lseek(fd, 0, SEEK_CUR);
    if (before < 0) return fail(crtErrno(errno));
    off_t position = lseek(fd, offset, origin);
    if (position < 0) return fail(crtErrno(errno));
    if (position > kLongMax) {
        lseek(fd, before, SEEK_SET);  // the position must fit the result
        return fail(EINVAL);
    }
    return static_cast<LONG>(position);
}

LONG _filelength(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return fail(crtErrno(errno));
    if (st.st_size > kLongMax) return fail(EINVAL);
    return static_cast<LONG>(st.st_size);
}

int _wremove(const char16_t* path) {
    std::string native;
    if (!crtPath(path, native)) return -1;
    struct stat st;
    if (lstat(native.c_str(), &st) != 0) return fail(crtErrno(errno));
    if (S_ISDIR(st.st_mode) || win32::detail::isReadOnlyMode(st.st_mode)) return fail(EACCES);
    if (unlink(native.c_str()) != 0) return fail(crtErrno(errno));
    return 0;
}

int _wunlink(const char16_t* path) {
    return _wremove(path);
}

int _waccess(const char16_t* path, int mode) {
    if (mode & ~6) return fail(EINVAL);
    std::string native;
    if (!crtPath(path, native)) return -1;
    struct stat st;
    if (stat(native.c_str(), &st) != 0) return fail(crtErrno(errno));
    if (S_ISDIR(st.st_mode)) return 0;  // the run-time reports folders as existing only
    if ((mode & 2) && win32::detail::isReadOnlyMode(st.st_mode)) return fail(EACCES);
    int wanted = ((mode & 2) ? W_OK : 0) | ((mode & 4) ? R_OK : 0);
    if (wanted && access(native.c_str(), wanted) != 0) return fail(crtErrno(errno));
    return 0;
}

FILE* _wfopen(const char16_t* filename, const char16_t* mode) {
    using win32::detail::Disposition;
    if (!mode || !*mode) {
        errno = EINVAL;
        return nullptr;
    }
    win32::detail::OpenRequest request;
    const char* streamMode;
    bool update = false, exclusive = false;
    for (const char16_t* m = mode + 1; *m; ++m) {
        switch (*m) {
            case u'+':
                update = true;
                break;
            case u'b':
            case u't':
                break;
            case u'x':
                exclusive = true;
                break;
            default:
                errno = EINVAL;
                return nullptr;
        }
    }
    switch (mode[0]) {
        case u'r':
            request.read = true;
            request.write = update;
            request.disposition = Disposition::OpenExisting;
            streamMode = update ? "r+" : "r";
            break;
        case u'w':
            request.write = true;
            request.read = update;
            request.disposition = exclusive ? Disposition::CreateNew : Disposition::CreateAlways;
            streamMode = update ? "w+" : "w";
            break;
        case u'a':
            request.write = true;
            request.read = update;
            request.append = true;
            request.disposition = Disposition::OpenAlways;
            streamMode = update ? "a+" : "a";
            break;
        default:
            errno = EINVAL;
            return nullptr;
    }
    if (exclusive && mode[0] != u'w') {
        errno = EINVAL;
        return nullptr;
    }
    std::string path;
    if (!crtPath(filename, path)) return nullptr;
    int fd = openWith(path, request);
    if (fd < 0) return nullptr;
    FILE* stream = fdopen(fd, streamMode);
    if (!stream) {
        int err = errno;
        close(fd);
        errno = err;
    }
    return stream;
}

std::intptr_t _wfindfirst64i32(const char16_t* filespec, struct _wfinddata64i32_t* fileinfo) {
    if (!filespec || !fileinfo) return fail(EINVAL);
    WIN32_FIND_DATAW data;
    HANDLE handle = FindFirstFileW(filespec, &data);
    if (handle == INVALID_HANDLE_VALUE) return fail(findErrno(GetLastError()));
    toFindData(data, *fileinfo);
    return reinterpret_cast<std::intptr_t>(handle);
}

int _wfindnext64i32(std::intptr_t handle, struct _wfinddata64i32_t* fileinfo) {
    if (!fileinfo) return fail(EINVAL);
    WIN32_FIND_DATAW data;
    if (!FindNextFileW(reinterpret_cast<HANDLE>(handle), &data)) {
        return fail(GetLastError() == ERROR_NO_MORE_FILES ? ENOENT : EINVAL);
    }
    toFindData(data, *fileinfo);
    return 0;
}

int _findclose(std::intptr_t handle) {
    if (!FindClose(reinterpret_cast<HANDLE>(handle))) return fail(ENOENT);
    return 0;
}
