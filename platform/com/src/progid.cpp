// ProgIDs: the names under HKEY_CLASSES_ROOT that stand for class ids.
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "classreg_keys.h"
#include "com/objbase.h"
#include "guid_text.h"

namespace {

// A ProgID is one key name: a separator would let the text walk elsewhere in the tree.
bool plausibleProgId(const std::u16string& progId) {
    return !progId.empty() && progId.find(u'\\') == std::u16string::npos;
}

// HKCR\<progId>\CLSID.
bool ownClsid(const std::u16string& progId, CLSID& clsid, bool& present) {
    std::u16string text;
    present = com::readKeyDefault(HKEY_CLASSES_ROOT, progId + u"\\CLSID", text) == ERROR_SUCCESS;
    return present && com::parseGuid(text, clsid);
}

// The class ids found for ProgIDs, kept while HKEY_CLASSES_ROOT stays as it was read.
struct ProgIdCache {
    std::mutex mutex;
    std::uint64_t stamp = 0;
    std::map<std::u16string, CLSID, std::less<>> found;
};

ProgIdCache& progIdCache() {
    static auto* cache = new ProgIdCache;  // outlives every static destructor
    return *cache;
}

constexpr std::size_t kMaxRemembered = 4096;

bool remembered(std::u16string_view progId, std::uint64_t stamp, CLSID& clsid) {
    ProgIdCache& cache = progIdCache();
    std::lock_guard lock(cache.mutex);
    if (stamp == 0 || cache.stamp != stamp) return false;
    auto it = cache.found.find(progId);
    if (it == cache.found.end()) return false;
    clsid = it->second;
    return true;
}

void remember(const std::u16string& progId, std::uint64_t stamp, const CLSID& clsid) {
    if (stamp == 0) return;
    ProgIdCache& cache = progIdCache();
    std::lock_guard lock(cache.mutex);
    if (cache.stamp != stamp || cache.found.size() >= kMaxRemembered) {
        cache.found.clear();
        cache.stamp = stamp;
    }
    cache.found[progId] = clsid;
}

HRESULT lookUp(const std::u16string& progId, CLSID& clsid) {
    bool present = false;
    if (ownClsid(progId, clsid, present)) return S_OK;
    if (present) return CO_E_CLASSSTRING;  // a CLSID that is not a GUID text
    // A version-independent ProgID names its current version; followed once only, so
    // that a loop of CurVer keys cannot hold the caller.
    std::u16string current;
    if (com::readKeyDefault(HKEY_CLASSES_ROOT, progId + u"\\CurVer", current) != ERROR_SUCCESS ||
        !plausibleProgId(current))
        return CO_E_CLASSSTRING;
    return ownClsid(current, clsid, present) ? S_OK : CO_E_CLASSSTRING;
}

}  // namespace

STDAPI CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
    if (!lpszProgID || !lpclsid) return E_INVALIDARG;
    try {
        *lpclsid = CLSID_NULL;
        const std::u16string_view given(lpszProgID);
        // Checked against the registry's state first, so that a change made meanwhile (here
        // or by another process) is read afresh.
        const std::uint64_t stamp = win32::registryChangeStamp(HKEY_CLASSES_ROOT);
        CLSID clsid;
        if (remembered(given, stamp, clsid)) {
            *lpclsid = clsid;
            return S_OK;
        }
        const std::u16string progId(given);
        if (!plausibleProgId(progId)) return CO_E_CLASSSTRING;
        const HRESULT hr = lookUp(progId, clsid);
        if (FAILED(hr)) return hr;
        remember(progId, stamp, clsid);
        *lpclsid = clsid;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

STDAPI ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
    if (!lplpszProgID) return E_INVALIDARG;
    *lplpszProgID = nullptr;
    try {
        std::u16string progId;
        if (com::readKeyDefault(HKEY_CLASSES_ROOT, u"CLSID\\" + com::guidText(clsid) + u"\\ProgID",
                                progId) != ERROR_SUCCESS ||
            progId.empty())
            return REGDB_E_CLASSNOTREG;
        auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((progId.size() + 1) * sizeof(OLECHAR)));
        if (!out) return E_OUTOFMEMORY;
        progId.copy(out, progId.size());
        out[progId.size()] = u'\0';
        *lplpszProgID = out;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}
