/*
 * These checks cover how search text is read: as an EAN-13 barcode, as a number, or as a scale
 * label that holds an item code and a scale value. Numbers and scale values end in the Currency
 * type, so rounding is checked there in decimal and not through a double. The weight label carries
 * the same kind of check digit as the barcodes.
 */
#include "SearchText.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

// Check digits computed by python3-stdnum, independent of our code:
//   python3 -c "from stdnum import ean; import random; random.seed(17);
//     [print(b + ean.calc_check_digit(b)) for b in
//      (''.join(random.choice('0123456789') for _ in range(12)) for _ in range(12))]"
const char* const StdnumCodes[] = {
    "8645428410363", "6485628023282", "8358114618799", "2685065905071", "5906318338505", "4143988824452",
    "5251994500501", "7470344170999", "8267962342131", "0845502614467", "7181833849240", "0796738687179",
};

TEST(SearchTextTest, Ean13AcceptsValidCodesAndRejectsEveryOneDigitChange) {
  std::vector<std::string> codes = {"4006381333931", "5901234123457"};  // the GS1 examples
  codes.insert(codes.end(), std::begin(StdnumCodes), std::end(StdnumCodes));
  for (const std::string& code : codes) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(IsValidEAN13(code));
    // Digits weigh 1 and 3 in turn, and neither a change of 1 to 9 nor three times it is a
    // multiple of 10, so one changed digit is bound to spoil the check. For 4006381333931 the
    // first twelve sum to 89, and the last digit 1 completes 90.
    for (std::size_t i = 0; i < code.size(); ++i)
      for (char d = '0'; d <= '9'; ++d) {
        if (d == code[i]) continue;
        std::string changed = code;
        changed[i] = d;
        EXPECT_FALSE(IsValidEAN13(changed)) << changed;
      }
  }
  // Wrong lengths, a letter in the last place or inside, and a leading blank, which is not trimmed
  // here.
  for (const char* bad : {"", "400638133393", "40063813339310", "400638133393A", "40063813A3931", " 4006381333931"})
    EXPECT_FALSE(IsValidEAN13(bad)) << bad;
}

TEST(SearchTextTest, NumbersAreSignDigitsAndOnePointWhateverTheLocale) {
  struct TCase {
    const char* In;
    const char* Want;  // nullptr: not a number
  };
  const TCase cases[] = {
      {"5", "5"},        {"-5", "-5"},        {"+2.5", "2.5"},   {"12.", "12"},        {".5", "0.5"},
      {"0.00005", "0.0001"}, {"-0.00005", "-0.0001"}, {"1.23456", "1.2346"}, {"", nullptr}, {"-", nullptr},
      {".", nullptr},    {"1.2.3", nullptr},  {"1,5", nullptr},  {" 5", nullptr},      {"1e3", nullptr},
      {"5*", nullptr},   {"--5", nullptr},    {"99999999999999999999", nullptr},
  };
  const char* saved = std::setlocale(LC_NUMERIC, nullptr);
  // The text behind the pointer from setlocale may change with the next call, so the name is
  // copied before the locale is switched.
  const std::string restore = saved ? saved : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a comma locale when installed; the result must not change
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.In);
    const std::optional<Currency> value = ParseSearchNumber(c.In);
    if (!c.Want) {
      EXPECT_FALSE(value.has_value());
    } else {
      ASSERT_TRUE(value.has_value());
      EXPECT_EQ(value->ToString(), c.Want);
    }
  }
  // The locale belongs to the whole process, so later tests would inherit it.
  std::setlocale(LC_NUMERIC, restore.c_str());
}

TEST(SearchTextTest, RoundingIsHalfAwayFromZeroInTheMoneyType) {
  EXPECT_EQ(RoundHalfAway(Currency::Parse("1.0005"), 3).ToString(), "1.001");
  EXPECT_EQ(RoundHalfAway(Currency::Parse("-1.0005"), 3).ToString(), "-1.001");
  EXPECT_EQ(RoundHalfAway(Currency::Parse("1.005"), 2).ToString(), "1.01");  // 1.00 through a double
  EXPECT_EQ(RoundHalfAway(Currency::Parse("2.5"), 0).ToString(), "3");
  EXPECT_EQ(RoundHalfAway(Currency::Parse("0.0004"), 3).ToString(), "0");
}

TEST(SearchTextTest, WeightLabels) {
  TWeightSettings s;
  s.Enable = true;
  s.CheckDigit = true;
  s.Prefix = "20";
  s.ItemStart = 3;
  s.ItemEnd = 7;
  s.ScaleStart = 8;
  s.ScaleEnd = 12;
  s.ScaleDecimal = 3;

  // Positions count from 1 and include both ends: 3 to 7 is 12345, and 8 to 12 is 01234, read as
  // 1234 with 3 decimals, so 1.234. The item barcode keeps the prefix 20, and the blanks around
  // the code are trimmed.
  const std::optional<TWeightLabel> label = ParseWeightBarcode(" 2012345012349 ", s);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->ItemBarcode, "2012345");
  EXPECT_EQ(label->ScaleValue(3).ToString(), "1.234");
  EXPECT_EQ(label->ScaleValue(2).ToString(), "1.23");
  EXPECT_EQ(label->ScaleValue(0).ToString(), "1");

  EXPECT_FALSE(ParseWeightBarcode("2012345012340", s)) << "wrong check digit";
  EXPECT_FALSE(ParseWeightBarcode("201234501234", s)) << "12 characters never pass the check digit";
  // 6 is the right check digit here, so the prefix alone causes the refusal.
  EXPECT_FALSE(ParseWeightBarcode("2112345012346", s)) << "other prefix";
  s.CheckDigit = false;
  EXPECT_TRUE(ParseWeightBarcode("201234501234", s));
  EXPECT_FALSE(ParseWeightBarcode("2012345-1234", s)) << "a sign is not a whole number";
  EXPECT_FALSE(ParseWeightBarcode("2012345", s)) << "no scale part";
  s.Enable = false;
  // The same code gave a label at the start of the test; Enable alone turns it away.
  EXPECT_FALSE(ParseWeightBarcode("2012345012349", s));

  // Any number of decimals is rounded exactly: 0.0000015 to 0, 1.25 to 1.3.
  TWeightLabel fine{"20", 15, 7};
  EXPECT_EQ(fine.ScaleValue(4).ToString(), "0");
  fine.ScaleNumber = 1250000;
  fine.ScaleDecimal = 6;
  EXPECT_EQ(fine.ScaleValue(1).ToString(), "1.3");
}

}  // namespace
