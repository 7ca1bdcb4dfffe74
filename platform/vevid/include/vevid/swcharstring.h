// Wide text of the utility library: UTF-16 code units, as the rest of the system keeps them.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vevid {

class SWCharString {
public:
    using size_type = std::size_t;
    static constexpr size_type npos = std::u16string::npos;

    SWCharString() = default;
    SWCharString(const char16_t* text);  // null gives the empty text
    SWCharString(const char16_t* text, size_type count);
    SWCharString(size_type count, char16_t c);
    SWCharString(std::u16string text) : m_text(std::move(text)) {}
    SWCharString(std::u16string_view text) : m_text(text) {}

    // Narrow text is UTF-8; the system's ANSI code page has its own pair below.
    static SWCharString fromUtf8(std::string_view text);
    std::string toUtf8() const;
    static SWCharString fromAnsi(std::string_view text);
    std::string toAnsi() const;

    // printf-style formatting as the Windows wide run-time does it, with "." as the decimal
    // point: %s and %c take wide arguments (const char16_t*, char16_t), %S and %hs narrow ones
    // in the ANSI code page; %ld and %lu take 32-bit values (LONG, ULONG), %lld and %I64d 64-bit
    // ones. A bad pattern gives the empty text.
    static SWCharString format(const char16_t* pattern, ...);

    // Replaces %1 ... %9 by the given texts; %% gives one percent sign.
    static SWCharString formatArgs(const SWCharString& pattern,
                                   std::initializer_list<SWCharString> args);

    size_type length() const { return m_text.size(); }
    size_type size() const { return m_text.size(); }
    bool isEmpty() const { return m_text.empty(); }
    bool empty() const { return m_text.empty(); }
    void clear() { m_text.clear(); }

    const char16_t* c_str() const { return m_text.c_str(); }
    const char16_t* data() const { return m_text.data(); }
    const std::u16string& str() const { return m_text; }
    std::u16string_view view() const { return m_text; }

    char16_t operator[](size_type i) const { return m_text[i]; }
    char16_t& operator[](size_type i) { return m_text[i]; }
    char16_t at(size_type i) const { return m_text.at(i); }

    SWCharString& append(const SWCharString& text);
    SWCharString& append(const char16_t* text);
    SWCharString& append(const char16_t* text, size_type count);
    SWCharString& append(char16_t c);
    SWCharString& operator+=(const SWCharString& text) { return append(text); }
    SWCharString& operator+=(const char16_t* text) { return append(text); }
    SWCharString& operator+=(char16_t c) { return append(c); }

    // Search; npos when not found.
    size_type find(const SWCharString& needle, size_type from = 0) const;
    size_type find(char16_t c, size_type from = 0) const;
    size_type findNoCase(const SWCharString& needle, size_type from = 0) const;
    size_type rfind(const SWCharString& needle, size_type from = npos) const;
    size_type rfind(char16_t c, size_type from = npos) const;
    size_type findFirstOf(const SWCharString& chars, size_type from = 0) const;
    size_type findLastOf(const SWCharString& chars, size_type from = npos) const;
    bool contains(const SWCharString& needle) const { return find(needle) != npos; }
    bool startsWith(const SWCharString& prefix) const;
    bool endsWith(const SWCharString& suffix) const;

    // Parts; positions and counts beyond the end are cut to the text.
    SWCharString left(size_type count) const;
    SWCharString right(size_type count) const;
    SWCharString mid(size_type from, size_type count = npos) const;
    SWCharString substr(size_type from, size_type count = npos) const { return mid(from, count); }

    // In place; each returns the text itself.
    SWCharString& trim();
    SWCharString& trimLeft();
    SWCharString& trimRight();
    SWCharString& makeLower();
    SWCharString& makeUpper();
    SWCharString& insert(size_type at, const SWCharString& text);
    SWCharString& erase(size_type from, size_type count = npos);
    SWCharString& truncate(size_type newLength);

    // Copies.
    SWCharString trimmed() const { return SWCharString(*this).trim(); }
    SWCharString lower() const { return SWCharString(*this).makeLower(); }
    SWCharString upper() const { return SWCharString(*this).makeUpper(); }

    // Replaces every occurrence of `from` (non-overlapping, left to right); the number replaced.
    size_type replace(const SWCharString& from, const SWCharString& to);
    size_type replace(char16_t from, char16_t to);

    // Ordinal comparison of the code units, and the same after lower-casing both sides.
    int compare(const SWCharString& other) const;
    int compareNoCase(const SWCharString& other) const;
    bool equalsNoCase(const SWCharString& other) const { return compareNoCase(other) == 0; }

    friend bool operator==(const SWCharString& a, const SWCharString& b) {
        return a.m_text == b.m_text;
    }
    friend bool operator==(const SWCharString& a, const char16_t* b) {
        return a.m_text == std::u16string_view(b ? b : u"");
    }
    friend std::strong_ordering operator<=>(const SWCharString& a, const SWCharString& b) {
        return a.m_text <=> b.m_text;
    }
    friend std::strong_ordering operator<=>(const SWCharString& a, const char16_t* b) {
        return std::u16string_view(a.m_text) <=> std::u16string_view(b ? b : u"");
    }

    friend SWCharString operator+(SWCharString a, const SWCharString& b) { return a.append(b); }
    friend SWCharString operator+(SWCharString a, const char16_t* b) { return a.append(b); }
    friend SWCharString operator+(SWCharString a, char16_t b) { return a.append(b); }
    friend SWCharString operator+(const char16_t* a, const SWCharString& b) {
        return SWCharString(a).append(b);
    }

private:
    std::u16string m_text;
};

// Case mapping and white space of one UTF-16 code unit, as the Win32 layer maps them.
char16_t toLowerChar(char16_t c);
char16_t toUpperChar(char16_t c);
bool isSpaceChar(char16_t c);

}  // namespace vevid

using vevid::SWCharString;

template <>
struct std::hash<vevid::SWCharString> {
    std::size_t operator()(const vevid::SWCharString& s) const noexcept {
        return std::hash<std::u16string>()(s.str());
    }
};
