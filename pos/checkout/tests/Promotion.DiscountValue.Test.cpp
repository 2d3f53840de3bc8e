/*
 * Checks how the text of a promotion discount becomes either an amount or a percentage, with the
 * other one zero. Malformed and negative texts must throw with the original text, spaces included,
 * in the message.
 */
#include "Promotion.DiscountValue.h"

#include <gtest/gtest.h>

namespace {

TEST(PromotionDiscountValue, ReadsAmountsAndPercentages) {
  struct TCase { const char* Text; const char* Amount; const char* Percent; };
  const TCase cases[] = {
      {"12.50", "12.5", "0"}, {" 12.5 % ", "0", "12.5"}, {"150%", "0", "150"}, {"", "0", "0"},
      {"   ", "0", "0"},     {"0%", "0", "0"},           {"0", "0", "0"},      {"5", "5", "0"},
      {"1.23456", "1.2346", "0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // Both start with values that no case expects, so a result of zero shows that the function
    // really wrote it.
    Currency amount = Currency(7);
    Currency percent = Currency(9);
    ParsePromotionDiscount(c.Text, "P1", amount, percent);
    EXPECT_EQ(amount, Currency::Parse(c.Amount));
    EXPECT_EQ(percent, Currency::Parse(c.Percent));
  }
}

TEST(PromotionDiscountValue, RefusesMalformedAndNegativeValues) {
  struct TCase { const char* Text; const char* Message; };
  const TCase cases[] = {
      {"%", "Invalid DISCVALUE \"%\" for promotion P1."},
      {"10%%", "Invalid DISCVALUE \"10%%\" for promotion P1."},
      {"1%0", "Invalid DISCVALUE \"1%0\" for promotion P1."},
      {"abc", "Invalid DISCVALUE \"abc\" for promotion P1."},
      {"1,000", "Invalid DISCVALUE \"1,000\" for promotion P1."},
      {"-5", "Negative DISCVALUE \"-5\" for promotion P1."},
      {" -5% ", "Negative DISCVALUE \" -5% \" for promotion P1."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    Currency amount = Currency(7);
    Currency percent = Currency(9);
    try {
      ParsePromotionDiscount(c.Text, "P1", amount, percent);
      ADD_FAILURE() << "accepted";
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
    // The outputs are zeroed on failure too, so a caller that catches the error is not left with 7
    // and 9.
    EXPECT_EQ(amount, Currency());
    EXPECT_EQ(percent, Currency());
  }
}

}  // namespace
