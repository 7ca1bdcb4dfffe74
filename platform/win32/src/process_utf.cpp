#include "process_utf.h"

#include <algorithm>
#include <climits>

#include "win32/text.h"

namespace win32::detail::hosttext {

namespace {

// What GetACP answers on this platform.
constexpr UINT kAnsiCodePage = 1252;
// The code-page functions count in int; longer texts go in pieces.
constexpr std::size_t kMaxPiece = INT_MAX;

}  // namespace

std::string ansiToUtf8(std::string_view in) {
    // One UTF-16 unit a byte, so a piece may end anywhere.
    std::u16string wide(in.size(), u'\0');
    std::size_t done = 0;
    while (done < in.size()) {
        const int n = static_cast<int>(std::min(in.size() - done, kMaxPiece));
        const int written =
            MultiByteToWideChar(kAnsiCodePage, 0, in.data() + done, n, wide.data() + done, n);
        if (written != n) break;  // not for a single-byte code page
        done += static_cast<std::size_t>(n);
    }
    wide.resize(done);
    return toUtf8(wide);
}

std::string utf8ToAnsi(std::string_view in) {
    const std::u16string wide = fromUtf8(in);
    // At most one byte a unit: a pair becomes one '?'.
    std::string out(wide.size(), '\0');
    std::size_t done = 0, size = 0;
    while (done < wide.size()) {
        std::size_t n = std::min(wide.size() - done, kMaxPiece);
        const char16_t last = wide[done + n - 1];
        if (done + n < wide.size() && last >= 0xD800 && last <= 0xDBFF) --n;  // keep pairs whole
        const int written = WideCharToMultiByte(
            kAnsiCodePage, WC_NO_BEST_FIT_CHARS, wide.data() + done, static_cast<int>(n),
            out.data() + size, static_cast<int>(std::min(out.size() - size, kMaxPiece)), "?",
            nullptr);
        if (written <= 0) break;  // not for a single-byte code page
        done += n;
        size += static_cast<std::size_t>(written);
    }
    out.resize(size);
    return out;
}

}  // namespace win32::detail::hosttext
