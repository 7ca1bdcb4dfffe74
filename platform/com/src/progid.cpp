// ProgIDs: the names under HKEY_CLASSES_ROOT that stand for class ids.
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

}  // namespace

STDAPI CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
    if (!lpszProgID || !lpclsid) return E_INVALIDARG;
    try {
        *lpclsid = CLSID_NULL;
        const std::u16string progId(lpszProgID);
        if (!plausibleProgId(progId)) return CO_E_CLASSSTRING;
        CLSID clsid;
        bool present = false;
        if (ownClsid(progId, clsid, present)) {
            *lpclsid = clsid;
            return S_OK;
        }
        if (present) return CO_E_CLASSSTRING;  // a CLSID that is not a GUID text
        // A version-independent ProgID names its current version; followed once only, so
        // that a loop of CurVer keys cannot hold the caller.
        std::u16string current;
        if (com::readKeyDefault(HKEY_CLASSES_ROOT, progId + u"\\CurVer", current) !=
                ERROR_SUCCESS ||
            !plausibleProgId(current))
            return CO_E_CLASSSTRING;
        if (!ownClsid(current, clsid, present)) return CO_E_CLASSSTRING;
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
