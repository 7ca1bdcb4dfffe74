#include "configtext.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "ovlov/module_settings.h"
#include "vevid/environment.h"
#include "vevid/file_system.h"
#include "vevid/numbers.h"
#include "win32/file.h"
#include "xmlconfig.h"

namespace {

constexpr const WCHAR* kRootElement = u"Javaserver-configuration";

// Backstops for texts that keep producing references once expanded, for instance a value
// that ends in an opening mark and so joins the text behind it into a new reference. Real
// configurations stay far below both.
constexpr int kMaxSubstitutions = 1000;
constexpr std::size_t kMaxExpandedLength = std::size_t(1) << 20;

// Replaces every occurrence of pattern in text by value, left to right, keeping no more than
// limit characters of the result: the result is built piece by piece and never grows past
// the limit, however many occurrences there are.
void replaceAll(std::u16string& text, const std::u16string& pattern, const std::u16string& value,
                std::size_t limit) {
    std::u16string result;
    result.reserve(std::min(text.size(), limit));
    auto append = [&](const char16_t* data, std::size_t count) {
        result.append(data, std::min(count, limit - result.size()));
        return result.size() < limit;
    };
    std::size_t from = 0;
    for (std::size_t at = text.find(pattern); at != std::u16string::npos;
         at = text.find(pattern, from)) {
        if (!append(text.data() + from, at - from) || !append(value.data(), value.size())) {
            text = std::move(result);
            return;
        }
        from = at + pattern.size();
    }
    append(text.data() + from, text.size() - from);
    text = std::move(result);
}

// The text of a buffer, read no further than its size.
SWCharString readBuffer(const WCHAR* buffer, int size) {
    std::size_t length = 0;
    while (length < static_cast<std::size_t>(size) && buffer[length] != u'\0') ++length;
    return SWCharString(buffer, length);
}

void writeBuffer(WCHAR* buffer, int size, const SWCharString& text) {
    buffer[size - 1] = u'\0';
    const std::size_t count = std::min(text.length(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), count * sizeof(WCHAR));
    buffer[count] = u'\0';
}

// The names of the references in text, found the way the expansion finds them.
std::vector<SWCharString> referencedNames(const SWCharString& text, const SWCharString& open,
                                          const SWCharString& close) {
    std::vector<SWCharString> names;
    std::size_t pos = text.find(open);
    while (pos != SWCharString::npos) {
        const std::size_t end = text.find(close, pos + 1);
        if (end == SWCharString::npos) break;
        const std::size_t nameStart = pos + open.length();
        names.push_back(end > nameStart ? text.mid(nameStart, end - nameStart) : SWCharString());
        pos = text.find(open, end);
    }
    return names;
}

// Whether the value of the variable leads back to the variable through the references of
// the values it brings in. Names compare without regard to case, as the environment does.
bool isSelfReferencing(const SWCharString& name, const SWCharString& open,
                       const SWCharString& close) {
    const SWCharString target = name.lower();
    std::vector<SWCharString> pending{name};
    std::unordered_map<SWCharString, bool> seen;
    while (!pending.empty()) {
        const SWCharString current = pending.back();
        pending.pop_back();
        const SWCharString value = vevid::getEnvironmentVariable(current);
        if (value.isEmpty()) continue;
        for (const SWCharString& next : referencedNames(value, open, close)) {
            const SWCharString key = next.lower();
            if (key == target) return true;
            if (seen.emplace(key, true).second) pending.push_back(next);
        }
    }
    return false;
}

bool isOptionDelimiter(WCHAR c) {
    return c == u' ' || c == u'\t' || c == u';';
}

bool namesSecret(const SWCharString& name) {
    const SWCharString lower = name.lower();
    for (const WCHAR* word : {u"pass", u"pwd", u"secret", u"token", u"credential"}) {
        if (lower.contains(word)) return true;
    }
    return lower.endsWith(u"key");
}

SWCharString maskOption(const SWCharString& option) {
    const bool quoted = option.startsWith(u"\"");
    const std::size_t start = quoted ? 1 : 0;
    if (start >= option.length() || option[start] != u'-') return option;
    const std::size_t equals = option.find(u'=', start);
    if (equals == SWCharString::npos) return option;
    if (!namesSecret(option.mid(start, equals - start))) return option;
    SWCharString masked = option.left(equals + 1) + u"****";
    if (quoted && option.length() > equals + 1 && option.endsWith(u"\"")) masked += u'"';
    return masked;
}

}  // namespace

void setSettingText(SettingText& member, const SWCharString& text) {
    auto copy = std::make_unique<WCHAR[]>(text.length() + 1);
    std::memcpy(copy.get(), text.data(), text.length() * sizeof(WCHAR));
    member = std::move(copy);
}

SWCharString settingText(const SettingText& member) {
    return SWCharString(member.get());
}

std::int32_t configNumber(const SWCharString& text) {
    std::int32_t value = 0;
    vevid::textToInt(text, value, 10);  // a text that is no number leaves 0
    return value;
}

SWCharString getConfigValue(XmlConfigReader& reader, const SWCharString& section,
                            const SWCharString& key, const SWCharString& defaultValue) {
    xercesc::DOMNode* root = reader.findElement(nullptr, kRootElement);
    if (!root) return defaultValue;
    xercesc::DOMNode* sectionNode = reader.findElement(root, section);
    if (!sectionNode) return defaultValue;
    xercesc::DOMNode* keyNode = reader.findElement(sectionNode, key);
    if (!keyNode) return defaultValue;
    SWCharString text = reader.getText(keyNode);
    return text.isEmpty() ? defaultValue : text;
}

void getNumericConfigValue(XmlConfigReader& reader, const SWCharString& section,
                           const SWCharString& key, const SWCharString& defaultValue,
                           std::int32_t minimum, SettingText& member) {
    const SWCharString value = getConfigValue(reader, section, key, defaultValue);
    setSettingText(member, configNumber(value) > minimum ? value : defaultValue);
}

void getTextConfigValue(XmlConfigReader& reader, const SWCharString& section,
                        const SWCharString& key, const SWCharString& defaultValue,
                        SettingText& member) {
    const SWCharString value = getConfigValue(reader, section, key, defaultValue);
    if (!value.isEmpty()) setSettingText(member, value);
}

void expandEnvironmentVariables(WCHAR* buffer, const WCHAR* openMark, const WCHAR* closeMark,
                                int size) {
    if (!buffer || !openMark || !*openMark || !closeMark || !*closeMark || size <= 0) return;
    try {
        const SWCharString open(openMark);
        const SWCharString close(closeMark);
        const std::u16string& openText = open.str();
        const std::u16string& closeText = close.str();
        // The text is held to the bound as it grows, each substitution included: what lies
        // beyond it is cut off (the buffer keeps far less).
        std::u16string text = readBuffer(buffer, size).str();
        if (text.size() > kMaxExpandedLength) text.resize(kMaxExpandedLength);

        // Whether a variable leads back to itself does not change during one expansion.
        std::unordered_map<SWCharString, bool> selfReferencing;
        int substitutions = 0;
        std::size_t pos = text.find(openText);
        while (pos != std::u16string::npos) {
            const std::size_t end = text.find(closeText, pos + 1);
            if (end == std::u16string::npos) break;
            const std::size_t nameStart = pos + openText.size();
            const SWCharString name(end > nameStart ? text.substr(nameStart, end - nameStart)
                                                    : std::u16string());
            const SWCharString value = vevid::getEnvironmentVariable(name);
            bool expand = !value.isEmpty();
            if (expand) {
                const SWCharString key = name.lower();
                auto known = selfReferencing.find(key);
                if (known == selfReferencing.end())
                    known =
                        selfReferencing.emplace(key, isSelfReferencing(name, open, close)).first;
                expand = !known->second;
            }
            if (!expand) {
                pos = text.find(openText, end);
                continue;
            }
            if (++substitutions > kMaxSubstitutions) break;
            replaceAll(text, openText + name.str() + closeText, value.str(), kMaxExpandedLength);
            pos = text.find(openText);
        }
        writeBuffer(buffer, size, SWCharString(std::move(text)));
    } catch (const std::bad_alloc&) {
        // Out of memory while expanding this text: it stays as it was, as references to
        // variables that are not set do, and the caller goes on with its other values.
    }
}

void quoteClassPathEntries(WCHAR* buffer, WCHAR separator, int size) {
    if (!buffer || !*buffer || size <= 0) return;
    SWCharString text = readBuffer(buffer, size);
    text.replace(SWCharString(u"\""), SWCharString());

    SWCharString result;
    bool first = true;
    std::size_t from = 0;
    while (from <= text.length()) {
        std::size_t end = text.find(separator, from);
        if (end == SWCharString::npos) end = text.length();
        SWCharString entry = text.mid(from, end - from).trim();
        from = end + 1;
        if (entry.isEmpty()) continue;
        if (entry.endsWith(u"\\")) entry.truncate(entry.length() - 1);
        if (!first) result += separator;
        first = false;
        if (entry.contains(u" "))
            result += u"\"" + entry + u"\"";
        else
            result += entry;
    }
    writeBuffer(buffer, size, result);
}

SWCharString mergeClassPathEntry(const SWCharString& list, const SWCharString& jar, WCHAR separator,
                                 const SWCharString& token) {
    const std::size_t tokenPos = token.isEmpty() ? SWCharString::npos : list.find(token);
    const SWCharString head = tokenPos == SWCharString::npos ? list : list.left(tokenPos);
    const SWCharString tail = tokenPos == SWCharString::npos ? SWCharString() : list.mid(tokenPos);

    if (jar.isEmpty()) return list;
    const std::size_t match = head.find(jar + separator);
    if (match == SWCharString::npos) return list;
    const std::size_t previous = match == 0 ? SWCharString::npos : head.rfind(separator, match - 1);
    const std::size_t start = previous == SWCharString::npos ? 0 : previous + 1;
    const std::size_t end = match + jar.length() + 1;

    const SWCharString moved = head.mid(start, end - start);
    const SWCharString rest = head.mid(end);
    SWCharString result = head.left(start) + rest;
    if (!rest.isEmpty() && rest[rest.length() - 1] != separator) result += separator;
    return result + moved + tail;
}

void toShortPath(WCHAR* buffer, int size) {
    if (!buffer || !*buffer || size <= 0) return;
    const SWCharString path = readBuffer(buffer, size);
    std::vector<WCHAR> work(static_cast<std::size_t>(size), u'\0');
    const DWORD length = GetShortPathNameW(path.c_str(), work.data(), static_cast<DWORD>(size));
    if (length == 0 || length >= static_cast<DWORD>(size)) {
        buffer[0] = u'\0';
        return;
    }
    writeBuffer(buffer, size, SWCharString(work.data(), length));
}

SWCharString getDirectory(SWCharString& path) {
    const std::size_t backslash = path.rfind(u'\\');
    const std::size_t slash = path.rfind(u'/');
    std::size_t last = backslash;
    if (last == SWCharString::npos || (slash != SWCharString::npos && slash > last)) last = slash;
    if (last == SWCharString::npos) return SWCharString();
    path.truncate(last + 1);
    return path;
}

SWCharString findExecutableOnPath(const SWCharString& name) {
    SWCharString rest = vevid::getEnvironmentVariable(u"PATH");
    // PATH separates its folders with ":" on this platform. An empty entry would mean the
    // current folder, which is never searched for a program to start.
    while (!rest.isEmpty()) {
        SWCharString entry;
        SWCharString remainder;
        splitAtSeparator(rest, u':', entry, remainder, false);
        rest = remainder;
        if (entry.isEmpty()) continue;
        SWCharString candidate = entry;
        if (!candidate.endsWith(u"/") && !candidate.endsWith(u"\\")) candidate += u'/';
        candidate += name;
        try {
            if (vevid::fileExists(candidate) && vevid::isFile(candidate) &&
                vevid::isOwnerExecutable(candidate))
                return candidate;
        } catch (const vevid::SFileException&) {
            // a folder on the way that cannot be looked at holds no candidate
        }
    }
    return name;
}

SWCharString maskSecretOptions(const SWCharString& text) {
    SWCharString result;
    std::size_t i = 0;
    while (i < text.length()) {
        if (isOptionDelimiter(text[i])) {
            result += text[i++];
            continue;
        }
        std::size_t end = i;
        bool inQuotes = false;
        while (end < text.length() && (inQuotes || !isOptionDelimiter(text[end]))) {
            if (text[end] == u'"') inQuotes = !inQuotes;
            ++end;
        }
        result += maskOption(text.mid(i, end - i));
        i = end;
    }
    return result;
}
