#include "DbValue.h"

#include "DbError.h"

#include <gtest/gtest.h>

#include <limits>

// Exact numbers read as amounts: every scale Firebird can hand back, and values at and beyond the
// edge of the amount's range, which must fail instead of wrapping around.
TEST(DbValue, DecimalAsCurrency) {
  constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
  struct TCase { const char* Name; TDbDecimal In; const char* Want; };
  const TCase cases[] = {
      {"integer", {42, 0}, "42"},
      {"two decimals", {-123456, 2}, "-1234.56"},
      {"four decimals", {Max, 4}, "922337203685477.5807"},
      {"eight decimals, half to even down", {125000, 8}, "0.0012"},
      {"eight decimals, half to even up", {135000, 8}, "0.0014"},
      {"largest whole amount", {922337203685477, 0}, "922337203685477"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(DbConvert::ToCurrency(c.In, "N").ToString(4), Currency::Parse(c.Want).ToString(4));
  }

  const TDbDecimal outOfRange[] = {{922337203685478, 0}, {-922337203685478, 0}, {Max, 0}, {Max / 10, 2}};
  for (const TDbDecimal& d : outOfRange) {
    SCOPED_TRACE(d.ToText());
    EXPECT_THROW(DbConvert::ToCurrency(d, "N"), ECurrencyOverflow);
  }
}
