// OLE Automation: BSTR allocation, VARIANT handling and type conversion. The conversion
// functions of the single types (numbers, currency, DECIMAL, dates, texts) are in
// com/varconv.h, SAFEARRAYs in com/safearray.h; both are included here.
//
// Results follow the platform's rules exactly: rounding half to even, DISP_E_OVERFLOW,
// DISP_E_TYPEMISMATCH and DISP_E_BADVARTYPE where it gives them. Texts are read and written in
// the forms of the locale passed (or the user default); the C library's locale never matters.
#pragma once

#include "com/oatypes.h"
#include "win32/locale.h"

// ---- BSTR ------------------------------------------------------------------------------------
// A BSTR points at its text; the four bytes in front of it hold the length in bytes, and two
// zero bytes follow the text. Embedded nulls are kept. Every BSTR comes from the C heap, so
// leak checkers see each one that is not freed.

// A copy of a zero-terminated text; null for a null text.
STDAPI_(BSTR) SysAllocString(const OLECHAR* psz);
// ui characters copied from strIn (zero-filled when strIn is null), then a terminator.
STDAPI_(BSTR) SysAllocStringLen(const OLECHAR* strIn, UINT ui);
// len bytes copied from psz (zero-filled when psz is null); the byte count may be odd.
STDAPI_(BSTR) SysAllocStringByteLen(LPCSTR psz, UINT len);
// Replace *pbstr by a new text; the source may lie inside the old text. FALSE when pbstr is
// null or memory runs out (the old text is then kept).
STDAPI_(INT) SysReAllocString(BSTR* pbstr, const OLECHAR* psz);
STDAPI_(INT) SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, unsigned int len);
STDAPI_(void) SysFreeString(BSTR bstrString);
// Length in characters (bytes / 2) and in bytes; 0 for null.
STDAPI_(UINT) SysStringLen(BSTR pbstr);
STDAPI_(UINT) SysStringByteLen(BSTR bstr);

// ---- VARIANT ---------------------------------------------------------------------------------

// Flags of the conversion functions of com/varconv.h (VariantChangeType maps its VARIANT_*
// flags onto these).
#define VAR_TIMEVALUEONLY 0x00000001u
#define VAR_DATEVALUEONLY 0x00000002u
#define VAR_VALIDDATE 0x00000004u
#define VAR_CALENDAR_HIJRI 0x00000008u
#define VAR_LOCALBOOL 0x00000010u
#define VAR_FORMAT_NOSUBSTITUTE 0x00000020u
#define VAR_FOURDIGITYEARS 0x00000040u
#define VAR_CALENDAR_THAI 0x00000080u
#define VAR_CALENDAR_GREGORIAN 0x00000100u
#ifndef LOCALE_USE_NLS
#define LOCALE_USE_NLS 0x10000000u
#endif

// The range of DATE: 1 January 100 to 31 December 9999.
#define VARIANT_DATE_MIN (-657434.0)
#define VARIANT_DATE_MAX 2958465.0

#ifndef V_TYPE
#define V_TYPE(X) (V_VT(X) & VT_TYPEMASK)
#endif
#ifndef V_I1
#define V_I1(X) ((X)->cVal)
#define V_UI1(X) ((X)->bVal)
#define V_UI2(X) ((X)->uiVal)
#define V_UI4(X) ((X)->ulVal)
#define V_I8(X) ((X)->llVal)
#define V_UI8(X) ((X)->ullVal)
#define V_INT(X) ((X)->intVal)
#define V_UINT(X) ((X)->uintVal)
#define V_R4(X) ((X)->fltVal)
#define V_BSTRREF(X) ((X)->pbstrVal)
#define V_UNKNOWNREF(X) ((X)->ppunkVal)
#define V_DISPATCHREF(X) ((X)->ppdispVal)
#define V_ARRAYREF(X) ((X)->pparray)
#define V_I4REF(X) ((X)->plVal)
#define V_DECIMALREF(X) ((X)->pdecVal)
#endif

// Sets the type to VT_EMPTY and nothing else.
STDAPI_(void) VariantInit(VARIANTARG* pvarg);
// Frees what the variant owns (BSTR, interface reference, SAFEARRAY; nothing for VT_BYREF)
// and sets VT_EMPTY. DISP_E_BADVARTYPE for a type that a VARIANT cannot hold; a failing
// SafeArrayDestroy is returned.
STDAPI VariantClear(VARIANTARG* pvarg);
// Clears the destination, then copies: BSTRs and arrays deeply, interfaces with AddRef,
// by-reference values as the pointer.
STDAPI VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
// As VariantCopy, but a by-reference source is replaced by a copy of what it points at
// (one level of VT_VARIANT|VT_BYREF is followed). pvarDest may equal pvargSrc.
STDAPI VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc);
// Converts to vt with LOCALE_USER_DEFAULT. The destination is written only on success;
// pvargDest may equal pvarSrc (the source is then replaced).
STDAPI VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags,
                         VARTYPE vt);
// Flags: VARIANT_NOVALUEPROP (no default-value call on IDispatch), VARIANT_ALPHABOOL
// ("True"/"False" instead of "-1"/"0"), VARIANT_LOCALBOOL (the locale's names for them),
// VARIANT_NOUSEROVERRIDE.
STDAPI VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid,
                           USHORT wFlags, VARTYPE vt);

#include "com/safearray.h"
#include "com/varconv.h"
