#include "vevid/file_system.h"

#include <sys/stat.h>

#include <memory>

#include "native_path.h"
#include "win32/errors.h"
#include "win32/file.h"

namespace vevid {

namespace {

bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The attributes of a path; INVALID_FILE_ATTRIBUTES when nothing is there. With `strict` any
// other failure throws, otherwise it counts as nothing there.
DWORD attributes(const SWCharString& path, bool strict) {
    if (path.isEmpty()) return INVALID_FILE_ATTRIBUTES;
    const DWORD a = GetFileAttributesW(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES && strict) {
        const DWORD error = GetLastError();
        if (!isMissing(error)) throw SFileException(path, error, "look at");
    }
    return a;
}

}  // namespace

bool fileExists(const SWCharString& path) {
    return attributes(path, false) != INVALID_FILE_ATTRIBUTES;
}

bool isDirectory(const SWCharString& path) {
    const DWORD a = attributes(path, true);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool isFile(const SWCharString& path) {
    const DWORD a = attributes(path, false);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool isOwnerExecutable(const SWCharString& path) {
    // The Win32 surface has no notion of execute rights; ask the system.
    const std::string native = detail::nativePath(path);
    struct stat st;
    return !native.empty() && ::stat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
           (st.st_mode & S_IXUSR);
}

std::vector<SWCharString> listDirectory(const SWCharString& directory,
                                        const SWCharString& pattern) {
    SWCharString search = directory;
    if (!search.isEmpty() && !search.endsWith(u"\\") && !search.endsWith(u"/")) search += u'\\';
    search += pattern;
    std::vector<SWCharString> names;
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(search.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // The folder is there and nothing in it matches.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return names;
        throw SFileException(directory, error, "list");
    }
    std::unique_ptr<void, BOOL (*)(HANDLE)> closer(find, FindClose);
    do {
        const SWCharString name(data.cFileName);
        if (name != u"." && name != u"..") names.push_back(name);
    } while (FindNextFileW(find, &data));
    const DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES) throw SFileException(directory, error, "list");
    return names;
}

SWCharString getTempDirectory() {
    std::u16string buffer(MAX_PATH + 1, u'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD n = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (n == 0) break;
        if (n < buffer.size()) {
            buffer.resize(n);
            return SWCharString(std::move(buffer));
        }
        buffer.assign(n, u'\0');
    }
    return SWCharString(u"/tmp/");
}

void splitPath(const SWCharString& path, SWCharString& directory, SWCharString& fileName,
               char16_t separator) {
    const SWCharString::size_type at = path.rfind(separator);
    if (at == SWCharString::npos) {
        directory.clear();
        fileName = path;
        return;
    }
    SWCharString dir = path.left(at + 1);
    fileName = path.mid(at + 1);
    directory = std::move(dir);
}

SWCharString parentDirectory(const SWCharString& path) {
    SWCharString p = path;
    const SWCharString separators(u"\\/");
    // A trailing separator ends the folder's own name, not its parent's.
    while (p.length() > 1 && separators.find(p[p.length() - 1]) != SWCharString::npos)
        p.truncate(p.length() - 1);
    const SWCharString::size_type at = p.findLastOf(separators);
    if (at == SWCharString::npos) return {};
    SWCharString::size_type end = at;
    while (end > 0 && separators.find(p[end - 1]) != SWCharString::npos) --end;
    if (end == 0) return p.left(1);                        // "/x" gives "/"
    if (end == 2 && p[1] == u':') return p.left(end + 1);  // "C:\x" gives "C:\"
    return p.left(end);
}

}  // namespace vevid
