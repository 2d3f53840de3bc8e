/*
 * Drives the payment windows through their own widgets, with key presses and clicks, and reads the
 * result back from labels, fields and recorded messages. The two payment screens get their payment
 * methods, terminal and saving from fake services, so a test can take a tender and still have the
 * save refused. Session settings are shared static values, which the fixture sets before each
 * test.
 */
#include <MultiPaymentScreen.fm.h>
#include <PaymentReceivedDialog.fm.h>
#include <ReferenceNumberDialog.fm.h>
#include <SinglePaymentScreen.fm.h>

#include <AppSession.h>
#include <Screenshot.h>
#include <TestApp.h>
#include <testing/MessageRecorder.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "PaymentTestMethods.h"

namespace {

// The terminal step completes but FinalizeAndDispatch returns false, so the screen ends up holding
// a tender without a saved sale.
TSinglePaymentServices FakeSingle(QWidget*, bool terminal) {
  TSinglePaymentServices s;
  s.PaymentMethods = [] { return std::vector<TPayment>{Method("CASH", 1)}; };
  s.IsTerminalPayment = [terminal](const TPayment&) { return terminal; };
  s.ExecuteTerminalPayment = [](const TPayment&, Currency, TTerminalPaymentResult& r, std::string&) {
    r.Status = tpsCompleted;
    return true;
  };
  s.FinalizeAndDispatch = [](std::vector<TPayment>&, Currency, Currency, bool, const TPayment&, const std::string&,
                             const std::string&, const TProceedPaymentProc&, bool, Currency&) { return false; };
  return s;
}

class PaymentScreensView : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    TAppSession::CurrencyCode = "MYR";
    TAppSession::CashPaymentCode = "CASH";
    TAppSession::ImplicitCurrencyDecimal = 2;
    TAppSession::MultiPaymentType = true;
  }
  // The decimals are static and would otherwise change how amounts are typed in later tests of the
  // same program.
  void TearDown() override { TAppSession::ImplicitCurrencyDecimal = 0; }
  TMessageRecorder Messages;
};

TEST_F(PaymentScreensView, SingleScreenTypesCashRegisterStyleAndRefusesClosingAfterATender) {
  TfrmSinglePaymentScreen screen(nullptr, "CS-0001", M("28.92"), Method("CASH", 1), TSinglePaymentMode::spmStandalone,
                                 [](QWidget* self) { return FakeSingle(self, true); });
  screen.show();
  // The total falls by 0.02, from 28.92 to 28.90, so the 0.05 in the label is not the difference.
  EXPECT_EQ(screen.lblRounding->text(), "Rounding (0.05)");
  EXPECT_EQ(screen.edAmountPaidValue->text(), "28.90");
  screen.edAmountPaidValue->clear();
  // The letter is dropped and the digits fill up from the cents: 5, 0, 0, 0 gives 50.00.
  // Outstanding is then 28.90 - 50.00 = -21.10.
  QTest::keyClicks(screen.edAmountPaidValue, "5a000");
  EXPECT_EQ(screen.edAmountPaidValue->text(), "50.00");
  EXPECT_EQ(screen.lblOutstandingValue->text(), "- MYR 21.10");
  Shoot(screen, "SinglePaymentScreen");

  QTest::keyClick(screen.edAmountPaidValue, Qt::Key_Return);  // tender completes, the save is refused
  EXPECT_FALSE(screen.edAmountPaidValue->isEnabled());
  // Money has been taken by now, so neither the button nor the window's close may leave the
  // screen.
  screen.btnCancel->click();
  screen.close();
  EXPECT_TRUE(screen.isVisible());
  EXPECT_EQ(Messages.Texts().size(), 2u);
}

TEST_F(PaymentScreensView, SplitScreenShowsARowPerLineAndItsScreenshot) {
  TMultiPaymentServices fakes;
  fakes.PaymentMethods = [] { return std::vector<TPayment>{Method("CASH", 1), Method("USD", 0, "USD", "4.7")}; };
  fakes.OpenLine = [](const std::string&, const TPayment& method, Currency, bool, const TProceedPaymentProc&) {
    TPaymentLineResult r{true, false, method};
    r.Line.Amount = M(method.Code == "USD" ? "5" : "10");
    return r;
  };
  TfrmMultiPaymentScreen screen(nullptr, "CS-0001", M("50.02"), [&](QWidget*) { return fakes; });
  screen.show();
  screen.FButtonMap.at("CASH")->click();
  screen.FButtonMap.at("USD")->click();
  EXPECT_EQ(screen.Controller().Lines().size(), 2u);
  EXPECT_FALSE(screen.btnCancel->isEnabled());
  // 50.02 - 10.00 - 5 x 4.7 = 16.52. The total stays at 50.02 and is not rounded, although CASH
  // has rounding 1.
  EXPECT_EQ(screen.lblOutstandingValue->text(), "MYR 16.52");
  Shoot(screen, "MultiPaymentScreen");
  screen.close();
  EXPECT_TRUE(screen.isVisible());
}

TEST_F(PaymentScreensView, ReceivedDialogShowsTheChangeWithoutSignAndAlwaysEndsOk) {
  int prints = 0;
  TfrmPaymentReceivedDialog dialog([&] { ++prints; }, "F9");
  // Change comes in as a negative amount, and the label shows it without the minus.
  dialog.SetSummary("CS-0001", "MYR", M("28.90"), M("50"), M("-21.10"));
  EXPECT_EQ(dialog.lblChangeValue->text(), " 21.10");
  EXPECT_EQ(dialog.lblTotalValue->text(), "MYR 28.90");
  EXPECT_EQ(dialog.lblInvoiceNo->text(), "Invoice No: CS-0001");
  EXPECT_EQ(dialog.btnPrint->text(), "  Print Receipt\nF9");
  dialog.btnPrint->click();
  EXPECT_EQ(prints, 1);
  Shoot(dialog, "PaymentReceivedDialog");
  // The result is Accepted even after reject(), so a caller cannot take a closed dialog for a
  // cancelled payment.
  dialog.reject();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(PaymentScreensView, ReferenceDialogTakesUpperCaseReferencesOnly) {
  TfrmReferenceNumber dialog;
  dialog.show();
  // Letters are raised to upper case, while the space and the full stop are dropped.
  QTest::keyClicks(dialog.edtRefNo, "ab-1/2 x.");
  EXPECT_EQ(dialog.edtRefNo->text(), "AB-1/2X");
  dialog.btnClear->click();
  dialog.btnYes->click();
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Please enter a reference number."});
  // Set from code, the text skips the key presses tested above, and its outer spaces are gone when
  // RefNo is read.
  dialog.SetrefNo("  R42 ");
  dialog.btnYes->click();
  EXPECT_EQ(dialog.RefNo(), "R42");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
