/*
 * Collects the free helper functions of the database layer: settings, pattern matching, text
 * building, property lookup and path handling. Settings are read from the registry as text, and
 * some readers fall back to a string resource, which comes from the resource manager or else from
 * a small built-in table. Patterns are first parsed into elements, so escapes are resolved before
 * matching starts, and the list and table filters build on that one matcher. Apart from the
 * resource manager pointer, the functions share no changing state and can be called in any order.
 */
#include "dbcommon/dbutilities.h"

#include <limits>

#include "dbassert.h"
#include "ovlov/module_settings.h"
#include "ovlov/resdllmgr.h"
#include "vevid/file_system.h"
#include "vevid/numbers.h"
#include "vevid/registry.h"
#include "vevid/tokenizer.h"
#include "win32/resource.h"
#include "win32/wchar16.h"

namespace {

constexpr const char* kSourceFile = "dbdllcommon.cpp";
constexpr unsigned kRegistryTextSize = 512;

constexpr LANGID kUsEnglish = 1033;

// The layer's own texts, for ids that the module's string table does not hold.
const win32::StringResource kLayerStrings[] = {
    {IDS_DB_SETTING_YES, kUsEnglish, u"Yes"},
    {IDS_DB_SETTING_NO, kUsEnglish, u"No"},
};

// Callers hold the subkey as a string object, while the registry functions used here take a
// pointer, with null standing for no subkey.
const WCHAR* subKeyOrNull(const SWCharString& subKey) {
    return subKey.isEmpty() ? nullptr : subKey.c_str();
}

// The database setting as text; empty when it is missing.
SWCharString readDatabaseSetting(const SWCharString& subKey, const SWCharString& valueName) {
    WCHAR buffer[kRegistryTextSize] = {};
    // A failed read and an empty entry both end as an empty string, which is what callers test
    // before they fall back to a default.
    if (!ReadRegistryString(kDatabaseSettingsKey, subKeyOrNull(subKey), valueName.c_str(), buffer,
                            kRegistryTextSize))
        return SWCharString();
    return SWCharString(buffer);
}

bool isYes(const SWCharString& text) {
    // The word "Yes" in any letter case is the one text that counts as set; "1" or "true" do not.
    return !text.isEmpty() && compareStringsNoCase(text.c_str(), u"Yes") == 0;
}

// A pattern cut into its elements: literal characters, the single and the multi wildcard.
struct PatternElement {
    // For One and Many, c merely records the wildcard character. wildcardMatch looks at the kind
    // first and compares c for literals alone.
    enum Kind { Literal, One, Many } kind;
    char16_t c;
};

// With the wildcards _ and % and the escape \, the pattern a\_%% becomes the literal a, the
// literal _ and one Many. The escape is tested before the wildcards, so it can also make a literal
// of itself.
std::vector<PatternElement> parsePattern(const SWCharString& pattern, char16_t single,
                                         char16_t multi, char16_t escape) {
    std::vector<PatternElement> elements;
    for (std::size_t i = 0; i < pattern.length(); ++i) {
        const char16_t c = pattern[i];
        if (c == escape) {
            // An escape at the very end is ignored.
            if (i + 1 < pattern.length())
                elements.push_back({PatternElement::Literal, pattern[++i]});
        } else if (c == multi) {
            // A run of multi wildcards matches what one does.
            if (elements.empty() || elements.back().kind != PatternElement::Many)
                elements.push_back({PatternElement::Many, c});
        } else if (c == single) {
            elements.push_back({PatternElement::One, c});
        } else {
            elements.push_back({PatternElement::Literal, c});
        }
    }
    return elements;
}

bool sameChar(char16_t a, char16_t b, bool caseSensitive) {
    // Folding works on single UTF-16 units, so both sides keep their length and the matcher can
    // step through them one by one.
    return caseSensitive ? a == b : towupper(a) == towupper(b);
}

bool isSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// The segments of a path between its separators; empty segments are dropped.
DbStringList splitAtSeparators(const SWCharString& path) {
    DbStringList segments;
    SWCharString segment;
    // The loop runs one step past the last character so that the final segment is stored too. For
    // a\b//c the result is a, b, c.
    for (std::size_t i = 0; i <= path.length(); ++i) {
        if (i == path.length() || isSeparator(path[i])) {
            if (!segment.isEmpty()) segments.push_back(segment);
            segment.clear();
        } else {
            segment += path[i];
        }
    }
    return segments;
}

std::int32_t fetchLimit(const DbLogonInfo* logonInfo, const WCHAR* name) {
    // Every way of having no usable limit ends in 0: no logon, no property list, no such property,
    // a value that is not single, or one without data. Callers cannot tell these from a stored 0.
    if (logonInfo == nullptr || logonInfo->logonProperties == nullptr) return 0;
    const DbValue* value = logonInfo->logonProperties->findValue(name, false);
    if (value == nullptr || !value->hasSingleValue() || value->value == nullptr) return 0;
    // Read by the value's own type: a text "5000" is the number 5000.
    return value->getInt32(0);
}

}  // namespace

SWCharString getDbResourceString(unsigned stringId) {
    SWCharString text;
    // The manager's text wins when there is one. The built-in table is searched if the manager
    // does not exist or gives an empty text, and an id unknown to both yields an empty string.
    if (g_resDllManager != nullptr)
        g_resDllManager->GetStringForLocaleName(text, stringId, SWCharString());
    if (!text.isEmpty()) return text;
    for (const win32::StringResource& entry : kLayerStrings) {
        if (entry.id == stringId) return SWCharString(entry.text);
    }
    return SWCharString();
}

// ---- Registry settings ----------------------------------------------------------------------

bool readRegistryFlag(const SWCharString& subKey, const SWCharString& valueName) {
    return isYes(readDatabaseSetting(subKey, valueName));
}

bool readRegistryFlagWithDefault(const SWCharString& subKey, const SWCharString& valueName,
                                 unsigned stringId) {
    return readRegistryFlag(subKey, valueName) || isYes(getDbResourceString(stringId));
}

SWCharString readRegistrySetting(SWCharString& out, const SWCharString& subKey,
                                 const SWCharString& valueName, unsigned stringId) {
    // out is overwritten in any case, and the same text is returned by value. An entry that exists
    // but is empty is treated like a missing one and replaced by the resource text.
    out = readDatabaseSetting(subKey, valueName);
    if (out.isEmpty()) out = getDbResourceString(stringId);
    return out;
}

bool enumRegistryValues(HKEY root, const SWCharString& keyPath, DbStringList& names,
                        DbStringList& values) {
    const vevid::Registry key(keyPath, root);
    // False means that the key does not exist. A key without values returns true and adds nothing,
    // a difference on which readRegistryValueLists depends.
    if (!key.exists()) return false;
    for (const vevid::RegistryValue& value : key.enumValues()) {
        // Both lists grow together, so names and values stay paired by index as long as the caller
        // passes lists of equal length. Earlier entries are kept.
        names.push_back(value.name);
        values.push_back(value.text);
    }
    return true;
}

bool readRegistryValueLists(const SWCharString& basePath, const SWCharString& subKey,
                            DbStringList& names, DbStringList& values) {
    if (basePath.isEmpty()) return false;
    const SWCharString keyPath = registryKeyPath(basePath.c_str(), subKeyOrNull(subKey));
    // The user's key hides the machine's key as a whole: if it exists, even without values, the
    // machine key is not read. The two are never merged.
    if (enumRegistryValues(HKEY_CURRENT_USER, keyPath, names, values)) return true;
    return enumRegistryValues(HKEY_LOCAL_MACHINE, keyPath, names, values);
}

// ---- Matching and text building -------------------------------------------------------------

bool wildcardMatch(const SWCharString& text, const SWCharString& pattern, bool caseSensitive,
                   char16_t single, char16_t multi, char16_t escape) {
    // Traced for the text abcbd and the pattern a%bd: after a, the wildcard is noted at text
    // position 1. The b at 1 fits, but d fails against c, so the match restarts at 2, fails there,
    // restarts at 3 and then takes b and d to the end.
    const std::vector<PatternElement> elements = parsePattern(pattern, single, multi, escape);
    // One position to go back to, the last multi wildcard, is enough: a later one can always
    // take over what an earlier one would have matched. So the match takes at most
    // text length * pattern length steps, however many wildcards the pattern holds.
    std::size_t t = 0, p = 0;
    // npos marks that no multi wildcard has been passed yet, in which case a mismatch is final.
    std::size_t starElement = SWCharString::npos, starText = 0;
    while (t < text.length()) {
        // A multi wildcard first matches nothing. It is noted as the point of return and the
        // element after it is tried against the same character.
        if (p < elements.size() && elements[p].kind == PatternElement::Many) {
            starElement = p++;
            starText = t;
        } else if (p < elements.size() && (elements[p].kind == PatternElement::One ||
                                           sameChar(elements[p].c, text[t], caseSensitive))) {
            ++p;
            ++t;
        } else if (starElement != SWCharString::npos) {
            // The wildcard takes one more character, and matching resumes with the element behind
            // it. This also covers a pattern used up while text is left.
            p = starElement + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < elements.size() && elements[p].kind == PatternElement::Many) ++p;
    // Multi wildcards left over match the empty rest; other elements left over mean that the text
    // was too short. An empty pattern therefore matches an empty text alone.
    return p == elements.size();
}

bool matchAnyPattern(const SWCharString& text, const DbStringList& patterns, bool caseSensitive,
                     char16_t single, char16_t multi, char16_t escape) {
    for (const SWCharString& listItem : patterns) {
        // An empty list matches nothing, and list entries are expected not to be empty.
        DB_ASSERT(!listItem.isEmpty(), "!listItem.isEmpty ()");
        if (wildcardMatch(text, listItem, caseSensitive, single, multi, escape)) return true;
    }
    return false;
}

bool tableMatchesFetchOptions(const DbFetchTableOptions* options, std::uint32_t tableType,
                              const WCHAR* tableName, const WCHAR* ownerName) {
    if (tableName == nullptr) return false;
    // Without options there is no filter, so the table is accepted whatever its type, even one
    // that the switch below would report.
    if (options == nullptr) return true;
    DbBool included = 0;
    switch (tableType) {
        case 1:
            included = options->includeBaseTable;
            break;
        case 2:
            included = options->includeView;
            break;
        case 3:
            included = options->includeSystemTable;
            break;
        case 4:
            included = options->includeSynonym;
            break;
        case 5:
            included = options->includeStoredProcedure;
            break;
        case 6:
            included = options->includeAlias;
            break;
        default:
            // An unknown type is reported and left out instead of being shown under a wrong
            // heading.
            DB_REPORT("false");
            return false;
    }
    if (!included) return false;
    auto matches = [](const WCHAR* name, const WCHAR* like) {
        // Names are compared without regard to case, by the SQL LIKE convention: _ for one
        // character, % for any run, and the backslash to take either literally.
        return wildcardMatch(SWCharString(name), SWCharString(like), false, u'_', u'%', u'\\');
    };
    // A null or empty pattern does not restrict the name.
    if (options->matchTableName != nullptr && options->matchTableName[0] != u'\0' &&
        !matches(tableName, options->matchTableName))
        return false;
    // The owner filter applies if both the owner and its pattern are known, so a table without an
    // owner name passes.
    if (ownerName != nullptr && options->matchOwnerName != nullptr &&
        options->matchOwnerName[0] != u'\0')
        return matches(ownerName, options->matchOwnerName);
    return true;
}

// Replaces %1, %2 and so on by the values in that order: "%2 of %1" with the values a and b gives
// "b of a". The result is built in a separate string, so a %1 inside an inserted value is not
// expanded again.
void substitutePlaceholders(SWCharString& text, const DbStringList& values) {
    if (values.empty()) return;
    // A value is inserted once. A second %1 stays in the text as it is, and a value that found no
    // place is reported at the end.
    std::vector<bool> used(values.size(), false);
    SWCharString result;
    std::size_t i = 0;
    while (i < text.length()) {
        if (text[i] != u'%' || i + 1 >= text.length() || !iswdigit(text[i + 1])) {
            result += text[i++];
            continue;
        }
        std::size_t end = i + 1;
        while (end < text.length() && iswdigit(text[end])) ++end;
        // With two values, %12 is the number 12 and stays as text; it is not read as %1 followed
        // by a 2.
        const SWCharString digits = text.mid(i + 1, end - i - 1);
        std::uint32_t number = 0;
        // The whole run of digits is the number; "%01" is no placeholder.
        const bool placeholder = digits[0] != u'0' && vevid::textToUInt(digits, number) &&
                                 number >= 1 && number <= values.size() && !used[number - 1];
        if (placeholder) {
            result += values[number - 1];
            used[number - 1] = true;
        } else {
            result += text.mid(i, end - i);
        }
        i = end;
    }
    for (std::size_t k = 0; k < used.size(); ++k) {
        if (!used[k]) DB_REPORT("false");
    }
    text = result;
}

void substitutePlaceholder(SWCharString& text, const SWCharString& value) {
    substitutePlaceholders(text, DbStringList{value});
}

WCHAR* integerToText(std::uint32_t value, WCHAR* buffer, std::size_t bufferSize, int radix) {
    if (buffer == nullptr || bufferSize == 0) return nullptr;
    // The buffer is emptied before the remaining checks, so a bad radix or a buffer that is too
    // small leaves an empty string along with the null result.
    buffer[0] = u'\0';
    if (radix < 2 || radix > 36) return nullptr;
    const SWCharString text = vevid::uintToText(value, radix);
    // The size counts the terminator: 255 in radix 16 has two digits and needs room for three
    // characters.
    if (text.length() + 1 > bufferSize) return nullptr;
    // The loop includes index length(), which copies the terminating zero.
    for (std::size_t i = 0; i <= text.length(); ++i) buffer[i] = text.c_str()[i];
    return buffer;
}

void tokenize(const SWCharString& text, const SWCharString& delimiters, DbStringList& tokens) {
    // New tokens are appended to what the list already holds. The loop ends once the tokenizer has
    // no text left, so it depends on nextToken consuming some.
    vevid::SStringTokenizer tokenizer(text, delimiters);
    while (!tokenizer.remainingText().isEmpty()) tokens.push_back(tokenizer.nextToken());
}

std::size_t findLastSubstring(const SWCharString& text, const SWCharString& needle) {
    // An empty needle would be found at every position, so it is answered here as not found.
    if (needle.isEmpty()) return SWCharString::npos;
    std::size_t last = SWCharString::npos;
    // The search resumes one character after each hit, so overlapping hits count: "aa" is last
    // found in "aaa" at 1.
    for (std::size_t at = text.find(needle); at != SWCharString::npos;
         at = text.find(needle, at + 1))
        last = at;
    return last;
}

std::size_t findCharOutsidePairs(const SWCharString& text, char16_t character,
                                 const SWCharString& openers, const SWCharString& closers,
                                 bool first) {
    // A plain search first: if the character does not occur at all, the scans are not needed. For
    // a comma in f(a,b),c with the pair ( and ), this gives 3, and the scan below moves the result
    // to 6.
    std::size_t result = first ? text.find(character) : text.rfind(character);
    if (result == SWCharString::npos) return result;
    // An opener without a closer at the same index, or the reverse, is ignored.
    const std::size_t pairs = std::min(openers.length(), closers.length());
    const std::size_t length = text.length();
    for (std::size_t k = 0; k < pairs; ++k) {
        // Backward, a closer opens and an opener closes.
        const char16_t open = first ? openers[k] : closers[k];
        const char16_t close = first ? closers[k] : openers[k];
        std::size_t depth = 0;
        std::size_t candidate = SWCharString::npos;
        for (std::size_t step = 0; step < length; ++step) {
            const std::size_t at = first ? step : length - 1 - step;
            const char16_t c = text[at];
            // Inside a pair the closer is tested before the opener. That lets a pair use the same
            // character twice, such as quotes: the first one opens and the next one closes.
            if (depth > 0) {
                if (c == close)
                    --depth;
                else if (c == open)
                    ++depth;
            } else if (c == open) {
                ++depth;
            } else if (c == character) {
                candidate = at;
                break;
            }
        }
        // If one pair encloses every occurrence, the answer is not found, whatever the other pairs
        // give.
        if (candidate == SWCharString::npos) return candidate;
        result = first ? std::max(result, candidate) : std::min(result, candidate);
    }
    return result;
}

// ---- Property routines ----------------------------------------------------------------------

std::int32_t getMaxRowFetchLimit(const DbLogonInfo* logonInfo) {
    return fetchLimit(logonInfo, u"MaxRowFetchLimit");
}

std::int32_t getMaxTimeFetchLimit(const DbLogonInfo* logonInfo) {
    return fetchLimit(logonInfo, u"MaxTimeFetchLimit");
}

DbProperty* findLastOfProperties(const DbProperties* properties, const WCHAR* const* names,
                                 std::size_t count) {
    // A null name list is accepted with a count of 0 and then simply finds nothing.
    if (names == nullptr && count > 0) {
        DB_REPORT("FALSE");
        return nullptr;
    }
    if (properties == nullptr) return nullptr;
    DbProperty* best = nullptr;
    int bestIndex = -1;
    for (std::size_t i = 0; i < count; ++i) {
        int index = -1;
        DbProperty* found = properties->findProperty(names[i], false, &index);
        // The property with the highest index in the collection wins, so the order of the names
        // does not matter.
        if (found != nullptr && index >= bestIndex) {
            best = found;
            bestIndex = index;
        }
    }
    return best;
}

void removeProperties(DbProperties* properties, const WCHAR* const* names, std::size_t count) {
    if (names == nullptr && count > 0) {
        DB_REPORT("FALSE");
        return;
    }
    if (properties == nullptr) return;
    for (std::size_t i = 0; i < count; ++i) properties->removeProperty(names[i], nullptr);
}

bool propertyValuesEqual(const DbProperties* a, const DbProperties* b, const WCHAR* name) {
    if (a == nullptr || b == nullptr) return false;
    const DbProperty* pa = a->findProperty(name, false);
    const DbProperty* pb = b->findProperty(name, false);
    // A property missing on either side makes the answer false, even when it is missing on both.
    if (pa == nullptr || pb == nullptr) return false;
    return pa->getString() == pb->getString();
}

// ---- Files and paths ------------------------------------------------------------------------

bool fileExists(const SWCharString& path, bool& isDirectory) {
    if (!vevid::fileExists(path)) {
        isDirectory = false;
        return false;
    }
    // An error while asking for the kind of entry is reported and does not reach the caller; the
    // path still counts as existing.
    try {
        isDirectory = vevid::isDirectory(path);
    } catch (const vevid::SFileException&) {
        DB_REPORT("false");
    }
    return true;
}

SWCharString getTempDirectory() {
    return vevid::getTempDirectory();
}

bool IsRelativePath(const SWCharString& path) {
    const SWCharString trimmed = path.trimmed();
    // A path is absolute if it starts with two backslashes or contains a colon. A rooted path such
    // as \dir has no drive and so counts as relative, which resolveRelativePath needs in order to
    // add one.
    return !(trimmed.startsWith(u"\\\\") || trimmed.contains(u":"));
}

bool startsWithText(const SWCharString& text, const SWCharString& prefix, bool caseSensitive) {
    // The length test keeps a text shorter than the prefix from being compared; an empty prefix
    // fits any text.
    if (text.length() < prefix.length()) return false;
    const SWCharString head = text.left(prefix.length());
    return caseSensitive ? head == prefix : head.equalsNoCase(prefix);
}

// With the starting directory C:\a\b, the path ..\x.rpt becomes C:\a\x.rpt, and the rooted path
// \t\f becomes C:\t\f. An absolute or empty path comes back exactly as given, without trimming.
SWCharString resolveRelativePath(const SWCharString& path, const SWCharString& startingDirectory) {
    if (path.isEmpty() || !IsRelativePath(path)) return path;
    DB_ASSERT(!IsRelativePath(startingDirectory), "!IsRelativePath (startingDirectory)");
    const SWCharString relative = path.trimmed();
    SWCharString start = startingDirectory.trimmed();
    // Noted before the split, because splitAtSeparators drops the empty segment after a closing
    // separator.
    const bool endsWithSeparator =
        !relative.isEmpty() && isSeparator(relative[relative.length() - 1]);
    if (start.isEmpty() || !isSeparator(start[start.length() - 1])) start += u'\\';

    const bool hasDrive = start.length() >= 2 && start[1] == u':';
    const SWCharString drive = hasDrive ? start.left(2) : SWCharString();
    DbStringList segments;
    // A rooted path starts at the top of the drive, so the directories of the starting point are
    // left out and its drive alone is used.
    if (relative.isEmpty() || !isSeparator(relative[0]))
        segments = splitAtSeparators(hasDrive ? start.mid(2) : start);
    for (const SWCharString& segment : splitAtSeparators(relative)) {
        if (segment == u".") continue;
        if (segment == u"..") {
            // Going up from the top of the drive has no effect.
            if (!segments.empty()) segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    // Without a drive letter, as with a network share, or with no segment left, no full path is
    // built: this is reported and the trimmed input is returned.
    if (drive.isEmpty() || segments.empty()) {
        DB_REPORT("false");
        return relative;
    }
    SWCharString result = drive;
    for (const SWCharString& segment : segments) result += u"\\" + segment;
    if (endsWithSeparator && !result.endsWith(u"\\")) result += u'\\';
    return result;
}
