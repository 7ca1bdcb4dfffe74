#include "win32/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <new>

#include "file_object.h"
#include "path.h"

using win32::detail::FileObject;
using win32::detail::findHandleAs;

namespace {

constexpr DWORD kReadAccess = GENERIC_READ | GENERIC_ALL | FILE_READ_DATA;
constexpr DWORD kWriteAccess = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA;

DWORD openErrorFor(const std::string& path, int err) {
    switch (err) {
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case EISDIR:
            return ERROR_ACCESS_DENIED;
        case ENOENT:
            return win32::detail::missingPathError(path);
        default:
            return win32::errorFromErrno(err);
    }
}

HANDLE insertFile(int fd, bool readable, bool writable, std::string deletePath) {
    std::shared_ptr<FileObject> object;
    try {
        object = std::make_shared<FileObject>(fd, readable, writable, std::move(deletePath));
    } catch (const std::bad_alloc&) {
        close(fd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    try {
        return win32::detail::insertHandle(std::move(object));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
}

std::shared_ptr<FileObject> fileFor(HANDLE handle) {
    auto file = findHandleAs<FileObject>(handle);
    if (!file) SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

// Moves a file's position; the new position or -1 with the last error set. Positions that
// would pass limit are refused without moving.
LONGLONG seek(HANDLE handle, LONGLONG distance, DWORD method, LONGLONG limit) {
    auto file = fileFor(handle);
    if (!file) return -1;
    LONGLONG origin = 0;
    if (method == FILE_CURRENT) {
        origin = lseek(file->fd(), 0, SEEK_CUR);
    } else if (method == FILE_END) {
        struct stat st;
        origin = fstat(file->fd(), &st) == 0 ? st.st_size : -1;
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (origin < 0) {
        win32::setLastErrorFromErrno();
        return -1;
    }
    if ((distance > 0 && origin > std::numeric_limits<LONGLONG>::max() - distance)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    LONGLONG target = origin + distance;
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return -1;
    }
    if (target > limit) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (lseek(file->fd(), target, SEEK_SET) < 0) {
        win32::setLastErrorFromErrno();
        return -1;
    }
    return target;
}

bool fileSize(HANDLE handle, LONGLONG& size) {
    auto file = fileFor(handle);
    if (!file) return false;
    struct stat st;
    if (fstat(file->fd(), &st) != 0) {
        win32::setLastErrorFromErrno();
        return false;
    }
    size = st.st_size;
    return true;
}

bool copyFile(const std::string& from, const std::string& to, bool failIfExists) {
    using namespace win32::detail;
    bool existed;
    OpenRequest source;
    source.read = true;
    int in = openPath(from, source, existed);
    if (in < 0) {
        SetLastError(openErrorFor(from, errno));
        return false;
    }
    struct stat inStat, outStat;
    if (fstat(in, &inStat) != 0) {
        win32::setLastErrorFromErrno();
        close(in);
        return false;
    }
    // Copying a file onto itself would truncate it before the first byte is read.
    if (stat(to.c_str(), &outStat) == 0 && outStat.st_dev == inStat.st_dev &&
        outStat.st_ino == inStat.st_ino) {
        close(in);
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    OpenRequest target;
    target.write = true;
    target.disposition = failIfExists ? Disposition::CreateNew : Disposition::CreateAlways;
    target.readOnlyWhenCreated = isReadOnlyMode(inStat.st_mode);
    int out = openPath(to, target, existed);
    if (out < 0) {
        SetLastError(openErrorFor(to, errno));
        close(in);
        return false;
    }
    bool ok = copyContents(in, out);
    int err = errno;
    if (ok) {
        // CopyFile keeps the last write time.
        struct timespec times[2] = {{0, UTIME_NOW}, inStat.st_mtim};
        futimens(out, times);
    }
    if (close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    close(in);
    if (!ok) {
        if (!existed) unlink(to.c_str());
        SetLastError(win32::errorFromErrno(err));
    }
    return ok;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE) {
    using win32::detail::Disposition;
    std::string path;
    if (!win32::detail::nativePath(fileName, path)) return INVALID_HANDLE_VALUE;

    win32::detail::OpenRequest request;
    request.read = (desiredAccess & kReadAccess) != 0;
    request.write = (desiredAccess & (kWriteAccess | FILE_APPEND_DATA)) != 0;
    request.append = (desiredAccess & FILE_APPEND_DATA) && !(desiredAccess & kWriteAccess);
    switch (creationDisposition) {
        case CREATE_NEW:
            request.disposition = Disposition::CreateNew;
            break;
        case CREATE_ALWAYS:
            request.disposition = Disposition::CreateAlways;
            break;
        case OPEN_EXISTING:
            request.disposition = Disposition::OpenExisting;
            break;
        case OPEN_ALWAYS:
            request.disposition = Disposition::OpenAlways;
            break;
        case TRUNCATE_EXISTING:
            if (!request.write) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return INVALID_HANDLE_VALUE;
            }
            request.disposition = Disposition::TruncateExisting;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
    }
    if (flagsAndAttributes & FILE_FLAG_OVERLAPPED) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    request.readOnlyWhenCreated = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    request.allowDirectory = (flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) != 0;

    bool existed = false;
    int fd = win32::detail::openPath(path, request, existed);
    if (fd < 0) {
        SetLastError(openErrorFor(path, errno));
        return INVALID_HANDLE_VALUE;
    }
    std::string deletePath;
    if (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) {
        deletePath = win32::detail::absolutePath(path);
    }
    HANDLE handle = insertFile(fd, request.read, request.write, std::move(deletePath));
    if (handle == INVALID_HANDLE_VALUE) return handle;
    bool reportExisting =
        existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
              LPOVERLAPPED overlapped) {
    if (bytesRead) *bytesRead = 0;
    if (overlapped || (!buffer && bytesToRead)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto file = fileFor(handle);
    if (!file) return FALSE;
    if (!file->readable()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::size_t done = 0;
    bool ok = win32::detail::readFully(file->fd(), buffer, bytesToRead, done);
    if (bytesRead) *bytesRead = static_cast<DWORD>(done);
    if (!ok) {
        win32::setLastErrorFromErrno();
        return FALSE;
    }
    if (done == 0 && bytesToRead > 0) {
        // The end of a pipe whose writer has gone is an error on Windows.
        struct stat st;
        if (fstat(file->fd(), &st) == 0 && S_ISFIFO(st.st_mode)) {
            SetLastError(ERROR_BROKEN_PIPE);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped) {
    if (bytesWritten) *bytesWritten = 0;
    if (overlapped || (!buffer && bytesToWrite)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto file = fileFor(handle);
    if (!file) return FALSE;
    if (!file->writable()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::size_t done = 0;
    bool ok = win32::detail::writeFully(file->fd(), buffer, bytesToWrite, done);
    if (bytesWritten) *bytesWritten = static_cast<DWORD>(done);
    if (!ok) {
        win32::setLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distanceToMove, PLONG distanceToMoveHigh, DWORD moveMethod) {
    LONGLONG distance = distanceToMove;
    LONGLONG limit = std::numeric_limits<LONGLONG>::max();
    if (distanceToMoveHigh) {
        distance = static_cast<LONGLONG>(
            (static_cast<ULONGLONG>(static_cast<DWORD>(*distanceToMoveHigh)) << 32) |
            static_cast<DWORD>(distanceToMove));
    } else {
        limit = 0xFFFFFFFELL;  // the result must fit, and not look like the error value
    }
    LONGLONG position = seek(file, distance, moveMethod, limit);
    if (position < 0) return INVALID_SET_FILE_POINTER;
    if (distanceToMoveHigh) *distanceToMoveHigh = static_cast<LONG>(position >> 32);
    DWORD low = static_cast<DWORD>(position & 0xFFFFFFFF);
    if (low == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
    return low;
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distanceToMove, PLARGE_INTEGER newFilePointer,
                      DWORD moveMethod) {
    LONGLONG position =
        seek(file, distanceToMove.QuadPart, moveMethod, std::numeric_limits<LONGLONG>::max());
    if (position < 0) return FALSE;
    if (newFilePointer) newFilePointer->QuadPart = position;
    return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh) {
    LONGLONG size;
    if (!fileSize(file, size)) return INVALID_FILE_SIZE;
    if (fileSizeHigh) *fileSizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(size) >> 32);
    DWORD low = static_cast<DWORD>(static_cast<ULONGLONG>(size) & 0xFFFFFFFF);
    if (low == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
    return low;
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    LONGLONG value;
    if (!fileSize(file, value)) return FALSE;
    size->QuadPart = value;
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
    auto file = fileFor(handle);
    if (!file) return FALSE;
    if (!file->writable()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Pipes and other streams have nothing to sync.
    if (fsync(file->fd()) != 0 && errno != EINVAL && errno != EROFS) {
        win32::setLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR fileName) {
    std::string path;
    if (!win32::detail::nativePath(fileName, path)) return FALSE;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        win32::detail::setLastErrorForPath(path);
        return FALSE;
    }
    if (S_ISDIR(st.st_mode) || win32::detail::isReadOnlyMode(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(path.c_str()) != 0) {
        win32::detail::setLastErrorForPath(path);
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
    constexpr DWORD kKnown = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED |
                             MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_WRITE_THROUGH;
    if (flags & ~kKnown) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
        SetLastError(ERROR_NOT_SUPPORTED);  // nothing here runs at the next boot
        return FALSE;
    }
    std::string from, to;
    if (!win32::detail::nativePath(existingFileName, from) ||
        !win32::detail::nativePath(newFileName, to)) {
        return FALSE;
    }
    struct stat fromStat, toStat;
    if (lstat(from.c_str(), &fromStat) != 0) {
        win32::detail::setLastErrorForPath(from);
        return FALSE;
    }
    bool targetExists = lstat(to.c_str(), &toStat) == 0;
    bool sameFile =
        targetExists && fromStat.st_dev == toStat.st_dev && fromStat.st_ino == toStat.st_ino;
    int result;
    if (flags & MOVEFILE_REPLACE_EXISTING) {
        // Windows replaces files only: never a folder, never a read-only file.
        if (targetExists && !sameFile &&
            (S_ISDIR(toStat.st_mode) || win32::detail::isReadOnlyMode(toStat.st_mode))) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        result = rename(from.c_str(), to.c_str());
    } else {
        result = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        if (result != 0 && errno == EINVAL && !sameFile) {
            // A file system without the flag: check, then rename.
            if (targetExists) {
                errno = EEXIST;
            } else {
                result = rename(from.c_str(), to.c_str());
            }
        }
    }
    if (result == 0) return TRUE;
    if (errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && !S_ISDIR(fromStat.st_mode)) {
        if (!copyFile(from, to, !(flags & MOVEFILE_REPLACE_EXISTING))) return FALSE;
        unlink(from.c_str());
        return TRUE;
    }
    switch (errno) {
        case EEXIST:
            SetLastError(ERROR_ALREADY_EXISTS);
            break;
        case EXDEV:
            SetLastError(ERROR_NOT_SAME_DEVICE);
            break;
        case EISDIR:
        case ENOTEMPTY:
            SetLastError(ERROR_ACCESS_DENIED);
            break;
        default:
            win32::detail::setLastErrorForPath(to);
            break;
    }
    return FALSE;
}

BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName) {
    return MoveFileExW(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
    std::string from, to;
    if (!win32::detail::nativePath(existingFileName, from) ||
        !win32::detail::nativePath(newFileName, to)) {
        return FALSE;
    }
    return copyFile(from, to, failIfExists != FALSE) ? TRUE : FALSE;
}

DWORD GetFileAttributesW(LPCWSTR fileName) {
    std::string path;
    if (!win32::detail::nativePath(fileName, path)) return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        win32::detail::setLastErrorForPath(path);
        return INVALID_FILE_ATTRIBUTES;
    }
    return win32::detail::attributesFromMode(st.st_mode);
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES) {
    std::string path;
    if (!win32::detail::nativePath(pathName, path)) return FALSE;
    if (mkdir(path.c_str(), 0777) != 0) {
        win32::detail::setLastErrorForPath(path);
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR pathName) {
    std::string path;
    if (!win32::detail::nativePath(pathName, path)) return FALSE;
    if (rmdir(path.c_str()) != 0) {
        switch (errno) {
            case ENOTDIR:
                SetLastError(ERROR_DIRECTORY);
                break;
            case EEXIST:
            case ENOTEMPTY:
                SetLastError(ERROR_DIR_NOT_EMPTY);
                break;
            default:
                win32::detail::setLastErrorForPath(path);
                break;
        }
        return FALSE;
    }
    return TRUE;
}
