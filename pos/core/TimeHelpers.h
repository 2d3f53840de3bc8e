#pragma once

#include "DateTime.h"

#include <string>
#include <string_view>

// A local moment as an HTTP date: converted to UTC by the computer's zone (daylight saving judged
// for that moment) and written "Tue, 15 Dec 2026 11:06:54 GMT" with English names.
std::string FormatHTTPDate(TDateTime local);

// A local moment as UTC, by the computer's zone with daylight saving judged for that moment (a
// summer date converted in winter still takes the summer offset). Used to turn local date bounds
// into the UTC ranges of stored moments.
TUtcTime LocalToUTCByTimeZone(TDateTime local);

// The computer's date and time formats as Qt date-time patterns ("dd/MM/yyyy", "HH:mm:ss"), from
// the user's locale. The long time format has seconds and no time zone, as the bottom bar shows it.
std::string ShortDateFormat();
std::string LongTimeFormat();

// A wall-clock moment written in a Qt date-time pattern with the user's locale (its month and day
// names, its AM/PM texts).
std::string FormatDateTime(std::string_view format, TDateTime value);
