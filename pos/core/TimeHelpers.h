#pragma once

#include "DateTime.h"

#include <string>

// A local moment as an HTTP date: converted to UTC by the computer's zone (daylight saving judged
// for that moment) and written "Tue, 15 Dec 2026 11:06:54 GMT" with English names.
std::string FormatHTTPDate(TDateTime local);

// A local moment as UTC, by the computer's zone with daylight saving judged for that moment (a
// summer date converted in winter still takes the summer offset). Used to turn local date bounds
// into the UTC ranges of stored moments.
TUtcTime LocalToUTCByTimeZone(TDateTime local);
