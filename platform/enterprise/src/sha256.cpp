#include "sha256.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <new>
#include <string>

#include "win32/text.h"

namespace enterprise::detail {

std::array<std::uint8_t, 32> sha256(std::string_view data) {
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    // The one-shot digest fails only when libcrypto cannot allocate its context.
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size())
        throw std::bad_alloc();
    return digest;
}

std::string sha256Hex(std::string_view data) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t b : sha256(data)) {
        hex += digits[b >> 4];
        hex += digits[b & 0xF];
    }
    return hex;
}

std::u16string tokenDigest(std::u16string_view token) {
    std::string utf8 = win32::toUtf8(token);
    const std::string hex = sha256Hex(utf8);
    OPENSSL_cleanse(utf8.data(), utf8.size());
    return std::u16string(hex.begin(), hex.end());
}

}  // namespace enterprise::detail
