// A reversible scrambler for short secrets such as database passwords and logon tokens. It is
// a compatibility encoding, not encryption: anyone with the key table reads the text back.
//
// Written form (format version 800): "z", then the armour of the bytes scrambled with the
// current version. Still read: the unmarked armour of bytes scrambled with version 514, and
// the scrambled bytes of version 514 themselves (any text that is no armour is taken so).
//
// Armour: a header group holding the byte count (below 2^24), then one group of 4 characters
// for every 3 bytes, the last one filled up with zero bytes; ((n + 2) / 3) * 4 + 4 characters,
// no terminator. Each character carries 6 bits, the first character the highest ones.
//
// Lengths are byte counts; a capacity is read as the output's size and written with the size
// written or needed. Results are 1 (done) or 0 (failed).
//
// The key table is built in; the binary value "ScrambleKey" of exactly 128 bytes under
// kXmlSerializationKeyPath (HKEY_CURRENT_USER first, then HKEY_LOCAL_MACHINE) replaces it.
// A value of another type or size is ignored. Nothing here traces a text or the key.
#pragma once

#include <array>

#include "win32/types.h"

inline constexpr const char16_t* kXmlSerializationKeyPath =
    u"Software\\Tolvane\\Suite 12.0\\Orvane Reports\\XmlSerialization";
inline constexpr const char16_t* kScrambleKeyValueName = u"ScrambleKey";

inline constexpr int kScrambleKeySize = 128;
using ScrambleKey = std::array<BYTE, kScrambleKeySize>;

inline constexpr int kScrambleVersionLegacy = 514;
inline constexpr int kScrambleVersionShifted = 600;
inline constexpr int kScrambleVersionCurrent = 800;

// The largest byte count the armour header can carry, plus one.
inline constexpr int kArmourCountLimit = 1 << 24;

const ScrambleKey& builtInScrambleKey();
// The key in effect now: the setting when it is valid, else the built-in table.
ScrambleKey currentScrambleKey();

// 800, the version of everything written.
int getScrambleVersion();

// XORs each byte with the key byte its position selects; its own inverse. The source is
// copied to the destination first when the two differ.
void scrambleBytes(const BYTE* source, BYTE* destination, int n, int version,
                   const ScrambleKey& key);
void scrambleBytes(const BYTE* source, BYTE* destination, int n, int version);

// ((n + 2) / 3) * 4 + 4; -1 for a negative n or one the header cannot carry.
int armouredLength(int n);
int armourBytes(const BYTE* bytes, int n, char* output, int* capacity);
// No armour (too short, a header or group outside the alphabet, a length that does not
// match the header): 0 with capacity 0. An output below count + 3 bytes: 0 with that size.
int unarmourBytes(const char* text, int length, BYTE* output, int* capacity);

// n = 0 writes one NUL (when the capacity allows) and reports 0 characters. Otherwise the
// output needs ((n + 2) / 3) * 4 + 8 bytes; 1 + ((n + 2) / 3) * 4 + 4 characters are written.
int miscEncrypt(const BYTE* input, int n, char* output, int* capacity);
int miscDecrypt(const char* text, int length, BYTE* output, int* capacity);
