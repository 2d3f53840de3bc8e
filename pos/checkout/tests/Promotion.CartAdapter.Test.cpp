/*
 * Checks how promotion results are written into cart rows: header rows, split and merged item
 * rows, prices, discounts, group numbers and row ids. Most tests fill Cart with AddRow, hand Apply
 * a ready-made engine answer built by Candidate, and compare the whole cart through ExpectRows. A
 * fake engine stores the units it was given in Units, so the step from rows to units can be
 * checked as well. One test runs the real engine twice to show that a second run changes nothing.
 * The header's item code and tax come from static session settings, which the fixture sets before
 * each test and clears afterwards.
 */
#include "Promotion.CartAdapter.h"

#include "CartTestSupport.h"
#include "Promotion.TestRules.h"

#include <AppSession.h>
#include <DataSetObserver.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using carttest::AddRow;
using carttest::TRow;

Currency Money(const char* text) { return Currency::Parse(text); }

// Builds one engine answer by hand. The amounts run parallel to the discounted unit ids, and
// DiscountAmount is their sum, so {"68", "68", "68"} gives 204. A bundle passes no amounts and
// gives a header price with zeroPrices instead. A unit id such as "1#3" means the third unit of
// row 1.
TPromotionCandidate Candidate(std::string id, TPromotionKind kind, std::string code, std::vector<std::string> used,
                              std::vector<std::string> discounted, std::vector<const char*> amounts,
                              bool createsHeader, const char* headerPrice = "0", bool zeroPrices = false) {
  TPromotionCandidate c;
  c.Id = std::move(id);
  c.PromotionKind = kind;
  c.PromotionCode = code;
  c.PromotionDescription = code + " promotion";
  c.UsedUnitIds = std::move(used);
  c.DiscountedUnitIds = std::move(discounted);
  for (const char* amount : amounts) {
    c.UnitDiscountAmounts.push_back(Money(amount));
    c.DiscountAmount += Money(amount);
  }
  c.CreatesHeader = createsHeader;
  c.HeaderPrice = Money(headerPrice);
  c.ZeroPricesOnChildren = zeroPrices;
  return c;
}

// What one cart row holds, in the fields the adapter owns or writes.
struct TWant {
  std::string Code;
  std::string Qty;
  std::string RefPrice;
  std::string Discount;  // "" for null
  bool IsPromotion = false;
  bool IsHeader = false;
  std::int64_t GroupId = 0;  // 0 for null
};

class CartAdapterTest : public testing::Test {
protected:
  // The session settings are static and outlive a test, so they are set here and cleared in
  // TearDown. Otherwise a test that changes DefaultTax would affect the next one.
  void SetUp() override {
    CreateCartDataset(Cart);
    TAppSession::PromoItemCode = "PROMO";
    // The lowest byte of the tax type is 1, a taxable kind, so a header that falls back to this
    // tax shows 6% in TAX and leaves EXEMPTED_TAX empty.
    TAppSession::DefaultTax = TSalesTax{"SR", "Standard", "6%", 0x40000001, false};
  }
  void TearDown() override {
    TAppSession::PromoItemCode.clear();
    TAppSession::DefaultTax = {};
  }

  // Applies with the given engine answer (any rule list that is not empty makes the engine run).
  void Apply(std::vector<TPromotionCandidate> answer, bool withRules = true) {
    // The fake ignores rules and price tag and returns a copy of the prepared answer. Units is
    // written only when the engine is really called, so it otherwise keeps its previous content.
    TPromotionCartAdapter adapter([this, answer](const std::vector<TPromotion>&, const std::vector<TPromotionCartUnit>& units,
                                                 const std::string&) {
      Units = units;
      return answer;
    });
    adapter.Apply(Cart, Items, withRules ? std::vector<TPromotion>(1) : std::vector<TPromotion>{}, "");
  }

  // One line per row: code, quantity, price, discount, group number, row id.
  std::string Dump() const {
    std::string text;
    for (int i = 0; i < Cart.RecordCount(); ++i) {
      const TRecord row = Cart.Row(i);
      text += row.AsString("CODE") + " " + row.AsString("QTY") + " @" + row.AsString("REF_PRICE") + " disc=" +
              row.AsString("DISCOUNT") + " group=" + row.AsString("PROMOTION_GROUP_ID") + " id=" +
              row.AsString("PROMOTION_ROW_ID") + "\n";
    }
    return text;
  }

  // Quantities and prices are compared as money, so "5" matches "5.00". Discounts are compared as
  // text, because "5%" and "2.00" are different kinds of value. A wrong row count ends this helper
  // before want is indexed out of range, but the calling test goes on.
  void ExpectRows(const std::vector<TWant>& want) {
    SCOPED_TRACE(Dump());
    ASSERT_EQ(Cart.RecordCount(), int(want.size()));
    for (int i = 0; i < Cart.RecordCount(); ++i) {
      SCOPED_TRACE("row " + std::to_string(i + 1));
      const TRecord row = Cart.Row(i);
      EXPECT_EQ(row.AsString("CODE"), want[i].Code);
      EXPECT_EQ(row.AsCurrency("QTY"), Money(want[i].Qty.c_str()));
      EXPECT_EQ(row.AsCurrency("REF_PRICE"), Money(want[i].RefPrice.c_str()));
      EXPECT_EQ(row.IsNull("DISCOUNT") ? "" : row.AsString("DISCOUNT"), want[i].Discount);
      EXPECT_EQ(row.AsBoolean("IS_PROMOTION"), want[i].IsPromotion);
      EXPECT_EQ(row.AsBoolean("IS_PROMOTION_HEADER"), want[i].IsHeader);
      EXPECT_EQ(row.IsNull("PROMOTION_GROUP_ID") ? 0 : row.AsLargeInt("PROMOTION_GROUP_ID"), want[i].GroupId);
    }
  }

  // Takes each field of each row, including those that Dump does not print, so that two runs can
  // be compared completely.
  std::vector<std::vector<TFieldValue>> Images() const {
    std::vector<std::vector<TFieldValue>> images;
    for (int i = 0; i < Cart.RecordCount(); ++i) {
      std::vector<TFieldValue> image;
      for (int f = 0; f < Cart.FieldCount(); ++f) image.push_back(Cart.Row(i).Value(f));
      images.push_back(image);
    }
    return images;
  }

  TMemDataSet Cart;
  TItemsByCode Items;
  std::vector<TPromotionCartUnit> Units;
};

// Three units at 15 would cost 45. The header carries the bundle price of 30 and the item row
// drops to 0, keeping 15 in PROMOTION_ORIGINAL_PRICE so that the price can be restored later.
TEST_F(CartAdapterTest, BundleBecomesHeaderAndZeroPricedRowThatTotalsTheBundlePrice) {
  TItem a;
  a.Code = "A";
  a.UOM = "PCS";
  a.Category = {"FRUIT"};
  // The key is the item code and the unit of measure joined by a bar. The unit's categories come
  // from this entry.
  Items["A|PCS"] = a;
  TAppSession::DefaultTax = {};  // no tax on the header, so the lines total the bundle price
  AddRow(Cart, {"A", "3", "15.00"});
  Apply({Candidate("7:1#1-1#2-1#3", TPromotionKind::pkMixAndMatch, "SET3", {"1#1", "1#2", "1#3"},
                   {"1#1", "1#2", "1#3"}, {}, true, "30.00", true)});

  ASSERT_EQ(Units.size(), 3u);
  EXPECT_EQ(Units[2].UnitId, "1#3");
  EXPECT_EQ(Units[2].Categories, std::vector<std::string>{"FRUIT"});
  EXPECT_EQ(Units[2].UnitPrice, Money("15"));
  ExpectRows({{"PROMO", "1", "30", "", true, true, 1}, {"A", "3", "0", "", true, false, 1}});
  const TRecord header = Cart.Row(0);
  EXPECT_EQ(header.AsString("DESCRIPTION"), "Mix N Match - SET3");
  EXPECT_EQ(header.AsString("GROUP"), "SET3");
  EXPECT_EQ(header.AsString("DISC_REASON"), "SET3 promotion");
  EXPECT_TRUE(header.AsBoolean("IS_CUSTOM_PRICE"));
  EXPECT_TRUE(header.IsNull("PROMOTION_ROW_ID"));
  const TRecord row = Cart.Row(1);
  EXPECT_EQ(row.AsCurrency("PROMOTION_ORIGINAL_PRICE"), Money("15"));
  EXPECT_TRUE(row.AsBoolean("IS_PROMOTION_GROUP_ITEM"));
  EXPECT_EQ(row.AsString("DISC_REASON"), "SET3 promotion");

  carttest::Recalculate(Cart, *NewCheckoutService());
  EXPECT_EQ(carttest::CartTotal(Cart), Money("30.00"));
}

// The row of two is split because only unit 1#2 is discounted. The header costs 0 here, since the
// saving sits on the item row and not in a bundle price.
TEST_F(CartAdapterTest, BuyOneGetOneSplitsTheRowUnderOneHeader) {
  AddRow(Cart, {"B", "2", "10.00"});
  Apply({Candidate("8:1#1-1#2", TPromotionKind::pkBuyXGetY, "BOGO", {"1#1", "1#2"}, {"1#2"}, {"10"}, true)});
  ExpectRows({{"PROMO", "1", "0", "", true, true, 1},
              {"B", "1", "10", "", true, false, 1},
              {"B", "1", "10", "10.00", true, false, 1}});
  EXPECT_EQ(Cart.Row(0).AsString("DESCRIPTION"), "Buy X Disc X - BOGO");
  EXPECT_EQ(Cart.Row(2).AsCurrency("PROMOTION_ORIGINAL_PRICE"), Money("10"));
}

// Units 1 to 3 go to the first set with 3 x 68 = 204 off, units 4 and 5 to the second. Group
// numbers follow the order of the answer. In the second set the discounted unit is 1#4, so its row
// stands before the undiscounted one, the reverse of the test above.
TEST_F(CartAdapterTest, OneRowUnderTwoRulesGetsTwoSetsInOrder) {
  AddRow(Cart, {"CHAIR", "5", "85.00"});
  Apply({Candidate("9:1#1-1#2-1#3", TPromotionKind::pkMixAndMatch, "MNM", {"1#1", "1#2", "1#3"},
                   {"1#1", "1#2", "1#3"}, {"68", "68", "68"}, true),
         Candidate("8:1#4-1#5", TPromotionKind::pkBuyXGetY, "BOGO", {"1#4", "1#5"}, {"1#4"}, {"85"}, true)});
  ExpectRows({{"PROMO", "1", "0", "", true, true, 1},
              {"CHAIR", "3", "85", "204.00", true, false, 1},
              {"PROMO", "1", "0", "", true, true, 2},
              {"CHAIR", "1", "85", "85.00", true, false, 2},
              {"CHAIR", "1", "85", "", true, false, 2}});
}

// Two answers of 1.00 each for units of the same row end as one row with 2.00 off, not as two
// equal rows. An item discount has no header, so the row is marked as a promotion but belongs to
// no group.
TEST_F(CartAdapterTest, ItemDiscountSplitsAndMergesBack) {
  AddRow(Cart, {"C", "2", "5.00"});
  Apply({Candidate("10:1#1", TPromotionKind::pkItemDiscount, "ID", {"1#1"}, {"1#1"}, {"1"}, false),
         Candidate("10:1#2", TPromotionKind::pkItemDiscount, "ID", {"1#2"}, {"1#2"}, {"1"}, false)});
  ExpectRows({{"C", "2", "5", "2.00", true, false, 0}});
  EXPECT_FALSE(Cart.Row(0).AsBoolean("IS_PROMOTION_GROUP_ITEM"));
  EXPECT_EQ(Cart.Row(0).AsLargeInt("PROMOTION_ROW_ID"), 1);
}

// Quantity 2.5 and the template row give no units, yet they still count in the numbering, so the
// units of F start with "3#". The two promoted units lose the manual 5% in favour of 2.00, while
// the leftover unit keeps it.
TEST_F(CartAdapterTest, FractionalAndTemplateRowsGiveNoUnitsAndLeftoverKeepsItsDiscount) {
  AddRow(Cart, {"D", "2.5", "4.00"});
  AddRow(Cart, {"E", "1", "9.00", "PCS", "", true});
  AddRow(Cart, {"F", "3", "6.00", "PCS", "5%"});
  Apply({Candidate("11:3#1-3#2", TPromotionKind::pkItemDiscount, "ID", {"3#1", "3#2"}, {"3#1", "3#2"}, {"1", "1"}, false)});

  ASSERT_EQ(Units.size(), 3u);
  EXPECT_EQ(Units[0].UnitId, "3#1");
  ExpectRows({{"D", "2.5", "4", "", false, false, 0},
              {"E", "1", "9", "", false, false, 0},
              {"F", "2", "6", "2.00", true, false, 0},
              {"F", "1", "6", "5%", false, false, 0}});
  // Ids 1 to 3 belong to the rows already in the cart, so the row split off gets the next one.
  EXPECT_EQ(Cart.Row(3).AsLargeInt("PROMOTION_ROW_ID"), 4);
}

// An empty rule list has to undo an earlier run: the header goes, A returns from 0 to 15 and its
// promotion fields become null. G, with its manual 10%, was never part of the promotion and stays
// as it is.
TEST_F(CartAdapterTest, NoRulesRemovesHeadersAndRestoresPrices) {
  AddRow(Cart, {"A", "3", "15.00"});
  AddRow(Cart, {"G", "1", "2.00", "PCS", "10%"});
  Apply({Candidate("7:1#1-1#2-1#3", TPromotionKind::pkMixAndMatch, "SET3", {"1#1", "1#2", "1#3"},
                   {"1#1", "1#2", "1#3"}, {}, true, "30.00", true)});
  ASSERT_EQ(Cart.RecordCount(), 3);

  // Emptied first, because the units of the first Apply would otherwise still be there and hide
  // whether the engine ran.
  Units.clear();
  Apply({}, false);
  EXPECT_TRUE(Units.empty());  // the engine is not asked
  ExpectRows({{"A", "3", "15", "", false, false, 0}, {"G", "1", "2", "10%", false, false, 0}});
  for (const char* field : {"GROUP", "DISC_REASON", "PROMOTION_ORIGINAL_PRICE"}) {
    SCOPED_TRACE(field);
    EXPECT_TRUE(Cart.Row(0).IsNull(field));
  }
  EXPECT_FALSE(Cart.Row(0).AsBoolean("IS_PROMOTION_GROUP_ITEM"));
  EXPECT_EQ(Cart.Row(0).AsLargeInt("PROMOTION_ROW_ID"), 1);
}

// With the promotion item in the dictionary, its base unit EA is taken and not BOX. Its rate of 8
// goes to EXEMPTED_TAX because the tax type is exempt. Without the item, the header gets the unit
// "UNIT" and the session's default tax.
TEST_F(CartAdapterTest, HeaderTakesThePromotionItemOrTheDefaultTax) {
  struct TCase {
    const char* Name;
    bool InDictionary;
    const char* Uom;
    const char* TaxId;
    const char* Tax;
    const char* ExemptedTax;
  };
  const TCase cases[] = {
      {"promotion item in its base unit", true, "EA", "SV", "", "8"},
      {"promotion item unknown", false, "UNIT", "SR", "6%", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Cart.EmptyDataSet();
    Items.clear();
    if (c.InDictionary) {
      TItem box;
      box.Code = "PROMO";
      box.UOM = "BOX";
      Items["PROMO|BOX"] = box;
      TItem each = box;
      each.UOM = "EA";
      each.IsBase = true;
      each.TaxId = "SV";
      each.TaxRate = "8";
      each.TaxType = 0x40000003;  // lowest byte 3: exempt
      // Set to true so that the check below shows the header does not take this flag over from the
      // item.
      each.TaxInclusive = true;
      Items["PROMO|EA"] = each;
    }
    AddRow(Cart, {"B", "2", "10.00"});
    Apply({Candidate("8:1#1-1#2", TPromotionKind::pkBuyXGetY, "BOGO", {"1#1", "1#2"}, {"1#2"}, {"10"}, true)});
    const TRecord header = Cart.Row(0);
    ASSERT_TRUE(header.AsBoolean("IS_PROMOTION_HEADER"));
    EXPECT_EQ(header.AsString("UOM"), c.Uom);
    EXPECT_EQ(header.AsString("TAXID"), c.TaxId);
    EXPECT_EQ(header.AsString("TAX"), c.Tax);
    EXPECT_EQ(header.AsString("EXEMPTED_TAX"), c.ExemptedTax);
    EXPECT_FALSE(header.AsBoolean("TAX_INCLUSIVE"));
    EXPECT_FALSE(header.AsBoolean("IS_TAX_EXEMPTION"));
    EXPECT_FALSE(header.AsBoolean("IS_EXCLUSIVE_GROUP"));
  }
}

// With two base units there is no single right answer, so the lowest key decides: "PROMO|CTN"
// sorts before "PROMO|EA". Both insertion orders are tried, so the result can't depend on which
// came first.
TEST_F(CartAdapterTest, TwoBaseUnitsOfThePromotionItemGiveTheLowestKeyWhateverTheOrder) {
  for (const bool cartonFirst : {true, false}) {
    SCOPED_TRACE(cartonFirst ? "carton added first" : "each added first");
    Cart.EmptyDataSet();
    Items.clear();
    TItem carton;
    carton.Code = "PROMO";
    carton.UOM = "CTN";
    carton.IsBase = true;
    TItem each = carton;
    each.UOM = "EA";
    for (int i = 0; i < 2; ++i) {
      const TItem& item = (i == 0) == cartonFirst ? carton : each;
      Items["PROMO|" + item.UOM] = item;
    }
    AddRow(Cart, {"B", "2", "10.00"});
    Apply({Candidate("8:1#1-1#2", TPromotionKind::pkBuyXGetY, "BOGO", {"1#1", "1#2"}, {"1#2"}, {"10"}, true)});
    EXPECT_EQ(Cart.Row(0).AsString("UOM"), "CTN");
  }
}

TEST_F(CartAdapterTest, SameRuleTwiceFormsOneSetAndTheCashiersRowKeepsItsId) {
  AddRow(Cart, {"A", "2", "15.00"});
  AddRow(Cart, {"A", "2", "15.00"});
  Cart.SetRecNo(2);
  Apply({});  // numbers the rows: the cashier stands on row id 2
  Cart.SetRecNo(2);
  // Both answers come from rule 7 with the same code and price, so they form one header of
  // quantity 2 at 25 and one row of four. The merged row keeps id 2, where the cursor stands, and
  // not the lower id 1.
  Apply({Candidate("7:1#1-1#2", TPromotionKind::pkMixAndMatch, "SET2", {"1#1", "1#2"}, {"1#1", "1#2"}, {}, true, "25", true),
         Candidate("7:2#1-2#2", TPromotionKind::pkMixAndMatch, "SET2", {"2#1", "2#2"}, {"2#1", "2#2"}, {}, true, "25", true)});
  ExpectRows({{"PROMO", "2", "25", "", true, true, 1}, {"A", "4", "0", "", true, false, 1}});
  EXPECT_EQ(Cart.Row(1).AsLargeInt("PROMOTION_ROW_ID"), 2);
}

// Codes and units compare without regard to case. "a" and "A" are therefore equal and BOX comes
// before PCS; the two PCS rows then fall back to their row ids, 2 before 4. Row 1 ends last
// because of its code "b".
TEST_F(CartAdapterTest, SetRowsSortByCodeThenUnitThenRowId) {
  AddRow(Cart, {"b", "1", "3.00"});
  AddRow(Cart, {"A", "1", "4.00", "PCS"});
  AddRow(Cart, {"a", "1", "5.00", "BOX"});
  AddRow(Cart, {"a", "1", "6.00", "pcs"});
  Apply({Candidate("7:1#1-2#1-3#1-4#1", TPromotionKind::pkMixAndMatch, "SET4", {"1#1", "2#1", "3#1", "4#1"},
                   {"1#1", "2#1", "3#1", "4#1"}, {"1", "1", "1", "1"}, true)});
  ExpectRows({{"PROMO", "1", "0", "", true, true, 1},
              {"a", "1", "5", "1.00", true, false, 1},
              {"A", "1", "4", "1.00", true, false, 1},
              {"a", "1", "6", "1.00", true, false, 1},
              {"b", "1", "3", "1.00", true, false, 1}});
}

// Separates full resets from row-level notices, so a test can demand that a whole Apply reaches
// observers as one Reset and nothing else.
class TResetCounter : public IDataSetObserver {
public:
  void Reset() override { ++Resets; }
  void RowsInserted(int, int) override { ++Other; }
  void RowsRemoved(int, int) override { ++Other; }
  void RowChanged(int) override { ++Other; }
  int Resets = 0;
  int Other = 0;
};

TEST_F(CartAdapterTest, ApplyingTwiceWithTheEngineGivesTheSameRowsWithOneResetEach) {
  using namespace promotest;
  const std::vector<TPromotion> rules = {
      BuyGetRule(8, {Item("CHAIR", 1)}, {Item("CHAIR", 1)}, "100", true),
      BundleRule(9, {Item("LAMP")}, 2, "30"),
      ItemAmountRule(10, {Item("C")}, "1"),
  };
  TAppSession::DefaultTax = {};
  AddRow(Cart, {"CHAIR", "5", "85.00"});
  AddRow(Cart, {"C", "2", "5.00", "PCS", "", false, "SN-1"});
  AddRow(Cart, {"LAMP", "3", "20.00"});
  AddRow(Cart, {"C", "3", "5.00"});
  TResetCounter observer;
  Cart.AddObserver(&observer);
  const TPromotionCartAdapter adapter;
  adapter.Apply(Cart, Items, rules, "");
  EXPECT_EQ(observer.Resets, 1);
  const auto first = Images();
  const std::string firstDump = Dump();
  // This run starts from a cart that already holds headers, split rows and zeroed prices. It has
  // to undo them before it asks the engine again, or discounts and headers would pile up.
  adapter.Apply(Cart, Items, rules, "");
  EXPECT_EQ(observer.Resets, 2);
  EXPECT_EQ(observer.Other, 0);
  const auto second = Images();
  ASSERT_EQ(second.size(), first.size()) << firstDump << "then\n" << Dump();
  for (std::size_t i = 0; i < first.size(); ++i) {
    for (int f = 0; f < Cart.FieldCount(); ++f) {
      EXPECT_TRUE(first[i][f] == second[i][f]) << "row " << i + 1 << " field " << Cart.Fields(f).FieldName() << ": "
                                               << ValueAsString(first[i][f]) << " then " << ValueAsString(second[i][f]);
    }
  }
  Cart.RemoveObserver(&observer);

  // Two of five chairs free, two lamps for 30 and one at 20, 1.00 off each of five C.
  carttest::Recalculate(Cart, *NewCheckoutService());
  // Chairs: 5 x 85 - 2 x 85 = 255. C: 5 x (5 - 1) = 20. With the lamps at 30 + 20 the cart comes
  // to 325.
  EXPECT_EQ(carttest::CartTotal(Cart), Money("255") + Money("30") + Money("20") + Money("20")) << Dump();
}

// The exception has to reach the caller, but the cart must not stay in its update batch or in an
// edit state, and its rows must be as they were.
TEST_F(CartAdapterTest, AnEngineErrorPassesOutWithTheUpdateBatchClosed) {
  AddRow(Cart, {"A", "2", "15.00"});
  // The return type is spelled out because the body only throws; the lambda would otherwise return
  // void and not fit the engine's signature.
  const TPromotionCartAdapter adapter([](const std::vector<TPromotion>&, const std::vector<TPromotionCartUnit>&,
                                         const std::string&) -> std::vector<TPromotionCandidate> {
    throw std::runtime_error("search failed");
  });
  EXPECT_THROW(adapter.Apply(Cart, Items, std::vector<TPromotion>(1), ""), std::runtime_error);
  EXPECT_FALSE(Cart.Updating());
  EXPECT_EQ(Cart.State(), TDataSetState::Browse);
  ExpectRows({{"A", "2", "15", "", false, false, 0}});
}

// The lowest byte selects the kind: 0x40000103 ends in 3 and is exempt, 0x40000101 ends in 1 and
// is not. Bit 28 overrides this, so 0x10000003 is not exempt although it also ends in 3.
TEST(TaxTypeExemption, BitTwentyEightAndTheTaxableKindsAreNotExempt) {
  struct TCase {
    std::int32_t Type;
    bool Exempt;
  };
  for (const TCase& c : {TCase{0, true}, TCase{1, false}, TCase{2, false}, TCase{3, true}, TCase{4, false},
                         TCase{5, false}, TCase{6, true}, TCase{25, false}, TCase{26, false}, TCase{27, true},
                         TCase{0x10000003, false}, TCase{0x40000101, false}, TCase{0x40000103, true}}) {
    SCOPED_TRACE(c.Type);
    EXPECT_EQ(IsTaxTypeExempt(c.Type), c.Exempt);
  }
}

}  // namespace
