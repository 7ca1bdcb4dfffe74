// Node lists, the attribute map and the parse-error object.
#pragma once

#include <vector>

#include "dom_node.h"

namespace msxml::detail {

// A list of a node's children that follows the tree (childNodes).
HRESULT newChildList(Node* parent, IXMLDOMNodeList** out);
// A list of the given nodes, as they were when it was made (getElementsByTagName).
HRESULT newStaticList(std::vector<Node*> nodes, IXMLDOMNodeList** out);
// An element's attributes, following the element.
HRESULT newAttributeMap(Node* element, IXMLDOMNamedNodeMap** out);
// A snapshot of a parse error.
HRESULT newParseError(const ParseErrorInfo& info, IXMLDOMParseError** out);

}  // namespace msxml::detail
