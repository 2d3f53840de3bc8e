/*
 * Checks that local time and UTC convert with the offset the zone has at that very moment, and how
 * dates, times and offsets are written.
 */
#include "DateTime.h"

#include <TestSupport.h>

#include <gtest/gtest.h>

using namespace std::chrono;

namespace {

TEST(DateTime, LocalAndUtcFollowTheZoneAtThatMoment) {
  struct TCase { const char* Zone; TDateTime Local; const char* Offset; };
  // The first four rows are one instant, 11:06:54 UTC, seen in four zones. Berlin comes twice, for
  // summer and winter time.
  const TCase cases[] = {
      {"Asia/Kuala_Lumpur", MakeDateTime(2026, 12, 15, 19, 6, 54), "+08:00"},
      {"UTC", MakeDateTime(2026, 12, 15, 11, 6, 54), "+00:00"},
      {"Asia/Kolkata", MakeDateTime(2026, 12, 15, 16, 36, 54), "+05:30"},
      {"America/Sao_Paulo", MakeDateTime(2026, 12, 15, 8, 6, 54), "-03:00"},
      {"Europe/Berlin", MakeDateTime(2026, 7, 1, 12, 0, 0), "+02:00"},
      {"Europe/Berlin", MakeDateTime(2026, 1, 1, 12, 0, 0), "+01:00"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Zone);
    TScopedTimeZone tz(c.Zone);
    // The 123 milliseconds must survive the way to UTC and back.
    const TDateTimeOffset v = TDateTimeOffset::FromLocal(c.Local + milliseconds{123});
    EXPECT_EQ(OffsetText(v.Offset), c.Offset);
    EXPECT_EQ(v.Local(), c.Local + milliseconds{123});
    EXPECT_EQ(UtcToLocal(v.Utc), c.Local + milliseconds{123});
  }
}

TEST(DateTime, TextForms) {
  EXPECT_EQ(ToIsoText(MakeDateTime(2024, 3, 1, 7, 5, 9, 42)), "2024-03-01 07:05:09.042");
  // -330 minutes is 5 hours 30 west, with one sign for both parts.
  EXPECT_EQ(OffsetText(minutes{-330}), "-05:30");
  EXPECT_EQ(DateOf(MakeDateTime(2024, 2, 29, 23, 59, 59)), TDate{year{2024} / 2 / 29});
}

}  // namespace
