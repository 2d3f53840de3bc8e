/*
 * Drives the controller of the single payment screen without a window: tests type amounts, press
 * Proceed and ask to close, then check texts, amounts and messages. Proceed runs the terminal
 * tender if the method needs one, asks for a reference if it must be filled, and then finalizes
 * the sale. An embedded screen can instead just hand back its payment line. The fakes count these
 * calls, so a test can tell how far a Proceed got.
 */
#include <SinglePaymentScreen.Controller.h>

#include <AppSession.h>
#include <PaymentService.h>
#include <testing/MessageRecorder.h>

#include <gtest/gtest.h>

#include "PaymentTestMethods.h"

namespace {

// Fakes of the screen's services that record what was asked.
struct TScreenFakes {
  bool Terminal = false;
  TTerminalPaymentStatus TenderStatus = tpsCompleted;
  int Tenders = 0;
  int Finalizes = 0;
  bool FinalizeResult = true;
  std::vector<std::string> References;  // presets the reference dialog got
  std::string TypedReference = "REF1";
  std::vector<TPayment> Finalized;

  // The functions keep a pointer to this object, so it must outlive each controller built from
  // them. They read the fields at call time, which lets a test change an answer after the screen
  // was made.
  TSinglePaymentServices Services() {
    TSinglePaymentServices s;
    s.PaymentMethods = [] { return std::vector<TPayment>{Method("CASH", 1)}; };
    s.IsTerminalPayment = [this](const TPayment&) { return Terminal; };
    s.ExecuteTerminalPayment = [this](const TPayment&, Currency, TTerminalPaymentResult& result, std::string& error) {
      // Counted before the outcome is looked at, so cancelled and failed attempts count as well.
      ++Tenders;
      result = TTerminalPaymentResult();
      result.Status = TenderStatus;
      result.ReferenceNo = "HOST77";
      result.PaymentDocNo = "INV9";
      if (TenderStatus == tpsFailed) {
        result.ResponseCode = "51";
        error = "Declined";
      }
      return TenderStatus == tpsCompleted;
    };
    // Refuses each short payment, so a standalone screen with too little typed cannot get past
    // this question.
    s.ConfirmAcceptLessThanTotal = [] { return false; };
    s.AskReference = [this](const std::string&, const std::string& preset, std::string& refNo) {
      References.push_back(preset);
      refNo = TypedReference;
      // An empty typed reference stands for the cashier closing the dialog without an answer.
      return !TypedReference.empty();
    };
    s.FinalizeAndDispatch = [this](std::vector<TPayment>& lines, Currency, Currency, bool, const TPayment&,
                                   const std::string&, const std::string&, const TProceedPaymentProc&, bool,
                                   Currency& tender) {
      ++Finalizes;
      Finalized = lines;
      // Takes the first line as the tender, so the controller must pass at least one line.
      tender = lines.front().AmountInMYR;
      return FinalizeResult;
    };
    return s;
  }
};

class SinglePaymentScreen : public ::testing::Test {
protected:
  // These settings are static and some tests change them, so they are set again before each test.
  void SetUp() override {
    TAppSession::CurrencyCode = "MYR";
    TAppSession::CashPaymentCode = "CASH";
    TAppSession::ImplicitCurrencyDecimal = 0;
    TAppSession::SaveZeroAmountCashSale = false;
    TAppSession::MultiPaymentType = true;
  }
  TSinglePaymentScreenController Screen(const char* subTotal, TPayment method,
                                        TSinglePaymentMode mode = TSinglePaymentMode::spmStandalone) {
    return TSinglePaymentScreenController(Fakes.Services(), "CS-0001", M(subTotal), std::move(method), mode);
  }
  TMessageRecorder Messages;
  TScreenFakes Fakes;
};

TEST_F(SinglePaymentScreen, CashRoundingPresetAndChange) {
  auto screen = Screen("28.92", Method("CASH", 1));
  EXPECT_EQ(screen.RoundingCaption(), "Rounding (0.05)");
  // 28.92 goes to the nearest 0.05, which is 28.90, and the difference of -0.02 is kept as the
  // rounding.
  EXPECT_EQ(screen.Rounding(), M("-0.02"));
  EXPECT_EQ(screen.Total(), M("28.90"));
  EXPECT_EQ(screen.AmountText(), "28.90");
  EXPECT_EQ(screen.OutstandingText(), "MYR 0.00");

  // Takes effect on the screen that already exists, as the setting is read when an amount is
  // typed.
  TAppSession::ImplicitCurrencyDecimal = 2;
  std::string text;
  // The typed digits are counted in cents: 5 gives 0.05, 50 gives 0.50, 500 gives 5.00 and 5000
  // gives 50.00. Against 28.90 that leaves 21.10 in change, shown with a minus sign.
  for (const char* typed : {"5", "50", "500", "5000"}) text = screen.SetAmountText(typed);
  EXPECT_EQ(text, "50.00");
  EXPECT_EQ(screen.OutstandingText(), "- MYR 21.10");
  EXPECT_EQ(screen.SetAmountText("50.0"), "5.00");  // a backspace takes off the last cent digit
}

TEST_F(SinglePaymentScreen, TypedAmountWithoutImplicitDecimals) {
  auto screen = Screen("10", Method("CASH", 0));
  char kept = 0;
  // As a key, a comma counts as the decimal point and is handed back as one. A second point is
  // refused.
  EXPECT_TRUE(TSinglePaymentScreenController::AcceptAmountKey(',', "12", kept));
  EXPECT_EQ(kept, '.');
  EXPECT_FALSE(TSinglePaymentScreenController::AcceptAmountKey('.', "12.3", kept));
  EXPECT_FALSE(TSinglePaymentScreenController::AcceptAmountKey('a', "12", kept));
  EXPECT_EQ(screen.SetAmountText("12.34"), "12.34");
  // In a whole text a comma is dropped instead, and so are the points after the first: 1,2.3.4
  // becomes 12.3.4 and then 12.34.
  EXPECT_EQ(screen.SetAmountText("1,2.3.4"), "12.34");
  EXPECT_EQ(screen.SetAmountText("."), "0");
  EXPECT_EQ(screen.SetAmountText(""), "0");
}

TEST_F(SinglePaymentScreen, ForeignPresetAndNoChangeBox) {
  auto screen = Screen("100.00", Method("USD", 0, "USD", "4.7"));
  // The preset is the total in the foreign currency: 100.00 / 4.7 = 21.276..., rounded to 21.28.
  EXPECT_EQ(screen.AmountText(), "21.28");
  screen.SetAmountText("30.00");
  EXPECT_EQ(screen.LocalAmount(), M("141.00"));
  EXPECT_TRUE(screen.NoChangeEnabled());
  // 30.00 at 4.7 is 141.00, which is 41.00 too much. With no change given, nothing is outstanding
  // and the 41.00 is shown as a gain.
  screen.SetNoChange(true);
  EXPECT_EQ(screen.Outstanding(), Currency());
  EXPECT_EQ(screen.GainLossText(), "+ MYR 41.00");

  auto embedded = Screen("100.00", Method("USD", 0, "USD", "4.7"), TSinglePaymentMode::spmEmbedded);
  embedded.SetAmountText("30.00");
  EXPECT_FALSE(embedded.NoChangeEnabled());
}

TEST_F(SinglePaymentScreen, CancelledTenderKeepsTheScreenEditableWithoutAMessage) {
  Fakes.Terminal = true;
  Fakes.TenderStatus = tpsCancelled;
  auto screen = Screen("28.90", Method("CARD", 0));
  EXPECT_FALSE(screen.Proceed());
  // A cancel is the cashier's own choice, so it gives no message, while the failure below reports
  // the error and the response code.
  EXPECT_TRUE(Messages.Messages.empty());
  EXPECT_TRUE(screen.AmountEditable());
  EXPECT_TRUE(screen.CanClose(false));

  Fakes.TenderStatus = tpsFailed;
  EXPECT_FALSE(screen.Proceed());
  EXPECT_EQ(Messages.Texts(),
            std::vector<std::string>{"Unable to process CARD terminal sale.\nDeclined\nResponse code: 51"});
}

TEST_F(SinglePaymentScreen, CompletedTenderIsNeverChargedAgainAndBlocksClosing) {
  Fakes.Terminal = true;
  // The terminal takes the money but the sale cannot be saved. From then on the amount is fixed
  // and closing is refused, since leaving would lose a payment already made.
  Fakes.FinalizeResult = false;
  auto screen = Screen("28.90", Method("CARD", 0));
  EXPECT_FALSE(screen.Proceed());
  EXPECT_FALSE(screen.AmountEditable());
  EXPECT_FALSE(screen.CanClose(false));
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{PaymentAlreadyCompletedText});

  Fakes.FinalizeResult = true;
  // The second press uses the stored tender and repeats only the finalizing, hence one tender and
  // two finalizes. The terminal's reference and document number are still on the payment.
  EXPECT_TRUE(screen.Proceed());
  EXPECT_EQ(Fakes.Tenders, 1);
  EXPECT_EQ(Fakes.Finalizes, 2);
  EXPECT_EQ(screen.CompletedPayment().RefNo, "HOST77");
  EXPECT_EQ(screen.CompletedPayment().PaymentDocNo, "INV9");
  EXPECT_TRUE(screen.CanClose(true));
  EXPECT_FALSE(screen.Proceed());  // closing: a late press does nothing
  EXPECT_EQ(Fakes.Finalizes, 2);
}

TEST_F(SinglePaymentScreen, ReferenceDialogIsPresetWithTheTerminalsReference) {
  Fakes.Terminal = true;
  TPayment card = Method("CARD", 0);
  card.MustFillRef = true;
  auto screen = Screen("28.90", card);
  ASSERT_TRUE(screen.Proceed());
  EXPECT_EQ(Fakes.References, std::vector<std::string>{"HOST77"});
  // The typed text replaces the terminal's HOST77, which was only the preset.
  EXPECT_EQ(Fakes.Finalized.front().RefNo, "REF1");

  Fakes.Terminal = false;
  Fakes.TypedReference.clear();
  auto refused = Screen("28.90", card);
  EXPECT_FALSE(refused.Proceed());
  // The one call comes from the first screen. Without a reference the second one stopped before
  // finalizing.
  EXPECT_EQ(Fakes.Finalizes, 1);
}

TEST_F(SinglePaymentScreen, ZeroTotalShortPaymentAndEmbeddedLines) {
  auto zero = Screen("0", Method("CASH", 0));
  EXPECT_FALSE(zero.Proceed());
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Zero amount cash sales are not allowed."});

  auto shortPaid = Screen("28.90", Method("CASH", 0));
  shortPaid.SetAmountText("20");
  EXPECT_FALSE(shortPaid.Proceed());  // the fake refuses the short payment
  EXPECT_EQ(Fakes.Finalizes, 0);

  auto embedded = Screen("28.90", Method("CARD", 0), TSinglePaymentMode::spmEmbedded);
  embedded.SetAmountText("20");
  // An embedded screen accepts 20 of 28.90 although the fake refuses short payments, and it leaves
  // finalizing to its owner.
  ASSERT_TRUE(embedded.Proceed());
  EXPECT_EQ(embedded.CompletedPayment().AmountInMYR, M("20"));
  EXPECT_EQ(Fakes.Finalizes, 0);

  // Without multiple payments there can be no further lines, so even an embedded screen finalizes
  // the sale itself.
  TAppSession::MultiPaymentType = false;
  auto picksOnly = Screen("28.90", Method("CARD", 0), TSinglePaymentMode::spmEmbedded);
  EXPECT_TRUE(picksOnly.DirectProceed());
  ASSERT_TRUE(picksOnly.Proceed());
  EXPECT_EQ(Fakes.Finalizes, 1);
}

}  // namespace
