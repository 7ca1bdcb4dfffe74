// Conversions between value buffers of the layer's types, with fixed result codes:
// kDbSuccess, kDbNoMemory, kDbInvalidArgument (a value that cannot be read), kDbBadArgument,
// kDbNotSupported (the pair is not supported, or the value is not one of the destination type
// or does not fit it) and kDbBufferTooSmall. A failed conversion leaves the destination as it
// was. Memo (13) counts as string (11) on both sides; with the ANSI flag a string source holds
// text of the ANSI code page. Results are wide text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dbcommon/dbdllcommon.h"
#include "vevid/swcharstring.h"

// True for the types whose buffers have a fixed size (and, with an assertion, unknown codes).
bool IsFixedSizeValue(unsigned type);

// Into the caller's buffer of destSize bytes. A string destination receives at most
// destSize / 2 - 1 characters and a terminator; one that cannot hold the terminator gives
// kDbBufferTooSmall.
unsigned DbConvertValue(const void* source, unsigned sourceType, bool ansi, void* dest,
                        unsigned destType, std::size_t destSize);
// The bytes a destination needs: the fixed size, or for text the converted text's size (exact
// set) or a work size of 128 bytes.
unsigned DbGetConvertedSize(const void* source, unsigned sourceType, bool ansi, unsigned destType,
                            std::size_t* size, bool exact);
// Into a new buffer that the caller frees with freeValueBuffer(buffer, destType). Text is never
// cut.
unsigned DbConvertValueAlloc(const void* source, unsigned sourceType, bool ansi, void** dest,
                             unsigned destType);

// The handle of a blob buffer: kDbBadArgument for a null buffer, kDbNotSupported for another
// type, kDbInvalidArgument (null handle) when the system does not know the handle.
unsigned getBlobHandle(const void* buffer, unsigned type, HGLOBAL* handle);

// ---- Text ---------------------------------------------------------------------------------

// The first code page of the list that converts the text; the ANSI code page for an empty
// list. Release with delete[].
WCHAR* ansiToWideTryingCodePages(const char* text, std::vector<UINT> codePages);
// At most capacity - 1 characters and a terminator; nothing for a capacity of 0 or a null
// destination; a null source gives the empty text.
void copyWideStringBounded(WCHAR* dest, const WCHAR* source, std::size_t capacity);
// ANSI text into a wide buffer of capacity characters, cut and terminated; with no buffer the
// number of characters the text needs with its terminator.
std::size_t ansiToWideBuffer(WCHAR* dest, std::size_t capacity, const char* source);
// count characters copied, no terminator added; 0.
int copyWideChars(WCHAR* dest, const WCHAR* source, std::size_t count);
// Decimal text of a signed or unsigned integer of any width, in a radix from 2 to 36.
SWCharString signedToText(std::int64_t value, int radix = 10);
SWCharString unsignedToText(std::uint64_t value, int radix = 10);

// ---- Currency -----------------------------------------------------------------------------

// Divided by 10000, truncated toward zero.
std::int64_t currencyToInteger(const DbCurrencyValue& cy);
double currencyToDouble(const DbCurrencyValue& cy);
bool currencyToText(const DbCurrencyValue& cy, SWCharString& text);
// False when the amount does not fit a currency.
bool integerToCurrency(std::int64_t value, DbCurrencyValue& cy);
bool unsignedToCurrency(std::uint64_t value, DbCurrencyValue& cy);
// floor(value * 10000 + 0.5); false for NaN and amounts out of range.
bool doubleToCurrency(double value, DbCurrencyValue& cy);
bool decimalToCurrency(const DECIMAL& dec, DbCurrencyValue& cy);
// False for text that is no currency amount.
bool textToCurrency(const WCHAR* text, DbCurrencyValue& cy);

// ---- Decimal ------------------------------------------------------------------------------

bool decimalToText(const DECIMAL& dec, SWCharString& text);
// The integer part rounded toward minus infinity; false when it does not fit 64 bits.
bool decimalToInteger(const DECIMAL& dec, std::int64_t& value);
bool decimalToDouble(const DECIMAL& dec, double& value);
void integerToDecimal(std::int64_t value, DECIMAL& dec);
void unsignedToDecimal(std::uint64_t value, DECIMAL& dec);
// The raw amount with scale 4.
void currencyToDecimal(const DbCurrencyValue& cy, DECIMAL& dec);
// False for text that is no number.
bool textToDecimal(const WCHAR* text, DECIMAL& dec);

// ---- Date-time resets ---------------------------------------------------------------------

void resetDateTime(DbDateTimeValue& value);
void resetDatePart(DbDateTimeValue& value);
void resetTimePart(DbDateTimeValue& value);
