// Case mapping, character classes and letter decomposition over UTF-16 code units.
#include "text_chars.h"

#include <algorithm>
#include <iterator>

#include "win32/text.h"

namespace win32 {
namespace {

constexpr bool in(char16_t c, char16_t lo, char16_t hi) {
    return c >= lo && c <= hi;
}
constexpr bool even(char16_t c) {
    return (c & 1) == 0;
}

}  // namespace

char16_t toLower(char16_t c) {
    if (c < 0x80) return in(c, u'A', u'Z') ? static_cast<char16_t>(c + 32) : c;
    if (c < 0x100) return in(c, 0xC0, 0xDE) && c != 0xD7 ? static_cast<char16_t>(c + 32) : c;
    if (c < 0x180) {
        if (c == 0x130) return u'i';
        if (c == 0x178) return 0xFF;
        if ((in(c, 0x100, 0x137) || in(c, 0x14A, 0x177)) && even(c)) return c + 1;
        if ((in(c, 0x139, 0x148) || in(c, 0x179, 0x17E)) && !even(c)) return c + 1;
        return c;
    }
    if (c < 0x250) {
        switch (c) {
            case 0x187:
            case 0x18B:
            case 0x191:
            case 0x198:
            case 0x1A7:
            case 0x1AC:
            case 0x1AF:
            case 0x1B3:
            case 0x1B5:
            case 0x1B8:
            case 0x1BC:
            case 0x1F4:
                return c + 1;
            case 0x1C4:
            case 0x1C7:
            case 0x1CA:
            case 0x1F1:
                return c + 2;
            case 0x1C5:
            case 0x1C8:
            case 0x1CB:
            case 0x1F2:
                return c + 1;
            default:
                break;
        }
        if ((in(c, 0x182, 0x185) || in(c, 0x1A0, 0x1A5) || in(c, 0x1DE, 0x1EF) ||
             in(c, 0x1F8, 0x21F) || in(c, 0x222, 0x233)) &&
            even(c)) {
            return c + 1;
        }
        if (in(c, 0x1CD, 0x1DC) && !even(c)) return c + 1;
        return c;
    }
    if (c < 0x400) {
        if (c == 0x386) return 0x3AC;
        if (c == 0x38C) return 0x3CC;
        if (in(c, 0x388, 0x38A)) return c + 37;
        if (in(c, 0x38E, 0x38F)) return c + 63;
        if (in(c, 0x391, 0x3A1) || in(c, 0x3A3, 0x3AB)) return c + 32;
        if (in(c, 0x3D8, 0x3EF) && even(c)) return c + 1;
        return c;
    }
    if (c < 0x530) {
        if (in(c, 0x400, 0x40F)) return c + 80;
        if (in(c, 0x410, 0x42F)) return c + 32;
        if (c == 0x4C0) return 0x4CF;
        if ((in(c, 0x460, 0x481) || in(c, 0x48A, 0x4BF) || in(c, 0x4D0, 0x52F)) && even(c)) {
            return c + 1;
        }
        if (in(c, 0x4C1, 0x4CE) && !even(c)) return c + 1;
        return c;
    }
    if (in(c, 0x531, 0x556)) return c + 48;
    if ((in(c, 0x1E00, 0x1E95) || in(c, 0x1EA0, 0x1EFF)) && even(c)) return c + 1;
    if (in(c, 0x2160, 0x216F)) return c + 16;
    if (in(c, 0x24B6, 0x24CF)) return c + 26;
    if (in(c, 0xFF21, 0xFF3A)) return c + 32;
    return c;
}

char16_t toUpper(char16_t c) {
    if (c < 0x80) return in(c, u'a', u'z') ? static_cast<char16_t>(c - 32) : c;
    if (c < 0x100) {
        if (c == 0xFF) return 0x178;
        return in(c, 0xE0, 0xFE) && c != 0xF7 ? static_cast<char16_t>(c - 32) : c;
    }
    if (c < 0x180) {
        if (c == 0x131) return u'I';
        if ((in(c, 0x101, 0x137) || in(c, 0x14B, 0x177)) && !even(c)) return c - 1;
        if ((in(c, 0x13A, 0x148) || in(c, 0x17A, 0x17E)) && even(c)) return c - 1;
        return c;
    }
    if (c < 0x250) {
        switch (c) {
            case 0x188:
            case 0x18C:
            case 0x192:
            case 0x199:
            case 0x1A8:
            case 0x1AD:
            case 0x1B0:
            case 0x1B4:
            case 0x1B6:
            case 0x1B9:
            case 0x1BD:
            case 0x1F5:
                return c - 1;
            case 0x1C6:
            case 0x1C9:
            case 0x1CC:
            case 0x1F3:
                return c - 2;
            case 0x1C5:
            case 0x1C8:
            case 0x1CB:
            case 0x1F2:
                return c - 1;
            default:
                break;
        }
        if ((in(c, 0x183, 0x185) || in(c, 0x1A1, 0x1A5) || in(c, 0x1DF, 0x1EF) ||
             in(c, 0x1F9, 0x21F) || in(c, 0x223, 0x233)) &&
            !even(c)) {
            return c - 1;
        }
        if (in(c, 0x1CE, 0x1DC) && even(c)) return c - 1;
        return c;
    }
    if (c < 0x400) {
        if (c == 0x3AC) return 0x386;
        if (c == 0x3CC) return 0x38C;
        if (c == 0x3C2) return 0x3A3;
        if (in(c, 0x3AD, 0x3AF)) return c - 37;
        if (in(c, 0x3CD, 0x3CE)) return c - 63;
        if (in(c, 0x3B1, 0x3C1) || in(c, 0x3C3, 0x3CB)) return c - 32;
        if (in(c, 0x3D9, 0x3EF) && !even(c)) return c - 1;
        return c;
    }
    if (c < 0x530) {
        if (in(c, 0x430, 0x44F)) return c - 32;
        if (in(c, 0x450, 0x45F)) return c - 80;
        if (c == 0x4CF) return 0x4C0;
        if ((in(c, 0x461, 0x481) || in(c, 0x48B, 0x4BF) || in(c, 0x4D1, 0x52F)) && !even(c)) {
            return c - 1;
        }
        if (in(c, 0x4C2, 0x4CE) && even(c)) return c - 1;
        return c;
    }
    if (in(c, 0x561, 0x586)) return c - 48;
    if ((in(c, 0x1E01, 0x1E95) || in(c, 0x1EA1, 0x1EFF)) && !even(c)) return c - 1;
    if (in(c, 0x2170, 0x217F)) return c - 16;
    if (in(c, 0x24D0, 0x24E9)) return c - 26;
    if (in(c, 0xFF41, 0xFF5A)) return c - 32;
    return c;
}

bool isSpace(char16_t c) {
    return in(c, 0x09, 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || in(c, 0x2000, 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isDigit(char16_t c) {
    return in(c, u'0', u'9') || c == 0xB2 || c == 0xB3 || c == 0xB9 || in(c, 0x660, 0x669) ||
           in(c, 0x6F0, 0x6F9) || in(c, 0x966, 0x96F) || in(c, 0xFF10, 0xFF19);
}

bool isAlpha(char16_t c) {
    if (c < 0x80) return in(c, u'A', u'Z') || in(c, u'a', u'z');
    if (c < 0x100)
        return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
    if (c < 0x2B0) return true;
    if (in(c, 0x370, 0x3FF)) {
        return c != 0x375 && c != 0x37E && c != 0x384 && c != 0x385 && c != 0x387 && c != 0x3F6 &&
               !in(c, 0x378, 0x379) && !in(c, 0x380, 0x383) && c != 0x38B && c != 0x38D &&
               c != 0x3A2;
    }
    return in(c, 0x400, 0x482) || in(c, 0x48A, 0x52F) || in(c, 0x531, 0x556) ||
           in(c, 0x561, 0x587) || in(c, 0x5D0, 0x5EA) || in(c, 0x620, 0x64A) ||
           in(c, 0x671, 0x6D3) || in(c, 0xE01, 0xE30) || in(c, 0x1E00, 0x1FFF) ||
           in(c, 0x3041, 0x3096) || in(c, 0x30A1, 0x30FA) || in(c, 0x30FC, 0x30FF) ||
           in(c, 0x3105, 0x312F) || in(c, 0x3131, 0x318E) || in(c, 0x3400, 0x4DBF) ||
           in(c, 0x4E00, 0x9FFF) || in(c, 0xAC00, 0xD7A3) || in(c, 0xF900, 0xFAFF) ||
           in(c, 0xFF21, 0xFF3A) || in(c, 0xFF41, 0xFF5A) || in(c, 0xFF66, 0xFF9F) ||
           in(c, 0xFFA0, 0xFFDC);
}

}  // namespace win32

namespace win32::detail {
namespace {

struct Entry {
    char16_t c;
    char16_t base;
    std::uint32_t accent;
};

constexpr std::uint32_t both(std::uint32_t first, std::uint32_t second) {
    return (first << 8) | second;
}

// Lower-case letters only (upper case goes through toLower), sorted by code unit.
constexpr Entry kDecompositions[] = {
    {0xE0, u'a', kAccentGrave},
    {0xE1, u'a', kAccentAcute},
    {0xE2, u'a', kAccentCircumflex},
    {0xE3, u'a', kAccentTilde},
    {0xE4, u'a', kAccentDiaeresis},
    {0xE5, u'a', kAccentRing},
    {0xE7, u'c', kAccentCedilla},
    {0xE8, u'e', kAccentGrave},
    {0xE9, u'e', kAccentAcute},
    {0xEA, u'e', kAccentCircumflex},
    {0xEB, u'e', kAccentDiaeresis},
    {0xEC, u'i', kAccentGrave},
    {0xED, u'i', kAccentAcute},
    {0xEE, u'i', kAccentCircumflex},
    {0xEF, u'i', kAccentDiaeresis},
    {0xF0, u'd', kAccentStroke},
    {0xF1, u'n', kAccentTilde},
    {0xF2, u'o', kAccentGrave},
    {0xF3, u'o', kAccentAcute},
    {0xF4, u'o', kAccentCircumflex},
    {0xF5, u'o', kAccentTilde},
    {0xF6, u'o', kAccentDiaeresis},
    {0xF8, u'o', kAccentStroke},
    {0xF9, u'u', kAccentGrave},
    {0xFA, u'u', kAccentAcute},
    {0xFB, u'u', kAccentCircumflex},
    {0xFC, u'u', kAccentDiaeresis},
    {0xFD, u'y', kAccentAcute},
    {0xFF, u'y', kAccentDiaeresis},
    {0x101, u'a', kAccentMacron},
    {0x103, u'a', kAccentBreve},
    {0x105, u'a', kAccentOgonek},
    {0x107, u'c', kAccentAcute},
    {0x109, u'c', kAccentCircumflex},
    {0x10B, u'c', kAccentDotAbove},
    {0x10D, u'c', kAccentCaron},
    {0x10F, u'd', kAccentCaron},
    {0x111, u'd', kAccentStroke},
    {0x113, u'e', kAccentMacron},
    {0x115, u'e', kAccentBreve},
    {0x117, u'e', kAccentDotAbove},
    {0x119, u'e', kAccentOgonek},
    {0x11B, u'e', kAccentCaron},
    {0x11D, u'g', kAccentCircumflex},
    {0x11F, u'g', kAccentBreve},
    {0x121, u'g', kAccentDotAbove},
    {0x123, u'g', kAccentCedilla},
    {0x125, u'h', kAccentCircumflex},
    {0x127, u'h', kAccentStroke},
    {0x129, u'i', kAccentTilde},
    {0x12B, u'i', kAccentMacron},
    {0x12D, u'i', kAccentBreve},
    {0x12F, u'i', kAccentOgonek},
    {0x131, u'i', kAccentDotless},
    {0x135, u'j', kAccentCircumflex},
    {0x137, u'k', kAccentCedilla},
    {0x138, u'k', kAccentOther},
    {0x13A, u'l', kAccentAcute},
    {0x13C, u'l', kAccentCedilla},
    {0x13E, u'l', kAccentCaron},
    {0x140, u'l', kAccentMiddleDot},
    {0x142, u'l', kAccentStroke},
    {0x144, u'n', kAccentAcute},
    {0x146, u'n', kAccentCedilla},
    {0x148, u'n', kAccentCaron},
    {0x149, u'n', kAccentApostrophe},
    {0x14B, u'n', kAccentStroke},
    {0x14D, u'o', kAccentMacron},
    {0x14F, u'o', kAccentBreve},
    {0x151, u'o', kAccentDoubleAcute},
    {0x155, u'r', kAccentAcute},
    {0x157, u'r', kAccentCedilla},
    {0x159, u'r', kAccentCaron},
    {0x15B, u's', kAccentAcute},
    {0x15D, u's', kAccentCircumflex},
    {0x15F, u's', kAccentCedilla},
    {0x161, u's', kAccentCaron},
    {0x163, u't', kAccentCedilla},
    {0x165, u't', kAccentCaron},
    {0x167, u't', kAccentStroke},
    {0x169, u'u', kAccentTilde},
    {0x16B, u'u', kAccentMacron},
    {0x16D, u'u', kAccentBreve},
    {0x16F, u'u', kAccentRing},
    {0x171, u'u', kAccentDoubleAcute},
    {0x173, u'u', kAccentOgonek},
    {0x175, u'w', kAccentCircumflex},
    {0x177, u'y', kAccentCircumflex},
    {0x17A, u'z', kAccentAcute},
    {0x17C, u'z', kAccentDotAbove},
    {0x17E, u'z', kAccentCaron},
    {0x1CE, u'a', kAccentCaron},
    {0x1D0, u'i', kAccentCaron},
    {0x1D2, u'o', kAccentCaron},
    {0x1D4, u'u', kAccentCaron},
    {0x390, 0x3B9, both(kAccentDiaeresis, kAccentAcute)},
    {0x3AC, 0x3B1, kAccentAcute},
    {0x3AD, 0x3B5, kAccentAcute},
    {0x3AE, 0x3B7, kAccentAcute},
    {0x3AF, 0x3B9, kAccentAcute},
    {0x3B0, 0x3C5, both(kAccentDiaeresis, kAccentAcute)},
    {0x3CA, 0x3B9, kAccentDiaeresis},
    {0x3CB, 0x3C5, kAccentDiaeresis},
    {0x3CC, 0x3BF, kAccentAcute},
    {0x3CD, 0x3C5, kAccentAcute},
    {0x3CE, 0x3C9, kAccentAcute},
    {0x450, 0x435, kAccentGrave},
    {0x451, 0x435, kAccentDiaeresis},
    {0x453, 0x433, kAccentAcute},
    {0x457, 0x456, kAccentDiaeresis},
    {0x45C, 0x43A, kAccentAcute},
    {0x45D, 0x438, kAccentGrave},
    {0x45E, 0x443, kAccentBreve},
};

}  // namespace

Decomposed decompose(char16_t c) {
    if (c < 0xC0) return {c, kAccentNone};
    if (c == 0x130) return {u'I', kAccentDotAbove};  // its lower case has lost the dot
    if (c == 0x17F) return {u's', kAccentNone};      // long s: a variant, not an accent
    const char16_t lower = toLower(c);
    const Entry* end = std::end(kDecompositions);
    const Entry* e = std::lower_bound(std::begin(kDecompositions), end, lower,
                                      [](const Entry& x, char16_t v) { return x.c < v; });
    if (e == end || e->c != lower) return {c, kAccentNone};
    return {lower == c ? e->base : toUpper(e->base), e->accent};
}

std::uint32_t combiningAccent(char16_t c) {
    switch (c) {
        case 0x300:
            return kAccentGrave;
        case 0x301:
            return kAccentAcute;
        case 0x302:
            return kAccentCircumflex;
        case 0x303:
            return kAccentTilde;
        case 0x304:
            return kAccentMacron;
        case 0x306:
            return kAccentBreve;
        case 0x307:
            return kAccentDotAbove;
        case 0x308:
            return kAccentDiaeresis;
        case 0x30A:
            return kAccentRing;
        case 0x30B:
            return kAccentDoubleAcute;
        case 0x30C:
            return kAccentCaron;
        case 0x327:
            return kAccentCedilla;
        case 0x328:
            return kAccentOgonek;
        default:
            break;
    }
    if (c >= 0x300 && c <= 0x36F) return kAccentOther + (c - 0x300);
    if ((c >= 0x483 && c <= 0x489) || (c >= 0x591 && c <= 0x5BD) || (c >= 0x64B && c <= 0x65F) ||
        (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x3099 ||
        c == 0x309A) {
        return kAccentOther + 0x70 + (c & 0x3F);
    }
    return kAccentNone;
}

namespace {

// The character at in[i]; a surrogate pair is joined and i left on its second half.
char32_t codePointAt(std::u16string_view in, std::size_t& i) {
    const char32_t cp = in[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
        in[i + 1] <= 0xDFFF) {
        ++i;
        return 0x10000 + ((cp - 0xD800) << 10) + (in[i] - 0xDC00);
    }
    return cp;
}

bool isSurrogate(char32_t cp) {
    return cp >= 0xD800 && cp <= 0xDFFF;
}

// A lenient conversion whose result is kept only when nothing had to be replaced.
template <typename Out, typename In>
bool convertStrictly(void (*append)(Out&, In, bool&), In in, Out& out) {
    out.clear();
    bool invalid = false;
    append(out, in, invalid);
    if (invalid) out.clear();
    return !invalid;
}

}  // namespace

void appendUtf8(std::string& out, std::u16string_view in, bool& invalid) {
    for (std::size_t i = 0; i < in.size(); ++i) {
        char32_t cp = codePointAt(in, i);
        if (isSurrogate(cp)) {
            invalid = true;
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
}

void appendUtf16FromUtf8(std::u16string& out, std::string_view in, bool& invalid) {
    const auto byte = [&in](std::size_t i) { return static_cast<unsigned char>(in[i]); };
    std::size_t i = 0;
    while (i < in.size()) {
        const unsigned b0 = byte(i);
        if (b0 < 0x80) {
            out.push_back(static_cast<char16_t>(b0));
            ++i;
            continue;
        }
        // Length and the allowed range of the second byte; this rejects overlong forms,
        // encoded surrogates and values above U+10FFFF.
        std::size_t len = 0;
        unsigned lo = 0x80, hi = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3;
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        }
        if (len == 0) {
            invalid = true;
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = b0 & (0xFF >> (len + 1));
        std::size_t k = 1;
        for (; k < len && i + k < in.size(); ++k) {
            const unsigned b = byte(i + k);
            const unsigned minB = k == 1 ? lo : 0x80, maxB = k == 1 ? hi : 0xBF;
            if (b < minB || b > maxB) break;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (k < len) {
            // The longest valid prefix becomes one replacement character.
            invalid = true;
            out.push_back(0xFFFD);
            i += k;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
}

bool utf16ToUtf8Strict(std::u16string_view in, std::string& out) {
    return convertStrictly(appendUtf8, in, out);
}

bool utf8ToUtf16Strict(std::string_view in, std::u16string& out) {
    return convertStrictly(appendUtf16FromUtf8, in, out);
}

std::u32string utf16ToUtf32(std::u16string_view in) {
    std::u32string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) out.push_back(codePointAt(in, i));
    return out;
}

}  // namespace win32::detail
