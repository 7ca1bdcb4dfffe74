// What the module side's fuzz targets over documents share: registration of the real modules
// into the run's registry, the COM apartment of the process, objects of registered classes,
// and the documents the readers take and write.
#pragma once

#include "atl/combstr.h"
#include "atl/comptr.h"
#include "atl/comvariant.h"
#include "com/objbase.h"
#include "module_fuzz_support.h"
#include "msxml/msxml.h"
#include "win32/module.h"
#include "win32/text.h"

namespace fuzzsupport {

// Registers each module through its own DllRegisterServer, as an installer does. The modules
// stay loaded for the whole run: the fuzzer counts the coverage of a module in memory that
// the module brings, which must not go away while the fuzzer runs (activation then finds
// them loaded already).
inline void registerModules(std::initializer_list<const char*> libraries) {
    for (const char* library : libraries) {
        HMODULE module = LoadLibraryW(win32::fromUtf8(library).c_str());
        if (module == nullptr) fail(std::string("cannot load ") + library);
        auto entry = reinterpret_cast<HRESULT (*)()>(
            reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
        const HRESULT hr = entry != nullptr ? entry() : E_NOINTERFACE;
        if (FAILED(hr)) fail(std::string("cannot register ") + library);
    }
}

// The process's apartment, entered once and kept for the whole run.
inline void enterApartment() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) fail("CoInitializeEx");
}

template <class I>
ATL::CComPtr<I> create(REFCLSID clsid) {
    ATL::CComPtr<I> object;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, __uuidof(I),
                                reinterpret_cast<void**>(&object))) ||
        !object)
        fail("cannot create an object of a registered class");
    return object;
}

// The bytes parsed as a document file is, through a stream, so that the parser sees the
// encoding and the declaration as they stand; null when they are no document.
inline ATL::CComPtr<IXMLDOMDocument> parseDocument(const std::uint8_t* data, std::size_t size) {
    auto document = create<IXMLDOMDocument>(CLSID_DOMDocument40);
    ATL::CComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) fail("no stream");
    ULONG written = 0;
    if (size > 0 && FAILED(stream->Write(data, static_cast<ULONG>(size), &written)))
        fail("stream write");
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    VARIANT_BOOL ok = VARIANT_FALSE;
    if (FAILED(document->load(ATL::CComVariant(static_cast<IUnknown*>(stream.p)), &ok)) ||
        ok == VARIANT_FALSE)
        return nullptr;
    return document;
}

// A new document whose element root (with the schema-instance namespace) an object saves
// itself into; its text after the save.
class SaveTarget {
public:
    SaveTarget() : m_document(create<IXMLDOMDocument>(CLSID_DOMDocument40)) {
        m_document->createElement(ATL::CComBSTR(u"LOV"), &m_root);
        m_root->setAttribute(ATL::CComBSTR(u"xmlns:xsi"),
                             ATL::CComVariant(u"http://www.w3.org/2001/XMLSchema-instance"));
        m_document->putref_documentElement(m_root);
    }
    IXMLDOMElement* root() const { return m_root; }
    std::u16string text() const {
        ATL::CComBSTR xml;
        m_document->get_xml(&xml);
        return xml.m_str ? std::u16string(xml.m_str, xml.Length()) : std::u16string();
    }

private:
    ATL::CComPtr<IXMLDOMDocument> m_document;
    ATL::CComPtr<IXMLDOMElement> m_root;
};

}  // namespace fuzzsupport
