// The text form of nodes: the xml property and what save writes.
#pragma once

#include <string>

#include "dom_node.h"

namespace msxml::detail {

enum class XmlForm {
    Property,  // the xml property: the declaration without its encoding pseudo-attribute
    Save,      // what save writes: the declaration as it stands
};

// Appends the node and its subtree. Call with the lock held; works without recursion.
void writeXml(const Node* node, XmlForm form, std::u16string& out);

// The encoding that save uses: the declaration's, when the document has one.
enum class SaveEncoding { Utf8, Utf16 };
HRESULT saveEncoding(const Node* document, SaveEncoding& encoding);

}  // namespace msxml::detail
