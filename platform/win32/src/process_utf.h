// Internal: the "A" forms of the environment and process functions take text in the ANSI
// code page; the C library holds UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace win32::detail::hosttext {

// Every byte of the ANSI code page is a character, so every such text has a UTF-8 form.
std::string ansiToUtf8(std::string_view in);
// Characters the ANSI code page lacks become '?', without best fit; bytes that are not
// UTF-8 become U+FFFD first, and so '?' as well.
std::string utf8ToAnsi(std::string_view in);

}  // namespace win32::detail::hosttext
