// XML text helpers shared by the DOM and the persistence services: XML names, escaping,
// UTF-8, BSTRs.
#pragma once

#include <string>
#include <string_view>

#include "com/oleauto.h"

namespace msxml::detail {

// An XML name (letters, digits, '_', '-', '.', ':', and the non-ASCII name characters; not
// starting with a digit, '-' or '.'), with at most one colon that is neither first nor last.
bool isValidQName(std::u16string_view name);
// A processing-instruction target: a name without colon.
bool isValidNcName(std::u16string_view name);

// The part before the colon ("" without one) and the part after it.
std::u16string_view qnamePrefix(std::u16string_view qname);
std::u16string_view qnameLocal(std::u16string_view qname);

// Only characters that an XML document can carry: no control characters other than tab,
// line feed and carriage return, no U+FFFE or U+FFFF, no unpaired surrogate.
bool isValidXmlText(std::u16string_view text);

// Space, tab, line feed and carriage return only (true for an empty text).
bool isXmlWhitespace(std::u16string_view text);

// Appends text escaped for character data, or for an attribute value in double quotes.
void appendEscapedText(std::u16string& out, std::u16string_view text);
void appendEscapedAttribute(std::u16string& out, std::u16string_view text);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view text);
// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::u16string fromUtf8(std::string_view bytes);

// The text of a BSTR (empty for null), and a new BSTR of a text (E_OUTOFMEMORY).
inline std::u16string_view bstrView(BSTR b) {
    return b ? std::u16string_view(b, SysStringLen(b)) : std::u16string_view();
}
HRESULT newBstr(std::u16string_view text, BSTR* out);

// Equal ignoring ASCII case.
bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b);

}  // namespace msxml::detail
