/*
 * Runs the close, undo and auto-posting workflows of the counter observer with every window, the
 * mail and the clock replaced by fakes. Services() builds the set of fakes, which write to a
 * shared log; tests compare that log with the state of the tables and the session. Most tests set
 * the fixture's fields first, run CloseCounterWorkflow and look at the result. The undo and
 * posting tests close the counter first and hand the recorded result to the success dialog's
 * controller.
 */
#include "CounterObserver.h"

#include "CloseCtrSuccess.Controller.h"
#include "CounterTestDb.h"
#include "dmCounter.h"

#include <MemDataSet.h>
#include <MessageRecorder.h>
#include <ReportServiceInterface.h>
#include <SupervisorPrompt.h>
#include <TestApp.h>
#include <VendraPosting.Controller.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QEventLoop>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

using testing::HasSubstr;

// Only the closing report's PDF export is used by the close.
class TFakeReports : public IReportService {
public:
  std::string Folder;
  std::string ExportCloseCounterByIdToPDF(std::int64_t counterId) override {
    // The ID in the name keeps the files of different counters apart.
    const std::string file = Folder + "/close_" + std::to_string(counterId) + ".pdf";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its name is returned.
    std::ofstream(file) << "%PDF";
    return file;
  }
  // A call to one of these has no effect and leaves no trace, so the tests would not notice it.
  void PrintSaleReceipt(const std::string&) override {}
  void PrintReceipt(const std::string&, bool, const std::string&) override {}
  void PrintHoldBill(const std::string&) override {}
  void PrintOpenCounter(std::int64_t) override {}
  void PrintCashInOut(std::int64_t) override {}
  void PrintCloseCounterById(std::int64_t) override {}
  void PrintCloseCounterByDate(TDateTime, TDateTime) override {}
  void PreviewCloseCounterById(TReportPreview*, std::int64_t) override {}
  void PreviewCloseCounterByDate(TReportPreview*, TDateTime, TDateTime) override {}
  std::string ExportCloseCounterByDateToPDF(TDateTime, TDateTime) override { return {}; }
  std::vector<std::string> ExportCloseCounterByIdsToPDF(const std::vector<std::int64_t>&) override { return {}; }
  std::string ExportReceiptToEIVPDF(const std::string&, TReport*&) override { return {}; }
  void KickCashDrawer(const std::string&) override {}
  std::string GetDefaultPrinter() override { return {}; }
  void PreviewReceipt(TReportPreview*) override {}
  void PreviewHoldBill(TReportPreview*) override {}
  std::string ExportReceiptToPDF() override { return {}; }
  std::string ExportHoldBillToPDF() override { return {}; }
  void SetBarcodeDataset(TMemDataSet*) override {}
  void PrintBarcodes(const std::string&) override {}
  void PreviewBarcodes(TReportPreview*) override {}
};

// Every test starts with one open counter, a float of 100.00 and a single cash sale of 30.00, so
// 130.00 cash is expected.
class CounterWorkflowTest : public TCounterTestDb {
protected:
  void SetUp() override {
    TCounterTestDb::SetUp();
    Reports = std::make_shared<TFakeReports>();
    // The PDFs go into the fixture's own folder.
    Reports->Folder = FFolder.string();
    SetReportService(Reports);
    TdmCounter::OpenCounter(Currency::Parse("100.00"), "");
    Counter = TAppSession::CounterID;
    AddPayment(AddSale(Counter, "SL", "30.00"), "CASH", "30.00", "30.00");
  }
  void TearDown() override {
    // The report service is registered globally; without this the next test would find a fake that
    // belongs to this one.
    SetReportService(nullptr);
    TCounterTestDb::TearDown();
  }

  // Fakes of every window: the close dialog answers CloseResult after typing the counted cash.
  TCounterObserverServices Services() {
    TCounterObserverServices s;
    // The lambdas capture the fixture and read its fields when called, so a test can change
    // CloseResult, HeldBills or Now after the observer has been built.
    s.CloseCounterDialog = [this](QWidget*, std::int64_t id, TCloseCounterChoice& choice) {
      Log += "close-dialog;";
      // The choice is filled in even when the dialog then answers Cancel, so a cancelled close has
      // data that must not be written.
      choice.ClosingSummary = TdmCounter::GetClosingSummary("CASH", id);
      if (Typing) Typing(*choice.ClosingSummary);
      choice.PrintReport = true;
      choice.SendEmail = SendEmail;
      choice.EmailAddress = "boss@example.com";
      return CloseResult;
    };
    s.CounterClosedDialog = [this](QWidget*, const TCounterClosedInfo& info) {
      Log += "closed-dialog;";
      // Keeps a copy, which the undo and posting tests use later to set up the success dialog.
      Closed = info;
      return int(mrOk);
    };
    // Each window adds to the same string, so one comparison checks both which windows came up and
    // in what order.
    s.ShowBusy = [this](QWidget*, const std::string& image, const std::string& text) { Log += "busy " + image + " " + text + ";"; };
    s.CloseBusy = [this] { Log += "busy-end;"; };
    s.HoldBillCount = [this] { return HeldBills; };
    s.DeleteHoldBills = [this] {
      Log += "delete-held;";
      HeldBills = 0;
    };
    // Mail is read when Services() runs, unlike the fields used inside the lambdas, so it must be
    // set before that call.
    if (Mail)
      s.SendEmailWithAttachment = [this](const std::string& file, const std::string& subject, const std::string&,
                                         const std::string& to) {
        MailedFile = file;
        // The attachment has to exist while the mail is being sent; it may be removed only
        // afterwards.
        EXPECT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(subject, "Receipt from Kassora");
        EXPECT_EQ(to, "boss@example.com");
        // Sending fails every time, so the workflow's handling of a mail error is what gets
        // tested.
        throw std::runtime_error("No SMTP settings");
      };
    s.MachineClock = [this] { return Now; };
    return s;
  }
  std::string ClosedState() {
    // Joins the state and the number of payment rows, for example "open|0" or "closed|3", so one
    // comparison shows whether both tables agree.
    return Scalar("SELECT TRIM(IIF(CLOSEAT IS NULL, 'open', 'closed')) || '|' || "
                  "(SELECT COUNT(*) FROM CTR_LOG_PAYMENT WHERE CTRLOGID = L.AUTOKEY) FROM CTR_LOG L WHERE AUTOKEY = " +
                  std::to_string(Counter));
  }

  std::shared_ptr<TFakeReports> Reports;
  TMessageRecorder Messages;
  TSupervisorPromptFake Supervisor;
  std::int64_t Counter = 0;
  int CloseResult = mrOk;
  int HeldBills = 0;
  bool SendEmail = false;
  bool Mail = false;
  std::function<void(TMemDataSet&)> Typing;
  std::string Log;
  std::string MailedFile;
  TCounterClosedInfo Closed;
  // The machine clock given to the observer. It is separate from the session clock, so a test can
  // move one without the other.
  TDateTime Now = MakeDateTime(2026, 12, 15, 10, 30);
};

TEST_F(CounterWorkflowTest, ACloseWritesTheCountAndTheTotalsAndClearsTheSession) {
  // Types 129.50 where 130.00 is expected, so that the counted and the expected amount can be told
  // apart in the table.
  Typing = [](TMemDataSet& summary) {
    summary.Locate("pm_code", {std::string("CASH")});
    summary.Edit();
    summary.FieldByName("ACTUAL_AMT").SetAsCurrency(Currency::Parse("129.50"));
    summary.Post();
  };
  EXPECT_EQ(TCounterObserver(nullptr, Services()).CloseCounterWorkflow(Counter), mrOk);
  // The busy window must be gone before the closing result is shown.
  EXPECT_EQ(Log, "close-dialog;busy PAYMENT_PROCESSING Closing Counter;busy-end;closed-dialog;");
  // Three payment rows although only cash was used: methods without sales are stored too.
  EXPECT_EQ(ClosedState(), "closed|3");
  // The stored cash balance is the counted 129.50, not the expected 130.00.
  EXPECT_EQ(Scalar("SELECT CASHBAL || '|' || COUNTBILL FROM CTR_LOG WHERE AUTOKEY = " + std::to_string(Counter)),
            "129.50|1");
  EXPECT_EQ(TAppSession::CounterID, -1);
  EXPECT_FALSE(TAppSession::IsCounterOpen);
  EXPECT_EQ(Closed.CounterID, Counter);
  EXPECT_EQ(Closed.CounterNo, "T01-20261215");
  EXPECT_EQ(Closed.OperatorName, "Alice");
  // The closing time comes from the session clock, not from the machine clock in Now.
  EXPECT_EQ(Closed.CloseAt, TAppSession::Current);
  EXPECT_TRUE(Closed.ShouldPrint);
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(CounterWorkflowTest, HeldBillsAreClearedOnlyOnYesWithTheRight) {
  // Grant is what the supervisor would answer. It is true in the "no" case and false in the last
  // one, to show that neither of them depends on a supervisor.
  struct TCase { const char* Name; int Answer; bool HasRight; bool Grant; bool Deleted; };
  const TCase cases[] = {{"no", mrNo, true, true, false},
                         {"yes, right refused", mrYes, false, false, false},
                         {"yes, supervisor grants", mrYes, false, true, true},
                         {"yes with the right", mrYes, true, false, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    HeldBills = 2;
    Log.clear();
    Messages.Messages.clear();
    Messages.Answer = c.Answer;
    Supervisor.Grant = c.Grant;
    // The list holds the rights the user lacks, so an empty one means that the user has the right.
    TAccessRight::FillRights(TAccessRight::LoginUserRights(), c.HasRight ? std::vector<std::string>{}
                                                                         : std::vector<std::string>{RightId::DeleteHoldBill});
    // Cancelling keeps the counter open, so that each case starts from the same session.
    CloseResult = mrCancel;
    EXPECT_EQ(TCounterObserver(nullptr, Services()).CloseCounterWorkflow(Counter), mrCancel);
    EXPECT_EQ(Messages.Texts(), std::vector<std::string>{
                                    "There are hold bills. Do you want to clear them before closing the counter?"});
    // The close dialog follows in every case; a No or a refused right keeps the held bills but
    // does not stop the close.
    EXPECT_EQ(Log, c.Deleted ? "delete-held;close-dialog;" : "close-dialog;");
    // Cancelling the close dialog writes nothing.
    EXPECT_EQ(ClosedState(), "open|0");
    EXPECT_EQ(TAppSession::CounterID, Counter);
  }
}

TEST_F(CounterWorkflowTest, AFailedWriteRollsBackTheWholeClose) {
  // The second summary row's method code is too long for CTR_LOG_PAYMENT, after the first row went in.
  Typing = [](TMemDataSet& summary) {
    summary.Last();
    summary.Edit();
    // The dialog has returned by the time the code is stored, so the failure comes in the middle
    // of the writes and not while typing.
    summary.FieldByName("pm_code").SetAsString(std::string(60, 'X'));
    summary.Post();
  };
  // A failed write gives the caller the same answer as a cancelled dialog.
  EXPECT_EQ(TCounterObserver(nullptr, Services()).CloseCounterWorkflow(Counter), mrCancel);
  ASSERT_EQ(Messages.Messages.size(), 1u);
  EXPECT_THAT(Messages.Messages[0].Text, testing::StartsWith("Failed to close counter: "));
  EXPECT_EQ(Messages.Messages[0].Type, mtError);
  // The busy window is closed on failure too, and the closing result is not shown.
  EXPECT_EQ(Log, "close-dialog;busy PAYMENT_PROCESSING Closing Counter;busy-end;");
  // No payment row is left, so the rows written before the failure were taken back with it.
  EXPECT_EQ(ClosedState(), "open|0");
  // The session keeps its counter, which leaves it ready for another attempt.
  EXPECT_EQ(TAppSession::CounterID, Counter);
  // A transaction left open would get in the way of the next write on this connection.
  EXPECT_FALSE(GetConnection().InTransaction());
}

TEST_F(CounterWorkflowTest, AFailingMailWarnsRemovesThePdfAndTheCloseGoesOn) {
  // Both flags are needed: SendEmail is the choice made in the dialog, Mail provides the function
  // that sends.
  SendEmail = true;
  Mail = true;
  EXPECT_EQ(TCounterObserver(nullptr, Services()).CloseCounterWorkflow(Counter), mrOk);
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{
                                  "Failed to send email, but counter will still close. \r\n\r\nError: No SMTP settings"});
  EXPECT_EQ(Messages.Messages.at(0).Type, mtWarning);
  // Shows that the mail function was really reached; otherwise the check for the removed file
  // would prove nothing.
  EXPECT_FALSE(MailedFile.empty());
  EXPECT_FALSE(std::filesystem::exists(MailedFile));
  EXPECT_EQ(ClosedState(), "closed|3");
  EXPECT_THAT(Log, HasSubstr("closed-dialog;"));
}

TEST_F(CounterWorkflowTest, TheUndoWindowCountsOnTheMachineClock) {
  // One observer serves all the cases, because its clock reads Now again on each call.
  TCounterObserver observer(nullptr, Services());
  const TDateTime closeAt = Now;
  struct TCase { const char* Name; int Seconds; int Want; };
  // The window is 300 s: after 299 s 1 s is left, after 300 s none. A clock that is behind counts
  // by its distance, so -10 gives 300 - 10 = 290 and -300 gives 0.
  const TCase cases[] = {{"at once", 0, 300}, {"299 s", 299, 1}, {"300 s", 300, 0}, {"later", 4000, 0},
                         {"clock 300 s behind", -300, 0}, {"clock 10 s behind", -10, 290}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Now = closeAt + std::chrono::seconds(c.Seconds);
    EXPECT_EQ(observer.UndoSecondsRemaining(closeAt), c.Want);
  }
  // An empty closing time leaves no time for an undo.
  EXPECT_EQ(observer.UndoSecondsRemaining(TDateTime{}), 0);
  Now = closeAt + std::chrono::seconds(10);
  // 290 s are left and the session is not posted, so undo is allowed.
  EXPECT_TRUE(observer.CanUndoClose(Counter, closeAt));
  Exec("UPDATE CTR_LOG SET POSTEDAT = CURRENT_TIMESTAMP WHERE AUTOKEY = " + std::to_string(Counter));
  // The posting mark alone now forbids the undo; the time is the same as above.
  EXPECT_FALSE(observer.CanUndoClose(Counter, closeAt));
  TAppSession::UndoClosedCounterSeconds = 0;
  // The posting mark is removed again, so the refusal below can come only from the window of 0 s.
  Exec("UPDATE CTR_LOG SET POSTEDAT = NULL");
  EXPECT_FALSE(observer.CanUndoClose(Counter, closeAt));
}

TEST_F(CounterWorkflowTest, UndoNeedsTheRightAndReopensTheCounter) {
  // The rest of the test uses the data recorded by this close, so a failure ends it here.
  ASSERT_EQ(TCounterObserver(nullptr, Services()).CloseCounterWorkflow(Counter), mrOk);
  TCounterObserver observer(nullptr, Services());
  TCloseCtrSuccessController dialog(observer, {});
  dialog.SetCounter(Closed.CounterID, Closed.CounterNo);
  // The closing time carries an offset while the machine clock is local, hence Local(). 60 s after
  // closing leaves 300 - 60 = 240.
  Now = Closed.CloseAt.Local() + std::chrono::seconds(60);
  dialog.Start(Closed.CloseAt);
  EXPECT_TRUE(dialog.UndoEnabled());
  EXPECT_EQ(dialog.UndoCaption(), "Undo (240s)");

  TAccessRight::FillRights(TAccessRight::LoginUserRights(), {RightId::UndoCloseCounter});
  Supervisor.Grant = false;
  EXPECT_FALSE(dialog.Undo());
  // A refused undo leaves the row closed and its payments in place.
  EXPECT_EQ(ClosedState(), "closed|3");
  Supervisor.Grant = true;
  EXPECT_TRUE(dialog.Undo());
  // Undo takes back the closing but keeps the three counted payment rows.
  EXPECT_EQ(ClosedState(), "open|3");
  EXPECT_EQ(TAppSession::CounterID, Counter);

  // Now 360 s after the close, past the window of 300 s.
  Now += std::chrono::seconds(300);
  // The button's state is worked out in this call, so it has to follow the change of the clock.
  // Once the time is up the caption loses its seconds.
  dialog.RefreshUndo();
  EXPECT_FALSE(dialog.UndoEnabled());
  EXPECT_EQ(dialog.UndoCaption(), "Undo");
}

// Runs the UI thread's queue while "modal", as the progress window does.
class TFakeProgress : public IPostingProgress {
public:
  void SetProgress(int current, int total) override { Steps.push_back(std::to_string(current) + "/" + std::to_string(total)); }
  void RunModal() override {
    // Close may come before the window is modal. Quitting a loop that is not yet running has no
    // effect, so without this check exec would wait for a second Close.
    if (!FClosed) FLoop.exec();
  }
  void Close() override {
    FClosed = true;
    FLoop.quit();
  }
  // Refers to the test's own list, which must outlive the window.
  std::vector<std::string>& Steps;
  explicit TFakeProgress(std::vector<std::string>& steps) : Steps(steps) {}

private:
  QEventLoop FLoop;
  bool FClosed = false;
};

TEST_F(CounterWorkflowTest, AutoPostingSummaries) {
  // The event loop in the fake progress window needs the Qt application object.
  TestApp();
  // Closes the counter once; all the cases below then post that same session.
  ASSERT_EQ(TCounterObserver(nullptr, Services()).CloseCounterWorkflow(Counter), mrOk);
  struct TCase {
    const char* Name;
    int Success;
    int Failed;
    bool Throw;
    const char* Caption;
    const char* Text;
    int Icon;
  };
  const TCase cases[] = {
      {"all posted", 2, 0, false, "Posting Result", "Auto-posting completed successfully.\r\nSuccess: 2  |  Failed: 0",
       MB_ICONINFORMATION},
      {"nothing to post", 0, 0, false, "Info", "No unposted records found for this counter session.", MB_ICONINFORMATION},
      {"failures", 1, 1, false, "Warning",
       "Auto-posting completed with errors.\r\nSuccess: 1  |  Failed: 1\r\n\r\n--- ERROR DETAILS ---\r\nbatch 2: refused",
       MB_ICONWARNING},
      {"back office unreachable", 0, 0, true, "Warning",
       "Auto-posting completed with errors.\r\nSuccess: 0  |  Failed: 1\r\n\r\n--- ERROR DETAILS ---\r\nCould not connect",
       MB_ICONWARNING},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.Messages.clear();
    // The lambdas below hold references to these locals. The dialog is declared after them and is
    // destroyed first in each pass.
    std::vector<std::string> steps;
    int resends = 0;
    std::string postedNo;
    TAutoPostServices services;
    services.ResendPendingEInvoices = [&resends] { ++resends; };
    services.ProgressWindow = [&steps](const std::string& title, const std::string& subtitle) {
      steps.push_back(title + ": " + subtitle);
      return std::make_unique<TFakeProgress>(steps);
    };
    services.PostCounters = [&](TDbQuery& query, TDbConnection& connection, TPostingResult& result, TPostMode,
                                const TPostingProgress& progress) {
      // Posting must get a connection of its own, not the one used by the rest of the application.
      EXPECT_NE(&connection, &GetConnection());
      // The query arrives standing on the row of the session to be posted, which is checked by its
      // number after the run.
      postedNo = query.FieldByName("COUNTERNO").AsString();
      // An exception is not passed on: the summary counts it as one failure and lists its text as
      // the error detail.
      if (c.Throw) throw std::runtime_error("Could not connect");
      result.Success += c.Success;
      result.Failed += c.Failed;
      if (c.Failed) result.Errors.push_back("batch 2: refused");
      progress(1, 1);
    };
    TCounterObserver observer(nullptr, Services());
    TCloseCtrSuccessController dialog(observer, services);
    dialog.SetCounter(Closed.CounterID, Closed.CounterNo);
    dialog.ExecuteAutoPost();
    // Pending e-invoices are sent again once per run, even when there is nothing to post or the
    // posting fails.
    EXPECT_EQ(resends, 1);
    EXPECT_EQ(postedNo, "T01-20261215");
    // The window's title is logged when it is created, so coming first shows that it was up before
    // any progress was reported.
    EXPECT_EQ(steps.front(), "Closing Counter: Posting counter session...");
    // Each run ends in a single summary message; the lines below read it, so a wrong count stops
    // the test.
    ASSERT_EQ(Messages.Messages.size(), 1u);
    EXPECT_EQ(Messages.Messages[0].Caption, c.Caption);
    EXPECT_EQ(Messages.Messages[0].Text, c.Text);
    // The cases name the icon as a message box flag, while the recorder keeps a dialog type, so
    // the flag is translated first.
    EXPECT_EQ(Messages.Messages[0].Type, c.Icon == MB_ICONWARNING ? mtWarning : mtInformation);
  }
}

}  // namespace
