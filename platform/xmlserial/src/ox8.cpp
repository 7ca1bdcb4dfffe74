#include "ox8.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "win32/registry.h"
#include "win32/text.h"

namespace xmlserial::ox8 {

namespace {

constexpr int kKeySize = 128;
using Key = std::array<BYTE, kKeySize>;

constexpr Key kBuiltInKey = {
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
constexpr int kVersionLegacy = 514;
constexpr int kVersionShifted = 600;
constexpr int kVersionCurrent = 800;
constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
constexpr char kMark = 'z';
constexpr std::size_t kCountLimit = std::size_t{1} << 24;

// The key table may be replaced by the binary value "ScrambleKey" of exactly 128 bytes
// (the user's first, then the machine's).
constexpr const char16_t* kKeyPath =
    u"Software\\Tolvane\\Suite 12.0\\Orvane Reports\\XmlSerialization";
constexpr const char16_t* kKeyValue = u"ScrambleKey";

bool readKey(HKEY root, Key& key) {
    HKEY hkey = nullptr;
    if (RegOpenKeyExW(root, kKeyPath, 0, KEY_QUERY_VALUE, &hkey) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    BYTE data[kKeySize + 1];
    DWORD size = sizeof(data);
    const LSTATUS status = RegQueryValueExW(hkey, kKeyValue, nullptr, &type, data, &size);
    RegCloseKey(hkey);
    if (status != ERROR_SUCCESS || type != REG_BINARY || size != kKeySize) return false;
    std::memcpy(key.data(), data, kKeySize);
    return true;
}

Key currentKey() {
    Key key;
    if (readKey(HKEY_CURRENT_USER, key) || readKey(HKEY_LOCAL_MACHINE, key)) return key;
    return kBuiltInKey;
}

void scramble(std::string& bytes, int version, const Key& key) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::size_t index =
            ((i + 1) % kIndexModulus + (i / kIndexBlockSize) * kIndexBlockFactor + kIndexOffset) %
            kKeySize;
        if (version >= kVersionShifted) index = (index + kVersionShift) % kKeySize;
        bytes[i] = static_cast<char>(static_cast<BYTE>(bytes[i]) ^ key[index]);
    }
}

int alphabetIndex(char c) {
    const char* p = c != '\0' ? std::strchr(kAlphabet, c) : nullptr;
    return p ? static_cast<int>(p - kAlphabet) : -1;
}

void armourGroup(const BYTE* three, std::string& out) {
    const std::uint32_t bits =
        (std::uint32_t{three[0]} << 16) | (std::uint32_t{three[1]} << 8) | three[2];
    for (int i = 0; i < 4; ++i) out.push_back(kAlphabet[(bits >> (18 - 6 * i)) & 0x3F]);
}

bool unarmourGroup(const char* four, BYTE* three) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        const int value = alphabetIndex(four[i]);
        if (value < 0) return false;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
    }
    three[0] = static_cast<BYTE>(bits >> 16);
    three[1] = static_cast<BYTE>(bits >> 8);
    three[2] = static_cast<BYTE>(bits);
    return true;
}

std::string armour(const std::string& bytes) {
    std::string out;
    out.reserve(((bytes.size() + 2) / 3) * 4 + 4);
    const std::size_t n = bytes.size();
    const BYTE header[3] = {static_cast<BYTE>(n >> 16), static_cast<BYTE>(n >> 8),
                            static_cast<BYTE>(n)};
    armourGroup(header, out);
    for (std::size_t i = 0; i < n; i += 3) {
        BYTE group[3] = {0, 0, 0};
        std::memcpy(group, bytes.data() + i, std::min<std::size_t>(3, n - i));
        armourGroup(group, out);
    }
    return out;
}

bool unarmour(std::string_view text, std::string& bytes) {
    BYTE header[3];
    if (text.size() < 4 || !unarmourGroup(text.data(), header)) return false;
    const std::size_t count =
        (std::size_t{header[0]} << 16) | (std::size_t{header[1]} << 8) | std::size_t{header[2]};
    if (text.size() != ((count + 2) / 3) * 4 + 4) return false;
    bytes.assign(((count + 2) / 3) * 3, '\0');
    for (std::size_t i = 0; i * 3 < count; ++i) {
        if (!unarmourGroup(text.data() + 4 + 4 * i, reinterpret_cast<BYTE*>(&bytes[3 * i])))
            return false;
    }
    bytes.resize(count);
    return true;
}

}  // namespace

bool encrypt(const std::string& bytes, std::string& text) {
    text.clear();
    if (bytes.size() >= kCountLimit) return false;
    if (bytes.empty()) return true;
    std::string work = bytes;
    scramble(work, kVersionCurrent, currentKey());
    text.push_back(kMark);
    text += armour(work);
    std::fill(work.begin(), work.end(), '\0');
    return true;
}

std::string decrypt(const std::string& text) {
    const Key key = currentKey();
    std::string bytes;
    if (!text.empty() && text[0] == kMark && unarmour(std::string_view(text).substr(1), bytes)) {
        scramble(bytes, kVersionCurrent, key);
        return bytes;
    }
    if (unarmour(text, bytes)) {
        scramble(bytes, kVersionLegacy, key);
        return bytes;
    }
    bytes = text;
    scramble(bytes, kVersionLegacy, key);
    return bytes;
}

HRESULT encryptText(std::u16string_view plain, std::u16string& scrambled) {
    scrambled.clear();
    if (plain.empty()) return S_OK;
    BOOL usedDefault = FALSE;
    const int n =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, plain.data(),
                            static_cast<int>(plain.size()), nullptr, 0, nullptr, &usedDefault);
    if (n <= 0 || usedDefault) return E_INVALIDARG;
    std::string ansi(static_cast<std::size_t>(n), '\0');
    usedDefault = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, plain.data(), static_cast<int>(plain.size()),
                        ansi.data(), n, nullptr, &usedDefault);
    std::string text;
    const bool done = !usedDefault && encrypt(ansi, text);
    std::fill(ansi.begin(), ansi.end(), '\0');
    if (usedDefault) return E_INVALIDARG;
    if (!done) return DISP_E_OVERFLOW;
    scrambled.assign(text.begin(), text.end());
    return S_OK;
}

HRESULT decryptText(std::u16string_view scrambled, std::u16string& plain) {
    plain.clear();
    if (scrambled.empty()) return S_OK;
    std::string narrow(scrambled.size() * 2, '\0');
    const int length =
        WideCharToMultiByte(CP_ACP, 0, scrambled.data(), static_cast<int>(scrambled.size()),
                            narrow.data(), static_cast<int>(narrow.size()), nullptr, nullptr);
    if (length <= 0) return E_INVALIDARG;
    narrow.resize(static_cast<std::size_t>(length));
    std::string bytes = decrypt(narrow);
    const std::size_t zero = bytes.find('\0');
    if (zero != std::string::npos) bytes.resize(zero);
    plain.assign(bytes.size(), u'\0');
    const int n = bytes.empty()
                      ? 0
                      : MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                                            plain.data(), static_cast<int>(plain.size()));
    std::fill(bytes.begin(), bytes.end(), '\0');
    plain.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return S_OK;
}

}  // namespace xmlserial::ox8
