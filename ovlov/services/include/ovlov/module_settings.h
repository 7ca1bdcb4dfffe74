// Settings of the module from the registry, the module's own folder, and small text and
// memory routines shared with the other parts of the system. Nothing here throws or keeps
// state, and nothing here writes a value it reads to a trace.
#pragma once

#include "vevid/swcharstring.h"
#include "win32/memory.h"
#include "win32/registry.h"

// The key below a base path: the base path, then, when a subkey is given, a backslash (left
// out when the subkey begins with one or the base path ends with one) and the subkey.
SWCharString registryKeyPath(const WCHAR* basePath, const WCHAR* subKey);

// A string value of the key registryKeyPath(basePath, subKey), from HKEY_CURRENT_USER, else
// from HKEY_LOCAL_MACHINE. A root's read counts only when the value is not empty and fits
// with its terminator into bufferSize characters. False at once for a null base path,
// value name or buffer, a size of 0 or an empty base path; the buffer is written only on
// success.
bool ReadRegistryString(const WCHAR* basePath, const WCHAR* subKey, const WCHAR* valueName,
                        WCHAR* buffer, unsigned bufferSize);
// The same key and order, each root read with readRegistryValueDirect, whatever the value's
// length; the empty text when neither root has a value that is not empty.
SWCharString ReadRegistryString(const SWCharString& basePath, const SWCharString& subKey,
                                const SWCharString& valueName);

// One root: the value as text (see vevid::Registry::queryValue), copied with its terminator
// when it is not empty and fits into bufferSize characters.
bool readRegistryValue(HKEY root, const WCHAR* keyPath, const WCHAR* valueName, WCHAR* buffer,
                       unsigned bufferSize);
// One root, read whatever its length: the value's data as UTF-16 text up to its first null.
bool readRegistryValueDirect(HKEY root, const SWCharString& keyPath, const SWCharString& valueName,
                             SWCharString& value);
// The key can be opened for reading.
bool RegistryKeyExists(HKEY root, const SWCharString& keyPath);
bool isWindowsNT();

// The folder of a module's file (null: the executable), ending with its separator. S_OK, or
// E_UNEXPECTED with the empty text when the file name cannot be read in MAX_PATH characters.
HRESULT GetModuleDirectory(HMODULE module, SWCharString& directory);

// The text ends with the suffix, compared exactly or without regard to case. An empty suffix
// always matches.
bool endsWithText(const SWCharString& text, const SWCharString& suffix, bool caseSensitive);

// Splits at the first separator, or at the last one when atLast is set: left before it, right
// after it, true. Without a separator: left the whole text, right empty, false.
bool splitAtSeparator(const SWCharString& text, WCHAR separator, SWCharString& left,
                      SWCharString& right, bool atLast);

// A new movable, zero-initialised, shareable block with a copy of the source's bytes; null for
// a null or empty source, or one that cannot be locked, or when no block can be allocated.
HGLOBAL copyHGlobal(HGLOBAL source);
