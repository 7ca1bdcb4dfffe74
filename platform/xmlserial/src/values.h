// Values as element text, the same way for the writer and the reader.
#pragma once

#include <string>
#include <string_view>

#include "com/oleauto.h"

namespace xmlserial {

// The locale of every number and value text.
inline constexpr LCID kValueLocale = 0x0809;

std::u16string longText(LONG value);
std::u16string ulongText(ULONG value);
// The shortest text that reads back as the same double; "NaN", "INF", "-INF".
std::u16string doubleText(double value);
const char16_t* boolText(bool value);

// Parsers of what the writers write (and of what locale 0x0809 writes); the code of the
// conversion on failure. An empty text is 0 or false.
HRESULT parseLong(std::u16string_view text, LONG& value);
HRESULT parseULong(std::u16string_view text, ULONG& value);
HRESULT parseDouble(std::u16string_view text, double& value);
HRESULT parseBool(std::u16string_view text, bool& value);

// "%d-%u-%uT%u:%u:%u.%u": year, month, day, hour, minute, second, milliseconds, without
// leading zeros.
HRESULT dateText(DATE date, std::u16string& text);
HRESULT parseDate(std::u16string_view text, DATE& date);

// The "VariantType" name of a variant type (null for a type without one), and the type of a
// name, compared ignoring case (VT_ILLEGAL for an unknown name).
const char16_t* variantTypeName(VARTYPE vt);
VARTYPE variantTypeOfName(std::u16string_view name);

// A value as text in kValueLocale (doubles and booleans as above).
HRESULT variantText(const VARIANT& value, std::u16string& text);
// A text converted to a type in kValueLocale.
HRESULT textToVariant(std::u16string_view text, VARTYPE vt, VARIANT* value);

}  // namespace xmlserial
