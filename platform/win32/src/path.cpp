#include "path.h"

#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "text_chars.h"

namespace win32::detail {

namespace {

// Case folding for name comparison follows the Unicode tables of the C.UTF-8 locale; ASCII
// alone when that locale is missing.
char32_t upper(char32_t c) {
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
    if (!loc) return c;
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), loc));
}

bool isDrivePrefix(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

bool finishNativePath(std::string& out) {
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    if (out.empty() || isDrivePrefix(out)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

}  // namespace

std::u16string_view view(LPCWSTR text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

bool nativePath(LPCWSTR path, std::string& out) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!utf16ToUtf8Strict(path, out)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    return finishNativePath(out);
}

bool nativePathA(LPCSTR path, std::string& out) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    out = path;
    return finishNativePath(out);
}

std::string absolutePath(const std::string& path) {
    std::string whole;
    if (path.empty() || path[0] != '/') {
        std::vector<char> cwd(256);
        while (!getcwd(cwd.data(), cwd.size())) {
            if (errno != ERANGE) break;
            cwd.resize(cwd.size() * 2);
        }
        whole = cwd.data();
        whole += '/';
    }
    whole += path;

    std::vector<std::string_view> parts;
    std::string_view rest(whole);
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (auto part : parts) {
        out += '/';
        out += part;
    }
    if (out.empty() || (!path.empty() && path.back() == '/')) out += '/';
    return out;
}

std::string_view fileNamePart(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

DWORD missingPathError(const std::string& path) {
    std::string_view name = fileNamePart(path);
    std::string folder = path.substr(0, path.size() - name.size());
    if (folder.empty()) return ERROR_FILE_NOT_FOUND;
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                 : ERROR_PATH_NOT_FOUND;
}

DWORD setLastErrorForPath(const std::string& path) {
    int err = errno;
    DWORD error = err == ENOENT ? missingPathError(path) : errorFromErrno(err);
    SetLastError(error);
    errno = err;
    return error;
}

DWORD copyOut(std::u16string_view text, LPWSTR buffer, DWORD size) {
    if (!buffer || text.size() >= size) return static_cast<DWORD>(text.size() + 1);
    text.copy(buffer, text.size());
    buffer[text.size()] = u'\0';
    return static_cast<DWORD>(text.size());
}

bool matchesPattern(std::u32string_view pattern, std::u32string_view name) {
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == U".*" &&
        matchesPattern(pattern.substr(0, pattern.size() - 2), name)) {
        return true;
    }
    // Greedy match that backs up to the last '*' on a mismatch.
    std::size_t p = 0, n = 0, starP = std::u32string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == U'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == U'?' || upper(pattern[p]) == upper(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::u32string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*') ++p;
    return p == pattern.size();
}

FILETIME toFileTime(const struct timespec& time) {
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600LL;
    std::int64_t ticks =
        (static_cast<std::int64_t>(time.tv_sec) + kSecondsFrom1601To1970) * 10000000LL +
        time.tv_nsec / 100;
    if (ticks < 0) ticks = 0;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
    return ft;
}

}  // namespace win32::detail
