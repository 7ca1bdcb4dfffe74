#include "vevid/tokenizer.h"

namespace vevid {

SStringTokenizer::SStringTokenizer(const SWCharString& text, const SWCharString& delimiters)
    : m_rest(text), m_delimiters(delimiters) {
    skipDelimiters();
}

void SStringTokenizer::skipDelimiters() {
    SWCharString::size_type i = 0;
    while (i < m_rest.length() && m_delimiters.find(m_rest[i]) != SWCharString::npos) ++i;
    m_rest.erase(0, i);
}

SWCharString SStringTokenizer::nextToken() {
    const SWCharString::size_type end =
        m_delimiters.isEmpty() ? SWCharString::npos : m_rest.findFirstOf(m_delimiters);
    SWCharString token = m_rest.left(end);
    m_rest.erase(0, end);
    skipDelimiters();
    return token;
}

}  // namespace vevid
