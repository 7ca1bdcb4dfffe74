#include "atl/registrar.h"

#include <optional>
#include <string>

#include "com/errorinfo.h"
#include "win32/registry.h"
#include "win32/text.h"

namespace atl::registrar {
namespace {

using Replacements = std::vector<std::pair<std::u16string, std::u16string>>;

char16_t asciiLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c;
}

bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

std::u16string fromAscii(const char* s) {
    return std::u16string(s, s + std::char_traits<char>::length(s));
}

// A script that cannot be run: the line and what is wrong there.
struct ScriptError {
    int line;
    std::u16string message;
};

struct Token {
    std::u16string raw;   // as written (keywords and punctuation are recognised on this)
    std::u16string text;  // with its replacements made
    bool quoted = false;
    int line = 0;

    bool is(const char* word) const { return !quoted && equalsNoCase(raw, fromAscii(word)); }
    bool isPunctuation() const { return is("{") || is("}") || is("="); }
};

// Replacements are made inside each word or text after it has been read, so that a value
// is only ever data: it cannot add words, braces or quotes to the script.
std::optional<ScriptError> substitute(const Token& token, const Replacements& replacements,
                                      std::u16string& out) {
    const std::u16string& in = token.raw;
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != u'%') {
            out += in[i];
            continue;
        }
        std::size_t end = in.find(u'%', i + 1);
        if (end == std::u16string::npos)
            return ScriptError{token.line, u"a replacement is not closed by '%'"};
        std::u16string_view name(in.data() + i + 1, end - i - 1);
        if (name.empty()) {
            out += u'%';
        } else {
            const std::u16string* value = nullptr;
            for (const auto& entry : replacements)
                if (equalsNoCase(entry.first, name)) value = &entry.second;
            if (value == nullptr)
                return ScriptError{token.line,
                                   u"unknown replacement %" + std::u16string(name) + u"%"};
            out += *value;
        }
        i = end;
    }
    return std::nullopt;
}

bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::optional<ScriptError> tokenize(const std::u16string& script, const Replacements& replacements,
                                    std::vector<Token>& tokens) {
    int line = 1;
    std::size_t i = 0;
    const std::size_t n = script.size();
    while (true) {
        while (i < n && isSpace(script[i])) {
            if (script[i] == u'\n') ++line;
            ++i;
        }
        if (i >= n) break;
        Token token;
        token.line = line;
        if (script[i] == u'\'') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                if (script[i] == u'\'') {
                    if (i + 1 < n && script[i + 1] == u'\'') {
                        token.raw += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                if (script[i] == u'\n') ++line;
                token.raw += script[i++];
            }
            if (!closed) return ScriptError{token.line, u"a text is not closed by '"};
        } else {
            while (i < n && !isSpace(script[i])) token.raw += script[i++];
        }
        if (auto error = substitute(token, replacements, token.text)) return error;
        tokens.push_back(std::move(token));
    }
    return std::nullopt;
}

enum class Mode { Plain, ForceRemove, NoRemove, Delete };

struct Value {
    DWORD type = REG_SZ;
    std::vector<BYTE> data;
};

struct Node {
    bool isNamedValue = false;
    Mode mode = Mode::Plain;
    std::u16string name;
    std::optional<Value> value;
    std::vector<Node> children;
};

struct RootBlock {
    HKEY root;
    std::vector<Node> children;
};

bool parseDword(const std::u16string& text, DWORD& out) {
    if (text.empty()) return false;
    std::uint64_t v = 0;
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        if (text.size() > 10) return false;
        for (std::size_t i = 2; i < text.size(); ++i) {
            int d = win32::hexDigitValue(text[i]);
            if (d < 0) return false;
            v = v * 16 + static_cast<unsigned>(d);
        }
        out = static_cast<DWORD>(v);
        return true;
    }
    bool negative = text[0] == u'-';
    std::size_t start = negative ? 1 : 0;
    if (start >= text.size()) return false;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
        v = v * 10 + static_cast<unsigned>(text[i] - u'0');
        if (v > 0xFFFFFFFFull) return false;
    }
    if (negative) {
        if (v > 0x80000000ull) return false;
        out = static_cast<DWORD>(-static_cast<std::int64_t>(v));
    } else {
        out = static_cast<DWORD>(v);
    }
    return true;
}

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    std::optional<ScriptError> parse(std::vector<RootBlock>& blocks) {
        while (m_pos < m_tokens.size()) {
            const Token& t = m_tokens[m_pos++];
            RootBlock block{rootKey(t), {}};
            if (block.root == nullptr)
                return error(t, u"a root key (HKCR, HKCU or HKLM) is expected, not " + quote(t));
            if (auto e = expect("{")) return e;
            if (auto e = parseBody(block.children, 1)) return e;
            blocks.push_back(std::move(block));
        }
        return std::nullopt;
    }

private:
    static HKEY rootKey(const Token& t) {
        if (t.is("HKCR") || t.is("HKEY_CLASSES_ROOT")) return HKEY_CLASSES_ROOT;
        if (t.is("HKCU") || t.is("HKEY_CURRENT_USER")) return HKEY_CURRENT_USER;
        if (t.is("HKLM") || t.is("HKEY_LOCAL_MACHINE")) return HKEY_LOCAL_MACHINE;
        return nullptr;
    }

    static std::u16string quote(const Token& t) { return u"'" + t.raw + u"'"; }

    ScriptError error(const Token& t, std::u16string message) const {
        return ScriptError{t.line, std::move(message)};
    }
    ScriptError errorAtEnd(std::u16string message) const {
        return ScriptError{m_tokens.empty() ? 1 : m_tokens.back().line, std::move(message)};
    }

    bool peekIs(const char* word) const {
        return m_pos < m_tokens.size() && m_tokens[m_pos].is(word);
    }

    std::optional<ScriptError> expect(const char* word) {
        if (m_pos >= m_tokens.size())
            return errorAtEnd(u"'" + fromAscii(word) + u"' is expected at the end of the script");
        const Token& t = m_tokens[m_pos++];
        if (!t.is(word))
            return error(t, u"'" + fromAscii(word) + u"' is expected, not " + quote(t));
        return std::nullopt;
    }

    std::optional<ScriptError> name(std::u16string& out) {
        if (m_pos >= m_tokens.size())
            return errorAtEnd(u"a name is expected at the end of the script");
        const Token& t = m_tokens[m_pos++];
        if (t.isPunctuation()) return error(t, u"a name is expected, not " + quote(t));
        if (t.text.empty()) return error(t, u"a name is empty");
        out = t.text;
        return std::nullopt;
    }

    std::optional<ScriptError> parseValue(Value& value) {
        if (m_pos + 1 >= m_tokens.size())
            return errorAtEnd(u"a value type and a quoted value are expected after '='");
        const Token& type = m_tokens[m_pos++];
        const Token& text = m_tokens[m_pos++];
        if (!text.quoted) return error(text, u"a value must be quoted, not " + quote(text));
        if (type.is("s")) {
            value.type = REG_SZ;
            const auto* bytes = reinterpret_cast<const BYTE*>(text.text.c_str());
            value.data.assign(bytes, bytes + (text.text.size() + 1) * sizeof(char16_t));
        } else if (type.is("d")) {
            DWORD d;
            if (!parseDword(text.text, d))
                return error(text, u"'" + text.text + u"' is no DWORD number");
            value.type = REG_DWORD;
            value.data.resize(sizeof(DWORD));
            for (std::size_t i = 0; i < sizeof(DWORD); ++i)
                value.data[i] = static_cast<BYTE>(d >> (8 * i));  // little-endian, as stored
        } else if (type.is("b")) {
            if (text.text.size() % 2 != 0)
                return error(text, u"binary data needs two hex digits a byte");
            value.type = REG_BINARY;
            for (std::size_t i = 0; i < text.text.size(); i += 2) {
                int hi = win32::hexDigitValue(text.text[i]);
                int lo = win32::hexDigitValue(text.text[i + 1]);
                if (hi < 0 || lo < 0) return error(text, u"'" + text.text + u"' is no hex data");
                value.data.push_back(static_cast<BYTE>(hi * 16 + lo));
            }
        } else {
            return error(type, u"the value type must be s, d or b, not " + quote(type));
        }
        return std::nullopt;
    }

    // The keys of one level, depth levels below the root. Keys deeper than the registry lets
    // them nest are refused here, so that nothing after (the parse, the registration, the
    // release of the tree) goes deeper than one level more.
    std::optional<ScriptError> parseBody(std::vector<Node>& out, unsigned depth) {
        while (true) {
            if (m_pos >= m_tokens.size())
                return errorAtEnd(u"'}' is missing at the end of the script");
            const Token& t = m_tokens[m_pos];
            if (t.is("}")) {
                ++m_pos;
                return std::nullopt;
            }
            if (t.is("{") || t.is("=")) return error(t, u"a key name is expected, not " + quote(t));
            Node node;
            if (t.is("val")) {
                ++m_pos;
                node.isNamedValue = true;
                if (auto e = name(node.name)) return e;
                if (auto e = expect("=")) return e;
                node.value.emplace();
                if (auto e = parseValue(*node.value)) return e;
                out.push_back(std::move(node));
                continue;
            }
            if (t.is("Delete")) {
                ++m_pos;
                node.mode = Mode::Delete;
                if (auto e = name(node.name)) return e;
                if (peekIs("=") || peekIs("{"))
                    return error(m_tokens[m_pos], u"a deleted key takes no value and no content");
                out.push_back(std::move(node));
                continue;
            }
            if (depth > win32::kMaxRegistryKeyDepth)
                return error(t, u"keys are nested deeper than the registry allows (" +
                                    fromAscii(std::to_string(win32::kMaxRegistryKeyDepth).c_str()) +
                                    u" levels)");
            if (t.is("ForceRemove")) {
                node.mode = Mode::ForceRemove;
                ++m_pos;
            } else if (t.is("NoRemove")) {
                node.mode = Mode::NoRemove;
                ++m_pos;
            }
            if (auto e = name(node.name)) return e;
            if (peekIs("=")) {
                ++m_pos;
                node.value.emplace();
                if (auto e = parseValue(*node.value)) return e;
            }
            if (peekIs("{")) {
                ++m_pos;
                if (auto e = parseBody(node.children, depth + 1)) return e;
            }
            out.push_back(std::move(node));
        }
    }

    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
};

// An open key that closes itself.
class Key {
public:
    Key() = default;
    ~Key() { close(); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    void close() {
        if (m_h != nullptr) RegCloseKey(m_h);
        m_h = nullptr;
    }
    HKEY* put() {
        close();
        return &m_h;
    }
    HKEY get() const { return m_h; }

private:
    HKEY m_h = nullptr;
};

// Deletes a key with everything below it; ERROR_FILE_NOT_FOUND when it is not there.
LONG deleteTree(HKEY parent, const std::u16string& name) {
    Key key;
    LONG r = RegOpenKeyExW(parent, name.c_str(), 0, KEY_ALL_ACCESS, key.put());
    if (r != ERROR_SUCCESS) return r;
    while (true) {
        char16_t child[256];
        DWORD length = 256;
        r = RegEnumKeyExW(key.get(), 0, child, &length, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS) break;
        if (r != ERROR_SUCCESS) return r;
        r = deleteTree(key.get(), std::u16string(child, length));
        if (r != ERROR_SUCCESS) return r;
    }
    key.close();
    return RegDeleteKeyW(parent, name.c_str());
}

LONG setValue(HKEY key, const char16_t* name, const Value& value) {
    return RegSetValueExW(key, name, 0, value.type, value.data.data(),
                          static_cast<DWORD>(value.data.size()));
}

LONG registerNodes(HKEY parent, const std::vector<Node>& nodes) {
    for (const Node& node : nodes) {
        LONG r;
        if (node.isNamedValue) {
            r = setValue(parent, node.name.c_str(), *node.value);
            if (r != ERROR_SUCCESS) return r;
            continue;
        }
        if (node.mode == Mode::Delete || node.mode == Mode::ForceRemove) {
            r = deleteTree(parent, node.name);
            if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return r;
            if (node.mode == Mode::Delete) continue;
        }
        Key key;
        r = RegCreateKeyExW(parent, node.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
        if (r != ERROR_SUCCESS) return r;
        if (node.value) {
            r = setValue(key.get(), nullptr, *node.value);
            if (r != ERROR_SUCCESS) return r;
        }
        r = registerNodes(key.get(), node.children);
        if (r != ERROR_SUCCESS) return r;
    }
    return ERROR_SUCCESS;
}

LONG unregisterNodes(HKEY parent, const std::vector<Node>& nodes) {
    for (const Node& node : nodes) {
        LONG r;
        if (node.isNamedValue) {
            r = RegDeleteValueW(parent, node.name.c_str());
            if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return r;
            continue;
        }
        switch (node.mode) {
            case Mode::Delete:
                continue;
            case Mode::ForceRemove:
                r = deleteTree(parent, node.name);
                if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return r;
                continue;
            case Mode::NoRemove:
            case Mode::Plain:
                break;
        }
        Key key;
        r = RegOpenKeyExW(parent, node.name.c_str(), 0, KEY_ALL_ACCESS, key.put());
        if (r == ERROR_FILE_NOT_FOUND) continue;
        if (r != ERROR_SUCCESS) return r;
        r = unregisterNodes(key.get(), node.children);
        if (r != ERROR_SUCCESS) return r;
        if (node.mode == Mode::NoRemove) continue;
        DWORD subkeys = 0;
        r = RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr);
        if (r != ERROR_SUCCESS) return r;
        key.close();
        if (subkeys == 0) {
            r = RegDeleteKeyW(parent, node.name.c_str());
            if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return r;
        }
    }
    return ERROR_SUCCESS;
}

void reportScriptError(const ScriptError& error) {
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create))) return;
    std::u16string line = fromAscii(std::to_string(error.line).c_str());
    std::u16string text = u"Registration script, line " + line + u": " + error.message;
    create->SetDescription(text.data());
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
}

}  // namespace

HRESULT run(const std::u16string& script, const Replacements& replacements, bool doRegister) {
    std::vector<Token> tokens;
    std::vector<RootBlock> blocks;
    std::optional<ScriptError> error = tokenize(script, replacements, tokens);
    if (!error) error = Parser(std::move(tokens)).parse(blocks);
    if (error) {
        reportScriptError(*error);
        return DISP_E_EXCEPTION;
    }
    // The whole script is one write of each hive it changes.
    win32::RegistryBatch batch;
    for (const RootBlock& block : blocks) {
        LONG r = doRegister ? registerNodes(block.root, block.children)
                            : unregisterNodes(block.root, block.children);
        if (r != ERROR_SUCCESS) {
            // Take back what this registration wrote so far, as far as the script says how.
            if (doRegister)
                for (const RootBlock& undo : blocks) unregisterNodes(undo.root, undo.children);
            batch.commit();
            return HRESULT_FROM_WIN32(static_cast<DWORD>(r));
        }
    }
    const LSTATUS written = batch.commit();
    return written == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(written));
}

}  // namespace atl::registrar

namespace ATL {

HRESULT CRegObject::AddReplacement(LPCOLESTR lpszKey, LPCOLESTR lpszItem) {
    if (lpszKey == nullptr || lpszItem == nullptr) return E_INVALIDARG;
    try {
        std::u16string key(lpszKey);
        if (key.empty() || key.find(u'%') != std::u16string::npos) return E_INVALIDARG;
        for (auto& entry : m_replacements) {
            if (atl::registrar::equalsNoCase(entry.first, key)) {
                entry.second = lpszItem;
                return S_OK;
            }
        }
        m_replacements.emplace_back(std::move(key), lpszItem);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CRegObject::ClearReplacements() {
    m_replacements.clear();
    return S_OK;
}

HRESULT CRegObject::run(const std::u16string& script, bool doRegister) {
    try {
        return atl::registrar::run(script, m_replacements, doRegister);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CRegObject::StringRegister(LPCOLESTR lpszScript) {
    if (lpszScript == nullptr) return E_INVALIDARG;
    try {
        return run(lpszScript, true);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CRegObject::StringUnregister(LPCOLESTR lpszScript) {
    if (lpszScript == nullptr) return E_INVALIDARG;
    try {
        return run(lpszScript, false);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace ATL
