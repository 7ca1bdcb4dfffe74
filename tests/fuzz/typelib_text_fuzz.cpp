// The type-library text reader over any file: LoadTypeLibEx reads it or refuses it, and what
// it reads can be walked through ITypeLib and ITypeInfo, parents included.
#include <stdio.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "com/objbase.h"
#include "com/oleauto.h"
#include "com/typelib.h"
#include "fuzz_support.h"

namespace {

// Set once at start-up; each input then overwrites the same file, so no content carries over from
// one run to the next.
std::string g_path;

// The strings start null and SysFreeString accepts null, so a failed GetDocumentation needs no
// separate branch.
void document(ITypeInfo* info) {
    BSTR name = nullptr, doc = nullptr, help = nullptr;
    DWORD context = 0;
    info->GetDocumentation(MEMBERID_NIL, &name, &doc, &context, &help);
    SysFreeString(name);
    SysFreeString(doc);
    SysFreeString(help);
}

// Follows only the first implemented type of each level, 64 levels at most, so a chain that loops
// back on itself still ends. The caller's reference is left as it was.
void walkType(ITypeInfo* info) {
    // The parent chain, as far as a caller would follow it.
    ITypeInfo* current = info;
    // The loop releases every current it leaves, the first included, so it needs a reference of
    // its own here.
    current->AddRef();
    for (int depth = 0; current != nullptr && depth < 64; ++depth) {
        document(current);
        TYPEATTR* attr = nullptr;
        if (current->GetTypeAttr(&attr) != S_OK) break;
        // Copied out because attr may not be read after ReleaseTypeAttr.
        const WORD parents = attr->cImplTypes;
        current->ReleaseTypeAttr(attr);
        ITypeInfo* parent = nullptr;
        HREFTYPE ref = 0;
        if (parents > 0 && current->GetRefTypeOfImplType(0, &ref) == S_OK)
            current->GetRefTypeInfo(ref, &parent);
        ITypeLib* lib = nullptr;
        UINT index = 0;
        if (current->GetContainingTypeLib(&lib, &index) == S_OK) lib->Release();
        current->Release();
        current = parent;
    }
    // Non-null only when GetTypeAttr failed or the depth bound was hit with a parent still in
    // hand.
    if (current != nullptr) current->Release();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string folder = fuzzsupport::registryFolder();
    g_path = folder + "/fuzz.tlb";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(g_path.c_str(), "wb");
    // fclose is checked too, since buffered bytes may fail to reach the file until then.
    if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
    const std::u16string path(g_path.begin(), g_path.end());
    ITypeLib* lib = nullptr;
    // REGKIND_NONE loads without registering; a refusal is an ordinary outcome.
    if (LoadTypeLibEx(path.c_str(), REGKIND_NONE, &lib) != S_OK) return 0;
    TLIBATTR* libAttr = nullptr;
    if (lib->GetLibAttr(&libAttr) == S_OK) {
        ITypeInfo* byGuid = nullptr;
        lib->GetTypeInfoOfGuid(libAttr->guid, &byGuid);
        if (byGuid != nullptr) byGuid->Release();
        lib->ReleaseTLibAttr(libAttr);
    }
    const UINT count = lib->GetTypeInfoCount();
    for (UINT i = 0; i < count && i < 256; ++i) {
        BSTR name = nullptr;
        lib->GetDocumentation(static_cast<INT>(i), &name, nullptr, nullptr, nullptr);
        SysFreeString(name);
        TYPEKIND kind;
        lib->GetTypeInfoType(i, &kind);
        ITypeInfo* info = nullptr;
        if (lib->GetTypeInfo(i, &info) == S_OK) {
            TYPEATTR* attr = nullptr;
            if (info->GetTypeAttr(&attr) == S_OK) {
                // Ids are unique in a library (an enum may have none).
                ITypeInfo* same = nullptr;
                // Only success of the lookup is required, not that it returns this same type.
                if (!IsEqualGUID(attr->guid, GUID_NULL)) {
                    if (lib->GetTypeInfoOfGuid(attr->guid, &same) != S_OK) std::abort();
                    same->Release();
                }
                info->ReleaseTypeAttr(attr);
            }
            walkType(info);
            info->Release();
        }
    }
    lib->Release();
    return 0;
}
