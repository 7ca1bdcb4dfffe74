// Internal: the in-memory key tree of one registry file and its REGEDIT4 text form.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/registry.h"
#include "win32/types.h"

namespace win32::registry_detail {

// Keys nest at most this many levels below a hive's root, as on Windows: a deeper section of
// a file is refused as a parse error, a deeper key is never created, and so no tree walk,
// written path or file grows without bound with the nesting.
inline constexpr std::size_t kMaxKeyDepth = kMaxRegistryKeyDepth;

// Simple upper-case fold of one UTF-16 unit (ASCII, Latin-1, Latin Extended-A, basic Greek
// and Cyrillic); names are compared and sorted by it, independent of the C locale.
char16_t foldUnit(char16_t c);
std::u16string foldName(std::u16string_view name);
bool namesEqual(std::u16string_view a, std::u16string_view b);

struct RegValue {
    std::u16string name;  // empty: the default value
    DWORD type = 0;
    std::vector<BYTE> data;
};

// Orders names by their folded units, so that a key is found by any spelling of its name
// without folding it into a new string first.
struct FoldedLess {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const;
};

struct RegKey {
    RegKey() = default;
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    // Frees the subtree level by level: a deep key must not exhaust the stack.
    ~RegKey();

    std::u16string name;
    std::vector<RegValue> values;  // in the order they were created
    std::map<std::u16string, std::unique_ptr<RegKey>, FoldedLess> subkeys;  // by folded name

    RegKey* findSubkey(std::u16string_view name) const;
    // The subkey of that name, created (with the name as given) when missing.
    RegKey* obtainSubkey(std::u16string_view name, bool* created = nullptr);
    bool removeSubkey(std::u16string_view name);
    RegValue* findValue(std::u16string_view name);
    const RegValue* findValue(std::u16string_view name) const;
    // Replaces the data of an existing value (keeping its name) or appends a new one.
    void setValue(std::u16string_view name, DWORD type, std::vector<BYTE> data);
    bool removeValue(std::u16string_view name);

private:
    RegKey* m_nextToFree = nullptr;  // the destructor's list of keys still to free
};

struct ParseError {
    std::size_t line = 0;
    std::string message;
};

// Parses a whole file of the hive whose root is named rootName ("HKEY_LOCAL_MACHINE").
// An empty text is an empty hive.
std::optional<ParseError> parseRegistryText(std::string_view text, std::string_view rootName,
                                            RegKey& root);
std::string formatRegistryText(const RegKey& root, std::string_view rootName);

}  // namespace win32::registry_detail
