// Shared internals of the OLE Automation units: locale characters, number texts, DECIMAL
// arithmetic and the scalar conversions behind VariantChangeType and the Var*From* functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "com/oleauto.h"

namespace com::oa {

using u128 = unsigned __int128;
using i128 = __int128;

// ---- BSTR -----------------------------------------------------------------------------------

// A new BSTR holding the text, or null when memory runs out.
BSTR allocBstr(std::u16string_view text);
// Stores a new BSTR of the text into *out; E_OUTOFMEMORY when memory runs out.
HRESULT storeBstr(std::u16string_view text, BSTR* out);

// ---- Locale ---------------------------------------------------------------------------------

// The locale's text for type; empty when the locale or the type is unknown. flags may carry
// LOCALE_NOUSEROVERRIDE.
std::u16string localeText(LCID lcid, LCTYPE type, ULONG flags);

// The characters that numbers are read and written with.
struct NumberChars {
    char16_t negative = u'-';
    char16_t positive = u'+';
    char16_t decimal = u'.';
    char16_t thousand = u',';
    char16_t monetaryDecimal = u'.';
    char16_t monetaryThousand = u',';
    std::u16string currency;
    std::u16string decimalText = u".";   // written
    std::u16string negativeText = u"-";  // written
};
NumberChars numberChars(LCID lcid, ULONG flags);

bool isBlank(char16_t c);
// Case folding for the names of months, days and booleans (the Win32 layer's mapping).
char16_t foldCase(char16_t c);
bool equalsNoCase(std::u16string_view a, std::u16string_view b);
bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix);

// ---- Number texts -----------------------------------------------------------------------------

struct ParsedNumber {
    bool negative = false;
    int radixShift = 0;  // 4 after "&H", 3 after "&O": the value is radixValue
    std::uint64_t radixValue = 0;
    bool radixOverflow = false;
    std::string digits;       // significant digits without leading or trailing zeros ("" for 0)
    int exponent = 0;         // value = digits x 10^exponent
    bool moreDigits = false;  // non-zero digits were dropped beyond those kept
};

// Reads a whole number text (blanks, signs, currency symbol, parentheses, thousands
// separators, decimal separator, exponent, "&H"/"&O"). DISP_E_TYPEMISMATCH when it is not one.
HRESULT parseNumber(LPCOLESTR text, LCID lcid, ULONG flags, ParsedNumber& out);

// |value| x 10^shift rounded half to even; DISP_E_OVERFLOW beyond 10^38.
HRESULT roundedMagnitude(const ParsedNumber& p, int shift, u128& out);
// The value as an integer of the given width, rounded half to even (hexadecimal and octal
// texts give their bit pattern). The result is sign-extended to 64 bits.
HRESULT parsedToInteger(const ParsedNumber& p, int bits, bool isSigned, std::uint64_t& out);
HRESULT parsedToDouble(const ParsedNumber& p, double& out);
HRESULT parsedToFloat(const ParsedNumber& p, float& out);
HRESULT parsedToCurrency(const ParsedNumber& p, LONGLONG& out);
HRESULT parsedToDecimal(const ParsedNumber& p, DECIMAL& out);

// The decimal digits of v.
std::string digitsOf(u128 v);
// A double or float as the platform writes it: `precision` significant digits (15 or 7),
// fixed or with an exponent ("1E+20", "1.5E-15"), the locale's decimal separator.
std::u16string formatReal(double v, int precision, const NumberChars& chars);
// A scaled integer (DECIMAL, CY): trailing decimal zeros dropped, the locale's separator.
std::u16string formatScaled(u128 mantissa, int scale, bool negative, const NumberChars& chars);
// An integer, with '-' when negative.
std::u16string formatInteger(std::uint64_t magnitude, bool negative);

// ---- DECIMAL ----------------------------------------------------------------------------------

constexpr u128 kDecimalLimit = (static_cast<u128>(1) << 96);  // exclusive

bool decIsValid(const DECIMAL& d);
u128 decMantissa(const DECIMAL& d);
bool decIsNegative(const DECIMAL& d);
// Writes value, scale and sign; leaves wReserved alone (it is the VARIANT's type field).
void decStore(DECIMAL& d, u128 mantissa, int scale, bool negative);
u128 pow10u(int n);
// value / 10^n rounded half to even.
u128 divPow10HalfEven(u128 value, int n);
// The double rounded to `digits` significant digits (15 for doubles, 7 for floats).
HRESULT decFromDouble(double v, int digits, DECIMAL& out);
HRESULT decToDouble(const DECIMAL& d, double& out);

// ---- Booleans ---------------------------------------------------------------------------------

// The names of true and false in the language of lcid (English when it has none of its own).
void localBoolNames(LCID lcid, std::u16string_view& trueName, std::u16string_view& falseName);

// ---- VARIANT ---------------------------------------------------------------------------------

// S_OK for a type that a VARIANT can hold, DISP_E_BADVARTYPE otherwise.
HRESULT validateVarType(VARTYPE vt);

// ---- Scalar conversions -------------------------------------------------------------------------

// Converts a by-value VARIANT of a scalar type (VT_EMPTY, the integers, VT_R4, VT_R8, VT_CY,
// VT_DATE, VT_BSTR, VT_BOOL, VT_DECIMAL; VT_INT and VT_UINT already mapped) into the target
// scalar type. varFlags are VAR_* and LOCALE_NOUSEROVERRIDE, and kAlphaBool. `changeType`
// selects the rules of VariantChangeType where they differ from the Var*From* functions
// (integers of the same size and other sign are taken bit for bit; a true VT_BOOL is 1 as
// DECIMAL, and "-1" as text unless kAlphaBool or VAR_LOCALBOOL ask for its name).
constexpr ULONG kAlphaBool = 0x00400000u;
HRESULT convertScalar(const VARIANT& src, VARTYPE vt, LCID lcid, ULONG varFlags, bool changeType,
                      VARIANT& out);

}  // namespace com::oa
