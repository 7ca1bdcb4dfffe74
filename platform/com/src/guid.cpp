#include "com/guid.h"

#include <sys/random.h>

#include <cerrno>
#include <string>

#include "com/objbase.h"
#include "guid_text.h"
#include "win32/text.h"

const GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

namespace com {

namespace {

constexpr char16_t kHex[] = u"0123456789ABCDEF";

// Reads `digits` hex digits at text[pos].
bool readHex(const char16_t* text, size_t pos, int digits, unsigned long long& out) {
    out = 0;
    for (int i = 0; i < digits; ++i) {
        int v = win32::hexDigitValue(text[pos + i]);
        if (v < 0) return false;
        out = (out << 4) | static_cast<unsigned>(v);
    }
    return true;
}

}  // namespace

void formatGuid(const GUID& g, char16_t* out) {
    auto put = [&out](unsigned long long value, int digits) {
        for (int i = digits - 1; i >= 0; --i) *out++ = kHex[(value >> (i * 4)) & 0xF];
    };
    *out++ = u'{';
    put(g.Data1, 8);
    *out++ = u'-';
    put(g.Data2, 4);
    *out++ = u'-';
    put(g.Data3, 4);
    *out++ = u'-';
    put(g.Data4[0], 2);
    put(g.Data4[1], 2);
    *out++ = u'-';
    for (int i = 2; i < 8; ++i) put(g.Data4[i], 2);
    *out++ = u'}';
    *out = 0;
}

std::u16string guidText(const GUID& g) {
    char16_t buffer[kGuidTextChars + 1];
    formatGuid(g, buffer);
    return std::u16string(buffer, kGuidTextChars);
}

bool parseGuid(const char16_t* text, GUID& out) {
    if (!text) return false;
    size_t length = 0;
    while (length <= kGuidTextChars && text[length]) ++length;
    if (length != kGuidTextChars) return false;
    if (text[0] != u'{' || text[9] != u'-' || text[14] != u'-' || text[19] != u'-' ||
        text[24] != u'-' || text[37] != u'}')
        return false;
    unsigned long long v = 0;
    GUID g{};
    if (!readHex(text, 1, 8, v)) return false;
    g.Data1 = static_cast<DWORD>(v);
    if (!readHex(text, 10, 4, v)) return false;
    g.Data2 = static_cast<WORD>(v);
    if (!readHex(text, 15, 4, v)) return false;
    g.Data3 = static_cast<WORD>(v);
    static constexpr size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!readHex(text, kBytePos[i], 2, v)) return false;
        g.Data4[i] = static_cast<BYTE>(v);
    }
    out = g;
    return true;
}

bool parseGuid(const std::u16string& text, GUID& out) {
    return text.size() == kGuidTextChars && parseGuid(text.c_str(), out);
}

}  // namespace com

STDAPI_(int) StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    if (!lpsz || cchMax < static_cast<int>(com::kGuidTextChars + 1)) return 0;
    com::formatGuid(rguid, lpsz);
    return static_cast<int>(com::kGuidTextChars + 1);
}

STDAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
    if (!lplpsz) return E_INVALIDARG;
    *lplpsz = static_cast<LPOLESTR>(CoTaskMemAlloc((com::kGuidTextChars + 1) * sizeof(OLECHAR)));
    if (!*lplpsz) return E_OUTOFMEMORY;
    com::formatGuid(rclsid, *lplpsz);
    return S_OK;
}

STDAPI StringFromIID(REFIID rclsid, LPOLESTR* lplpsz) {
    return StringFromCLSID(rclsid, lplpsz);
}

STDAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
    if (!pclsid) return E_INVALIDARG;
    if (!lpsz) {
        *pclsid = CLSID_NULL;
        return S_OK;
    }
    if (com::parseGuid(lpsz, *pclsid)) return S_OK;
    *pclsid = CLSID_NULL;
    // Windows takes a ProgID here too.
    CLSID fromProgId;
    if (lpsz[0] != u'{' && SUCCEEDED(CLSIDFromProgID(lpsz, &fromProgId))) {
        *pclsid = fromProgId;
        return S_OK;
    }
    return CO_E_CLASSSTRING;
}

STDAPI IIDFromString(LPCOLESTR lpsz, LPIID lpiid) {
    if (!lpiid) return E_INVALIDARG;
    if (!lpsz) {
        *lpiid = IID_NULL;
        return S_OK;
    }
    if (com::parseGuid(lpsz, *lpiid)) return S_OK;
    *lpiid = IID_NULL;
    return E_INVALIDARG;
}

STDAPI CoCreateGuid(GUID* pguid) {
    if (!pguid) return E_INVALIDARG;
    BYTE bytes[sizeof(GUID)];
    size_t have = 0;
    while (have < sizeof(bytes)) {
        ssize_t n = getrandom(bytes + have, sizeof(bytes) - have, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return HRESULT_FROM_WIN32(win32::errorFromErrno(errno));
        }
        have += static_cast<size_t>(n);
    }
    GUID g;
    std::memcpy(&g, bytes, sizeof(g));
    g.Data3 = static_cast<WORD>((g.Data3 & 0x0FFF) | 0x4000);    // version 4: random
    g.Data4[0] = static_cast<BYTE>((g.Data4[0] & 0x3F) | 0x80);  // the RFC 4122 variant
    *pguid = g;
    return S_OK;
}

RPC_STATUS UuidCreate(UUID* Uuid) {
    if (!Uuid) return ERROR_INVALID_PARAMETER;
    return SUCCEEDED(CoCreateGuid(Uuid)) ? RPC_S_OK : ERROR_GEN_FAILURE;
}
