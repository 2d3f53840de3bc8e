#pragma once

#include <chrono>
#include <string>

// Moments of the program. Firebird keeps time to 1/10000 s; microseconds hold that losslessly.
//
// TDateTime: a wall-clock date and time in the computer's zone, as people see it (no zone attached).
// TUtcTime:  an instant in UTC.
// TDate:     a calendar day.
// TDateTimeOffset: an instant plus the local offset at that instant; the value of a column that
//   stores a moment "with time zone".
using TDateTime = std::chrono::local_time<std::chrono::microseconds>;
using TUtcTime = std::chrono::sys_time<std::chrono::microseconds>;
using TDate = std::chrono::year_month_day;

struct TDateTimeOffset {
  TUtcTime Utc{};
  std::chrono::minutes Offset{0};

  // The wall-clock time at the stored offset.
  TDateTime Local() const;
  // The instant of a wall-clock time of the computer's zone, with that zone's offset then.
  static TDateTimeOffset FromLocal(TDateTime local);
  // The instant with the computer's offset at that instant.
  static TDateTimeOffset FromUtc(TUtcTime utc);

  friend bool operator==(const TDateTimeOffset&, const TDateTimeOffset&) = default;
};

// The computer's zone (TZ) decides; daylight saving is judged for the moment given. A wall-clock
// time that does not exist or exists twice (at a daylight-saving change) takes the zone's first
// reading, as mktime does.
TUtcTime LocalToUtc(TDateTime local);
TDateTime UtcToLocal(TUtcTime utc);
std::chrono::minutes LocalOffsetAt(TUtcTime utc);

TUtcTime UtcNow();
TDateTime LocalNow();

TDateTime MakeDateTime(int year, unsigned month, unsigned day, unsigned hour = 0, unsigned minute = 0,
                       unsigned second = 0, unsigned millisecond = 0);
TDate DateOf(TDateTime value);
TDateTime StartOfDay(TDate day);

// "yyyy-mm-dd hh:nn:ss.zzz" (for logs and test output).
std::string ToIsoText(TDateTime value);
// "+08:00", "-03:00", "+05:30".
std::string OffsetText(std::chrono::minutes offset);
