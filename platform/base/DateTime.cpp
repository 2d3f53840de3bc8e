/*
 * Converts between wall-clock and UTC time through the C library's zone rules and formats the
 * results. mktime handles the way to UTC and localtime_r supplies the offset for the way back; the
 * other conversions build on these two. Both C calls know whole seconds only, so fractions are
 * split off or carried separately.
 */
#include "DateTime.h"

#include <cstdio>
#include <ctime>

using namespace std::chrono;

namespace {

std::tm ToTm(TDateTime local) {
  const auto day = floor<days>(local);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> tod{floor<seconds>(local - day)};
  std::tm tm{};
  tm.tm_year = int(ymd.year()) - 1900;
  tm.tm_mon = int(unsigned(ymd.month())) - 1;
  tm.tm_mday = int(unsigned(ymd.day()));
  tm.tm_hour = int(tod.hours().count());
  tm.tm_min = int(tod.minutes().count());
  tm.tm_sec = int(tod.seconds().count());
  // A negative value makes mktime work out for itself whether daylight saving applies.
  tm.tm_isdst = -1;
  return tm;
}

}  // namespace

TUtcTime LocalToUtc(TDateTime local) {
  std::tm tm = ToTm(local);
  const std::time_t t = std::mktime(&tm);
  // floor rounds toward the past, so the fraction is never negative, even before 1970, and can
  // simply be added back.
  const auto fraction = local - floor<seconds>(local);
  return time_point_cast<microseconds>(sys_seconds{seconds{t}}) + fraction;
}

minutes LocalOffsetAt(TUtcTime utc) {
  const std::time_t t = system_clock::to_time_t(time_point_cast<system_clock::duration>(floor<seconds>(utc)));
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_gmtoff is in seconds east of UTC: 28800 becomes 480 minutes, or +08:00.
  return duration_cast<minutes>(seconds{tm.tm_gmtoff});
}

TDateTime UtcToLocal(TUtcTime utc) {
  // Shifts the count by the offset and relabels it as local time; no zone stays attached to the
  // result.
  return TDateTime{utc.time_since_epoch() + LocalOffsetAt(utc)};
}

TDateTime TDateTimeOffset::Local() const { return TDateTime{Utc.time_since_epoch() + Offset}; }

TDateTimeOffset TDateTimeOffset::FromLocal(TDateTime local) { return FromUtc(LocalToUtc(local)); }

TDateTimeOffset TDateTimeOffset::FromUtc(TUtcTime utc) { return {utc, LocalOffsetAt(utc)}; }

TUtcTime UtcNow() { return time_point_cast<microseconds>(system_clock::now()); }

TDateTime LocalNow() { return UtcToLocal(UtcNow()); }

TDateTime MakeDateTime(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                       unsigned second, unsigned millisecond) {
  const local_days d{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
  return TDateTime{d} + hours{hour} + minutes{minute} + seconds{second} + milliseconds{millisecond};
}

TDate DateOf(TDateTime value) { return TDate{floor<days>(value)}; }

TDateTime StartOfDay(TDate day) { return TDateTime{local_days{day}}; }

std::string ToIsoText(TDateTime value) {
  const auto day = floor<days>(value);
  const year_month_day ymd{day};
  const hh_mm_ss<milliseconds> tod{floor<milliseconds>(value - day)};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d.%03d", int(ymd.year()),
                unsigned(ymd.month()), unsigned(ymd.day()), int(tod.hours().count()),
                int(tod.minutes().count()), int(tod.seconds().count()), int(tod.subseconds().count()));
  return buf;
}

std::string OffsetText(minutes offset) {
  const char sign = offset < minutes{0} ? '-' : '+';
  // The sign is removed before dividing, otherwise both parts would print a minus: -330 gives 5
  // and 30, hence "-05:30".
  const long total = offset < minutes{0} ? -offset.count() : offset.count();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", sign, total / 60, total % 60);
  return buf;
}
