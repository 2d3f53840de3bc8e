/*
 * Runs the whole voiding of a bill against a test database: the e-invoice check, the payment
 * providers, the question after a provider failure, then the local void with its e-invoice
 * completion. Fake services and a logging handler write to one shared log, adding whether the
 * connection was in a transaction, so the tests can check both order and transaction limits. The
 * bill row shows whether the void was kept or rolled back, and recorded message boxes show what
 * the user was told.
 */
#include "PaymentVoidService.Run.h"

#include "BillPaymentsTestDb.h"

#include <DbConnection.h>
#include <DbQuery.h>
#include <HelperFunction.h>
#include <dmFirebird.h>

#include <MessageRecorder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Follows the provider errors in the question, and is written out here so that the tests compare
// the full text.
const std::string Choice =
    "\r\n\r\n1. Select Abort to keep the sale as not voided\r\n"
    "2. Select OK to void it in POS and reconcile the payment manually.";

// Added to log entries, so one text comparison checks the step and its transaction state together.
std::string InTransaction() { return GetConnection().InTransaction() ? " in transaction" : ""; }

// A provider step that logs its calls, whether the shared connection was inside a transaction, and
// fails where told.
class TLoggingHandler : public TPaymentVoidHandler {
public:
  TLoggingHandler(std::vector<std::string>& log, std::string prepareError, std::string executeError)
      : FLog(log), FPrepareError(std::move(prepareError)), FExecuteError(std::move(executeError)) {}
  bool Started() const override { return FStarted; }
  void PrepareVoid(std::int64_t) override {
    FLog.push_back("prepare" + InTransaction());
    if (!FPrepareError.empty()) throw std::runtime_error(FPrepareError);
  }
  void Execute() override {
    FLog.push_back("execute" + InTransaction());
    // Set before the throw: an Execute that fails may already have reached the terminal, so it
    // still counts as started. PrepareVoid leaves the flag alone.
    FStarted = true;
    if (!FExecuteError.empty()) throw std::runtime_error(FExecuteError);
  }
  std::string ReconciliationWarning() const override { return "The terminal may have voided the payment."; }

private:
  // Refers to the fixture's log, which must outlive the handler.
  std::vector<std::string>& FLog;
  std::string FPrepareError, FExecuteError;
  bool FStarted = false;
};

class BillVoidRunTest : public TBillPaymentsTest {
protected:
  BillVoidRunTest() {
    // This user is expected in VOIDBYID. The value is static, so the destructor puts it back to 0.
    TAppSession::UserID = 42;
    Bill = AddBill("T01-00001");
  }
  ~BillVoidRunTest() override { TAppSession::UserID = 0; }

  TPaymentVoidServices Services() {
    TPaymentVoidServices services;
    services.ShowBusy = [this](const std::string& text) { Log.push_back("busy " + text); };
    services.CloseBusy = [this] { Log.push_back("busy closed"); };
    services.CheckEInvoiceVoid = [this](std::int64_t salesId) {
      // The comparison is logged as 1 or 0, so "e-invoice check 1" means that the right bill was
      // asked about.
      Log.push_back("e-invoice check " + std::to_string(salesId == Bill) + InTransaction());
      // The check hands back its answer together with a second step, which is to run later, inside
      // the local void's transaction.
      return TEInvoiceVoidCheck{EInvoiceAllows, [this] {
                                  Log.push_back("e-invoice complete" + InTransaction());
                                  if (!CompleteError.empty()) throw std::runtime_error(CompleteError);
                                }};
    };
    services.NotifyEInvoiceChanged = [this] { Log.push_back("e-invoice notified" + InTransaction()); };
    // Builds a new service with an unstarted handler for each run. The error texts are read at
    // that moment, so a test can set them after calling Services().
    services.NewVoidService = [this] {
      std::vector<std::unique_ptr<TPaymentVoidHandler>> handlers;
      handlers.push_back(std::make_unique<TLoggingHandler>(Log, PrepareError, ExecuteError));
      return std::make_unique<TPaymentVoidService>(std::move(handlers));
    };
    return services;
  }

  // VOIDBYID and VOIDDESC of the bill, "" for a bill not voided.
  std::string Voided() const {
    const std::unique_ptr<TDbQuery> query = NewQuery();
    query->SetSQL("SELECT VOIDAT, VOIDBYID, VOIDDESC FROM " + TDBTable::SALES + " WHERE AUTOKEY = :K");
    query->ParamByName("K").SetInt64(Bill);
    query->Open();
    // VOIDAT alone decides whether the bill counts as voided. A null remark is written as "<null>"
    // to keep it apart from an empty one.
    if (query->FieldByName("VOIDAT").IsNull()) return "";
    return std::to_string(query->FieldByName("VOIDBYID").AsInt64()) + " " +
           (query->FieldByName("VOIDDESC").IsNull() ? "<null>" : query->FieldByName("VOIDDESC").AsString());
  }

  std::int64_t Bill = 0;
  std::vector<std::string> Log;
  bool EInvoiceAllows = true;
  std::string PrepareError, ExecuteError, CompleteError;
  TMessageRecorder Boxes;
};

TEST_F(BillVoidRunTest, ProvidersAreVoidedOutsideTheTransactionThatVoidsTheBillAndCompletesTheEInvoice) {
  EXPECT_TRUE(RunBillVoid(Bill, "  wrong item  ", TBillVoidCaller::TransactionList, Services()));
  // A provider's void cannot be rolled back with the database, so prepare and execute run before
  // the transaction opens. Only the e-invoice completion shares it, and the notice goes out after
  // it has ended.
  EXPECT_EQ(Log, (std::vector<std::string>{"busy Loading", "e-invoice check 1", "prepare", "execute",
                                           "e-invoice complete in transaction", "busy closed", "e-invoice notified"}));
  // The remark is stored without its outer spaces.
  EXPECT_EQ(Voided(), "42 wrong item");
  EXPECT_TRUE(Boxes.Messages.empty());
  EXPECT_FALSE(GetConnection().InTransaction());
}

TEST_F(BillVoidRunTest, AValidEInvoiceRequestStopsTheVoidBeforeAnyProvider) {
  EInvoiceAllows = false;
  EXPECT_FALSE(RunBillVoid(Bill, "", TBillVoidCaller::BillSearch, Services()));
  // No prepare entry: a refusal has to come before any money is moved. The busy window is closed
  // on this path too.
  EXPECT_EQ(Log, (std::vector<std::string>{"busy Loading", "e-invoice check 1", "busy closed"}));
  EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"This sale has a valid e-Invoice request and cannot be voided."});
  EXPECT_EQ(Voided(), "");
}

TEST_F(BillVoidRunTest, AnUnreadableEInvoiceStatusStopsTheVoid) {
  TPaymentVoidServices services = Services();
  services.CheckEInvoiceVoid = [](std::int64_t) -> TEInvoiceVoidCheck {
    throw std::runtime_error("Unable to verify the e-Invoice request status. Please check your connection and try again.");
  };
  EXPECT_FALSE(RunBillVoid(Bill, "", TBillVoidCaller::TransactionList, services));
  // An empty callback must stop the void just like a failing one, with a message of its own.
  services.CheckEInvoiceVoid = nullptr;  // not installed: a valid e-invoice cannot be ruled out
  EXPECT_FALSE(RunBillVoid(Bill, "", TBillVoidCaller::TransactionList, services));
  EXPECT_EQ(Boxes.Texts(), (std::vector<std::string>{"Error voiding sales: Unable to verify the e-Invoice request "
                                                     "status. Please check your connection and try again.",
                                                     "Error voiding sales: The e-Invoice service is not available."}));
  EXPECT_EQ(Voided(), "");
  EXPECT_TRUE(std::find(Log.begin(), Log.end(), "prepare") == Log.end()) << "no provider was asked";
}

TEST_F(BillVoidRunTest, AProviderFailureAsksAndOnlyOKVoidsTheBillLocally) {
  ExecuteError = "Unable to void the Fiuu payment: VOID NOT ALLOWED";
  struct TCase {
    const char* Name;
    int Answer;
    std::string Voided;
  };
  // The cases share one bill, so the one that really voids it has to come last.
  const TCase cases[] = {{"Abort keeps the sale", mrAbort, ""},
                         {"closing the box keeps the sale", mrNone, ""},
                         {"OK voids it for manual reconciliation", mrOk, "42 <null>"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Log.clear();
    Boxes.Messages.clear();
    Boxes.Answer = c.Answer;
    // The blank remark is stored as null, which gives "42 <null>". The function returns true only
    // in the case that voids the bill.
    EXPECT_EQ(RunBillVoid(Bill, " ", TBillVoidCaller::TransactionList, Services()), !c.Voided.empty());
    ASSERT_EQ(Boxes.Messages.size(), 1u);
    EXPECT_EQ(Boxes.Messages[0].Text, ExecuteError + Choice);
    EXPECT_EQ(Boxes.Messages[0].Type, mtWarning);
    EXPECT_EQ(Boxes.Messages[0].Buttons, TMsgDlgButtons(mbOK | mbAbort));
    // The entries are busy, check, prepare, execute and busy closed, so the closing is at index 4.
    EXPECT_EQ(Log[4], "busy closed") << "the busy window is gone before the question";
    EXPECT_EQ(Voided(), c.Voided);
  }
}

TEST_F(BillVoidRunTest, AFailedLocalVoidIsRolledBackAndNamesTheReconciliation) {
  CompleteError = "The e-Invoice portal refused the cancellation.";
  struct TCase {
    const char* Name;
    TBillVoidCaller Caller;
    std::string Want;
  };
  // The two callers differ only in how the message begins. The handler did execute, so its warning
  // follows the error on a new line.
  const TCase cases[] = {
      {"transaction list", TBillVoidCaller::TransactionList,
       "Error voiding sales: The e-Invoice portal refused the cancellation.\r\nThe terminal may have voided the payment."},
      {"bill search", TBillVoidCaller::BillSearch,
       "Error while updating data: The e-Invoice portal refused the cancellation.\r\nThe terminal may have voided the "
       "payment."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Boxes.Messages.clear();
    EXPECT_FALSE(RunBillVoid(Bill, "remark", c.Caller, Services()));
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{c.Want});
    EXPECT_EQ(Boxes.Messages[0].Type, mtError);
    // The completion throws inside the transaction, so the void made there must vanish with it.
    // This also leaves the bill active for the next case.
    EXPECT_EQ(Voided(), "") << "the local void was rolled back";
    EXPECT_FALSE(GetConnection().InTransaction());
  }
}

TEST_F(BillVoidRunTest, AHandlerThatNeverStartedAddsNoReconciliation) {
  // A failed preparation means that Execute is not called and the handler stays unstarted.
  PrepareError = "The GKash payment reference is missing.";
  CompleteError = "lock conflict";
  Boxes.Answer = mrOk;
  EXPECT_FALSE(RunBillVoid(Bill, "", TBillVoidCaller::TransactionList, Services()));
  // The first box is the question about the provider failure, answered with OK; the second reports
  // the failed local void. It repeats the provider's error but leaves out the sentence about the
  // terminal, which was never asked to void anything.
  ASSERT_EQ(Boxes.Messages.size(), 2u);
  EXPECT_EQ(Boxes.Messages[1].Text, "Error voiding sales: lock conflict\r\nThe GKash payment reference is missing.");
}

}  // namespace
