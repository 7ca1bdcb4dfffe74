// The scrambled form of encrypted strings ("OX8-EncryptPasswordDB"): a compatibility
// encoding shared with the persistable objects' own copy of it, not secrecy. Written: "z",
// then the armour of the bytes scrambled with format version 800. Read as well: the
// unmarked armour of bytes scrambled with version 514, and those bytes themselves.
//
// The constants and the key setting are the format's: they must equal the other copy's, or
// neither side reads the other.
#pragma once

#include <string>
#include <string_view>

#include "win32/errors.h"
#include "win32/types.h"

namespace xmlserial::ox8 {

// The scrambled text of bytes (empty for none); false when there are 2^24 bytes or more,
// more than the armour can count.
bool encrypt(const std::string& bytes, std::string& text);
// The bytes of a scrambled text; any text that is no armour is taken as scrambled bytes.
std::string decrypt(const std::string& text);

// The same for texts, as the XML form holds them: the scrambled text of a text of code
// page 1252 (E_INVALIDARG for any other character, DISP_E_OVERFLOW for a text too long),
// and the text of a scrambled text (its bytes up to the first zero; E_INVALIDARG for a
// scrambled text outside code page 1252). No error object is set; the clear copies made on
// the way are wiped.
HRESULT encryptText(std::u16string_view plain, std::u16string& scrambled);
HRESULT decryptText(std::u16string_view scrambled, std::u16string& plain);

}  // namespace xmlserial::ox8
