// The setting that names the repository database: the string value kRepositoryValue under
// kRepositoryKey, read from HKEY_CURRENT_USER first, then from HKEY_LOCAL_MACHINE. It holds
// the absolute path of the SQLite file.
#pragma once

#include <optional>
#include <string>

#include "win32/registry.h"

namespace enterprise {

inline constexpr const char16_t* kRepositoryKey = u"Software\\Tolvane\\Suite 12.0\\Enterprise";
inline constexpr const char16_t* kRepositoryValue = u"RepositoryDatabase";

// The configured path, or nothing when neither hive holds a non-empty value.
std::optional<std::u16string> readRepositoryPath();

// Writes the value under root (HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE).
LSTATUS writeRepositoryPath(HKEY root, const std::u16string& path);

}  // namespace enterprise
