// The checkout dialogs on a Firebird database: the serial-number stock, item templates, tag lists,
// and the bill search with its void.

#include "DialogTestSupport.h"

#include <CheckoutDialogs.h>
#include <ItemTpl.fm.h>
#include <Item.SerialNoDlg.fm.h>
#include <Sys.SearchBill.fm.h>
#include <CheckoutScreenFakes.h>
#include <ItemTpl.Data.h>
#include <Item.SerialNoDlg.Controller.h>
#include <Sys.SearchBill.Controller.h>
#include <Sys.TagListBase.Controller.h>

#include <AppSession.h>
#include <CheckoutFixture.h>
#include <DBTable.h>
#include <DbConnection.h>
#include <DbQuery.h>
#include <HelperFunction.h>
#include <PaymentVoidHandler.h>
#include <PaymentVoidService.Run.h>
#include <UserAccessRight.h>
#include <dmCheckout.HoldBill.h>
#include <dmFirebird.h>

#include <IsqlSupport.h>
#include <MessageRecorder.h>

#include <DataGrid.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using TTexts = std::vector<std::string>;

// Gives the tests one shared database, created once for the suite. SetUp empties the tables the
// tests write to and puts the session values back, so no test depends on the rows or settings of
// the one before. Tests add their own rows through TCheckoutFixture::Exec and AddSale.
class CheckoutDialogsDbTest : public testing::Test {
protected:
  static void SetUpTestSuite() { Db = new TCheckoutFixture(); }
  static void TearDownTestSuite() {
    delete Db;
    Db = nullptr;
  }
  void SetUp() override {
    // The sale lines go first, so none is left pointing through SALESID at a bill already deleted.
    for (const char* table : {"SALES_ITEMS", "SALES", "HOLD_BILL"}) TCheckoutFixture::Exec(std::string("DELETE FROM ") + table);
    for (const std::string& table : {TDBTable::ST_TR_SN, TDBTable::ST_ITEM_TPL, TDBTable::ST_ITEM_TPLDTL,
                                     TDBTable::ST_ITEM, TDBTable::ST_PRICETAG, TDBTable::AR_CUSTOMER})
      TCheckoutFixture::Exec("DELETE FROM " + table);
    // AddSale stores its bills under the customer 'CASH', so that row has to be there before a
    // test adds one.
    TCheckoutFixture::Exec("INSERT INTO " + TDBTable::AR_CUSTOMER + " (CODE, COMPANYNAME) VALUES ('CASH', 'Cash Sale')");
    // These are static and outlive a test, so they are set again each time. The serial numbers are
    // looked up at "L1", and the three quantity decimals decide the rounding in the template test.
    TAppSession::Location = "L1";
    TAppSession::QtyDecimals = 3;
    TAppSession::UserID = 9;
  }
  // An open counter would otherwise carry over into the next test and change which bills may be
  // voided.
  void TearDown() override { TAppSession::SetCounterClosed(); }

  // A stored bill; null parts of the amount stay null. Answers its AUTOKEY.
  static std::int64_t AddSale(const std::string& docNo, const std::string& type, const std::string& time,
                              std::optional<std::int64_t> counter, TDbValue amount, TDbValue discAmt = std::monostate{},
                              TDbValue taxAmt = std::monostate{}, TDbValue rounding = std::monostate{}) {
    // A missing counter is written as null. The parts of the amount are bound as given, so a part
    // left out reaches the table as null and not as 0.
    TCheckoutFixture::Exec("INSERT INTO SALES (DOCNO, \"TYPE\", DOCDATETIME, CUSTID, CTRLOGID, AMOUNT, DISCAMT, TAXAMT, "
                           "ROUNDING) VALUES (:P1, :P2, :P3, 'CASH', :P4, :P5, :P6, :P7, :P8)",
                           {docNo, type, time, counter ? TDbValue(*counter) : TDbValue(std::monostate{}), amount, discAmt,
                            taxAmt, rounding});
    // The key is assigned on insert and read back through the document number, so a test must not
    // use the same number twice.
    std::unique_ptr<TDbQuery> q = NewQuery();
    q->SetSQL("SELECT AUTOKEY FROM SALES WHERE DOCNO = :DOCNO");
    q->ParamByName("DOCNO").SetString(docNo);
    q->Open();
    return q->FieldByName("AUTOKEY").AsInt64();
  }
  // A bill counts as void once VOIDAT has a value; the test reads the table itself, not the search
  // window's copy of the row.
  static bool IsVoid(std::int64_t salesId) {
    std::unique_ptr<TDbQuery> q = NewQuery();
    q->SetSQL("SELECT VOIDAT FROM SALES WHERE AUTOKEY = :ID");
    q->ParamByName("ID").SetInt64(salesId);
    q->Open();
    return !q->FieldByName("VOIDAT").IsNull();
  }

  static inline TCheckoutFixture* Db = nullptr;
  // A new recorder comes with each test, since the framework builds a new fixture object every
  // time. Within one test the messages pile up until they are cleared.
  TMessageRecorder Messages;
};

}  // namespace

TEST_F(CheckoutDialogsDbTest, SerialNumbersInStockLeaveOutSoldAndEmptyOnes) {
  const std::string sn = "INSERT INTO " + TDBTable::ST_TR_SN + " (ITEMCODE, SERIALNUMBER, LOCATION, QTY) VALUES (:P1, :P2, :P3, :P4)";
  const std::string fifty(50, 'Z');
  // SN-B comes in and goes out again, 1 - 1 = 0. SN-E lies at another location, SN-F belongs to
  // another item, and two rows have an empty or a null serial number. None of these may be
  // offered.
  for (const auto& [item, serial, location, qty] :
       std::vector<std::tuple<std::string, TDbValue, std::string, int>>{
           {"S1", "SN-A", "L1", 1}, {"S1", "SN-B", "L1", 1}, {"S1", "SN-B", "L1", -1}, {"S1", "SN-C", "L1", 1},
           {"S1", "SN-D", "L1", 1}, {"S1", "SN-E", "L2", 1}, {"S1", "", "L1", 1}, {"S1", std::monostate{}, "L1", 1},
           {"S2", "SN-F", "L1", 1}, {"S1", fifty, "L1", 1}})
    TCheckoutFixture::Exec(sn, {item, serial, location, TDbValue(std::int64_t(qty))});
  const std::int64_t sold = AddSale("T01-00001", "SL", "2026-01-01 10:00:00", 1, TDbValue(std::int64_t(500)));
  const std::int64_t voided = AddSale("T01-00002", "SL", "2026-01-01 11:00:00", 1, TDbValue(std::int64_t(500)));
  TCheckoutFixture::Exec("UPDATE SALES SET VOIDAT = CURRENT_TIMESTAMP WHERE AUTOKEY = :P1", {voided});
  // Both bills carry a serial number that is in stock by its quantity, so what sets SN-C and SN-D
  // apart is whether their bill is void.
  for (const auto& [salesId, serial] : std::vector<std::pair<std::int64_t, std::string>>{{sold, "SN-C"}, {voided, "SN-D"}})
    TCheckoutFixture::Exec("INSERT INTO SALES_ITEMS (SALESID, ITEMCODE, SERIALNUMBER, ISCUSTOMPRICE, ISWEIGHTBARCODE, ISTEMPLATE, "
                           "TAXINCLUSIVE) VALUES (:P1, 'S1', :P2, FALSE, FALSE, FALSE, FALSE)",
                           {salesId, serial});

  // Sold on a bill still standing: gone; on a voided one: offered again; summing to 0: gone.
  const TTexts inStock = SerialNumbersInStock("S1", "L1");
  EXPECT_EQ(inStock, (TTexts{"SN-A", "SN-D", fifty}));
  // A 50-character serial number comes whole, and a current one is ticked; other lines' are left out.
  TSerialNoDlgController lookup(inStock, {fifty}, {"sn-a"});
  EXPECT_EQ(lookup.SelectedSerials(), TTexts{fifty});
  // Three are in stock and "sn-a" is held by another line, which leaves two. It is written in
  // small letters to show that the match with "SN-A" ignores case.
  EXPECT_EQ(lookup.Rows().size(), 2u);
}

TEST_F(CheckoutDialogsDbTest, ItemTemplatesAddTheirLinesInOrder) {
  for (const char* code : {"A100", "B200", "P01"}) TCheckoutFixture::AddItem(code, std::string("Item ") + code);
  const std::string tpl = "INSERT INTO " + TDBTable::ST_ITEM_TPL + " (CODE, DESCRIPTION, REFPRICE, ISACTIVE) VALUES (:P1, :P2, 10, :P3)";
  TCheckoutFixture::Exec(tpl, {"T1", "Breakfast", true});
  TCheckoutFixture::Exec(tpl, {"T2", "Old set", false});
  const std::string line = "INSERT INTO " + TDBTable::ST_ITEM_TPLDTL +
                           " (CODE, SEQ, ITEMCODE, UOM, QTY, UNITAMOUNT, DISC, AMOUNT, PRINTABLE) "
                           "VALUES ('T1', :P1, :P2, 'PCS', :P3, :P4, :P5, 0, TRUE)";
  // The lines are stored in the order 3, 1, 4, 2, so the order A100, B200, P01 below can come only
  // from SEQ. "GONE" has no item record.
  TCheckoutFixture::Exec(line, {std::int64_t(3), "P01", "1", "1", ""});
  TCheckoutFixture::Exec(line, {std::int64_t(1), "A100", "2.5", "2.456", "10%"});
  TCheckoutFixture::Exec(line, {std::int64_t(4), "GONE", "1", "1", ""});
  TCheckoutFixture::Exec(line, {std::int64_t(2), "B200", "1.23456", "4", ""});

  // True asks for active templates only, as at the checkout, and so leaves out T2; false lists
  // both.
  std::unique_ptr<TDbQuery> checkout = OpenItemTemplates(true);
  EXPECT_EQ(checkout->RecordCount(), 1u);
  EXPECT_EQ(checkout->FieldByName("CODE").AsString(), "T1");
  EXPECT_EQ(OpenItemTemplates(false)->RecordCount(), 2u);

  struct TAdded {
    std::string Code, Tpl, Disc;
    Currency Qty, Price;
    bool Check;
  };
  std::vector<TAdded> added;
  // Copies out what the callback is given. The item arrives with the quantity, price and discount
  // of the template line, in BuyQty, RefPrice and Disc, and not with those of the item record.
  AddItemTemplate("T1", [&](const TItem& item, const std::string& tplName, bool check) {
    added.push_back({item.Code, tplName, item.Disc, item.BuyQty, item.RefPrice, check});
  });
  ASSERT_EQ(added.size(), 3u);  // the line of a missing item is not added
  EXPECT_EQ(added[0].Code, "A100");
  EXPECT_EQ(added[1].Code, "B200");
  EXPECT_EQ(added[2].Code, "P01");
  EXPECT_EQ(added[0].Tpl, "T1");
  EXPECT_TRUE(added[0].Check);
  EXPECT_EQ(added[0].Disc, "10%");
  EXPECT_EQ(added[0].Qty, Currency::Parse("2.5"));      // a fraction is kept
  // The value is rounded, not cut: 1.23456 gives 1.235 where cutting would give 1.234. The price
  // 2.456 becomes 2.46 in the same way.
  EXPECT_EQ(added[1].Qty, Currency::Parse("1.235"));    // at the quantity decimals
  EXPECT_EQ(added[0].Price, Currency::Parse("2.46"));   // two decimals
}

TEST_F(CheckoutDialogsDbTest, TagListKeepsCodeAndDescriptionApart) {
  const std::string tag = "INSERT INTO " + TDBTable::ST_PRICETAG + " (CODE, DESCRIPTION) VALUES (:P1, :P2)";
  // The description holds a " | " of its own, which would split in the wrong place if code and
  // description were joined into one text and taken apart again.
  TCheckoutFixture::Exec(tag, {"VIP", "Gold | Silver"});
  TCheckoutFixture::Exec(tag, {"GOLD", "Plain"});
  const std::vector<TTagEntry> entries = LoadTagEntries(PriceTagTable());
  ASSERT_EQ(entries.size(), 2u);
  // VIP was stored first and its description also sorts first, so GOLD at the top shows that the
  // list is ordered by code.
  EXPECT_EQ(entries[0].Code, "GOLD");
  EXPECT_EQ(entries[1].Code, "VIP");
  EXPECT_EQ(entries[1].Desc, "Gold | Silver");
  TTagListController picker(PriceTagTable(), entries);
  picker.Select(1);
  EXPECT_EQ(picker.SelectedTagCode(), "VIP");
}

namespace {

// A provider whose void fails at the terminal.
class TFailingProvider : public TPaymentVoidHandler {
public:
  bool Started() const override { return FStarted; }
  void PrepareVoid(std::int64_t) override {}
  void Execute() override {
    // Set before the throw, so Started() still answers true after the failure and tells a void
    // that broke off from one that never began.
    FStarted = true;
    throw std::runtime_error("Terminal did not answer");
  }
  std::string ReconciliationWarning() const override { return "Check the terminal before voiding again."; }

private:
  bool FStarted = false;
};

// The program's void services with fakes for the e-invoice service and the providers.
struct TVoidFakes {
  // Installs the fakes for the whole program, so two of them must not be alive at once. The
  // callbacks hold this and count into its members, so the object has to outlive every void made
  // through them. The two flags are captured by value because the parameters are gone by the time
  // the callbacks run.
  explicit TVoidFakes(bool providerFails, bool completeFails = false) {
    TPaymentVoidServices services;
    services.CheckEInvoiceVoid = [this, completeFails](std::int64_t) {
      TEInvoiceVoidCheck check;
      check.Allowed = true;
      check.Complete = [this, completeFails] {
        // Counted before the throw, so a completion that fails is still seen as having been tried
        // once.
        ++Completed;
        if (completeFails) throw std::runtime_error("e-Invoice request could not be deleted");
      };
      return check;
    };
    services.NotifyEInvoiceChanged = [this] { ++Notified; };
    // Builds a new service, with handlers of its own, whenever it is called. Without a failing
    // provider the handler list is empty and the void has no payment to undo.
    services.NewVoidService = [providerFails] {
      std::vector<std::unique_ptr<TPaymentVoidHandler>> handlers;
      if (providerFails) handlers.push_back(std::make_unique<TFailingProvider>());
      return std::make_unique<TPaymentVoidService>(std::move(handlers));
    };
    SetPaymentVoidServices(std::move(services));
  }
  // Takes the callbacks out again, since they point into this object and would dangle once it is
  // gone.
  ~TVoidFakes() { SetPaymentVoidServices({}); }
  int Completed = 0;
  int Notified = 0;
};

// Search and void are the program's own; only the confirmation is replaced. It agrees at once and
// counts how often it was asked. The counter is held by reference and must outlive the returned
// services.
TSearchBillServices SearchServices(int& confirmations) {
  TSearchBillServices services;
  services.SearchSales = TdmCheckout::GetSearchSales;
  services.ConfirmVoid = [&confirmations](std::string& remark) {
    ++confirmations;
    remark = "  wrong item  ";
    return true;
  };
  services.VoidBill = VoidFromBillSearch;
  return services;
}

}  // namespace

TEST_F(CheckoutDialogsDbTest, BillSearchListsStoredBillsInAnyCase) {
  AddSale("T01-00001", "SL", "2026-01-01 10:00:00", 1, TDbValue(std::int64_t(10)));
  AddSale("T01-00002", "RF", "2026-01-02 10:00:00", 1, TDbValue(std::int64_t(-5)), TDbValue(std::int64_t(1)));
  AddSale("HB-00001", "HB", "2026-01-03 10:00:00", 1, TDbValue(std::int64_t(7)));
  AddSale("T01-00003", "SL", "2026-01-04 10:00:00", 1, TDbValue(std::int64_t(0)));
  int confirmations = 0;
  TSearchBillController search(SearchServices(confirmations));
  // A text of blanks is no search: it selects nothing, where matching it as empty text would list
  // the bills.
  search.Search("   ");
  EXPECT_FALSE(search.HasSelectedRecord());
  search.Search("t01");
  // The reference is kept across searches: the last check reads the result of Search("00") through
  // it.
  TMemDataSet& bills = search.Bills();
  ASSERT_EQ(bills.RecordCount(), 3);
  std::vector<std::string> docs;
  std::vector<Currency> amounts;
  for (bills.First(); !bills.Eof(); bills.Next()) {
    docs.push_back(bills.FieldByName("DOCNO").AsString());
    amounts.push_back(bills.FieldByName("FINALAMT").AsCurrency());
  }
  EXPECT_EQ(docs, (TTexts{"T01-00003", "T01-00002", "T01-00001"}));  // newest first
  // The refund shows how the amount is made up: -5 less a discount of 1 gives -6, with tax and
  // rounding null.
  EXPECT_EQ(amounts, (std::vector<Currency>{0, -6, 10}));            // nulls count as 0
  EXPECT_EQ(TSearchBillController::AmountColor(-6), 0xFF2137u);
  EXPECT_EQ(TSearchBillController::AmountColor(0), 0x036C78u);
  // "00" occurs in all four document numbers, HB-00001 among them, so only the type can be what
  // keeps that bill out.
  search.Search("00");
  EXPECT_EQ(bills.RecordCount(), 3);  // the held bill never shows
}

TEST_F(CheckoutDialogsDbTest, VoidRefusalsComeInOrderBeforeTheRight) {
  struct TCase {
    const char* Name;
    bool Voided;
    std::optional<std::int64_t> Counter;
    bool Posted;
    bool CounterOpen;
    const char* Want;
  };
  // Each case breaks more than one rule where it can, so the message shows which is tested first:
  // void comes before the counter, the counter before posting. In the third case the bill belongs
  // to counter 7, but none is open.
  const TCase cases[] = {
      {"already void, other counter", true, 5, true, true, "This bill is already voided."},
      {"other counter, posted", false, 5, true, true, "Void is not allowed for a new counter session."},
      {"no counter open", false, 7, false, false, "Void is not allowed for a new counter session."},
      {"posted in this counter", false, 7, true, true, "This sale has already been posted and cannot be voided."},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A number of its own for each case, T01-90001 and on, makes the search find just that bill.
    const std::string docNo = "T01-9000" + std::to_string(++n);
    const std::int64_t id = AddSale(docNo, "SL", "2026-01-01 10:00:00", c.Counter, TDbValue(std::int64_t(10)));
    if (c.Voided) TCheckoutFixture::Exec("UPDATE SALES SET VOIDAT = CURRENT_TIMESTAMP WHERE AUTOKEY = :P1", {id});
    if (c.Posted) TCheckoutFixture::Exec("UPDATE SALES SET POSTEDAT = CURRENT_TIMESTAMP WHERE AUTOKEY = :P1", {id});
    if (c.CounterOpen)
      TAppSession::SetCounterOpen(7, TDateTimeOffset{});
    else
      TAppSession::SetCounterClosed();
    TScriptedRights rights;
    Messages.Messages.clear();
    int confirmations = 0;
    TSearchBillController search(SearchServices(confirmations));
    search.Search(docNo);
    search.Void();
    EXPECT_EQ(Messages.Texts(), TTexts{c.Want});
    // The right was not even asked for, so a cashier is not bothered about a bill that cannot be
    // voided anyway.
    EXPECT_TRUE(rights.Requests.empty());
    EXPECT_EQ(confirmations, 0);
  }
  // Without the right, and with nothing selected, nothing is shown.
  TAppSession::SetCounterOpen(7, TDateTimeOffset{});
  const std::int64_t id = AddSale("T01-10000", "SL", "2026-01-01 10:00:00", 7, TDbValue(std::int64_t(10)));
  TScriptedRights rights({RightId::VoidBill});
  Messages.Messages.clear();
  int confirmations = 0;
  TSearchBillController search(SearchServices(confirmations));
  // The first call has no selected bill and the second meets the denied right. Both must end
  // without a message or a question.
  search.Void();
  search.Search("T01-10000");
  search.Void();
  EXPECT_TRUE(Messages.Texts().empty());
  EXPECT_EQ(confirmations, 0);
  EXPECT_FALSE(IsVoid(id));
}

TEST_F(CheckoutDialogsDbTest, VoidWithAndWithoutProviderFailures) {
  TAppSession::SetCounterOpen(7, TDateTimeOffset{});
  TScriptedRights rights;
  int confirmations = 0;

  {  // A clean void: success box, the row refreshed with its void time.
    // Each block has its own fakes. They are removed at the end of the block, before the next one
    // installs its set, and their counters start at 0.
    TVoidFakes fakes(false);
    const std::int64_t id = AddSale("T01-00001", "SL", "2026-01-01 10:00:00", 7, TDbValue(std::int64_t(10)));
    TSearchBillController search(SearchServices(confirmations));
    search.Search("T01-00001");
    search.Void();
    EXPECT_TRUE(IsVoid(id));
    EXPECT_EQ(Messages.Texts(), TTexts{"Void bill successfully!"});
    EXPECT_FALSE(search.Bills().FieldByName("VOIDAT").IsNull());
    EXPECT_EQ(fakes.Completed, 1);
    EXPECT_EQ(fakes.Notified, 1);
  }
  {  // A provider fails and the cashier aborts: the sale stays, nothing more is shown.
    TVoidFakes fakes(true);
    const std::int64_t id = AddSale("T01-00002", "SL", "2026-01-01 10:00:00", 7, TDbValue(std::int64_t(10)));
    // The recorder still holds the success text of the block before, which would spoil the count
    // of messages below.
    Messages.Messages.clear();
    Messages.Answers = {mrAbort};
    TSearchBillController search(SearchServices(confirmations));
    search.Search("T01-00002");
    search.Void();
    EXPECT_FALSE(IsVoid(id));
    ASSERT_EQ(Messages.Messages.size(), 1u);
    // The provider's failure is put as a question: OK goes on with the void, Abort leaves the sale
    // as it was.
    EXPECT_EQ(Messages.Messages[0].Buttons, unsigned(mbOK | mbAbort));
  }
  {  // A provider fails and the cashier goes on: voided, without the success box.
    TVoidFakes fakes(true);
    const std::int64_t id = AddSale("T01-00003", "SL", "2026-01-01 10:00:00", 7, TDbValue(std::int64_t(10)));
    Messages.Messages.clear();
    Messages.Answers = {mrOk};
    TSearchBillController search(SearchServices(confirmations));
    search.Search("T01-00003");
    search.Void();
    EXPECT_TRUE(IsVoid(id));
    ASSERT_EQ(Messages.Messages.size(), 1u);
    EXPECT_NE(Messages.Texts()[0], "Void bill successfully!");
  }
}

TEST_F(CheckoutDialogsDbTest, FailedEInvoiceCompletionRollsTheVoidBack) {
  TAppSession::SetCounterOpen(7, TDateTimeOffset{});
  TScriptedRights rights;
  int confirmations = 0;
  // Both steps fail: first the provider, then, after the cashier has chosen to go on, the
  // completion of the e-invoice.
  TVoidFakes fakes(true, true);
  const std::int64_t id = AddSale("T01-00004", "SL", "2026-01-01 10:00:00", 7, TDbValue(std::int64_t(10)));
  Messages.Answers = {mrOk};
  TSearchBillController search(SearchServices(confirmations));
  search.Search("T01-00004");
  search.Void();
  // The first message is the question about the provider, the second the error that ended the
  // void.
  ASSERT_EQ(Messages.Messages.size(), 2u);
  const std::string error = Messages.Texts()[1];
  // Searching backwards from position 0 can match only at the start, so this checks how the text
  // begins.
  EXPECT_EQ(error.rfind("Error while updating data: e-Invoice request could not be deleted\r\n", 0), 0u) << error;
  EXPECT_NE(error.find("Terminal did not answer"), std::string::npos) << error;
  EXPECT_NE(error.find("Check the terminal before voiding again."), std::string::npos) << error;
  EXPECT_EQ(fakes.Completed, 1);
  // The change is announced only for a void that stands, so a completion that throws must leave
  // this at 0.
  EXPECT_EQ(fakes.Notified, 0);

  // Read back by Firebird's own tool, with the program's attachment closed.
  GetConnection().Disconnect();
  // A separate program sees committed data only, so NULL here proves that the void was rolled back
  // in the database. COALESCE is needed because joining a text with a null gives null in SQL, and
  // "VOIDAT=" would be lost as well.
  const std::string out = RunIsql(Db->DatabasePath(), "SELECT 'VOIDAT=' || COALESCE(CAST(VOIDAT AS VARCHAR(30)), 'NULL') "
                                                      "FROM SALES WHERE AUTOKEY = " + std::to_string(id) + ";\n");
  // The rest of the suite works over this same connection, so it has to be open again before the
  // next SetUp.
  GetConnection().Connect();
  EXPECT_NE(out.find("VOIDAT=NULL"), std::string::npos) << out;
}

TEST_F(CheckoutDialogsDbTest, WindowsOverTheDatabase) {
  TestApp();
  TModalWatchdog watchdog;
  TScriptedRights rights;
  AddSale("T01-00001", "SL", "2026-01-01 10:00:00", 1, TDbValue(std::int64_t(10)));
  AddSale("T01-00002", "RF", "2026-01-02 10:00:00", 1, TDbValue(std::int64_t(-5)));
  int confirmations = 0;
  TfrmSearchBill search(SearchServices(confirmations));
  // Handed over before ShowModal, which blocks until the window closes. The steps run while it is
  // open, so they also have to close it, here with Escape.
  WhenShown<TfrmSearchBill>([](TfrmSearchBill& w) {
    QTest::keyClicks(w.edtSearch, "t01");
    EXPECT_EQ(w.grBillList->View()->model()->rowCount(), 2);
    EXPECT_FALSE(w.btnRefund->isVisible());
    ShootOnScreen(w, "SearchBill");
    w.edtSearch->clear();  // nothing listed: the actions do nothing
    w.btnVoid->click();
    w.btnCopyOri->click();
    EXPECT_TRUE(w.isVisible());
    QTest::keyClick(&w, Qt::Key_Escape);
  });
  search.ShowModal();
  EXPECT_TRUE(Messages.Texts().empty());
  // The faked confirmation would have agreed, so 0 shows that the void button stopped before
  // asking.
  EXPECT_EQ(confirmations, 0);

  // Template T1 holds only A100. B200 exists as an item but is in no template, so it must not turn
  // up among the added items.
  for (const char* code : {"A100", "B200"}) TCheckoutFixture::AddItem(code, std::string("Item ") + code);
  const std::string tpl = "INSERT INTO " + TDBTable::ST_ITEM_TPL + " (CODE, DESCRIPTION, REFPRICE, ISACTIVE) VALUES (:P1, :P2, 10, :P3)";
  TCheckoutFixture::Exec(tpl, {std::string("T1"), std::string("Breakfast set"), true});
  TCheckoutFixture::Exec(tpl, {std::string("T2"), std::string("Old set"), false});
  TCheckoutFixture::Exec("INSERT INTO " + TDBTable::ST_ITEM_TPLDTL +
                         " (CODE, SEQ, ITEMCODE, UOM, QTY, UNITAMOUNT, AMOUNT, PRINTABLE) VALUES ('T1', 1, 'A100', 'PCS', 2, 1, 2, TRUE)");
  std::vector<std::string> added;
  TfrmItemTpl templates(true, [&](const TItem& item, const std::string&, bool) { added.push_back(item.Code); });
  WhenShown<TfrmItemTpl>([](TfrmItemTpl& w) {
    EXPECT_EQ(w.Templates().RecordCount(), 1);
    ShootOnScreen(w, "ItemTpl");
    // Adding also closes the window with mrOk; no other step here ends ShowModal.
    w.AddCurrentToCart();
  });
  EXPECT_EQ(templates.ShowModal(), mrOk);
  EXPECT_EQ(added, TTexts{"A100"});

  TCheckoutFixture::Exec("INSERT INTO " + TDBTable::ST_TR_SN + " (ITEMCODE, SERIALNUMBER, LOCATION, QTY) VALUES ('S1', :P1, 'L1', 1)",
                         {std::string("SN-AB1")});
  TCheckoutFixture::Exec("INSERT INTO " + TDBTable::ST_TR_SN + " (ITEMCODE, SERIALNUMBER, LOCATION, QTY) VALUES ('S1', :P1, 'L1', 1)",
                         {std::string("SN-CD2")});
  std::vector<std::string> selected;
  WhenShown<TfrmSerialNoDlg>([](TfrmSerialNoDlg& w) {
    ASSERT_EQ(w.gvSerialNo->rowCount(), 2);
    // Rows count from 0, so this ticks SN-CD2. The search for "ab" then hides it and leaves SN-AB1
    // in view, unticked.
    w.gvSerialNo->item(1, 0)->setCheckState(Qt::Checked);
    QTest::keyClicks(w.btnSearchEdit, "ab");
    EXPECT_TRUE(w.gvSerialNo->isRowHidden(1));
    ShootOnScreen(w, "SerialNoDlg");
    // Return in the search box confirms the dialog, which makes Execute answer true and fill
    // selected.
    QTest::keyClick(w.btnSearchEdit, Qt::Key_Return);
  });
  EXPECT_TRUE(TfrmSerialNoDlg::Execute("S1", "L1", {}, {}, selected));
  EXPECT_EQ(selected, TTexts{"SN-CD2"});  // ticked, then hidden by the search
}
