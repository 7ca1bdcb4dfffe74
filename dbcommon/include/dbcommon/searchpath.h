// The driver search path: folders separated by ";" in which %NAME% stands for the value of
// an environment variable, and the loading of driver libraries along it. A driver named in
// the Windows form ("name.dll") is the shared library "libname.so" of the folder, as the
// module layer loads it.
#pragma once

#include "dbcommon/dbutilities.h"
#include "vevid/swcharstring.h"
#include "win32/types.h"

// Loads the library without any message from the system about a missing file; null when it
// cannot be loaded (GetLastError tells why).
HMODULE loadLibraryQuietly(const SWCharString& path);

// The parts of a path split at its last "\".
SWCharString getFileNamePart(const SWCharString& path);
SWCharString getDirectoryPart(const SWCharString& path);

// The folder of the host executable and, when a module is given, the module's folder,
// joined by ";".
SWCharString getDefaultSearchPath(HMODULE module);

// Replaces every %NAME% (a missing closing "%" takes the rest of the text as the name) by the
// variable's value, the empty text for one that is not set, and again while a reference is
// left; a variable that refers to itself stops after a fixed number of rounds.
void expandPercentReferences(const SWCharString& text, SWCharString& out);

// Appends the folders of the expanded path, each ending with "\" or "/"; empty entries are
// dropped. 0.
int splitSearchPath(const SWCharString& searchPath, DbStringList& folders);

// The driver from the first folder of the search path that has it (the system's search for
// an empty path); "ovdb_adoplus.dll" is looked for in each folder's "dotnet1\" as well. Null
// when no folder has it.
HMODULE loadDriverLibrary(const SWCharString& fileName, const SWCharString& searchPath);

// Appends folder + name for each entry of the folders of the search path that matches the
// pattern; E_INVALIDARG for an empty pattern or path, else S_OK.
HRESULT listFilesOnSearchPath(const SWCharString& pattern, const SWCharString& searchPath,
                              DbStringList& files);

// The Unicode layer of the old platform is part of this system's own text handling, so there
// is nothing to load: the handle of the host executable, never null.
HMODULE loadUnicodeLayer();
// The process-wide load hook of the Unicode layer; it holds loadUnicodeLayer.
extern HMODULE (*g_pfnLoadUnicodeLayer)();
