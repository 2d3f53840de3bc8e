/*
 * Drives the counter management controller against a test database and checks what it shows, what
 * it asks of the workflow and when it wants a supervisor. The fixture tests open and close counter
 * sessions through TdmCounter, point the screen at a day and read the datasets it fills. A fake
 * observer stands in for the workflow and logs calls, while the message and supervisor fakes hold
 * answers that a test has to set before it acts. The session clock and the current counter are
 * static state in TAppSession, so the clock is set before a session is opened or closed. The last
 * test needs no database and checks texts and colours.
 */
#include "CommonStyles.h"
#include "CounterMgmt.Controller.h"
#include "CounterTestDb.h"
#include "dmCounter.h"

#include <AppColor.h>
#include <MessageRecorder.h>
#include <SupervisorPrompt.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using namespace std::chrono;

// Records what the screen asks of the workflow; the undo answer is set by the test.
class TFakeObserver : public ICounterObserver {
public:
  int ShowCashManagement(std::int64_t counterID) override {
    // Name and ID go into one string, so a test can check the call, its argument and the order by
    // comparing one vector.
    Calls.push_back("cash " + std::to_string(counterID));
    return CashResult;
  }
  int CloseCounterWorkflow(std::int64_t counterID) override {
    Calls.push_back("close " + std::to_string(counterID));
    return mrOk;
  }
  // These calls leave no entry in Calls, so an empty list says nothing about them.
  int ShowPrintBatchReport() override { return mrCancel; }
  int ShowPrintCounterReport(std::int64_t) override { return mrCancel; }
  int ShowPostAccounting() override { return mrCancel; }
  int ShowCashSuccess(const std::string&, bool, bool) override { return mrOk; }
  int UndoSecondsRemaining(TDateTime) override { return 0; }
  bool CanUndoClose(std::int64_t counterID, TDateTime closeAt) override {
    // The question itself is logged, which lets a test tell a refusal by the observer from one the
    // controller decided without asking.
    Calls.push_back("can undo " + std::to_string(counterID));
    LastCloseAt = closeAt;
    return UndoAllowed;
  }

  std::vector<std::string> Calls;
  int CashResult = mrOk;
  bool UndoAllowed = true;
  TDateTime LastCloseAt{};
};

class CounterMgmtTest : public TCounterTestDb {
protected:
  void SetUp() override {
    TCounterTestDb::SetUp();
    auto observer = std::make_unique<TFakeObserver>();
    // The raw pointer is taken before the move hands the observer to the controller; it may be
    // used only while Screen is alive.
    Observer = observer.get();
    Screen = std::make_unique<TCtrMgmtController>(std::move(observer), TCtrMgmtServices{});
  }
  void TearDown() override {
    // The controller goes before the base class tears down the database, and Observer must not be
    // used from here on.
    Screen.reset();
    // The setting is static and outlives the test; left on, it would make later tests ask for a
    // supervisor on closing.
    TAppSession::CloseCounterWithPassword = false;
    TCounterTestDb::TearDown();
  }

  // Opens a session at `at` (local) with a cash and a card sale.
  static std::int64_t OpenAt(TDateTime at) {
    // The clock is set first because the opening time is taken from the session. FromLocal reads
    // `at` in the time zone in force at the moment of the call.
    TAppSession::Current = TDateTimeOffset::FromLocal(at);
    // A float of 100.00 and a cash sale of 30.00 give 130.00 expected cash, which is the default
    // count in CloseAt.
    TdmCounter::OpenCounter(Currency::Parse("100.00"), "");
    const std::int64_t id = TAppSession::CounterID;
    AddPayment(AddSale(id, "SL", "30.00"), "CASH", "30.00", "30.00");
    AddPayment(AddSale(id, "SL", "20.00"), "CARD", "20.00", "20.00");
    return id;
  }
  // Closes the session at `at` with `cash` counted and every other method as expected.
  static void CloseAt(std::int64_t id, TDateTime at, const char* cash = "130.00") {
    TAppSession::Current = TDateTimeOffset::FromLocal(at);
    // The summary has a row for each payment method, and its counted amounts must be filled in
    // before it is stored.
    auto summary = TdmCounter::GetClosingSummary("CASH", id);
    for (summary->First(); !summary->Eof(); summary->Next()) {
      summary->Edit();
      // Only the CASH row can differ from the expected amount, so a variance in a test comes from
      // `cash` alone.
      summary->FieldByName("ACTUAL_AMT").SetAsCurrency(summary->FieldByName("pm_code").AsString() == "CASH"
                                                           ? Currency::Parse(cash)
                                                           : summary->FieldByName("Expected").AsCurrency());
      summary->Post();
    }
    // The payment rows and the totals in the log belong together, so both are written in one
    // transaction.
    GetConnection().StartTransaction();
    TdmCounter::InsertCtrPayment(*summary, id);
    TdmCounter::UpdateCtrLog(TdmCounter::GetCounterLogSummary(id), summary.get(), "CASH");
    GetConnection().Commit();
    // Comes after the commit: if a write throws, the session still names the counter as its open
    // one.
    TAppSession::SetCounterClosed();
  }
  static std::vector<std::string> Column(TMemDataSet& data, const char* field) {
    std::vector<std::string> values;
    // AsString drops trailing zeros from amounts, so 30.00 is compared as "30" in the tests below.
    for (int row = 0; row < data.RecordCount(); ++row) values.push_back(data.Row(row).AsString(field));
    return values;
  }
  // With a year on the left, the chrono slash operators read 12 as the month and d as the day; the
  // range of d is not checked.
  static TDate Day(unsigned d) { return year(2026) / 12 / d; }

  TFakeObserver* Observer = nullptr;
  std::unique_ptr<TCtrMgmtController> Screen;
  TMessageRecorder Messages;
  TSupervisorPromptFake Supervisor;
};

// A session opened late on one day and closed early on the next (in a zone ahead of UTC) is listed
// on both days; a day without sessions shows nothing and offers no action.
TEST_F(CounterMgmtTest, ASessionAcrossMidnightIsListedOnBothDaysAndAnEmptyDayShowsNothing) {
  const char* oldTz = std::getenv("TZ");
  // Copied into a string because setenv may change or free the memory that getenv points to.
  const std::string saved = oldTz ? oldTz : "";
  setenv("TZ", "Asia/Kuala_Lumpur", 1);
  // Makes the C library take up the changed TZ; the local times below depend on it.
  tzset();
  // The zone is eight hours ahead of UTC: 23:30 on the 15th is 15:30 UTC, and 07:30 on the 16th is
  // 23:30 UTC, still the 15th. A search by UTC date would therefore miss the session on the 16th.
  const std::int64_t id = OpenAt(MakeDateTime(2026, 12, 15, 23, 30));
  CloseAt(id, MakeDateTime(2026, 12, 16, 7, 30));
  for (unsigned day : {15u, 16u}) {
    SCOPED_TRACE(day);
    Screen->SetDay(Day(day));
    EXPECT_EQ(Column(Screen->Sessions(), "AUTOKEY"), std::vector<std::string>{std::to_string(id)});
    EXPECT_EQ(Screen->CounterID(), id);
    EXPECT_TRUE(Screen->IsClosed());
  }
  Screen->SetDay(Day(17));
  EXPECT_TRUE(Screen->Sessions().IsEmpty());
  EXPECT_EQ(Screen->Status(), TCounterStatus::None);
  // With no session selected the screen reports 0, while TAppSession uses -1 for having no
  // counter.
  EXPECT_EQ(Screen->CounterID(), 0);
  EXPECT_EQ(Screen->Details().CounterNo, "");
  EXPECT_FALSE(Screen->IsOpen());
  for (TMemDataSet* d : {&Screen->SalesSummary(), &Screen->PaymentSummary(), &Screen->CashSummary(), &Screen->CashFlow()})
    EXPECT_TRUE(d->IsEmpty());
  // Neither call may reach the observer when no session is selected; the fake would log both.
  Screen->CloseCounter();
  Screen->CashManagement();
  EXPECT_FALSE(Screen->CanUndo());
  // Empty also means that CanUndo refused without asking the observer.
  EXPECT_TRUE(Observer->Calls.empty());
  // The zone belongs to the whole process and would leak into later tests. A variable that was not
  // set is removed again, since an empty TZ is not the same as a missing one.
  if (oldTz) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST_F(CounterMgmtTest, AnOpenSessionShowsLiveSalesAndAClosedOneItsStoredSummaries) {
  const std::int64_t closed = OpenAt(MakeDateTime(2026, 12, 15, 8, 0));
  // Cash in of 20.00 raises the expected cash to 100 + 30 + 20 = 150.
  TCashFlowEntry in{7, closed, TAppSession::Current, "CI", "float top-up", Currency::Parse("20.00")};
  TdmCounter::InsertCashFlowRecord(in);
  // Counting 145.00 against the expected 150.00 leaves the variance of -5 checked below.
  CloseAt(closed, MakeDateTime(2026, 12, 15, 9, 0), "145.00");
  const std::int64_t open = OpenAt(MakeDateTime(2026, 12, 15, 9, 30));
  // The second cash sale makes the live cash row 30 + 5 = 35 with a count of 2, which shows that
  // sales are added up by method.
  AddPayment(AddSale(open, "SL", "5.00"), "CASH", "5.00", "5.00");

  // The open counter's day is shown first, its session (the newest) selected.
  Screen->Start(Day(20));
  // The open session's day wins over the day passed to Start.
  EXPECT_EQ(Screen->Day(), Day(15));
  // The checks below read the selected session, so a wrong row ends the test here.
  ASSERT_EQ(Screen->SelectedRow(), 0);
  EXPECT_TRUE(Screen->IsOpen());
  // The day's second session has the letter A after the date, which keeps its number apart from
  // the first one's.
  EXPECT_EQ(Screen->Details().CounterNo, "T01-20261215A");
  EXPECT_EQ(Screen->Details().CloseTime, "-");
  EXPECT_EQ(Screen->Details().ClosedBy, "-");
  EXPECT_EQ(Column(Screen->SalesSummary(), "AMOUNT"), (std::vector<std::string>{"20", "35"}));
  EXPECT_EQ(Column(Screen->SalesSummary(), "SALES_COUNT"), (std::vector<std::string>{"1", "2"}));
  // Payment and cash summaries come from what is stored at closing, so an open session has none.
  EXPECT_TRUE(Screen->PaymentSummary().IsEmpty());
  EXPECT_TRUE(Screen->CashSummary().IsEmpty());

  // The newest session is listed first, so row 1 is the one closed at 09:00.
  Screen->Select(1);
  EXPECT_TRUE(Screen->IsClosed());
  EXPECT_EQ(Screen->Details().ClosedBy, "Alice");
  // Cash sales without the float and the cash in.
  EXPECT_EQ(Column(Screen->SalesSummary(), "AMOUNT"), (std::vector<std::string>{"20", "30", "0"}));
  // Cash is expected at 150, the float and the cash in included. The third row is a method without
  // sales: the closed session lists it with 0, whereas the live list above has rows only for
  // methods in use.
  EXPECT_EQ(Column(Screen->PaymentSummary(), "EXPECTED"), (std::vector<std::string>{"20", "150", "0"}));
  EXPECT_EQ(Column(Screen->CashSummary(), "DESCRIPTION"),
            (std::vector<std::string>{"Cash Sales", "Opening Cash", "Cash In", "Cash Out", "Total Expected Cash",
                                      "Actual Cash", "Total Variance"}));
  // Cash sales 30 + opening 100 + cash in 20 - cash out 0 = 150 expected; 145 counted - 150 = -5
  // variance.
  EXPECT_EQ(Column(Screen->CashSummary(), "AMOUNT"), (std::vector<std::string>{"30", "100", "20", "0", "150", "145", "-5"}));
  EXPECT_EQ(Column(Screen->CashFlow(), "REASON"), std::vector<std::string>{"float top-up"});
  EXPECT_TRUE(Messages.Messages.empty());
}

// A voided bill of the session is listed with its reason, and the screen shows no error.
TEST_F(CounterMgmtTest, AVoidedBillIsListedWithItsReason) {
  const std::int64_t id = OpenAt(MakeDateTime(2026, 12, 15, 8, 0));
  // The last argument marks the sale as voided, so the UPDATE below finds this bill and not the
  // two sales from OpenAt.
  AddPayment(AddSale(id, "SL", "9.00", "0", "0", true), "CASH", "9.00", "9.00");
  Exec("UPDATE SALES SET VOIDDESC = 'wrong customer' WHERE VOIDAT IS NOT NULL");
  Screen->Start(Day(15));
  EXPECT_EQ(Column(Screen->VoidBills(), "REMARK"), std::vector<std::string>{"wrong customer"});
  EXPECT_EQ(Column(Screen->VoidBills(), "AMOUNT"), std::vector<std::string>{"9"});
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(CounterMgmtTest, OnlyTheNewestSessionInsideTheWindowCanBeUndone) {
  const std::int64_t older = OpenAt(MakeDateTime(2026, 12, 15, 8, 0));
  CloseAt(older, MakeDateTime(2026, 12, 15, 9, 0));
  const std::int64_t newest = OpenAt(MakeDateTime(2026, 12, 15, 10, 0));
  CloseAt(newest, MakeDateTime(2026, 12, 15, 11, 0));
  Screen->SetDay(Day(15));

  EXPECT_TRUE(Screen->CanUndo());
  // The observer gets the selected session's closing time as local time, the same value that was
  // given to CloseAt.
  EXPECT_EQ(Observer->LastCloseAt, MakeDateTime(2026, 12, 15, 11, 0));
  Observer->UndoAllowed = false;  // the window has passed, or the session was posted
  EXPECT_FALSE(Screen->CanUndo());
  Observer->UndoAllowed = true;
  // Row 1 is the older session. The controller has to refuse it by itself, although the observer
  // would allow the undo.
  Screen->Select(1);
  // Removes the entries of the two earlier questions, so the empty list below speaks for the next
  // call alone.
  Observer->Calls.clear();
  EXPECT_FALSE(Screen->CanUndo());
  EXPECT_TRUE(Observer->Calls.empty());

  // Without the right, and a supervisor refusing, nothing changes.
  Screen->Select(0);
  // The list names the rights the user lacks, not those held; an empty list would leave the user
  // with every right.
  TAccessRight::FillRights(TAccessRight::LoginUserRights(), {RightId::UndoCloseCounter});
  Supervisor.Grant = false;
  Screen->Undo();
  EXPECT_TRUE(Screen->IsClosed());
  // The refused attempt asked the supervisor exactly once.
  EXPECT_EQ(Supervisor.Requests.size(), 1u);

  Supervisor.Grant = true;
  Screen->Undo();
  // A granted undo has to bring three places back in step: the application session, the screen's
  // selection and the row in CTR_LOG.
  EXPECT_TRUE(TAppSession::IsCounterOpen);
  EXPECT_EQ(TAppSession::CounterID, newest);
  EXPECT_EQ(Screen->CounterID(), newest);
  EXPECT_TRUE(Screen->IsOpen());
  // Reads the table directly, because the session and the screen could say open while the row
  // still had its closing time.
  EXPECT_EQ(Scalar("SELECT IIF(CLOSEAT IS NULL, 'open', 'closed') FROM CTR_LOG WHERE AUTOKEY = " + std::to_string(newest)),
            "open");
}

TEST_F(CounterMgmtTest, CloseCounterAsksASupervisorAlwaysWhenTheSettingSaysSo) {
  const std::int64_t id = OpenAt(MakeDateTime(2026, 12, 15, 8, 0));
  Screen->SetDay(Day(15));
  struct TCase {
    const char* Name;
    bool WithPassword;
    bool Grant;
    // Number of supervisor requests expected; the loop also uses it as a flag for looking at the
    // request's content.
    std::size_t Asked;
    bool Closed;
  };
  const TCase cases[] = {
      {"the user's own right", false, false, 0, true},
      {"supervisor refuses", true, false, 1, false},
      {"supervisor grants", true, true, 1, true},
  };
  // The fake workflow answers mrOk without closing anything, so the same session stays open for
  // the next case.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TAppSession::CloseCounterWithPassword = c.WithPassword;
    Supervisor.Grant = c.Grant;
    // Requests and calls pile up in the fakes and are cleared to keep the cases apart.
    Supervisor.Requests.clear();
    Observer->Calls.clear();
    Screen->CloseCounter();
    // Stops the test on a wrong count, since the next line reads the first request and would run
    // past an empty list.
    ASSERT_EQ(Supervisor.Requests.size(), c.Asked);
    if (c.Asked) EXPECT_EQ(Supervisor.Requests[0], std::vector<std::string>{RightId::CloseCounter});
    EXPECT_EQ(Observer->Calls, c.Closed ? std::vector<std::string>{"close " + std::to_string(id)} : std::vector<std::string>{});
  }
}

TEST_F(CounterMgmtTest, CashManagementNeedsTheRightAndRereadsTheListOnOk) {
  const std::int64_t id = OpenAt(MakeDateTime(2026, 12, 15, 8, 0));
  Screen->SetDay(Day(15));
  TAccessRight::FillRights(TAccessRight::LoginUserRights(), {RightId::CashInCashOut});
  Supervisor.Grant = false;
  // Without the right and without a grant the dialog must not open, hence no logged call.
  Screen->CashManagement();
  EXPECT_TRUE(Observer->Calls.empty());
  Supervisor.Grant = true;
  // A movement recorded by the dialog shows once the list is re-read.
  TCashFlowEntry out{7, id, TAppSession::Current, "CO", "", Currency::Parse("-3.00")};
  // Written after SetDay has read the list, because the fake dialog cannot write it itself. The
  // screen still holds the old list at this point.
  TdmCounter::InsertCashFlowRecord(out);
  // CashResult is mrOk by default, and that answer is what makes the controller read the list
  // again.
  Screen->CashManagement();
  EXPECT_EQ(Observer->Calls, std::vector<std::string>{"cash " + std::to_string(id)});
  // A movement without a description is shown as "-".
  EXPECT_EQ(Column(Screen->CashFlow(), "REASON"), std::vector<std::string>{"-"});
}

TEST_F(CounterMgmtTest, EditedCountedAmountsAreSavedInOneGoOrDropped) {
  // Before any statement is prepared on the table: the write of a negative count will fail.
  Exec("ALTER TABLE CTR_LOG_PAYMENT ADD CONSTRAINT CK_ACTUAL_NOT_NEGATIVE CHECK (ACTUALAMT >= 0)");
  const std::int64_t id = OpenAt(MakeDateTime(2026, 12, 15, 8, 0));
  // Cash is counted at the expected 130.00, so the session starts without a difference.
  CloseAt(id, MakeDateTime(2026, 12, 15, 9, 0));
  Screen->SetDay(Day(15));
  // The reference is used to the end of the test, so a save or a discard must refresh this same
  // dataset object.
  TMemDataSet& payments = Screen->PaymentSummary();
  // Edits the dataset in memory, as a grid would; the table changes only in SaveEdit. A failed
  // ASSERT in here leaves the lambda, not the test.
  auto setActual = [&](const char* code, const char* amount) {
    ASSERT_TRUE(payments.Locate("PM_CODE", {std::string(code)}));
    payments.Edit();
    payments.FieldByName("ACTUALAMT").SetAsCurrency(Currency::Parse(amount));
    payments.Post();
  };
  // Reads the table past the screen. Filtering by method alone is enough because this test stores
  // just one session.
  auto stored = [&](const char* code) {
    return Scalar("SELECT ACTUALAMT FROM CTR_LOG_PAYMENT WHERE PMMETHODCODE = '" + std::string(code) + "'");
  };

  ASSERT_TRUE(Screen->BeginEdit());
  EXPECT_FALSE(Screen->NegativeDifference());
  // 120.00 counted against 130.00 expected gives -10.00, so a negative difference must be
  // reported.
  setActual("CASH", "120.00");
  EXPECT_TRUE(Screen->NegativeDifference());
  // No keeps the edit; a cancel asked and refused too.
  Messages.Answers = {mrNo, mrNo};
  // Takes the first No, for saving; CancelEdit then takes the second, for discarding. Both return
  // false because editing goes on.
  EXPECT_FALSE(Screen->SaveEdit());
  EXPECT_FALSE(Screen->CancelEdit());
  EXPECT_TRUE(Screen->Editing());
  Messages.Answers = {mrYes};
  EXPECT_TRUE(Screen->SaveEdit());
  EXPECT_FALSE(Screen->Editing());
  EXPECT_EQ(stored("CASH"), "120.00");
  EXPECT_EQ(Messages.Texts(), (std::vector<std::string>{"Save changes to payment summary?", "Discard changes?",
                                                        "Save changes to payment summary?", "Successfully updated"}));
  // Row 6 is Total Variance: 120 counted - 130 expected = -10.
  EXPECT_EQ(Screen->CashSummary().Row(6).AsString("AMOUNT"), "-10");  // variance follows the count

  // Discarded edits go back to the stored amounts; without changes nothing is asked.
  Messages.Messages.clear();
  ASSERT_TRUE(Screen->BeginEdit());
  setActual("CARD", "1.00");
  Messages.Answers = {mrYes};
  // True means that the screen has left editing; the table must still hold the old 20.00.
  EXPECT_TRUE(Screen->CancelEdit());
  EXPECT_EQ(stored("CARD"), "20.00");
  // Looks at the dataset as well as the table, because the discarded 1.00 had already been posted
  // in memory.
  ASSERT_TRUE(payments.Locate("PM_CODE", {std::string("CARD")}));
  EXPECT_EQ(payments.FieldByName("ACTUALAMT").AsCurrency(), Currency::Parse("20.00"));
  // An edit without changes ends without a question, so the list of texts stays at the one from
  // before.
  ASSERT_TRUE(Screen->BeginEdit());
  EXPECT_TRUE(Screen->CancelEdit());
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Discard changes?"});

  // A failing write leaves every amount as stored and the screen out of editing.
  Messages.Messages.clear();
  ASSERT_TRUE(Screen->BeginEdit());
  // CARD gets an acceptable amount and CASH one that the constraint refuses. CARD staying at 20.00
  // shows that a good amount is not kept when another one fails.
  setActual("CARD", "5.00");
  setActual("CASH", "-1.00");
  Messages.Answers = {mrYes};
  // True here as well: the result says that editing has ended, not that the amounts were stored.
  EXPECT_TRUE(Screen->SaveEdit());
  EXPECT_FALSE(Screen->Editing());
  ASSERT_EQ(Messages.Messages.size(), 2u);
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the database's own text open.
  EXPECT_EQ(Messages.Messages[1].Text.rfind("Error applying updates: ", 0), 0u) << Messages.Messages[1].Text;
  EXPECT_EQ(stored("CARD"), "20.00");
  EXPECT_EQ(stored("CASH"), "120.00");
  // The dataset must drop the 5.00 too, or the screen would show an amount that was not stored.
  ASSERT_TRUE(payments.Locate("PM_CODE", {std::string("CARD")}));
  EXPECT_EQ(payments.FieldByName("ACTUALAMT").AsCurrency(), Currency::Parse("20.00"));

  // Editing needs the right.
  TAccessRight::FillRights(TAccessRight::LoginUserRights(), {RightId::EditCloseCounterSummary});
  Supervisor.Grant = false;
  EXPECT_FALSE(Screen->BeginEdit());
}

TEST(CounterMgmtText, CashFlowTypesAndNumericStyles) {
  struct TType { const char* In; const char* Want; };
  // Codes are matched without regard to case or surrounding spaces; an unknown code comes back
  // unchanged and an empty one stays empty.
  for (const TType& c : {TType{"CI", "Cash In"}, TType{" co ", "Cash Out"}, TType{"ci", "Cash In"}, TType{"XX", "XX"},
                         TType{"", ""}}) {
    SCOPED_TRACE(c.In);
    EXPECT_EQ(TCtrMgmtController::CashFlowTypeText(c.In), c.Want);
  }
  struct TStyle { const char* Name; TFieldValue Value; bool Negative; };
  // The sign counts only for number types: the text "-5" and a null keep the normal colour, and so
  // does zero. -0.01 is the smallest negative amount with two decimals.
  const TStyle styles[] = {{"money below 0", Currency::Parse("-0.01"), true}, {"money 0", Currency(), false},
                           {"integer below 0", std::int64_t(-1), true},     {"float below 0", -0.5, true},
                           {"text", std::string("-5"), false},              {"null", TFieldValue(), false}};
  const TGridStyleHelper& helper = TGridStyleHelper::Instance();
  for (const TStyle& c : styles) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(helper.ApplyNumericStyle(c.Value).TextColor,
              c.Negative ? std::optional<std::uint32_t>(TAppColor::ErrorText) : std::optional<std::uint32_t>(TAppColor::TextPrimary));
  }
}

}  // namespace
