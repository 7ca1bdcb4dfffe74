// VariantChangeType and the scalar conversions behind it.

#include <cfloat>
#include <cmath>
#include <cstring>

#include "com/dispatch.h"
#include "variant_internal.h"

namespace com::oa {

namespace {

// The integer types are reduced to Signed and Unsigned, with their width in Source::bits, so the
// converters switch on a kind of value instead of on each VARTYPE.
enum class Kind { Empty, Signed, Unsigned, Bool, Float, Double, Date, Currency, Decimal, Text };

// A scalar source, read once.
struct Source {
    Kind kind = Kind::Empty;
    int bits = 0;  // for Signed and Unsigned
    std::int64_t s = 0;
    std::uint64_t u = 0;
    SHORT b = 0;
    float f = 0;
    double d = 0;
    LONGLONG cy = 0;
    DECIMAL dec{};
    // Borrowed from the VARIANT that was read, not copied, so that VARIANT must stay alive and
    // unchanged while the Source is in use.
    LPCOLESTR text = nullptr;
};

// The integer types: their width and sign.
struct IntegerType {
    VARTYPE vt;
    int bits;
    bool isSigned;
};

// Used for both the source (readSource) and the target (convertScalar). VT_INT and VT_UINT are 32
// bits wide, like VT_I4 and VT_UI4.
constexpr IntegerType kIntegerTypes[] = {
    {VT_I1, 8, true},  {VT_UI1, 8, false},  {VT_I2, 16, true},  {VT_UI2, 16, false},
    {VT_I4, 32, true}, {VT_UI4, 32, false}, {VT_INT, 32, true}, {VT_UINT, 32, false},
    {VT_I8, 64, true}, {VT_UI8, 64, false},
};

const IntegerType* integerType(VARTYPE vt) {
    for (const IntegerType& type : kIntegerTypes)
        if (type.vt == vt) return &type;
    return nullptr;
}

// The integer of the given type held by v, as its bits widened to 64 (with the sign when it
// has one).
std::uint64_t readInteger(const VARIANT& v, const IntegerType& type) {
    // The inner cast extends the sign: a VT_I1 of -1 becomes 0xFFFFFFFFFFFFFFFF, while a VT_UI1 of
    // 255 stays 255. At 64 bits there is nothing to extend, so both signs share ullVal.
    switch (type.bits) {
        case 8:
            return type.isSigned ? static_cast<std::uint64_t>(static_cast<std::int64_t>(v.cVal))
                                 : v.bVal;
        case 16:
            return type.isSigned ? static_cast<std::uint64_t>(static_cast<std::int64_t>(v.iVal))
                                 : v.uiVal;
        case 32:
            return type.isSigned ? static_cast<std::uint64_t>(static_cast<std::int64_t>(v.lVal))
                                 : v.ulVal;
        default:
            return v.ullVal;
    }
}

// Stores the low bits of value as an integer of the given type.
void writeInteger(VARIANT& v, const IntegerType& type, std::uint64_t value) {
    // The unsigned members serve both signs, as the bits are the same. There is no range check:
    // 0xFFFFFFFFFFFFFFFF stored as VT_I2 leaves 0xFFFF, which reads as -1.
    switch (type.bits) {
        case 8:
            v.bVal = static_cast<BYTE>(value);
            break;
        case 16:
            v.uiVal = static_cast<USHORT>(value);
            break;
        case 32:
            v.ulVal = static_cast<ULONG>(value);
            break;
        default:
            v.ullVal = value;
            break;
    }
}

// Returns false for types without a scalar value, such as VT_NULL, VT_ERROR and interfaces, and
// for by-reference ones, because vt is compared whole. changeType has followed the reference
// before it gets here.
bool readSource(const VARIANT& v, Source& src) {
    if (const IntegerType* type = integerType(v.vt)) {
        const std::uint64_t bits = readInteger(v, *type);
        if (type->isSigned)
            src = {Kind::Signed, type->bits, static_cast<std::int64_t>(bits)};
        else
            src = {Kind::Unsigned, type->bits, 0, bits};
        return true;
    }
    switch (v.vt) {
        case VT_EMPTY:
            src.kind = Kind::Empty;
            return true;
        case VT_BOOL:
            src.kind = Kind::Bool;
            src.b = v.boolVal;
            return true;
        case VT_R4:
            src.kind = Kind::Float;
            src.f = v.fltVal;
            return true;
        case VT_R8:
            src.kind = Kind::Double;
            src.d = v.dblVal;
            return true;
        case VT_DATE:
            src.kind = Kind::Date;
            src.d = v.date;
            return true;
        case VT_CY:
            src.kind = Kind::Currency;
            src.cy = v.cyVal.int64;
            return true;
        case VT_DECIMAL:
            src.kind = Kind::Decimal;
            src.dec = v.decVal;
            return true;
        case VT_BSTR:
            src.kind = Kind::Text;
            src.text = v.bstrVal;
            return true;
        default:
            return false;
    }
}

// Works from the floor, so the fraction is not negative even for negative numbers. 2.5 has the
// even floor 2 and stays 2; 3.5 goes to 4; -2.5 has the odd floor -3 and goes up to -2.
double roundHalfEven(double d) {
    double r = std::floor(d);
    const double fraction = d - r;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(r, 2.0) != 0)) r += 1.0;
    return r;
}

// Done in 128 bits because 1 << 64, the bound for VT_UI8, does not fit in 64. For 8 signed bits
// the limit is 128, so the range is -128 to 127.
bool fits(i128 v, int bits, bool isSigned) {
    if (isSigned) {
        const i128 limit = static_cast<i128>(1) << (bits - 1);
        return v >= -limit && v < limit;
    }
    return v >= 0 && v < (static_cast<i128>(1) << bits);
}

// Currency to an integer: ten-thousandths rounded half to even.
i128 currencyToInteger(LONGLONG cy) {
    // Division truncates toward zero and r takes the sign of cy, so each direction is adjusted
    // separately. 25000 gives q 2 and r 5000 and stays 2; 35000 becomes 4; -15000 gives q -1 and r
    // -5000 and becomes -2.
    i128 q = cy / 10000;
    const LONGLONG r = cy % 10000;
    if (r > 5000 || (r == 5000 && (q & 1)))
        ++q;
    else if (r < -5000 || (r == -5000 && (q & 1)))
        --q;
    return q;
}

// Brings the value to a 128-bit v, which fits checks once at the end; the cases that return early
// bypass that check. out is a 64-bit pattern that writeInteger cuts to the target's width.
HRESULT toInteger(const Source& src, int bits, bool isSigned, LCID lcid, ULONG flags,
                  bool changeType, std::uint64_t& out) {
    i128 v = 0;
    switch (src.kind) {
        case Kind::Empty:
            break;
        case Kind::Signed:
            // VariantChangeType takes the bits between integers of one size and the other sign.
            if (changeType && src.bits == bits && !isSigned) {
                // A VT_I2 of -1 becomes 65535 as VT_UI2 this way. Without changeType it would go
                // on to fits and overflow.
                out = static_cast<std::uint64_t>(src.s);
                return S_OK;
            }
            v = src.s;
            break;
        case Kind::Unsigned:
            if (changeType && src.bits == bits && isSigned) {
                out = src.u;
                return S_OK;
            }
            v = src.u;
            break;
        case Kind::Bool:
            // Booleans are taken bit for bit as well (VARIANT_TRUE is 255 as VT_UI1).
            out = static_cast<std::uint64_t>(static_cast<std::int64_t>(src.b));
            return S_OK;
        case Kind::Float:
        case Kind::Double:
        case Kind::Date: {
            const double d = src.kind == Kind::Float ? static_cast<double>(src.f) : src.d;
            if (std::isnan(d)) return DISP_E_OVERFLOW;
            // Rounding comes before the range check, so 255.4 fits VT_UI1 as 255, but 255.5 rounds
            // to 256 and overflows.
            const double r = roundHalfEven(d);
            // Casting infinity or a value beyond i128 would be undefined, so those stop here. 2e19
            // lies just above 2^64, about 1.84e19, so no value that fits an integer target is
            // lost.
            if (!(r > -2e19 && r < 2e19)) return DISP_E_OVERFLOW;
            v = static_cast<i128>(r);
            break;
        }
        case Kind::Currency:
            if (bits == 64 && isSigned && src.cy < 0) {
                // The platform's conversion of negative currency to VT_I8 truncates and then
                // subtracts one (-1.0 gives -2); callers see that result.
                v = static_cast<i128>(src.cy / 10000) - 1;
            } else {
                v = currencyToInteger(src.cy);
            }
            break;
        case Kind::Decimal: {
            if (!decIsValid(src.dec)) return E_INVALIDARG;
            // The scale is the power of ten to divide by: a mantissa of 25 with scale 1 means 2.5.
            // The sign is stored apart from the mantissa and is put back below.
            const u128 m = divPow10HalfEven(decMantissa(src.dec), src.dec.scale);
            if (m >> 100) return DISP_E_OVERFLOW;
            v = decIsNegative(src.dec) ? -static_cast<i128>(m) : static_cast<i128>(m);
            break;
        }
        case Kind::Text: {
            ParsedNumber p;
            HRESULT hr = parseNumber(src.text, lcid, flags, p);
            if (FAILED(hr)) return hr;
            return parsedToInteger(p, bits, isSigned, out);
        }
    }
    if (!fits(v, bits, isSigned)) return DISP_E_OVERFLOW;
    // A negative number is extended to 64 bits: -5 becomes 0xFFFFFFFFFFFFFFFB. For an unsigned
    // target the next line replaces this with a direct conversion.
    out = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
    if (!isSigned) out = static_cast<std::uint64_t>(v);
    return S_OK;
}

// Makes no range check for the numeric kinds; toFloat and toDate, which fall back on it, add their
// own. True becomes -1, as the SHORT is taken as it is, and a stored currency of 12345 becomes
// 1.2345.
HRESULT toDouble(const Source& src, LCID lcid, ULONG flags, double& out) {
    switch (src.kind) {
        case Kind::Empty:
            out = 0;
            return S_OK;
        case Kind::Signed:
            out = static_cast<double>(src.s);
            return S_OK;
        case Kind::Unsigned:
            out = static_cast<double>(src.u);
            return S_OK;
        case Kind::Bool:
            out = src.b;
            return S_OK;
        case Kind::Float:
            out = src.f;
            return S_OK;
        case Kind::Double:
        case Kind::Date:
            out = src.d;
            return S_OK;
        case Kind::Currency:
            out = static_cast<double>(src.cy) / 10000.0;
            return S_OK;
        case Kind::Decimal:
            return decToDouble(src.dec, out);
        case Kind::Text: {
            ParsedNumber p;
            HRESULT hr = parseNumber(src.text, lcid, flags, p);
            return FAILED(hr) ? hr : parsedToDouble(p, out);
        }
    }
    return DISP_E_TYPEMISMATCH;
}

HRESULT toFloat(const Source& src, LCID lcid, ULONG flags, float& out) {
    switch (src.kind) {
        // Integers go to float in one step, as a detour through double could round twice. Even the
        // largest 64-bit value is far below FLT_MAX, so no overflow check is needed.
        case Kind::Signed:
            out = static_cast<float>(src.s);
            return S_OK;
        case Kind::Unsigned:
            out = static_cast<float>(src.u);
            return S_OK;
        case Kind::Float:
            out = src.f;
            return S_OK;
        case Kind::Text: {
            ParsedNumber p;
            HRESULT hr = parseNumber(src.text, lcid, flags, p);
            return FAILED(hr) ? hr : parsedToFloat(p, out);
        }
        default: {
            double d;
            HRESULT hr = toDouble(src, lcid, flags, d);
            if (FAILED(hr)) return hr;
            // Infinity counts as overflow here, while NaN compares false and is passed on.
            if (std::fabs(d) > FLT_MAX) return DISP_E_OVERFLOW;
            out = static_cast<float>(d);
            return S_OK;
        }
    }
}

HRESULT toDate(const Source& src, LCID lcid, ULONG flags, double& out) {
    if (src.kind == Kind::Text) return VarDateFromStr(src.text, lcid, flags, &out);
    double d;
    HRESULT hr = toDouble(src, lcid, flags, d);
    if (FAILED(hr)) return hr;
    // The fraction of a DATE is the time of day and points away from zero, so the first and last
    // days reach almost one unit past the limits. The test is negated so that NaN fails too.
    if (!(d > VARIANT_DATE_MIN - 1.0 && d < VARIANT_DATE_MAX + 1.0)) return DISP_E_OVERFLOW;
    out = d;
    return S_OK;
}

HRESULT toCurrency(const Source& src, LCID lcid, ULONG flags, LONGLONG& out) {
    // The platform's limits for 64-bit integers (one unit inside the exact range).
    constexpr std::int64_t kLimit = 922337203685477;
    CY cy;
    switch (src.kind) {
        case Kind::Empty:
            out = 0;
            return S_OK;
        case Kind::Signed:
            // Both ends are excluded, so 922337203685476 is the largest signed value accepted; the
            // unsigned test below also takes 922337203685477. That number times 10000 is
            // 9223372036854770000, still under the 64-bit maximum, so neither product overflows.
            if (src.s <= -kLimit || src.s >= kLimit) return DISP_E_OVERFLOW;
            out = src.s * 10000;
            return S_OK;
        case Kind::Unsigned:
            if (src.u > static_cast<std::uint64_t>(kLimit)) return DISP_E_OVERFLOW;
            out = static_cast<LONGLONG>(src.u) * 10000;
            return S_OK;
        case Kind::Bool:
            out = static_cast<LONGLONG>(src.b) * 10000;
            return S_OK;
        case Kind::Float:
        case Kind::Double:
        case Kind::Date: {
            HRESULT hr = VarCyFromR8(src.kind == Kind::Float ? src.f : src.d, &cy);
            if (SUCCEEDED(hr)) out = cy.int64;
            return hr;
        }
        case Kind::Currency:
            out = src.cy;
            return S_OK;
        case Kind::Decimal: {
            HRESULT hr = VarCyFromDec(&src.dec, &cy);
            if (SUCCEEDED(hr)) out = cy.int64;
            return hr;
        }
        case Kind::Text: {
            ParsedNumber p;
            HRESULT hr = parseNumber(src.text, lcid, flags, p);
            return FAILED(hr) ? hr : parsedToCurrency(p, out);
        }
    }
    return DISP_E_TYPEMISMATCH;
}

// Only the Bool case looks at changeType. decStore gets the sign as a separate argument, so true
// is passed as 1 and not as the -1 held in src.b.
HRESULT toDecimal(const Source& src, LCID lcid, ULONG flags, bool changeType, DECIMAL& out) {
    switch (src.kind) {
        case Kind::Empty:
            decStore(out, 0, 0, false);
            return S_OK;
        case Kind::Signed:
            return VarDecFromI8(src.s, &out);
        case Kind::Unsigned:
            return VarDecFromUI8(src.u, &out);
        case Kind::Bool:
            // VarDecFromBool gives -1 for true; VariantChangeType gives 1.
            decStore(out, src.b ? 1 : 0, 0, src.b && !changeType);
            return S_OK;
        case Kind::Float:
            return decFromDouble(src.f, 7, out);
        case Kind::Double:
        case Kind::Date:
            return decFromDouble(src.d, 15, out);
        case Kind::Currency: {
            CY cy;
            cy.int64 = src.cy;
            return VarDecFromCy(cy, &out);
        }
        case Kind::Decimal:
            out = src.dec;
            return S_OK;
        case Kind::Text: {
            ParsedNumber p;
            HRESULT hr = parseNumber(src.text, lcid, flags, p);
            return FAILED(hr) ? hr : parsedToDecimal(p, out);
        }
    }
    return DISP_E_TYPEMISMATCH;
}

// Nothing is rounded, so 0.4 is true although it converts to the integer 0, and NaN is true
// because it differs from 0. A non-zero Bool is normalised to VARIANT_TRUE.
HRESULT toBool(const Source& src, LCID lcid, ULONG flags, VARIANT_BOOL& out) {
    bool value = false;
    switch (src.kind) {
        case Kind::Empty:
            break;
        case Kind::Signed:
            value = src.s != 0;
            break;
        case Kind::Unsigned:
            value = src.u != 0;
            break;
        case Kind::Bool:
            value = src.b != 0;
            break;
        case Kind::Float:
            value = src.f != 0;
            break;
        case Kind::Double:
        case Kind::Date:
            value = src.d != 0;
            break;
        case Kind::Currency:
            value = src.cy != 0;
            break;
        case Kind::Decimal:
            if (!decIsValid(src.dec)) return E_INVALIDARG;
            value = decMantissa(src.dec) != 0;
            break;
        case Kind::Text:
            return VarBoolFromStr(src.text, lcid, flags, &out);
    }
    out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT toText(const Source& src, LCID lcid, ULONG flags, bool changeType, BSTR& out) {
    switch (src.kind) {
        case Kind::Empty:
            return storeBstr(u"", &out);
        case Kind::Signed:
            // The magnitude and the sign are passed separately. The negation is done in 128 bits
            // because -9223372036854775808 has no positive counterpart in 64.
            return storeBstr(
                formatInteger(src.s < 0 ? static_cast<std::uint64_t>(-static_cast<i128>(src.s))
                                        : static_cast<std::uint64_t>(src.s),
                              src.s < 0),
                &out);
        case Kind::Unsigned:
            return storeBstr(formatInteger(src.u, false), &out);
        case Kind::Bool:
            // With changeType and no flag asking for words, the number is written, so VARIANT_TRUE
            // becomes "-1". Otherwise VarBstrFromBool decides, and it is passed only the
            // VAR_LOCALBOOL bit.
            if (changeType && !(flags & (kAlphaBool | VAR_LOCALBOOL)))
                return storeBstr(
                    formatInteger(static_cast<std::uint64_t>(src.b < 0 ? -src.b : src.b),
                                  src.b < 0),
                    &out);
            return VarBstrFromBool(src.b, lcid, flags & VAR_LOCALBOOL, &out);
        case Kind::Float:
            return storeBstr(formatReal(src.f, 7, numberChars(lcid, flags)), &out);
        case Kind::Double:
            return VarBstrFromR8(src.d, lcid, flags, &out);
        case Kind::Date:
            return VarBstrFromDate(src.d, lcid, flags, &out);
        case Kind::Currency: {
            CY cy;
            cy.int64 = src.cy;
            return VarBstrFromCy(cy, lcid, flags, &out);
        }
        case Kind::Decimal:
            return VarBstrFromDec(&src.dec, lcid, flags, &out);
        case Kind::Text:
            // Copying by byte length keeps embedded NULs and an odd last byte. A null source
            // counts as zero bytes and gives an empty string.
            out = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src.text),
                                        SysStringByteLen(const_cast<BSTR>(src.text)));
            return out ? S_OK : E_OUTOFMEMORY;
    }
    return DISP_E_TYPEMISMATCH;
}

// Maps the caller's VARIANT_ flags to those the conversions take and drops other bits.
// VARIANT_NOVALUEPROP is not mapped because coerce tests it directly in wFlags.
ULONG varFlagsOf(USHORT wFlags) {
    ULONG flags = 0;
    if (wFlags & VARIANT_LOCALBOOL) flags |= VAR_LOCALBOOL;
    if (wFlags & VARIANT_ALPHABOOL) flags |= kAlphaBool;
    if (wFlags & VARIANT_NOUSEROVERRIDE) flags |= LOCALE_NOUSEROVERRIDE;
    if (wFlags & VARIANT_CALENDAR_HIJRI) flags |= VAR_CALENDAR_HIJRI;
    if (wFlags & VARIANT_CALENDAR_THAI) flags |= VAR_CALENDAR_THAI;
    if (wFlags & VARIANT_CALENDAR_GREGORIAN) flags |= VAR_CALENDAR_GREGORIAN;
    if (wFlags & VARIANT_USE_NLS) flags |= LOCALE_USE_NLS;
    return flags;
}

// Must stay in step with convertScalar: the rows of kIntegerTypes plus the cases of its switch.
// coerce refuses a type left out here even when convertScalar handles it.
bool isScalarTarget(VARTYPE vt) {
    switch (vt) {
        case VT_I1:
        case VT_UI1:
        case VT_I2:
        case VT_UI2:
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_I8:
        case VT_UI8:
        case VT_R4:
        case VT_R8:
        case VT_CY:
        case VT_DATE:
        case VT_BSTR:
        case VT_BOOL:
        case VT_DECIMAL:
            return true;
        default:
            return false;
    }
}

// Lets coerce copy between VT_INT and VT_I4, or VT_UINT and VT_UI4, instead of converting. The
// copy keeps the source's vt, which changeType then overwrites.
VARTYPE withoutIntAliases(VARTYPE vt) {
    if (vt == VT_INT) return VT_I4;
    if (vt == VT_UINT) return VT_UI4;
    return vt;
}

// Default properties that return their own object would recurse for ever.
constexpr int kMaxValueDepth = 8;

HRESULT changeType(VARIANT& dest, const VARIANT& src, LCID lcid, USHORT wFlags, VARTYPE vt,
                   int depth);

HRESULT valueOfDispatch(IDispatch* dispatch, LCID lcid, USHORT wFlags, VARTYPE vt, VARIANT& result,
                        int depth) {
    // Reads the object's default property and converts that value instead. It may be an object
    // again, so it goes back through changeType with depth + 1; depths 0 to 7 are followed and 8
    // is refused.
    if (!dispatch) return DISP_E_BADVARTYPE;
    if (depth >= kMaxValueDepth) return DISP_E_TYPEMISMATCH;
    DISPPARAMS none{};
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = dispatch->Invoke(DISPID_VALUE, IID_NULL, lcid, DISPATCH_PROPERTYGET, &none, &value,
                                  nullptr, nullptr);
    // The error from Invoke is not passed on; the caller sees a type mismatch whatever went wrong
    // in the object.
    if (FAILED(hr)) {
        VariantClear(&value);
        return DISP_E_TYPEMISMATCH;
    }
    hr = changeType(result, value, lcid, wFlags, vt, depth + 1);
    VariantClear(&value);
    return hr;
}

// Converts a by-value, non-array source into `result` (VT_EMPTY on entry).
HRESULT coerce(VARIANT& result, const VARIANT& value, LCID lcid, USHORT wFlags, VARTYPE vt,
               int depth) {
    const VARTYPE from = value.vt;
    if (withoutIntAliases(from) == withoutIntAliases(vt)) return VariantCopy(&result, &value);
    // Stands before the switch, so with this flag an object cannot become VT_EMPTY or VT_NULL
    // either. VT_UNKNOWN is let through because it needs only QueryInterface.
    if ((wFlags & VARIANT_NOVALUEPROP) && from == VT_DISPATCH && vt != VT_UNKNOWN)
        return DISP_E_TYPEMISMATCH;
    switch (vt) {
        case VT_EMPTY:
        case VT_NULL:
            // Any value can be emptied, except a null (to empty) and an error code.
            if (vt == VT_EMPTY && from == VT_NULL) return DISP_E_TYPEMISMATCH;
            if (from <= VT_UINT && from != 15 && from != VT_ERROR) return S_OK;
            return DISP_E_TYPEMISMATCH;
        case VT_UNKNOWN:
            if (from != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
            // result.vt is still VT_EMPTY, so if QueryInterface fails, clearing result releases
            // nothing. On success the reference it added belongs to result. A null pointer stays
            // null.
            result.punkVal = nullptr;
            return value.pdispVal ? value.pdispVal->QueryInterface(
                                        IID_IUnknown, reinterpret_cast<void**>(&result.punkVal))
                                  : S_OK;
        case VT_DISPATCH:
            if (from != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
            result.pdispVal = nullptr;
            return value.punkVal ? value.punkVal->QueryInterface(
                                       IID_IDispatch, reinterpret_cast<void**>(&result.pdispVal))
                                 : S_OK;
        default:
            break;
    }
    // Comes before the dispatch case, so an object's property is not read for a target that could
    // not be produced.
    if (!isScalarTarget(vt)) return DISP_E_TYPEMISMATCH;
    if (from == VT_DISPATCH)
        return valueOfDispatch(value.pdispVal, lcid, wFlags, vt, result, depth);
    return convertScalar(value, vt, lcid, varFlagsOf(wFlags), true, result);
}

// Arrays convert only to the same array type, and between VT_UI1 arrays and BSTRs (the bytes).
HRESULT coerceArray(VARIANT& result, const VARIANT& value, VARTYPE vt) {
    // Only the value is filled here, and changeType sets vt on success. Until then result.vt is
    // VT_EMPTY, so clearing it after a failure frees nothing.
    if (vt == VT_BSTR && value.vt == (VT_ARRAY | VT_UI1)) {
        SAFEARRAY* sa = value.parray;
        if (!sa || sa->cDims != 1) return E_INVALIDARG;
        result.bstrVal = SysAllocStringByteLen(static_cast<LPCSTR>(sa->pvData),
                                               sa->rgsabound[0].cElements * sa->cbElements);
        return result.bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    if (value.vt == VT_BSTR && vt == (VT_ARRAY | VT_UI1)) {
        const UINT bytes = SysStringByteLen(value.bstrVal);
        SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, bytes);
        if (!sa) return E_OUTOFMEMORY;
        // A null BSTR has a byte length of 0; the guard keeps its null pointer away from memcpy,
        // and the result is an empty array.
        if (bytes) std::memcpy(sa->pvData, value.bstrVal, bytes);
        result.parray = sa;
        return S_OK;
    }
    if (value.vt == vt) {
        // SafeArrayCopy makes a separate array, so clearing the source copy later does not touch
        // the result. A null array stays null.
        result.parray = nullptr;
        return value.parray ? SafeArrayCopy(value.parray, &result.parray) : S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

// VariantCopyInd follows a by-reference source, so the converters see only by-value data. Errors
// found before dest is cleared leave it as it was.
HRESULT changeType(VARIANT& dest, const VARIANT& src, LCID lcid, USHORT wFlags, VARTYPE vt,
                   int depth) {
    if (vt == VT_CLSID) return DISP_E_BADVARTYPE;
    HRESULT hr = validateVarType(src.vt);
    if (FAILED(hr)) return hr;
    hr = validateVarType(vt);
    if (FAILED(hr)) return hr;
    if ((src.vt & VT_BYREF) && !src.byref) return DISP_E_TYPEMISMATCH;

    // Work on a copy, so that the destination may be the source and is written only at the end.
    VARIANT value;
    VariantInit(&value);
    hr = VariantCopyInd(&value, &src);
    if (FAILED(hr)) return hr;
    VARIANT result;
    VariantInit(&result);
    if ((value.vt & VT_ARRAY) || (vt & VT_ARRAY))
        hr = coerceArray(result, value, vt);
    else
        hr = coerce(result, value, lcid, wFlags, vt, depth);
    VariantClear(&value);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    // Needed where the conversion fills only the value (interfaces, arrays, VT_EMPTY, VT_NULL) and
    // after a copy between VT_INT and VT_I4, which carries the source's vt.
    result.vt = vt;
    hr = VariantClear(&dest);
    // Clearing can fail, for instance when dest holds a locked array. result is then freed and
    // dest is not overwritten.
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    // A plain struct copy hands over any string, array or interface reference, so result must not
    // be cleared after this.
    dest = result;
    return S_OK;
}

}  // namespace

// Reads value once into a Source and picks the converter by target type. changeType selects the
// special rules of VariantChangeType in toInteger, toDecimal and toText; coerce passes true. out
// must own nothing on entry, as its fields are overwritten without being cleared.
HRESULT convertScalar(const VARIANT& value, VARTYPE vt, LCID lcid, ULONG flags, bool changeType,
                      VARIANT& out) {
    Source src;
    if (!readSource(value, src)) return DISP_E_TYPEMISMATCH;
    HRESULT hr = S_OK;
    if (const IntegerType* type = integerType(vt)) {
        std::uint64_t bits = 0;
        hr = toInteger(src, type->bits, type->isSigned, lcid, flags, changeType, bits);
        // Runs after a failure too, but vt is then not set, so the stored number does not count as
        // a result.
        writeInteger(out, *type, bits);
        if (SUCCEEDED(hr)) out.vt = vt;
        return hr;
    }
    switch (vt) {
        case VT_R4:
            hr = toFloat(src, lcid, flags, out.fltVal);
            break;
        case VT_R8:
            hr = toDouble(src, lcid, flags, out.dblVal);
            break;
        case VT_DATE:
            hr = toDate(src, lcid, flags, out.date);
            break;
        case VT_CY:
            hr = toCurrency(src, lcid, flags, out.cyVal.int64);
            break;
        case VT_DECIMAL:
            hr = toDecimal(src, lcid, flags, changeType, out.decVal);
            break;
        case VT_BOOL:
            hr = toBool(src, lcid, flags, out.boolVal);
            break;
        case VT_BSTR:
            hr = toText(src, lcid, flags, changeType, out.bstrVal);
            break;
        default:
            return DISP_E_TYPEMISMATCH;
    }
    // Set after the value because decVal overlaps the vt field of a VARIANT, and storing a DECIMAL
    // can overwrite it.
    if (SUCCEEDED(hr)) out.vt = vt;
    return hr;
}

}  // namespace com::oa

using namespace com::oa;

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags,
                          VARTYPE vt) {
    return VariantChangeTypeEx(pvargDest, pvarSrc, LOCALE_USER_DEFAULT, wFlags, vt);
}

// Refuses null pointers before they are dereferenced for changeType. Depth starts at 0, so the
// limit on nested default properties counts afresh for each call. Both pointers may name the same
// VARIANT.
HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid,
                            USHORT wFlags, VARTYPE vt) {
    if (!pvargDest || !pvarSrc) return E_INVALIDARG;
    return changeType(*pvargDest, *pvarSrc, lcid, wFlags, vt, 0);
}
