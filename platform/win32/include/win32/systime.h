// Wall-clock time: SYSTEMTIME and FILETIME (100-nanosecond intervals since 1601-01-01 UTC).
#pragma once

#include "win32/errors.h"

void GetSystemTime(LPSYSTEMTIME lpSystemTime);
// The local time by the time-zone rules of the machine.
void GetLocalTime(LPSYSTEMTIME lpSystemTime);
void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
// Fails with ERROR_INVALID_PARAMETER for a time of 0x8000000000000000 or later.
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
// Fails with ERROR_INVALID_PARAMETER for a field out of range (years 1601 to 30827); the day
// of the week is not looked at.
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
// Applies the current offset from UTC, daylight saving time included, whatever the date.
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
