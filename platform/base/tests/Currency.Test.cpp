/*
 * Pins down Currency as a whole number of ten-thousandths, so 12 has the raw value 120000. The
 * tests cover parsing, refusal of bad text, arithmetic with its limits, short text and rounding to
 * cents.
 */
#include "Currency.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

Currency C(const char* text) { return Currency::Parse(text); }

TEST(Currency, ParsesAndWritesWithPointWhateverTheLocale) {
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // may not exist; the point is that nothing depends on it
  struct TCase { const char* Name; const char* In; std::int64_t Raw; const char* Out; };
  const TCase cases[] = {
      {"whole", "12", 120000, "12.0000"},
      {"blanks around", "  1.5 ", 15000, "1.5000"},
      {"negative", "-0.0001", -1, "-0.0001"},
      {"plus and leading point", "+.25", 2500, "0.2500"},
      {"exponent", "1.5e3", 15000000, "1500.0000"},
      {"fifth decimal half to even down", "0.00005", 0, "0.0000"},
      {"fifth decimal half to even up", "0.00015", 2, "0.0002"},
      {"largest", "922337203685477.5807", INT64_MAX, "922337203685477.5807"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Currency v = C(c.In);
    EXPECT_EQ(v.Raw(), c.Raw);
    EXPECT_EQ(v.ToString(4), c.Out);
  }
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_ALL, "C");
}

TEST(Currency, RejectsTextThatIsNoNumber) {
  for (const char* text : {"", " ", "abc", "1,5", "1.2.3", "--1", "1e", "922337203685477.5808", "12x"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(C(text), EConvertError);
    // A value that is neither zero nor a default shows that a failed TryParse leaves its target
    // alone.
    Currency v = 7;
    EXPECT_FALSE(Currency::TryParse(text, v));
    EXPECT_EQ(v, Currency(7));
  }
}

TEST(Currency, ArithmeticRoundsProductsAndQuotientsHalfToEven) {
  EXPECT_EQ(C("1.0001") * C("0.5"), C("0.5000"));    // 0.50005 -> even
  EXPECT_EQ(C("1.0003") * C("0.5"), C("0.5002"));    // 0.50015 -> even
  EXPECT_EQ(C("10") / C("3"), C("3.3333"));
  EXPECT_EQ(C("-2") / C("3"), C("-0.6667"));
  // The raw values are 10^13 and 10^7; their product 10^20 is beyond 64 bits before it is scaled
  // back.
  EXPECT_EQ(C("1000000000") * C("1000"), C("1000000000000"));  // needs 128 bits inside
  EXPECT_THROW(C("1") / Currency(), std::domain_error);
  // The sum would be 922337203685478, just above the largest value, 922337203685477.5807.
  EXPECT_THROW(C("922337203685477") + C("1"), ECurrencyOverflow);
  EXPECT_THROW(C("922337203685477") * C("10"), ECurrencyOverflow);
}

TEST(Currency, ShortTextDropsTrailingZeros) {
  EXPECT_EQ(C("12.5000").ToString(), "12.5");
  EXPECT_EQ(C("3").ToString(), "3");
  EXPECT_EQ(C("-0.0001").ToString(), "-0.0001");
  EXPECT_EQ(C("1.235").ToString(2), "1.24");
  EXPECT_EQ(C("-1.235").ToString(2), "-1.24");
}

TEST(Currency, RoundingsToCents) {
  struct TCase { const char* In; const char* Cents; const char* CentsHalfEven; };
  // The expected cents are not those of exact decimal rounding: 1.005 gives 1.00 while 0.015 gives
  // 0.02. Switching either function to exact decimals would fail here. The two functions differ in
  // this table only for 0.025 and -0.005.
  const TCase cases[] = {
      {"1.005", "1.00", "1.00"},   {"1.015", "1.01", "1.01"},   {"0.015", "0.02", "0.02"},
      {"1.235", "1.24", "1.24"},   {"-1.235", "-1.24", "-1.24"}, {"0.025", "0.03", "0.02"},
      {"2.5049", "2.50", "2.50"},  {"0", "0", "0"},             {"-0.005", "-0.01", "0.00"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.In);
    EXPECT_EQ(RoundToCents(C(c.In)), C(c.Cents));
    EXPECT_EQ(RoundToCentsHalfEven(C(c.In)), C(c.CentsHalfEven));
  }
  EXPECT_EQ(RoundTo4Decimals(0.00005), Currency());
  EXPECT_EQ(RoundTo4Decimals(1.23456), C("1.2346"));
}

}  // namespace
