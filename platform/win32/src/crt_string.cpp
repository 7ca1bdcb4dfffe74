// Narrow string functions of the C run-time.
#include "win32/crt_string.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "win32/text.h"

namespace {

unsigned char lowerAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool copyPart(char* out, std::size_t size, std::string_view part) {
    if (out == nullptr) return true;
    if (part.size() + 1 > size) return false;
    if (!part.empty()) std::memcpy(out, part.data(), part.size());
    out[part.size()] = 0;
    return true;
}

void clearPart(char* out, std::size_t size) {
    if (out != nullptr && size > 0) out[0] = 0;
}

}  // namespace

int _stricmp(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) {
        errno = EINVAL;
        return _NLSCMPERROR;
    }
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        const int cx = lowerAscii(*x);
        const int cy = lowerAscii(*y);
        if (cx != cy || cx == 0) return cx - cy;
    }
}

errno_t _splitpath_s(const char* path, char* drive, std::size_t driveSize, char* dir,
                     std::size_t dirSize, char* fname, std::size_t fnameSize, char* ext,
                     std::size_t extSize) {
    auto clearAll = [&] {
        clearPart(drive, driveSize);
        clearPart(dir, dirSize);
        clearPart(fname, fnameSize);
        clearPart(ext, extSize);
    };
    if (path == nullptr || (drive == nullptr) != (driveSize == 0) ||
        (dir == nullptr) != (dirSize == 0) || (fname == nullptr) != (fnameSize == 0) ||
        (ext == nullptr) != (extSize == 0)) {
        clearAll();
        errno = EINVAL;
        return EINVAL;
    }
    const std::string_view p(path);
    const std::size_t sep = p.find_last_of("\\/");
    const std::size_t nameStart = sep == std::string_view::npos ? 0 : sep + 1;
    const std::string_view rest = p.substr(nameStart);
    const std::size_t dot = rest.rfind('.');
    const std::string_view name = dot == std::string_view::npos ? rest : rest.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : rest.substr(dot);
    if (!copyPart(drive, driveSize, {}) || !copyPart(dir, dirSize, p.substr(0, nameStart)) ||
        !copyPart(fname, fnameSize, name) || !copyPart(ext, extSize, extension)) {
        clearAll();
        errno = ERANGE;
        return ERANGE;
    }
    return 0;
}

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
    _splitpath_s(path, drive, drive ? _MAX_DRIVE : 0, dir, dir ? _MAX_DIR : 0, fname,
                 fname ? _MAX_FNAME : 0, ext, ext ? _MAX_EXT : 0);
}

std::size_t mbstowcs(char16_t* dest, const char* src, std::size_t count) {
    if (src == nullptr) {
        errno = EINVAL;
        return static_cast<std::size_t>(-1);
    }
    const int length = static_cast<int>(std::strlen(src));
    std::u16string wide;
    if (length > 0) {
        const int needed = MultiByteToWideChar(CP_ACP, 0, src, length, nullptr, 0);
        if (needed <= 0) {
            errno = EILSEQ;
            return static_cast<std::size_t>(-1);
        }
        wide.resize(static_cast<std::size_t>(needed));
        MultiByteToWideChar(CP_ACP, 0, src, length, wide.data(), needed);
    }
    if (dest == nullptr) return wide.size();
    const std::size_t n = wide.size() < count ? wide.size() : count;
    std::memcpy(dest, wide.data(), n * sizeof(char16_t));
    if (n < count) dest[n] = 0;
    return n;
}
