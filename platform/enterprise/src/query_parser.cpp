#include "query_parser.h"

#include <limits>

#include "enterprise/property_names.h"
#include "enterprise/repository_model.h"

namespace enterprise::detail {

QueryRefused::QueryRefused(const std::string& reason, std::size_t offset)
    : std::runtime_error(reason + " at offset " + std::to_string(offset)), m_offset(offset) {}

namespace {

struct Token {
    enum class Kind { Word, Number, Text, Symbol, End };
    Kind kind = Kind::End;
    std::u16string text;  // a word, digits, a text's content or the symbol
    std::size_t offset = 0;
};

bool isWordStart(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::vector<Token> tokenize(std::u16string_view s) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < s.size()) {
        const char16_t c = s[i];
        if (isBlank(c)) {
            ++i;
            continue;
        }
        Token t;
        t.offset = i;
        if (isWordStart(c)) {
            t.kind = Token::Kind::Word;
            while (i < s.size() && (isWordStart(s[i]) || isDigit(s[i]))) t.text += s[i++];
        } else if (isDigit(c)) {
            t.kind = Token::Kind::Number;
            while (i < s.size() && isDigit(s[i])) t.text += s[i++];
            if (i < s.size() && isWordStart(s[i])) throw QueryRefused("malformed number", t.offset);
        } else if (c == u'\'') {
            t.kind = Token::Kind::Text;
            ++i;
            for (;;) {
                if (i >= s.size()) throw QueryRefused("unterminated text", t.offset);
                if (s[i] == u'\'') {
                    if (i + 1 < s.size() && s[i + 1] == u'\'') {
                        t.text += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (s[i] == u'\0') throw QueryRefused("null character in a text", i);
                t.text += s[i++];
            }
        } else if (c == u'(' || c == u')' || c == u',' || c == u'=') {
            t.kind = Token::Kind::Symbol;
            t.text = c;
            ++i;
        } else {
            throw QueryRefused("unexpected character", i);
        }
        tokens.push_back(std::move(t));
    }
    Token end;
    end.offset = s.size();
    tokens.push_back(end);
    return tokens;
}

const char16_t* const kReservedWords[] = {u"SELECT", u"TOP", u"FROM", u"WHERE", u"AND",   u"IN",
                                          u"ORDER",  u"BY",  u"ASC",  u"DESC",  u"STATIC"};

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    Query parse() {
        Query q;
        expectWord(u"SELECT");
        if (acceptWord(u"TOP")) {
            q.top = number("a row count after TOP");
            if (*q.top < 1) refuse("TOP needs a count of at least 1");
        }
        if (acceptWord(kStaticProperties)) {
            // every property
        } else {
            do {
                q.columns.push_back(name("STATIC or a property name"));
            } while (acceptSymbol(u','));
        }
        expectWord(u"FROM");
        expectWord(kAppObjectsTable);
        expectWord(u"WHERE");
        condition(q);
        if (acceptWord(u"ORDER")) {
            expectWord(u"BY");
            expectWord(WP_ZP_ENDTIME_W);
            if (acceptWord(u"DESC")) {
                q.order = Query::Order::EndTimeDescending;
            } else {
                acceptWord(u"ASC");
                q.order = Query::Order::EndTimeAscending;
            }
        }
        if (peek().kind != Token::Kind::End) refuse("unexpected text after the query");
        return q;
    }

private:
    void condition(Query& q) {
        if (acceptWord(WP_ZP_CUID_W)) {
            if (acceptSymbol(u'=')) {
                q.form = Query::Form::ByCuid;
                q.cuids.push_back(text());
                return;
            }
            expectWord(u"IN");
            q.form = Query::Form::ByCuidList;
            expectSymbol(u'(');
            do {
                q.cuids.push_back(text());
            } while (acceptSymbol(u','));
            expectSymbol(u')');
            return;
        }
        q.form = Query::Form::Instances;
        bool haveFlag = false;
        bool haveParent = false;
        for (int part = 0; part < 2; ++part) {
            if (part == 1) expectWord(u"AND");
            if (!haveFlag && acceptWord(WP_ZP_INSTANCE_OBJECT_W)) {
                expectSymbol(u'=');
                q.instanceFlag = number("a number");
                haveFlag = true;
            } else if (!haveParent && acceptWord(WP_ZP_PARENT_CUID_W)) {
                expectSymbol(u'=');
                q.cuids.push_back(text());
                haveParent = true;
            } else {
                refuse(part == 0 ? "expected a condition on ZP_CUID, ZP_INSTANCE_OBJECT or "
                                   "ZP_PARENT_CUID"
                                 : "expected the other condition of an instance query");
            }
        }
    }

    const Token& peek() const { return m_tokens[m_pos]; }
    [[noreturn]] void refuse(const std::string& reason) const {
        throw QueryRefused(reason, peek().offset);
    }

    bool isWord(const Token& t, const char16_t* word) const {
        return t.kind == Token::Kind::Word && sameName(t.text, word);
    }
    bool acceptWord(const char16_t* word) {
        if (!isWord(peek(), word)) return false;
        ++m_pos;
        return true;
    }
    void expectWord(const char16_t* word) {
        if (!acceptWord(word)) {
            std::string w;
            for (const char16_t* p = word; *p != 0; ++p) w += static_cast<char>(*p);
            refuse("expected " + w);
        }
    }
    bool acceptSymbol(char16_t symbol) {
        if (peek().kind != Token::Kind::Symbol || peek().text[0] != symbol) return false;
        ++m_pos;
        return true;
    }
    void expectSymbol(char16_t symbol) {
        if (!acceptSymbol(symbol))
            refuse(std::string("expected '") + static_cast<char>(symbol) + "'");
    }
    std::u16string text() {
        if (peek().kind != Token::Kind::Text) refuse("expected a quoted text");
        return m_tokens[m_pos++].text;
    }
    std::int64_t number(const char* what) {
        if (peek().kind != Token::Kind::Number) refuse(std::string("expected ") + what);
        std::int64_t n = 0;
        for (char16_t c : peek().text) {
            if (n > (std::numeric_limits<std::int64_t>::max() - 9) / 10) refuse("number too large");
            n = n * 10 + (c - u'0');
        }
        ++m_pos;
        return n;
    }
    std::u16string name(const char* what) {
        const Token& t = peek();
        if (t.kind != Token::Kind::Word) refuse(std::string("expected ") + what);
        for (const char16_t* reserved : kReservedWords)
            if (sameName(t.text, reserved)) refuse(std::string("expected ") + what);
        ++m_pos;
        return t.text;
    }

    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
};

}  // namespace

Query parseQuery(std::u16string_view text) {
    return Parser(tokenize(text)).parse();
}

}  // namespace enterprise::detail
