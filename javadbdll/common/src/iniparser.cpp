#include "iniparser.h"

#include <cstring>

#include "vevid/numbers.h"
#include "vevid/text_file.h"

IniParser::IniParser(const SWCharString& fileName) : m_fileName(fileName) {}

IniParser::~IniParser() = default;

bool IniParser::load() {
    STextFile file;
    try {
        file.open(m_fileName);
        SWCharString currentSection;
        SWCharString line;
        while (file.readLine(line)) parseLine(line, currentSection);
        file.close();
    } catch (const SFileException&) {
        file.close();
        return false;
    }
    return !m_sectionNames.empty();
}

void IniParser::parseLine(const SWCharString& line, SWCharString& currentSection) {
    if (line.isEmpty()) return;
    const std::size_t mark = line.findFirstOf(u"=[#;");
    if (mark == SWCharString::npos) return;
    switch (line[mark]) {
        case u'#':
        case u';':
            return;  // a comment
        case u'[': {
            const std::size_t close = line.rfind(u']');
            if (close == SWCharString::npos || close < mark) return;
            currentSection = line.mid(mark + 1, close - mark - 1).trim();
            if (!currentSection.isEmpty()) addSection(currentSection);
            return;
        }
        default: {
            const SWCharString key = line.left(mark).trim();
            const SWCharString value = line.mid(mark + 1).trim();
            if (key.isEmpty() || value.isEmpty()) return;
            setValue(currentSection, key, value, true);
            return;
        }
    }
}

void IniParser::clear() {
    m_sections.clear();
    m_sectionNames.clear();
    m_sectionIndex.clear();
}

int IniParser::findSection(const SWCharString& section) const {
    const auto it = m_sectionIndex.find(normalizeName(section));
    return it == m_sectionIndex.end() ? -1 : it->second;
}

int IniParser::findKey(int sectionIndex, const SWCharString& key) const {
    if (!validSection(sectionIndex)) return -1;
    const IniSection& target = m_sections[sectionIndex];
    const auto it = target.index.find(normalizeName(key));
    return it == target.index.end() ? -1 : it->second;
}

int IniParser::addSection(const SWCharString& section) {
    const int index = static_cast<int>(m_sections.size());
    m_sections.emplace_back();
    m_sectionNames.push_back(section);
    m_sectionIndex.emplace(normalizeName(section), index);  // an earlier one of the name stays
    return index;
}

bool IniParser::setValue(const SWCharString& section, const SWCharString& key,
                         const SWCharString& value, bool create) {
    int sectionIndex = findSection(section);
    if (sectionIndex < 0) {
        if (!create) return false;
        sectionIndex = addSection(section);
    }
    IniSection& target = m_sections[sectionIndex];
    const int keyIndex = findKey(sectionIndex, key);
    if (keyIndex >= 0) {
        target.values[keyIndex] = value;
        return true;
    }
    if (!create) return false;
    target.index.emplace(normalizeName(key), static_cast<int>(target.keys.size()));
    target.keys.push_back(key);
    target.values.push_back(value);
    return true;
}

SWCharString IniParser::getString(const SWCharString& section, const SWCharString& key,
                                  const SWCharString& defaultValue) const {
    const int sectionIndex = findSection(section);
    if (sectionIndex < 0) return defaultValue;
    const int keyIndex = findKey(sectionIndex, key);
    if (keyIndex < 0) return defaultValue;
    return m_sections[sectionIndex].values[keyIndex];
}

std::int32_t IniParser::getInt(const SWCharString& section, const SWCharString& key,
                               std::int32_t defaultValue) const {
    const SWCharString text = getString(section, key, SWCharString::format(u"%d", defaultValue));
    std::int32_t value = 0;
    vevid::textToInt(text, value, 10);
    return value;
}

double IniParser::getReal(const SWCharString& section, const SWCharString& key,
                          double defaultValue) const {
    const SWCharString text = getString(section, key, vevid::doubleToText(defaultValue));
    double value = 0;
    vevid::textToDouble(text, value);
    return value;
}

bool IniParser::getBool(const SWCharString& section, const SWCharString& key,
                        bool defaultValue) const {
    const int sectionIndex = findSection(section);
    if (sectionIndex < 0) return defaultValue;
    const int keyIndex = findKey(sectionIndex, key);
    if (keyIndex < 0) return defaultValue;
    return normalizeName(m_sections[sectionIndex].values[keyIndex]) == normalizeName(u"true");
}

SWCharString IniParser::getSectionName(int sectionIndex) const {
    return validSection(sectionIndex) ? m_sectionNames[sectionIndex] : SWCharString();
}

int IniParser::getKeyCount(int sectionIndex) const {
    return validSection(sectionIndex) ? static_cast<int>(m_sections[sectionIndex].keys.size()) : 0;
}

int IniParser::getKeyCount(const SWCharString& section) const {
    return getKeyCount(findSection(section));
}

SWCharString IniParser::getValueAt(int sectionIndex, int keyIndex,
                                   const SWCharString& defaultValue) const {
    if (!validSection(sectionIndex)) return defaultValue;
    const IniSection& section = m_sections[sectionIndex];
    if (keyIndex < 0 || keyIndex >= static_cast<int>(section.values.size())) return defaultValue;
    return section.values[keyIndex];
}

bool IniParser::setValueAt(int sectionIndex, int keyIndex, const SWCharString& value) {
    if (!validSection(sectionIndex)) return false;
    IniSection& section = m_sections[sectionIndex];
    if (keyIndex < 0 || keyIndex >= static_cast<int>(section.values.size())) return false;
    section.values[keyIndex] = value;
    return true;
}

SWCharString IniParser::normalizeName(const SWCharString& name) const {
    return m_lowerCaseNames ? name.lower() : name;
}

std::string toAnsiString(const WCHAR* text, int length) {
    if (!text) return std::string();
    const SWCharString wide =
        length < 0 ? SWCharString(text) : SWCharString(text, static_cast<std::size_t>(length));
    return wide.toAnsi();
}

SWCharString fromAnsiString(const char* text, int length) {
    if (!text) return SWCharString();
    const std::string_view narrow = length < 0
                                        ? std::string_view(text)
                                        : std::string_view(text, static_cast<std::size_t>(length));
    return SWCharString::fromAnsi(narrow);
}
