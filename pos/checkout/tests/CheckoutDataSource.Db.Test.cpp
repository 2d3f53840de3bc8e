/*
 * Fills a new database, loads it through TCheckoutState with the database source, and checks the
 * loaded lists, the document number and a cart re-priced by a bundle promotion. SetUp puts the
 * session, clock and data source in place before the test first asks for the state instance. Those
 * settings are static and outlive a single test, which is why TearDown clears or restores several
 * of them.
 */
#include "CheckoutDataSource.Db.h"

#include "CartTestSupport.h"
#include "CheckoutFixture.h"
#include "CheckoutState.h"
#include "Promotion.CartAdapter.h"
#include "dmShare.h"

#include <AppSession.h>
#include <DBTable.h>
#include <MemDataSet.h>

#include <gtest/gtest.h>

namespace {

// The checkout state loaded from a synchronised database, and the cart re-priced with its rules.
class DbCheckoutDataSourceTest : public testing::Test {
protected:
  // The clock is fixed at 10:00 on the day the counter was opened at 9:00, so the outcome does not
  // depend on when the test runs.
  void SetUp() override {
    TAppSession::TerminalCode = "T01";
    TAppSession::RunningNoDigits = 5;
    TAppSession::DocNoFormat = TDocNoFormat::DocNoSimple;
    TAppSession::DocNoReset = TFrequencyState::NeverReset;
    TAppSession::LocationCode = "SHOP";
    TAppSession::PromoItemCode = "PROMO";
    TAppSession::DefaultTax = {};
    TAppSession::QtyDecimals = 2;
    TAppSession::SetCounterOpen(1, TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 15, 9)));
    TAppSession::Current = TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 15, 10));
    TdmShare::LocalClock = [] { return MakeDateTime(2026, 12, 15, 10); };
    TCheckoutState::SetDataSource(std::make_shared<TDbCheckoutDataSource>());
  }
  // The state instance is released before its data source is cleared.
  void TearDown() override {
    TCheckoutState::ReleaseInstance();
    TCheckoutState::SetDataSource(nullptr);
    TdmShare::LocalClock = LocalNow;
    TAppSession::CounterOpenAtValue.reset();
    TAppSession::PromoItemCode.clear();
    TAppSession::LocationCode.clear();
  }

  // As a member it is built before SetUp and destroyed after TearDown, so the database is there
  // for the whole life of the state instance.
  TCheckoutFixture Db;
};

TEST_F(DbCheckoutDataSourceTest, RefreshLoadsEverythingAndTheBundleRepricesTheCart) {
  using F = TCheckoutFixture;
  F::AddItem("A", "Apple");
  F::AddUom("A", "PCS", Currency(1), true, Currency(15));
  F::AddBarcode("A", "PCS", "955001");
  F::AddItemCategory("A", "FRUIT");
  F::AddItemPrice("A", "PCS", "C1", "", Currency(1), Currency(14), 1);
  // Carries the code that SetUp assigns to PromoItemCode. Its only unit is SET, the one expected
  // on the promotion row later, and it accounts for the second entry in ItemsByCode.
  F::AddItem("PROMO", "Promotion");
  F::AddUom("PROMO", "SET", Currency(1), true, Currency(0));
  F::Exec("INSERT INTO " + TDBTable::AGENT + " (CODE, DESCRIPTION, ISACTIVE) VALUES ('P1', 'Pat', TRUE)");
  // The inactive agent is the counterexample: PromoterList is expected to hold one entry, not two.
  F::Exec("INSERT INTO " + TDBTable::AGENT + " (CODE, DESCRIPTION, ISACTIVE) VALUES ('P2', 'Gone', FALSE)");
  F::Exec("INSERT INTO " + TDBTable::AR_CUSTOMER + " (CODE, COMPANYNAME, PRICETAG) VALUES ('C1', 'Ali', 'MEMBER')");
  F::Exec("INSERT INTO " + TDBTable::ST_PRICETAG + " (CODE, DESCRIPTION) VALUES ('MEMBER', 'Members')");
  F::Exec("INSERT INTO " + TDBTable::POS_PMMETHOD + " (CODE, DESCRIPTION, ISACTIVE, SEQNO) VALUES ('CASH', 'Cash', TRUE, 1)");
  F::SetRegistry("weight.enable", "True");
  // The stored port has blanks around it, and the loaded one is expected without them.
  F::SetRegistry("weight.port", " /dev/ttyS1 ");
  F::Exec("INSERT INTO " + TDBTable::POS_PROMOTION + " VALUES (1, 'P-SET', 'Three apples for 30', TRUE)");
  F::Exec("INSERT INTO " + TDBTable::POS_PROMO_MNM +
          " (AUTOKEY, PROMOTIONKEY, CODE, QTY, DISCTYPE, DISCVALUE, ISSAMEITEM, SEQ) VALUES (10, 1, 'SET3', 3, 0, 30, TRUE, 1)");
  F::Exec("INSERT INTO " + TDBTable::POS_PROMO_MNM_DTL + " (AUTOKEY, MNMKEY, ITEMCODE) VALUES (100, 10, 'A')");
  // A sale already carries the first number of the series.
  TCheckoutFixture::Exec("INSERT INTO SALES (DOCNO, \"TYPE\") VALUES ('T01-00001', 'SL')");

  TCheckoutState& state = TCheckoutState::Instance();
  // All rows have to be in the database by now, since the checks below look at what this call
  // loaded.
  state.RefreshAllData();

  ASSERT_EQ(state.ItemsByCode().size(), 2u);
  const TItem& apple = state.ItemsByCode().at("A|PCS");
  ASSERT_EQ(apple.CustPrice.size(), 1u);
  EXPECT_EQ(apple.CustPrice[0].StockValue, Currency(14));
  EXPECT_EQ(apple.Category, std::vector<std::string>{"FRUIT"});
  EXPECT_EQ(state.ItemsByBarcode().at("955001").ItemCode, "A");
  ASSERT_EQ(state.PromoterList().size(), 1u);
  EXPECT_EQ(state.CustomerList().at("C1").PriceTag, "MEMBER");
  ASSERT_EQ(state.PriceTagList().size(), 1u);
  ASSERT_EQ(state.PaymentList().size(), 1u);
  EXPECT_TRUE(state.WeightSettings().Enable);
  EXPECT_EQ(state.WeightScalePort(), "/dev/ttyS1");
  ASSERT_EQ(state.Promotions().size(), 1u);
  EXPECT_EQ(state.DocNoSetting().NextNumber, 2);  // moved past the stored sale and written back
  EXPECT_EQ(TdmShare::GetDocNoSettings(int(TFrequencyState::NeverReset)).NextNumber, 2);

  TMemDataSet& cart = state.CDS();
  carttest::AddRow(cart, {"A", "3", "15.00"});
  TPromotionCartAdapter().Apply(cart, state.ItemsByCode(), state.Promotions(), state.CurrentPriceTag().Code);
  // Three units at 15.00 fill one set of QTY 3, so the adapter adds a promotion row, expected
  // ahead of the item row.
  ASSERT_EQ(cart.RecordCount(), 2);
  EXPECT_EQ(cart.Row(0).AsString("DESCRIPTION"), "Mix N Match - SET3");
  EXPECT_EQ(cart.Row(0).AsString("UOM"), "SET");
  EXPECT_EQ(cart.Row(1).AsCurrency("PROMOTION_ORIGINAL_PRICE"), Currency(15));
  carttest::Recalculate(cart, *state.CheckoutSvc());
  // The full price would be 3 x 15.00 = 45.00; the promotion row and the item row together must
  // come to the set's 30.
  EXPECT_EQ(carttest::CartTotal(cart), Currency(30));
}

}  // namespace
