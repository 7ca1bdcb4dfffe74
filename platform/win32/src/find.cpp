// Folder listings by pattern. The matching names are read at FindFirstFileW, so that no
// descriptor stays open between the calls.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "file_object.h"
#include "kernel_object.h"
#include "path.h"
#include "text_chars.h"
#include "win32/file.h"
#include "win32/text.h"

namespace {

struct FoundEntry {
    std::u16string name;
    DWORD attributes = 0;
    ULONGLONG size = 0;
    FILETIME created{}, accessed{}, written{};
};

class FindObject : public win32::detail::KernelObject {
public:
    explicit FindObject(std::vector<FoundEntry> entries) : m_entries(std::move(entries)) {}

    // The next entry into data; false when the listing is done.
    bool next(WIN32_FIND_DATAW& data) {
        std::lock_guard lock(m_mutex);
        if (m_next >= m_entries.size()) return false;
        fill(m_entries[m_next++], data);
        return true;
    }

private:
    static void fill(const FoundEntry& entry, WIN32_FIND_DATAW& data) {
        std::memset(&data, 0, sizeof data);
        data.dwFileAttributes = entry.attributes;
        data.ftCreationTime = entry.created;
        data.ftLastAccessTime = entry.accessed;
        data.ftLastWriteTime = entry.written;
        data.nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(entry.size & 0xFFFFFFFF);
        entry.name.copy(data.cFileName, MAX_PATH - 1);
    }

    std::mutex m_mutex;
    std::vector<FoundEntry> m_entries;
    std::size_t m_next = 0;
};

bool describe(int folder, const char* name, FoundEntry& entry) {
    struct statx st;
    unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    if (statx(folder, name, AT_STATX_SYNC_AS_STAT, mask, &st) != 0 &&
        statx(folder, name, AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW, mask, &st) != 0) {
        return false;  // gone since it was listed
    }
    auto time = [](const struct statx_timestamp& t) {
        struct timespec ts = {static_cast<time_t>(t.tv_sec), static_cast<long>(t.tv_nsec)};
        return win32::detail::toFileTime(ts);
    };
    entry.attributes = win32::detail::attributesFromMode(st.stx_mode);
    entry.size = S_ISDIR(st.stx_mode) ? 0 : st.stx_size;
    entry.accessed = time(st.stx_atime);
    entry.written = time(st.stx_mtime);
    entry.created = (st.stx_mask & STATX_BTIME) ? time(st.stx_btime) : entry.written;
    return true;
}

// The matching entries in the order Windows gives them for a folder: "." and ".." first.
DWORD listMatches(const std::string& pattern, std::vector<FoundEntry>& out) {
    std::size_t slash = pattern.rfind('/');
    std::string folder = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : pattern.substr(0, slash);
    std::string namePattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (namePattern.empty()) return ERROR_FILE_NOT_FOUND;
    std::u32string wanted = win32::detail::utf16ToUtf32(win32::fromUtf8(namePattern));

    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                   : win32::errorFromErrno(errno);
    }
    DIR* dir = fdopendir(fd);
    if (!dir) {
        DWORD error = win32::errorFromErrno(errno);
        close(fd);
        return error;
    }
    while (dirent* e = readdir(dir)) {
        FoundEntry entry;
        entry.name = win32::fromUtf8(e->d_name);
        if (entry.name.size() >= MAX_PATH) continue;
        if (!win32::detail::matchesPattern(wanted, win32::detail::utf16ToUtf32(entry.name))) {
            continue;
        }
        if (describe(fd, e->d_name, entry)) out.push_back(std::move(entry));
    }
    closedir(dir);
    if (out.empty()) return ERROR_FILE_NOT_FOUND;
    auto rank = [](const std::u16string& name) { return name == u"." ? 0 : name == u".." ? 1 : 2; };
    std::sort(out.begin(), out.end(), [&](const FoundEntry& a, const FoundEntry& b) {
        int ra = rank(a.name), rb = rank(b.name);
        return ra != rb ? ra < rb : a.name < b.name;
    });
    return ERROR_SUCCESS;
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findFileData) {
    if (!findFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string pattern;
    if (!win32::detail::nativePath(fileName, pattern)) return INVALID_HANDLE_VALUE;
    try {
        std::vector<FoundEntry> entries;
        DWORD error = listMatches(pattern, entries);
        if (error != ERROR_SUCCESS) {
            SetLastError(error);
            return INVALID_HANDLE_VALUE;
        }
        auto object = std::make_shared<FindObject>(std::move(entries));
        object->next(*findFileData);
        return win32::detail::insertHandle(std::move(object));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
}

BOOL FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findFileData) {
    if (!findFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto object = win32::detail::findHandleAs<FindObject>(findFile);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!object->next(*findFileData)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE findFile) {
    if (!win32::detail::findHandleAs<FindObject>(findFile) ||
        !win32::detail::removeHandle(findFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
