// Character tables shared by the code pages and the collation, and the UTF conversions of
// the layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace win32::detail {

// Accents, in the order in which collation ranks them (0: none).
enum Accent : std::uint32_t {
    kAccentNone = 0,
    kAccentAcute,
    kAccentGrave,
    kAccentBreve,
    kAccentCircumflex,
    kAccentCaron,
    kAccentRing,
    kAccentDiaeresis,
    kAccentDoubleAcute,
    kAccentTilde,
    kAccentDotAbove,
    kAccentStroke,
    kAccentCedilla,
    kAccentOgonek,
    kAccentMacron,
    kAccentDotless,
    kAccentMiddleDot,
    kAccentApostrophe,
    kAccentOther,  // further combining marks count from here
};

// A letter split into its base letter and accent (combined accents are packed eight bits
// each, the first one highest). A character without accent is its own base.
struct Decomposed {
    char16_t base;
    std::uint32_t accent;
};
Decomposed decompose(char16_t c);

// The accent of a combining mark (U+0300..U+036F), or kAccentNone for other characters.
std::uint32_t combiningAccent(char16_t c);

// UTF-8 <-> UTF-16. Invalid input becomes U+FFFD and sets `invalid`.
void appendUtf8(std::string& out, std::u16string_view in, bool& invalid);
void appendUtf16FromUtf8(std::u16string& out, std::string_view in, bool& invalid);

// The strict forms, for text that must reach the other side unchanged: `out` is replaced,
// and on a lone surrogate (or bytes that are not UTF-8) left empty and false returned.
bool utf16ToUtf8Strict(std::u16string_view in, std::string& out);
bool utf8ToUtf16Strict(std::string_view in, std::u16string& out);

// One element per character: surrogate pairs are joined, a lone surrogate stays as it is.
std::u32string utf16ToUtf32(std::u16string_view in);

}  // namespace win32::detail
