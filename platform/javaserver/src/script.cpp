/*
 * Turns the line-based test script into rules and hands them out call by call. load() reads a file
 * into memory and gives it to parse(), which splits each line into tokens at blanks outside
 * quotes, sets the directives as fields of the Script and collects the answers as rules in script
 * order. next() then picks the rule for a call and marks it used, while claimFailure() decides
 * through a file on disk whether a disruptive effect may act. parse(), next() and claimFailure()
 * lock the script's mutex; load() leaves that to parse().
 */
#include "script.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>

namespace standin {

namespace {

// The octets (out, outhex, outsize) of one rule and of all rules of a script together.
constexpr std::size_t kMaxScriptOctets = 64u << 20;

// True when the whole text is one decimal number: from_chars must stop exactly at the end, so 12x
// fails, as do an empty text and a number beyond 64 bits. from_chars takes a minus but no plus,
// which is why a leading plus is stepped over.
bool parseInt(std::string_view text, std::int64_t& value) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    if (*first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last;
}

// Reads at 64 bits and then checks the range, so 4294967295 is refused instead of wrapping to -1.
// value is written only on success.
bool parseInt32(std::string_view text, std::int32_t& value) {
    std::int64_t v = 0;
    if (!parseInt(text, v) || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

// A quoted text at text[pos] (the opening quote); pos moves past the closing quote.
bool parseQuoted(std::string_view text, std::size_t& pos, std::string& out) {
    if (pos >= text.size() || text[pos] != '"') return false;
    out.clear();
    for (++pos; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\') {
            // A backslash at the very end has nothing to escape and fails, as does an unknown
            // escape below. A text that runs out before its closing quote reaches the false after
            // the loop.
            if (++pos >= text.size()) return false;
            switch (text[pos]) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                default:
                    return false;
            }
            continue;
        }
        out += c;
    }
    return false;
}

// Reads one node at pos and leaves pos behind it, so the caller must check what follows. For
// 5:"a"{-1,3} the outer call takes 5 and a, the loop reads -1, sees the comma, reads 3 and ends at
// the brace. Empty braces fail, because a child needs a code.
bool parseNode(std::string_view text, std::size_t& pos, ErrorNode& node, int depth) {
    // Bounds the recursion and with it the stack: the root has depth 0, so 65 levels pass and the
    // next one fails.
    if (depth > 64) return false;
    std::size_t start = pos;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) ++pos;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
    if (!parseInt32(text.substr(start, pos - start), node.code)) return false;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        if (!parseQuoted(text, pos, node.message)) return false;
    }
    if (pos < text.size() && text[pos] == '{') {
        ++pos;
        for (;;) {
            ErrorNode child;
            if (!parseNode(text, pos, child, depth + 1)) return false;
            node.children.push_back(std::move(child));
            if (pos < text.size() && text[pos] == ',') {
                ++pos;
                continue;
            }
            if (pos < text.size() && text[pos] == '}') {
                ++pos;
                break;
            }
            return false;
        }
    }
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits a line at blanks outside quoted texts.
bool splitTokens(std::string_view line, std::vector<std::string>& tokens) {
    std::string current;
    bool quoted = false;
    bool any = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        // Blanks inside quotes belong to the token. Quotes and backslashes are kept as written,
        // since parseQuoted() decodes them later.
        if (quoted) {
            current += c;
            // The escaped character is taken along without a look at it, so that an escaped quote
            // does not end the quoted part.
            if (c == '\\' && i + 1 < line.size()) {
                current += line[++i];
            } else if (c == '"') {
                quoted = false;
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            // any tells a started token from a run of blanks, so no token is empty and parse() may
            // look at tokens[0][0]. The clear() after it gives the moved-from string a known
            // state.
            if (any) tokens.push_back(std::move(current));
            current.clear();
            any = false;
            continue;
        }
        if (c == '"') quoted = true;
        current += c;
        any = true;
    }
    if (quoted) return false;
    if (any) tokens.push_back(std::move(current));
    return true;
}

bool parseRuleOption(const std::string& token, Rule& rule) {
    if (token == "crash") {
        rule.crash = true;
        return true;
    }
    if (token == "hang") {
        rule.hang = true;
        return true;
    }
    std::size_t eq = token.find('=');
    if (eq == std::string::npos) return false;
    std::string_view key(token.data(), eq);
    std::string_view value(token.data() + eq + 1, token.size() - eq - 1);
    std::int32_t number = 0;
    if (key == "session") {
        if (!parseInt32(value, number)) return false;
        rule.session = number;
    } else if (key == "result") {
        return parseInt32(value, rule.result);
    } else if (key == "handle") {
        if (!parseInt32(value, number)) return false;
        rule.handle = number;
    } else if (key == "batch") {
        return parseInt32(value, rule.batch);
    } else if (key == "more") {
        if (value != "0" && value != "1") return false;
        rule.more = value == "1";
    } else if (key == "out") {
        std::string text;
        std::size_t pos = 0;
        if (!parseQuoted(value, pos, text) || pos != value.size()) return false;
        rule.out = std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
    } else if (key == "outhex") {
        // Two digits make one octet: 4a gives 4 * 16 + 10 = 74. Refusing an odd count also keeps
        // value[i + 1] in range.
        if (value.size() % 2) return false;
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < value.size(); i += 2) {
            int hi = hexDigit(value[i]), lo = hexDigit(value[i + 1]);
            if (hi < 0 || lo < 0) return false;
            bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        }
        rule.out = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    } else if (key == "outsize") {
        std::int64_t size = 0;
        // Checked before the vector is made, so that a huge number fails the line and not the
        // allocation.
        if (!parseInt(value, size) || size < 0 || static_cast<std::size_t>(size) > kMaxScriptOctets)
            return false;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>('a' + i % 26);
        rule.out = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    } else if (key == "err") {
        ErrorNode node;
        std::size_t pos = 0;
        if (!parseNode(value, pos, node, 0) || pos != value.size()) return false;
        rule.err = std::move(node);
    } else if (key == "delay") {
        if (!parseInt32(value, number) || number < 0) return false;
        rule.delayMs = static_cast<unsigned>(number);
    } else if (key == "raise") {
        for (const char* name : kRaisableExceptions)
            if (value == name) rule.raise = name;
        return !rule.raise.empty();
    } else {
        return false;
    }
    return true;
}

}  // namespace

// node is written only when the whole text was one tree; after a failure it still holds what it
// held before.
bool parseErrorTree(std::string_view text, ErrorNode& node) {
    std::size_t pos = 0;
    ErrorNode parsed;
    if (!parseNode(text, pos, parsed, 0) || pos != text.size()) return false;
    node = std::move(parsed);
    return true;
}

// Resets what an earlier parse left, then reads line by line and stops at the first bad one, with
// the rules read so far still in script. m_used gets its flag per rule only after the last line,
// and next() indexes it by rule, so a script may be asked for answers only after parse() returned
// true.
bool Script::parse(std::string_view text, Script& script, std::string& error) {
    std::lock_guard lock(script.m_mutex);
    script.m_rules.clear();
    script.m_used.clear();
    script.m_iorMode = IorMode::Normal;
    script.m_exitAt = 0;
    script.m_hangAt = 0;
    script.m_oncePath.clear();
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    std::size_t octets = 0;  // of every rule so far
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        std::vector<std::string> tokens;
        auto fail = [&]() {
            error = "script line " + std::to_string(lineNumber) + ": " + std::string(line);
            return false;
        };
        if (!splitTokens(line, tokens)) return fail();
        if (tokens.empty() || tokens[0][0] == '#') continue;
        if (tokens[0] == "ior") {
            if (tokens.size() != 2) return fail();
            if (tokens[1] == "normal") {
                script.m_iorMode = IorMode::Normal;
            } else if (tokens[1] == "empty") {
                script.m_iorMode = IorMode::Empty;
            } else if (tokens[1] == "none") {
                script.m_iorMode = IorMode::None;
            } else if (tokens[1] == "dead") {
                script.m_iorMode = IorMode::Dead;
            } else {
                return fail();
            }
            continue;
        }
        if (tokens[0] == "exit-at" || tokens[0] == "hang-at") {
            std::int64_t n = 0;
            // 0 is the stored value for "not set", so it is refused as a call number.
            if (tokens.size() != 2 || !parseInt(tokens[1], n) || n <= 0) return fail();
            (tokens[0] == "exit-at" ? script.m_exitAt : script.m_hangAt) =
                static_cast<std::uint64_t>(n);
            continue;
        }
        if (tokens[0] == "once") {
            if (tokens.size() != 2 || tokens[1].empty()) return fail();
            script.m_oncePath = tokens[1];
            continue;
        }
        for (char c : tokens[0])
            if (!std::isalnum(static_cast<unsigned char>(c))) return fail();
        Rule rule;
        rule.operation = tokens[0];
        for (std::size_t i = 1; i < tokens.size(); ++i)
            if (!parseRuleOption(tokens[i], rule)) return fail();
        // A short line can ask for many octets (outsize): a script holds a bounded amount.
        if (rule.out) octets += rule.out->size();
        // The sum over the rules counts: two rules with outsize=40000000 each pass alone, but the
        // second brings the sum to 80000000, above 67108864, and its line fails.
        if (octets > kMaxScriptOctets) return fail();
        script.m_rules.push_back(std::move(rule));
    }
    script.m_used.assign(script.m_rules.size(), false);
    return true;
}

bool Script::claimFailure() {
    std::lock_guard lock(m_mutex);
    if (m_oncePath.empty()) return true;
    // O_EXCL makes the check and the creation one step, so of several threads or processes at most
    // one makes the file and gets true. Any other failure to open, such as a missing directory,
    // also counts as no.
    const int fd = ::open(m_oncePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool Script::load(const std::string& path, Script& script, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read the script " + path;
        return false;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal can interrupt read(), which is no failure, so it is repeated. Below, 0 means
        // the end of the file and a negative count an error.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            if (n < 0) {
                error = "cannot read the script " + path;
                return false;
            }
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return parse(text, script, error);
}

// Returns the first fitting rule that is unused and marks it; when all fitting ones are used, last
// holds the final one. With rules A and B for an operation, its calls get A, B, B and so on. The
// result is a copy that the caller may change, while the octets stay shared through their pointer.
Rule Script::next(std::string_view operation, std::optional<std::int32_t> session) {
    std::lock_guard lock(m_mutex);
    std::size_t last = m_rules.size();
    for (std::size_t i = 0; i < m_rules.size(); ++i) {
        const Rule& rule = m_rules[i];
        if (rule.operation != operation) continue;
        // A call without a handle passes nullopt, which differs from every number, so a rule with
        // session= is passed over for it.
        if (rule.session && rule.session != session) continue;
        last = i;
        if (!m_used[i]) {
            m_used[i] = true;
            return rule;
        }
    }
    if (last < m_rules.size()) return m_rules[last];
    Rule fallback;
    fallback.operation = std::string(operation);
    return fallback;
}

}  // namespace standin
