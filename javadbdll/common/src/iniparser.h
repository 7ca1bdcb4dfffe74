// Reader of INI-style files: named sections of key/value pairs with typed lookups.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "vevid/swcharstring.h"
#include "win32/types.h"

// Keys and their values, parallel: the value of keys[i] is values[i]; index gives the first
// key of each compared name, so that a look-up does not walk the keys.
struct IniSection {
    std::vector<SWCharString> keys;
    std::vector<SWCharString> values;
    std::unordered_map<SWCharString, int> index;
};

class IniParser {
public:
    explicit IniParser(const SWCharString& fileName);
    virtual ~IniParser();

    void setFileName(const SWCharString& fileName) { m_fileName = fileName; }
    // Reads the file into the sections already held; true when at least one section exists
    // afterwards, false on a file error (what was read before it is kept).
    bool load();
    void clear();

    // Index of the first section or key of that name, or -1.
    int findSection(const SWCharString& section) const;
    int findKey(int sectionIndex, const SWCharString& key) const;
    // Appends a new, empty section, also when one of that name exists; its index.
    int addSection(const SWCharString& section);
    // Stores the value; a missing section or key is created only with create set.
    bool setValue(const SWCharString& section, const SWCharString& key, const SWCharString& value,
                  bool create);

    SWCharString getString(const SWCharString& section, const SWCharString& key,
                           const SWCharString& defaultValue) const;
    // Decimal, bounded by the 32-bit range; a text that is no number gives 0.
    std::int32_t getInt(const SWCharString& section, const SWCharString& key,
                        std::int32_t defaultValue) const;
    // Read without regard to the locale; a text that is no number gives 0.
    double getReal(const SWCharString& section, const SWCharString& key, double defaultValue) const;
    // True when the value is "true"; the default when the section or the key is missing.
    bool getBool(const SWCharString& section, const SWCharString& key, bool defaultValue) const;

    SWCharString getSectionName(int sectionIndex) const;
    int getKeyCount(int sectionIndex) const;
    int getKeyCount(const SWCharString& section) const;
    SWCharString getValueAt(int sectionIndex, int keyIndex, const SWCharString& defaultValue) const;
    bool setValueAt(int sectionIndex, int keyIndex, const SWCharString& value);

    // The name as it is compared: lower-cased when names ignore case.
    SWCharString normalizeName(const SWCharString& name) const;

private:
    bool validSection(int sectionIndex) const {
        return sectionIndex >= 0 && sectionIndex < static_cast<int>(m_sections.size());
    }
    void parseLine(const SWCharString& line, SWCharString& currentSection);

    bool m_lowerCaseNames = true;
    SWCharString m_fileName;
    std::vector<IniSection> m_sections;
    std::vector<SWCharString> m_sectionNames;
    std::unordered_map<SWCharString, int> m_sectionIndex;  // the first section of each name
};

// Wide text to the system's ANSI code page and back; length -1 reads up to the terminator.
// A null text, or one that converts to nothing, gives the empty text.
std::string toAnsiString(const WCHAR* text, int length = -1);
SWCharString fromAnsiString(const char* text, int length = -1);
