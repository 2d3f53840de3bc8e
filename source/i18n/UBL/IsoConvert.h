#pragma once

#include <chrono>
#include <string>

#include <DateTime.h>
#include <Currency.h>

// Text forms of UBL leaf values: "." as decimal separator, "-" in dates, ":" in times. Every
// reading function trims white space first and throws EConvertError naming the trimmed text.
using TTimeOfDay = std::chrono::milliseconds;  // since midnight

double IsoStrToFloat(const std::string& text);
// At most 15 significant digits, no trailing zeros, no grouping: 10.1, 10, 1e+20.
std::string FloatToIsoStr(double value);

bool IsoStrToBool(const std::string& text);
std::string BoolToIsoStr(bool value);  // "1" / "0"

// yyyy-mm-dd or yyyymmdd, optionally with a zone ("Z", +hh:mm, +hhmm, +hh) that is dropped.
TDate IsoStrToDate(const std::string& text);
std::string DateToIsoStr(TDate value);

// hh, hhmm, hh:mm, hh:mm:ss or hhmmss, an optional fraction of 1 to 3 digits, optional zone.
TTimeOfDay IsoStrToTime(const std::string& text);
std::string TimeToIsoStr(TTimeOfDay value);  // hh:mm:ss

// A zoned value is converted to UTC and then, unless `utc`, to local time; an unzoned value is
// local time, converted to UTC when `utc`.
TDateTime IsoStrToDateTime(const std::string& text, bool utc);
// Plain: 2024-03-05T09:05:00. withMillis: ".zzz" then "Z" when `utc`, else the local offset.
std::string DateTimeToIsoStr(TDateTime value, bool utc, bool withZone);
