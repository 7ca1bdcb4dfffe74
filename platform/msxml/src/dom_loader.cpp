#include "dom_loader.h"

#include <memory>
#include <new>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "xml_text.h"
#include "xmlparser/parser_library.h"

namespace msxml::detail {

namespace xc = XERCES_CPP_NAMESPACE;

namespace {

// Thrown out of the handler to end the parse; the error is already recorded.
struct ParseStopped {};

std::u16string fromXmlCh(const XMLCh* s) {
    return s ? std::u16string(s) : std::u16string();
}

std::u16string fromXmlCh(const XMLCh* s, XMLSize_t length) {
    return s ? std::u16string(s, length) : std::u16string();
}

std::u16string decimal(long long value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

class Builder : public xc::DefaultHandler, public xc::XMLDocumentHandler {
public:
    Builder(DocCore* core, Node* holder, const LoadOptions& options)
        : m_core(core), m_holder(holder), m_options(options) {
        m_preserve.push_back(options.preserveWhiteSpace);
    }

    ParseErrorInfo result;
    bool sawElement = false;

    // ---- ContentHandler ---------------------------------------------------------------
    void setDocumentLocator(const xc::Locator* const locator) override { m_locator = locator; }

    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname,
                      const xc::Attributes& attributes) override {
        flushText();
        sawElement = true;
        if (m_options.maxElementDepth > 0 &&
            static_cast<LONG>(m_stack.size()) >= m_options.maxElementDepth) {
            stop(XML_E_LIMITEXCEEDED, u"The element depth exceeds the limit of " +
                                          decimal(m_options.maxElementDepth) + u".");
        }
        Node* element = Node::create(m_core, NODE_ELEMENT, fromXmlCh(qname));
        parent()->appendLocked(element);
        bool preserve = m_preserve.back();
        const XMLSize_t count = attributes.getLength();
        element->m_attrs.reserve(count);
        for (XMLSize_t i = 0; i < count; ++i) {
            Node* attribute =
                Node::create(m_core, NODE_ATTRIBUTE, fromXmlCh(attributes.getQName(i)),
                             fromXmlCh(attributes.getValue(i)));
            attribute->m_parent = element;
            element->m_attrs.push_back(attribute);
            if (!m_options.preserveWhiteSpace && attribute->m_name == u"xml:space") {
                if (attribute->m_value == u"preserve")
                    preserve = true;
                else if (attribute->m_value == u"default")
                    preserve = false;
            }
        }
        m_stack.push_back(element);
        m_preserve.push_back(preserve);
    }

    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {
        flushText();
        if (!m_stack.empty()) {
            m_stack.pop_back();
            m_preserve.pop_back();
        }
    }

    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        if (m_inCdata)
            m_cdata.append(chars, length);
        else
            m_text.append(chars, length);
    }

    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length) override {
        characters(chars, length);
    }

    void processingInstruction(const XMLCh* const target, const XMLCh* const data) override {
        flushText();
        parent()->appendLocked(
            Node::create(m_core, NODE_PROCESSING_INSTRUCTION, fromXmlCh(target), fromXmlCh(data)));
    }

    // ---- LexicalHandler ---------------------------------------------------------------
    void comment(const XMLCh* const chars, const XMLSize_t length) override {
        flushText();
        parent()->appendLocked(
            Node::create(m_core, NODE_COMMENT, std::u16string(), fromXmlCh(chars, length)));
    }
    void startCDATA() override {
        flushText();
        m_inCdata = true;
        m_cdata.clear();
    }
    void endCDATA() override {
        m_inCdata = false;
        parent()->appendLocked(Node::create(m_core, NODE_CDATA_SECTION, std::u16string(), m_cdata));
        m_cdata.clear();
    }
    // A document type declaration could declare entities (expansion bombs, external files or
    // addresses): none is accepted, before its internal subset is read.
    void startDTD(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {
        stop(XML_E_DTDPROHIBITED, u"DTD is prohibited.");
    }

    // ---- ErrorHandler -----------------------------------------------------------------
    void warning(const xc::SAXParseException&) override {}
    void error(const xc::SAXParseException& e) override { fail(e); }
    void fatalError(const xc::SAXParseException& e) override { fail(e); }

    // ---- XMLDocumentHandler: only the declaration matters; the SAX events above carry the
    // rest.
    void docCharacters(const XMLCh* const, const XMLSize_t, const bool) override {}
    void docComment(const XMLCh* const) override {}
    void docPI(const XMLCh* const, const XMLCh* const) override {}
    void endDocument() override {}
    void endElement(const xc::XMLElementDecl&, const unsigned int, const bool,
                    const XMLCh* const) override {}
    void endEntityReference(const xc::XMLEntityDecl&) override {}
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t, const bool) override {}
    void resetDocument() override {}
    void startDocument() override {}
    void startElement(const xc::XMLElementDecl&, const unsigned int, const XMLCh* const,
                      const xc::RefVectorOf<xc::XMLAttr>&, const XMLSize_t, const bool,
                      const bool) override {}
    void startEntityReference(const xc::XMLEntityDecl&) override {}
    void XMLDecl(const XMLCh* const version, const XMLCh* const encoding,
                 const XMLCh* const standalone, const XMLCh* const) override {
        std::u16string data = u"version=\"" + fromXmlCh(version) + u"\"";
        if (encoding && *encoding) data += u" encoding=\"" + fromXmlCh(encoding) + u"\"";
        if (standalone && *standalone) data += u" standalone=\"" + fromXmlCh(standalone) + u"\"";
        m_holder->appendLocked(
            Node::create(m_core, NODE_PROCESSING_INSTRUCTION, u"xml", std::move(data)));
    }

private:
    Node* parent() { return m_stack.empty() ? m_holder : m_stack.back(); }

    void flushText() {
        if (m_text.empty()) return;
        // Text outside the document element is never kept.
        if (!m_stack.empty() && (m_preserve.back() || !isXmlWhitespace(m_text)))
            m_stack.back()->appendLocked(Node::create(m_core, NODE_TEXT, std::u16string(), m_text));
        m_text.clear();
    }

    [[noreturn]] void stop(HRESULT code, std::u16string reason) {
        result.code = code;
        result.reason = std::move(reason) + u"\r\n";
        if (m_locator) {
            result.line = static_cast<LONG>(m_locator->getLineNumber());
            result.linepos = static_cast<LONG>(m_locator->getColumnNumber());
        }
        throw ParseStopped{};
    }

    [[noreturn]] void fail(const xc::SAXParseException& e) {
        result.code = XML_E_NOTWELLFORMED;
        std::u16string reason = fromXmlCh(e.getMessage());
        if (!reason.empty() && reason.back() != u'.') reason += u'.';
        if (!reason.empty() && reason[0] >= u'a' && reason[0] <= u'z')
            reason[0] = static_cast<char16_t>(reason[0] - u'a' + u'A');
        result.reason = std::move(reason) + u"\r\n";
        result.line = static_cast<LONG>(e.getLineNumber());
        result.linepos = static_cast<LONG>(e.getColumnNumber());
        throw ParseStopped{};
    }

    DocCore* m_core;
    Node* m_holder;
    LoadOptions m_options;
    const xc::Locator* m_locator = nullptr;
    std::vector<Node*> m_stack;
    std::vector<bool> m_preserve;
    std::u16string m_text;
    std::u16string m_cdata;
    bool m_inCdata = false;
};

// The input as text, for the error's source line and position.
std::u16string decodeForReport(const std::string* bytes, const std::u16string* text) {
    if (text) return *text;
    const std::string& b = *bytes;
    if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF &&
        static_cast<unsigned char>(b[1]) == 0xFE) {
        std::u16string out((b.size() - 2) / 2, u'\0');
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<char16_t>(static_cast<unsigned char>(b[2 + 2 * i]) |
                                           (static_cast<unsigned char>(b[3 + 2 * i]) << 8));
        return out;
    }
    if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFE &&
        static_cast<unsigned char>(b[1]) == 0xFF) {
        std::u16string out((b.size() - 2) / 2, u'\0');
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<char16_t>((static_cast<unsigned char>(b[2 + 2 * i]) << 8) |
                                           static_cast<unsigned char>(b[3 + 2 * i]));
        return out;
    }
    std::string_view view(b);
    if (view.size() >= 3 && view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
    return fromUtf8(view);
}

// Fills the source line and the position in the text of the error's line and column; a
// document that ends before any element gets the missing-root error.
void completeReport(ParseErrorInfo& error, const std::u16string& text, bool sawElement) {
    std::size_t lineStart = 0;
    LONG line = 1;
    while (line < error.line) {
        const std::size_t feed = text.find(u'\n', lineStart);
        if (feed == std::u16string::npos) break;
        lineStart = feed + 1;
        ++line;
    }
    std::size_t lineEnd = text.find_first_of(u"\r\n", lineStart);
    if (lineEnd == std::u16string::npos) lineEnd = text.size();
    error.srcText = text.substr(lineStart, lineEnd - lineStart);
    const std::size_t position =
        lineStart + static_cast<std::size_t>(error.linepos > 0 ? error.linepos - 1 : 0);
    error.filepos = static_cast<LONG>(position < text.size() ? position : text.size());

    if (!sawElement && error.code == XML_E_NOTWELLFORMED && position >= text.size()) {
        error.code = XML_E_MISSINGROOT;
        error.reason = u"XML document must have a top level element.\r\n";
    }
}

}  // namespace

ParseErrorInfo parseXml(DocCore* core, Node* holder, const LoadOptions& options,
                        const std::string* bytes, const std::u16string* text,
                        const std::u16string& url) {
    ParseErrorInfo result;
    result.url = url;
    const std::size_t size = bytes ? bytes->size() : text->size();
    if (options.maxXmlSizeKB > 0 &&
        size > static_cast<std::size_t>(options.maxXmlSizeKB) * std::size_t{1024}) {
        result.code = XML_E_LIMITEXCEEDED;
        result.reason = u"The document is larger than the limit of " +
                        decimal(options.maxXmlSizeKB) + u" KB.\r\n";
        return result;
    }
    if (!xmlparser::startParserLibrary()) {
        result.code = XML_E_READFAILED;
        result.reason = u"The XML parser could not be started.\r\n";
        return result;
    }

    // The text without a leading byte-order mark, parsed as UTF-16 whatever it declares.
    std::u16string_view source = text ? std::u16string_view(*text) : std::u16string_view();
    if (!source.empty() && source[0] == 0xFEFF) source.remove_prefix(1);

    Builder builder(core, holder, options);
    try {
        std::unique_ptr<xc::SAX2XMLReader> reader(xc::XMLReaderFactory::createXMLReader());
        reader->setFeature(xc::XMLUni::fgSAX2CoreNameSpaces, true);
        reader->setFeature(xc::XMLUni::fgSAX2CoreNameSpacePrefixes, true);
        reader->setFeature(xc::XMLUni::fgSAX2CoreValidation, false);
        reader->setFeature(xc::XMLUni::fgXercesSchema, false);
        reader->setFeature(xc::XMLUni::fgXercesLoadSchema, false);
        reader->setFeature(xc::XMLUni::fgXercesLoadExternalDTD, false);
        reader->setFeature(xc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
        xc::SecurityManager securityManager;
        reader->setProperty(xc::XMLUni::fgXercesSecurityManager, &securityManager);
        reader->setContentHandler(&builder);
        reader->setLexicalHandler(&builder);
        reader->setErrorHandler(&builder);
        reader->installAdvDocHandler(&builder);

        std::unique_ptr<xc::MemBufInputSource> input;
        if (bytes) {
            input = std::make_unique<xc::MemBufInputSource>(
                reinterpret_cast<const XMLByte*>(bytes->data()), bytes->size(),
                url.empty() ? u"" : url.c_str(), false);
        } else {
            input = std::make_unique<xc::MemBufInputSource>(
                reinterpret_cast<const XMLByte*>(source.data()), source.size() * sizeof(char16_t),
                url.empty() ? u"" : url.c_str(), false);
            input->setEncoding(u"UTF-16LE");
        }
        try {
            reader->parse(*input);
        } catch (const ParseStopped&) {
        }
    } catch (const ParseStopped&) {
    } catch (const xc::OutOfMemoryException&) {
        result.code = E_OUTOFMEMORY;
        result.reason = u"Not enough memory to parse the document.\r\n";
        return result;
    } catch (const std::bad_alloc&) {
        result.code = E_OUTOFMEMORY;
        result.reason = u"Not enough memory to parse the document.\r\n";
        return result;
    } catch (const xc::XMLException& e) {
        builder.result.code = XML_E_NOTWELLFORMED;
        builder.result.reason = fromXmlCh(e.getMessage()) + u"\r\n";
    } catch (...) {
        builder.result.code = XML_E_NOTWELLFORMED;
        builder.result.reason = u"The document could not be parsed.\r\n";
    }

    if (builder.result.code == S_OK && !builder.sawElement) {
        builder.result.code = XML_E_MISSINGROOT;
        builder.result.reason = u"XML document must have a top level element.\r\n";
    }
    if (builder.result.code != S_OK) {
        result.code = builder.result.code;
        result.reason = std::move(builder.result.reason);
        result.line = builder.result.line;
        result.linepos = builder.result.linepos;
        const std::u16string reportText =
            text ? std::u16string(source) : decodeForReport(bytes, nullptr);
        completeReport(result, reportText, builder.sawElement);
    }
    return result;
}

}  // namespace msxml::detail
