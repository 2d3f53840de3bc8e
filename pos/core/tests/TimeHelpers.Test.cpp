#include "TimeHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace {

using namespace std::chrono;

// Runs the computer's zone as the given one for the life of the object.
class TZoneScope {
public:
  explicit TZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) FOld = old, FHadOld = true;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~TZoneScope() {
    if (FHadOld) ::setenv("TZ", FOld.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

private:
  std::string FOld;
  bool FHadOld = false;
};

std::string GnuHttpDate(long long seconds) {
  const std::string command = "LC_ALL=C date -u -d @" + std::to_string(seconds) + " '+%a, %d %b %Y %H:%M:%S GMT'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  char line[64] = {};
  if (!pipe || !std::fgets(line, sizeof line, pipe.get())) return "<date failed>";
  std::string text = line;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

TEST(TimeHelpers, FormatHTTPDateMatchesGnuDateInSeveralZones) {
  const char* zones[] = {"UTC", "Asia/Kuala_Lumpur", "America/New_York", "Europe/Berlin", "Australia/Lord_Howe",
                         "Asia/Kathmandu", "Pacific/Kiritimati"};
  const long long instants[] = {
      0,           // 1970, a Thursday
      951782400,   // 2000-02-29 00:00 UTC, leap day
      1781521614,  // 2026-06-15, summer in the north
      1797332814,  // 2026-12-15 11:06:54 UTC, a Tuesday
      1804031999,  // 2027-03-02 23:59:59 UTC, the day changes in most zones
      4102444800,  // 2100-01-01
  };
  for (const char* zone : zones) {
    const TZoneScope scope(zone);
    for (const long long t : instants) {
      SCOPED_TRACE(std::string(zone) + " @" + std::to_string(t));
      const TDateTime local = UtcToLocal(TUtcTime{seconds{t}});
      EXPECT_EQ(FormatHTTPDate(local), GnuHttpDate(t));
    }
  }
  const TZoneScope scope("UTC");
  EXPECT_EQ(FormatHTTPDate(MakeDateTime(2026, 12, 15, 11, 6, 54, 999)), "Tue, 15 Dec 2026 11:06:54 GMT");
}

TEST(TimeHelpers, LocalToUtcJudgesDaylightSavingForTheMomentNotForNow) {
  const TZoneScope scope("Europe/Berlin");
  EXPECT_EQ(LocalToUTCByTimeZone(MakeDateTime(2026, 1, 15, 12)), TUtcTime{sys_days{2026y / 1 / 15} + 11h});
  EXPECT_EQ(LocalToUTCByTimeZone(MakeDateTime(2026, 7, 15, 12)), TUtcTime{sys_days{2026y / 7 / 15} + 10h});
}

TEST(TimeHelpers, FormatDateTimeWritesTheWallClockAsItStands) {
  struct TCase { const char* Name; const char* Format; TDateTime Value; const char* Want; };
  const TCase cases[] = {
      {"day first", "dd/MM/yyyy HH:mm:ss", MakeDateTime(2024, 5, 2, 1, 30), "02/05/2024 01:30:00"},
      {"short fields and milliseconds", "d.M.yy H:mm:ss.zzz", MakeDateTime(2024, 5, 2, 1, 30, 7, 45),
       "2.5.24 1:30:07.045"},
      {"a time the clocks skip", "yyyy-MM-dd HH:mm", MakeDateTime(2026, 3, 29, 2, 30), "2026-03-29 02:30"},
  };
  const TZoneScope scope("Europe/Berlin");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FormatDateTime(c.Format, c.Value), c.Want);
  }
}

TEST(TimeHelpers, TheLongTimeFormatHasSecondsAndNoZone) {
  const std::string time = LongTimeFormat();
  EXPECT_NE(time.find("ss"), std::string::npos) << time;
  EXPECT_EQ(time.find('t'), std::string::npos) << time;
  const std::string date = ShortDateFormat();
  for (const char field : {'d', 'M', 'y'}) EXPECT_NE(date.find(field), std::string::npos) << date;
  EXPECT_NE(FormatDateTime(time, MakeDateTime(2024, 5, 2, 13, 4, 5)).find("04:05"), std::string::npos);
}

}  // namespace
