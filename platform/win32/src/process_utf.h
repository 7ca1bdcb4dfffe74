// Internal: the small text conversions that the environment and process code need on their
// way to and from the C library, which holds UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace win32::detail::hosttext {

// Strict: false on an unpaired surrogate, so that no text is changed behind the caller.
bool utf16ToUtf8(std::u16string_view in, std::string& out);
// Bytes that are not UTF-8 become U+FFFD: text from outside is read, never refused.
std::u16string utf8ToUtf16(std::string_view in);
// Code page 1252, the ANSI code page of this platform. Characters it lacks become '?'.
std::u16string cp1252ToUtf16(std::string_view in);
std::string utf16ToCp1252(std::u16string_view in);

inline std::u16string_view view16(const char16_t* s) {
    return s ? std::u16string_view(s) : std::u16string_view();
}

}  // namespace win32::detail::hosttext
