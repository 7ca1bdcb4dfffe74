// Internal: the Windows command-line rules, shared by CommandLineToArgvW and CreateProcessW.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win32::detail {

// Splits a command line: the first token by the program-name rule (quotes group, no
// backslash escapes; a line that starts with a blank has an empty program name), the rest by
// the argument rules. An empty line gives no tokens.
std::vector<std::u16string> splitCommandLine(std::u16string_view line);

}  // namespace win32::detail
