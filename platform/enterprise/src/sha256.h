// SHA-256 (libcrypto), for storing logon tokens only as digests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace enterprise::detail {

std::array<std::uint8_t, 32> sha256(std::string_view data);
// The digest as 64 lower-case hex digits.
std::string sha256Hex(std::string_view data);
// The digest of a token's UTF-8 bytes, as the logon_tokens table keeps it. The UTF-8 copy is
// wiped before returning.
std::u16string tokenDigest(std::u16string_view token);

}  // namespace enterprise::detail
