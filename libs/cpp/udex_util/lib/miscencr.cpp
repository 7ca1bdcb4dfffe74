#include "lib/miscencr.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "vevid/tracer.h"
#include "win32/registry.h"

namespace {

// The format's constants. Changing any of them makes every text written before unreadable;
// the golden vectors of the tests hold them.
constexpr ScrambleKey kBuiltInKey = {
    0xB6, 0x24, 0xEA, 0x87, 0xE1, 0xD9, 0x3C, 0xA0, 0xD2, 0x0D, 0x93, 0x47, 0x03, 0x95, 0xA3, 0xC4,
    0xBF, 0x06, 0x04, 0x85, 0xEB, 0x59, 0x38, 0x76, 0x69, 0x66, 0xAB, 0xB3, 0xB0, 0xEE, 0x5E, 0x06,
    0x52, 0x9C, 0x37, 0xB8, 0xE0, 0x42, 0x66, 0x73, 0x84, 0xF2, 0xE1, 0x09, 0x82, 0x49, 0xB6, 0x52,
    0x93, 0x1F, 0x7B, 0x34, 0x63, 0x10, 0xCB, 0x17, 0x3E, 0xE7, 0x7C, 0x0C, 0xD9, 0xEB, 0x6A, 0xEC,
    0xF3, 0x34, 0x84, 0x04, 0x15, 0x3A, 0x42, 0xAC, 0xB1, 0x36, 0xF3, 0xE9, 0xF3, 0xE1, 0xAF, 0x8C,
    0xE9, 0xB1, 0xAC, 0x71, 0x85, 0x1F, 0x03, 0x21, 0xCA, 0x1B, 0x3D, 0x5B, 0xF9, 0x50, 0x36, 0x24,
    0x3D, 0xAE, 0xB5, 0xC6, 0xFF, 0x1D, 0x0B, 0x8D, 0x89, 0x7C, 0xF8, 0x0C, 0x1C, 0x29, 0x72, 0x99,
    0xFF, 0x3A, 0x8C, 0xBA, 0xA2, 0x48, 0x7B, 0xAA, 0x11, 0xFB, 0x80, 0xCC, 0x47, 0x61, 0x3B, 0x5C,
};
constexpr int kIndexModulus = 113;
constexpr int kIndexBlockSize = 29;
constexpr int kIndexBlockFactor = 17;
constexpr int kIndexOffset = 5;
constexpr int kVersionShift = 43;

constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
static_assert(sizeof(kAlphabet) == 65);

constexpr char kMark = 'z';

int alphabetIndex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 36;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

bool isArmourGroup(const char* group) {
    for (int i = 0; i < 4; ++i)
        if (alphabetIndex(group[i]) < 0) return false;
    return true;
}

void armourGroup(const BYTE* bytes, char* group) {
    const std::uint32_t bits =
        (std::uint32_t{bytes[0]} << 16) | (std::uint32_t{bytes[1]} << 8) | std::uint32_t{bytes[2]};
    for (int i = 0; i < 4; ++i) group[i] = kAlphabet[(bits >> (18 - 6 * i)) & 0x3F];
}

// False for a character outside the alphabet.
bool unarmourGroup(const char* group, BYTE* bytes) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        const int value = alphabetIndex(group[i]);
        if (value < 0) return false;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
    }
    bytes[0] = static_cast<BYTE>(bits >> 16);
    bytes[1] = static_cast<BYTE>(bits >> 8);
    bytes[2] = static_cast<BYTE>(bits);
    return true;
}

long long armouredLength64(long long n) {
    return ((n + 2) / 3) * 4 + 4;
}

bool readKeySetting(HKEY root, ScrambleKey& key) {
    HKEY hkey = nullptr;
    if (RegOpenKeyExW(root, kXmlSerializationKeyPath, 0, KEY_QUERY_VALUE, &hkey) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    BYTE data[kScrambleKeySize + 1];
    DWORD size = sizeof(data);
    const LSTATUS status =
        RegQueryValueExW(hkey, kScrambleKeyValueName, nullptr, &type, data, &size);
    RegCloseKey(hkey);
    if (status != ERROR_SUCCESS || type != REG_BINARY || size != kScrambleKeySize) return false;
    std::memcpy(key.data(), data, kScrambleKeySize);
    return true;
}

}  // namespace

const ScrambleKey& builtInScrambleKey() {
    return kBuiltInKey;
}

ScrambleKey currentScrambleKey() {
    ScrambleKey key;
    if (readKeySetting(HKEY_CURRENT_USER, key) || readKeySetting(HKEY_LOCAL_MACHINE, key))
        return key;
    return kBuiltInKey;
}

int getScrambleVersion() {
    return kScrambleVersionCurrent;
}

void scrambleBytes(const BYTE* source, BYTE* destination, int n, int version,
                   const ScrambleKey& key) {
    if (n <= 0 || source == nullptr || destination == nullptr) return;
    if (source != destination) std::memmove(destination, source, static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        int index =
            ((i + 1) % kIndexModulus + (i / kIndexBlockSize) * kIndexBlockFactor + kIndexOffset) %
            kScrambleKeySize;
        VEVID_ASSERT(index >= 0 && index < kScrambleKeySize);
        if (version >= kScrambleVersionShifted) index = (index + kVersionShift) % kScrambleKeySize;
        destination[i] ^= key[static_cast<std::size_t>(index)];
    }
}

void scrambleBytes(const BYTE* source, BYTE* destination, int n, int version) {
    scrambleBytes(source, destination, n, version, currentScrambleKey());
}

int armouredLength(int n) {
    if (n < 0 || n >= kArmourCountLimit) return -1;
    return static_cast<int>(armouredLength64(n));
}

int armourBytes(const BYTE* bytes, int n, char* output, int* capacity) {
    if (capacity == nullptr) return 0;
    const int needed = armouredLength(n);
    VEVID_ASSERT(needed >= 0);  // the header holds the count in three bytes
    if (needed < 0 || (n > 0 && bytes == nullptr)) {
        *capacity = 0;
        return 0;
    }
    if (*capacity < needed || output == nullptr) {
        *capacity = needed;
        return 0;
    }
    const BYTE header[3] = {static_cast<BYTE>(n >> 16), static_cast<BYTE>(n >> 8),
                            static_cast<BYTE>(n)};
    armourGroup(header, output);
    char* out = output + 4;
    int index = 0;
    for (; n - index >= 3; index += 3, out += 4) armourGroup(bytes + index, out);
    if (index < n) {
        BYTE last[3] = {0, 0, 0};
        std::memcpy(last, bytes + index, static_cast<std::size_t>(n - index));
        armourGroup(last, out);
    }
    *capacity = needed;
    return 1;
}

int unarmourBytes(const char* text, int length, BYTE* output, int* capacity) {
    if (capacity == nullptr) return 0;
    BYTE header[3];
    if (text == nullptr || length < 4 || !isArmourGroup(text) || !unarmourGroup(text, header)) {
        *capacity = 0;
        return 0;
    }
    const int count = (int{header[0]} << 16) | (int{header[1]} << 8) | int{header[2]};
    if (length != armouredLength64(count)) {
        *capacity = 0;
        return 0;
    }
    // Every group is checked before the size is answered: a text with a group outside the
    // alphabet is no armour, and its size is that of the scrambled bytes it is taken for.
    for (int group = 4; group < length; group += 4) {
        if (!isArmourGroup(text + group)) {
            *capacity = 0;
            return 0;
        }
    }
    if (*capacity < count + 3 || output == nullptr) {
        *capacity = count + 3;
        return 0;
    }
    const char* group = text + 4;
    for (int index = 0; index < count; index += 3, group += 4) unarmourGroup(group, output + index);
    *capacity = count;
    return 1;
}

int miscEncrypt(const BYTE* input, int n, char* output, int* capacity) {
    if (capacity == nullptr || n < 0) return 0;
    if (n == 0) {
        if (output != nullptr && *capacity >= 1) output[0] = '\0';
        *capacity = 0;
        return 1;
    }
    const int armoured = armouredLength(n);
    if (armoured < 0 || input == nullptr) {
        *capacity = 0;
        return 0;
    }
    const int needed = armoured + 4;
    if (*capacity < needed || output == nullptr) {
        *capacity = needed;
        return 0;
    }
    std::unique_ptr<BYTE[]> work(new (std::nothrow) BYTE[static_cast<std::size_t>(n)]);
    if (!work) return 0;
    scrambleBytes(input, work.get(), n, getScrambleVersion());
    output[0] = kMark;
    int armourCapacity = *capacity - 1;
    const int done = armourBytes(work.get(), n, output + 1, &armourCapacity);
    std::memset(work.get(), 0, static_cast<std::size_t>(n));
    if (!done) return 0;
    *capacity = 1 + armourCapacity;
    return 1;
}

int miscDecrypt(const char* text, int length, BYTE* output, int* capacity) {
    if (capacity == nullptr || length < 0 || (length > 0 && text == nullptr)) return 0;
    const int given = *capacity;
    // The setting is read only when bytes are to be unscrambled, not for a size query.
    ScrambleKey key{};
    bool keyRead = false;
    auto keyOf = [&]() -> const ScrambleKey& {
        if (!keyRead) key = currentScrambleKey();
        keyRead = true;
        return key;
    };

    if (length > 0 && text[0] == kMark) {
        if (unarmourBytes(text + 1, length - 1, output, capacity)) {
            scrambleBytes(output, output, *capacity, getScrambleVersion(), keyOf());
            return 1;
        }
        if (*capacity != 0) return 0;
    }

    *capacity = given;
    if (unarmourBytes(text, length, output, capacity)) {
        scrambleBytes(output, output, *capacity, kScrambleVersionLegacy, keyOf());
        return 1;
    }
    if (*capacity != 0) return 0;

    *capacity = given;
    if (given >= length && (output != nullptr || length == 0)) {
        scrambleBytes(reinterpret_cast<const BYTE*>(text), output, length, kScrambleVersionLegacy,
                      keyOf());
        *capacity = length;
        return 1;
    }
    *capacity = length;
    return 0;
}
