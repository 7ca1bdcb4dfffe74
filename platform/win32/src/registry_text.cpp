#include "registry_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "text_chars.h"
#include "win32/text.h"

namespace win32::registry_detail {

char16_t foldUnit(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A comes in case pairs; in some runs the capital is even, in others odd.
        if (c <= 0x12F || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
            return static_cast<char16_t>(c & ~1u);
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c & 1u) ? c : static_cast<char16_t>(c - 1);
        return c;
    }
    if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? 0x3A3 : static_cast<char16_t>(c - 0x20);
    switch (c) {
        case 0x3AC:
            return 0x386;
        case 0x3AD:
            return 0x388;
        case 0x3AE:
            return 0x389;
        case 0x3AF:
            return 0x38A;
        case 0x3CC:
            return 0x38C;
        case 0x3CD:
            return 0x38E;
        case 0x3CE:
            return 0x38F;
        default:
            break;
    }
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
    return c;
}

namespace {

// foldUnit with the common ASCII case inline.
inline char16_t fold(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    return foldUnit(c);
}

}  // namespace

std::u16string foldName(std::u16string_view name) {
    std::u16string out(name);
    for (auto& c : out) c = fold(c);
    return out;
}

bool namesEqual(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    // Names of one key tend to differ at their ends ("Value1", "Value2"): looked at first.
    if (!a.empty() && a.back() != b.back() && fold(a.back()) != fold(b.back())) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && fold(a[i]) != fold(b[i])) return false;
    return true;
}

bool FoldedLess::operator()(std::u16string_view a, std::u16string_view b) const {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) continue;
        const char16_t x = fold(a[i]);
        const char16_t y = fold(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

RegKey::~RegKey() {
    // Every key below is moved onto one list through its own link and freed once it has
    // handed its children on, so no destructor runs with subkeys of its own.
    RegKey* list = nullptr;
    auto take = [&list](RegKey& key) {
        for (auto& entry : key.subkeys) {
            RegKey* child = entry.second.release();
            child->m_nextToFree = list;
            list = child;
        }
        key.subkeys.clear();
    };
    take(*this);
    while (list) {
        RegKey* key = list;
        list = key->m_nextToFree;
        take(*key);
        delete key;
    }
}

RegKey* RegKey::findSubkey(std::u16string_view name) const {
    auto it = subkeys.find(name);
    return it == subkeys.end() ? nullptr : it->second.get();
}

RegKey* RegKey::obtainSubkey(std::u16string_view name, bool* created) {
    auto it = subkeys.lower_bound(name);
    const bool inserted = it == subkeys.end() || subkeys.key_comp()(name, it->first);
    if (inserted) {
        auto key = std::make_unique<RegKey>();
        key->name = name;
        it = subkeys.emplace_hint(it, foldName(name), std::move(key));
    }
    if (created) *created = inserted;
    return it->second.get();
}

bool RegKey::removeSubkey(std::u16string_view name) {
    auto it = subkeys.find(name);
    if (it == subkeys.end()) return false;
    subkeys.erase(it);
    return true;
}

RegValue* RegKey::findValue(std::u16string_view name) {
    // Most names differ in their length or their last unit, told here without a call.
    const char16_t last = name.empty() ? u'\0' : fold(name.back());
    for (auto& v : values) {
        if (v.name.size() != name.size() || (!name.empty() && fold(v.name.back()) != last))
            continue;
        if (namesEqual(v.name, name)) return &v;
    }
    return nullptr;
}

const RegValue* RegKey::findValue(std::u16string_view name) const {
    return const_cast<RegKey*>(this)->findValue(name);
}

void RegKey::setValue(std::u16string_view name, DWORD type, std::vector<BYTE> data) {
    if (RegValue* v = findValue(name)) {
        v->type = type;
        v->data = std::move(data);
        return;
    }
    values.push_back(RegValue{std::u16string(name), type, std::move(data)});
}

bool RegKey::removeValue(std::u16string_view name) {
    auto it = std::find_if(values.begin(), values.end(),
                           [&](const RegValue& v) { return namesEqual(v.name, name); });
    if (it == values.end()) return false;
    values.erase(it);
    return true;
}

namespace {

constexpr DWORD kRegSz = 1;
constexpr DWORD kRegBinary = 3;
constexpr DWORD kRegDword = 4;
// A section reserves room for at most this many values ahead; a longer one grows as it goes.
constexpr std::size_t kReservedValuesLimit = 256;

std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string_view trim(std::string_view s) {
    return trimLeft(trimRight(s));
}

bool equalsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x -= 0x20;
        if (y >= 'a' && y <= 'z') y -= 0x20;
        if (x != y) return false;
    }
    return true;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equalsAsciiNoCase(s.substr(0, prefix.size()), prefix);
}

// 1 to 8 hex digits and nothing else.
bool parseHex32(std::string_view s, DWORD& out) {
    if (s.empty() || s.size() > 8) return false;
    out = 0;
    for (char c : s) {
        int d = win32::hexDigitValue(c);
        if (d < 0) return false;
        out = (out << 4) | static_cast<DWORD>(d);
    }
    return true;
}

// A quoted text starting at s[pos] == '"', with the \\ and \" escapes; pos ends past the
// closing quote.
bool parseQuoted(std::string_view s, std::size_t& pos, std::string& out, std::string& error) {
    out.clear();
    ++pos;
    while (true) {
        // The closing quote, and the first escape before it.
        const void* quote =
            pos < s.size() ? std::memchr(s.data() + pos, '"', s.size() - pos) : nullptr;
        if (quote == nullptr) {
            error = "a quoted text is not closed";
            return false;
        }
        std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(quote) - s.data());
        if (const void* escape = std::memchr(s.data() + pos, '\\', stop - pos))
            stop = static_cast<std::size_t>(static_cast<const char*>(escape) - s.data());
        out.append(s.data() + pos, stop - pos);
        if (s[stop] == '"') {
            pos = stop + 1;
            return true;
        }
        if (stop + 1 >= s.size() || (s[stop + 1] != '\\' && s[stop + 1] != '"')) {
            error = "a backslash in a quoted text must be written \\\\ (or \\\" for a quote)";
            return false;
        }
        out += s[stop + 1];
        pos = stop + 2;
    }
}

bool parseHexBytes(std::string_view s, std::vector<BYTE>& out) {
    out.clear();
    if (trim(s).empty()) return true;
    while (true) {
        std::size_t comma = s.find(',');
        std::string_view token = trim(s.substr(0, comma));
        if (token.empty() || token.size() > 2) return false;
        int value = 0;
        for (char c : token) {
            int d = win32::hexDigitValue(c);
            if (d < 0) return false;
            value = value * 16 + d;
        }
        out.push_back(static_cast<BYTE>(value));
        if (comma == std::string_view::npos) return true;
        s.remove_prefix(comma + 1);
    }
}

// A UTF-8 name as UTF-16; an ASCII one (the common case) is widened without decoding.
bool utf16Of(std::string_view utf8, std::u16string& out) {
    out.resize(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x80) return detail::utf8ToUtf16Strict(utf8, out);
        out[i] = c;
    }
    return true;
}

// The REG_SZ data of a UTF-8 text: UTF-16LE with its terminator; false for invalid UTF-8.
bool stringBytes(std::string_view utf8, std::u16string& scratch, std::vector<BYTE>& data) {
    data.assign((utf8.size() + 1) * 2, 0);
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x80) {
            if (!detail::utf8ToUtf16Strict(utf8, scratch)) return false;
            data.assign((scratch.size() + 1) * 2, 0);
            for (std::size_t k = 0; k < scratch.size(); ++k) {
                data[2 * k] = static_cast<BYTE>(scratch[k] & 0xFF);
                data[2 * k + 1] = static_cast<BYTE>(scratch[k] >> 8);
            }
            return true;
        }
        data[2 * i] = c;
    }
    return true;
}

}  // namespace

std::optional<ParseError> parseRegistryText(std::string_view text, std::string_view rootName,
                                            RegKey& root) {
    if (text.empty()) return std::nullopt;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    std::size_t next = 0;  // start of the next line
    std::size_t lineNo = 0;
    auto nextLine = [&](std::string_view& line) {
        if (next > text.size()) return false;
        std::size_t end = text.find('\n', next);
        if (end == std::string_view::npos) end = text.size();
        line = text.substr(next, end - next);
        next = end + 1;
        ++lineNo;
        return true;
    };
    auto fail = [](std::size_t line, std::string message) {
        return std::optional<ParseError>(ParseError{line, std::move(message)});
    };

    std::string_view line;
    nextLine(line);
    if (trim(line) != "REGEDIT4") return fail(1, "the first line must be REGEDIT4");

    // The keys of the last section below the root, with their names as written: a section
    // that shares a leading part of its path (a file in the written order) walks only the
    // rest.
    std::vector<std::pair<std::string_view, RegKey*>> open;
    RegKey* current = nullptr;
    std::string error, nameUtf8, textUtf8;
    std::u16string name, scratch;
    while (nextLine(line)) {
        const std::size_t at = lineNo;
        std::string_view t = trim(line);
        if (t.empty() || t[0] == ';') continue;

        if (t[0] == '[') {
            if (t.size() > 1 && t[1] == '-')
                return fail(at, "key deletions ([-...]) do not belong in a registry file");
            if (t.back() != ']' || t.size() < 2) return fail(at, "a key section must end with ]");
            std::string_view path = t.substr(1, t.size() - 2);
            std::size_t slash = path.find('\\');
            if (!equalsAsciiNoCase(path.substr(0, slash), rootName))
                return fail(at, "a key of this file must start with " + std::string(rootName));
            current = &root;
            std::size_t depth = 0;
            bool shared = true;
            while (slash != std::string_view::npos) {
                path.remove_prefix(slash + 1);
                slash = path.find('\\');
                std::string_view part = path.substr(0, slash);
                if (part.empty()) return fail(at, "a key path holds an empty key name");
                if (depth == kMaxKeyDepth)
                    return fail(at, "a key path is nested deeper than " +
                                        std::to_string(kMaxKeyDepth) + " levels");
                if (shared && depth < open.size() && open[depth].first == part) {
                    current = open[depth].second;
                } else {
                    shared = false;
                    if (!utf16Of(part, name)) return fail(at, "a key name is not valid UTF-8");
                    current = current->obtainSubkey(name);
                    if (depth < open.size())
                        open[depth] = {part, current};
                    else
                        open.emplace_back(part, current);
                }
                ++depth;
            }
            open.resize(depth);
            // Room for the section's values at once: at most one a line up to the next section.
            if (current->values.empty() && next < text.size()) {
                const std::size_t end = std::min(text.find("\n[", next), text.size());
                const auto lines =
                    std::count(text.begin() + static_cast<std::ptrdiff_t>(next),
                               text.begin() + static_cast<std::ptrdiff_t>(end), '\n');
                current->values.reserve(std::min<std::size_t>(static_cast<std::size_t>(lines) + 1,
                                                              kReservedValuesLimit));
            }
            continue;
        }

        if (t[0] != '"' && t[0] != '@')
            return fail(at, "expected a [key] section, a \"name\"=value line or @=value");
        if (!current) return fail(at, "a value stands before the first [key] section");

        std::size_t pos = 0;
        nameUtf8.clear();
        if (t[0] == '@') {
            pos = 1;
        } else if (!parseQuoted(t, pos, nameUtf8, error)) {
            return fail(at, error);
        }
        if (!utf16Of(nameUtf8, name)) return fail(at, "a value name is not valid UTF-8");
        std::string_view rest = trimLeft(t.substr(pos));
        if (rest.empty() || rest[0] != '=') return fail(at, "expected = after the value name");
        rest = trimLeft(rest.substr(1));

        DWORD type = 0;
        std::vector<BYTE> data;
        if (!rest.empty() && rest[0] == '"') {
            std::size_t p = 0;
            if (!parseQuoted(rest, p, textUtf8, error)) return fail(at, error);
            if (!trim(rest.substr(p)).empty())
                return fail(at, "unexpected text after the closing quote");
            if (!stringBytes(textUtf8, scratch, data)) return fail(at, "a text is not valid UTF-8");
            type = kRegSz;
        } else if (!rest.empty() && rest[0] == '-') {
            return fail(at, "value deletions (=-) do not belong in a registry file");
        } else if (startsWithNoCase(rest, "dword:")) {
            DWORD number = 0;
            if (!parseHex32(trim(rest.substr(6)), number))
                return fail(at, "dword: must be followed by 1 to 8 hex digits");
            type = kRegDword;
            data.resize(4);
            for (int k = 0; k < 4; ++k) data[k] = static_cast<BYTE>(number >> (8 * k));
        } else if (startsWithNoCase(rest, "hex")) {
            std::string_view form = rest.substr(3);
            std::size_t colon = form.find(':');
            if (colon == std::string_view::npos) return fail(at, "hex must be followed by :");
            std::string_view typeText = form.substr(0, colon);
            if (typeText.empty()) {
                type = kRegBinary;
            } else if (typeText.size() < 3 || typeText.front() != '(' || typeText.back() != ')' ||
                       !parseHex32(typeText.substr(1, typeText.size() - 2), type)) {
                return fail(at, "hex(type): needs a type of 1 to 8 hex digits");
            }
            // Long byte lists go on over further lines, each line but the last ending in \.
            std::string bytes(form.substr(colon + 1));
            while (!bytes.empty() && bytes.back() == '\\') {
                bytes.pop_back();
                std::string_view more;
                if (!nextLine(more)) return fail(at, "the file ends inside a hex list");
                bytes += trim(more);
            }
            if (!parseHexBytes(bytes, data))
                return fail(at, "a hex list must be bytes of two hex digits between commas");
        } else {
            return fail(at, "unknown kind of value (expected \"text\", dword:, hex: or hex(n):)");
        }
        current->setValue(name, type, std::move(data));
    }
    return std::nullopt;
}

namespace {

void appendQuoted(std::string& out, const std::string& text) {
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

// A REG_SZ that reads back exactly from "text": one terminator at the end, no other NUL, no
// control characters, valid UTF-16.
bool asPlainText(const RegValue& v, std::string& utf8) {
    if (v.type != kRegSz || v.data.size() < 2 || v.data.size() % 2 != 0) return false;
    std::u16string text;
    for (std::size_t i = 0; i + 2 < v.data.size(); i += 2) {
        auto c = static_cast<char16_t>(v.data[i] | (v.data[i + 1] << 8));
        if (c < 0x20) return false;
        text += c;
    }
    if (v.data[v.data.size() - 2] != 0 || v.data.back() != 0) return false;
    return detail::utf16ToUtf8Strict(text, utf8);
}

void appendValue(std::string& out, const RegValue& v) {
    std::string name;
    const std::size_t lineStart = out.size();
    if (v.name.empty()) {
        out += '@';
    } else {
        detail::utf16ToUtf8Strict(v.name, name);  // names are checked when they are set
        appendQuoted(out, name);
    }
    out += '=';
    std::string text;
    char buf[32];
    if (asPlainText(v, text)) {
        appendQuoted(out, text);
    } else if (v.type == kRegDword && v.data.size() == 4) {
        DWORD n = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) |
                  (static_cast<DWORD>(v.data[3]) << 24);
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(n));
        out += buf;
    } else {
        if (v.type == kRegBinary) {
            out += "hex:";
        } else {
            std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
            out += buf;
        }
        std::size_t lineLength = out.size() - lineStart;
        for (std::size_t i = 0; i < v.data.size(); ++i) {
            const bool last = i + 1 == v.data.size();
            if (lineLength + 3 > 77 && i > 0) {
                out += "\\\n  ";
                lineLength = 2;
            }
            std::snprintf(buf, sizeof buf, last ? "%02x" : "%02x,", v.data[i]);
            out += buf;
            lineLength += last ? 2 : 3;
        }
    }
    out += '\n';
}

}  // namespace

std::string formatRegistryText(const RegKey& root, std::string_view rootName) {
    std::string out = "REGEDIT4\n";
    // Depth first in name order, without recursion: each level keeps where it stands and
    // how long the path is up to it.
    struct Level {
        const RegKey* key;
        decltype(root.subkeys.begin()) next;
        std::size_t pathLength;
    };
    std::string path(rootName);
    std::string name;
    std::vector<Level> levels;
    auto enter = [&](const RegKey& key, bool isRoot) {
        if (!isRoot || !key.values.empty()) {
            out += "\n[";
            out += path;
            out += "]\n";
            for (const auto& v : key.values) appendValue(out, v);
        }
        levels.push_back(Level{&key, key.subkeys.begin(), path.size()});
    };
    enter(root, true);
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.key->subkeys.end()) {
            levels.pop_back();
            continue;
        }
        const RegKey& sub = *(level.next++)->second;
        path.resize(level.pathLength);
        detail::utf16ToUtf8Strict(sub.name, name);
        path += '\\';
        path += name;
        enter(sub, false);
    }
    return out;
}

}  // namespace win32::registry_detail
