#include "dom_writer.h"

#include "xml_text.h"

namespace msxml::detail {

namespace {

// The pseudo-attributes of a declaration ("version", "encoding", "standalone"), in order,
// with their values; false when the text is not of that form.
struct PseudoAttribute {
    std::u16string name;
    std::u16string value;
};

bool parsePseudoAttributes(std::u16string_view data, std::vector<PseudoAttribute>& out) {
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < data.size() &&
               (data[i] == u' ' || data[i] == u'\t' || data[i] == u'\r' || data[i] == u'\n'))
            ++i;
    };
    for (;;) {
        skipBlanks();
        if (i >= data.size()) return true;
        const std::size_t nameStart = i;
        while (i < data.size() && data[i] != u'=' && data[i] != u' ' && data[i] != u'\t') ++i;
        PseudoAttribute attribute;
        attribute.name.assign(data.substr(nameStart, i - nameStart));
        skipBlanks();
        if (i >= data.size() || data[i] != u'=') return false;
        ++i;
        skipBlanks();
        if (i >= data.size() || (data[i] != u'"' && data[i] != u'\'')) return false;
        const char16_t quote = data[i++];
        const std::size_t valueStart = i;
        while (i < data.size() && data[i] != quote) ++i;
        if (i >= data.size()) return false;
        attribute.value.assign(data.substr(valueStart, i - valueStart));
        ++i;
        out.push_back(std::move(attribute));
    }
}

// The declaration's data without its encoding, which a UTF-16 text does not have.
std::u16string withoutEncoding(std::u16string_view data) {
    std::vector<PseudoAttribute> attributes;
    if (!parsePseudoAttributes(data, attributes)) return std::u16string(data);
    std::u16string out;
    for (const auto& a : attributes) {
        if (a.name == u"encoding") continue;
        if (!out.empty()) out += u' ';
        out += a.name + u"=\"" + a.value + u"\"";
    }
    return out;
}

void writeCdata(std::u16string& out, std::u16string_view text) {
    // "]]>" would end the section: it is split over two sections.
    out += u"<![CDATA[";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(u"]]>", start);
        if (end == std::u16string_view::npos) break;
        out.append(text.substr(start, end + 2 - start));
        out += u"]]><![CDATA[";
        start = end + 2;
    }
    out.append(text.substr(start));
    out += u"]]>";
}

// Writes what comes before a node's children; true when the children follow.
bool open(const Node* n, XmlForm form, std::u16string& out) {
    switch (n->m_type) {
        case NODE_ELEMENT:
            out += u'<';
            out += n->m_name;
            for (const Node* a : n->m_attrs) {
                out += u' ';
                out += a->m_name;
                out += u"=\"";
                appendEscapedAttribute(out, a->m_value);
                out += u'"';
            }
            if (n->m_first == nullptr) {
                out += u"/>";
                return false;
            }
            out += u'>';
            return true;
        case NODE_ATTRIBUTE:
            out += n->m_name;
            out += u"=\"";
            appendEscapedAttribute(out, n->m_value);
            out += u'"';
            return false;
        case NODE_TEXT:
            appendEscapedText(out, n->m_value);
            return false;
        case NODE_CDATA_SECTION:
            writeCdata(out, n->m_value);
            return false;
        case NODE_COMMENT:
            out += u"<!--";
            out += n->m_value;
            out += u"-->";
            return false;
        case NODE_PROCESSING_INSTRUCTION: {
            out += u"<?";
            out += n->m_name;
            const std::u16string data = form == XmlForm::Property && n->m_name == u"xml"
                                            ? withoutEncoding(n->m_value)
                                            : n->m_value;
            if (!data.empty()) {
                out += u' ';
                out += data;
            }
            out += u"?>";
            return false;
        }
        default:  // document and fragment: only their children
            return n->m_first != nullptr;
    }
}

void close(const Node* n, std::u16string& out) {
    if (n->m_type == NODE_ELEMENT) {
        out += u"</";
        out += n->m_name;
        out += u'>';
    }
}

}  // namespace

void writeXml(const Node* root, XmlForm form, std::u16string& out) {
    const Node* n = root;
    for (;;) {
        if (open(n, form, out)) {
            n = n->m_first;
            continue;
        }
        for (;;) {
            if (n == root) return;
            if (n->m_parent->m_type == NODE_DOCUMENT) out += u"\r\n";
            if (n->m_next != nullptr) {
                n = n->m_next;
                break;
            }
            n = n->m_parent;
            close(n, out);
        }
    }
}

HRESULT saveEncoding(const Node* document, SaveEncoding& encoding) {
    encoding = SaveEncoding::Utf8;
    const Node* first = document->m_first;
    if (first == nullptr || first->m_type != NODE_PROCESSING_INSTRUCTION || first->m_name != u"xml")
        return S_OK;
    std::vector<PseudoAttribute> attributes;
    if (!parsePseudoAttributes(first->m_value, attributes)) return S_OK;
    for (const auto& a : attributes) {
        if (a.name != u"encoding") continue;
        if (equalsIgnoreCase(a.value, u"UTF-8")) return S_OK;
        if (equalsIgnoreCase(a.value, u"UTF-16")) {
            encoding = SaveEncoding::Utf16;
            return S_OK;
        }
        return reportError(E_FAIL, u"The document can only be saved as UTF-8 or UTF-16.");
    }
    return S_OK;
}

}  // namespace msxml::detail
