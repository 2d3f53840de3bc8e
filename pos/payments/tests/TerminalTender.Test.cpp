/*
 * Runs whole terminal tenders with a scripted provider and a scripted cashier. The provider's
 * start works in the background while the tender pumps messages; on each pass the cashier script
 * sees the dialog and may press a button. A start that fails leads to manual resolution, where a
 * status query, the cashier's confirmation or a cancel decides the result. The tests check that
 * result, the error text and the messages shown, with care for payments that were approved
 * although something else went wrong.
 */
#include "TerminalTender.h"

#include "FakeTerminalProvider.h"
#include "WindowlessWaitDialog.h"
#include "PaymentProcessingDialog.Controller.h"

#include <FakeClock.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using enum TPOSPaymentGatewayProvider;
using namespace std::chrono_literals;

// One tender against a scripted provider; the cashier is a script called on every pass of the
// runner's message pump, and the dialog's clock moves a second per pass.
struct TTenderRun {
  std::shared_ptr<TFakeTerminalProvider> Provider = std::make_shared<TFakeTerminalProvider>("Fiuu", pgpFiuu);
  std::function<void(TPaymentProcessingController&)> Cashier = [](TPaymentProcessingController&) {};
  TFakeClock Clock;
  // Belongs to the run and not to the dialog made for the tender, so its message and buttons can
  // still be checked after Run returns.
  TPaymentProcessingController Dialog{{[] { return true; }, Clock.TickSource()}};
  std::vector<std::string> Messages;  // every message the dialog showed, in order
  bool DialogMade = false;
  TTerminalPaymentResult Result;
  std::string Error;

  bool Run(const TPayment& payment = CardMethod(pgpFiuu)) {
    TTerminalTenderServices services;
    // A method the fake does not support gets no provider, which is how the unsupported case is
    // reached.
    services.CreateProvider = [this](const TPayment& p) -> TTerminalPaymentProviderPtr {
      return Provider->Supports(p) ? Provider : nullptr;
    };
    services.CreateDialog = [this] {
      DialogMade = true;
      return std::make_unique<TWindowlessWaitDialog>(Dialog);
    };
    services.ProcessMessages = [this] {
      // Cool-downs are counted in passes, not in real time: one of five seconds would be over
      // after five passes.
      Clock.Advance(1s);
      Dialog.CooldownTick();
      // Recorded before the cashier acts, so the message that triggers a press is in the list. A
      // message that stays for many passes is entered once.
      if (Messages.empty() || Messages.back() != Dialog.Message()) Messages.push_back(Dialog.Message());
      Cashier(Dialog);
    };
    return RunTerminalTender(services, payment, Currency(25), Result, Error);
  }
  bool Showed(const std::string& message) const {
    return std::find(Messages.begin(), Messages.end(), message) != Messages.end();
  }
};

// A start that waits for the cashier's Cancel and then ends with `then`.
TFakeTerminalProvider::TStart UntilCancelled(TTerminalPaymentResult then) {
  return [then](const TEventPtr& cancel, const TEventPtr& completion) {
    // Each wait is short, so a completion event is noticed even if Cancel never comes.
    while (!cancel->WaitFor(10) && !completion->IsSet()) {
    }
    // Completion is looked at first and wins if both events are set. The prepared result is
    // returned only for a cancel.
    if (completion->IsSet()) {
      TTerminalPaymentResult done;
      done.ResponseText = PaymentCompletedManuallyText;
      return done;
    }
    return then;
  };
}

TFakeTerminalProvider::TStart Returning(TTerminalPaymentResult result) {
  return [result](const TEventPtr&, const TEventPtr&) { return result; };
}

// Presses a button once the dialog shows `message`.
std::function<void(TPaymentProcessingController&)> When(std::string message,
                                                        void (TPaymentProcessingController::*press)()) {
  return [message, press](TPaymentProcessingController& d) {
    // Presses on each pass while the message stays, not just once, so tests that count calls rely
    // on the dialog ignoring repeated presses.
    if (d.Message() == message) (d.*press)();
  };
}

}  // namespace

TEST(TerminalTender, AMethodWithoutAProviderFailsWithoutADialog) {
  TTenderRun run;
  EXPECT_FALSE(run.Run(CardMethod(pgpNotApplicable)));
  EXPECT_FALSE(run.DialogMade);
  EXPECT_EQ(run.Result.Status, tpsFailed);
  EXPECT_EQ(run.Error, "Unsupported or unconfigured terminal payment provider.");
}

TEST(TerminalTender, AStartThatCompletesIsPaidWithoutManualResolution) {
  TTenderRun run;
  TTerminalPaymentResult approved = ResultWith(tpsCompleted);
  approved.TransactionId = "T-1";
  run.Provider->OnStart = [approved](const TEventPtr&, const TEventPtr&) {
    // Long enough for the pump to make passes while the start runs. The single message checked
    // below then shows that manual resolution was never entered.
    std::this_thread::sleep_for(120ms);
    return approved;
  };
  EXPECT_TRUE(run.Run());
  EXPECT_EQ(run.Result.TransactionId, "T-1");
  EXPECT_EQ(run.Error, "");
  EXPECT_FALSE(run.Dialog.ProceedButton().Enabled);
  EXPECT_EQ(run.Messages, std::vector<std::string>{"Waiting for Fiuu payment"});
}

TEST(TerminalTender, AFailedStartIsResolvedByAStatusQueryOrByTheCashier) {
  // The query finds it paid: the query's result is the tender's.
  {
    TTenderRun run;
    run.Provider->OnStart = Returning(ResultWith(tpsFailed, "Timed out"));
    run.Provider->OnQuery = [] {
      TTerminalPaymentResult paid = ResultWith(tpsCompleted);
      paid.ReferenceNo = "HOST-9";
      return paid;
    };
    run.Cashier = When("Timed out", &TPaymentProcessingController::PressQueryStatus);
    EXPECT_TRUE(run.Run());
    EXPECT_EQ(run.Result.Status, tpsCompleted);
    EXPECT_EQ(run.Result.ReferenceNo, "HOST-9");
    EXPECT_EQ(run.Dialog.Message(), "Payment completed");
  }
  // The query answers "pending"; the cashier confirms: the start's fields, completed, no error.
  {
    TTenderRun run;
    TTerminalPaymentResult failed = ResultWith(tpsFailed, "Timed out");
    failed.TransactionId = "T-2";
    run.Provider->OnStart = Returning(failed);
    run.Provider->OnQuery = [] {
      TTerminalPaymentResult pending = ResultWith(tpsPending);
      pending.ResponseCode = "P1";
      pending.ResponseText = "In progress";
      return pending;
    };
    run.Cashier = [](TPaymentProcessingController& d) {
      // Proceed is not offered right after the failed start. The query has to answer first, which
      // is why its text, code and response joined by a dash, is among the messages shown.
      if (d.Message() == "Timed out") d.PressQueryStatus();
      if (d.ProceedButton().Enabled) d.PressProceed();
    };
    EXPECT_TRUE(run.Run());
    EXPECT_EQ(run.Result.Status, tpsCompleted);
    EXPECT_EQ(run.Result.ErrorMessage, "");
    // The pending answer only unlocks the confirmation. The transaction comes from the failed
    // start, whose error text is cleared.
    EXPECT_EQ(run.Result.TransactionId, "T-2");
    EXPECT_TRUE(run.Showed("P1 - In progress"));
  }
}

TEST(TerminalTender, ExceptionsOfTheProviderAreShownAndTheTenderCanStillBeConfirmed) {
  TTenderRun run;
  run.Provider->OnStart = [](const TEventPtr&, const TEventPtr&) -> TTerminalPaymentResult {
    throw std::runtime_error("Port vanished");
  };
  // A query that throws still lets the cashier confirm, unlike an answer of tpsUnknown, which
  // keeps the button off.
  run.Provider->OnQuery = []() -> TTerminalPaymentResult { throw std::runtime_error("Query broke"); };
  run.Cashier = [](TPaymentProcessingController& d) {
    if (d.Message() == "Port vanished") d.PressQueryStatus();
    if (d.Message() == "Query broke" && d.ProceedButton().Enabled) d.PressProceed();
  };
  EXPECT_TRUE(run.Run());
  EXPECT_EQ(run.Result.Status, tpsCompleted);
  EXPECT_EQ(run.Error, "");
  EXPECT_TRUE(run.Showed("Port vanished"));
}

// While the start is running, a press of Cancel only sets its cancel event. In manual resolution
// the start has already returned, so the provider's own cancel is called instead, which is the
// difference between 0 and 1 in WantCancels. In both situations a payment that turns out to be
// approved outweighs the cancel.
TEST(TerminalTender, ACancelEndsUnpaidOnlyAfterTheProviderWasAsked) {
  struct TCase {
    const char* Name;
    TFakeTerminalProvider::TStart Start;
    const char* CancelWhen;  // the message at which the cashier presses Cancel
    TTerminalPaymentStatus QueryStatus;
    bool WantPaid;
    TTerminalPaymentStatus WantStatus;
    const char* WantError;
    int WantCancels;
  };
  const TCase cases[] = {
      {"cancelled while waiting", UntilCancelled(ResultWith(tpsCancelled)), "Waiting for Fiuu payment",
       tpsPending, false, tpsCancelled, "", 0},
      {"approval racing the Cancel", UntilCancelled(ResultWith(tpsCompleted)), "Waiting for Fiuu payment",
       tpsPending, true, tpsCompleted, "", 0},
      {"refused cancel, found paid", UntilCancelled(ResultWith(tpsFailed, "Cancel refused")),
       "Waiting for Fiuu payment", tpsCompleted, true, tpsCompleted, "", 0},
      {"refused cancel, not paid", UntilCancelled(ResultWith(tpsFailed, "Cancel refused")),
       "Waiting for Fiuu payment", tpsPending, false, tpsFailed,
       "Unable to cancel the pending Fiuu payment.\nCancel refused", 0},
      {"Cancel in manual resolution, found paid", Returning(ResultWith(tpsFailed, "No reply")), "No reply",
       tpsCompleted, true, tpsCompleted, "", 1},
      {"Cancel in manual resolution, not paid", Returning(ResultWith(tpsFailed, "No reply")), "No reply",
       tpsFailed, false, tpsCancelled, "", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTenderRun run;
    run.Provider->OnStart = c.Start;
    const TTerminalPaymentStatus queryStatus = c.QueryStatus;
    run.Provider->OnQuery = [queryStatus] { return ResultWith(queryStatus); };
    // The provider refuses the cancel, yet the last case ends as cancelled without an error: the
    // query that follows it says the payment was not made, and that decides.
    run.Provider->OnCancel = [] { return ResultWith(tpsFailed, "Nothing to cancel"); };
    run.Cashier = When(c.CancelWhen, &TPaymentProcessingController::PressCancel);
    EXPECT_EQ(run.Run(), c.WantPaid);
    EXPECT_EQ(run.Result.Status, c.WantStatus);
    EXPECT_EQ(run.Error, c.WantError);
    EXPECT_EQ(run.Provider->Cancels, c.WantCancels);
    // Once an approval came in, nobody needs to ask again.
    EXPECT_EQ(run.Provider->Queries, c.WantStatus == tpsCompleted && c.QueryStatus != tpsCompleted ? 0 : 1);
  }
}

TEST(TerminalTender, AQueryTheTerminalCouldNotAnswerLeavesCompletedOff) {
  TTenderRun run;
  run.Provider->OnStart = Returning(ResultWith(tpsFailed, "No reply"));
  std::atomic<int> queries{0};
  run.Provider->OnQuery = [&queries] {
    TTerminalPaymentResult r;
    // The first answer says nothing about the payment, so confirming it would be a guess. The
    // later ones are real answers, including the one given if the cancel asks again.
    if (++queries == 1) {
      r.Status = tpsUnknown;
      r.ErrorMessage = "Permission denied (system error 13)";
    } else {
      r.Status = tpsPending;
      r.ResponseText = "Pending at host";
    }
    return r;
  };
  bool completedOfferedAfterBusy = false;
  run.Cashier = [&](TPaymentProcessingController& d) {
    if (d.Message() == "No reply") d.PressQueryStatus();
    if (d.Message() == "Permission denied (system error 13)") {
      // Collected over all passes, so a button enabled for a single pass is enough to fail the
      // test.
      completedOfferedAfterBusy |= d.ProceedButton().Enabled;
      d.PressQueryStatus();  // once the cool-down has run out
    }
    if (d.Message() == "Pending at host") {
      EXPECT_TRUE(d.ProceedButton().Enabled);
      d.PressCancel();
    }
  };
  EXPECT_FALSE(run.Run());
  EXPECT_FALSE(completedOfferedAfterBusy);
  EXPECT_TRUE(run.Showed("Permission denied (system error 13)"));
  EXPECT_EQ(run.Result.Status, tpsCancelled);
}

// In confirmation mode the reply to the provider's cancel ends the tender, without waiting for the
// start to return. The start then outlives the tender, so whatever it uses has to be kept alive by
// shared ownership.
TEST(TerminalTender, ConfirmationModeEndsWithTheCancelAndKeepsTheProviderForTheRunningStart) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused);
    TEventPtr release = MakeManualResetEvent();
    std::weak_ptr<TFakeTerminalProvider> provider;
    TTerminalPaymentResult result;
    // Begins as true, so the false checked below must come from the run.
    bool paid = true;
    std::string error;
    {
      TTenderRun run;
      provider = run.Provider;
      run.Provider->Confirmation = true;
      // Holds the event by value and nothing of the run, which is destroyed while this function is
      // still waiting.
      run.Provider->OnStart = [release](const TEventPtr& cancel, const TEventPtr&) {
        release->WaitFor(-1);  // a start that finishes only after the tender is over
        EXPECT_TRUE(cancel->IsSet());
        return ResultWith(tpsCancelled);
      };
      run.Provider->OnCancel = [refused] {
        TTerminalPaymentResult r = refused ? ResultWith(tpsFailed, "Terminal busy") : ResultWith(tpsCancelled);
        r.RawResponse = "CANCEL-REPLY";
        return r;
      };
      run.Cashier = When("Waiting for Fiuu payment", &TPaymentProcessingController::PressCancel);
      paid = run.Run();
      result = run.Result;
      error = run.Error;
    }
    EXPECT_FALSE(paid);
    EXPECT_EQ(result.Status, refused ? tpsFailed : tpsCancelled);
    // The cancel's reply is added after a line break. Nothing stands before it, as the start has
    // not returned a response yet.
    EXPECT_EQ(result.RawResponse, "\nCANCEL-REPLY");
    EXPECT_EQ(error, refused ? "Unable to cancel the pending Fiuu payment.\nTerminal busy" : "");
    // The start still runs: its provider and events live on with it, and go when it returns.
    EXPECT_FALSE(provider.expired());
    release->Set();
    // The start ends on its own thread and cannot be joined here, so the test looks up to 200
    // times, 10 ms apart, for about two seconds.
    for (int i = 0; i < 200 && !provider.expired(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(provider.expired());
  }
}
