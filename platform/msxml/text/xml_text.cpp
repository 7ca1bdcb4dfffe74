#include "xml_text.h"

#include "win32/text.h"

namespace msxml::detail {

namespace {

bool isNameStart(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
    // The non-ASCII ranges of the name start characters; surrogates stand for the planes
    // above, which are all allowed.
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xDFFF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD);
}

bool isNameChar(char16_t c) {
    if (isNameStart(c)) return true;
    if (c < 0x80) return (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
    return c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool isValidNcNameImpl(std::u16string_view name) {
    if (name.empty() || !isNameStart(name[0])) return false;
    for (char16_t c : name)
        if (!isNameChar(c)) return false;
    return true;
}

}  // namespace

bool isValidNcName(std::u16string_view name) {
    return name.find(u':') == std::u16string_view::npos && isValidNcNameImpl(name);
}

bool isValidQName(std::u16string_view name) {
    const auto colon = name.find(u':');
    if (colon == std::u16string_view::npos) return isValidNcNameImpl(name);
    return isValidNcName(name.substr(0, colon)) && isValidNcName(name.substr(colon + 1));
}

std::u16string_view qnamePrefix(std::u16string_view qname) {
    const auto colon = qname.find(u':');
    return colon == std::u16string_view::npos ? std::u16string_view() : qname.substr(0, colon);
}

std::u16string_view qnameLocal(std::u16string_view qname) {
    const auto colon = qname.find(u':');
    return colon == std::u16string_view::npos ? qname : qname.substr(colon + 1);
}

bool isValidXmlText(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x20) {
            if (c != u'\t' && c != u'\n' && c != u'\r') return false;
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if ((c >= 0xDC00 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
            return false;
        }
    }
    return true;
}

bool isXmlWhitespace(std::u16string_view text) {
    for (char16_t c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return false;
    return true;
}

void appendEscapedText(std::u16string& out, std::u16string_view text) {
    for (char16_t c : text) {
        switch (c) {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            case u'\r':
                // A literal one would come back as a line feed.
                out += u"&#xD;";
                break;
            default:
                out.push_back(c);
        }
    }
}

void appendEscapedAttribute(std::u16string& out, std::u16string_view text) {
    for (char16_t c : text) {
        switch (c) {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            case u'"':
                out += u"&quot;";
                break;
            // Attribute-value normalisation would turn these into blanks.
            case u'\t':
                out += u"&#x9;";
                break;
            case u'\n':
                out += u"&#xA;";
                break;
            case u'\r':
                out += u"&#xD;";
                break;
            default:
                out.push_back(c);
        }
    }
}

std::string toUtf8(std::u16string_view text) {
    return win32::toUtf8(text);
}

std::u16string fromUtf8(std::string_view bytes) {
    return win32::fromUtf8(bytes);
}

HRESULT newBstr(std::u16string_view text, BSTR* out) {
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i];
        char16_t y = b[i];
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace msxml::detail
