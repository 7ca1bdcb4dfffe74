// Parsing: Xerces-C reads the text, our handler builds the nodes, in document order and with
// the attributes in the order they stand.
#pragma once

#include <string>

#include "dom_node.h"

namespace msxml::detail {

struct LoadOptions {
    bool preserveWhiteSpace = false;
    LONG maxElementDepth = kDefaultMaxElementDepth;  // 0: none
    LONG maxXmlSizeKB = kDefaultMaxXMLSizeKB;        // 0: none
};

// Parses bytes (encoding from the byte-order mark or the declaration) or a text (UTF-16,
// whatever the declaration says) and appends the top-level nodes to holder, a detached
// fragment of core's document. Call with the lock held. The result's code is S_OK, or the
// parse error; on an error holder may keep part of the nodes (the caller frees it).
ParseErrorInfo parseXml(DocCore* core, Node* holder, const LoadOptions& options,
                        const std::string* bytes, const std::u16string* text,
                        const std::u16string& url);

}  // namespace msxml::detail
