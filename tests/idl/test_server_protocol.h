// What the round-trip tests and their test server agree on.
#pragma once

#include <omniORB4/CORBA.h>

namespace idltest {

// A character outside the basic plane, as its surrogate pair.
inline constexpr const char16_t* kNonBmp = u"\U0001F600";

// initSession with this class fails with a nested error report.
inline constexpr const char16_t* kFailingImplementation = u"fail.Impl";

inline constexpr CORBA::Long kSessionHandle = 42;
inline constexpr CORBA::Long kMissingConnectionInfo = 4097;
// Levels of children below the report of initializationEx.
inline constexpr int kErrorDepth = 3;

// Arguments of setMaximumRecords that end the call abnormally.
inline constexpr CORBA::Long kDieMidCall = -9;
inline constexpr CORBA::Long kHangMidCall = -8;

}  // namespace idltest
