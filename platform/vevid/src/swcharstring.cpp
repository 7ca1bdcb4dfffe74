#include "vevid/swcharstring.h"

#include <algorithm>
#include <cstdarg>

#include "win32/text.h"
#include "win32/wchar16.h"

namespace vevid {

namespace {

std::u16string_view viewOf(const char16_t* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

}  // namespace

char16_t toLowerChar(char16_t c) {
    return win32::toLower(c);
}

char16_t toUpperChar(char16_t c) {
    return win32::toUpper(c);
}

bool isSpaceChar(char16_t c) {
    return win32::isSpace(c);
}

SWCharString::SWCharString(const char16_t* text) : m_text(viewOf(text)) {}

SWCharString::SWCharString(const char16_t* text, size_type count)
    : m_text(text ? std::u16string(text, count) : std::u16string()) {}

SWCharString::SWCharString(size_type count, char16_t c) : m_text(count, c) {}

SWCharString SWCharString::fromUtf8(std::string_view text) {
    return SWCharString(win32::fromUtf8(text));
}

std::string SWCharString::toUtf8() const {
    return win32::toUtf8(m_text);
}

SWCharString SWCharString::fromAnsi(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int needed = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    if (needed <= 0) return {};
    std::u16string out(static_cast<size_t>(needed), u'\0');
    const int written = MultiByteToWideChar(CP_ACP, 0, text.data(), size, out.data(), needed);
    out.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return SWCharString(std::move(out));
}

std::string SWCharString::toAnsi() const {
    if (m_text.empty()) return {};
    const int size = static_cast<int>(m_text.size());
    const int needed =
        WideCharToMultiByte(CP_ACP, 0, m_text.data(), size, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return {};
    std::string out(static_cast<size_t>(needed), '\0');
    const int written =
        WideCharToMultiByte(CP_ACP, 0, m_text.data(), size, out.data(), needed, nullptr, nullptr);
    out.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return out;
}

SWCharString SWCharString::format(const char16_t* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    std::u16string out;
    const bool ok = win32::formatWide(out, pattern, args);
    va_end(args);
    return ok ? SWCharString(std::move(out)) : SWCharString();
}

SWCharString SWCharString::formatArgs(const SWCharString& pattern,
                                      std::initializer_list<SWCharString> args) {
    std::u16string out;
    const std::u16string& p = pattern.m_text;
    for (size_type i = 0; i < p.size(); ++i) {
        if (p[i] == u'%' && i + 1 < p.size()) {
            const char16_t next = p[i + 1];
            if (next == u'%') {
                out.push_back(u'%');
                ++i;
                continue;
            }
            if (next >= u'1' && next <= u'9') {
                const size_type index = static_cast<size_type>(next - u'1');
                if (index < args.size()) out.append(args.begin()[index].m_text);
                ++i;
                continue;
            }
        }
        out.push_back(p[i]);
    }
    return SWCharString(std::move(out));
}

SWCharString& SWCharString::append(const SWCharString& text) {
    m_text.append(text.m_text);
    return *this;
}

SWCharString& SWCharString::append(const char16_t* text) {
    m_text.append(viewOf(text));
    return *this;
}

SWCharString& SWCharString::append(const char16_t* text, size_type count) {
    if (text) m_text.append(text, count);
    return *this;
}

SWCharString& SWCharString::append(char16_t c) {
    m_text.push_back(c);
    return *this;
}

SWCharString::size_type SWCharString::find(const SWCharString& needle, size_type from) const {
    return m_text.find(needle.m_text, from);
}

SWCharString::size_type SWCharString::find(char16_t c, size_type from) const {
    return m_text.find(c, from);
}

SWCharString::size_type SWCharString::findNoCase(const SWCharString& needle, size_type from) const {
    return lower().m_text.find(needle.lower().m_text, from);
}

SWCharString::size_type SWCharString::rfind(const SWCharString& needle, size_type from) const {
    return m_text.rfind(needle.m_text, from);
}

SWCharString::size_type SWCharString::rfind(char16_t c, size_type from) const {
    return m_text.rfind(c, from);
}

SWCharString::size_type SWCharString::findFirstOf(const SWCharString& chars, size_type from) const {
    return m_text.find_first_of(chars.m_text, from);
}

SWCharString::size_type SWCharString::findLastOf(const SWCharString& chars, size_type from) const {
    return m_text.find_last_of(chars.m_text, from);
}

bool SWCharString::startsWith(const SWCharString& prefix) const {
    return std::u16string_view(m_text).starts_with(prefix.m_text);
}

bool SWCharString::endsWith(const SWCharString& suffix) const {
    return std::u16string_view(m_text).ends_with(suffix.m_text);
}

SWCharString SWCharString::left(size_type count) const {
    return SWCharString(m_text.substr(0, count));
}

SWCharString SWCharString::right(size_type count) const {
    const size_type n = std::min(count, m_text.size());
    return SWCharString(m_text.substr(m_text.size() - n));
}

SWCharString SWCharString::mid(size_type from, size_type count) const {
    if (from >= m_text.size()) return {};
    return SWCharString(m_text.substr(from, count));
}

SWCharString& SWCharString::trim() {
    return trimRight().trimLeft();
}

SWCharString& SWCharString::trimLeft() {
    size_type i = 0;
    while (i < m_text.size() && isSpaceChar(m_text[i])) ++i;
    m_text.erase(0, i);
    return *this;
}

SWCharString& SWCharString::trimRight() {
    size_type n = m_text.size();
    while (n > 0 && isSpaceChar(m_text[n - 1])) --n;
    m_text.resize(n);
    return *this;
}

SWCharString& SWCharString::makeLower() {
    for (char16_t& c : m_text) c = toLowerChar(c);
    return *this;
}

SWCharString& SWCharString::makeUpper() {
    for (char16_t& c : m_text) c = toUpperChar(c);
    return *this;
}

SWCharString& SWCharString::insert(size_type at, const SWCharString& text) {
    m_text.insert(std::min(at, m_text.size()), text.m_text);
    return *this;
}

SWCharString& SWCharString::erase(size_type from, size_type count) {
    if (from < m_text.size()) m_text.erase(from, count);
    return *this;
}

SWCharString& SWCharString::truncate(size_type newLength) {
    if (newLength < m_text.size()) m_text.resize(newLength);
    return *this;
}

SWCharString::size_type SWCharString::replace(const SWCharString& from, const SWCharString& to) {
    if (from.isEmpty()) return 0;
    size_type count = 0;
    std::u16string out;
    size_type pos = 0;
    for (size_type hit; (hit = m_text.find(from.m_text, pos)) != npos; pos = hit + from.length()) {
        out.append(m_text, pos, hit - pos);
        out.append(to.m_text);
        ++count;
    }
    if (count) {
        out.append(m_text, pos, npos);
        m_text.swap(out);
    }
    return count;
}

SWCharString::size_type SWCharString::replace(char16_t from, char16_t to) {
    size_type count = 0;
    for (char16_t& c : m_text)
        if (c == from) {
            c = to;
            ++count;
        }
    return count;
}

int SWCharString::compare(const SWCharString& other) const {
    const int r = m_text.compare(other.m_text);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int SWCharString::compareNoCase(const SWCharString& other) const {
    const size_type n = std::min(m_text.size(), other.m_text.size());
    for (size_type i = 0; i < n; ++i) {
        const char16_t a = toLowerChar(m_text[i]);
        const char16_t b = toLowerChar(other.m_text[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    if (m_text.size() == other.m_text.size()) return 0;
    return m_text.size() < other.m_text.size() ? -1 : 1;
}

}  // namespace vevid
