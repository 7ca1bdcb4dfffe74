// The DOM document's loadXML over any text, through the registered document class as hosts
// make it: the text loads or answers a parse error with its reason; a loaded tree can be
// walked, and its text form loads again to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "atl/atlbase.h"
#include "com/objbase.h"
#include "com/oleauto.h"
#include "fuzz_support.h"
#include "msxml/msxml.h"
#include "server_registration.h"

namespace {

IClassFactory* g_factory = nullptr;  // held for the run: the module stays loaded

// Creates an empty document through g_factory, so LLVMFuzzerInitialize must have filled that
// pointer first. The caller gets the sole reference, released with the CComPtr.
CComPtr<IXMLDOMDocument2> newDocument() {
    CComPtr<IXMLDOMDocument2> doc;
    if (g_factory->CreateInstance(nullptr, IID_IXMLDOMDocument2, reinterpret_cast<void**>(&doc)) !=
        S_OK)
        std::abort();
    return doc;
}

// Reads the name, type, value and attributes of nodes using an explicit stack, so deep nesting
// costs heap rather than call stack. Children are pushed first to last and popped from the end:
// for children a and b, b and its subtree come before a.
void walk(IXMLDOMNode* top) {
    std::vector<CComPtr<IXMLDOMNode>> pending{top};
    size_t visited = 0;
    // The cap bounds the time spent on one input; nodes still pending after 5000 visits are
    // skipped.
    while (!pending.empty() && visited++ < 5000) {
        // The copy holds its own reference, which keeps the node alive once pop_back drops the
        // stack's.
        CComPtr<IXMLDOMNode> node = pending.back();
        pending.pop_back();
        CComBSTR name;
        node->get_nodeName(&name);
        DOMNodeType type = NODE_INVALID;
        node->get_nodeType(&type);
        CComVariant value;
        node->get_nodeValue(&value);
        CComPtr<IXMLDOMNamedNodeMap> attributes;
        // Text and other nodes without attributes give no map, which is no failure.
        if (node->get_attributes(&attributes) == S_OK && attributes) {
            LONG count = 0;
            attributes->get_length(&count);
            for (LONG i = 0; i < count; ++i) {
                CComPtr<IXMLDOMNode> attribute;
                if (attributes->get_item(i, &attribute) != S_OK) std::abort();
                CComVariant text;
                attribute->get_nodeValue(&text);
            }
        }
        CComPtr<IXMLDOMNode> child;
        node->get_firstChild(&child);
        while (child) {
            pending.push_back(child);
            CComPtr<IXMLDOMNode> next;
            child->get_nextSibling(&next);
            child = next;
        }
    }
}

}  // namespace

// The registry folder is set before the server registers itself, and COM is initialized before the
// class object is requested.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::registryFolder();
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) std::abort();
    if (testsupport::runRegistration(OVLOV_MSXML_SERVER, true) != S_OK) std::abort();
    if (CoGetClassObject(CLSID_DOMDocument40, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                         reinterpret_cast<void**>(&g_factory)) != S_OK)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string text = fuzzsupport::utf16Input(data, size);
    // The explicit length keeps a NUL unit inside the input from ending the text early.
    CComBSTR input(static_cast<int>(text.size()), text.data());
    CComPtr<IXMLDOMDocument2> doc = newDocument();
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = doc->loadXML(input, &ok);
    // VARIANT_TRUE must come with S_OK and VARIANT_FALSE with S_FALSE, so any failure code aborts
    // too.
    if (hr != (ok ? S_OK : S_FALSE)) std::abort();
    if (!ok) {
        CComPtr<IXMLDOMParseError> error;
        if (doc->get_parseError(&error) != S_OK) std::abort();
        LONG code = 0;
        CComBSTR reason;
        error->get_errorCode(&code);
        error->get_reason(&reason);
        if (code == 0 || reason.Length() == 0) std::abort();
        return 0;
    }
    walk(doc);
    CComBSTR written;
    if (doc->get_xml(&written) != S_OK) std::abort();
    CComPtr<IXMLDOMDocument2> again = newDocument();
    // S_FALSE, a parse error in the document's own output, aborts here as well.
    if (again->loadXML(written, &ok) != S_OK) std::abort();
    CComBSTR rewritten;
    // The comparison is with the first written form, not the input, which may be spelled
    // differently.
    if (again->get_xml(&rewritten) != S_OK || !(rewritten == written)) std::abort();
    return 0;
}
