// Cuts a text into tokens at any of a set of delimiter characters. Runs of delimiters count as
// one and delimiters at either end are skipped, so no token is empty, and the remaining text is
// empty exactly when no token is left.
#pragma once

#include "vevid/swcharstring.h"

namespace vevid {

class SStringTokenizer {
public:
    SStringTokenizer(const SWCharString& text, const SWCharString& delimiters);

    bool hasMoreTokens() const { return !m_rest.isEmpty(); }
    // The next token; the empty text when none is left.
    SWCharString nextToken();
    // The text not yet cut, beginning with the next token.
    const SWCharString& remainingText() const { return m_rest; }

private:
    void skipDelimiters();

    SWCharString m_rest;
    SWCharString m_delimiters;
};

}  // namespace vevid

using vevid::SStringTokenizer;
