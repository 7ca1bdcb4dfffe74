// Reading the text form of a type library.
#include <cstdint>
#include <new>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "guid_text.h"
#include "typelib_model.h"
#include "win32/text.h"

namespace com::typelib {

namespace {

// Pairs a word of the text form with the flag bit it sets. toFlags searches a table of these, and
// the words match by exact case.
struct FlagName {
    std::string_view name;
    WORD value;
};

constexpr FlagName kTypeFlags[] = {
    {"appobject", TYPEFLAG_FAPPOBJECT},
    {"cancreate", TYPEFLAG_FCANCREATE},
    {"licensed", TYPEFLAG_FLICENSED},
    {"predeclid", TYPEFLAG_FPREDECLID},
    {"hidden", TYPEFLAG_FHIDDEN},
    {"control", TYPEFLAG_FCONTROL},
    {"dual", TYPEFLAG_FDUAL},
    {"nonextensible", TYPEFLAG_FNONEXTENSIBLE},
    {"oleautomation", TYPEFLAG_FOLEAUTOMATION},
    {"restricted", TYPEFLAG_FRESTRICTED},
    {"aggregatable", TYPEFLAG_FAGGREGATABLE},
    {"replaceable", TYPEFLAG_FREPLACEABLE},
    {"dispatchable", TYPEFLAG_FDISPATCHABLE},
    {"reversebind", TYPEFLAG_FREVERSEBIND},
    {"proxy", TYPEFLAG_FPROXY},
};

// "restricted", "control" and "hidden" are also type flags but map to LIBFLAG values here, so the
// two tables cannot be merged.
constexpr FlagName kLibFlags[] = {
    {"restricted", LIBFLAG_FRESTRICTED},
    {"control", LIBFLAG_FCONTROL},
    {"hidden", LIBFLAG_FHIDDEN},
    {"hasdiskimage", LIBFLAG_FHASDISKIMAGE},
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// A carriage return is dropped only at the end, so files with CRLF line ends parse like those with
// LF. The result is a view into the caller's text, not a copy.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Splits "keyword rest" at the first blank.
void splitLine(std::string_view line, std::string_view& keyword, std::string_view& rest) {
    // A line without a blank is all keyword and leaves rest empty. toFlags calls this repeatedly
    // to peel off one word at a time: "hidden dual" gives "hidden", then "dual".
    size_t blank = 0;
    while (blank < line.size() && !isBlank(line[blank])) ++blank;
    keyword = line.substr(0, blank);
    rest = trim(line.substr(blank));
}

// Converts strictly: MB_ERR_INVALID_CHARS makes malformed UTF-8 fail instead of being replaced.
// The first call measures and the second fills; both get an explicit length, so no terminator is
// counted.
bool toUtf16(std::string_view in, std::u16string& out) {
    out.clear();
    // MultiByteToWideChar treats a length of zero as an error, so empty input is answered here as
    // a valid empty string.
    if (in.empty()) return true;
    if (in.size() > static_cast<size_t>(INT32_MAX)) return false;
    const int inLength = static_cast<int>(in.size());
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in.data(), inLength, nullptr, 0);
    if (units <= 0) return false;
    out.resize(static_cast<size_t>(units));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in.data(), inLength, out.data(),
                               units) == units;
}

// A name is one word of printable characters.
bool toName(std::string_view in, std::u16string& out) {
    if (in.empty()) return false;
    // The cast matters where char is signed: the bytes of a non-ASCII UTF-8 character would be
    // negative there and count as below 0x20.
    for (char c : in)
        if (isBlank(c) || static_cast<unsigned char>(c) < 0x20) return false;
    return toUtf16(in, out);
}

// Decimal, or hex after "0x".
bool toNumber(std::string_view in, std::uint64_t max, std::uint64_t& out) {
    // Accepts digits only, with no sign or blanks, and writes out only on success. "0x" alone is
    // too short for the prefix test, so it is read as decimal and fails at the 'x'.
    int base = 10;
    if (in.size() > 2 && in[0] == '0' && (in[1] == 'x' || in[1] == 'X')) {
        base = 16;
        in.remove_prefix(2);
    }
    if (in.empty()) return false;
    std::uint64_t value = 0;
    for (char c : in) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Tests before multiplying, so value cannot wrap. With max 65535 and value 6553, a digit
        // of 5 gives a limit of 65530 / 10 = 6553 and passes; a digit of 6 gives 65529 / 10 = 6552
        // and is refused.
        if (value > (max - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base))
            return false;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    out = value;
    return true;
}

// Each side of the first dot must be a decimal number up to 65535. "1.2.3" fails because the
// second dot lands in the minor part, and "1." because toNumber refuses empty input.
bool toVersion(std::string_view in, WORD& major, WORD& minor) {
    size_t dot = in.find('.');
    if (dot == std::string_view::npos) return false;
    std::string_view a = in.substr(0, dot);
    std::string_view b = in.substr(dot + 1);
    // Decimal only: "0x1.0x2" is not a version.
    for (std::string_view part : {a, b})
        for (char c : part)
            if (c < '0' || c > '9') return false;
    std::uint64_t ma = 0, mi = 0;
    if (!toNumber(a, 0xFFFF, ma) || !toNumber(b, 0xFFFF, mi)) return false;
    major = static_cast<WORD>(ma);
    minor = static_cast<WORD>(mi);
    return true;
}

// ORs together the bits of the listed words, so a repeated word changes nothing. An unknown word
// or an empty list fails and leaves out as it was.
template <size_t N>
bool toFlags(std::string_view in, const FlagName (&table)[N], WORD& out) {
    WORD flags = 0;
    bool any = false;
    while (!in.empty()) {
        std::string_view word, rest;
        splitLine(in, word, rest);
        bool known = false;
        for (const FlagName& f : table) {
            if (f.name == word) {
                flags = static_cast<WORD>(flags | f.value);
                known = true;
            }
        }
        if (!known) return false;
        any = true;
        in = rest;
    }
    out = flags;
    return any;
}

bool toGuid(std::string_view in, GUID& out) {
    std::u16string text;
    return toUtf16(in, text) && parseGuid(text, out);
}

char16_t foldAscii(char16_t c) {
    return (c >= u'a' && c <= u'z') ? c - u'a' + u'A' : c;
}

// Makes the key for the name map in finish(). It must keep using the same foldAscii as sameName,
// or the map and the built-in names would follow different rules.
std::u16string foldedName(const std::u16string& name) {
    std::u16string folded(name);
    for (char16_t& c : folded) c = foldAscii(c);
    return folded;
}

// Type names compare without regard to ASCII case, as in compiled type libraries.
bool sameName(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    return true;
}

enum class Block { None, Library, Type };

struct Parser {
    // Keeps the state between lines. parseLibrary passes content lines to line() in order, then
    // calls finish() once; before that the parents in lib are unresolved. The library is held by
    // reference and must outlive the parser.
    Parser(LibraryData& library, bool builtins) : lib(library), builtinParents(builtins) {}

    LibraryData& lib;
    bool builtinParents;
    Block block = Block::None;
    bool sawLibrary = false;
    bool libUuid = false;
    bool libVersion = false;
    std::set<std::string, std::less<>> seen;  // keywords of the current block
    // Grows in step with lib.types, as does typeUuid, so one index serves all three. An empty
    // string means no parent line was given, since toName refuses an empty name.
    std::vector<std::u16string> parentNames;  // per type, as written
    std::vector<bool> typeUuid;

    // Tries the line as the start of a block. S_FALSE tells line() to treat it as an entry
    // instead. Clearing seen lets the next block use the same keywords again.
    HRESULT header(std::string_view keyword, std::string_view rest) {
        TYPEKIND kind;
        if (keyword == "library") {
            if (sawLibrary || !lib.types.empty()) return TYPE_E_INVDATAREAD;
            if (!toName(rest, lib.name)) return TYPE_E_INVDATAREAD;
            sawLibrary = true;
            block = Block::Library;
            seen.clear();
            return S_OK;
        }
        if (keyword == "interface")
            kind = TKIND_INTERFACE;
        else if (keyword == "dispinterface")
            kind = TKIND_DISPATCH;
        else if (keyword == "coclass")
            kind = TKIND_COCLASS;
        else if (keyword == "enum")
            kind = TKIND_ENUM;
        else
            return S_FALSE;  // not a block header
        if (!sawLibrary) return TYPE_E_INVDATAREAD;
        TypeData type;
        type.kind = kind;
        if (!toName(rest, type.name)) return TYPE_E_INVDATAREAD;
        lib.types.push_back(std::move(type));
        parentNames.emplace_back();
        typeUuid.push_back(false);
        block = Block::Type;
        seen.clear();
        return S_OK;
    }

    // libUuid and libVersion record that the two required lines were read. finish() checks them,
    // because a line that never comes cannot be noticed here.
    HRESULT libraryEntry(std::string_view keyword, std::string_view rest) {
        std::uint64_t number = 0;
        if (keyword == "uuid") {
            libUuid = toGuid(rest, lib.guid);
            return libUuid ? S_OK : TYPE_E_INVDATAREAD;
        }
        if (keyword == "version") {
            libVersion = toVersion(rest, lib.major, lib.minor);
            return libVersion ? S_OK : TYPE_E_INVDATAREAD;
        }
        if (keyword == "lcid") {
            if (!toNumber(rest, 0xFFFFFFFFu, number)) return TYPE_E_INVDATAREAD;
            lib.lcid = static_cast<LCID>(number);
            return S_OK;
        }
        if (keyword == "flags")
            return toFlags(rest, kLibFlags, lib.flags) ? S_OK : TYPE_E_INVDATAREAD;
        if (keyword == "helpstring") {
            // Created even when nothing follows the keyword, which keeps an empty help string
            // distinct from an absent one.
            lib.helpString.emplace();
            return toUtf16(rest, *lib.helpString) ? S_OK : TYPE_E_INVDATAREAD;
        }
        if (keyword == "helpfile") {
            lib.helpFile.emplace();
            return toUtf16(rest, *lib.helpFile) ? S_OK : TYPE_E_INVDATAREAD;
        }
        if (keyword == "helpcontext") {
            if (!toNumber(rest, 0xFFFFFFFFu, number)) return TYPE_E_INVDATAREAD;
            lib.helpContext = static_cast<DWORD>(number);
            return S_OK;
        }
        return TYPE_E_INVDATAREAD;
    }

    HRESULT typeEntry(std::string_view keyword, std::string_view rest) {
        // Entries belong to the type opened last. header() sets Block::Type only after adding a
        // type, so back() exists here.
        TypeData& type = lib.types.back();
        std::uint64_t number = 0;
        if (keyword == "uuid") {
            typeUuid.back() = toGuid(rest, type.guid);
            return typeUuid.back() ? S_OK : TYPE_E_INVDATAREAD;
        }
        if (keyword == "flags")
            return toFlags(rest, kTypeFlags, type.flags) ? S_OK : TYPE_E_INVDATAREAD;
        if (keyword == "parent") {
            if (type.kind != TKIND_INTERFACE && type.kind != TKIND_DISPATCH)
                return TYPE_E_INVDATAREAD;
            return toName(rest, parentNames.back()) ? S_OK : TYPE_E_INVDATAREAD;
        }
        if (keyword == "helpstring") {
            type.helpString.emplace();
            return toUtf16(rest, *type.helpString) ? S_OK : TYPE_E_INVDATAREAD;
        }
        if (keyword == "helpcontext") {
            if (!toNumber(rest, 0xFFFFFFFFu, number)) return TYPE_E_INVDATAREAD;
            type.helpContext = static_cast<DWORD>(number);
            return S_OK;
        }
        return TYPE_E_INVDATAREAD;
    }

    HRESULT line(std::string_view text) {
        std::string_view keyword, rest;
        splitLine(text, keyword, rest);
        HRESULT hr = header(keyword, rest);
        if (hr != S_FALSE) return hr;
        if (!seen.insert(std::string(keyword)).second) return TYPE_E_INVDATAREAD;
        switch (block) {
            case Block::Library:
                return libraryEntry(keyword, rest);
            case Block::Type:
                return typeEntry(keyword, rest);
            case Block::None:
                break;
        }
        return TYPE_E_INVDATAREAD;
    }

    // Checks the library as a whole and resolves the parents, each step in time linear in
    // the number of types (a library may be long and its types chained).
    HRESULT finish() {
        if (!sawLibrary || !libUuid || !libVersion) return TYPE_E_INVDATAREAD;
        const size_t count = lib.types.size();
        // An index into lib.types serves as the parent reference, so it must stay below
        // kBuiltinRef, the mark that tells built-in parents apart.
        if (count >= kBuiltinRef) return TYPE_E_INVDATAREAD;
        std::unordered_map<std::u16string, size_t> byName;  // by folded name
        std::unordered_set<std::string> ids;                // each non-null GUID's bytes
        byName.reserve(count);
        ids.reserve(count);
        // Only enums may lack a uuid, and null GUIDs are exempt from the uniqueness test. Filling
        // byName completely before the next loop lets a type name a parent defined further down.
        for (size_t i = 0; i < count; ++i) {
            TypeData& type = lib.types[i];
            if (!typeUuid[i] && type.kind != TKIND_ENUM) return TYPE_E_INVDATAREAD;
            if (!byName.emplace(foldedName(type.name), i).second) return TYPE_E_INVDATAREAD;
            if (type.guid != GUID_NULL &&
                !ids.emplace(reinterpret_cast<const char*>(&type.guid), sizeof(GUID)).second)
                return TYPE_E_INVDATAREAD;
            // A compiled library shows a dual interface as its dispatch side.
            if (type.flags & TYPEFLAG_FDUAL) {
                if (type.kind != TKIND_INTERFACE && type.kind != TKIND_DISPATCH)
                    return TYPE_E_INVDATAREAD;
                type.kind = TKIND_DISPATCH;
                type.flags = static_cast<WORD>(type.flags | TYPEFLAG_FOLEAUTOMATION |
                                               TYPEFLAG_FDISPATCHABLE);
            }
        }
        // An interface of the library takes precedence over a built-in of the same name. A name
        // that belongs to a coclass or an enum does not count as found, so it matches a built-in
        // or fails.
        for (size_t i = 0; i < count; ++i) {
            const std::u16string& parent = parentNames[i];
            if (parent.empty()) continue;
            HREFTYPE ref = kNoParent;
            const auto found = byName.find(foldedName(parent));
            if (found != byName.end()) {
                const TypeData& candidate = lib.types[found->second];
                if (candidate.kind == TKIND_INTERFACE || candidate.kind == TKIND_DISPATCH)
                    ref = static_cast<HREFTYPE>(found->second);
            }
            if (ref == kNoParent && builtinParents) {
                if (sameName(parent, u"IUnknown")) ref = kBuiltinRef | kBuiltinIUnknown;
                if (sameName(parent, u"IDispatch")) ref = kBuiltinRef | kBuiltinIDispatch;
            }
            if (ref == kNoParent) return TYPE_E_INVDATAREAD;
            lib.types[i].parent = ref;
        }
        // No type may be its own ancestor. Each chain is walked once: a walk stops at a type
        // an earlier walk has cleared, and meeting a type of its own walk again is a loop.
        enum : unsigned char { Unseen, OnWalk, Cleared };
        std::vector<unsigned char> state(count, Unseen);
        std::vector<size_t> walk;
        for (size_t i = 0; i < count; ++i) {
            walk.clear();
            // The tests on ref come before state[ref], since neither kNoParent nor a built-in
            // reference is an index. For a chain 0 to 1 to 2 the first walk clears all three and
            // the later walks end at once; a type naming itself is met as OnWalk on the second
            // step.
            for (HREFTYPE ref = static_cast<HREFTYPE>(i);
                 ref != kNoParent && !(ref & kBuiltinRef) && state[ref] != Cleared;
                 ref = lib.types[ref].parent) {
                if (state[ref] == OnWalk) return TYPE_E_INVDATAREAD;
                state[ref] = OnWalk;
                walk.push_back(ref);
            }
            for (size_t t : walk) state[t] = Cleared;
        }
        return S_OK;
    }
};

}  // namespace

// Moves the parsed library to out only on success, so a failure leaves out untouched.
// TYPE_E_UNSUPFORMAT tells of a missing "typelib 1" line, TYPE_E_INVDATAREAD of bad content.
HRESULT parseLibrary(std::string_view text, bool builtinParents, LibraryData& out) {
    try {
        // A byte order mark would otherwise become part of the first keyword. Zero bytes at the
        // very end are dropped next, while one inside a content line is refused in the loop.
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
        LibraryData lib;
        Parser parser(lib, builtinParents);
        bool sawFormat = false;
        while (!text.empty()) {
            size_t end = text.find('\n');
            std::string_view line = trim(text.substr(0, end));
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            if (line.empty() || line.front() == '#') continue;
            if (line.find('\0') != std::string_view::npos) return TYPE_E_INVDATAREAD;
            if (!sawFormat) {
                std::string_view keyword, rest;
                splitLine(line, keyword, rest);
                if (keyword != "typelib" || rest != "1") return TYPE_E_UNSUPFORMAT;
                sawFormat = true;
                continue;
            }
            HRESULT hr = parser.line(line);
            if (FAILED(hr)) return hr;
        }
        if (!sawFormat) return TYPE_E_UNSUPFORMAT;
        HRESULT hr = parser.finish();
        if (FAILED(hr)) return hr;
        out = std::move(lib);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace com::typelib
