// The logon token and the password that every test of the suite uses wherever it needs one.
// Neither may ever show up in anything the suite writes (logs, traces, error texts, saved
// documents, call logs, logged command lines); a sweep after the suite looks for both
// (tests/support/sweep). A test whose point is a wrong token or password gives the "other"
// ones, which the sweep looks for too.
#pragma once

namespace testsupport {

inline constexpr char kSentinelToken[] = "Sentinel-Token-5f1c93ab";
inline constexpr char16_t kSentinelTokenW[] = u"Sentinel-Token-5f1c93ab";
inline constexpr char kSentinelPassword[] = "Sentinel-Pass-e27d40c6";
inline constexpr char16_t kSentinelPasswordW[] = u"Sentinel-Pass-e27d40c6";

// The SHA-256 digest of the UTF-8 password, in hex, for settings that keep only that.
inline constexpr char kSentinelPasswordSha256[] =
    "a157e65a0d7f9fef02e4ba0e208d488d7dacd6dc51c3f637af857a36545989c8";

inline constexpr char kSentinelOtherToken[] = "Sentinel-Wrong-Token-8b3d17e2";
inline constexpr char16_t kSentinelOtherTokenW[] = u"Sentinel-Wrong-Token-8b3d17e2";
inline constexpr char kSentinelOtherPassword[] = "Sentinel-Wrong-Pass-94c0a5f1";
inline constexpr char16_t kSentinelOtherPasswordW[] = u"Sentinel-Wrong-Pass-94c0a5f1";

}  // namespace testsupport
