/*
 * Runs the posting controller, and in the last test its window, against a test database and a fake
 * back office. The fixture hands over a TPostingServices whose callbacks write to the fixture's
 * own fields, and AddPaidSession supplies the counter sessions. Post takes row numbers of the grid
 * loaded by Open, asks for confirmation, works on its own thread while the progress window is
 * modal, then reports through a message and the reloaded grid. The tests read the outcome there
 * and from what the back office received.
 */
#include "FakeBackOffice.h"
#include "PostingDbFixture.h"

#include <VendraPosting.Controller.h>
#include <VendraPosting.fm.h>
#include <dmPosting.h>

#include <DataGrid.h>
#include <MessageRecorder.h>
#include <Screenshot.h>
#include <TestApp.h>

#include <QEventLoop>
#include <QLabel>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::HasSubstr;

const std::string Secret = "s3cret-Key/+=";

// Runs the UI thread's queue while "modal", as the progress window does, and records what the run
// showed there and on which thread the run's calls arrived.
class TFakeProgress : public IPostingProgress {
public:
  void SetProgress(int current, int total) override {
    Steps.push_back(std::to_string(current) + "/" + std::to_string(total));
    // Sticky: one call from another thread leaves the flag set.
    OffUiThread = OffUiThread || QThread::currentThread() != TestApp().thread();
  }
  // One fake serves several runs: each run closes it once.
  void RunModal() override {
    // A run may close the window before it is shown. Quitting a QEventLoop that is not running has
    // no effect, so exec() would then wait without end.
    if (!FClosed) FLoop.exec();
    // Reset here and not in Close, so that an early Close is still seen by the RunModal after it.
    FClosed = false;
  }
  void Close() override {
    FClosed = true;
    FLoop.quit();
  }
  std::vector<std::string> Steps;
  bool OffUiThread = false;

private:
  QEventLoop FLoop;
  bool FClosed = false;
};

class VendraPostingControllerTest : public TPostingDbFixture {
protected:
  void SetUp() override {
    TestApp();
    TPostingDbFixture::SetUp();
    // Fixes the current time, which makes 1 to 31 December 2026 the range the controller opens on.
    TAppSession::Current = TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 17, 11, 0));
  }

  // The callbacks capture the fixture, so a controller built from them must not outlive it.
  // ConfirmAnswer is read at the time of the question, so a test can change it between two calls
  // of Post.
  TPostingServices Services() {
    TPostingServices services;
    services.ResendPendingEInvoices = [this] {
      ++Resends;
      ResendOnUiThread = QThread::currentThread() == TestApp().thread();
    };
    services.PostingService = [this] {
      TApiClientOptions options;
      options.Credentials.Host = FBackOffice.Host();
      options.Credentials.Region = "ap-southeast-5";
      options.Credentials.Service = "vendraaccount";
      // The same pair that FBackOffice is constructed with below; change both together.
      options.Credentials.SetKeys("acct.example.test/bind01", Secret);
      options.CaFile = FBackOffice.CaFile();
      options.TimeoutMs = 10000;
      return TPostingService(TApiClient(options));
    };
    services.Confirm = [this](const std::string& question) {
      Questions.push_back(question);
      return ConfirmAnswer;
    };
    return services;
  }

  // Adds a session from 8:00 to 20:00 on a day of December 2026 with one cash sale of 10 per
  // promoter. The default list holds one empty name and so still gives one sale; two names give
  // two sales, which post as two batches.
  void AddPaidSession(const std::string& counterNo, unsigned day, const std::vector<std::string>& promoters = {""}) {
    const std::int64_t session = AddSession(counterNo, MakeDateTime(2026, 12, day, 8), MakeDateTime(2026, 12, day, 20));
    for (const std::string& promoter : promoters) {
      const std::int64_t sale = AddSale(session, {.Promoter = promoter, .Amount = "10"});
      AddLine(sale);
      AddPayment(sale, "CASH", "1", "10", "10");
    }
  }

  TFakeBackOffice FBackOffice{"acct.example.test/bind01", Secret};
  TMessageRecorder Recorder;
  std::vector<std::string> Questions;
  bool ConfirmAnswer = true;
  int Resends = 0;
  bool ResendOnUiThread = false;
};

TEST_F(VendraPostingControllerTest, OpensOnTheCurrentMonthAndResetsAReversedRange) {
  AddPaidSession("T01-1", 3);
  AddPaidSession("T01-2", 4);
  AddPaidSession("T01-OLD", 4);
  // Moves the close from 4 December to 4 November, outside the opening range, so two of the three
  // sessions are listed.
  Db.Exec("UPDATE CTR_LOG SET CLOSEAT = DATEADD(-1 MONTH TO CLOSEAT) WHERE COUNTERNO = 'T01-OLD'");
  TVendraPostingController controller(Services());
  controller.Open();
  EXPECT_EQ(controller.DateFrom(), DateOf(MakeDateTime(2026, 12, 1)));
  EXPECT_EQ(controller.DateTo(), DateOf(MakeDateTime(2026, 12, 31)));
  EXPECT_EQ(controller.Grid().RecordCount(), 2);

  // A reversed range is refused with a message, and the dates go back to the current month.
  controller.SetDates(DateOf(MakeDateTime(2026, 12, 10)), DateOf(MakeDateTime(2026, 12, 5)));
  EXPECT_EQ(Recorder.Texts(), (std::vector<std::string>{"End date cannot be earlier than start date."}));
  EXPECT_EQ(controller.DateFrom(), DateOf(MakeDateTime(2026, 12, 1)));
  EXPECT_EQ(controller.Grid().RecordCount(), 2);

  // The end date counts as a whole day: T01-2 closed at 20:00 on the 4th and is found.
  controller.SetDates(DateOf(MakeDateTime(2026, 12, 4)), DateOf(MakeDateTime(2026, 12, 4)));
  EXPECT_EQ(controller.Grid().RecordCount(), 1);
  const std::int64_t old = std::stoll(Scalar("SELECT AUTOKEY FROM CTR_LOG WHERE COUNTERNO = 'T01-OLD'"));
  controller.FilterByCounter(old);
  EXPECT_EQ(controller.DateFrom(), DateOf(MakeDateTime(2026, 12, 4)));
  EXPECT_EQ(controller.DateTo(), DateOf(MakeDateTime(2026, 11, 4)));
}

TEST_F(VendraPostingControllerTest, SelectionTextAndTotal) {
  for (int n = 1; n <= 10; ++n) AddPaidSession("T01-" + std::to_string(n), unsigned(n));
  TVendraPostingController controller(Services());
  controller.Open();
  ASSERT_EQ(controller.Grid().RecordCount(), 10);
  // The noun follows the number selected, not the number listed, hence "1 of 10 counter".
  EXPECT_EQ(controller.SelectionText({1, 4, 9}), "3 of 10 counters selected");
  EXPECT_EQ(controller.SelectionText({2}), "1 of 10 counter selected");
  EXPECT_EQ(controller.SelectionText({}), "");
  EXPECT_EQ(controller.SelectedTotalText({1, 4, 9}), "30.00");
  EXPECT_EQ(controller.SelectedTotalText({}), "0.00");
}

TEST_F(VendraPostingControllerTest, PostsTheSelectedSessionsOnItsOwnThread) {
  AddPaidSession("T01-1", 3);
  AddPaidSession("T01-2", 4);
  AddPaidSession("T01-3", 5);
  TVendraPostingController controller(Services());
  controller.Open();
  TFakeProgress progress;
  // The shared connection may only be used on the UI thread; the layer throws otherwise, and that
  // would show up here as a failure.
  controller.Post({1, 2, 3}, progress);
  EXPECT_EQ(Questions, (std::vector<std::string>{"Confirm to Post?"}));
  EXPECT_EQ(progress.Steps, (std::vector<std::string>{"1/3", "2/3", "3/3"}));
  EXPECT_FALSE(progress.OffUiThread);
  // One resend for the whole run, not one per session.
  EXPECT_EQ(Resends, 1);
  EXPECT_TRUE(ResendOnUiThread);
  ASSERT_EQ(Recorder.Messages.size(), 1u);
  EXPECT_EQ(Recorder.Messages[0].Text, "Posting completed successfully.\r\nSuccess: 3  |  Failed: 0");
  EXPECT_EQ(Recorder.Messages[0].Caption, "Posting Result");
  controller.Grid().First();
  EXPECT_EQ(controller.Grid().FieldByName("POSTED").AsString(), "Yes");

  // A repost asks the other question and finds everything in the back office.
  controller.Post({1}, progress);
  EXPECT_EQ(Questions.back(), "The counter session has been posted, are you sure to repost?");
  EXPECT_EQ(Recorder.Messages.back().Text, "Posting completed successfully.\r\nSuccess: 1  |  Failed: 0");
  // Still three: reposting row 1 added no second document.
  EXPECT_EQ(FBackOffice.Documents("salesinvoice").size(), 3u);
}

TEST_F(VendraPostingControllerTest, AFailedBatchIsDetailedAndCrossedAfterTheReload) {
  AddPaidSession("T01-1", 3, {"A", "B"});
  // The second invoice request gets a 502, so batch 1 of the session goes through and batch 2 does
  // not.
  FBackOffice.Fault("POST", "/salesinvoice", 2, 502, "{\"error\":{\"message\":\"gateway\"}}");
  TVendraPostingController controller(Services());
  controller.Open();
  TFakeProgress progress;
  controller.Post({1}, progress);
  ASSERT_EQ(Recorder.Messages.size(), 1u);
  EXPECT_EQ(Recorder.Messages[0].Caption, "Warning");
  // One failed batch makes the whole session count as failed, hence 0 and 1 although one invoice
  // was posted. The text after the colon is left open by the substring match.
  EXPECT_THAT(Recorder.Messages[0].Text, HasSubstr("Posting completed with errors.\r\nSuccess: 0  |  Failed: 1\r\n\r\n"
                                                   "--- ERROR DETAILS ---\r\nCounter T01-1 batch T01-1-2: "));
  controller.Grid().First();
  EXPECT_EQ(controller.Grid().FieldByName("DOCNO").AsString(), "T01-1-1 ✔ , T01-1-2 ✖");
}

TEST_F(VendraPostingControllerTest, NothingSelectedOrSessionGonePostsNothing) {
  AddPaidSession("T01-1", 3);
  TVendraPostingController controller(Services());
  controller.Open();
  TFakeProgress progress;
  // An empty selection is still confirmed and still resends pending e-invoices, which is the one
  // resend counted below.
  controller.Post({}, progress);
  EXPECT_EQ(Questions, (std::vector<std::string>{"Confirm to Post?"}));
  EXPECT_EQ(Recorder.Texts(), (std::vector<std::string>{"No new records were posted."}));
  EXPECT_EQ(Recorder.Messages[0].Caption, "Info");

  ConfirmAnswer = false;
  // A refusal ends the run before the resend and without a message, so both counts stay at 1.
  controller.Post({1}, progress);
  EXPECT_EQ(Recorder.Messages.size(), 1u);
  EXPECT_EQ(Resends, 1);

  // Voided after the grid was loaded: the run skips it without counting.
  ConfirmAnswer = true;
  Db.Exec("UPDATE SALES SET VOIDAT = CURRENT_TIMESTAMP");
  controller.Post({1}, progress);
  EXPECT_EQ(Recorder.Texts().back(), "No new records were posted.");
  // Covers the three calls above: none of them reached the back office.
  EXPECT_TRUE(FBackOffice.Requests().empty());
}

}  // namespace

TEST_F(VendraPostingControllerTest, WindowShowsTheSelectionAndItsTotal) {
  for (int n = 1; n <= 3; ++n) AddPaidSession("T01-" + std::to_string(n), unsigned(n + 2));
  TfrmVendraPosting window(nullptr, Services());
  // The window loads its grid during construction, so no call to Open is needed here.
  ASSERT_EQ(window.Controller().Grid().RecordCount(), 3);
  window.grPosting->SelectAll();
  EXPECT_EQ(window.lblSelectedCount->text().toStdString(), "3 of 3 counters selected");
  EXPECT_EQ(window.lblTotalAmount->text().toStdString(), "30.00");
  window.grPosting->ClearSelection();
  EXPECT_EQ(window.lblSelectedCount->text().toStdString(), "");
  EXPECT_EQ(window.lblTotalAmount->text().toStdString(), "0.00");
  window.resize(1100, 600);
  window.grPosting->SelectAll();
  Shoot(window, "VendraPosting");
}
