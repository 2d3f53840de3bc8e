/*
 * Builds the database and global state that the checkout tests run on, and puts both back to a
 * known start between tests. The constructor fills a fresh fixture database, sets the terminal's
 * session values, then has the checkout state load everything through a database source. That
 * order matters, because the load has to come after the last insert. The two resets touch only
 * static session fields and the shared state, never the database, so rows a test writes stay for
 * the rest of its suite.
 */
#include "ScreensTestCatalogue.h"

#include <AppSession.h>
#include <CheckoutDataSource.Db.h>
#include <CheckoutState.h>
#include <DBTable.h>
#include <MemDataSet.h>

namespace {

// Gives the item one unit at rate 1; further units, such as the BOX of A100, are added separately.
// The price is text so that it is parsed as an exact decimal.
void AddItem(const std::string& code, const std::string& name, const std::string& tax, const std::string& uom,
             const char* price) {
  TCheckoutFixture::AddItem(code, name, tax);
  TCheckoutFixture::AddUom(code, uom, Currency(1), true, Currency::Parse(price));
}

}  // namespace

TScreensTestCatalogue::TScreensTestCatalogue() : FDb(std::make_unique<TCheckoutFixture>()) {
  using F = TCheckoutFixture;
  F::AddTax("SV", "6%", 1, false);
  F::AddTax("EX", "6%", 0, false);
  AddItem("A100", "Apple", "SV", "PCS", "2.50");
  // Twelve PCS at 2.50 would be 30.00, so a box price of 28.00 shows whether the unit's own price
  // was used.
  F::AddUom("A100", "BOX", Currency(12), false, Currency::Parse("28.00"));
  F::AddBarcode("A100", "PCS", "9551000000011");
  F::AddBarcode("A100", "BOX", "9551000000028");
  // The fifth argument is the quantity a price starts from: for C10, 3 PCS cost 6.00 at 2.00 each
  // and 12 PCS cost 18.00 at 1.50.
  F::AddItemPrice("A100", "PCS", "C10", "", Currency(10), Currency::Parse("1.50"), 1);
  F::AddItemPrice("A100", "PCS", "C10", "", Currency(1), Currency::Parse("2.00"), 2);
  F::AddItemPrice("A100", "PCS", "", "VIP", Currency(1), Currency::Parse("2.20"), 3);
  AddItem("B200", "Bread", "SV", "PCS", "4.00");
  F::Exec("UPDATE " + TDBTable::ST_ITEM_UOM + " SET REFCOST = 3, MINPRICE = 3.5 WHERE CODE = 'B200'");
  F::AddBarcode("B200", "PCS", "9552000000010");
  AddItem("P01", "Pen", "SV", "PCS", "1.00");
  F::AddBarcode("P01", "PCS", "9553000000019");
  AddItem("S1", "Phone", "SV", "PCS", "500.00");
  F::Exec("UPDATE " + TDBTable::ST_ITEM + " SET SERIALNUMBER = TRUE WHERE CODE = 'S1'");
  // The location must equal the session's location set below, HQ, for these numbers to count as
  // the terminal's own.
  F::Exec("INSERT INTO " + TDBTable::ST_TR_SN + " (ITEMCODE, SERIALNUMBER, LOCATION, QTY) VALUES ('S1', 'SN-1', 'HQ', 1)");
  F::Exec("INSERT INTO " + TDBTable::ST_TR_SN + " (ITEMCODE, SERIALNUMBER, LOCATION, QTY) VALUES ('S1', 'SN-2', 'HQ', 1)");
  // The code is the label prefix 20 followed by the five item digits 12345. With the weight
  // settings below, label 2012345012509 reads as 01250, or 1.250 KG, with check digit 9.
  AddItem("2012345", "Beef", "SV", "KG", "30.00");
  AddItem("Z0", "Gift", "EX", "PCS", "0");
  AddItem("CUST", "Custom", "SV", "PCS", "0");
  AddItem("N1", "Voucher", "", "PCS", "20.00");
  AddItem("D1", "Dup", "SV", "PCS", "3.00");
  // Makes the text D1 ambiguous on purpose: it is an item code and also a barcode of another item.
  F::AddBarcode("P01", "PCS", "D1");
  for (const char* customer : {"('CASH', 'Walk-in', NULL)", "('C10', 'Tiered', NULL)", "('CV', 'Member', 'VIP')"})
    F::Exec("INSERT INTO " + TDBTable::AR_CUSTOMER + " (CODE, COMPANYNAME, PRICETAG) VALUES " + customer);
  F::Exec("INSERT INTO " + TDBTable::ST_PRICETAG + " (CODE, DESCRIPTION) VALUES ('VIP', 'Members')");
  F::Exec("INSERT INTO " + TDBTable::AGENT + " (CODE, DESCRIPTION, ISACTIVE) VALUES ('----', 'None', TRUE)");
  F::Exec("INSERT INTO " + TDBTable::AGENT + " (CODE, DESCRIPTION, ISACTIVE) VALUES ('PR1', 'Pat', TRUE)");
  F::Exec("INSERT INTO " + TDBTable::POS_PMMETHOD +
          " (CODE, DESCRIPTION, PMTYPE, CURRENCYCODE, ISACTIVE, SEQNO) VALUES ('CASH', 'Cash', 0, '----', TRUE, 1)");
  F::Exec("INSERT INTO " + TDBTable::PM_METHOD_BINDS + " (CODE, SHORTCUTKEY, SHORTCUTACTIVE) VALUES ('CASH', 'F5', TRUE)");
  F::SetRegistry("weight.enable", "True");
  F::SetRegistry("weight.checkDigit", "True");
  F::SetRegistry("weight.prefix", "20");
  F::SetRegistry("weight.itemStart", "3");
  F::SetRegistry("weight.itemEnd", "7");
  F::SetRegistry("weight.scaleStart", "8");
  F::SetRegistry("weight.scaleEnd", "12");
  F::SetRegistry("weight.scaleDecimal", "3");

  TAppSession::TerminalCode = "T01";
  TAppSession::RunningNoDigits = 5;
  TAppSession::DocNoFormat = TDocNoFormat::DocNoSimple;
  TAppSession::DocNoReset = TFrequencyState::NeverReset;
  TAppSession::Location = "HQ";
  TAppSession::LocationCode = "HQ";
  TAppSession::CurrencyCode = "MYR";
  TAppSession::SetCounterOpen(1, TDateTimeOffset::FromLocal(LocalNow()));
  TAppSession::Current = TDateTimeOffset::FromLocal(LocalNow());
  // An instance left by an earlier suite is dropped first, so its data cannot carry over into this
  // catalogue.
  TCheckoutState::ReleaseInstance();
  TCheckoutState::SetDataSource(std::make_shared<TDbCheckoutDataSource>());
  TCheckoutState::Instance().RefreshAllData();
  ResetSession();
}

// The body runs before FDb is destroyed, so the state and its source are let go while the database
// still exists.
TScreensTestCatalogue::~TScreensTestCatalogue() {
  TCheckoutState::ReleaseInstance();
  TCheckoutState::SetDataSource(nullptr);
  TAppSession::SetCounterClosed();
  TAppSession::CounterOpenAtValue.reset();
}

// Terminal code, location, currency and document number settings are not covered here; a test that
// changes them must restore them itself.
void TScreensTestCatalogue::ResetSession() {
  TAppSession::MergeScanItem = TMergeMode::NeverMerge;
  TAppSession::ZeroPriceBehavior = TZeroPriceBehavior::zpbAllow;
  TAppSession::AskQty = false;
  TAppSession::BatchSelection = false;
  TAppSession::ResetPrice = false;
  TAppSession::ResetDiscount = false;
  TAppSession::QtyDecimals = 3;
  TAppSession::DefaultCustomerCode = "CASH";
  TAppSession::DefaultPriceTag.clear();
  TAppSession::ItemNotExist = TItemNotExist::Ignore;
  TAppSession::DefaultCustomItem.clear();
  TAppSession::PromoItemCode = "PROMO";
}

void TScreensTestCatalogue::ResetBill() {
  TCheckoutState& state = TCheckoutState::Instance();
  state.CDS().EmptyDataSet();
  // The totals are kept apart from the cart rows, so both must be emptied together.
  state.QtyByItemKey().clear();
  state.SetCurrentCustomer(TCustomer{});
  state.SetCurrentPromoter(TPromoter{});
  state.SetCurrentPriceTag(TPricetag{});
  state.SetBillDisc("");
  state.SetBillDiscPromotion(TPromotion{});
  state.SetBillDiscAmtPromotion(Currency());
  state.SetCurrentHoldID(0);
  state.SetPromotions({});
  state.SetSessionInitialized(false);
}
