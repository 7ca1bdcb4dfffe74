// MultiByteToWideChar, WideCharToMultiByte and the lead-byte tests.
#include <errno.h>
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "text_chars.h"
#include "win32/locale.h"
#include "win32/text.h"

namespace {

constexpr UINT kAnsiCodePage = 1252;
constexpr UINT kOemCodePage = 437;

// 0x80..0x9F of 1252. The five bytes that 1252 leaves undefined map to the C1 control
// characters of the same value, as Windows maps them.
constexpr char16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Returns the byte of a 1252 character; bestFit also takes the other C1 controls, which
// Windows maps to the byte of the same value.
int encode1252(char32_t c, bool bestFit) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (int i = 0; i < 32; ++i) {
        if (k1252High[i] == c) return 0x80 + i;
    }
    if (bestFit && c >= 0x80 && c <= 0x9F) return static_cast<int>(c);
    return -1;
}

UINT realCodePage(UINT codePage) {
    switch (codePage) {
        case CP_ACP:
            return kAnsiCodePage;
        case CP_OEMCP:
            return kOemCodePage;
        case CP_MACCP:
            return 10000;
        case CP_THREAD_ACP:
            return win32::localeAnsiCodePage(GetThreadLocale());
        default:
            return codePage;
    }
}

// iconv's name of a code page; empty for code pages that these functions refuse.
std::string iconvName(UINT cp) {
    switch (cp) {
        case 1200:
        case 1201:
        case CP_SYMBOL:
            return {};
        case 10000:
            return "MACINTOSH";
        case 20127:
            return "ASCII";
        case 20866:
            return "KOI8-R";
        case 21866:
            return "KOI8-U";
        case 20932:
        case 51932:
            return "EUC-JP";
        case 51949:
            return "EUC-KR";
        case 50220:
            return "ISO-2022-JP";
        case 54936:
            return "GB18030";
        case CP_UTF7:
            return "UTF-7";
        case 874:
            return "WINDOWS-874";
        default:
            break;
    }
    char name[32];
    if (cp >= 28592 && cp <= 28606) {
        std::snprintf(name, sizeof name, "ISO-8859-%u", cp - 28590);
    } else if (cp == 437 || (cp >= 850 && cp <= 869)) {
        std::snprintf(name, sizeof name, "IBM%u", cp);
    } else {
        std::snprintf(name, sizeof name, "CP%u", cp);
    }
    return name;
}

bool isDbcsCodePage(UINT cp) {
    return cp == 932 || cp == 936 || cp == 949 || cp == 950;
}

bool leadByte(UINT cp, BYTE b) {
    if (cp == 932) return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (isDbcsCodePage(cp)) return b >= 0x81 && b <= 0xFE;
    return false;
}

// An iconv descriptor for one call; conversions are opened per call, so nothing is shared
// between threads.
class Iconv {
public:
    Iconv(const std::string& to, const std::string& from)
        : m_cd(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv() {
        if (ok()) iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

bool codePageExists(UINT cp) {
    if (cp == kAnsiCodePage || cp == 28591 || cp == CP_UTF8) return true;
    const std::string name = iconvName(cp);
    if (name.empty()) return false;
    Iconv probe("UTF-16LE", name);
    return probe.ok();
}

// Decoding by iconv. Bytes it cannot read become U+FFFD, one byte at a time.
bool decodeIconv(const std::string& from, std::string_view in, std::u16string& out, bool& invalid) {
    Iconv cd("UTF-16LE", from);
    if (!cd.ok()) return false;
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char16_t buffer[256];
    auto take = [&](char* dst) {
        out.append(buffer, static_cast<std::size_t>(reinterpret_cast<char16_t*>(dst) - buffer));
    };
    while (srcLeft > 0) {
        char* dst = reinterpret_cast<char*>(buffer);
        std::size_t dstLeft = sizeof buffer;
        const std::size_t r = iconv(cd.get(), &src, &srcLeft, &dst, &dstLeft);
        const int err = errno;
        take(dst);
        if (r != static_cast<std::size_t>(-1) || err == E2BIG) continue;
        if (err != EILSEQ && err != EINVAL) return false;
        invalid = true;
        out.push_back(0xFFFD);
        ++src;
        --srcLeft;
    }
    char* dst = reinterpret_cast<char*>(buffer);
    std::size_t dstLeft = sizeof buffer;
    iconv(cd.get(), nullptr, nullptr, &dst, &dstLeft);
    take(dst);
    return true;
}

struct EncodeOptions {
    bool bestFit = true;
    std::string defaultChar = "?";
    bool usedDefault = false;
};

// A stand-in that Windows' best-fit tables would give: the base letter, or the ASCII
// form of a full-width character; 0 when there is none.
char16_t bestFitOf(char16_t c) {
    if (c >= 0xFF01 && c <= 0xFF5E) return static_cast<char16_t>(c - 0xFEE0);
    const win32::detail::Decomposed d = win32::detail::decompose(c);
    return d.base != c ? d.base : 0;
}

// Encoding by iconv, one refusal at a time: a character the code page lacks is replaced
// by its best fit or the default character.
bool encodeIconv(const std::string& to, std::u16string_view in, std::string& out,
                 EncodeOptions& opt) {
    Iconv cd(to, "UTF-16LE");
    if (!cd.ok()) return false;
    auto convert = [&cd, &out](const char16_t* units, std::size_t count,
                               std::size_t& consumed) -> int {
        char* src = reinterpret_cast<char*>(const_cast<char16_t*>(units));
        std::size_t srcLeft = count * sizeof(char16_t);
        char buffer[512];
        while (true) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const std::size_t r = iconv(cd.get(), &src, &srcLeft, &dst, &dstLeft);
            const int err = errno;
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            consumed = count - srcLeft / sizeof(char16_t);
            if (r != static_cast<std::size_t>(-1)) return 0;
            if (err != E2BIG) return err;
        }
    };
    std::size_t pos = 0;
    while (pos < in.size()) {
        std::size_t consumed = 0;
        const int err = convert(in.data() + pos, in.size() - pos, consumed);
        pos += consumed;
        if (err == 0) break;
        if (err != EILSEQ && err != EINVAL) return false;
        // The unit at pos cannot be written (a lone surrogate or a missing character).
        const char16_t c = in[pos];
        std::size_t units = 1;
        if (c >= 0xD800 && c <= 0xDBFF && pos + 1 < in.size() && in[pos + 1] >= 0xDC00 &&
            in[pos + 1] <= 0xDFFF) {
            units = 2;
        }
        bool replaced = false;
        if (opt.bestFit && units == 1) {
            const char16_t fit = bestFitOf(c);
            std::size_t one = 0;
            if (fit != 0 && convert(&fit, 1, one) == 0 && one == 1) replaced = true;
        }
        if (!replaced) {
            out += opt.defaultChar;
            opt.usedDefault = true;
        }
        pos += units;
    }
    char buffer[64];
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    iconv(cd.get(), nullptr, nullptr, &dst, &dstLeft);  // back to the initial shift state
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    return true;
}

// Single-byte code pages of our own (1252 and 28591).
void encodeOwn(UINT cp, std::u16string_view in, std::string& out, EncodeOptions& opt) {
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char16_t c = in[i];
        std::size_t units = 1;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
            in[i + 1] <= 0xDFFF) {
            units = 2;
        }
        int b = -1;
        if (units == 1) {
            b = cp == 28591 ? (c <= 0xFF ? c : -1) : encode1252(c, opt.bestFit);
            if (b < 0 && opt.bestFit) {
                const char16_t fit = bestFitOf(c);
                if (fit != 0) b = cp == 28591 ? (fit <= 0xFF ? fit : -1) : encode1252(fit, false);
            }
        }
        if (b >= 0) {
            out.push_back(static_cast<char>(b));
        } else {
            out += opt.defaultChar;
            opt.usedDefault = true;
        }
        i += units - 1;
    }
}

}  // namespace

UINT GetACP() {
    return kAnsiCodePage;
}

UINT GetOEMCP() {
    return kOemCodePage;
}

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
    if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && lpWideCharStr == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const UINT cp = realCodePage(CodePage);
    const DWORD allowed = cp == CP_UTF8 || cp == CP_UTF7
                              ? MB_ERR_INVALID_CHARS
                              : MB_PRECOMPOSED | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
    // Composite output (decomposed accents) is not offered.
    if ((dwFlags & ~allowed) != 0 || (cp == CP_UTF7 && dwFlags != 0)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const std::size_t length =
        cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<std::size_t>(cbMultiByte);
    const std::string_view in(lpMultiByteStr, length);
    std::u16string out;
    bool invalid = false;
    if (cp == kAnsiCodePage) {
        for (const char ch : in) {
            const auto b = static_cast<unsigned char>(ch);
            out.push_back(b >= 0x80 && b <= 0x9F ? k1252High[b - 0x80] : static_cast<char16_t>(b));
        }
    } else if (cp == 28591) {
        for (const char ch : in) out.push_back(static_cast<unsigned char>(ch));
    } else if (cp == CP_UTF8) {
        win32::detail::appendUtf16FromUtf8(out, in, invalid);
    } else {
        const std::string name = iconvName(cp);
        if (name.empty() || !decodeIconv(name, in, out, invalid)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    }
    if (invalid && (dwFlags & MB_ERR_INVALID_CHARS) != 0) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (out.size() > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int needed = static_cast<int>(out.size());
    if (cchWideChar == 0) return needed;
    if (cchWideChar < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpWideCharStr, out.data(), out.size() * sizeof(char16_t));
    return needed;
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                        LPBOOL lpUsedDefaultChar) {
    if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && lpMultiByteStr == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const UINT cp = realCodePage(CodePage);
    const bool unicode = cp == CP_UTF8 || cp == CP_UTF7;
    if (unicode && (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD allowed = cp == CP_UTF8   ? WC_ERR_INVALID_CHARS
                          : cp == CP_UTF7 ? 0
                                          : WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS |
                                                WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;
    if ((dwFlags & ~allowed) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const std::size_t length = cchWideChar == -1
                                   ? std::char_traits<char16_t>::length(lpWideCharStr) + 1
                                   : static_cast<std::size_t>(cchWideChar);
    const std::u16string_view in(lpWideCharStr, length);
    std::string out;
    EncodeOptions opt;
    opt.bestFit = (dwFlags & WC_NO_BEST_FIT_CHARS) == 0;
    if (lpDefaultChar != nullptr) {
        const std::size_t n = isDbcsCodePage(cp) &&
                                      leadByte(cp, static_cast<BYTE>(lpDefaultChar[0])) &&
                                      lpDefaultChar[1] != 0
                                  ? 2
                                  : 1;
        opt.defaultChar.assign(lpDefaultChar, n);
    }
    if (cp == CP_UTF8) {
        bool invalid = false;
        win32::detail::appendUtf8(out, in, invalid);
        if (invalid && (dwFlags & WC_ERR_INVALID_CHARS) != 0) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    } else if (cp == kAnsiCodePage || cp == 28591) {
        encodeOwn(cp, in, out, opt);
    } else {
        const std::string name = iconvName(cp);
        if (name.empty() || !encodeIconv(name, in, out, opt)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    }
    if (out.size() > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int needed = static_cast<int>(out.size());
    if (cbMultiByte != 0 && cbMultiByte < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = opt.usedDefault ? TRUE : FALSE;
    if (cbMultiByte == 0) return needed;
    std::memcpy(lpMultiByteStr, out.data(), out.size());
    return needed;
}

BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
    const UINT cp = realCodePage(CodePage);
    if (!codePageExists(cp)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return leadByte(cp, TestChar) ? TRUE : FALSE;
}

BOOL IsDBCSLeadByte(BYTE TestChar) {
    return leadByte(kAnsiCodePage, TestChar) ? TRUE : FALSE;
}
