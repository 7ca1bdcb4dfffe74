#include "lib/tokeniterator.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Tokens = std::vector<std::pair<std::u16string, bool>>;

Tokens cut(const char16_t* text, std::initializer_list<const char16_t*> separators,
           const char16_t* quote = nullptr, const char16_t* escaped = nullptr) {
    TokenIterator it;
    it.SetText(text);
    for (const char16_t* s : separators) it.AddSeparator(s);
    if (quote) it.SetQuote(quote);
    if (escaped) it.SetEscapedQuote(escaped);
    Tokens tokens;
    SWCharString token;
    bool isSeparator = false;
    while (it.NextToken(&token, &isSeparator)) tokens.emplace_back(token.str(), isSeparator);
    return tokens;
}

struct Case {
    const char* label;
    const char16_t* text;
    std::vector<const char16_t*> separators;
    const char16_t* quote;
    Tokens expected;
};

TEST(TokenIterator, Cases) {
    const Case cases[] = {
        {"empty source", u"", {u"/"}, nullptr, {}},
        {"null source", nullptr, {u"/"}, nullptr, {}},
        {"only a separator", u"/", {u"/"}, nullptr, {{u"/", true}}},
        {"doubled separator",
         u"a//b",
         {u"/"},
         nullptr,
         {{u"a", false}, {u"/", true}, {u"/", true}, {u"b", false}}},
        {"leading separator", u"/a", {u"/"}, nullptr, {{u"/", true}, {u"a", false}}},
        {"trailing separator", u"a/", {u"/"}, nullptr, {{u"a", false}, {u"/", true}}},
        {"first added wins",
         u"a::b",
         {u":", u"::"},
         nullptr,
         {{u"a", false}, {u":", true}, {u":", true}, {u"b", false}}},
        {"longer added first",
         u"a::b",
         {u"::", u":"},
         nullptr,
         {{u"a", false}, {u"::", true}, {u"b", false}}},
        {"no separators", u"a/b", {}, nullptr, {{u"a/b", false}}},
        {"quoted run keeps the separator",
         u"\"a,b\",c",
         {u","},
         u"\"",
         {{u"a,b", false}, {u",", true}, {u"c", false}}},
        {"empty quoted run gives an empty token",
         u"\"\",c",
         {u","},
         u"\"",
         {{u"", false}, {u",", true}, {u"c", false}}},
        {"multi-character separator",
         u"k[v]",
         {u"/", u"[", u"]"},
         nullptr,
         {{u"k", false}, {u"[", true}, {u"v", false}, {u"]", true}}},
    };
    for (const Case& c : cases) {
        Tokens got;
        TokenIterator iterator;
        iterator.SetText(c.text);
        for (const char16_t* s : c.separators) iterator.AddSeparator(s);
        if (c.quote) iterator.SetQuote(c.quote);
        SWCharString token;
        bool isSeparator = false;
        while (iterator.NextToken(&token, &isSeparator)) got.emplace_back(token.str(), isSeparator);
        EXPECT_EQ(got, c.expected) << c.label;
    }
}

TEST(TokenIterator, LongTokenIsCollectedWhole) {
    const std::u16string longText(250, u'x');
    const std::u16string text = longText + u"/y";
    const Tokens tokens = cut(text.c_str(), {u"/"});
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].first, longText);
}

TEST(TokenIterator, EndLeavesOutValuesAloneAndResetRestarts) {
    TokenIterator it;
    it.SetText(u"a");
    SWCharString token;
    bool isSeparator = true;
    ASSERT_TRUE(it.NextToken(&token, &isSeparator));
    EXPECT_FALSE(isSeparator);
    token = u"kept";
    isSeparator = true;
    EXPECT_FALSE(it.NextToken(&token, &isSeparator));
    EXPECT_EQ(token, u"kept");
    EXPECT_TRUE(isSeparator);
    EXPECT_FALSE(it.NextToken(nullptr, &isSeparator));
    it.Reset();
    EXPECT_TRUE(it.NextToken(&token, &isSeparator));
    EXPECT_EQ(token, u"a");
}

TEST(TokenIterator, EscapedQuoteInsideQuotes) {
    EXPECT_EQ(cut(u"'it''s',x", {u","}, u"'", u"''"),
              (Tokens{{u"it's", false}, {u",", true}, {u"x", false}}));
}

TEST(TokenIterator, QuoteText) {
    TokenIterator it;
    it.SetQuote(u"\"");
    it.SetEscapedQuote(u"\"\"");
    SWCharString out(u"untouched");
    it.QuoteText(nullptr, &out);
    EXPECT_EQ(out, u"untouched");
    it.QuoteText(u"say \"hi\"", &out);
    EXPECT_EQ(out, u"\"say \"\"hi\"\"\"");
    TokenIterator noQuote;
    noQuote.QuoteText(u"x", &out);
    EXPECT_EQ(out, u"\"say \"\"hi\"\"\"");
}

TEST(TokenIterator, TrimWhitespace) {
    EXPECT_EQ(TrimWhitespace(u"  a b \t\r\n"), u"a b");
    EXPECT_EQ(TrimWhitespace(u" \t "), u"");
    EXPECT_EQ(TrimWhitespace(u""), u"");
}

}  // namespace
