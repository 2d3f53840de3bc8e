/*
 * Pins down how display masks turn numbers, dates and field values into text. Each table pairs an
 * input and a mask with the exact wanted string.
 */
#include "GridFormat.h"

#include <gtest/gtest.h>

namespace {

// Semicolons split a mask into parts for positive, negative and zero values. The negative part
// supplies its own sign: -5 under ",0.00;(,0.00)" becomes (5.00), with no minus added.
TEST(GridFormat, NumberMasks) {
  struct TCase { const char* Value; const char* Mask; const char* Want; };
  const TCase cases[] = {
      {"1234.5", "#,##0.00", "1,234.50"},
      {"-1234.5", "#,##0.00", "-1,234.50"},
      {"1234567.891", ",0.00;-,0.00", "1,234,567.89"},
      {"-5", ",0.00;(,0.00)", "(5.00)"},
      {"0", ",0.00;(,0.00);Nil", "Nil"},
      {"0.005", "0.00", "0.01"},      // half away from zero
      {"-0.004", "0.00", "0.00"},     // no sign on a value that rounds to zero
      {"2.5", "0", "3"},
      {"1.2345", "0.0000", "1.2345"},
      {"1.5", "0.##", "1.5"},
      {"2", "0.##", "2"},
      {"12", "# records", "12 records"},
      {"0", "# Selected", "0 Selected"},
      {"7", "\"RM \"#,##0.00", "RM 7.00"},
      {"999.999", "#,##0.00", "1,000.00"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Value) + " " + c.Mask);
    EXPECT_EQ(FormatNumber(Currency::Parse(c.Value), c.Mask), c.Want);
  }
}

TEST(GridFormat, DateMasks) {
  // Day, month and minute have one digit, so padded and unpadded masks differ: dd gives 07 and d
  // gives 7. The hour 14 shows that hh counts 24 hours.
  const TDateTime at = MakeDateTime(2026, 3, 7, 14, 5, 9, 42);
  struct TCase { const char* Mask; const char* Want; };
  const TCase cases[] = {
      {"yyyy-mm-dd", "2026-03-07"},
      {"dd/mm/yyyy hh:nn", "07/03/2026 14:05"},
      {"dd/mm/yy hh:mm:ss", "07/03/26 14:05:09"},  // "mm" after the hour is minutes
      {"d/m/yyyy", "7/3/2026"},
      {"hh:nn:ss.zzz", "14:05:09.042"},
      {"'Day' dd", "Day 07"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mask);
    EXPECT_EQ(FormatDateTimeMask(at, c.Mask), c.Want);
  }
}

TEST(GridFormat, DisplayValueByType) {
  EXPECT_EQ(FormatDisplayValue(TFieldValue(), TFieldType::Currency, "#,##0.00"), "");
  // With an empty mask, currency is rounded to two decimals, while an integer gets no separators.
  EXPECT_EQ(FormatDisplayValue(Currency::Parse("3.456"), TFieldType::Currency, ""), "3.46");
  EXPECT_EQ(FormatDisplayValue(std::int64_t(1500), TFieldType::Integer, ""), "1500");
  EXPECT_EQ(FormatDisplayValue(std::int64_t(1500), TFieldType::Integer, "#,##0"), "1,500");
  EXPECT_EQ(FormatDisplayValue(2.25, TFieldType::Float, "0.0"), "2.3");
  EXPECT_EQ(FormatDisplayValue(1e30, TFieldType::Float, "0.00"), "1e+30");  // beyond money: as it stands
  EXPECT_EQ(FormatDisplayValue(MakeDateTime(2026, 1, 2, 3, 4, 5), TFieldType::DateTime, ""), "2026-01-02 03:04:05");
  // Text ignores the numeric mask and keeps its markup characters as they are.
  EXPECT_EQ(FormatDisplayValue(std::string("<b>x</b>"), TFieldType::String, "0.00"), "<b>x</b>");
}

}  // namespace
