/*
 * Checks which rows the checkout's reference data loaders accept, how they order them and what
 * they fall back on. Each test writes rows through TCheckoutFixture, calls a TdmCheckout loader
 * and compares the result. GetItem fills one map by item and unit and one by barcode; GetCustPrice
 * and GetItemCategory then add to the entries of the item map, so they run after it. Results also
 * depend on shared TAppSession values: default tax, counter opening and location are set before
 * each test and cleared after it.
 */
#include "dmCheckout.ReferenceData.h"

#include "CheckoutFixture.h"

#include <AppSession.h>
#include <DBTable.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::chrono;

constexpr TDate Day(int y, unsigned m, unsigned d) { return TDate{year(y), month(m), day(d)}; }

// Bit 30. A tax without it is passed over and the item gets the default tax, as the OFF tax below
// shows.
constexpr std::int32_t InUse = 0x40000000;
constexpr std::int32_t NonSst = 0x10000000 | 0x20000;  // bits 28 and 17: always valid when in use

class ReferenceDataTest : public testing::Test {
protected:
  void SetUp() override {
    // The tax an item gets when its own cannot be used. Seeing SR at 6 in a result therefore means
    // the fallback was taken.
    TAppSession::DefaultTax = TSalesTax{"SR", "Standard", "6", InUse, false};
    // Counter opened on 10 December 2026 at 09:00 local time; the application clock reads the 15th.
    TAppSession::SetCounterOpen(1, TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 10, 9)));
    // Opening and clock lie five days apart, so a test can tell which of them a rule goes by. A
    // date such as 11 December falls between the two.
    TAppSession::Current = TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 15, 14));
    TAppSession::Location = "SHOP";
  }
  // These values are static and would otherwise carry over into later tests in the same process.
  void TearDown() override {
    TAppSession::DefaultTax = {};
    TAppSession::CounterOpenAtValue.reset();
    TAppSession::Location.clear();
  }

  // googletest builds a new fixture object for each test, so this member exists before SetUp and
  // until after TearDown. The tests call its class's static functions and never name the member.
  TCheckoutFixture Db;
};

TEST_F(ReferenceDataTest, ItemsLoadPerUnitWithBarcodesTaxesAndWithoutProfile) {
  // Has the bits that make it valid without a profile row, and this test adds none.
  TCheckoutFixture::AddTax("ST", "10", InUse | NonSst, true);
  TCheckoutFixture::AddTax("OFF", "8", NonSst, false);  // not in use: the default tax stays
  TCheckoutFixture::AddItem("A1", "Apple", "ST");
  // The price lies exactly between two cents; it must come back as 1.00, not 1.01.
  TCheckoutFixture::AddUom("A1", "PCS", Currency(1), true, Currency::Parse("1.005"));
  // The map key uses the unit in upper case, A1|BOX, while the entry's own UOM keeps the stored
  // spelling, box.
  TCheckoutFixture::AddUom("A1", "box", Currency(12), false, Currency(11));
  TCheckoutFixture::AddBarcode("A1", "PCS", "111");
  // The surrounding spaces must be removed, since the barcode is looked up as 222.
  TCheckoutFixture::AddBarcode("A1", "PCS", " 222 ");
  TCheckoutFixture::AddItem("B1", "Bread", "OFF");
  TCheckoutFixture::AddUom("B1", "PCS", Currency(1), true, Currency(3));
  // An item without a unit row gets no entry, because entries are made per unit. D1 below has a
  // unit but is inactive and is left out too.
  TCheckoutFixture::AddItem("C1", "No unit");
  TCheckoutFixture::AddItem("D1", "Retired", "", false);
  TCheckoutFixture::AddUom("D1", "PCS", Currency(1), true, Currency(3));
  // Only the box unit gets a minimum price, so HasMinPrice must differ between two units of the
  // same item.
  TCheckoutFixture::Exec("UPDATE " + TDBTable::ST_ITEM_UOM + " SET MINPRICE = 9 WHERE CODE = 'A1' AND UOM = 'box'");

  TItemsByCode items;
  TItemsByBarcode barcodes;
  TdmCheckout::GetItem(items, barcodes);

  // The three are A1|PCS, A1|BOX and B1|PCS.
  ASSERT_EQ(items.size(), 3u);
  const TItem& pcs = items.at("A1|PCS");
  EXPECT_EQ(pcs.Name, "Apple");
  EXPECT_TRUE(pcs.IsBase);
  EXPECT_EQ(pcs.RefPrice, Currency::Parse("1.00"));  // cents as the program rounds them
  EXPECT_FALSE(pcs.HasMinPrice);
  EXPECT_EQ(pcs.ImageIndex, -1);
  EXPECT_EQ(pcs.TaxId, "ST");
  EXPECT_EQ(pcs.TaxRate, "10");
  EXPECT_TRUE(pcs.TaxInclusive);
  const TItem& box = items.at("A1|BOX");
  EXPECT_EQ(box.UOM, "box");
  EXPECT_EQ(box.Rate, Currency(12));
  EXPECT_TRUE(box.HasMinPrice);
  EXPECT_EQ(box.MinPrice, Currency(9));
  // The item names tax OFF at 8, but that tax is not in use, so code and rate both come from the
  // default.
  EXPECT_EQ(items.at("B1|PCS").TaxId, "SR");
  EXPECT_EQ(items.at("B1|PCS").TaxRate, "6");

  ASSERT_EQ(barcodes.size(), 2u);
  for (const char* code : {"111", "222"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(barcodes.at(code).ItemCode, "A1");
    EXPECT_EQ(barcodes.at(code).UOM, "PCS");
  }
}

TEST_F(ReferenceDataTest, SstTaxDependsOnTheProfileStartDate) {
  // Lacks the bits in NonSst, so whether this tax applies rests on the start date in the profile.
  TCheckoutFixture::AddTax("SST", "5", InUse, false);
  TCheckoutFixture::AddItem("A1", "Apple", "SST");
  TCheckoutFixture::AddUom("A1", "PCS", Currency(1), true, Currency(2));
  struct TCase {
    const char* Name;
    std::optional<TDate> SstStart;
    bool Profile;
    const char* Want;
  };
  // The counter opened on 10 December. A start on the 11th is already past for the clock, which
  // reads the 15th, yet the default tax is expected: the day of opening decides.
  const TCase cases[] = {
      {"no profile row", {}, false, "SR"},
      {"started before the counter day", Day(2026, 1, 1), true, "SST"},
      {"starts after the counter day", Day(2026, 12, 11), true, "SR"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Removes the row of the previous case; the first case needs the table to be empty.
    TCheckoutFixture::Exec("DELETE FROM " + TDBTable::SY_PROFILE);
    if (c.Profile) TCheckoutFixture::AddProfile(c.SstStart);
    TItemsByCode items;
    TItemsByBarcode barcodes;
    TdmCheckout::GetItem(items, barcodes);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.at("A1|PCS").TaxId, c.Want);
  }
}

TEST_F(ReferenceDataTest, WeightPrefixListsItemsWithoutBarcodeUnderTheirCode) {
  TCheckoutFixture::AddItem("20015", "Beef");
  TCheckoutFixture::AddUom("20015", "KG", Currency(1), true, Currency(40));
  TCheckoutFixture::AddItem("21000", "Fish");
  TCheckoutFixture::AddUom("21000", "KG", Currency(1), true, Currency(30));
  struct TCase {
    const char* Prefix;
    bool Found;
  };
  // No barcode is added, so an entry can only come from the item code. 20 and 2001 both begin
  // 20015, but neither begins 21000. An empty prefix matches nothing rather than every item.
  for (const TCase& c : {TCase{"20", true}, TCase{"", false}, TCase{"2001", true}, TCase{"3", false}}) {
    SCOPED_TRACE(c.Prefix);
    // Has to be set before GetItem, which applies the prefix while it fills the barcode map.
    TCheckoutFixture::SetRegistry("weight.prefix", c.Prefix);
    TItemsByCode items;
    TItemsByBarcode barcodes;
    TdmCheckout::GetItem(items, barcodes);
    EXPECT_EQ(barcodes.count("20015"), c.Found ? 1u : 0u);
    if (c.Found) EXPECT_EQ(barcodes.at("20015").UOM, "KG");
    EXPECT_EQ(barcodes.count("21000"), 0u);
  }
}

TEST_F(ReferenceDataTest, PriceValidityByOpeningMomentOrToday) {
  const TDateTime opened = MakeDateTime(2026, 12, 10, 9);
  const TDate today = Day(2026, 12, 15);
  struct TCase {
    const char* Name;
    // An empty date leaves that side of the range open.
    std::optional<TDate> From, To;
    bool Want;
  };
  // A price is valid if its range holds either the opening moment or today. Until the 14th passes
  // because the counter opened on the 10th, though today is the 15th. Until the 10th fails: the
  // end date does not reach the 09:00 opening on that day, and today is later still. The range
  // from the 11th to the 14th holds neither moment.
  const TCase cases[] = {
      {"no dates", {}, {}, true},
      {"from tomorrow", Day(2026, 12, 16), {}, false},
      {"from today", Day(2026, 12, 15), {}, true},
      {"until yesterday, opened earlier", {}, Day(2026, 12, 14), true},
      {"until before the opening", {}, Day(2026, 12, 9), false},
      {"ended on the opening day, days ago", {}, Day(2026, 12, 10), false},
      {"range around the opening", Day(2026, 12, 1), Day(2026, 12, 11), true},
      {"range around today", Day(2026, 12, 14), Day(2026, 12, 20), true},
      {"range between", Day(2026, 12, 11), Day(2026, 12, 14), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TdmCheckout::IsCustPriceValid(c.From, c.To, opened, today), c.Want);
  }
}

TEST_F(ReferenceDataTest, CustomerPricesKeepValidRowsInTierOrder) {
  TCheckoutFixture::AddItem("A1", "Apple");
  TCheckoutFixture::AddUom("A1", "PCS", Currency(1), true, Currency(2));
  TCheckoutFixture::AddItem("B1", "Bread");
  TCheckoutFixture::AddUom("B1", "PCS", Currency(1), true, Currency(3));
  // The lower-case unit must still reach A1|PCS, and the price is rounded to 1.88. This row is
  // added before the MEMBER row but expected after it, so insertion order cannot give the right
  // result.
  TCheckoutFixture::AddItemPrice("A1", "pcs", "C100", "", Currency(1), Currency::Parse("1.8751"), 2);
  TCheckoutFixture::AddItemPrice("A1", "PCS", "", "MEMBER", Currency(10), Currency::Parse("1.5"), 1);
  // Starts after both the opening on the 10th and today, the 15th, so neither moment makes it
  // valid.
  TCheckoutFixture::AddItemPrice("A1", "PCS", "C100", "", Currency(5), Currency(1), 1, Day(2026, 12, 16));  // future
  TCheckoutFixture::AddItemPrice("A1", "PCS", "", "", Currency(3), Currency(1), 1);   // neither customer nor tag
  TCheckoutFixture::AddItemPrice("A1", "PCS", "C100", "", Currency(0), Currency(1), 1);  // quantity 0
  TCheckoutFixture::AddItemPrice("Z9", "PCS", "C100", "", Currency(1), Currency(1), 1);  // item not loaded
  // Carries TAGTYPE 'S' and must be left out: B1 is loaded but ends with no price.
  TCheckoutFixture::Exec("INSERT INTO " + TDBTable::ST_ITEM_PRICE +
                         " (CODE, UOM, COMPANY, QTY, STOCKVALUE, TAGTYPE) VALUES ('B1', 'PCS', 'C100', 1, 2, 'S')");

  TItemsByCode items;
  TItemsByBarcode barcodes;
  // Prices are attached to entries already in the map. The row for Z9 finds no entry and is
  // dropped.
  TdmCheckout::GetItem(items, barcodes);
  TdmCheckout::GetCustPrice(MakeDateTime(2026, 12, 10, 9), items);

  const std::vector<TCustPrice>& prices = items.at("A1|PCS").CustPrice;
  ASSERT_EQ(prices.size(), 2u);
  EXPECT_EQ(prices[0].Qty, Currency(10));
  EXPECT_EQ(prices[0].Pricetag, "MEMBER");
  EXPECT_EQ(prices[0].StockValue, Currency::Parse("1.5"));
  EXPECT_EQ(prices[1].Qty, Currency(1));
  EXPECT_EQ(prices[1].Customer, "C100");
  EXPECT_EQ(prices[1].StockValue, Currency::Parse("1.88"));
  // A missing start date stays empty instead of turning into some default date.
  EXPECT_FALSE(prices[1].DateFrom);
  EXPECT_TRUE(items.at("B1|PCS").CustPrice.empty());
}

TEST_F(ReferenceDataTest, CategoriesAttachToEveryUnit) {
  TCheckoutFixture::AddItem("A1", "Apple");
  TCheckoutFixture::AddUom("A1", "PCS", Currency(1), true, Currency(2));
  TCheckoutFixture::AddUom("A1", "BOX", Currency(6), false, Currency(10));
  TCheckoutFixture::AddItemCategory("A1", "FRUIT");
  TCheckoutFixture::AddItemCategory("A1", "FRESH");
  // Z9 is not a loaded item, so this link has nothing to attach to.
  TCheckoutFixture::AddItemCategory("Z9", "FRUIT");
  // Only FRUIT gets a row of its own. FRESH still appears on the item, because the links are read
  // without needing one, but it is absent from the category list.
  TCheckoutFixture::Exec("INSERT INTO " + TDBTable::ST_CATEGORY + " (CODE, DESCRIPTION) VALUES ('FRUIT', 'Fruit')");

  TItemsByCode items;
  TItemsByBarcode barcodes;
  TdmCheckout::GetItem(items, barcodes);
  TdmCheckout::GetItemCategory(items);
  for (const char* key : {"A1|PCS", "A1|BOX"}) {
    SCOPED_TRACE(key);
    std::vector<std::string> categories = items.at(key).Category;
    // Sorted here so that the test does not depend on the order in which the links are read.
    std::sort(categories.begin(), categories.end());
    EXPECT_EQ(categories, (std::vector<std::string>{"FRESH", "FRUIT"}));
  }
  const std::vector<TItemCategory> list = TdmCheckout::GetCategory();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Description, "Fruit");
}

TEST_F(ReferenceDataTest, PaymentMethodsInDisplayOrderWithCurrencyAndShortcut) {
  // The listed values fill :P1 to :P6 in order. Every method gets e-wallet type 3, which makes the
  // later fallback to 0 visible.
  const std::string insert = "INSERT INTO " + TDBTable::POS_PMMETHOD +
                             " (CODE, DESCRIPTION, PMTYPE, CURRENCYCODE, ISACTIVE, SEQNO, PROVIDER, EWALLETTYPE) "
                             "VALUES (:P1, :P2, 0, :P3, :P4, :P5, :P6, 3)";
  const TDbValue none;
  // The currency code ---- must come back as an empty currency.
  TCheckoutFixture::Exec(insert, {"CASH", "Cash", "----", true, std::int64_t(2), std::int64_t(0)});
  // Has no sequence number and is expected after all numbered methods. Its provider number 7 is
  // unknown and becomes pgpNotApplicable.
  TCheckoutFixture::Exec(insert, {"ZNONE", "No number", "----", true, none, std::int64_t(7)});
  TCheckoutFixture::Exec(insert, {"CARD", "Card", "USD", true, std::int64_t(1), std::int64_t(1)});
  TCheckoutFixture::Exec(insert, {"AGKASH", "GKash", "----", true, std::int64_t(1), std::int64_t(2)});
  TCheckoutFixture::Exec(insert, {"OLD", "Retired", "----", false, std::int64_t(0), std::int64_t(0)});
  TCheckoutFixture::Exec("INSERT INTO " + TDBTable::CURRENCY + " (CODE, ISOCODE, SELLINGRATE) VALUES ('USD', 'USD', 4.25)");
  TCheckoutFixture::Exec("INSERT INTO PM_METHOD_BINDS (CODE, SHORTCUTKEY, SHORTCUTACTIVE) VALUES ('CARD', 'F7', TRUE)");

  std::vector<TPayment> methods = TdmCheckout::GetPaymentMethod();
  std::vector<std::string> codes;
  for (const TPayment& m : methods) codes.push_back(m.Code);
  // Ordered by sequence number, then by code: AGKASH and CARD share number 1, and AGKASH comes
  // first although it was inserted later. OLD has the lowest number but is inactive.
  EXPECT_EQ(codes, (std::vector<std::string>{"AGKASH", "CARD", "CASH", "ZNONE"}));
  ASSERT_EQ(methods.size(), 4u);
  EXPECT_EQ(methods[0].Provider, TPOSPaymentGatewayProvider::pgpGKash);
  EXPECT_EQ(methods[1].Currency, "USD");
  // The rate comes from the currency row, matched through the method's currency code.
  EXPECT_EQ(methods[1].Rate, Currency::Parse("4.25"));
  EXPECT_EQ(methods[1].ShortcutKey, "F7");
  EXPECT_TRUE(methods[1].ShortcutActive);
  EXPECT_EQ(methods[1].EWalletType, 3);
  EXPECT_TRUE(methods[2].Currency.empty());
  EXPECT_TRUE(methods[2].ShortcutKey.empty());
  EXPECT_EQ(methods[3].Provider, TPOSPaymentGatewayProvider::pgpNotApplicable);  // provider 7

  // A data package without the e-wallet column still loads.
  TCheckoutFixture::Exec("ALTER TABLE " + TDBTable::POS_PMMETHOD + " DROP EWALLETTYPE");
  methods = TdmCheckout::GetPaymentMethod();
  ASSERT_EQ(methods.size(), 4u);
  // The same method gave 3 while the column existed; without it the type is 0 and the other fields
  // still load.
  EXPECT_EQ(methods[1].EWalletType, 0);
}

TEST_F(ReferenceDataTest, WeightSettingsReadOnlyExactTrue) {
  // Only the two switches vary between calls. The check digit setting is not written, so its value
  // is the one a new database holds.
  const auto set = [](const char* enable, const char* mode) {
    TCheckoutFixture::SetRegistry("weight.enable", enable);
    TCheckoutFixture::SetRegistry("weight.mode", mode);
    TCheckoutFixture::SetRegistry("weight.prefix", "ab");
    TCheckoutFixture::SetRegistry("weight.itemStart", "2");
    TCheckoutFixture::SetRegistry("weight.itemEnd", "7");
    TCheckoutFixture::SetRegistry("weight.scaleStart", "8");
    TCheckoutFixture::SetRegistry("weight.scaleEnd", "12");
    TCheckoutFixture::SetRegistry("weight.scaleDecimal", "3");
  };
  set("True", "True");
  TWeightSettings s = TdmCheckout::GetWeightSettings();
  EXPECT_TRUE(s.Enable);
  // Mode is stored as a true or false text: exactly True selects price, and other spellings such
  // as TRUE give weight.
  EXPECT_EQ(s.Mode, TWeightMode::wmPrice);
  EXPECT_TRUE(s.CheckDigit);  // a new database stores "True"
  // The prefix is stored as ab and converted to upper case on reading.
  EXPECT_EQ(s.Prefix, "AB");
  EXPECT_EQ(s.ItemStart, 2);
  EXPECT_EQ(s.ItemEnd, 7);
  EXPECT_EQ(s.ScaleStart, 8);
  EXPECT_EQ(s.ScaleEnd, 12);
  EXPECT_EQ(s.ScaleDecimal, 3);

  set("true", "TRUE");
  s = TdmCheckout::GetWeightSettings();
  // The text true in lower case counts as off, so code that writes this setting must use the exact
  // spelling.
  EXPECT_FALSE(s.Enable);
  EXPECT_EQ(s.Mode, TWeightMode::wmWeight);

  // Text that is not a number raises an error instead of falling back to a default position. The
  // deleted row below is treated the same way.
  TCheckoutFixture::SetRegistry("weight.scaleEnd", "x");
  EXPECT_THROW(TdmCheckout::GetWeightSettings(), EConvertError);
  TCheckoutFixture::Exec("DELETE FROM POS_REGISTRY WHERE RNAME = 'weight.scaleEnd'");
  EXPECT_THROW(TdmCheckout::GetWeightSettings(), EConvertError);
}

TEST_F(ReferenceDataTest, BatchesSerialsButtonsAndSaleLines) {
  TCheckoutFixture::AddItem("A1", "Apple");
  const std::string batch = "INSERT INTO " + TDBTable::ST_BATCH + " (AUTOKEY, CODE, ISACTIVE, EXPDATE) VALUES ";
  // Expiry is written relative to the database's current date, not the application clock set in
  // SetUp, so the test holds on whatever day it runs.
  TCheckoutFixture::Exec(batch + "(1, 'B-YESTERDAY', TRUE, CURRENT_DATE - 1)");
  TCheckoutFixture::Exec(batch + "(2, 'B-TODAY', TRUE, CURRENT_DATE)");
  TCheckoutFixture::Exec(batch + "(3, 'B-OPEN', TRUE, NULL)");
  TCheckoutFixture::Exec(batch + "(4, 'B-OFF', FALSE, NULL)");
  // Active and without an expiry date, but linked to an item code that has no item row, so its
  // list stays empty.
  TCheckoutFixture::Exec(batch + "(5, 'B-GONE', TRUE, NULL)");
  for (int key : {1, 2, 3, 4}) {
    TCheckoutFixture::Exec("INSERT INTO " + TDBTable::ST_ITEM_BATCH + " (ITEMCODE, PARENTKEY) VALUES ('A1', :P1)",
                           {std::int64_t(key)});
  }
  TCheckoutFixture::Exec("INSERT INTO " + TDBTable::ST_ITEM_BATCH + " (ITEMCODE, PARENTKEY) VALUES ('GONE', 5)");
  // A batch that expires today still counts, while yesterday's and the inactive one are left out.
  // B-OPEN comes first although its key is higher.
  EXPECT_EQ(TdmCheckout::GetBatchList("A1"), (std::vector<std::string>{"B-OPEN", "B-TODAY"}));
  EXPECT_TRUE(TdmCheckout::GetBatchList("GONE").empty());

  const std::string serial = "INSERT INTO " + TDBTable::ST_TR_SN + " (ITEMCODE, SERIALNUMBER, LOCATION) VALUES ";
  TCheckoutFixture::Exec(serial + "('A1', 'SN1', 'SHOP')");
  TCheckoutFixture::Exec(serial + "('B1', 'SN1', 'SHOP')");
  // Kept at STORE while the session's location is SHOP, so a search for SN2 finds nothing.
  TCheckoutFixture::Exec(serial + "('C1', 'SN2', 'STORE')");
  // One serial number can belong to several items, and all of them are returned. The lower-case
  // sn1 below finds none, as the match is case-sensitive.
  EXPECT_EQ(TdmCheckout::GetItemList("SN1"), (std::vector<std::string>{"A1", "B1"}));
  EXPECT_TRUE(TdmCheckout::GetItemList("SN2").empty());
  EXPECT_TRUE(TdmCheckout::GetItemList("sn1").empty());

  // Emptied first so that the case of a missing print button can be checked.
  TCheckoutFixture::Exec("DELETE FROM POS_BUTTONS");
  // Starts with leftover text to prove that the call clears it even when it returns false.
  std::string shortcut = "stale";
  EXPECT_FALSE(TdmCheckout::GetPrintLastReceipt(shortcut));
  EXPECT_EQ(shortcut, "");
  const std::string button =
      "INSERT INTO POS_BUTTONS (SEQ, ACTIONNAME, SYSACTIONNAME, ISSHOWN, SHORTCUTKEY, BVALUE, \"TYPE\") VALUES ";
  // Inserted before the button with sequence 1 but expected after it. The hidden button has the
  // lowest sequence and is left out.
  TCheckoutFixture::Exec(button + "(2, 'Reprint', 'PRINT LAST RECEIPT', TRUE, 'CTRL+P', NULL, 'TC')");
  TCheckoutFixture::Exec(button + "(1, 'Ten off', 'DISCOUNT', TRUE, 'F9', 10, 'AB')");
  TCheckoutFixture::Exec(button + "(0, 'Hidden', 'HOLD BILL', FALSE, 'F2', NULL, 'TC')");
  const std::vector<TPosButton> buttons = TdmCheckout::GetCustomButtons();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].SysActionName, "DISCOUNT");
  EXPECT_EQ(buttons[0].BValue, Currency(10));
  EXPECT_EQ(buttons[0].ButtonType, "AB");
  EXPECT_TRUE(TdmCheckout::GetPrintLastReceipt(shortcut));
  EXPECT_EQ(shortcut, "CTRL+P");

  // The sale lines inserted below do not hold these texts; GetSalesItems takes them from the item
  // row.
  TCheckoutFixture::Exec("UPDATE " + TDBTable::ST_ITEM + " SET DESCRIPTION2 = 'Red', REMARK1 = 'Fresh' WHERE CODE = 'A1'");
  const std::string line = "INSERT INTO SALES_ITEMS (SALESID, ITEMCODE, SEQ, QTY, \"GROUP\", ISCUSTOMPRICE, "
                           "ISWEIGHTBARCODE, ISTEMPLATE, TAXINCLUSIVE) VALUES ";
  // Inserted first but with sequence 2, so it must come second. Its item has no row, yet the line
  // is kept with an empty second description.
  TCheckoutFixture::Exec(line + "(7, 'GONE', 2, 1, NULL, FALSE, FALSE, FALSE, FALSE)");
  TCheckoutFixture::Exec(line + "(7, 'A1', 1, 2.5, 'P1', TRUE, FALSE, TRUE, TRUE)");
  // Belongs to another sale and must not appear among the lines of sale 7.
  TCheckoutFixture::Exec(line + "(8, 'A1', 1, 1, NULL, FALSE, FALSE, FALSE, FALSE)");
  const std::vector<TSalesItems> lines = TdmCheckout::GetSalesItems(7);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].ItemCode, "A1");
  EXPECT_EQ(lines[0].Qty, Currency::Parse("2.5"));
  EXPECT_EQ(lines[0].Group, "P1");
  EXPECT_EQ(lines[0].Description2, "Red");
  EXPECT_EQ(lines[0].ItemRemark1, "Fresh");
  EXPECT_TRUE(lines[0].IsCustomPrice && lines[0].IsTemplate && lines[0].TaxInclusive);
  EXPECT_EQ(lines[1].ItemCode, "GONE");
  EXPECT_EQ(lines[1].Description2, "");
}

}  // namespace
