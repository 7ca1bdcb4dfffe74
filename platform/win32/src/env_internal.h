// Internal: the process environment as the rest of the layer reads it. Every use of
// getenv/setenv in the layer goes through here, under one lock.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32::detail {

// The value of a variable (UTF-8): the exact name first, then the name without regard to
// ASCII case.
std::optional<std::string> lookupEnvironment(std::string_view name);
// Copies of the "NAME=VALUE" entries, taken under the lock, for a child's environment.
std::vector<std::string> environmentSnapshot();

}  // namespace win32::detail
