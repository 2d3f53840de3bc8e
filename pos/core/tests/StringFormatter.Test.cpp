#include "StringFormatter.h"

#include <MemDataSet.h>

#include <gtest/gtest.h>

#include <clocale>

namespace {

Currency C(const char* text) { return Currency::Parse(text); }

TEST(StringFormatter, FormatsMoneyWithAndWithoutSymbol) {
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // may not exist; nothing may depend on it
  struct TCase { const char* Name; const char* Amount; const char* Symbol; const char* Want; };
  const TCase cases[] = {
      {"grouped", "1234.5", "", "1,234.50"},
      {"millions", "-1234567.891", "", "-1,234,567.89"},
      {"half away from zero", "1.005", "", "1.01"},
      {"no minus for what shows as zero", "-0.001", "", "0.00"},
      {"small", "999.994", "", "999.99"},
      {"symbol positive", "1234.5", "RM", "+RM 1,234.50"},
      {"symbol negative", "-2", "RM", "-RM 2.00"},
      {"symbol zero", "0", "RM", "+RM 0.00"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FormatCurrencyValue(C(c.Amount), c.Symbol), c.Want);
  }
  std::setlocale(LC_ALL, "C");

  std::string text;
  FormatFieldCurrency(std::nullopt, text, "RM");
  EXPECT_EQ(text, "RM 0.00");
  FormatFieldCurrency(std::nullopt, text, "");
  EXPECT_EQ(text, "0.00");
  FormatFieldCurrency(Currency{}, text, "RM");
  EXPECT_EQ(text, "+RM 0.00");

  TMemDataSet ds;
  ds.AddFieldDef("AMOUNT", TFieldType::Currency);
  ds.CreateDataSet();
  ds.AppendRecord({TFieldValue{}});
  FormatFieldCurrency(ds.FieldByName("AMOUNT"), text, "RM");
  EXPECT_EQ(text, "RM 0.00");
  ds.AppendRecord({C("-1234.5")});
  FormatFieldCurrency(ds.FieldByName("AMOUNT"), text, "");
  EXPECT_EQ(text, "-1,234.50");
}

TEST(StringFormatter, ParsesMoneyTextAndBuildsMasks) {
  EXPECT_EQ(ParseCurrency("1,234.50"), C("1234.5"));
  EXPECT_EQ(ParseCurrency(" -1,000 "), C("-1000"));
  for (const char* bad : {"", "abc", "1.2.3", ","}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParseCurrency(bad), EConvertError);
    EXPECT_EQ(ParseCurrencyDef(bad), Currency{});
  }
  EXPECT_EQ(ParseCurrencyDef("12,3.4"), C("123.4"));

  EXPECT_EQ(BuildDecimalMask(0), "0");
  EXPECT_EQ(BuildDecimalMask(-1), "0");
  EXPECT_EQ(BuildDecimalMask(2), "0.00");
  EXPECT_EQ(BuildDecimalMask(4), "0.0000");
}

}  // namespace
