/*
 * Runs FormatNumber over a table of formats covering grouping, optional digits, literal text and
 * separate sections for negative and zero values.
 */
#include "DisplayFormat.h"

#include <gtest/gtest.h>

TEST(DisplayFormat, FormatsNumbers) {
  struct TCase {
    const char* Format;
    double Value;
    const char* Want;
  };
  // Halves round away from zero: 2.5 with "0" gives 3, where rounding to even would give 2.
  const TCase cases[] = {
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0.00", -1234.5, "-1,234.50"},
      {"#,##0.00", 0, "0.00"},
      {"#,##0.00", 0.005, "0.01"},
      {",0.00;(,0.00)", -5, "(5.00)"},
      {",0.00;(,0.00)", 12345.678, "12,345.68"},
      {",0.00;(,0.00);-", 0, "-"},
      {"0.###", 2.5, "2.5"},
      {"0", 2.5, "3"},
      {"RM #,##0.00", 10, "RM 10.00"},
      {"", 3.25, "3.25"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Format) + " " + std::to_string(c.Value));
    EXPECT_EQ(FormatNumber(c.Format, c.Value), c.Want);
  }
}
