// ITypeLib and ITypeInfo over a library read from its text form, and loading it from a
// shared library's TYPELIB resource or a plain file.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "com/objbase.h"
#include "com/oleauto.h"
#include "typelib_model.h"
#include "win32/module.h"
#include "win32/resource.h"
#include "win32/text.h"

namespace com::typelib {

namespace {

// The standard types that a library's interfaces may name as their parent.
constexpr char kBuiltinText[] =
    "typelib 1\n"
    "library stdole\n"
    "uuid {00020430-0000-0000-C000-000000000046}\n"
    "version 2.0\n"
    "helpstring OLE Automation\n"
    "interface IUnknown\n"
    "uuid {00000000-0000-0000-C000-000000000046}\n"
    "flags hidden\n"
    "interface IDispatch\n"
    "uuid {00020400-0000-0000-C000-000000000046}\n"
    "flags oleautomation\n"
    "parent IUnknown\n";

// Hands out new BSTRs for the out pointers that are not null; all or none.
class DocumentationOut {
public:
    DocumentationOut(BSTR* name, BSTR* doc, DWORD* context, BSTR* file)
        : m_name(name), m_doc(doc), m_context(context), m_file(file) {}

    HRESULT fill(const std::u16string& name, const std::optional<std::u16string>& doc,
                 DWORD context, const std::optional<std::u16string>& file) {
        BSTR values[3] = {nullptr, nullptr, nullptr};
        BSTR* targets[3] = {m_name, m_doc, m_file};
        const std::u16string* sources[3] = {&name, doc ? &*doc : nullptr, file ? &*file : nullptr};
        for (int i = 0; i < 3; ++i) {
            if (!targets[i] || !sources[i]) continue;
            values[i] =
                SysAllocStringLen(sources[i]->data(), static_cast<UINT>(sources[i]->size()));
            if (!values[i]) {
                for (BSTR b : values) SysFreeString(b);
                return E_OUTOFMEMORY;
            }
        }
        for (int i = 0; i < 3; ++i)
            if (targets[i]) *targets[i] = values[i];
        if (m_context) *m_context = context;
        return S_OK;
    }

private:
    BSTR* m_name;
    BSTR* m_doc;
    DWORD* m_context;
    BSTR* m_file;
};

class TypeLibrary;
TypeLibrary* builtinLibrary();

class TypeInfo final : public ITypeInfo {
public:
    TypeInfo(TypeLibrary* lib, UINT index) : m_lib(lib), m_index(index) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    // A type info lives and dies with its library.
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetTypeAttr(TYPEATTR** ppTypeAttr) override;
    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) override;
    HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                             DWORD* pdwHelpContext, BSTR* pBstrHelpFile) override;
    HRESULT GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) override;
    HRESULT GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) override;
    void ReleaseTypeAttr(TYPEATTR* pTypeAttr) override { CoTaskMemFree(pTypeAttr); }

private:
    const TypeData& data() const;

    TypeLibrary* m_lib;
    UINT m_index;
};

class TypeLibrary final : public ITypeLib {
public:
    TypeLibrary(LibraryData data, bool immortal) : m_data(std::move(data)), m_immortal(immortal) {
        m_infos.reserve(m_data.types.size());
        for (UINT i = 0; i < m_data.types.size(); ++i)
            m_infos.push_back(std::make_unique<TypeInfo>(this, i));
    }

    const LibraryData& data() const { return m_data; }
    TypeInfo* info(UINT index) const { return m_infos[index].get(); }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ITypeLib) {
            *ppv = static_cast<ITypeLib*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        ULONG refs = --m_refs;
        if (refs == 0 && !m_immortal) delete this;
        return refs;
    }

    UINT GetTypeInfoCount() override { return static_cast<UINT>(m_infos.size()); }

    HRESULT GetTypeInfo(UINT index, ITypeInfo** ppTInfo) override {
        if (!ppTInfo) return E_INVALIDARG;
        *ppTInfo = nullptr;
        if (index >= m_infos.size()) return TYPE_E_ELEMENTNOTFOUND;
        *ppTInfo = m_infos[index].get();
        AddRef();
        return S_OK;
    }

    HRESULT GetTypeInfoType(UINT index, TYPEKIND* pTKind) override {
        if (!pTKind) return E_INVALIDARG;
        if (index >= m_infos.size()) return TYPE_E_ELEMENTNOTFOUND;
        *pTKind = m_data.types[index].kind;
        return S_OK;
    }

    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) override {
        if (!ppTinfo) return E_INVALIDARG;
        *ppTinfo = nullptr;
        for (UINT i = 0; i < m_data.types.size(); ++i) {
            if (m_data.types[i].guid == guid && guid != GUID_NULL) return GetTypeInfo(i, ppTinfo);
        }
        return TYPE_E_ELEMENTNOTFOUND;
    }

    HRESULT GetLibAttr(TLIBATTR** ppTLibAttr) override {
        if (!ppTLibAttr) return E_INVALIDARG;
        auto* attr = static_cast<TLIBATTR*>(CoTaskMemAlloc(sizeof(TLIBATTR)));
        if (!attr) return E_OUTOFMEMORY;
        std::memset(attr, 0, sizeof(*attr));
        attr->guid = m_data.guid;
        attr->lcid = m_data.lcid;
        attr->syskind = SYS_WIN64;
        attr->wMajorVerNum = m_data.major;
        attr->wMinorVerNum = m_data.minor;
        attr->wLibFlags = m_data.flags;
        *ppTLibAttr = attr;
        return S_OK;
    }

    HRESULT GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString,
                             DWORD* pdwHelpContext, BSTR* pBstrHelpFile) override {
        DocumentationOut out(pBstrName, pBstrDocString, pdwHelpContext, pBstrHelpFile);
        if (index == -1)
            return out.fill(m_data.name, m_data.helpString, m_data.helpContext, m_data.helpFile);
        if (index < 0 || static_cast<size_t>(index) >= m_data.types.size())
            return TYPE_E_ELEMENTNOTFOUND;
        const TypeData& type = m_data.types[static_cast<size_t>(index)];
        return out.fill(type.name, type.helpString, type.helpContext, m_data.helpFile);
    }

    void ReleaseTLibAttr(TLIBATTR* pTLibAttr) override { CoTaskMemFree(pTLibAttr); }

private:
    ~TypeLibrary() = default;

    std::atomic<ULONG> m_refs{1};
    LibraryData m_data;
    bool m_immortal;
    std::vector<std::unique_ptr<TypeInfo>> m_infos;
};

const TypeData& TypeInfo::data() const {
    return m_lib->data().types[m_index];
}

HRESULT TypeInfo::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ITypeInfo) {
        *ppv = static_cast<ITypeInfo*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG TypeInfo::AddRef() {
    return m_lib->AddRef();
}
ULONG TypeInfo::Release() {
    return m_lib->Release();
}

HRESULT TypeInfo::GetTypeAttr(TYPEATTR** ppTypeAttr) {
    if (!ppTypeAttr) return E_INVALIDARG;
    auto* attr = static_cast<TYPEATTR*>(CoTaskMemAlloc(sizeof(TYPEATTR)));
    if (!attr) return E_OUTOFMEMORY;
    std::memset(attr, 0, sizeof(*attr));
    const TypeData& type = data();
    attr->guid = type.guid;
    attr->lcid = m_lib->data().lcid;
    attr->memidConstructor = MEMBERID_NIL;
    attr->memidDestructor = MEMBERID_NIL;
    attr->typekind = type.kind;
    attr->cImplTypes = type.parent == kNoParent ? 0 : 1;
    attr->cbAlignment = alignof(void*);
    attr->wTypeFlags = type.flags;
    attr->tdescAlias.vt = VT_EMPTY;
    *ppTypeAttr = attr;
    return S_OK;
}

HRESULT TypeInfo::GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) {
    if (!pRefType) return E_INVALIDARG;
    const TypeData& type = data();
    if (index != 0 || type.parent == kNoParent) return TYPE_E_ELEMENTNOTFOUND;
    *pRefType = type.parent;
    return S_OK;
}

HRESULT TypeInfo::GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                   DWORD* pdwHelpContext, BSTR* pBstrHelpFile) {
    // Members are not described: only the type itself.
    if (memid != MEMBERID_NIL) return TYPE_E_ELEMENTNOTFOUND;
    return m_lib->GetDocumentation(static_cast<INT>(m_index), pBstrName, pBstrDocString,
                                   pdwHelpContext, pBstrHelpFile);
}

HRESULT TypeInfo::GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) {
    if (!ppTInfo) return E_INVALIDARG;
    *ppTInfo = nullptr;
    if (hRefType == kNoParent) return TYPE_E_ELEMENTNOTFOUND;
    TypeLibrary* lib = (hRefType & kBuiltinRef) ? builtinLibrary() : m_lib;
    if (!lib) return E_OUTOFMEMORY;
    return lib->GetTypeInfo(hRefType & ~kBuiltinRef, ppTInfo);
}

HRESULT TypeInfo::GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) {
    if (!ppTLib) return E_INVALIDARG;
    m_lib->AddRef();
    *ppTLib = m_lib;
    if (pIndex) *pIndex = m_index;
    return S_OK;
}

TypeLibrary* builtinLibrary() {
    static TypeLibrary* lib = []() -> TypeLibrary* {
        LibraryData data;
        if (FAILED(parseLibrary(kBuiltinText, false, data))) return nullptr;
        // Kept for the life of the process: type infos of any library may point at it.
        return new (std::nothrow) TypeLibrary(std::move(data), true);
    }();
    return lib;
}

bool toUtf8(LPCOLESTR text, std::string& out) {
    out.clear();
    if (!text[0]) return true;
    int bytes =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return false;
    out.resize(static_cast<size_t>(bytes));
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out.data(), bytes, nullptr,
                            nullptr) != bytes)
        return false;
    out.pop_back();  // the terminator
    return true;
}

// A type library text is small; anything larger is not one.
constexpr size_t kMaxTextBytes = 16 * 1024 * 1024;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Reads at most limit + 1 bytes, so that the caller can tell a file that is too long.
bool readWhole(int fd, size_t limit, std::string& out) {
    out.clear();
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        out.append(buffer, static_cast<size_t>(n));
        if (out.size() > limit) return true;
    }
}

HRESULT textFromModule(LPCOLESTR path, std::string& text) {
    HMODULE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return TYPE_E_CANTLOADLIBRARY;
    HRESULT hr = TYPE_E_CANTLOADLIBRARY;
    if (HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), u"TYPELIB")) {
        HGLOBAL loaded = LoadResource(module, resource);
        const void* bytes = loaded ? LockResource(loaded) : nullptr;
        DWORD size = SizeofResource(module, resource);
        if (bytes) {
            text.assign(static_cast<const char*>(bytes), size);
            hr = S_OK;
        }
    }
    FreeLibrary(module);
    return hr;
}

// The library's text and the full path it is registered under.
HRESULT readLibraryText(LPCOLESTR file, std::string& text, std::u16string& fullPath) {
    std::string path;
    if (!toUtf8(file, path) || path.empty()) return TYPE_E_CANTLOADLIBRARY;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return TYPE_E_CANTLOADLIBRARY;
    // A module holds its library as a resource: only its first bytes are read here.
    char magic[4] = {};
    const bool isModule =
        ::pread(fd.get(), magic, sizeof magic, 0) == sizeof magic && std::memcmp(magic,
                                                                                 "\x7F"
                                                                                 "ELF",
                                                                                 sizeof magic) == 0;
    if (!isModule && !readWhole(fd.get(), kMaxTextBytes, text)) return TYPE_E_CANTLOADLIBRARY;
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return TYPE_E_CANTLOADLIBRARY;
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, resolved, -1, nullptr, 0);
    if (units <= 0) return TYPE_E_CANTLOADLIBRARY;
    fullPath.resize(static_cast<size_t>(units));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, resolved, -1, fullPath.data(), units);
    fullPath.pop_back();
    if (isModule) {
        text.clear();
        return textFromModule(fullPath.c_str(), text);
    }
    if (text.size() > kMaxTextBytes) return TYPE_E_INVDATAREAD;
    return S_OK;
}

}  // namespace

}  // namespace com::typelib

STDAPI LoadTypeLibEx(LPCOLESTR szFile, REGKIND regkind, ITypeLib** pptlib) {
    using namespace com::typelib;
    if (!pptlib) return E_INVALIDARG;
    *pptlib = nullptr;
    if (!szFile) return E_INVALIDARG;
    if (regkind != REGKIND_DEFAULT && regkind != REGKIND_REGISTER && regkind != REGKIND_NONE)
        return E_INVALIDARG;
    try {
        std::string text;
        std::u16string fullPath;
        HRESULT hr = readLibraryText(szFile, text, fullPath);
        if (FAILED(hr)) return hr;
        LibraryData data;
        hr = parseLibrary(text, true, data);
        if (FAILED(hr)) return hr;
        auto* lib = new TypeLibrary(std::move(data), false);
        if (regkind == REGKIND_REGISTER) {
            hr = RegisterTypeLib(lib, fullPath.c_str(), nullptr);
            if (FAILED(hr)) {
                lib->Release();
                return hr;
            }
        }
        *pptlib = lib;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

STDAPI LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib) {
    return LoadTypeLibEx(szFile, REGKIND_DEFAULT, pptlib);
}

STDAPI LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib) {
    if (!pptlib) return E_INVALIDARG;
    *pptlib = nullptr;
    BSTR path = nullptr;
    HRESULT hr = QueryPathOfRegTypeLib(rguid, wVerMajor, wVerMinor, lcid, &path);
    if (FAILED(hr)) return hr;
    ITypeLib* lib = nullptr;
    hr = LoadTypeLibEx(path, REGKIND_NONE, &lib);
    SysFreeString(path);
    if (FAILED(hr)) return hr;
    // The file at the registered path must be the version asked for.
    TLIBATTR* attr = nullptr;
    hr = lib->GetLibAttr(&attr);
    if (FAILED(hr)) {
        lib->Release();
        return hr;
    }
    const bool matches =
        attr->guid == rguid && attr->wMajorVerNum == wVerMajor && attr->wMinorVerNum >= wVerMinor;
    lib->ReleaseTLibAttr(attr);
    if (!matches) {
        lib->Release();
        return TYPE_E_LIBNOTREGISTERED;
    }
    *pptlib = lib;
    return S_OK;
}
