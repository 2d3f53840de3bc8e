/*
 * Tests the last stage of a payment: settling the tendered lines against the total, saving them
 * once, then printing, showing the change and thanking the customer. Most tests go through the
 * fixture's Run, which passes a recording save callback and fake services to
 * FinalizeAndDispatchPayment and keeps what was saved, in which order the later steps ran and what
 * they were given. The arithmetic tests below call the amount functions directly and need neither
 * callback nor services.
 */
#include <PaymentService.h>

#include <AppSession.h>
#include <SupervisorPrompt.h>
#include <testing/MessageRecorder.h>

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace {

Currency M(const char* text) { return Currency::Parse(text); }

TPayment Method(const char* code, int pmType, const char* currency, const char* rate = "1") {
  TPayment p;
  p.Code = code;
  p.Name = code;
  p.PMType = pmType;
  p.Currency = currency;
  // The local currency carries "----" as its code, and a foreign one repeats its own.
  p.CurrencyCode = std::string(currency) == "MYR" ? "----" : currency;
  p.Rate = M(rate);
  return p;
}

TPayment Line(TPayment method, const char* amount) {
  method.Amount = method.ReceivedAmount = M(amount);
  method.AmountInMYR = LocalAmountOf(method.Amount, method.Rate);
  return method;
}

// Records what the steps after the save did.
struct TFinishFakes {
  std::vector<std::string> Calls;
  Currency Total, Tender, Change;
  bool PrintFails = false;
  bool ReceivedFails = false;

  // The callbacks capture this, so the fakes must outlive the services made from them.
  TPaymentServices Services() {
    TPaymentServices s;
    s.EnsureEInvoiceProcessed = [this](const std::string& docNo) { Calls.push_back("eiv " + docNo); };
    s.PrintSaleReceipt = [this](const std::string& docNo) {
      // Logged before the throw, so a failed print still shows in the order of calls.
      Calls.push_back("print " + docNo);
      if (PrintFails) throw std::runtime_error("Printer is out of paper.");
    };
    s.ShowPaymentReceived = [this](QWidget*, const std::string& salesNo, const std::string&, Currency total,
                                   Currency tender, Currency change) {
      Calls.push_back("received " + salesNo);
      if (ReceivedFails) throw std::runtime_error("No window.");
      Total = total;
      Tender = tender;
      Change = change;
    };
    s.PoleShowThankYou = [this] { Calls.push_back("thank you"); };
    s.ShowError = [this](const std::string& message) { Calls.push_back("error " + message); };
    return s;
  }
};

class FinalizePayment : public ::testing::Test {
protected:
  void SetUp() override {
    TAppSession::CashPaymentCode = "CASH";
    TAppSession::LastDocNo = "CS-0001";
    TAppSession::AutoPrintReceipt = true;
    TAppSession::ChangeScreen = true;
    TAppSession::UserID = 0;
  }
  void TearDown() override {
    TAppSession::AutoPrintReceipt = false;
    TAppSession::ChangeScreen = false;
  }

  // Only Saves is reset here; the other recorded values stay from an earlier run in the same test.
  // The callback copies the lines as they stand at the save, which may differ from what the caller
  // put in.
  bool Run(std::vector<TPayment>& lines, const char* total, bool noChange = false, bool authorised = false) {
    Saves = 0;
    TProceedPaymentProc proceed = [this](const std::vector<TPayment>& payments, Currency shortfall, Currency,
                                         Currency tender) {
      ++Saves;
      Saved = payments;
      Shortfall = shortfall;
      SavedTender = tender;
    };
    return TPaymentService::FinalizeAndDispatchPayment(nullptr, lines, M(total), Currency(), noChange, Cash(), "MYR",
                                                       "CS-0001", proceed, authorised, Tender, Fakes.Services());
  }
  // CARD comes first in the list, so CASH is found by the session's cash code and not by position.
  TPayment Cash() { return TPaymentService::GetDefaultCashMethod({Method("CARD", 1, "MYR"), Method("CASH", 0, "MYR")}); }

  TMessageRecorder Messages;
  TFinishFakes Fakes;
  int Saves = 0;
  std::vector<TPayment> Saved;
  Currency Shortfall, SavedTender, Tender;
};

TEST_F(FinalizePayment, CashOverpaymentIsPaidOutAsChangeFromTheCashLine) {
  std::vector<TPayment> lines{Line(Method("CASH", 0, "MYR"), "50.00")};
  ASSERT_TRUE(Run(lines, "28.90"));
  ASSERT_EQ(Saved.size(), 1u);
  // 50.00 - 28.90 leaves 21.10 to give back. The cash line counts for 28.90 only, while the
  // received amount and the tender keep the full 50.00, and the change reaches the dialog as
  // -21.10.
  EXPECT_EQ(Saved[0].AmountInMYR, M("28.90"));
  EXPECT_EQ(Saved[0].KnockOff, M("28.90"));
  EXPECT_EQ(Saved[0].ReceivedAmount, M("50.00"));
  EXPECT_EQ(Tender, M("50.00"));
  EXPECT_EQ(Fakes.Change, M("-21.10"));
  EXPECT_EQ(Fakes.Calls, (std::vector<std::string>{"eiv CS-0001", "print CS-0001", "received CS-0001", "thank you"}));
}

TEST_F(FinalizePayment, CardOverpaymentGetsItsChangeOnAnAppendedCashLine) {
  std::vector<TPayment> lines{Line(Method("CARD", 1, "MYR"), "30.00")};
  ASSERT_TRUE(Run(lines, "28.90"));
  // Change cannot come off the card, which was charged 30.00, so 28.90 - 30.00 = -1.10 goes on a
  // cash line of its own. The lines still add up to the total.
  ASSERT_EQ(Saved.size(), 2u);
  EXPECT_EQ(Saved[1].Code, "CASH");
  EXPECT_EQ(Saved[1].AmountInMYR, M("-1.10"));
  EXPECT_EQ(Saved[1].Amount, M("-1.10"));
  EXPECT_EQ(Tender, M("30.00"));
}

TEST_F(FinalizePayment, ShortPaymentWithoutTheRightIsRefusedAfterTheQuestion) {
  TSupervisorPromptFake supervisor;
  supervisor.Grant = false;
  // The cashier says yes to the question, so the refusal can only come from the supervisor prompt.
  // It must come before the save and the steps after it.
  Messages.Answer = mrYes;
  std::vector<TPayment> lines{Line(Method("CASH", 0, "MYR"), "20.00")};
  EXPECT_FALSE(Run(lines, "28.90"));
  EXPECT_EQ(Saves, 0);
  EXPECT_EQ(Messages.Texts(),
            std::vector<std::string>{"Do you want to proceed with an amount paid less than the net total?"});
  EXPECT_TRUE(Fakes.Calls.empty());

  // The same lines are used again, so a refused attempt must leave them fit for a second one. Now
  // 28.90 - 20.00 = 8.90 goes to the save as the shortfall, and the dialog shows 20.00 as the
  // total, which leaves no change.
  supervisor.Grant = true;
  ASSERT_TRUE(Run(lines, "28.90"));
  EXPECT_EQ(Shortfall, M("8.90"));
  EXPECT_EQ(Fakes.Total, M("20.00"));
  EXPECT_EQ(Fakes.Change, Currency());
}

TEST_F(FinalizePayment, EmptyListWithZeroTotalSavesTheDefaultCashMethod) {
  std::vector<TPayment> lines;
  ASSERT_TRUE(Run(lines, "0"));
  // A free sale is still saved with one payment line, built from the default cash method.
  ASSERT_EQ(Saved.size(), 1u);
  EXPECT_EQ(Saved[0].Code, "CASH");
  EXPECT_EQ(Tender, Currency());
}

TEST_F(FinalizePayment, ForeignOverpaymentWithoutChangeComesOffTheForeignKnockOff) {
  std::vector<TPayment> lines{Line(Method("USD", 0, "USD", "4.7"), "30.00")};
  ASSERT_TRUE(Run(lines, "100.00", /*noChange*/ true));
  ASSERT_EQ(Saved.size(), 1u);
  // 30.00 at 4.7 is worth 141.00, and that value stays on the line. With no change allowed, only
  // the knock-off drops to 100.00; the tender follows it and the dialog gets zero change.
  EXPECT_EQ(Saved[0].AmountInMYR, M("141.00"));
  EXPECT_EQ(Saved[0].KnockOff, M("100.00"));
  EXPECT_EQ(Tender, M("100.00"));
  EXPECT_EQ(Fakes.Change, Currency());
}

TEST_F(FinalizePayment, APrintFailureIsShownAndTheStepsGoOn) {
  Fakes.PrintFails = true;
  std::vector<TPayment> lines{Line(Method("CASH", 0, "MYR"), "28.90")};
  ASSERT_TRUE(Run(lines, "28.90"));
  // This warning arrives in a message box and not through ShowError, and the pole display still
  // gets its thank you.
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Printer is out of paper."});
  EXPECT_EQ(Messages.Messages[0].Type, mtWarning);
  EXPECT_EQ(Fakes.Calls.back(), "thank you");
}

TEST_F(FinalizePayment, AFailureAfterTheSaveKeepsTheResultAndNeverSavesAgain) {
  Fakes.ReceivedFails = true;
  std::vector<TPayment> lines{Line(Method("CASH", 0, "MYR"), "28.90")};
  // The sale is already stored when the window fails, so the result must stay true: a false would
  // invite the caller to try again and save twice. The error goes to ShowError and is the last
  // call.
  EXPECT_TRUE(Run(lines, "28.90"));
  EXPECT_EQ(Saves, 1);
  EXPECT_EQ(Fakes.Calls.back(), "error No window.");
}

TEST_F(FinalizePayment, ASaveThatRaisesEndsTheOperationWithItsException) {
  std::vector<TPayment> lines{Line(Method("CASH", 0, "MYR"), "28.90")};
  TProceedPaymentProc failing = [](const std::vector<TPayment>&, Currency, Currency, Currency) {
    throw std::runtime_error("Sale not saved.");
  };
  // Called directly, because the save callback inside Run does not throw. The exception reaches
  // the caller, and no receipt or dialog may follow a sale that was not stored.
  EXPECT_THROW(TPaymentService::FinalizeAndDispatchPayment(nullptr, lines, M("28.90"), Currency(), false, Cash(), "MYR",
                                                           "CS-0001", failing, false, Tender, Fakes.Services()),
               std::runtime_error);
  EXPECT_TRUE(Fakes.Calls.empty());
}

TEST(PaymentArithmetic, CoveringAmountsGainLossAndLocalValues) {
  // 100.00 / 4.7 is 21.2766. 21.27 is worth only 99.97, so the result goes up to 21.28, worth
  // 100.02.
  EXPECT_EQ(TPaymentService::CalcForeignAmountCoveringLocal(M("100.00"), M("4.7")), M("21.28"));
  EXPECT_EQ(TPaymentService::CalcForeignAmountCoveringLocal(M("-1.10"), M("1")), M("-1.10"));
  EXPECT_EQ(TPaymentService::CalcForeignAmountCoveringLocal(M("28.90"), M("1")), M("28.90"));
  // A zero rate would mean a division by zero, so it is refused with an exception.
  EXPECT_THROW(TPaymentService::CalcForeignAmountCoveringLocal(M("1"), Currency()), std::invalid_argument);

  struct TCase { const char* Name; const char* Raw; bool Foreign; bool NoChange; const char* Outstanding; const char* GainLoss; };
  // In each row the outstanding and the gain or loss add up to the raw amount. With the 0.05 unit,
  // -0.12 splits into -0.10 of change and -0.02 of loss or gain only for a foreign line that may
  // give change.
  const TCase cases[] = {
      {"foreign overpayment to the unit", "-0.12", true, false, "-0.10", "-0.02"},
      {"no change: all is gain or loss", "-0.12", true, true, "0", "-0.12"},
      {"local overpayment is change", "-0.12", false, false, "-0.12", "0"},
      {"underpayment keeps its outstanding", "0.12", true, false, "0.12", "0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Currency outstanding, gainLoss;
    TPaymentService::CalcGainLossOutstanding(M(c.Raw), "0.05", c.Foreign, c.NoChange, outstanding, gainLoss);
    EXPECT_EQ(outstanding, M(c.Outstanding));
    EXPECT_EQ(gainLoss, M(c.GainLoss));
  }

  EXPECT_EQ(LocalAmountOf(M("0.5"), M("0.01")), M("0.01"));    // 0.005 goes away from zero
  EXPECT_EQ(LocalAmountOf(M("-0.5"), M("0.01")), M("-0.01"));
  EXPECT_EQ(LocalAmountOf(M("30"), M("4.7")), M("141.00"));
}

TEST(PaymentArithmetic, CoveringAmountIsTheSmallestThatReachesTheTotal) {
  // The fixed seed repeats the same amounts on each run with the same library, so a failing pair
  // can be found again from the trace text.
  std::mt19937 random(20261217);
  std::uniform_int_distribution<std::int64_t> cents(0, 10'000'000);
  std::uniform_int_distribution<std::int64_t> rates(500, 200'000);  // 0.05 to 20.0000
  // amount x rate to four decimals, then to cents halves to even, exactly (amounts here are positive).
  const auto localOf = [](Currency amount, Currency rate) {
    // Raw values hold four decimals, so 100 raw units are one cent. A raw 10050 stays at 100 cents
    // because that is even, while 10150 goes from 101 to 102.
    const std::int64_t raw = (amount * rate).Raw();
    std::int64_t cents = raw / 100;
    const std::int64_t rest = raw % 100;
    if (rest > 50 || (rest == 50 && cents % 2 != 0)) ++cents;
    return Currency::FromRaw(cents * 100);
  };
  for (int i = 0; i < 5000; ++i) {
    const Currency local = Currency::FromRaw(cents(random) * 100);
    const Currency rate = Currency::FromRaw(rates(random));
    const Currency f = TPaymentService::CalcForeignAmountCoveringLocal(local, rate);
    SCOPED_TRACE(local.ToString() + " at " + rate.ToString());
    // Three conditions pin the answer down: it is in whole cents, it reaches the local amount, and
    // one cent less does not.
    ASSERT_EQ(f, RoundToCentsHalfEven(f));
    ASSERT_GE(localOf(f, rate), local);
    ASSERT_LT(localOf(f - M("0.01"), rate), local);
  }
}

TEST(PaymentArithmetic, DefaultCashMethodIsTheSessionsCashCodeWithNoAmounts) {
  TAppSession::CashPaymentCode = "CASH";
  // The amount of 5 must not survive in the returned method, or it would count as money paid once
  // that method is added to a sale.
  TPayment cash = Line(Method("CASH", 0, "MYR"), "5");
  EXPECT_EQ(TPaymentService::GetDefaultCashMethod({Method("CARD", 1, "MYR"), cash}).Code, "CASH");
  EXPECT_EQ(TPaymentService::GetDefaultCashMethod({cash}).AmountInMYR, Currency());
  // Without a matching code the result is an empty method, so callers can tell by its Code.
  EXPECT_TRUE(TPaymentService::GetDefaultCashMethod({Method("CARD", 1, "MYR")}).Code.empty());
}

}  // namespace
