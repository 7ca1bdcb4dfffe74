// Text helpers of the Java-server configuration: lookups over the configuration file,
// ${NAME} expansion, class-path merging and quoting, short paths, and the masking of secret
// options before a trace.
//
// The buffer functions take an array of wide characters and its size in characters; they
// never write more than that size, so a result is cut to size - 1 characters and always
// terminated.
#pragma once

#include <cstdint>
#include <memory>

#include "vevid/swcharstring.h"
#include "win32/types.h"

class XmlConfigReader;

// An owned setting text; null when it was never set.
using SettingText = std::unique_ptr<WCHAR[]>;

// Replaces the member's text by a new copy of text.
void setSettingText(SettingText& member, const SWCharString& text);
// The member's text; empty when the member is null.
SWCharString settingText(const SettingText& member);

// A configured number: decimal, read without regard to the locale; a text that is no number
// gives 0, one beyond the 32-bit range the nearest bound.
std::int32_t configNumber(const SWCharString& text);

// The trimmed text of the element Javaserver-configuration / section / key, or the default
// when an element is missing or the text is empty. Names compare without regard to case.
SWCharString getConfigValue(XmlConfigReader& reader, const SWCharString& section,
                            const SWCharString& key, const SWCharString& defaultValue);
// The member receives the configured text when its number is greater than minimum, else the
// default text. A text that is no number counts as 0.
void getNumericConfigValue(XmlConfigReader& reader, const SWCharString& section,
                           const SWCharString& key, const SWCharString& defaultValue,
                           std::int32_t minimum, SettingText& member);
// The member receives the value when it is not empty, else stays as it was.
void getTextConfigValue(XmlConfigReader& reader, const SWCharString& section,
                        const SWCharString& key, const SWCharString& defaultValue,
                        SettingText& member);

// The configured class path may name the variable of the host's class path this way.
inline constexpr const WCHAR* kClassPathToken = u"${CLASSPATH}";

// Replaces every reference openMark NAME closeMark whose environment variable is set and
// not empty by its value; values may hold further references. A reference whose variable is
// unset or empty stays as it stands, and so does one whose variable leads back to itself
// (directly or through other variables), so that the expansion always ends. The text is held
// to a bound (a million characters) as it grows, whatever the references bring in; when
// memory runs out the buffer stays as it was.
void expandEnvironmentVariables(WCHAR* buffer, const WCHAR* openMark, const WCHAR* closeMark,
                                int size);
// Rewrites a separated list: double quotes deleted, entries trimmed, empty entries dropped,
// one trailing backslash taken off each entry, and entries holding a blank put in quotes.
void quoteClassPathEntries(WCHAR* buffer, WCHAR separator, int size);
// Moves the first entry ending in jar (and followed by a separator) to just before token, or
// to the end of the list without the token. A list without such an entry comes back as is.
SWCharString mergeClassPathEntry(const SWCharString& list, const SWCharString& jar, WCHAR separator,
                                 const SWCharString& token);
// The short form of the path; the empty text when the path has none (it does not exist) or
// the short form does not fit.
void toShortPath(WCHAR* buffer, int size);
// Cuts the path just after its last separator ("\" or "/") and returns the result; without a
// separator the path stays and the result is empty.
SWCharString getDirectory(SWCharString& path);
// The first file of that name along PATH that its owner may execute; the name itself when
// there is none.
SWCharString findExecutableOnPath(const SWCharString& name);

// A copy of an option text fit for a trace: the value of every option -NAME=VALUE whose name
// speaks of a secret (it holds "pass", "pwd", "secret", "token" or "credential", or ends in
// "key", without regard to case) becomes "****". Options end at a blank, a tab or ";"; a
// double-quoted stretch belongs to its option.
SWCharString maskSecretOptions(const SWCharString& text);
