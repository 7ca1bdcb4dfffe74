// The current local date and time, and dates and times as the text of a locale.
#pragma once

#include "vevid/swcharstring.h"
#include "win32/types.h"

namespace vevid {

// Now, in the local time zone (year, month, day, day of the week, hour, minute, second,
// millisecond).
SYSTEMTIME currentLocalTime();

// A date in the short date form of a locale ("3/4/2005" in en-US, "04.03.2005" in de-DE).
// The locale is a locale id; 1024 (LOCALE_USER_DEFAULT) stands for the user's locale and an
// unknown id for en-US. A date that does not exist (years 1 to 9999) gives the empty text.
SWCharString formatLocaleDate(int year, int month, int day, LCID locale = 0x0400);

// A time in the time form of a locale ("7:05:09 PM" in en-US, "19:05:09" in de-DE); the
// locale's form has no milliseconds, so they are not written. Fields out of range give the
// empty text.
SWCharString formatLocaleTime(int hour, int minute, int second, int millisecond = 0,
                              LCID locale = 0x0400);

}  // namespace vevid
