// Cuts a wide text into tokens at separator strings. Runs of text between separators come
// back as text tokens; a separator met with nothing collected comes back itself, marked as a
// separator, so that callers can skip it. A quoted run (when a quote string is set) is one
// piece of text, separators inside it included.
//
//   TokenIterator it;  it.SetText(u"a//b");  it.AddSeparator(u"/");
//   -> "a", "/" (separator), "/" (separator), "b"
#pragma once

#include <string>
#include <vector>

#include "vevid/swcharstring.h"

class TokenIterator {
public:
    TokenIterator() = default;
    virtual ~TokenIterator() = default;
    TokenIterator(const TokenIterator&) = delete;
    TokenIterator& operator=(const TokenIterator&) = delete;

    // The source becomes a copy of the text (null: empty); the position returns to its start.
    void SetText(const char16_t* text);
    void SetText(const SWCharString& text);
    void Reset() { m_position = 0; }

    // Separators are tried in the order they were added; an empty one is ignored.
    void AddSeparator(const SWCharString& separator);
    // No quoting while the quote string is empty. Inside quotes, the escaped quote stands for
    // one quote string.
    void SetQuote(const SWCharString& quote) { m_quote = quote; }
    void SetEscapedQuote(const SWCharString& escapedQuote) { m_escapedQuote = escapedQuote; }

    // True with the next token; false at the end of the source (the out values are then left
    // alone) or when an out pointer is null.
    bool NextToken(SWCharString* token, bool* isSeparator);

    // The text enclosed in the quote string, each quote string inside it replaced by the
    // escaped quote. A null text, or no quote string set, leaves the out string alone.
    void QuoteText(const char16_t* text, SWCharString* quoted) const;

private:
    bool StartsWith(std::size_t position, const SWCharString& prefix) const;

    std::size_t m_position = 0;
    SWCharString m_source;
    std::u16string m_buffer;  // the token being collected
    SWCharString m_quote;
    SWCharString m_escapedQuote;
    std::vector<SWCharString> m_separators;
};

// A copy without leading and trailing white space.
SWCharString TrimWhitespace(const SWCharString& text);
