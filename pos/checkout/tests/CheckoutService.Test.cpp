/*
 * Checks the checkout service's price rules against amounts worked out by hand: discount texts,
 * bill and customer prices, tax rates, whole sales lines and cart rows. Most tests are tables
 * whose rows go through one service call, with Outcome turning the amount or the exception into
 * text so that one comparison covers both. The later tests fill an in-memory cart and check what
 * the service reads from its rows. Amounts have four decimals, and the expected values show which
 * steps round to cents and which do not.
 */
#include "CartDataset.h"
#include "CheckoutService.h"

#include <MemDataSet.h>

#include <gtest/gtest.h>

namespace {

// Parsing decimal text keeps values such as 1.005 exact, where a double literal would already be
// slightly off before the rounding under test.
Currency C(const char* text) { return Currency::Parse(text); }

class CheckoutServiceTest : public ::testing::Test {
protected:
  // The framework builds a new fixture for each test, so each one gets its own call to
  // NewCheckoutService.
  std::shared_ptr<ICheckoutService> Svc = NewCheckoutService();
};

// What a call gave: the amount as text with four decimals, or the kind of error.
template <class F> std::string Outcome(F&& call) {
  try {
    // Four decimals are printed even for whole amounts, so the tables must say "26.0000" and not
    // "26".
    return call().ToString(4);
  } catch (const ECheckoutError& e) {
    // The message is kept, so tables can tell one checkout error from another. Exceptions of other
    // types pass through and fail the test.
    return std::string("error: ") + e.what();
  } catch (const EConvertError&) {
    return "conversion error";
  } catch (const ECurrencyOverflow&) {
    return "overflow";
  }
}

// Parts apply from left to right, each to the result so far, and the end result is rounded to
// cents. 30 with "10%+1" gives 27 and then 26; 99.99 with "5%&5%" gives 94.9905, then 90.240975,
// which rounds to 90.24. "5&2%" on 10 takes 5 off first and then 2% of the remaining 5, giving
// 4.90.
TEST_F(CheckoutServiceTest, DiscountedValue) {
  struct TCase { const char* Name; const char* Value; const char* Disc; const char* Want; };
  // Ties go to the even cent: 1.005 becomes 1.00 but 0.015 becomes 0.02. The 90000000000000 row is
  // 9e17 in raw four-decimal units, so multiplying it by a raw percentage in 64 bits would
  // overflow although the result fits.
  const TCase cases[] = {
      {"empty text only rounds", "12.3456", "", "12.3500"},
      {"blank text only rounds", "12.3456", "   ", "12.3500"},
      {"classic rounding 1.005", "1.005", "", "1.0000"},
      {"classic rounding 0.015", "0.015", "", "0.0200"},
      {"compounding percentages", "99.99", "5%&5%", "90.2400"},
      {"percentage then amount", "30", "10%+1", "26.0000"},
      {"& equals +", "30", "10%&1", "26.0000"},
      {"blank separates", "30", "10% 1", "26.0000"},
      {"blanks around &", "30", "10%  &  1", "26.0000"},
      {"tab separates", "10", "10%\t5", "4.0000"},
      {"amount then percentage", "10", "5&2%", "4.9000"},
      {"fraction of a percent", "10", "12.5%", "8.7500"},
      {"repeating percent", "10", "33.3333%", "6.6700"},
      {"hundred percent", "10", "100%", "0.0000"},
      {"over a hundred percent goes negative", "10", "150%", "-5.0000"},
      {"negative percentage raises", "10", "-10%", "11.0000"},
      {"negative amount is a surcharge", "10", "-5", "15.0000"},
      {"zero", "10", "0", "10.0000"},
      {"quoted part", "10", "\"10%\"", "9.0000"},
      {"quoted part with blanks", "10", "\" 10% \"&1", "8.0000"},
      {"no 64-bit overflow in between", "90000000000000", "10%", "81000000000000.0000"},
      {"text part", "10", "abc", "conversion error"},
      {"trailing &", "10", "10%&", "conversion error"},
      {"leading + is a separator", "10", "+5", "conversion error"},
      {"blank before %", "10", "10 %", "conversion error"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Outcome([&] { return Svc->CalculateDiscountedValue(C(c.Value), c.Disc); }), c.Want);
  }
}

// Judges the text alone, without an amount. Empty and blank texts are valid and mean no discount.
// A separator at either end or a doubled "&" leaves an empty part and makes the text invalid,
// which is why "+5" fails while "-5" passes. The texts that give a conversion error in the table
// above are refused here too.
TEST_F(CheckoutServiceTest, DiscountValidity) {
  struct TCase { const char* Disc; bool Valid; };
  const TCase cases[] = {
      {"", true}, {"   ", true}, {"10%", true}, {"5", true}, {"10%+5", true}, {"5&2%", true},
      {"10% 5", true}, {"10% & 5", true}, {"-5", true}, {"2.50", true}, {"\"10%\"", true}, {" \"5\" + \"2%\" ", true},
      {"10 %", false}, {"+5", false}, {"10%&", false}, {"10%+", false}, {"&10%", false}, {"10%&&5", false},
      {"%", false}, {"abc", false}, {"10%%", false}, {"5x", false}, {"\"\"", false}, {"1.2.3", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Disc);
    EXPECT_EQ(Svc->IsValidDiscount(c.Disc), c.Valid);
  }
}

TEST_F(CheckoutServiceTest, BillAndCustomerPrices) {
  // Blanks around the text are ignored: 10% off 100 leaves 90.
  EXPECT_EQ(Svc->CalculateAmtAfterBillDisc(C("100"), " 10% "), C("90"));
  EXPECT_EQ(Svc->CalculateAmtAfterBillDisc(C("10"), "150%"), C("-5")) << "the screens cap a negative total";
  // The bill discount is the difference between the totals before and after it: 100 - 90.5 = 9.5.
  EXPECT_EQ(Svc->CalculateBillDiscAmt(C("100"), C("90.5")), C("9.5"));

  struct TCase { const char* Name; const char* StockValue; const char* Disc; const char* Want; };
  // Unlike the bill total above, a customer price stops at zero: 150% off 10 would be -5 and gives
  // 0.
  const TCase cases[] = {
      {"no discount", "10", "", "10.0000"},
      {"percentage", "10", "10%", "9.0000"},
      {"negative price becomes zero", "10", "150%", "0.0000"},
      {"surcharge", "10", "-5", "15.0000"},
      {"invalid text", "10", "10%&", "error: Invalid discount format"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCustPrice price;
    price.StockValue = C(c.StockValue);
    price.Disc = c.Disc;
    EXPECT_EQ(Outcome([&] { return Svc->CalculateCustUnitPrice(price); }), c.Want);
  }
  // CalculateDiscountedValue reports these same texts as a conversion error; the bill operation
  // reports them as a checkout error, so callers of the two must catch different types.
  for (const char* invalid : {"10%&", "abc", "+5"}) {
    SCOPED_TRACE(invalid);
    EXPECT_EQ(Outcome([&] { return Svc->CalculateAmtAfterBillDisc(C("100"), invalid); }),
              "error: Invalid discount format");
  }
}

// Exclusive tax takes each part from the result before it: 6% of 100 is 6, and 10% of that is
// 0.60. Inclusive tax takes out the share already in the price: 26 * 6 / 106 = 1.4717. With -100%
// the divisor 100 + rate becomes zero, which shows up as overflow. Only the operation with the
// flag drops a leading "E", whether the flag is on or off.
TEST_F(CheckoutServiceTest, TaxRates) {
  struct TCase { const char* Name; const char* Amount; const char* Rate; int Inclusive; const char* Want; };
  // Inclusive -1: the plain tax-exclusive operation; 0 and 1: the inclusive-flag operation.
  const TCase cases[] = {
      {"exclusive", "26", "6%", -1, "1.5600"},
      {"parts apply to the result before", "100", "6%&10%", -1, "0.6000"},
      {"fixed amount replaces", "100", "5", -1, "5.0000"},
      {"four decimals kept", "10", "12.345%", -1, "1.2345"},
      {"empty rate", "100", "", -1, "0.0000"},
      {"blank rate is no tax", "100", "   ", -1, "0.0000"},
      {"plain operation keeps the E", "100", "E6%", -1, "error: Formatting error \"E6%\""},
      {"empty part", "100", "6%&", -1, "error: Formatting error \"6%&\""},
      {"text", "100", "abc", -1, "error: Formatting error \"abc\""},
      {"inclusive 26.00", "26", "6%", 1, "1.4717"},
      {"inclusive 10.00", "10", "6%", 1, "0.5660"},
      {"flag off is exclusive", "26", "6%", 0, "1.5600"},
      {"E dropped, inclusive", "26", "E6%", 1, "1.4717"},
      {"E dropped, exclusive", "26", "E6%", 0, "1.5600"},
      {"only the first inclusive part counts", "26", "6%&10%", 1, "1.4717"},
      {"+ splits inclusive rates", "26", "6%+10%", 1, "1.4717"},
      {"inclusive fixed amount", "26", "2", 1, "2.0000"},
      {"empty after the E", "26", "E", 1, "0.0000"},
      {"empty inclusive rate", "26", "", 1, "0.0000"},
      {"blank inclusive rate is no tax", "26", "  ", 1, "0.0000"},
      {"blanks do not split inclusive rates", "26", "6% 5", 1, "error: Formatting error \"6% 5\""},
      {"unreadable inclusive rate", "26", "x%", 1, "error: Formatting error \"x%\""},
      {"lower-case e is not the marker", "26", "e6%", 0, "error: Formatting error \"e6%\""},
      {"inclusive -100% divides by zero", "26", "-100%", 1, "overflow"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Outcome([&] {
                // The flag operation also gets an amount of 3. With the flag off, 26 at 6% still
                // gives 1.56 as in the plain operation, so that argument must not scale the tax.
                return c.Inclusive < 0 ? Svc->CalculateTaxAmt(C(c.Amount), c.Rate)
                                       : Svc->CalculateTaxAmt(C(c.Amount), C("3"), c.Rate, c.Inclusive == 1);
              }),
              c.Want);
  }
  // Removes one capital "E" from the very start and nothing else: "EE" keeps its second letter,
  // and a leading blank keeps the marker in place.
  EXPECT_EQ(Svc->AsCalcRate("E6%"), "6%");
  EXPECT_EQ(Svc->AsCalcRate("EE"), "E");
  EXPECT_EQ(Svc->AsCalcRate(" E6%"), " E6%");
  EXPECT_EQ(Svc->AsCalcRate(""), "");
}

// Sets only the inputs of a calculation. The exempt flag and the stored totals keep their
// defaults.
TSalesItems Line(const char* price, const char* qty, const char* disc, const char* rate, bool inclusive) {
  TSalesItems item;
  item.UnitPrice = C(price);
  item.Qty = C(qty);
  item.Disc = disc;
  item.TaxRate = rate;
  item.TaxInclusive = inclusive;
  return item;
}

TEST_F(CheckoutServiceTest, LineAmounts) {
  // 10 * 3 = 30, less 10% is 27, less 1 is 26, so the discount is 4 and 6% tax on 26 is 1.56. Net
  // equals the discounted price, as the tax comes on top.
  const TSalesItems exclusive = Line("10", "3", "10%+1", "6%", false);
  EXPECT_EQ(Svc->CalculateLineAmt(exclusive), C("30"));
  EXPECT_EQ(Svc->CalculateLineDiscPrice(exclusive), C("26"));
  EXPECT_EQ(Svc->CalculateLineDiscAmt(exclusive), C("4"));
  EXPECT_EQ(Svc->CalculateTaxAmt(exclusive), C("1.56"));
  EXPECT_EQ(Svc->CalculateNetExcludeTax(exclusive), C("26"));

  // The tax inside 26 is 1.4717, rounded to 1.47 for a line, which leaves 26 - 1.47 = 24.53 as
  // net.
  const TSalesItems inclusive = Line("10", "3", "10%+1", "6%", true);
  EXPECT_EQ(Svc->CalculateTaxAmt(inclusive), C("1.47"));
  EXPECT_EQ(Svc->CalculateNetExcludeTax(inclusive), C("24.53"));

  // 1.2345 * 0.5 is 0.61725, a tie at the fifth decimal that goes to the even 0.6172. The line
  // amount keeps four decimals, and only the discounted price below rounds to cents.
  EXPECT_EQ(Svc->CalculateLineAmt(Line("1.2345", "0.5", "", "", false)), C("0.6172")) << "halves to even";
  EXPECT_EQ(Svc->CalculateLineDiscPrice(Line("1.2345", "0.5", "", "", false)), C("0.62"));
  // The line amount is 3.7035 and the discounted price rounds to 3.70. The 0.0035 between them
  // must not show up as a discount.
  EXPECT_EQ(Svc->CalculateLineDiscAmt(Line("1.2345", "3", "0", "", false)), C("0")) << "a zero discount";
  EXPECT_EQ(Svc->CalculateLineDiscAmt(Line("1.2345", "3", "", "", false)), C("0"));
  // 6% of 10.05 is 0.603. The line operation rounds it to cents, while the rate operations tested
  // above keep four decimals.
  EXPECT_EQ(Svc->CalculateTaxAmt(Line("10.05", "1", "", "6%", false)), C("0.60")) << "tax rounded to cents";

  TSalesItems withTotals = exclusive;
  withTotals.DiscountedPrice = C("26");
  withTotals.TaxAmt = C("1.56");
  // A tax of 9 on the exempted side must stay out of the total: 26 + 1.56 = 27.56.
  withTotals.Exempted_TaxAmt = C("9");
  EXPECT_EQ(Svc->CalculateFinalPrice(withTotals), C("27.56"));

  // The unary plus turns each lambda into a plain function pointer. Without it the four would have
  // different types and could not share one braced list. Even the tax and net calls must report
  // the bad discount, because both build on the discounted price.
  for (auto call : {+[](const ICheckoutService& s, const TSalesItems& i) { return s.CalculateLineDiscPrice(i); },
                    +[](const ICheckoutService& s, const TSalesItems& i) { return s.CalculateLineDiscAmt(i); },
                    +[](const ICheckoutService& s, const TSalesItems& i) { return s.CalculateTaxAmt(i); },
                    +[](const ICheckoutService& s, const TSalesItems& i) { return s.CalculateNetExcludeTax(i); }})
    EXPECT_EQ(Outcome([&] { return call(*Svc, Line("10", "1", "10%&", "6%", true)); }), "error: Invalid discount format");
}

// One cart row through CalculateItemDetails: the worked example, tax-exclusive, inclusive and exempt.
TEST_F(CheckoutServiceTest, ItemDetailsOfCartRows) {
  TMemDataSet cart;
  CreateCartDataset(cart);
  // The rows below rely on the cart's field layout, so a changed field count stops the test at
  // once.
  ASSERT_EQ(cart.FieldCount(), 34);

  struct TCase { const char* Name; bool Inclusive; bool Exempt; const char* DiscAmt; const char* TaxAmt; const char* ExemptedTaxAmt; const char* Discounted; const char* Final; };
  // Inclusive: net 24.53 plus tax 1.47 gives back 26. Exempt: the tax is worked out on top, 6% of
  // 26 = 1.56, and recorded as exempted, but the customer pays 26.
  const TCase cases[] = {
      {"exclusive", false, false, "4", "1.56", "0", "26", "27.56"},
      {"inclusive", true, false, "4", "1.47", "0", "24.53", "26"},
      {"exempt ignores the inclusive flag", true, true, "4", "0", "1.56", "26", "26"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Leaves one row per case, so the row posted below is the current one that the service reads.
    cart.EmptyDataSet();
    cart.Append();
    cart.FieldByName("CODE").SetAsString("A100");
    cart.FieldByName("REF_PRICE").SetAsCurrency(C("10"));
    cart.FieldByName("QTY").SetAsCurrency(C("3"));
    cart.FieldByName("DISCOUNT").SetAsString("10%+1");
    cart.FieldByName("TAX").SetAsString("6%");
    // The exempt rate carries the "E" marker, so the exempt case also proves that it is dropped
    // before the rate is read.
    cart.FieldByName("EXEMPTED_TAX").SetAsString("E6%");
    cart.FieldByName("TAX_INCLUSIVE").SetAsBoolean(c.Inclusive);
    cart.FieldByName("IS_TAX_EXEMPTION").SetAsBoolean(c.Exempt);
    cart.Post();
    const TSalesItems item = Svc->CalculateItemDetails(cart);
    EXPECT_EQ(item.ItemCode, "A100");
    EXPECT_EQ(item.DiscAmt, C(c.DiscAmt));
    EXPECT_EQ(item.TaxAmt, C(c.TaxAmt));
    EXPECT_EQ(item.Exempted_TaxAmt, C(c.ExemptedTaxAmt));
    EXPECT_EQ(item.DiscountedPrice, C(c.Discounted));
    EXPECT_EQ(item.FinalPrice, C(c.Final));
    EXPECT_TRUE(cart.FieldByName("NET_PRICE").IsNull()) << "the row is not changed";
  }

  cart.EmptyDataSet();
  cart.Append();
  cart.Post();  // every field null
  // Null fields count as zero, empty or false, so an unfilled row gives a zero price and no
  // exception.
  const TSalesItems empty = Svc->CalculateItemDetails(cart);
  EXPECT_EQ(empty.FinalPrice, Currency());
  // Changes only the discount of that same row. The bad text must throw even though price and
  // quantity are still null.
  cart.Edit();
  cart.FieldByName("DISCOUNT").SetAsString("5&");
  cart.Post();
  EXPECT_THROW(Svc->CalculateItemDetails(cart), ECheckoutError);
}

TEST_F(CheckoutServiceTest, CartRowsToSalesLines) {
  TMemDataSet cart;
  CreateCartDataset(cart);
  auto add = [&](const char* code, const char* uom, const char* price, bool promotion) {
    cart.Append();
    cart.FieldByName("CODE").SetAsString(code);
    cart.FieldByName("UOM").SetAsString(uom);
    cart.FieldByName("REF_PRICE").SetAsCurrency(C(price));
    // Every row carries this price, so only the promotion flag can decide whether it is used. Rows
    // without a promotion leave the flag null, not false.
    cart.FieldByName("PROMOTION_ORIGINAL_PRICE").SetAsCurrency(C("5"));
    if (promotion) cart.FieldByName("IS_PROMOTION").SetAsBoolean(true);
    cart.FieldByName("QTY").SetAsCurrency(C("2"));
    // Does not match what price, quantity and tax would give, so finding 7.77 in a line proves
    // that the stored net price is taken over and not worked out again.
    cart.FieldByName("NET_PRICE").SetAsCurrency(C("7.77"));
    cart.FieldByName("TAX").SetAsString("6%");
    cart.Post();
  };
  add(" a100 ", "pcs", "4", false);
  // This code is not in the item table. Its line is still produced, with a rate of 1 and an empty
  // tariff.
  add("GONE", "PCS", "3", false);
  add("A100", "PCS", "2", true);

  TItemsByCode items;
  TItem item;
  item.Rate = C("12");
  item.Tariff = "T1";
  item.IRBM_Classification = "022";
  // The key is the trimmed, upper-cased code and unit joined by "|", which both "A100" rows must
  // reach despite their different spelling.
  items.emplace("A100|PCS", item);

  const std::vector<TSalesItems> lines = Svc->MapCdsToRecordItem(77, cart, items);
  ASSERT_EQ(lines.size(), 3u);
  // The mapping walks the cart itself and leaves it past the last row, so a caller that needs a
  // current row must position it again.
  EXPECT_TRUE(cart.Eof());
  // Sequence numbers go up in steps of 1000 in cart order, and the unknown item takes its number
  // too.
  EXPECT_EQ(lines[0].Seq, 1000);
  EXPECT_EQ(lines[1].Seq, 2000);
  EXPECT_EQ(lines[2].Seq, 3000);
  EXPECT_EQ(lines[0].SalesId, 77);
  // Only the lookup key is trimmed and upper-cased; the line keeps the code as it was entered.
  EXPECT_EQ(lines[0].ItemCode, " a100 ");
  EXPECT_EQ(lines[0].UomRate, C("12")) << "found under the trimmed, upper-cased key";
  EXPECT_EQ(lines[0].Tariff, "T1");
  EXPECT_EQ(lines[0].OriginalPrice, C("4"));
  EXPECT_EQ(lines[1].UomRate, C("1"));
  EXPECT_EQ(lines[1].Tariff, "");
  EXPECT_EQ(lines[2].OriginalPrice, C("5")) << "a promoted row keeps its price before the promotion";
  EXPECT_EQ(lines[2].FinalPrice, C("7.77"));
  EXPECT_EQ(lines[2].TaxRate, "6%");
  EXPECT_FALSE(lines[2].IsTaxExempt);
}

TEST_F(CheckoutServiceTest, CartItemKey) {
  // Code and unit are trimmed and upper-cased, then the two flags follow as 1 or 0 in argument
  // order. Rows that differ in a flag therefore get different keys.
  EXPECT_EQ(Svc->BuildCartItemKey(" a100 ", "pcs", true, false), "A100|PCS|1|0");
  EXPECT_EQ(Svc->BuildCartItemKey("a100", " pcs", false, true), "A100|PCS|0|1");
}

}  // namespace
