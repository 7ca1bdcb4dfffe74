// Internal: paths and texts at the boundary between the Win32 surface and Linux. Paths come
// in as UTF-16 with either separator and go to the system as UTF-8 with '/'.
#pragma once

#include <string>
#include <string_view>

#include "win32/errors.h"

struct timespec;

namespace win32::detail {

std::u16string_view view(LPCWSTR text);

// A path as it comes in: backslashes become slashes. A drive prefix ("C:") names nothing on
// this system and is refused with ERROR_PATH_NOT_FOUND, as for a drive that does not exist;
// a null path gives ERROR_INVALID_PARAMETER, an empty one ERROR_PATH_NOT_FOUND, a lone
// surrogate ERROR_INVALID_NAME. On failure the last error is set and false returned.
bool nativePath(LPCWSTR path, std::string& out);
// The same for the "A" forms, whose bytes are taken as the system's UTF-8.
bool nativePathA(LPCSTR path, std::string& out);

// The absolute form of a path: joined to the current folder when relative, "." and ".."
// resolved and repeated separators dropped, without touching the file system. A trailing
// separator stays.
std::string absolutePath(const std::string& path);
// The part after the last '/', or all of it.
std::string_view fileNamePart(std::string_view path);

// ERROR_FILE_NOT_FOUND when the folder of the path exists, else ERROR_PATH_NOT_FOUND.
DWORD missingPathError(const std::string& path);
// The last error for a failed call on a path, from errno: a missing entry is told apart from
// a missing folder.
DWORD setLastErrorForPath(const std::string& path);

// Copies a text out by the rule most Win32 text getters share: when it fits with its
// terminator, the length without the terminator; otherwise the size needed including the
// terminator, with the buffer untouched.
DWORD copyOut(std::u16string_view text, LPWSTR buffer, DWORD size);

// Wildcard match of a file name against a pattern without regard to case: '*' any run,
// '?' one character, and a pattern ending in ".*" also matches the name without an
// extension (so "*.*" matches every name).
bool matchesPattern(std::u32string_view pattern, std::u32string_view name);

// 100-nanosecond intervals since 1601, from a POSIX time.
FILETIME toFileTime(const struct timespec& time);

}  // namespace win32::detail
