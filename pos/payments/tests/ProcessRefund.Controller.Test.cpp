/*
 * Checks the refund arithmetic and input rules of TProcessRefundController without a window or
 * database. Each test builds a controller from a bill amount, a bill discount, a list of lines and
 * the payment methods, then changes ticks, quantities, the method or the amount and reads back the
 * lines and totals. Refund money is negative throughout, while the discount share is positive
 * because it makes the refund smaller. The controller keeps its state between calls, so the order
 * of the steps in a test matters.
 */
#include "ProcessRefund.Controller.h"

#include <gtest/gtest.h>

namespace {

// The final price covers the whole quantity: "2" at "20" refunds 10.00 for each piece. maxRefund
// is given apart from the quantity so that a line can stand for one that earlier refunds have
// partly or wholly used up.
TRefundLine Line(const char* item, const char* qty, const char* finalPrice, int maxRefund) {
  TRefundLine line;
  line.ItemCode = item;
  line.Qty = Currency::Parse(qty);
  line.FinalPrice = Currency::Parse(finalPrice);
  line.UnitPrice = line.FinalPrice;
  line.MaxRefundQty = maxRefund;
  return line;
}

const TRefundMethod Card{.Code = "CARD", .Description = "Card", .CurrencyCode = "MYR", .Rounding = false,
                         .SellingRate = Currency(1)};
// The empty rate is deliberate: the rate text of this method is checked further down.
const TRefundMethod Cash{.Code = "CASH", .Description = "Cash", .CurrencyCode = "MYR", .Rounding = true, .SellingRate = {}};

std::string Money(Currency value) { return value.ToString(2); }

TEST(ProcessRefundControllerTest, TotalsShareTheBillDiscountAndRoundForTheMethod) {
  struct TCase {
    const char* Name;
    const char* BillAmount;
    const char* FinalPrice;  // of a line of 2
    int RefundQty;
    TRefundMethod Method;
    const char* Subtotal;
    const char* Discount;
    const char* Rounding;
    const char* Total;
  };
  // The share is the bill discount in proportion to the refunded part of the bill: 10 * 20 / 100 =
  // 2.00, so -20.00 becomes -18.00. For one of two pieces at 20.14 the subtotal is -10.07 and the
  // share 1.007, kept as 1.01. That leaves -9.06, which cash moves to -9.05 with a rounding of
  // 0.01. A bill amount of 0 would make the proportion a division by zero.
  const TCase cases[] = {
      {"the whole line", "100", "20", 2, Card, "-20.00", "2.00", "0.00", "-18.00"},
      {"half of it", "100", "20", 1, Card, "-10.00", "1.00", "0.00", "-9.00"},
      {"cash rounds to 0.05", "100", "20.14", 1, Cash, "-10.07", "1.01", "0.01", "-9.05"},
      {"card leaves the cents", "100", "20.14", 1, Card, "-10.07", "1.01", "0.00", "-9.06"},
      {"a bill of amount 0 shares no discount", "0", "20", 2, Card, "-20.00", "0.00", "0.00", "-20.00"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TProcessRefundController refund(Currency::Parse(c.BillAmount), Currency(10), {Line("A", "2", c.FinalPrice, 2)},
                                    {c.Method});
    refund.SetRefundQty(0, c.RefundQty);
    const TRefundTotals& totals = refund.Totals();
    EXPECT_EQ(totals.ItemsSelected, 1);
    EXPECT_EQ(Money(totals.Subtotal), c.Subtotal);
    EXPECT_EQ(Money(totals.DiscountShare), c.Discount);
    EXPECT_EQ(Money(totals.Rounding), c.Rounding);
    EXPECT_EQ(Money(totals.LocalTotal), c.Total);
    EXPECT_EQ(Money(refund.RefundAmount()), c.Total);
  }
}

TEST(ProcessRefundControllerTest, TicksAndQuantitiesFollowEachOther) {
  TProcessRefundController refund(Currency(100), Currency(), {Line("A", "3", "30", 3), Line("B", "2", "8", 1)}, {Card});
  EXPECT_FALSE(refund.Lines()[0].ItemTotalRefund);
  // Ticking a line that has no quantity yet gives it a quantity of 1, worth a third of the 30.00.
  refund.SetSelected(0, true);
  EXPECT_EQ(refund.Lines()[0].RefundQty, 1);
  EXPECT_EQ(Money(*refund.Lines()[0].ItemTotalRefund), "-10.00");
  refund.SetRefundQty(0, 9);  // beyond the bought quantity
  EXPECT_EQ(refund.Lines()[0].RefundQty, 3);
  refund.SetSelected(0, false);
  EXPECT_EQ(refund.Lines()[0].RefundQty, 3) << "unticking keeps the quantity";
  EXPECT_FALSE(refund.Lines()[0].ItemTotalRefund);
  EXPECT_EQ(refund.Totals().ItemsSelected, 0);
  // Asking for 2 is cut to the 1 that remains, and a quantity above zero also ticks the line.
  // Setting it to 0 below unticks it again.
  refund.SetRefundQty(1, 2);  // an earlier refund took one of the two back
  EXPECT_EQ(refund.Lines()[1].RefundQty, 1);
  EXPECT_TRUE(refund.Lines()[1].Selected);
  refund.SetRefundQty(1, 0);
  EXPECT_FALSE(refund.Lines()[1].Selected);
}

TEST(ProcessRefundControllerTest, ALineRefundedInFullCannotBeTicked) {
  // Nothing is left to refund, so the tick is ignored rather than kept with a quantity of 0.
  TProcessRefundController refund(Currency(100), Currency(), {Line("A", "1", "30", 0)}, {Card});
  refund.SetSelected(0, true);
  EXPECT_FALSE(refund.Lines()[0].Selected);
  EXPECT_EQ(refund.Totals().ItemsSelected, 0);
}

TEST(ProcessRefundControllerTest, TheAmountMayOnlyBeLoweredInSize) {
  TProcessRefundController refund(Currency(100), Currency(10), {Line("A", "2", "20", 2)}, {Card});
  refund.SetRefundQty(0, 2);
  struct TCase {
    const char* Name;
    const char* Typed;
    std::string Refusal;
    const char* Amount;
  };
  // The cases share one controller and run in order. The second one sets -18.00, which the two
  // refused amounts must leave in place. Exactly the total is accepted; one cent beyond it is not.
  const TCase cases[] = {
      {"part of the total", "-10", "", "-10.00"},
      {"the whole total", "-18", "", "-18.00"},
      {"positive", "5", "The value must be negative", "-18.00"},
      {"beyond the total", "-18.01", "The refund amount cannot be more than the total refund of 18.00.", "-18.00"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(refund.SetRefundAmount(Currency::Parse(c.Typed)), c.Refusal);
    EXPECT_EQ(Money(refund.RefundAmount()), c.Amount);
  }
}

TEST(ProcessRefundControllerTest, ARefundNeedsALineAndAReason) {
  TProcessRefundController refund(Currency(100), Currency(), {Line("A", "2", "20", 2)}, {Card, Cash});
  // The last reason in the list is the one that takes typed text.
  const int other = int(TProcessRefundController::Reasons().size()) - 1;
  // Reason 0 is a valid choice, so only the missing line can cause this refusal.
  EXPECT_EQ(refund.CheckRefund(0, ""), "Please select at least one item");
  refund.SetSelected(0, true);
  struct TCase {
    const char* Name;
    int Reason;
    const char* Other;
    std::string Refusal;
    std::string Stored;
  };
  // The typed text counts only for the last reason and is trimmed first, so blanks alone are
  // refused as empty. For a listed reason it is ignored and the list's own text is stored.
  const TCase cases[] = {{"no reason", -1, "", "Please select a refund reason", ""},
                         {"a listed reason", 1, "ignored", "", "Wrong Item"},
                         {"other without text", other, "   ", "Please enter the refund reason", ""},
                         {"other with text", other, " scratched ", "", "scratched"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(refund.CheckRefund(c.Reason, c.Other), c.Refusal);
    EXPECT_EQ(TProcessRefundController::ReasonText(c.Reason, c.Other), c.Stored);
  }
  EXPECT_EQ(refund.RateText(), "MYR @ 1.0000");
  refund.ChooseMethod(1);
  EXPECT_EQ(refund.RateText(), "MYR @ 1.0000") << "a method without a rate counts 1";
}

}  // namespace
