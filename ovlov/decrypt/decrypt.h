// Reading the scrambled logon passwords that hosts send back (the "EncPassword" property of
// an answered logon prompt): the armoured UTF-16LE bytes of the password, in any of the forms
// the scrambler reads.
#pragma once

#include "com/oatypes.h"

// A new BSTR with the password; the empty text for a null, too long, unconvertible or
// undecryptable text. Throws _com_error(E_OUTOFMEMORY) when memory runs out. Neither the
// text nor the result is ever traced.
BSTR decryptPasswordBstr(BSTR text);
