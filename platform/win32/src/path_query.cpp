// The path queries of the file API: temporary folder, short and full forms, current folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "path.h"
#include "win32/file.h"
#include "win32/text.h"

DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = win32::detail::absolutePath(tmp && *tmp ? tmp : "/tmp");
    if (folder.back() != '/') folder += '/';
    return win32::detail::copyOut(win32::fromUtf8(folder), buffer, bufferLength);
}

DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD bufferLength) {
    std::string path;
    if (!win32::detail::nativePath(longPath, path)) return 0;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        win32::detail::setLastErrorForPath(path);
        return 0;
    }
    // Taken from the caller's text before anything is written: the two buffers may be one.
    std::u16string result(longPath);
    for (char16_t& c : result) {
        if (c == u'\\') c = u'/';
    }
    return win32::detail::copyOut(result, shortPath, bufferLength);
}

DWORD GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart) {
    if (filePart) *filePart = nullptr;
    if (fileName && !*fileName) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::string path;
    if (!win32::detail::nativePath(fileName, path)) return 0;
    std::u16string full = win32::fromUtf8(win32::detail::absolutePath(path));
    DWORD result = win32::detail::copyOut(full, buffer, bufferLength);
    if (filePart && result < bufferLength && full.back() != u'/') {
        *filePart = buffer + full.rfind(u'/') + 1;
    }
    return result;
}

DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer) {
    std::vector<char> cwd(256);
    while (!getcwd(cwd.data(), cwd.size())) {
        if (errno != ERANGE) {
            win32::setLastErrorFromErrno();
            return 0;
        }
        cwd.resize(cwd.size() * 2);
    }
    return win32::detail::copyOut(win32::fromUtf8(cwd.data()), buffer, bufferLength);
}

BOOL SetCurrentDirectoryW(LPCWSTR pathName) {
    std::string path;
    if (!win32::detail::nativePath(pathName, path)) return FALSE;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    if (chdir(path.c_str()) != 0) {
        win32::detail::setLastErrorForPath(path);
        return FALSE;
    }
    return TRUE;
}
