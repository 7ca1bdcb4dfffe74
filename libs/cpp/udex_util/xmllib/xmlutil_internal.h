// Pieces shared by the units of the DOM side.
#pragma once

#include <string>
#include <vector>

#include "vevid/swcharstring.h"
#include "xmllib/xmlutil.h"
#include "xmllib/xmlvocab.h"

namespace _xml_util::detail {

// A failing DOM call, thrown with the node's error object.
void domCheck(HRESULT hr, IUnknown* node);
// A required pointer: reported as an assertion of "xmlutil", then E_POINTER.
void requirePointer(const void* pointer, const char* expression);

// The context's interface, or null (no context, or one without the interface).
CComPtr<IXmlSerializationContext> contextOf(IUnknown* context);

CComPtr<IXMLDOMDocument> ownerDocument(IXMLDOMNode* node);
CComPtr<IXMLDOMElement> createElement(IXMLDOMDocument* document, LPCOLESTR name);
void appendChild(IXMLDOMNode* parent, IXMLDOMNode* child);
void appendText(IXMLDOMElement* element, LPCOLESTR text);
void setAttribute(IXMLDOMElement* element, const _bstr_t& name, LPCOLESTR value);
// True with the text when the attribute is present.
bool getAttribute(IXMLDOMElement* element, const _bstr_t& name, CComBSTR& value);

// The value as text in the conversion locale; a failure is thrown.
CComBSTR toText(const VARIANT& value);
// The value converted to the type in the conversion locale; a failure is thrown.
void changeType(_variant_t& value, VARTYPE type);

bool equalsNoCase(LPCOLESTR a, LPCOLESTR b);

// Counts the objects one load or save on this thread is inside of.
class NestingGuard {
public:
    NestingGuard();
    ~NestingGuard();
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

// While one exists on the thread (the outermost wins), each ProgID is looked up and each
// class object obtained once: a document of many nested objects of few types asks the
// registry a few times, not once per object.
class CreationScope {
public:
    CreationScope();
    ~CreationScope();
    CreationScope(const CreationScope&) = delete;
    CreationScope& operator=(const CreationScope&) = delete;

    // The class object of the ProgID, or null when no scope is active on the thread.
    static IClassFactory* classObject(const std::u16string& progID);

private:
    struct Entry {
        std::u16string progID;
        CComPtr<IClassFactory> factory;
    };
    std::vector<Entry> m_entries;
    bool m_owner = false;
};

}  // namespace _xml_util::detail
