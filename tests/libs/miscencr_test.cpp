#include "lib/miscencr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "atl/comdef.h"
#include "decrypt.h"
#include "sentinel.h"
#include "win32/registry.h"

namespace {

std::string encrypt(const std::string& plain) {
    int capacity = 0;
    EXPECT_EQ(miscEncrypt(reinterpret_cast<const BYTE*>(plain.data()),
                          static_cast<int>(plain.size()), nullptr, &capacity),
              plain.empty() ? 1 : 0);
    std::string out(static_cast<std::size_t>(capacity), '\0');
    EXPECT_EQ(miscEncrypt(reinterpret_cast<const BYTE*>(plain.data()),
                          static_cast<int>(plain.size()), out.data(), &capacity),
              1);
    out.resize(static_cast<std::size_t>(capacity));
    return out;
}

// Decrypts with a buffer of exactly the size asked for.
bool decrypt(const std::string& text, std::string& plain) {
    int capacity = 0;
    if (miscDecrypt(text.data(), static_cast<int>(text.size()), nullptr, &capacity)) {
        plain.clear();
        return true;
    }
    std::vector<BYTE> out(static_cast<std::size_t>(capacity));
    if (!miscDecrypt(text.data(), static_cast<int>(text.size()), out.data(), &capacity))
        return false;
    plain.assign(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(capacity));
    return true;
}

std::string utf16Bytes(const std::u16string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

void setKeySetting(const std::vector<BYTE>& key, DWORD type = REG_BINARY) {
    HKEY hkey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kXmlSerializationKeyPath, 0, nullptr, 0, KEY_WRITE,
                              nullptr, &hkey, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(hkey, kScrambleKeyValueName, 0, type, key.data(),
                             static_cast<DWORD>(key.size())),
              ERROR_SUCCESS);
    RegCloseKey(hkey);
}

// The format's golden vectors: any change to the key table, the index constants, the
// alphabet or the group layout breaks them, as it would break every text stored before.
struct Golden {
    const char* label;
    std::string plain;
    std::string scrambled;
};

// The suite's token, and its password as UTF-16LE bytes, in the marked form.
constexpr const char* kScrambledToken = "z000NJ1vQ5tcbSbBAA6EoZWJ1nbArPom98yu0";
constexpr const char* kScrambledPassword =
    "z000iJ7jHOtxBOpwEV6BPZcg0ync4L1LRGj-nHVF4yuGa3ww2nfiTFusvV9iCAYa0";

TEST(Scrambler, GoldenVectorsOfTheThreeForms) {
    const Golden cases[] = {
        {"800 marked", "abc", "z0003VXbN"},
        {"800 marked token", testsupport::kSentinelToken, kScrambledToken},
        {"800 marked UTF-16 password", utf16Bytes(testsupport::kSentinelPasswordW),
         kScrambledPassword},
        {"514 unmarked armour", "pass", "0004JC6XVW00"},
        {"514 raw", "plain", std::string("\x4c\xcc\xb3\x64\xfd", 5)},
    };
    for (const Golden& c : cases) {
        std::string plain;
        ASSERT_TRUE(decrypt(c.scrambled, plain)) << c.label;
        EXPECT_EQ(plain, c.plain) << c.label;
    }
    EXPECT_EQ(encrypt("abc"), "z0003VXbN");
    EXPECT_EQ(encrypt(testsupport::kSentinelToken), kScrambledToken);
    EXPECT_EQ(encrypt(utf16Bytes(testsupport::kSentinelPasswordW)), kScrambledPassword);
}

TEST(Scrambler, EncryptCapacityRules) {
    for (int n : {1, 2, 3, 4, 5, 300}) {
        const std::string plain(static_cast<std::size_t>(n), 'q');
        const int needed = ((n + 2) / 3) * 4 + 8;
        std::vector<char> out(static_cast<std::size_t>(needed));
        int capacity = needed - 1;
        EXPECT_EQ(
            miscEncrypt(reinterpret_cast<const BYTE*>(plain.data()), n, out.data(), &capacity), 0);
        EXPECT_EQ(capacity, needed) << n;
        capacity = needed;
        ASSERT_EQ(
            miscEncrypt(reinterpret_cast<const BYTE*>(plain.data()), n, out.data(), &capacity), 1);
        EXPECT_EQ(capacity, 1 + ((n + 2) / 3) * 4 + 4) << n;
        EXPECT_EQ(out[0], 'z');
        std::string back;
        ASSERT_TRUE(decrypt(std::string(out.data(), static_cast<std::size_t>(capacity)), back));
        EXPECT_EQ(back, plain) << n;
    }
}

TEST(Scrambler, EmptyInputAndEmptyText) {
    char out[1] = {'x'};
    int capacity = 1;
    EXPECT_EQ(miscEncrypt(reinterpret_cast<const BYTE*>(""), 0, out, &capacity), 1);
    EXPECT_EQ(capacity, 0);
    EXPECT_EQ(out[0], '\0');
    capacity = 0;
    EXPECT_EQ(miscDecrypt("", 0, nullptr, &capacity), 1);
    EXPECT_EQ(capacity, 0);
}

TEST(Scrambler, DecryptCapacityRules) {
    // Marked: byte count + 3 are needed; asked again with that size it succeeds.
    BYTE out[8];
    int capacity = 5;
    EXPECT_EQ(miscDecrypt("z0003VXbN", 9, out, &capacity), 0);
    EXPECT_EQ(capacity, 6);
    EXPECT_EQ(miscDecrypt("z0003VXbN", 9, out, &capacity), 1);
    EXPECT_EQ(capacity, 3);
    EXPECT_EQ(std::memcmp(out, "abc", 3), 0);
    // Raw: the text's length is needed.
    capacity = 4;
    EXPECT_EQ(miscDecrypt("\x4c\xcc\xb3\x64\xfd", 5, out, &capacity), 0);
    EXPECT_EQ(capacity, 5);
}

// Found by fuzzing: the size query of a marked text with a group outside the alphabet asked
// for the armour's size, and the call with that size then refused the text.
TEST(Scrambler, AGroupOutsideTheAlphabetMakesTheTextRawFromTheSizeQueryOn) {
    for (const std::string text : {"z0003VX!N", "0004JC6XVW0!", "z0003VXb\x01"}) {
        std::string plain;
        ASSERT_TRUE(decrypt(text, plain)) << text;
        std::vector<BYTE> scrambled(text.size());
        scrambleBytes(reinterpret_cast<const BYTE*>(text.data()), scrambled.data(),
                      static_cast<int>(text.size()), 514);
        EXPECT_EQ(plain, std::string(scrambled.begin(), scrambled.end())) << text;
    }
    BYTE out[1];
    int capacity = 0;
    EXPECT_EQ(unarmourBytes("0003VX!N", 8, out, &capacity), 0);
    EXPECT_EQ(capacity, 0);
}

TEST(Scrambler, HeaderBeyondTheTextIsRaw) {
    // "0009" announces nine bytes; the text carries none, so it is no armour.
    std::string plain;
    ASSERT_TRUE(decrypt("0009", plain));
    EXPECT_EQ(plain.size(), 4u);
    std::string again = "0009";
    BYTE scrambled[4];
    scrambleBytes(reinterpret_cast<const BYTE*>(again.data()), scrambled, 4, 514);
    EXPECT_EQ(std::memcmp(plain.data(), scrambled, 4), 0);
    // A plain text handed to the decoder comes back altered.
    ASSERT_TRUE(decrypt("hello", plain));
    EXPECT_NE(plain, "hello");
}

TEST(Scrambler, VersionsAndArmourPieces) {
    const BYTE bytes[6] = {1, 2, 3, 4, 5, 6};
    BYTE a[6], b[6], c[6];
    scrambleBytes(bytes, a, 6, 600);
    scrambleBytes(bytes, b, 6, 800);
    scrambleBytes(bytes, c, 6, 514);
    EXPECT_EQ(std::memcmp(a, b, 6), 0);
    EXPECT_NE(std::memcmp(a, c, 6), 0);
    scrambleBytes(a, a, 6, 800);
    EXPECT_EQ(std::memcmp(a, bytes, 6), 0);

    EXPECT_EQ(armouredLength(0), 4);
    EXPECT_EQ(armouredLength(4), 12);
    EXPECT_EQ(armouredLength(kArmourCountLimit), -1);
    char text[12];
    int capacity = 11;
    EXPECT_EQ(armourBytes(bytes, 4, text, &capacity), 0);
    EXPECT_EQ(capacity, 12);
    ASSERT_EQ(armourBytes(bytes, 4, text, &capacity), 1);
    BYTE back[7];
    capacity = 7;
    ASSERT_EQ(unarmourBytes(text, 12, back, &capacity), 1);
    EXPECT_EQ(capacity, 4);
    EXPECT_EQ(std::memcmp(back, bytes, 4), 0);
    text[6] = '!';
    capacity = 7;
    EXPECT_EQ(unarmourBytes(text, 12, back, &capacity), 0);
    EXPECT_EQ(capacity, 0);
}

TEST(Scrambler, KeyComesFromTheSetting) {
    EXPECT_EQ(currentScrambleKey(), builtInScrambleKey());
    setKeySetting(std::vector<BYTE>(kScrambleKeySize - 1, 0));  // wrong size: ignored
    EXPECT_EQ(encrypt("abc"), "z0003VXbN");
    setKeySetting(std::vector<BYTE>(kScrambleKeySize, 0), REG_SZ);  // wrong type: ignored
    EXPECT_EQ(encrypt("abc"), "z0003VXbN");
    setKeySetting(std::vector<BYTE>(kScrambleKeySize, 0));  // a zero key leaves the bytes
    EXPECT_EQ(encrypt("abc"), "z0003OM9Z");
    std::string plain;
    ASSERT_TRUE(decrypt("z0003OM9Z", plain));
    EXPECT_EQ(plain, "abc");
}

TEST(DecryptPassword, Forms) {
    auto run = [](const char16_t* text) {
        BSTR in = text ? SysAllocString(text) : nullptr;
        BSTR out = decryptPasswordBstr(in);
        std::u16string result(out, SysStringLen(out));
        SysFreeString(in);
        SysFreeString(out);
        return result;
    };
    EXPECT_EQ(run(nullptr), u"");
    EXPECT_EQ(run(u""), u"");
    EXPECT_EQ(run(win32::fromUtf8(kScrambledPassword).c_str()), testsupport::kSentinelPasswordW);
    EXPECT_EQ(run(u"0004JA2b3G00"), u"pw");
    // An odd byte count is no UTF-16 text.
    EXPECT_EQ(run(u"z0003VXbN"), u"");
    // The n-byte buffer of the conversion suffices for a long marked text too.
    const std::u16string longPassword(500, u'p');
    const std::string bytes = utf16Bytes(longPassword);
    const std::string scrambled = encrypt(bytes);
    EXPECT_EQ(run(std::u16string(scrambled.begin(), scrambled.end()).c_str()), longPassword);
}

}  // namespace
