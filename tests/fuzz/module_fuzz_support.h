// What the module side's fuzz targets share: a private folder for the run (registry, files),
// registration of the real modules into it, the COM apartment of the process, and the
// turning of fuzz bytes into the texts and documents the readers take.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "atl/combstr.h"
#include "atl/comptr.h"
#include "atl/comvariant.h"
#include "com/objbase.h"
#include "msxml/msxml.h"
#include "win32/module.h"
#include "win32/text.h"

namespace fuzzsupport {

// Stops the run with a message: a broken set-up is no finding.
[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz set-up failed: %s\n", what.c_str());
    std::abort();
}

// Stops the run at an input whose outcome breaks what the reader promises.
[[noreturn]] inline void finding(const std::string& what) {
    std::fprintf(stderr, "finding: %s\n", what.c_str());
    std::abort();
}

// A folder of the run's own below the temporary folder, removed when the process ends.
inline const std::filesystem::path& runFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ovlov-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) fail("no temporary folder");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(runFolder(), ec);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// The registry of the run lives in its own folder, so that nothing the target does reaches
// the user's registry.
inline void usePrivateRegistry() {
    const std::filesystem::path registry = runFolder() / "registry";
    std::filesystem::create_directories(registry);
    setenv("OVLOV_REGISTRY_DIR", registry.c_str(), 1);
}

// Registers each module through its own DllRegisterServer, as an installer does.
inline void registerModules(std::initializer_list<const char*> libraries) {
    for (const char* library : libraries) {
        HMODULE module = LoadLibraryW(win32::fromUtf8(library).c_str());
        if (module == nullptr) fail(std::string("cannot load ") + library);
        auto entry = reinterpret_cast<HRESULT (*)()>(
            reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
        const HRESULT hr = entry != nullptr ? entry() : E_NOINTERFACE;
        FreeLibrary(module);
        if (FAILED(hr)) fail(std::string("cannot register ") + library);
    }
}

// The process's apartment, entered once and kept for the whole run.
inline void enterApartment() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) fail("CoInitializeEx");
}

inline void writeFile(const std::filesystem::path& path, const std::uint8_t* data,
                      std::size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) fail("cannot write " + path.string());
    if (size > 0 && std::fwrite(data, 1, size, file) != size) fail("short write");
    std::fclose(file);
}

// The bytes as UTF-16 code units, two bytes each (little-endian), any odd byte dropped:
// every code unit, unpaired surrogates and NULs included, can be reached.
inline std::u16string unitsOf(std::string_view bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                        (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
    return text;
}

// The bytes as Latin-1 characters: one code unit a byte, so that text-like inputs mutate
// as text.
inline std::u16string latin1Of(std::string_view bytes) {
    std::u16string text(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]));
    return text;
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
