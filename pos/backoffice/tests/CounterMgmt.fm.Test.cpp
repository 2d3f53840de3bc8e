/*
 * Runs the counter management form with its real widgets and checks labels, buttons, the payment
 * grid and typing into it. The fixture stores one closed session and a later open one, so the list
 * has the open session in row 0 and the closed one in row 1. Tests act through clicks, keys and
 * selection changes, then read the widgets, the controller's datasets or the table. Answers to
 * message boxes must be set before the click that raises them.
 */
#include "CounterMgmt.fm.h"
#include "CounterTestDb.h"
#include "dmCounter.h"

#include <AppColor.h>
#include <DataGrid.h>
#include <GridFilter.h>
#include <GridModel.h>
#include <MessageRecorder.h>
#include <Screenshot.h>
#include <TestApp.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// Logs only the counters it is asked to close. The mrCancel answer leaves the counter open, so a
// test can go on with the same two sessions.
class TCountingObserver : public ICounterObserver {
public:
  int ShowCashManagement(std::int64_t) override { return mrCancel; }
  int CloseCounterWorkflow(std::int64_t counterID) override {
    Closed.push_back(counterID);
    return mrCancel;
  }
  int ShowPrintBatchReport() override { return mrCancel; }
  int ShowPrintCounterReport(std::int64_t) override { return mrCancel; }
  int ShowPostAccounting() override { return mrCancel; }
  int ShowCashSuccess(const std::string&, bool, bool) override { return mrOk; }
  int UndoSecondsRemaining(TDateTime) override { return 0; }
  // Allows every undo, so a disabled undo item must come from the screen's own rule about the
  // newest session.
  bool CanUndoClose(std::int64_t, TDateTime) override { return true; }
  std::vector<std::int64_t> Closed;
};

class CounterMgmtViewTest : public TCounterTestDb {
protected:
  void SetUp() override {
    // Qt needs its application object before any widget is created.
    TestApp();
    TCounterTestDb::SetUp();
    TAppSession::Current = TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 15, 8, 0));
    TdmCounter::OpenCounter(Currency::Parse("100.00"), "morning shift");
    Closed = TAppSession::CounterID;
    AddPayment(AddSale(Closed, "SL", "30.00"), "CASH", "30.00", "30.00");
    // Paid in foreign money: 10.00 x 4.6667 = 46.667, rounded to the 46.67 of the sale.
    AddPayment(AddSale(Closed, "SL", "46.67"), "USD", "10.00", "46.67", "4.6667");
    // A voided sale; its 12.00 must not count towards the expected cash.
    AddPayment(AddSale(Closed, "SL", "12.00", "0", "0", true), "CASH", "12.00", "12.00");
    // Expected cash is 100 float + 30 sale - 20 paid out = 110. The editing test relies on this
    // sum.
    Exec("INSERT INTO CASH_FLOW (USERID, CTRLOGID, DOCDATETIME, \"TYPE\", DESCRIPTION, AMOUNT) VALUES (7, " +
         std::to_string(Closed) + ", '2026-12-15 01:00:00', 'CO', 'change for the till', -20)");
    // Moves the clock on before the close, so that the session runs from 08:00 to 14:00.
    TAppSession::Current = TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 15, 14, 0));
    auto summary = TdmCounter::GetClosingSummary("CASH", Closed);
    for (summary->First(); !summary->Eof(); summary->Next()) {
      summary->Edit();
      // Each method is counted as expected, so no difference and no warning colour exist until a
      // test makes one.
      summary->FieldByName("ACTUAL_AMT").SetAsCurrency(summary->FieldByName("Expected").AsCurrency());
      summary->Post();
    }
    // The payment rows and the log totals are stored together or not at all.
    GetConnection().StartTransaction();
    TdmCounter::InsertCtrPayment(*summary, Closed);
    TdmCounter::UpdateCtrLog(TdmCounter::GetCounterLogSummary(Closed), summary.get(), "CASH");
    GetConnection().Commit();
    TAppSession::Current = TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 15, 14, 30));
    TdmCounter::OpenCounter(Currency::Parse("50.00"), "");
    Open = TAppSession::CounterID;
    AddPayment(AddSale(Open, "SL", "8.50"), "CARD", "8.50", "8.50");
  }

  std::unique_ptr<TfrmCtrMgmt> Form() {
    auto observer = std::make_unique<TCountingObserver>();
    // Points to the observer of the form made last and is usable only as long as that form exists.
    Observer = observer.get();
    return std::make_unique<TfrmCtrMgmt>(nullptr, std::move(observer), TCtrMgmtServices{});
  }
  // Shows the form, picks the closed session and opens its payment summary for editing: the row of
  // the cash method, or -1 when editing did not start.
  static int EditClosedSession(TfrmCtrMgmt& form) {
    form.show();
    // The open session is selected at first and has no payment summary to edit, so the closed one
    // is picked before the click.
    form.gvCtrLog->setCurrentRow(1);
    QTest::mouseClick(form.imgEdit, Qt::LeftButton);
    // Visible Save means that editing began. A child of a hidden window counts as not visible, so
    // the form has to be shown first.
    if (!form.btnSaveEdit->isVisible()) return -1;
    // The same row number is used for the grid's model and the dataset, which holds as long as
    // both keep the same order.
    for (int row = 0; row < form.gvPayment->Model().rowCount(); ++row)
      if (form.Controller().PaymentSummary().Row(row).AsString("PM_CODE") == "CASH") return row;
    return -1;
  }
  // Finds a column by its name, so the tests do not depend on the column order. An unknown name
  // gives -1, which makes an invalid model index.
  static int ColumnIndex(TDataGrid* grid, const std::string& name) {
    const auto& columns = grid->Model().Columns();
    for (std::size_t c = 0; c < columns.size(); ++c)
      if (columns[c].Name == name) return int(c);
    return -1;
  }

  std::int64_t Closed = 0;
  std::int64_t Open = 0;
  TCountingObserver* Observer = nullptr;
  TMessageRecorder Messages;
};

TEST_F(CounterMgmtViewTest, CardsStatusButtonsAndTheCloseButton) {
  auto form = Form();
  form->show();
  ASSERT_EQ(form->gvCtrLog->count(), 2);
  EXPECT_EQ(form->gvCtrLog->currentRow(), 0);
  EXPECT_EQ(form->lblOpenStatus->text(), "OPEN");
  EXPECT_TRUE(form->btnCloseCounter->isEnabled());
  EXPECT_FALSE(form->imgMore->isVisible());
  EXPECT_FALSE(form->lblPaymentSummary->isVisible());
  // Without a transaction list the menu has no "View Transaction"; without reports no print.
  EXPECT_EQ(form->puMenu->actions().size(), 1);
  EXPECT_FALSE(form->btnPrintBatchReport->isVisible());

  QTest::mouseClick(form->btnCloseCounter, Qt::LeftButton);
  // The button must pass the ID of the selected session, here the open one in row 0.
  EXPECT_EQ(Observer->Closed, std::vector<std::int64_t>{Open});

  form->gvCtrLog->setCurrentRow(1);
  EXPECT_EQ(form->lblOpenStatus->text(), "CLOSED");
  EXPECT_EQ(form->lblNote->text(), "morning shift");
  EXPECT_FALSE(form->btnCloseCounter->isEnabled());
  EXPECT_FALSE(form->btnCashMgmt->isEnabled());
  EXPECT_TRUE(form->imgMore->isVisible());
  EXPECT_TRUE(form->lblPaymentSummary->isVisible());
  // Called directly because the menu is not opened here, and the state of its items is worked out
  // in this call.
  form->PrepareMenu();
  EXPECT_FALSE(form->miUndo->isEnabled());  // not the newest session

  // A day without sessions: no cards, no status, no actions.
  form->DateNavigator->setSelectedDate(QDate(2026, 12, 14));
  // The new date alone must empty the list and labels; nothing else is called to refresh the form.
  EXPECT_EQ(form->gvCtrLog->count(), 0);
  EXPECT_EQ(form->lblOpenStatus->text(), "");
  EXPECT_FALSE(form->btnCloseCounter->isEnabled());
  EXPECT_EQ(form->lblCounterNo->text(), "");
}

TEST_F(CounterMgmtViewTest, ACountBelowTheExpectedShowsTheDifferenceAndItsFootersNegative) {
  auto form = Form();
  const int cash = EditClosedSession(*form);
  ASSERT_GE(cash, 0);
  TDataGrid* grid = form->gvPayment;
  const int actual = ColumnIndex(grid, "Actual");
  const int difference = ColumnIndex(grid, "Difference");
  // The starting point: with counts equal to the expected amounts the footer has no colour of its
  // own.
  EXPECT_FALSE(grid->FooterStyle(grid->Footer(), actual).TextColor);
  // The editor the edit image opened is closed first; the amount goes in as an editor would put it.
  QTableView* view = grid->View();
  // Triggers are switched off first, so that moving the current cell away closes the open editor
  // without starting another.
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setCurrentIndex(QModelIndex());
  ASSERT_TRUE(grid->Model().setData(grid->Model().index(cash, actual), "100", Qt::EditRole));
  // The amount reaches the controller's dataset at once, before anything is saved.
  EXPECT_EQ(form->Controller().PaymentSummary().Row(cash).AsString("ACTUALAMT"), "100");
  const QModelIndex diff = grid->Model().index(cash, difference);
  // 100 counted - 110 expected = -10.00.
  EXPECT_EQ(grid->Model().data(diff, Qt::DisplayRole).toString(), "-10.00");
  EXPECT_EQ(grid->Model().data(diff, Qt::ForegroundRole).value<QColor>(), QColor::fromRgb(QRgb(TAppColor::ErrorText)));
  // The Actual total is itself positive; its footer turns to the error colour because of the
  // difference.
  for (int column : {actual, difference})
    EXPECT_EQ(grid->FooterStyle(grid->Footer(), column).TextColor, TAppColor::ErrorText);
  EXPECT_FALSE(grid->FooterStyle(grid->Footer(), ColumnIndex(grid, "Expected")).TextColor);

  // Answers the question about discarding, which comes up because the count was changed.
  Messages.Answers = {mrYes};
  QTest::mouseClick(form->btnCancelEdit, Qt::LeftButton);
  EXPECT_FALSE(form->btnSaveEdit->isVisible());
  EXPECT_TRUE(form->imgEdit->isVisible());
}

TEST_F(CounterMgmtViewTest, AnAmountTypedIntoTheActualCellIsSaved) {
  // Return hands the text over on the next turn of the event loop; Save with the editor still open
  // must take it too, whether or not the window is active (focus moves only in an active one).
  for (const bool pressReturn : {true, false}) {
    SCOPED_TRACE(pressReturn ? "Return, then Save" : "Save with the editor open");
    // Each pass builds a new form, which reads the stored amounts afresh.
    auto form = Form();
    const int cash = EditClosedSession(*form);
    ASSERT_GE(cash, 0);
    TDataGrid* grid = form->gvPayment;
    QTableView* view = grid->View();
    // The index comes from Rows(), the model the view works on; a view ignores indexes that belong
    // to another model.
    const QModelIndex cell = grid->Rows().index(cash, ColumnIndex(grid, "Actual"));
    view->setFocus();
    view->setCurrentIndex(cell);
    view->edit(cell);
    // For a cell being edited, indexWidget returns the open editor.
    auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    // Selects the old amount so that the typed keys replace it instead of being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, "95.50");
    if (pressReturn) {
      QTest::keyClick(editor, Qt::Key_Return);
      QCoreApplication::processEvents();
    }

    Messages.Messages.clear();
    Messages.Answers = {mrYes};
    QTest::mouseClick(form->btnSaveEdit, Qt::LeftButton);
    EXPECT_EQ(Messages.Texts(),
              (std::vector<std::string>{"Save changes to payment summary?", "Successfully updated"}));
    EXPECT_FALSE(form->btnSaveEdit->isVisible());
    EXPECT_EQ(Scalar("SELECT ACTUALAMT FROM CTR_LOG_PAYMENT WHERE CTRLOGID = " + std::to_string(Closed) +
                     " AND PMMETHODCODE = 'CASH'"),
              "95.50");
    // Puts another amount in the table for the second pass. Otherwise the 95.50 left by the first
    // would satisfy the check even if nothing were saved.
    Exec("UPDATE CTR_LOG_PAYMENT SET ACTUALAMT = 42 WHERE PMMETHODCODE = 'CASH'");
  }
}

TEST_F(CounterMgmtViewTest, Screenshot) {
  auto form = Form();
  // A fixed size keeps the pictures alike from run to run.
  form->resize(1366, 900);
  form->show();
  form->gvCtrLog->setCurrentRow(1);
  // Lets the event loop run for 100 ms, so that pending layout and painting are done before the
  // picture is taken.
  QTest::qWait(100);
  Shoot(*form, "counter_management_closed");
  form->gvCtrLog->setCurrentRow(0);
  Shoot(*form, "counter_management_open");
}

}  // namespace
