// The registrar's scripts from module resources.
#include <cstring>

#include "atl/registrar.h"
#include "win32/resource.h"
#include "win32/text.h"

namespace ATL {

namespace {

// The script text of a resource: UTF-16 after its byte-order mark, else UTF-8 (with or
// without its mark), else Windows-1252. It ends at the first null, if any.
bool decodeScript(const unsigned char* data, std::size_t size, std::u16string& out) {
    out.clear();
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        for (std::size_t i = 2; i + 1 < size; i += 2) {
            char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
            if (c == 0) break;
            out += c;
        }
        return true;
    }
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        data += 3;
        size -= 3;
    }
    const void* end = std::memchr(data, 0, size);
    if (end != nullptr) size = static_cast<const unsigned char*>(end) - data;
    if (size == 0) return true;
    if (size > 0x7FFFFFFF) return false;
    const auto* text = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);
    for (UINT codePage : {CP_UTF8, CP_ACP}) {
        const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        int n = MultiByteToWideChar(codePage, flags, text, length, nullptr, 0);
        if (n <= 0) continue;
        out.assign(static_cast<std::size_t>(n), u'\0');
        if (MultiByteToWideChar(codePage, flags, text, length, out.data(), n) == n) return true;
    }
    return false;
}

}  // namespace

HRESULT CRegObject::runResource(HINSTANCE hInst, LPCOLESTR szID, LPCOLESTR szType,
                                bool doRegister) {
    if (szID == nullptr || szType == nullptr) return E_INVALIDARG;
    HRSRC resource = FindResourceW(hInst, szID, szType);
    if (resource == nullptr) {
        DWORD error = GetLastError();
        return error == ERROR_SUCCESS ? HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND)
                                      : HRESULT_FROM_WIN32(error);
    }
    HGLOBAL loaded = LoadResource(hInst, resource);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) return HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND);
    const DWORD size = SizeofResource(hInst, resource);
    try {
        std::u16string script;
        if (!decodeScript(static_cast<const unsigned char*>(data), size, script))
            return HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION);
        return run(script, doRegister);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CRegObject::ResourceRegister(HINSTANCE hInst, UINT nID, LPCOLESTR szType) {
    return runResource(hInst, MAKEINTRESOURCEW(nID), szType, true);
}

HRESULT CRegObject::ResourceUnregister(HINSTANCE hInst, UINT nID, LPCOLESTR szType) {
    return runResource(hInst, MAKEINTRESOURCEW(nID), szType, false);
}

HRESULT CRegObject::ResourceRegisterSz(HINSTANCE hInst, LPCOLESTR szID, LPCOLESTR szType) {
    return runResource(hInst, szID, szType, true);
}

HRESULT CRegObject::ResourceUnregisterSz(HINSTANCE hInst, LPCOLESTR szID, LPCOLESTR szType) {
    return runResource(hInst, szID, szType, false);
}

}  // namespace ATL
