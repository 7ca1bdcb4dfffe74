#include "lib/tokeniterator.h"

#include "vevid/tracer.h"

void TokenIterator::SetText(const char16_t* text) {
    m_source = SWCharString(text);
    m_position = 0;
}

void TokenIterator::SetText(const SWCharString& text) {
    m_source = text;
    m_position = 0;
}

void TokenIterator::AddSeparator(const SWCharString& separator) {
    VEVID_ASSERT(!separator.empty());
    if (!separator.empty()) m_separators.push_back(separator);
}

bool TokenIterator::StartsWith(std::size_t position, const SWCharString& prefix) const {
    VEVID_ASSERT(!prefix.empty());
    if (prefix.empty()) return false;
    return m_source.view().substr(position).starts_with(prefix.view());
}

bool TokenIterator::NextToken(SWCharString* token, bool* isSeparator) {
    VEVID_ASSERT(token != nullptr && isSeparator != nullptr);
    if (token == nullptr || isSeparator == nullptr) return false;
    const std::size_t end = m_source.length();
    if (m_position >= end) return false;

    *isSeparator = false;
    m_buffer.clear();
    m_buffer.reserve(end - m_position + 1);
    bool insideQuotes = false;
    bool emptyQuotedRun = false;
    const SWCharString* separatorMet = nullptr;

    while (m_position < end) {
        if (insideQuotes && !m_escapedQuote.empty() && StartsWith(m_position, m_escapedQuote)) {
            m_buffer += m_quote.str();
            m_position += m_escapedQuote.length();
            continue;
        }
        if (!m_quote.empty() && StartsWith(m_position, m_quote)) {
            m_position += m_quote.length();
            if (insideQuotes && m_buffer.empty()) emptyQuotedRun = true;
            insideQuotes = !insideQuotes;
            continue;
        }
        if (!insideQuotes) {
            for (const SWCharString& separator : m_separators) {
                if (StartsWith(m_position, separator)) {
                    separatorMet = &separator;
                    break;
                }
            }
            if (separatorMet != nullptr) break;
        }
        m_buffer += m_source[m_position];
        ++m_position;
    }

    if (separatorMet != nullptr && m_buffer.empty() && !emptyQuotedRun) {
        m_buffer = separatorMet->str();
        m_position += separatorMet->length();
        *isSeparator = true;
    }
    *token = SWCharString(m_buffer);
    return true;
}

void TokenIterator::QuoteText(const char16_t* text, SWCharString* quoted) const {
    VEVID_ASSERT(quoted != nullptr && !m_quote.empty());
    if (text == nullptr || quoted == nullptr || m_quote.empty()) return;
    SWCharString body(text);
    body.replace(m_quote, m_escapedQuote);
    *quoted = m_quote + body + m_quote;
}

SWCharString TrimWhitespace(const SWCharString& text) {
    std::size_t begin = 0;
    std::size_t end = text.length();
    while (begin < end && vevid::isSpaceChar(text[begin])) ++begin;
    while (end > begin && vevid::isSpaceChar(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}
