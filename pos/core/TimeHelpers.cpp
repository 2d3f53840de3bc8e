#include "TimeHelpers.h"

#include <array>
#include <cstdio>

using namespace std::chrono;

std::string FormatHTTPDate(TDateTime local) {
  static constexpr std::array<const char*, 7> Days = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> Months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const TUtcTime utc = LocalToUtc(local);
  const sys_days day = floor<days>(utc);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> time{floor<seconds>(utc - day)};
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT", Days[weekday{day}.c_encoding()],
                unsigned(ymd.day()), Months[unsigned(ymd.month()) - 1], int(ymd.year()),
                int(time.hours().count()), int(time.minutes().count()), int(time.seconds().count()));
  return text;
}

TUtcTime LocalToUTCByTimeZone(TDateTime local) { return LocalToUtc(local); }
