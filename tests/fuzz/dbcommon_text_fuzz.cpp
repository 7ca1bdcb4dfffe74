// The database-driver common layer's connection-string and wildcard routines over arbitrary
// texts: wildcardMatch (checked against a plain dynamic-programming matcher), the table
// filter of a table listing, the connection string written from properties (read back by a
// plain reader of the braced form) and the masking of its passwords, and the text routines
// that drivers run over names and statements.
//
// Input: one flag byte, then the wildcard characters single, multi and escape, then parts
// separated by NUL bytes: the text, the pattern, then name=value entries of properties (one
// a line) and last a connection string to mask; each part is text as fuzz_support.h reads it.
#include <string_view>
#include <vector>

#include "dbcommon/dbconvert.h"
#include "dbcommon/dbstrings.h"
#include "dbcommon/dbutilities.h"
#include "dbcommon/propcoll.h"
#include "module_fuzz_support.h"
#include "win32/wchar16.h"

namespace {

constexpr std::size_t kMaxMatchText = 4096;
constexpr std::size_t kMaxPattern = 512;

SWCharString textOf(std::string_view bytes) {
    return SWCharString(fuzzsupport::textOf(bytes));
}

// The reference matcher: escape first, then multi, then single, as the layer reads them, and
// the case folded by the platform's rules as the layer folds it.
bool referenceMatch(const std::u16string& text, const std::u16string& pattern, bool caseSensitive,
                    char16_t single, char16_t multi, char16_t escape) {
    struct Element {
        int kind;  // 0 literal, 1 one, 2 any run
        char16_t c;
    };
    std::vector<Element> elements;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern[i];
        if (c == escape) {
            if (i + 1 < pattern.size()) elements.push_back({0, pattern[++i]});
        } else if (c == multi) {
            elements.push_back({2, c});
        } else if (c == single) {
            elements.push_back({1, c});
        } else {
            elements.push_back({0, c});
        }
    }
    auto same = [caseSensitive](char16_t a, char16_t b) {
        return caseSensitive ? a == b : towupper(a) == towupper(b);
    };
    // row[j]: the text's first i characters match the first j elements.
    std::vector<char> row(elements.size() + 1, 0), next(elements.size() + 1, 0);
    row[0] = 1;
    for (std::size_t j = 0; j < elements.size() && elements[j].kind == 2; ++j) row[j + 1] = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        next.assign(elements.size() + 1, 0);
        for (std::size_t j = 0; j < elements.size(); ++j) {
            const Element& e = elements[j];
            if (e.kind == 2)
                next[j + 1] = next[j] || row[j + 1] || row[j];
            else if (row[j] && (e.kind == 1 || same(e.c, text[i])))
                next[j + 1] = 1;
        }
        row.swap(next);
    }
    return row[elements.size()] != 0;
}

// The entries of a connection string in the form toConnectionString writes.
std::vector<std::pair<std::u16string, std::u16string>> readConnectionString(
    const std::u16string& text) {
    std::vector<std::pair<std::u16string, std::u16string>> entries;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t equals = text.find(u'=', at);
        if (equals == std::u16string::npos) fuzzsupport::finding("an entry without '='");
        std::u16string name = text.substr(at, equals - at), value;
        at = equals + 1;
        if (at < text.size() && text[at] == u'{') {
            for (++at;; ++at) {
                if (at >= text.size()) fuzzsupport::finding("an unterminated braced value");
                if (text[at] == u'}') {
                    if (at + 1 < text.size() && text[at + 1] == u'}') {
                        value += u'}';
                        ++at;
                        continue;
                    }
                    ++at;
                    break;
                }
                value += text[at];
            }
        } else {
            const std::size_t end = std::min(text.find(u';', at), text.size());
            value = text.substr(at, end - at);
            at = end;
        }
        entries.emplace_back(std::move(name), std::move(value));
        if (at < text.size()) {
            if (text[at] != u';') fuzzsupport::finding("an entry does not end at ';'");
            ++at;
        }
    }
    return entries;
}

void checkConnectionString(std::string_view lines) {
    DbProperties properties;
    std::vector<std::pair<std::u16string, std::u16string>> expected;
    while (!lines.empty() && expected.size() < 16) {
        const std::size_t end = std::min(lines.find('\n'), lines.size());
        const std::string_view line = lines.substr(0, end);
        lines.remove_prefix(std::min(end + 1, lines.size()));
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const SWCharString name = textOf(line.substr(0, equals));
        const SWCharString value = textOf(line.substr(equals + 1));
        // A name is the driver's own word: no separator, no NUL, not empty.
        if (name.isEmpty() || name.findFirstOf(u";={}") != SWCharString::npos ||
            name.find(u'\0') != SWCharString::npos || value.find(u'\0') != SWCharString::npos)
            continue;
        DbProperty property;
        property.propertyName = duplicateWide(name.c_str());
        property.dataType = stringValue;
        void* buffer = nullptr;
        if (DbConvertValueAlloc(value.c_str(), stringValue, false, &buffer, stringValue) !=
            kDbSuccess)
            continue;
        property.setValue(buffer, false);
        if (!properties.addProperty(&property)) continue;
        expected.emplace_back(name.c_str(), value.c_str());
    }
    const SWCharString written = properties.toConnectionString(SWCharString());
    const auto read = readConnectionString(written.c_str());
    if (read != expected) fuzzsupport::finding("a connection string does not read back");
    const SWCharString masked = MaskConnectionStringPasswords(written);
    if (masked.length() != written.length())
        fuzzsupport::finding("masking changed the length of a connection string");
}

void checkMask(const SWCharString& text) {
    const SWCharString masked = MaskConnectionStringPasswords(text);
    if (masked.length() != text.length())
        fuzzsupport::finding("masking changed the length of a text");
    for (std::size_t i = 0; i < text.length(); ++i)
        if (masked[i] != text[i] && masked[i] != u'*')
            fuzzsupport::finding("masking changed more than values");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::registryFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const bool caseSensitive = (data[0] & 1) != 0;
    const char16_t single = data[1], multi = data[2], escape = data[3];
    std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
    std::vector<std::string_view> parts;
    for (int i = 0; i < 3; ++i) {
        const std::size_t nul = rest.find('\0');
        parts.push_back(rest.substr(0, nul));
        rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    }
    parts.push_back(rest);

    const SWCharString text = textOf(parts[0].substr(0, kMaxMatchText));
    const SWCharString pattern = textOf(parts[1].substr(0, kMaxPattern));
    const bool matched = wildcardMatch(text, pattern, caseSensitive, single, multi, escape);
    if (single != multi && single != escape && multi != escape &&
        matched !=
            referenceMatch(text.c_str(), pattern.c_str(), caseSensitive, single, multi, escape))
        fuzzsupport::finding("wildcardMatch disagrees with the reference matcher");
    DbFetchTableOptions options;
    options.matchTableName = pattern.c_str();
    options.matchOwnerName = pattern.c_str();
    tableMatchesFetchOptions(&options, 1 + data[0] % 7, text.c_str(), text.c_str());
    matchAnyPattern(text, DbStringList{pattern, text}, caseSensitive, single, multi, escape);

    checkConnectionString(parts[2]);
    checkMask(textOf(parts[3]));
    checkMask(text);

    // The text routines over names and statements.
    DbStringList tokens;
    tokenize(text, pattern, tokens);
    findLastSubstring(text, pattern);
    findCharOutsidePairs(text, single, u"([{'\"", u")]}'\"", (data[0] & 4) != 0);
    SWCharString placeholders = text;
    substitutePlaceholders(placeholders, DbStringList{pattern, u"%1", u"%2%3"});
    SWCharString qualifier, name;
    splitQualifiedName(text, qualifier, name);
    resolveRelativePath(text, u"C:\\base\\dir");
    IsRelativePath(text);
    return 0;
}
