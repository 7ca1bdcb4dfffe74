// Questions to the file system, folder listings and path texts. Paths may be written with "\"
// or "/" as the separator.
#pragma once

#include <vector>

#include "vevid/swcharstring.h"
#include "vevid/text_file.h"

namespace vevid {

// The path names a file or a folder.
bool fileExists(const SWCharString& path);
// The path names a folder. False when nothing is there; a path that cannot be looked at
// (no permission on a folder on the way, a loop of links, a name too long) throws
// SFileException.
bool isDirectory(const SWCharString& path);
// The path names a file that is not a folder; false when nothing is there.
bool isFile(const SWCharString& path);
// The path names a file (not a folder) that its owner may execute.
bool isOwnerExecutable(const SWCharString& path);

// The names (not paths) of the entries of a folder, files and folders alike, that match the
// pattern ("*" any run of characters, "?" one, letters without regard to case; "*.*" matches
// every name, as on Windows); "." and ".." are left out. No match gives an empty list; a
// folder that is missing or cannot be read throws SFileException.
std::vector<SWCharString> listDirectory(const SWCharString& directory, const SWCharString& pattern);

// The folder for temporary files, as the system reports it, ending with a separator.
SWCharString getTempDirectory();

// Splits at the last separator: `directory` receives everything up to and including it,
// `fileName` the rest (the name with its extension). Without a separator the directory is
// empty and the file name is the whole path.
void splitPath(const SWCharString& path, SWCharString& directory, SWCharString& fileName,
               char16_t separator = u'\\');

// The folder that holds what the path names, without a trailing separator ("C:\a\b.txt" and
// "C:\a\b\" give "C:\a"); either separator counts. The root keeps its separator ("/x" gives
// "/"); a path without a separator gives the empty text.
SWCharString parentDirectory(const SWCharString& path);

}  // namespace vevid
