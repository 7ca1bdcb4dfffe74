// Failures of the XML persistence library that carry an error object of their own, and the
// codes it adds to the platform's.
#pragma once

#include "atl/comdef.h"
#include "ovlov/com_error.h"

// A document nests objects deeper than kMaxObjectNesting.
inline constexpr HRESULT XMLUTIL_E_NESTING_TOO_DEEP = static_cast<HRESULT>(0x80044210u);

// Nested objects one load may descend through on a thread; real schemas stay far below.
inline constexpr int kMaxObjectNesting = 256;

// The error source of the library's error objects.
inline constexpr const OLECHAR* kXmlErrorSource = u"xmlutil";

// Throws _com_error(hr) with a new error object holding the description. The description
// must never hold a secret.
[[noreturn]] void ThrowXmlError(HRESULT hr, const OLECHAR* description);

// The refusal of a bad argument at a method of the XML interfaces: the library's error object
// naming the method and what was wrong (never the argument itself); hr.
HRESULT XmlArgumentError(HRESULT hr, const OLECHAR* method, const OLECHAR* reason);

// A secret is scrambled as ANSI bytes: a text the ANSI code page cannot carry unchanged
// (characters outside it, or an embedded NUL) is refused with
// HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION) instead of being stored altered.
void ThrowIfNotAnsiText(BSTR text);
