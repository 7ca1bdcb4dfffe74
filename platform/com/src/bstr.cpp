#include <cstdlib>
#include <cstring>

#include "variant_internal.h"

// Layout of a BSTR allocation: four unused bytes (so that the text is 8-byte aligned), the
// byte count, the text, and at least two zero bytes. Plain malloc/free, so that leak checkers
// account for every BSTR.

namespace {

constexpr std::size_t kHeader = 8;
// Byte counts above this are refused (the count must fit the four-byte prefix with room for
// the terminator and header).
constexpr std::size_t kMaxBytes = 0x7FFFFFF0u;

char* baseOf(BSTR bstr) {
    return reinterpret_cast<char*>(bstr) - kHeader;
}

DWORD byteCount(BSTR bstr) {
    DWORD n;
    std::memcpy(&n, reinterpret_cast<char*>(bstr) - sizeof(DWORD), sizeof n);
    return n;
}

// Sets the byte count and zeroes the four bytes after the text (two for the terminator, the
// others so that an odd byte count still ends in a whole zero character).
BSTR finish(char* base, std::size_t bytes) {
    DWORD n = static_cast<DWORD>(bytes);
    std::memcpy(base + kHeader - sizeof(DWORD), &n, sizeof n);
    std::memset(base + kHeader + bytes, 0, 4);
    return reinterpret_cast<BSTR>(base + kHeader);
}

std::size_t allocationSize(std::size_t bytes) {
    return kHeader + bytes + 4;
}

BSTR allocBytes(const void* src, std::size_t bytes) {
    if (bytes > kMaxBytes) return nullptr;
    char* base = static_cast<char*>(std::malloc(allocationSize(bytes)));
    if (!base) return nullptr;
    std::memset(base, 0, kHeader - sizeof(DWORD));
    if (src)
        std::memcpy(base + kHeader, src, bytes);
    else
        std::memset(base + kHeader, 0, bytes);
    return finish(base, bytes);
}

std::size_t textLength(const OLECHAR* s) {
    std::size_t n = 0;
    while (s[n]) ++n;
    return n;
}

}  // namespace

BSTR SysAllocString(const OLECHAR* psz) {
    if (!psz) return nullptr;
    return allocBytes(psz, textLength(psz) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
    if (ui > kMaxBytes / sizeof(OLECHAR)) return nullptr;
    return allocBytes(strIn, static_cast<std::size_t>(ui) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) {
    return allocBytes(psz, len);
}

INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, unsigned int len) {
    if (!pbstr) return FALSE;
    if (len > kMaxBytes / sizeof(OLECHAR)) return FALSE;
    std::size_t bytes = static_cast<std::size_t>(len) * sizeof(OLECHAR);
    BSTR old = *pbstr;
    if (!old) {
        BSTR fresh = allocBytes(psz, bytes);
        if (!fresh) return FALSE;
        *pbstr = fresh;
        return TRUE;
    }
    const char* oldBegin = reinterpret_cast<const char*>(old);
    const char* oldEnd = oldBegin + byteCount(old) + sizeof(OLECHAR);
    const char* src = reinterpret_cast<const char*>(psz);
    if (src && src >= oldBegin && src < oldEnd) {
        // The new text comes from the old one: copy it out before the old one goes.
        BSTR fresh = allocBytes(nullptr, bytes);
        if (!fresh) return FALSE;
        std::size_t available = static_cast<std::size_t>(oldEnd - src);
        std::memcpy(fresh, src, bytes < available ? bytes : available);
        SysFreeString(old);
        *pbstr = fresh;
        return TRUE;
    }
    // Otherwise resize in place; without a source the old characters stay, like the platform.
    std::size_t oldBytes = byteCount(old);
    char* base = static_cast<char*>(std::realloc(baseOf(old), allocationSize(bytes)));
    if (!base) return FALSE;
    if (src)
        std::memcpy(base + kHeader, src, bytes);
    else if (bytes > oldBytes)
        std::memset(base + kHeader + oldBytes, 0, bytes - oldBytes);
    *pbstr = finish(base, bytes);
    return TRUE;
}

INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
    if (!pbstr) return FALSE;
    if (!psz) {
        // Like SysAllocString(NULL): the text becomes null.
        SysFreeString(*pbstr);
        *pbstr = nullptr;
        return TRUE;
    }
    std::size_t len = textLength(psz);
    if (len > kMaxBytes / sizeof(OLECHAR)) return FALSE;
    return SysReAllocStringLen(pbstr, psz, static_cast<unsigned int>(len));
}

void SysFreeString(BSTR bstrString) {
    if (bstrString) std::free(baseOf(bstrString));
}

UINT SysStringLen(BSTR pbstr) {
    return pbstr ? byteCount(pbstr) / sizeof(OLECHAR) : 0;
}

UINT SysStringByteLen(BSTR bstr) {
    return bstr ? byteCount(bstr) : 0;
}

namespace com::oa {

BSTR allocBstr(std::u16string_view text) {
    return allocBytes(text.data(), text.size() * sizeof(char16_t));
}

HRESULT storeBstr(std::u16string_view text, BSTR* out) {
    if (!out) return E_INVALIDARG;
    *out = allocBstr(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace com::oa
