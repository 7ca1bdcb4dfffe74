// Reader of the Java server's XML configuration file: finds the file, parses it into a DOM
// document and looks elements up by name.
#pragma once

#include <memory>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "vevid/swcharstring.h"

class XmlConfigReader {
public:
    // An empty path makes load() look for the file itself.
    explicit XmlConfigReader(const SWCharString& path);
    ~XmlConfigReader();
    XmlConfigReader(const XmlConfigReader&) = delete;
    XmlConfigReader& operator=(const XmlConfigReader&) = delete;

    // True when a file was found and parsed without an error or a fatal error. Without a path
    // the file is the one named by the environment variable "OVConfig11", else
    // <CommonFiles>\java\OVConfig.xml with CommonFiles of the machine's "Shared" settings.
    bool load();

    // The first node of that name, without regard to case, in a depth-first walk that starts
    // with the parent itself (null: the document element); null when there is none.
    xercesc::DOMNode* findElement(xercesc::DOMNode* parent, const SWCharString& name) const;
    // The value of the node's first child, trimmed; empty for null or a node without children.
    SWCharString getText(xercesc::DOMNode* node) const;
    xercesc::DOMNode* firstChildElement(xercesc::DOMNode* node) const;
    xercesc::DOMNode* nextSiblingElement(xercesc::DOMNode* node) const;
    SWCharString getNodeName(xercesc::DOMNode* node) const;

    void setParseFailed(bool failed) { m_parseFailed = failed; }
    bool parseFailed() const { return m_parseFailed; }
    // The parsed document, owned by the parser; null before a successful load.
    xercesc::DOMDocument* getDocument() const { return m_document; }
    const SWCharString& path() const { return m_path; }

private:
    SWCharString m_path;
    xercesc::DOMDocument* m_document = nullptr;
    std::unique_ptr<xercesc::SecurityManager> m_securityManager;
    xercesc::DOMLSParser* m_builder = nullptr;
    bool m_parseFailed = false;
};

// Installed on the parser for one parse: warnings let it go on, errors and fatal errors
// stop it and mark the reader as failed.
class SimpleErrorHandler : public xercesc::DOMErrorHandler {
public:
    explicit SimpleErrorHandler(XmlConfigReader& owner) : m_owner(owner) {}
    bool handleError(const xercesc::DOMError& error) override;

private:
    XmlConfigReader& m_owner;
};
