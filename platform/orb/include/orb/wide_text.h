// The one place where the system's UTF-16 text meets the ORB's wide strings.
//
// CORBA::WChar is the 32-bit wchar_t. omniORB's native wide code set is UTF-16: it sends each
// WChar as one UTF-16 code unit and refuses values above 0xFFFF. So text goes out one code
// unit per WChar (a surrogate pair stays a pair), and text that comes in as WChar values
// above 0xFFFF (a peer that filled a wide string with whole code points) is split into
// surrogate pairs. Lone surrogates pass unchanged both ways, so nothing is lost.
#pragma once

#include <omniORB4/CORBA.h>

#include <string>
#include <string_view>

#include "vevid/swcharstring.h"

namespace orb {

// A new wide string holding the text; the caller owns it (CORBA::wstring_free, or hand it to
// a WString_var, a struct member or an out parameter). Null gives the empty string.
CORBA::WChar* wstringDup(std::u16string_view text);
CORBA::WChar* wstringDup(const char16_t* text);

// The same, owned by a holder: for in parameters, `proxy->op(orb::toWString(text).in())`.
CORBA::WString_var toWString(std::u16string_view text);
CORBA::WString_var toWString(const char16_t* text);

// The text of a wide string; null gives the empty text. A WChar above 0x10FFFF, or
// negative, becomes U+FFFD.
std::u16string fromWString(const CORBA::WChar* text);
vevid::SWCharString toSWCharString(const CORBA::WChar* text);

}  // namespace orb
