// Comparison of BSTRs.

#include <cstring>

#include "variant_internal.h"
#include "win32/text.h"

HRESULT VarBstrCmp(BSTR bstrLeft, BSTR bstrRight, LCID lcid, ULONG dwFlags) {
    // A null text and one that starts with a null character come before any other; two such
    // texts are then ordered by their lengths below.
    const bool leftEmpty = !bstrLeft || !*bstrLeft;
    const bool rightEmpty = !bstrRight || !*bstrRight;
    if (leftEmpty && !rightEmpty) return VARCMP_LT;
    if (!leftEmpty && rightEmpty) return VARCMP_GT;

    if (lcid == 0) {
        // No locale: the bytes, then the byte counts.
        const UINT left = SysStringByteLen(bstrLeft), right = SysStringByteLen(bstrRight);
        const UINT common = left < right ? left : right;
        const int c = common ? std::memcmp(bstrLeft, bstrRight, common) : 0;
        if (c != 0) return c < 0 ? VARCMP_LT : VARCMP_GT;
        return left < right ? VARCMP_LT : (left > right ? VARCMP_GT : VARCMP_EQ);
    }

    const UINT left = SysStringLen(bstrLeft), right = SysStringLen(bstrRight);
    if (left == 0 || right == 0) {
        if (left == right) return VARCMP_EQ;
        return left < right ? VARCMP_LT : VARCMP_GT;
    }
    const int result = CompareStringW(lcid, dwFlags, bstrLeft, static_cast<int>(left), bstrRight,
                                      static_cast<int>(right));
    if (result == 0) return E_INVALIDARG;  // a locale or flag that CompareStringW refuses
    return result - CSTR_LESS_THAN;        // CSTR_LESS_THAN / EQUAL / GREATER_THAN -> VARCMP_*
}
