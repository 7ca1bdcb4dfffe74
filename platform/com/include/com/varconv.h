// OLE Automation conversions of single values: texts, numbers, currency (CY), DECIMAL, dates,
// booleans, and the comparisons of texts and DECIMALs.
//
// Flags are the VAR_* flags of com/oleauto.h and LOCALE_NOUSEROVERRIDE. Texts are read with
// the locale's decimal and thousands separators, signs and currency symbol, leading and
// trailing blanks, an exponent, "&H" and "&O" numbers and parentheses for negative values;
// numbers are written with the locale's decimal separator, doubles with 15 significant digits.
// LCID 0 and LOCALE_USER_DEFAULT mean the user default locale.
#pragma once

#include "com/oatypes.h"

// ---- Texts ---------------------------------------------------------------------------------

// VARCMP_LT, VARCMP_EQ or VARCMP_GT. A null BSTR equals an empty one. With lcid 0 the bytes
// are compared; otherwise CompareStringW with dwFlags (NORM_IGNORECASE, ...).
STDAPI VarBstrCmp(BSTR bstrLeft, BSTR bstrRight, LCID lcid, ULONG dwFlags);

STDAPI VarI4FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, LONG* plOut);
STDAPI VarR8FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DOUBLE* pdblOut);
// "#TRUE#" and "#FALSE#" as they stand, "True" and "False" in any case, with VAR_LOCALBOOL also
// the locale's names, otherwise a number (non-zero is true).
STDAPI VarBoolFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, VARIANT_BOOL* pboolOut);
STDAPI VarBstrFromI4(LONG lIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
STDAPI VarBstrFromR8(DOUBLE dblIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
// "True" or "False"; with VAR_LOCALBOOL the locale's names.
STDAPI VarBstrFromBool(VARIANT_BOOL boolIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);

// ---- Currency: a 64-bit integer counting ten-thousandths -------------------------------------

STDAPI VarCyFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, CY* pcyOut);
STDAPI VarCyFromR8(DOUBLE dblIn, CY* pcyOut);
STDAPI VarCyFromDec(const DECIMAL* pdecIn, CY* pcyOut);
STDAPI VarR8FromCy(CY cyIn, DOUBLE* pdblOut);
STDAPI VarBstrFromCy(CY cyIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);

// ---- DECIMAL: a 96-bit integer, a sign and a scale of 0 to 28 ------------------------------

// E_INVALIDARG for a DECIMAL with a scale above 28 or sign bits other than DECIMAL_NEG.
STDAPI VarDecFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DECIMAL* pdecOut);
// The double rounded to 15 significant digits.
STDAPI VarDecFromR8(DOUBLE dblIn, DECIMAL* pdecOut);
STDAPI VarDecFromCy(CY cyIn, DECIMAL* pdecOut);
STDAPI VarDecFromI8(LONG64 i64In, DECIMAL* pdecOut);
STDAPI VarDecFromUI8(ULONG64 ui64In, DECIMAL* pdecOut);
STDAPI VarR8FromDec(const DECIMAL* pdecIn, DOUBLE* pdblOut);
STDAPI VarBstrFromDec(const DECIMAL* pdecIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
// VARCMP_LT, VARCMP_EQ or VARCMP_GT; a positive and a negative zero are equal.
STDAPI VarDecCmp(const DECIMAL* pdecLeft, const DECIMAL* pdecRight);
// The integer part with scale 0: rounded toward minus infinity (Int) or toward zero (Fix).
STDAPI VarDecInt(const DECIMAL* pdecIn, DECIMAL* pdecResult);
STDAPI VarDecFix(const DECIMAL* pdecIn, DECIMAL* pdecResult);
// Rounded half to even to cDecimals decimals.
STDAPI VarDecRound(const DECIMAL* pdecIn, int cDecimals, DECIMAL* pdecResult);

// ---- Dates: days since 30 December 1899; the fraction is the time of day, also before that
// day (-1.25 is 29 December 1899, 06:00) ------------------------------------------------------

struct UDATE {
    SYSTEMTIME st;
    USHORT wDayOfYear;
};

// TRUE on success. Years 0-49 mean 2000-2049, 50-99 mean 1950-1999; a day or month of 0 and a
// day beyond the month roll into the neighbouring month; milliseconds are ignored.
STDAPI_(INT) SystemTimeToVariantTime(const SYSTEMTIME* lpSystemTime, DOUBLE* pvtime);
// FALSE outside 1 January 100 to 31 December 9999. The time is rounded to the nearest second
// (wMilliseconds is 0).
STDAPI_(INT) VariantTimeToSystemTime(DOUBLE vtime, LPSYSTEMTIME lpSystemTime);
STDAPI_(INT) DosDateTimeToVariantTime(USHORT wDosDate, USHORT wDosTime, DOUBLE* pvtime);
STDAPI_(INT) VariantTimeToDosDateTime(DOUBLE vtime, USHORT* pwDosDate, USHORT* pwDosTime);
STDAPI VarDateFromUdate(UDATE* pudateIn, ULONG dwFlags, DATE* pdateOut);
STDAPI VarUdateFromDate(DATE dateIn, ULONG dwFlags, UDATE* pudateOut);
// Reads the locale's date and time forms (numbers with '/', '-' or the locale's date separator,
// month names, ':' times, AM/PM designators).
STDAPI VarDateFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DATE* pdateOut);
// The locale's short date and its time format: only the date when there is no time, only the
// time when the day is 30 December 1899.
STDAPI VarBstrFromDate(DATE dateIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
