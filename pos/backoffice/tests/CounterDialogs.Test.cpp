/*
 * Drives the counter dialogs through their real widgets, with typed keys, clicks and grid edits,
 * against a test database. A test typically opens a session through TdmCounter, builds a dialog on
 * it, acts as the cashier would, then checks the shown text, the summary dataset or the row
 * written. Messages and supervisor requests go to test doubles, so nothing waits for a person.
 * Session state is static and outlives a dialog, so a test that changes it may have to put it
 * back.
 */
#include "CashCount.fm.h"
#include "CashMgmt.fm.h"
#include "CloseCounter.fm.h"
#include "CloseCtrSuccess.fm.h"
#include "CounterTestDb.h"
#include "OpenCtr.fm.h"
#include "OpenCtrSuccess.fm.h"
#include "dmCounter.h"

#include <DataGrid.h>
#include <GridModel.h>
#include <MemDataSet.h>
#include <MessageRecorder.h>
#include <Screenshot.h>
#include <SupervisorPrompt.h>
#include <TestApp.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

class CounterDialogsTest : public TCounterTestDb {
protected:
  void SetUp() override {
    // The application must exist before any widget is built, so it is asked for ahead of the
    // database setup.
    TestApp();
    TCounterTestDb::SetUp();
    // Comes after the base setup because it uses FFolder; points the per-user data folder at the
    // test's own.
    setenv("LOCALAPPDATA", FFolder.string().c_str(), 1);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so the setting is taken back before the base
    // class cleans up.
    unsetenv("LOCALAPPDATA");
    TCounterTestDb::TearDown();
  }
  // Opens a session with a 100.00 float and one 30.00 CARD sale, and returns its id. The sale is
  // not cash, so CASH expects just the float. `knockOff` feeds the sale's knock-off total and can
  // be made negative on its own.
  std::int64_t OpenWithSale(const char* knockOff = "30.00") {
    TdmCounter::OpenCounter(Currency::Parse("100.00"), "");
    const std::int64_t id = TAppSession::CounterID;
    AddPayment(AddSale(id, "SL", "30.00"), "CARD", "30.00", knockOff);
    return id;
  }
  // The shown text of a summary cell, by column name, for the row of `code`.
  static std::string Cell(TfrmCloseCounter& dialog, const std::string& code, const std::string& column) {
    TGridModel& model = dialog.gvPmSummary->Model();
    const auto& columns = model.Columns();
    for (int row = 0; row < model.rowCount(); ++row) {
      // The grid row number is used as the dataset row number too, so this holds only while both
      // are in the same order.
      if (dialog.Controller().Summary().Row(row).AsString("pm_code") != code) continue;
      for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].Name == column) return model.data(model.index(row, int(c)), Qt::DisplayRole).toString().toStdString();
    }
    // Also the answer when the row exists but the column name does not, so a misspelt name fails
    // the comparison.
    return "<none>";
  }
  static void ClickHeader(TfrmCloseCounter& dialog, const std::string& column) {
    QHeaderView* header = dialog.gvPmSummary->View()->horizontalHeader();
    const auto& columns = dialog.gvPmSummary->Model().Columns();
    for (std::size_t c = 0; c < columns.size(); ++c)
      if (columns[c].Name == column) {
        // The middle of the section in viewport coordinates: a section at 200 that is 80 wide is
        // clicked at 240. The dialog has to be shown first, so that the header is laid out.
        const int x = header->sectionViewportPosition(int(c)) + header->sectionSize(int(c)) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
      }
  }

  TMessageRecorder Messages;
  TSupervisorPromptFake Supervisor;
};

TEST_F(CounterDialogsTest, TheFloatTakesOnePointAndADoubleClickOpensOneCounter) {
  TfrmOpenCtr dialog(nullptr);
  dialog.show();
  QTest::keyClicks(dialog.edOpenCounterAmount, "12.5");
  // The second point, the letter and the minus are dropped and the 7 is kept, which makes 12.57.
  QTest::keyClicks(dialog.edOpenCounterAmount, ".x-7");
  EXPECT_EQ(dialog.edOpenCounterAmount->text().toStdString(), "12.57");
  QTest::mouseDClick(dialog.btnOpenCounter, Qt::LeftButton);
  QTest::mouseClick(dialog.btnOpenCounter, Qt::LeftButton);
  // Calls the handler directly, so a disabled button alone could not keep the count at one.
  dialog.btnOpenCounterClick();
  EXPECT_EQ(dialog.result(), mrOk);
  EXPECT_EQ(Scalar("SELECT COUNT(*) || '|' || MAX(OPENBAL) FROM CTR_LOG"), "1|12.57");
}

TEST_F(CounterDialogsTest, TheDifferenceHeaderAsksASupervisorAndARefusalKeepsTheMask) {
  TAccessRight::FillRights(TAccessRight::LoginUserRights(), {RightId::ViewCounterReport});
  TfrmCloseCounter dialog(nullptr, OpenWithSale(), {});
  dialog.show();
  // Lets the event loop run, so work queued by showing the dialog is done before the cells are
  // read.
  QTest::qWait(10);
  EXPECT_EQ(Cell(dialog, "CASH", "Expected"), "*****");
  Supervisor.Grant = false;
  ClickHeader(dialog, "Difference");
  // Asserted rather than expected, because the next line reads the first request.
  ASSERT_EQ(Supervisor.Requests.size(), 1u);
  EXPECT_EQ(Supervisor.Requests[0], std::vector<std::string>{RightId::ViewCounterReport});
  EXPECT_EQ(Cell(dialog, "CASH", "Difference"), "*****");
  EXPECT_EQ(dialog.gvPmSummary->FooterTexts().at(6), "*****");
  Supervisor.Grant = true;
  ClickHeader(dialog, "Difference");
  EXPECT_EQ(Cell(dialog, "CASH", "Expected"), "100.00");
  // Nothing has been counted yet, so the difference is 0 less the 100.00 float.
  EXPECT_EQ(Cell(dialog, "CASH", "Difference"), "-100.00");
  EXPECT_TRUE(dialog.btnProceed->isEnabled());
  // Hiding asks nobody.
  ClickHeader(dialog, "Difference");
  // One request was refused and one granted; the third click added none, yet the figures are
  // masked again.
  EXPECT_EQ(Supervisor.Requests.size(), 2u);
  EXPECT_EQ(Cell(dialog, "CARD", "Expected"), "*****");
}

TEST_F(CounterDialogsTest, ANegativeKnockOffKeepsTheCloseFromProceeding) {
  // The negative knock-off makes the CARD row's SALES_AMOUNT fall below 0, although the payment
  // itself is 30.00.
  TfrmCloseCounter dialog(nullptr, OpenWithSale("-30.00"), {});
  dialog.show();
  QTest::qWait(10);
  EXPECT_FALSE(dialog.btnProceed->isEnabled());
}

TEST_F(CounterDialogsTest, TheCashCountFillsTheDefaultCashRow) {
  TfrmCloseCounter dialog(nullptr, OpenWithSale(), {});
  dialog.show();
  QTest::qWait(10);
  // Queued before the click, because the click does not return until the cash count closes. The
  // timer fires inside that dialog's own event loop and ends it through btnComplete.
  QTimer::singleShot(0, [&dialog] {
    TfrmCashCount& count = dialog.CashCountForm();
    TGridModel& model = count.gvCashCount->Model();
    for (auto [row, qty] : {std::pair{0, "3"}, {9, "1"}, {7, "2"}}) model.setData(model.index(row, 1), qty, Qt::EditRole);
    EXPECT_EQ(count.lblTotalAmount->text().toStdString(), "RM 300.45");
    // A quantity below 0 is refused and the row keeps its value.
    EXPECT_FALSE(model.setData(model.index(0, 1), "-1", Qt::EditRole));
    count.btnComplete->click();
  });
  dialog.btnCashCount->click();
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Quantity must be zero or greater."});
  TMemDataSet& summary = dialog.Controller().Summary();
  // Locate also moves the dataset to the CASH row, which the next line reads. The total of 300.45
  // shows the refused -1 did not replace the 3.
  ASSERT_TRUE(summary.Locate("pm_code", {std::string("CASH")}));
  EXPECT_EQ(summary.FieldByName("ACTUAL_AMT").AsCurrency(), Currency::Parse("300.45"));
}

TEST_F(CounterDialogsTest, ClearingTheAddressUnticksTheMail) {
  // Set before the dialog is built, since its label starts with this address.
  TAppSession::TerminalEmail = "till@example.com";
  TCloseCounterServices services;
  services.EmailAvailable = true;
  std::string answer = "boss@example.com";
  // Takes the place of the input box and always confirms. `answer` is captured by reference, so
  // changing it below changes the next reply.
  services.InputQuery = [&answer](const std::string& caption, const std::string& prompt, std::string& value) {
    EXPECT_EQ(caption + "/" + prompt, "Enter Email/Recipient");
    value = answer;
    return true;
  };
  TfrmCloseCounter dialog(nullptr, OpenWithSale(), services);
  dialog.show();
  EXPECT_EQ(dialog.lblEmail->text().toStdString(), "till@example.com");
  dialog.lblEmailClick();
  EXPECT_TRUE(dialog.cbSendGmail->isChecked());
  EXPECT_EQ(dialog.lblEmail->text().toStdString(), "boss@example.com");
  // A confirmed but empty reply, which is different from cancelling.
  answer = "";
  dialog.lblEmailClick();
  EXPECT_FALSE(dialog.cbSendGmail->isChecked());
  EXPECT_EQ(dialog.lblEmail->text().toStdString(), "No email configured");
  // Static session state; left set, it would reach the tests that run after this one.
  TAppSession::TerminalEmail.clear();
}

TEST_F(CounterDialogsTest, TheReasonStopsAt255AndCashOutRenamesThePrintChoice) {
  TfrmCashMgmt dialog(nullptr, 1);
  dialog.show();
  EXPECT_EQ(dialog.cbPrintReceipt->text().toStdString(), "Print Cash In Receipt");
  QTest::mouseClick(dialog.pbModeCashOut, Qt::LeftButton);
  EXPECT_EQ(dialog.cbPrintReceipt->text().toStdString(), "Print Cash Out Receipt");
  EXPECT_EQ(dialog.Controller().CashType(), "Cash Out");
  QTest::keyClicks(dialog.edReason, QString(254, 'a'));
  EXPECT_EQ(dialog.lblCounter->text().toStdString(), "254/255");
  EXPECT_EQ(dialog.lblCounter->styleSheet().toStdString(), "");
  // The b is the 255th character and fits; the c is dropped. The counter turns red on reaching the
  // limit, not at 254.
  QTest::keyClicks(dialog.edReason, "bc");
  EXPECT_EQ(dialog.edReason->toPlainText().size(), 255);
  EXPECT_EQ(dialog.lblCounter->text().toStdString(), "255/255");
  EXPECT_NE(dialog.lblCounter->styleSheet().indexOf("red"), -1);
}

TEST_F(CounterDialogsTest, SavingACashMovementWritesItOnceOrShowsWhyNot) {
  TfrmCashMgmt dialog(nullptr, OpenWithSale());
  dialog.show();
  // No amount has been typed, so this save is refused and the dialog stays usable for the second
  // one.
  dialog.btnSave->click();
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Invalid amount"});
  QTest::mouseClick(dialog.pbModeCashOut, Qt::LeftButton);
  QTest::keyClicks(dialog.edAmount, "20");
  dialog.cbOpenDrawer->setChecked(true);
  dialog.btnSave->click();
  EXPECT_EQ(dialog.result(), mrOk);
  EXPECT_TRUE(dialog.FShouldOpenDrawer);
  EXPECT_FALSE(dialog.FShouldPrint);
  // The amount is typed as 20 and stored as -20.00, because cash out is kept negative. COALESCE is
  // needed since joining a null would make the whole text null.
  EXPECT_EQ(Scalar("SELECT \"TYPE\" || '|' || AMOUNT || '|' || COALESCE(DESCRIPTION, 'null') FROM CASH_FLOW"),
            "CO|-20.00|null");
}

TEST_F(CounterDialogsTest, Screenshots) {
  const std::int64_t id = OpenWithSale();
  TfrmOpenCtr open(nullptr);
  Shoot(open, "counter_open");
  TfrmOpenCtrSuccess opened(nullptr);
  // The success dialogs get fixed texts by hand, so their pictures do not change with the clock or
  // the session.
  opened.lblOperatorName->setText("Alice");
  opened.lblCtrDate->setText("15 / 12 / 2026");
  opened.lblCtrTime->setText("10:30:00 AM");
  opened.lblCtrBalanceAmt->setText("RM 100.00");
  Shoot(opened, "counter_opened");
  TfrmCloseCounter close(nullptr, id, {});
  Shoot(close, "counter_close");
  TfrmCashCount count(nullptr);
  Shoot(count, "counter_cash_count");
  TfrmCloseCtrSuccess closed(nullptr, {}, {});
  closed.lblOperatorName->setText("Alice");
  closed.lblCtrIDNo->setText("T01-20261215");
  Shoot(closed, "counter_closed");
  TfrmCashMgmt cash(nullptr, id);
  Shoot(cash, "counter_cash_in_out");
  TfrmCashSuccess success(nullptr, "Cash In", false, false);
  Shoot(success, "counter_cash_success");
}

}  // namespace
