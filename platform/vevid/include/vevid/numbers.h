// Locale-neutral conversions between numbers and text: "." as the decimal point, no grouping,
// whatever the process's locale says.
#pragma once

#include <cstdint>

#include "vevid/swcharstring.h"

namespace vevid {

// Integer text in a radix from 2 to 36: blanks around it, an optional sign, then digits
// (letters in either case). A text that is no such number gives false and 0; a number beyond
// the type's range gives false and the nearest bound. Any other radix gives false and 0.
bool textToInt(const SWCharString& text, std::int32_t& value, int radix = 10);
bool textToInt64(const SWCharString& text, std::int64_t& value, int radix = 10);
bool textToUInt(const SWCharString& text, std::uint32_t& value, int radix = 10);

// Digits in lower case. In radix 10 a negative value has its sign; in any other radix the
// value's two's-complement bits are written, as the wide C runtime does. A radix outside 2..36
// gives the empty text.
SWCharString intToText(std::int32_t value, int radix = 10);
SWCharString int64ToText(std::int64_t value, int radix = 10);
SWCharString uintToText(std::uint32_t value, int radix = 10);
SWCharString uint64ToText(std::uint64_t value, int radix = 10);

// Forms of doubleToText.
enum DoubleFormat : int {
    kDoubleFixed = 0,       // six decimals: 1.500000
    kDoubleScientific = 1,  // six decimals and an exponent: 1.500000e+00
    kDoubleShortest = 2,    // the shortest text that reads back as the same double: 1.5, 1e+20
};

// Infinities and NaN give "inf", "-inf" and "nan". An unknown format counts as kDoubleShortest.
SWCharString doubleToText(double value, int format = kDoubleShortest);

// A decimal or exponent number with blanks around it ("1.5", "-2e3", ".5"); false (and 0) for
// anything else, including hexadecimal forms, "inf" and "nan", and a number out of the double
// range (which gives the largest magnitude with its sign).
bool textToDouble(const SWCharString& text, double& value);

}  // namespace vevid
