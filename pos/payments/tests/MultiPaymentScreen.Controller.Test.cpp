/*
 * Tests the split payment screen's controller without a window, a database or a terminal.
 * TSplitFakes supplies the services: OpenLine returns a line with the amount a test has put in
 * NextAmount, and the other callbacks record what they were asked. A test sets the fake's fields,
 * clicks methods or edits and deletes lines, then checks the action returned, the lines, the
 * totals and the recorded calls. The fields are read at the moment of each call, so changing one
 * also affects a screen that is already open.
 */
#include <MultiPaymentScreen.Controller.h>

#include <AppSession.h>
#include <SinglePaymentScreen.Controller.h>
#include <UserAccessRight.h>
#include <testing/MessageRecorder.h>

#include <gtest/gtest.h>

#include "PaymentTestMethods.h"

namespace {

// The embedded single screen pays what `NextAmount` says; the terminal void answers `VoidOk`.
struct TSplitFakes {
  const char* NextAmount = "10";
  bool LineOk = true;
  bool DirectProceed = false;
  bool VoidOk = true;
  std::vector<std::string> Voided;
  // Holds the amount each opened line was asked to cover. Its size also tells how many times the
  // single screen was opened.
  std::vector<Currency> SubTotals;
  std::vector<std::string> Authorised;
  int Finalizes = 0;

  TMultiPaymentServices Services() {
    TMultiPaymentServices s;
    s.PaymentMethods = [] {
      return std::vector<TPayment>{Method("CASH", 1), Method("CARD", 0), Method("USD", 0, "USD", "4.7")};
    };
    // Only CARD counts as a terminal method, so only its lines go through VoidTerminalLine before
    // they are deleted or edited.
    s.IsTerminalPayment = [](const TPayment& p) { return p.Code == "CARD"; };
    s.OpenLine = [this](const std::string&, const TPayment& method, Currency subTotal, bool, const TProceedPaymentProc&) {
      SubTotals.push_back(subTotal);
      TPaymentLineResult r;
      r.Ok = LineOk;
      r.DirectProceed = DirectProceed;
      r.Line = method;
      r.Line.Amount = M(NextAmount);
      return r;
    };
    s.RequestAuthorization = [this](const std::string& right) {
      Authorised.push_back(right);
      return true;
    };
    s.VoidTerminalLine = [this](const TPayment& line, std::string& error) {
      // The call is recorded before the outcome is decided, so failed voids are counted as well.
      Voided.push_back(line.Code + " " + line.Amount.ToString(2));
      if (!VoidOk) error = "Terminal not reachable";
      return VoidOk;
    };
    s.FinalizeAndDispatch = [this](std::vector<TPayment>& lines, Currency, Currency, bool, const TPayment&,
                                   const std::string&, const std::string&, const TProceedPaymentProc&, bool,
                                   Currency&) {
      ++Finalizes;
      lines.clear();  // whatever the service does to its list stays out of the screen's lines
      // Returning false makes CompletePayment fail even when the payment is covered; a test tells
      // the two cases apart by Finalizes.
      return false;
    };
    return s;
  }
};

class MultiPaymentScreen : public ::testing::Test {
protected:
  // These settings are static and shared by the whole process, so they are set again before each
  // test to undo what another one may have left.
  void SetUp() override {
    TAppSession::CurrencyCode = "MYR";
    TAppSession::CashPaymentCode = "CASH";
    TAppSession::SaveZeroAmountCashSale = false;
  }
  TMultiPaymentScreenController Screen(const char* subTotal) {
    // The callbacks point into Fakes, so a screen must not outlive the fixture.
    return TMultiPaymentScreenController(Fakes.Services(), "CS-0001", M(subTotal));
  }
  TMessageRecorder Messages;
  TSplitFakes Fakes;
};

TEST_F(MultiPaymentScreen, RoundingUnitFollowsTheLines) {
  auto screen = Screen("28.92");
  EXPECT_EQ(screen.RoundingCaption(), "Rounding (0.05)");
  // With no lines yet the unit is 0.05: 28.92 lies 0.02 above 28.90 and 0.03 below 28.95, so it
  // rounds down to 28.90.
  EXPECT_EQ(screen.Total(), M("28.90"));
  Fakes.NextAmount = "5";
  ASSERT_EQ(screen.MethodClicked("CARD"), TMultiPaymentScreenController::TAction::LinesChanged);
  EXPECT_EQ(screen.RoundingCaption(), "Rounding (0.01)");
  // The card line brings the unit down to 0.01, so the total returns to 28.92 and 28.92 - 5.00
  // leaves 23.92 outstanding.
  EXPECT_EQ(screen.Total(), M("28.92"));
  EXPECT_EQ(screen.OutstandingText(), "MYR 23.92");
  EXPECT_FALSE(screen.CancelEnabled());
  // Once a line is paid the screen may not simply be left, since that would drop money already
  // taken.
  EXPECT_FALSE(screen.CanClose(false));
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{PaymentAlreadyCompletedText});
}

TEST_F(MultiPaymentScreen, DeletingShiftsTheLinesAndEditingReplacesTheRightOne) {
  auto screen = Screen("30");
  Fakes.NextAmount = "10";
  screen.MethodClicked("CASH");
  Fakes.NextAmount = "12";
  screen.MethodClicked("CASH");
  // The first line is asked for the full 30, the second for 30 - 10 = 20.
  EXPECT_EQ(Fakes.SubTotals, (std::vector<Currency>{M("30"), M("20")}));
  ASSERT_EQ(screen.DeleteLine(0), TMultiPaymentScreenController::TAction::LinesChanged);
  ASSERT_EQ(screen.Lines().size(), 1u);
  EXPECT_EQ(screen.Lines()[0].Amount, M("12"));
  Fakes.NextAmount = "30";
  // After the delete, index 0 is the line of 12 that was at index 1. Editing must replace that one
  // and not add a second.
  ASSERT_EQ(screen.EditLine(0), TMultiPaymentScreenController::TAction::LinesChanged);
  EXPECT_EQ(Fakes.SubTotals.back(), M("30"));  // the edited line's own amount is not taken off
  EXPECT_EQ(screen.Lines()[0].AmountInMYR, M("30"));
  EXPECT_EQ(Fakes.Authorised,
            (std::vector<std::string>{RightId::DeleteCompletedPayment, RightId::EditCompletedPayment}));
  // One line is left, so index 1 is past the end and the call has no effect.
  EXPECT_EQ(screen.DeleteLine(1), TMultiPaymentScreenController::TAction::None);
  EXPECT_TRUE(Fakes.Voided.empty());
}

TEST_F(MultiPaymentScreen, CoveredTotalAndForeignOverpayment) {
  auto screen = Screen("100");
  Fakes.NextAmount = "30";
  screen.MethodClicked("USD");
  // The line is converted at its rate: 30 x 4.7 = 141.00, which is 41.00 more than the total and
  // shows as a negative outstanding amount. Without change to give back, the outstanding amount
  // becomes zero.
  EXPECT_EQ(screen.Lines()[0].AmountInMYR, M("141.00"));
  EXPECT_TRUE(screen.NoChangeEnabled());
  EXPECT_EQ(screen.OutstandingText(), "- MYR 41.00");
  screen.SetNoChange(true);
  EXPECT_EQ(screen.Outstanding(), Currency());

  EXPECT_EQ(screen.MethodClicked("CASH"), TMultiPaymentScreenController::TAction::None);
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{
                                  "The amount paid already covers the total. No additional payment method is required."});
  // The count is still 1, so the click was turned down before a payment screen was opened.
  EXPECT_EQ(Fakes.SubTotals.size(), 1u);
}

TEST_F(MultiPaymentScreen, TerminalLinesAreVoidedBeforeDeleteOrEdit) {
  auto screen = Screen("30");
  Fakes.NextAmount = "10";
  screen.MethodClicked("CARD");
  screen.MethodClicked("CARD");

  Fakes.VoidOk = false;
  EXPECT_EQ(screen.DeleteLine(0), TMultiPaymentScreenController::TAction::None);
  // The charge still stands at the terminal when a void fails, so its line has to stay in the
  // list.
  EXPECT_EQ(screen.Lines().size(), 2u);
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Terminal not reachable"});
  EXPECT_EQ(screen.EditLine(0), TMultiPaymentScreenController::TAction::None);
  EXPECT_EQ(Fakes.SubTotals.size(), 2u);  // no screen opened for a line whose void failed

  Fakes.VoidOk = true;
  EXPECT_EQ(screen.DeleteLine(0), TMultiPaymentScreenController::TAction::LinesChanged);
  EXPECT_EQ(screen.Lines().size(), 1u);
  Fakes.LineOk = false;  // voided, then the edit is cancelled: the line is gone with its charge
  EXPECT_EQ(screen.EditLine(0), TMultiPaymentScreenController::TAction::LinesChanged);
  EXPECT_TRUE(screen.Lines().empty());
  // Both failed attempts and both successful ones reached the terminal: delete, edit, delete,
  // edit.
  EXPECT_EQ(Fakes.Voided.size(), 4u);
}

TEST_F(MultiPaymentScreen, CompletePaymentChecksAndDirectProceed) {
  auto screen = Screen("30");
  EXPECT_FALSE(screen.CompletePayment());
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Payment incomplete"});
  Fakes.NextAmount = "30";
  screen.MethodClicked("CASH");
  EXPECT_FALSE(screen.CompletePayment());
  // The false above comes from the fake service; the count shows that this time the checks passed
  // and the sale was handed over. The incomplete attempt before it did not get that far.
  EXPECT_EQ(Fakes.Finalizes, 1);
  EXPECT_EQ(screen.Lines().size(), 1u);

  // A total of 0 has nothing outstanding, so it gets past the incomplete check and is stopped by
  // SaveZeroAmountCashSale being false.
  auto zero = Screen("0");
  EXPECT_FALSE(zero.CompletePayment());
  EXPECT_EQ(Messages.Texts().back(), "Zero amount cash sales are not allowed.");

  Fakes.DirectProceed = true;
  auto picksOnly = Screen("30");
  // NextAmount is still 30 and covers the total, so with DirectProceed set one click is enough to
  // close the screen.
  EXPECT_EQ(picksOnly.MethodClicked("CASH"), TMultiPaymentScreenController::TAction::CloseOk);
}

}  // namespace
