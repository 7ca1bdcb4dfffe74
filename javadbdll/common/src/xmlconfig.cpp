#include "xmlconfig.h"

#include <string>
#include <xercesc/dom/DOMLSParserFilter.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "vevid/environment.h"
#include "vevid/registry.h"
#include "win32/file.h"
#include "xmlparser/parser_library.h"

using namespace xercesc;

namespace {

constexpr const WCHAR* kConfigFileVariable = u"OVConfig11";
constexpr const WCHAR* kSharedLocation = u"Shared";
constexpr const WCHAR* kCommonFilesValue = u"CommonFiles";
// A configuration file is a few kilobytes; anything far larger is not one.
constexpr LONGLONG kMaxFileSize = 16 * 1024 * 1024;
constexpr int kMaxElementDepth = 256;

class HandleCloser {
public:
    explicit HandleCloser(HANDLE handle) : m_handle(handle) {}
    ~HandleCloser() { CloseHandle(m_handle); }
    HandleCloser(const HandleCloser&) = delete;
    HandleCloser& operator=(const HandleCloser&) = delete;

private:
    HANDLE m_handle;
};

// The file read through the platform's file layer, which understands both separators and
// keeps its descriptors from child processes; false when it cannot be read whole.
bool readWholeFile(const SWCharString& path, std::string& bytes) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    HandleCloser closer(file);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0 || size.QuadPart > kMaxFileSize)
        return false;
    bytes.assign(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        if (!ReadFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &read,
                      nullptr))
            return false;
        if (read == 0) break;
        done += read;
    }
    bytes.resize(done);
    return true;
}

// Ends the parse at an element nested deeper than the limit, as the DOM documents do: a
// configuration file is a few levels deep, and the parse of a deeper one grows in time with
// the square of its depth.
class DepthLimit : public DOMLSParserFilter {
public:
    bool exceeded() const { return m_exceeded; }
    FilterAction startElement(DOMElement*) override {
        if (++m_depth <= kMaxElementDepth) return FILTER_ACCEPT;
        m_exceeded = true;
        return FILTER_INTERRUPT;
    }
    FilterAction acceptNode(DOMNode* node) override {
        if (node->getNodeType() == DOMNode::ELEMENT_NODE) --m_depth;
        return FILTER_ACCEPT;
    }
    DOMNodeFilter::ShowType getWhatToShow() const override { return DOMNodeFilter::SHOW_ELEMENT; }

private:
    int m_depth = 0;
    bool m_exceeded = false;
};

// Detaches the error handler from the parser when the parse is over, however it ends.
class HandlerInstallation {
public:
    HandlerInstallation(DOMLSParser* parser, DOMErrorHandler* handler) : m_parser(parser) {
        m_parser->getDomConfig()->setParameter(XMLUni::fgDOMErrorHandler, handler);
    }
    ~HandlerInstallation() {
        m_parser->getDomConfig()->setParameter(XMLUni::fgDOMErrorHandler,
                                               static_cast<const void*>(nullptr));
    }
    HandlerInstallation(const HandlerInstallation&) = delete;
    HandlerInstallation& operator=(const HandlerInstallation&) = delete;

private:
    DOMLSParser* m_parser;
};

}  // namespace

XmlConfigReader::XmlConfigReader(const SWCharString& path) : m_path(path) {}

XmlConfigReader::~XmlConfigReader() {
    m_document = nullptr;
    if (m_builder) m_builder->release();
    m_builder = nullptr;
}

bool XmlConfigReader::load() {
    if (!xmlparser::startParserLibrary()) return false;

    try {
        DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
        if (!implementation) return false;
        if (!m_builder) {
            m_builder = static_cast<DOMImplementationLS*>(implementation)
                            ->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr);
        }
        if (!m_builder) return false;

        // The file is outside input: it reaches no other file or address, and entity
        // expansion is bounded.
        DOMConfiguration* config = m_builder->getDomConfig();
        config->setParameter(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        config->setParameter(XMLUni::fgXercesLoadExternalDTD, false);
        if (!m_securityManager) m_securityManager = std::make_unique<SecurityManager>();
        config->setParameter(XMLUni::fgXercesSecurityManager, m_securityManager.get());

        SimpleErrorHandler handler(*this);
        HandlerInstallation installation(m_builder, &handler);

        if (m_path.isEmpty()) m_path = vevid::getEnvironmentVariable(kConfigFileVariable);
        if (m_path.isEmpty()) {
            const CompanyRegistry shared(kSharedLocation, false);
            if (shared.exists()) {
                SWCharString folder = shared.getString(kCommonFilesValue);
                if (!folder.isEmpty()) {
                    if (!folder.endsWith(u"\\")) folder += u'\\';
                    m_path = folder + u"java\\OVConfig.xml";
                }
            }
        }
        if (m_path.isEmpty()) {
            m_document = nullptr;
            return false;
        }

        std::string bytes;
        if (!readWholeFile(m_path, bytes)) {
            m_parseFailed = true;
        } else {
            MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
                                     m_path.c_str());
            Wrapper4InputSource input(&source, false);
            DepthLimit depthLimit;
            m_builder->setFilter(&depthLimit);
            try {
                m_document = m_builder->parse(&input);
            } catch (...) {
                m_parseFailed = true;
            }
            m_builder->setFilter(nullptr);
            if (depthLimit.exceeded()) m_parseFailed = true;
        }
    } catch (...) {
        m_parseFailed = true;
    }

    if (m_parseFailed || !m_document) {
        m_document = nullptr;
        return false;
    }
    return true;
}

DOMNode* XmlConfigReader::findElement(DOMNode* parent, const SWCharString& name) const {
    DOMNode* start = parent;
    if (!start) {
        if (!m_document) return nullptr;
        start = m_document->getDocumentElement();
        if (!start) return nullptr;
    }
    // Pre-order walk of the subtree without recursion, so that a deep document cannot
    // exhaust the stack.
    DOMNode* node = start;
    while (node) {
        if (SWCharString(node->getNodeName()).equalsNoCase(name)) return node;
        if (DOMNode* child = node->getFirstChild()) {
            node = child;
            continue;
        }
        while (node && node != start && !node->getNextSibling()) node = node->getParentNode();
        if (!node || node == start) return nullptr;
        node = node->getNextSibling();
    }
    return nullptr;
}

SWCharString XmlConfigReader::getText(DOMNode* node) const {
    if (!node) return SWCharString();
    DOMNode* child = node->getFirstChild();
    if (!child) return SWCharString();
    return SWCharString(child->getNodeValue()).trim();
}

DOMNode* XmlConfigReader::firstChildElement(DOMNode* node) const {
    if (!node) return nullptr;
    DOMNode* child = node->getFirstChild();
    while (child && child->getNodeType() != DOMNode::ELEMENT_NODE) child = child->getNextSibling();
    return child;
}

DOMNode* XmlConfigReader::nextSiblingElement(DOMNode* node) const {
    if (!node) return nullptr;
    DOMNode* sibling = node->getNextSibling();
    while (sibling && sibling->getNodeType() != DOMNode::ELEMENT_NODE)
        sibling = sibling->getNextSibling();
    return sibling;
}

SWCharString XmlConfigReader::getNodeName(DOMNode* node) const {
    return node ? SWCharString(node->getNodeName()) : SWCharString();
}

bool SimpleErrorHandler::handleError(const DOMError& error) {
    if (error.getSeverity() == DOMError::DOM_SEVERITY_WARNING) return true;
    m_owner.setParseFailed(true);
    return false;
}
