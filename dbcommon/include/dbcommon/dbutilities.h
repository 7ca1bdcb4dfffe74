// Routines that the drivers of the common layer share: database settings in the registry,
// LIKE-style wildcard matching and the table filter of a table listing, numbered
// placeholders, tokens, searches that respect bracket pairs, property helpers, and file and
// path questions. Each is independent of the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dbcommon/dbapi.h"
#include "dbcommon/propcoll.h"
#include "vevid/swcharstring.h"
#include "win32/registry.h"

using DbStringList = std::vector<SWCharString>;

// The key of the database settings; a subkey below it names the driver or the option group.
inline constexpr const char16_t* kDatabaseSettingsKey =
    u"Software\\Tolvane\\Suite 12.0\\Orvane Reports\\Database";

// String ids of the layer's own texts: the defaults a setting can name when the module's
// string table has no text of its own for them.
inline constexpr unsigned IDS_DB_SETTING_YES = 5000;  // "Yes"
inline constexpr unsigned IDS_DB_SETTING_NO = 5001;   // "No"

// The text of a string id in US English: the module's table, else the layer's own; the
// empty text when neither has it.
SWCharString getDbResourceString(unsigned stringId);

// ---- Registry settings ----------------------------------------------------------------------

// The setting is the text "Yes" (any case), under HKEY_CURRENT_USER first, then
// HKEY_LOCAL_MACHINE.
bool readRegistryFlag(const SWCharString& subKey, const SWCharString& valueName);
// As readRegistryFlag; when that is false, whether the resource text of the id is "Yes".
bool readRegistryFlagWithDefault(const SWCharString& subKey, const SWCharString& valueName,
                                 unsigned stringId);
// The setting's text when it is not empty, else the resource text of the id; also left in out.
SWCharString readRegistrySetting(SWCharString& out, const SWCharString& subKey,
                                 const SWCharString& valueName, unsigned stringId);
// Appends the name and the data as text of every value of the key; false (lists untouched)
// when the key does not exist.
bool enumRegistryValues(HKEY root, const SWCharString& keyPath, DbStringList& names,
                        DbStringList& values);
// The values of basePath\subKey under HKEY_CURRENT_USER, or when that key is missing under
// HKEY_LOCAL_MACHINE; the two are not merged. False for an empty base path or no key.
bool readRegistryValueLists(const SWCharString& basePath, const SWCharString& subKey,
                            DbStringList& names, DbStringList& values);

// ---- Matching and text building -------------------------------------------------------------

// The pattern matches the whole text: single stands for one character, multi for any run,
// escape makes the next pattern character literal (at the very end it is ignored).
bool wildcardMatch(const SWCharString& text, const SWCharString& pattern, bool caseSensitive,
                   char16_t single, char16_t multi, char16_t escape);
// Some pattern of the list matches; false for an empty list.
bool matchAnyPattern(const SWCharString& text, const DbStringList& patterns, bool caseSensitive,
                     char16_t single, char16_t multi, char16_t escape);

// The options of a table listing; the texts are the caller's.
struct DbFetchTableOptions {
    std::uint32_t structSize = 36;
    DbBool includeBaseTable = 1;
    DbBool includeView = 1;
    DbBool includeSystemTable = 0;
    DbBool includeSynonym = 0;
    DbBool includeStoredProcedure = 0;
    DbBool includeAlias = 0;
    std::uint32_t maxNTables = 0;
    const WCHAR* matchTableName = nullptr;  // a LIKE pattern, or null
    const WCHAR* matchOwnerName = nullptr;  // a LIKE pattern, or null
    DbBool countNTablesFirst = 0;
    std::uint32_t nTablesThreshold = 0;
};

// The table's type is included and its names match the patterns (LIKE: "_", "%", escape
// "\", any case). No name: false; no options: true; an unknown type: false.
bool tableMatchesFetchOptions(const DbFetchTableOptions* options, std::uint32_t tableType,
                              const WCHAR* tableName, const WCHAR* ownerName);

// Replaces "%1" ... "%n" (n the number of values; "%10" is not "%1" followed by "0") by the
// values, the first occurrence of each, in one pass: text that a value brings in is never
// taken for a placeholder. A placeholder that does not occur drops its value.
void substitutePlaceholders(SWCharString& text, const DbStringList& values);
void substitutePlaceholder(SWCharString& text, const SWCharString& value);

// The value in the radix (2 to 36) with its terminator in the caller's buffer of bufferSize
// characters; the buffer, or null (and the empty text when there is room for it) when the
// text does not fit or the radix is not one.
WCHAR* integerToText(std::uint32_t value, WCHAR* buffer, std::size_t bufferSize, int radix);

// Appends the tokens of the text between the delimiter characters.
void tokenize(const SWCharString& text, const SWCharString& delimiters, DbStringList& tokens);

// The position of the last occurrence (overlapping ones included); npos when there is none
// or the needle is empty.
std::size_t findLastSubstring(const SWCharString& text, const SWCharString& needle);

// The first (or last) occurrence of the character outside every pair of brackets: the i-th
// opener and the i-th closer form a pair (a character may be both, as a quote is). npos when
// there is none.
std::size_t findCharOutsidePairs(const SWCharString& text, char16_t character,
                                 const SWCharString& openers, const SWCharString& closers,
                                 bool first);

// ---- Property routines ----------------------------------------------------------------------

// "MaxRowFetchLimit" ("MaxTimeFetchLimit") of the logon properties, child collections
// included, read as a 32-bit integer in whatever type it is held; 0 when it is absent or is
// not a single value that reads as a number.
std::int32_t getMaxRowFetchLimit(const DbLogonInfo* logonInfo);
std::int32_t getMaxTimeFetchLimit(const DbLogonInfo* logonInfo);
// Of the properties found under the names, the one with the highest index (on equal indexes
// the later name); null when none is found.
DbProperty* findLastOfProperties(const DbProperties* properties, const WCHAR* const* names,
                                 std::size_t count);
void removeProperties(DbProperties* properties, const WCHAR* const* names, std::size_t count);
// Both collections hold the property and its texts are the same, case and all.
bool propertyValuesEqual(const DbProperties* a, const DbProperties* b, const WCHAR* name);

// ---- Files and paths ------------------------------------------------------------------------

// Whether something is there; isDirectory receives whether it is a folder.
bool fileExists(const SWCharString& path, bool& isDirectory);
SWCharString getTempDirectory();
// A path is absolute when, trimmed, it begins with two backslashes or holds a ":".
bool IsRelativePath(const SWCharString& path);
bool startsWithText(const SWCharString& text, const SWCharString& prefix, bool caseSensitive);
// The relative path resolved against the absolute starting directory ("." and ".." worked
// off); an absolute or empty path comes back unchanged.
SWCharString resolveRelativePath(const SWCharString& path, const SWCharString& startingDirectory);
