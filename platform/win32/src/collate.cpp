// The word sort behind CompareStringW and the collating run-time functions; the rules are
// described in win32/text.h.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text_chars.h"
#include "win32/locale.h"
#include "win32/text.h"

namespace {

using win32::detail::combiningAccent;
using win32::detail::decompose;

constexpr std::uint32_t kSpaceBase = 0x00100;
constexpr std::uint32_t kSymbolBase = 0x10100;
constexpr std::uint32_t kDigitBase = 0x30000;
constexpr std::uint32_t kLetterBase = 0x40000;

// Third-level bits.
constexpr std::uint32_t kUpper = 1;
constexpr std::uint32_t kWide = 2;
constexpr std::uint32_t kKatakana = 4;
constexpr std::uint32_t kVariant =
    8;  // another form of the same letter: U+00DF, long s, final sigma

constexpr DWORD kIgnoreCase = NORM_IGNORECASE | LINGUISTIC_IGNORECASE;
constexpr DWORD kIgnoreAccents = NORM_IGNORENONSPACE | LINGUISTIC_IGNOREDIACRITIC;
constexpr DWORD kKnownFlags = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS |
                              LINGUISTIC_IGNORECASE | LINGUISTIC_IGNOREDIACRITIC | SORT_STRINGSORT |
                              NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH | NORM_LINGUISTIC_CASING;

constexpr bool in(char32_t c, char32_t lo, char32_t hi) {
    return c >= lo && c <= hi;
}

bool ignorable(char16_t c) {
    return c < 0x20 || in(c, 0x7F, 0x9F) || c == 0xAD || in(c, 0x200B, 0x200F) || c == 0xFEFF;
}

// Characters that the word sort sets aside for the last level.
bool wordSeparator(char16_t c) {
    return c == u'-' || c == u'\'' || c == 0x2010 || c == 0x2011 || c == 0xFE63;
}

bool symbol(char16_t c) {
    if (c < 0x80) {
        return !(in(c, u'0', u'9') || in(c, u'A', u'Z') || in(c, u'a', u'z'));
    }
    if (c < 0xC0) return c != 0xAA && c != 0xB5 && c != 0xBA && c != 0xB2 && c != 0xB3 && c != 0xB9;
    return c == 0xD7 || c == 0xF7 || in(c, 0x2B0, 0x2FF) || c == 0x37E || c == 0x387 ||
           in(c, 0x2000, 0x206F) || in(c, 0x20A0, 0x20CF) || in(c, 0x2100, 0x214F) ||
           in(c, 0x2190, 0x2BFF) || in(c, 0x3000, 0x303F) || c == 0x30FB || in(c, 0xFE30, 0xFE6F) ||
           in(c, 0xFF01, 0xFF0F) || in(c, 0xFF1A, 0xFF20) || in(c, 0xFF3B, 0xFF40) ||
           in(c, 0xFF5B, 0xFF65);
}

int digitValue(char16_t c, std::uint32_t& variant) {
    if (in(c, u'0', u'9')) return c - u'0';
    variant = kVariant;
    switch (c) {
        case 0xB2:
            return 2;
        case 0xB3:
            return 3;
        case 0xB9:
            return 1;
        default:
            break;
    }
    if (in(c, 0x660, 0x669)) return c - 0x660;
    if (in(c, 0x6F0, 0x6F9)) return c - 0x6F0;
    if (in(c, 0x966, 0x96F)) return c - 0x966;
    return -1;
}

// Cyrillic letters in alphabetical order; the others follow by code point.
constexpr char16_t kCyrillicOrder[] = {
    0x430, 0x431, 0x432, 0x433, 0x491, 0x434, 0x452, 0x435, 0x454, 0x436, 0x437,
    0x455, 0x438, 0x456, 0x439, 0x458, 0x43A, 0x43B, 0x459, 0x43C, 0x43D, 0x45A,
    0x43E, 0x43F, 0x440, 0x441, 0x442, 0x45B, 0x443, 0x444, 0x445, 0x446, 0x447,
    0x45F, 0x448, 0x449, 0x44A, 0x44B, 0x44C, 0x44D, 0x44E, 0x44F,
};

std::uint32_t letterWeight(char32_t lower) {
    if (in(lower, u'a', u'z')) return kLetterBase + (lower - u'a') * 4;
    if (lower == 0xFE) return kLetterBase + 26 * 4;  // thorn after z
    if (in(lower, 0x3B1, 0x3C9)) return kLetterBase + 0x1000 + (lower - 0x3B1);
    if (in(lower, 0x430, 0x45F) || in(lower, 0x490, 0x491)) {
        const auto* end = std::end(kCyrillicOrder);
        const auto* it = std::find(std::begin(kCyrillicOrder), end, static_cast<char16_t>(lower));
        if (it != end)
            return kLetterBase + 0x2000 + static_cast<std::uint32_t>(it - kCyrillicOrder);
    }
    return kLetterBase + 0x10000 + lower;
}

struct SortKey {
    std::vector<std::uint32_t> primary;
    std::vector<std::uint32_t> secondary;
    std::vector<std::uint32_t> tertiary;
    std::vector<std::uint64_t> separators;  // element index and character of each separator
};

class KeyBuilder {
public:
    KeyBuilder(DWORD flags, SortKey& key) : m_flags(flags), m_key(key) {}

    void add(std::u16string_view s) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            char16_t c = s[i];
            if (in(c, 0xD800, 0xDBFF) && i + 1 < s.size() && in(s[i + 1], 0xDC00, 0xDFFF)) {
                const char32_t cp = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                ++i;
                push(kLetterBase + 0x20000 + cp, 0, 0);
                continue;
            }
            if (ignorable(c)) continue;
            if (const std::uint32_t accent = combiningAccent(c); accent != 0) {
                addAccent(c, accent);
                continue;
            }
            std::uint32_t third = 0;
            if (in(c, 0xFF01, 0xFF5E) || c == 0x3000) {
                c = c == 0x3000 ? u' ' : static_cast<char16_t>(c - 0xFEE0);
                third |= kWide;
            }
            if (in(c, 0x30A1, 0x30F6)) {
                c = static_cast<char16_t>(c - 0x60);
                third |= kKatakana;
            }
            if (wordSeparator(c) && !(m_flags & SORT_STRINGSORT)) {
                if (!(m_flags & NORM_IGNORESYMBOLS)) {
                    m_key.separators.push_back(
                        (static_cast<std::uint64_t>(m_key.primary.size()) << 16) | c);
                }
                continue;
            }
            if (symbol(c)) {
                if (m_flags & NORM_IGNORESYMBOLS) continue;
                push((win32::isSpace(c) ? kSpaceBase : kSymbolBase) + c, 0, third);
                continue;
            }
            std::uint32_t variant = 0;
            if (const int d = win32::isDigit(c) ? digitValue(c, variant) : -1; d >= 0) {
                push(kDigitBase + static_cast<std::uint32_t>(d), 0, third | variant);
                continue;
            }
            addLetter(c, third);
        }
    }

private:
    void push(std::uint32_t p, std::uint32_t s, std::uint32_t t) {
        if (m_flags & kIgnoreAccents) s = 0;
        if (m_flags & kIgnoreCase) t &= ~kUpper;
        if (m_flags & NORM_IGNOREWIDTH) t &= ~kWide;
        if (m_flags & NORM_IGNOREKANATYPE) t &= ~kKatakana;
        m_key.primary.push_back(p);
        m_key.secondary.push_back(s);
        m_key.tertiary.push_back(t);
    }

    void addAccent(char16_t c, std::uint32_t accent) {
        if (m_key.primary.empty()) {
            // A mark with nothing to attach to counts as a symbol.
            if (!(m_flags & NORM_IGNORESYMBOLS)) push(kSymbolBase + c, 0, 0);
            return;
        }
        if (m_flags & kIgnoreAccents) return;
        std::uint32_t& s = m_key.secondary.back();
        if (s < (1u << 24)) s = (s << 8) | accent;
    }

    void addLetter(char16_t c, std::uint32_t third) {
        const char16_t lower = win32::toLower(c);
        if (lower != c || c == 0x130) third |= kUpper;
        switch (lower) {
            case 0xDF:  // sharp s sorts as "ss"
                push(letterWeight(u's'), 0, third | kVariant);
                push(letterWeight(u's'), 0, third | kVariant);
                return;
            case 0xE6:
                push(letterWeight(u'a'), 0, third | kVariant);
                push(letterWeight(u'e'), 0, third | kVariant);
                return;
            case 0x153:
                push(letterWeight(u'o'), 0, third | kVariant);
                push(letterWeight(u'e'), 0, third | kVariant);
                return;
            case 0x133:
                push(letterWeight(u'i'), 0, third | kVariant);
                push(letterWeight(u'j'), 0, third | kVariant);
                return;
            case 0x17F:
                push(letterWeight(u's'), 0, third | kVariant);
                return;
            case 0x3C2:
                push(letterWeight(0x3C3), 0, third | kVariant);
                return;
            default:
                break;
        }
        const win32::detail::Decomposed d = decompose(c);
        push(letterWeight(win32::toLower(d.base)), d.accent, third);
    }

    DWORD m_flags;
    SortKey& m_key;
};

template <class T>
int compareLevel(const std::vector<T>& a, const std::vector<T>& b) {
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (ia == a.end() && ib == b.end()) return 0;
    if (ia == a.end()) return -1;
    if (ib == b.end()) return 1;
    return *ia < *ib ? -1 : 1;
}

int lengthOf(LPCWCH s, int count) {
    return count == -1 ? static_cast<int>(std::char_traits<char16_t>::length(s)) : count;
}

}  // namespace

namespace win32 {

int collate(std::u16string_view a, std::u16string_view b, DWORD flags) {
    SortKey ka, kb;
    KeyBuilder(flags, ka).add(a);
    KeyBuilder(flags, kb).add(b);
    if (int r = compareLevel(ka.primary, kb.primary)) return r;
    if (int r = compareLevel(ka.secondary, kb.secondary)) return r;
    if (int r = compareLevel(ka.tertiary, kb.tertiary)) return r;
    return compareLevel(ka.separators, kb.separators);
}

}  // namespace win32

int CompareStringW(LCID Locale, DWORD dwCmpFlags, LPCWCH lpString1, int cchCount1, LPCWCH lpString2,
                   int cchCount2) {
    if (lpString1 == nullptr || lpString2 == nullptr || cchCount1 < -1 || cchCount2 < -1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The aliases always stand for a locale; only explicit ids are checked, so that a sort
    // with LOCALE_USER_DEFAULT does not look the default up for every comparison.
    if (Locale != LOCALE_USER_DEFAULT && Locale != LOCALE_SYSTEM_DEFAULT &&
        Locale != LOCALE_NEUTRAL && win32::resolveLocale(Locale) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if ((dwCmpFlags & ~kKnownFlags) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const std::u16string_view a(lpString1,
                                static_cast<std::size_t>(lengthOf(lpString1, cchCount1)));
    const std::u16string_view b(lpString2,
                                static_cast<std::size_t>(lengthOf(lpString2, cchCount2)));
    return win32::collate(a, b, dwCmpFlags) + CSTR_EQUAL;
}

int CompareStringOrdinal(LPCWCH lpString1, int cchCount1, LPCWCH lpString2, int cchCount2,
                         BOOL bIgnoreCase) {
    if (lpString1 == nullptr || lpString2 == nullptr || cchCount1 < -1 || cchCount2 < -1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int n1 = lengthOf(lpString1, cchCount1), n2 = lengthOf(lpString2, cchCount2);
    for (int i = 0; i < n1 && i < n2; ++i) {
        char16_t a = lpString1[i], b = lpString2[i];
        if (bIgnoreCase) {
            a = win32::toUpper(a);
            b = win32::toUpper(b);
        }
        if (a != b) return a < b ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    }
    return n1 == n2 ? CSTR_EQUAL : (n1 < n2 ? CSTR_LESS_THAN : CSTR_GREATER_THAN);
}
