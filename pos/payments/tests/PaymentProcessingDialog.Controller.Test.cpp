/*
 * Tests the rules behind the dialog shown while a terminal payment runs: which buttons can be
 * pressed, what they say and which events they set. Pressing Get Status, Completed or Cancel sets
 * an event for the code running the payment, which reports back through CompleteStatusQuery or
 * EnableManualResolution. Time comes from a fake clock, so the cool-downs are tested without
 * waiting. Cancelling and completing are both final: afterwards no button can be pressed.
 */
#include "PaymentProcessingDialog.Controller.h"

#include <FakeClock.h>

#include <gtest/gtest.h>

namespace {

struct TDialog {
  TFakeClock Clock;
  // Read at the moment Completed is pressed, so a test can refuse the right first and grant it
  // later on the same dialog.
  bool RightGranted = true;
  int Authorisations = 0;
  // C must come after Clock, whose tick source it is given when it is built.
  TPaymentProcessingController C{{[this] {
                                    ++Authorisations;
                                    return RightGranted;
                                  },
                                  Clock.TickSource()}};

  // One tick of the dialog's one-second timer.
  void Second() {
    // The clock moves before the tick, so the controller finds the second already gone when it
    // works out what is left.
    Clock.Advance(std::chrono::seconds(1));
    C.CooldownTick();
  }
  // Looks at whether buttons are enabled, not whether they are visible.
  bool NothingPressable() const {
    return !C.CancelButton().Enabled && !C.QueryButton().Enabled && !C.ProceedButton().Enabled;
  }
};

}  // namespace

TEST(PaymentProcessingController, AdaptisWaitsSixtyFiveSecondsBeforeTheFirstStatusQuery) {
  TDialog adaptis;
  adaptis.C.SetConfirmationMode("ADAPTIS");
  EXPECT_EQ(adaptis.C.Message(), "Waiting for ADAPTIS payment");
  EXPECT_FALSE(adaptis.C.QueryButton().Enabled);
  EXPECT_EQ(adaptis.C.QueryButton().Caption, "Get Status (65)");
  // After 64 of the 65 seconds the caption still says 1 and the button stays off. The next second
  // enables it and stops the timer.
  for (int i = 0; i < 64; ++i) adaptis.Second();
  EXPECT_EQ(adaptis.C.QueryButton().Caption, "Get Status (1)");
  adaptis.Second();
  EXPECT_EQ(adaptis.C.QueryButton().Caption, "Get Status");
  EXPECT_TRUE(adaptis.C.QueryButton().Enabled);
  EXPECT_FALSE(adaptis.C.CooldownTimerRunning());

  TDialog fiuu;
  fiuu.C.SetConfirmationMode("Fiuu");
  // The long first wait is for Adaptis only; with Fiuu the status can be asked for at once.
  EXPECT_TRUE(fiuu.C.QueryButton().Enabled);
  EXPECT_EQ(fiuu.C.QueryButton().Caption, "Get Status");
  EXPECT_TRUE(fiuu.C.ProceedButton().Visible);
  EXPECT_FALSE(fiuu.C.ProceedButton().Enabled);
}

TEST(PaymentProcessingController, GetStatusCountsDownThreeTwoOneAndWaitsForTheAnswer) {
  TDialog d;
  d.C.SetConfirmationMode("Fiuu");
  d.C.PressQueryStatus();
  // The event stays set until CompleteStatusQuery clears it, which is checked below.
  EXPECT_TRUE(d.C.QueryEvent()->IsSet());
  EXPECT_EQ(d.C.Message(), "Querying payment status");
  std::vector<std::string> captions{d.C.QueryButton().Caption};
  for (int i = 0; i < 3; ++i) {
    d.Second();
    captions.push_back(d.C.QueryButton().Caption);
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"Get Status (3)", "Get Status (2)", "Get Status (1)", "Get Status"}));
  // Two things must both have happened before the button comes back: the three seconds are over
  // and the query has been answered. Here only the first is true.
  EXPECT_FALSE(d.C.QueryButton().Enabled);  // the query has not answered yet
  // The last argument says whether the terminal really answered. A pending answer does not
  // complete the payment, but it lets the cashier confirm by hand, so Completed becomes available.
  d.C.CompleteStatusQuery(false, "05 - Pending", true);
  EXPECT_FALSE(d.C.QueryEvent()->IsSet());
  EXPECT_TRUE(d.C.QueryButton().Enabled);
  EXPECT_TRUE(d.C.ProceedButton().Enabled);
  EXPECT_EQ(d.C.Message(), "05 - Pending");
}

TEST(PaymentProcessingController, FailedQueriesShowTheirReasonAndPicture) {
  // With an error text the message is that text, and without one it is a sentence built from the
  // provider's name. The text "Device Not Found" also selects the DISCONNECT picture.
  struct TCase { const char* Name; const char* Provider; const char* Error; const char* Message; const char* Picture; };
  const TCase cases[] = {
      {"device missing", "Fiuu", "Device Not Found", "Device Not Found", "DISCONNECT"},
      {"no texts at all", "Gkash", "", "Unable to confirm Gkash payment status", "VENDRAPOSTING_UNPOSTED_2"},
      {"terminal text", "Fiuu", "51 - Declined", "51 - Declined", "VENDRAPOSTING_UNPOSTED_2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDialog d;
    d.C.SetConfirmationMode(c.Provider);
    d.C.PressQueryStatus();
    d.C.CompleteStatusQuery(false, c.Error, true);
    EXPECT_EQ(d.C.Message(), c.Message);
    EXPECT_EQ(d.C.Picture(), c.Picture);
    EXPECT_FALSE(d.C.IndicatorVisible());
    // The answer came before a second had passed, so the button stays off for the rest of the
    // cool-down.
    EXPECT_FALSE(d.C.QueryButton().Enabled);  // the cool-down still runs
  }
}

TEST(PaymentProcessingController, CompletedWaitsForAnAnsweredQueryAfterAFailedStart) {
  TDialog d;
  d.C.SetConfirmationMode("Fiuu");
  // After a failed start the cashier may cancel or ask for the status, but may not declare the
  // payment completed before a query has been answered.
  d.C.EnableManualResolution("Fiuu", "Device Not Found");
  EXPECT_EQ(d.C.Message(), "Device Not Found");
  EXPECT_EQ(d.C.Picture(), "DISCONNECT");
  EXPECT_FALSE(d.C.ProceedButton().Enabled);
  EXPECT_TRUE(d.C.CancelButton().Enabled);

  d.C.PressQueryStatus();
  EXPECT_FALSE(d.C.ProceedButton().Enabled);
  // The port was held by the running sale: shown, but no answer to confirm on.
  d.C.CompleteStatusQuery(false, "Device or resource busy (system error 16)", false);
  EXPECT_EQ(d.C.Message(), "Device or resource busy (system error 16)");
  EXPECT_FALSE(d.C.ProceedButton().Enabled);

  // The first query started a cool-down of three seconds, which has to run out before Get Status
  // can be pressed again.
  for (int i = 0; i < 3; ++i) d.Second();
  d.C.PressQueryStatus();
  d.C.CompleteStatusQuery(false, "", true);
  EXPECT_TRUE(d.C.ProceedButton().Enabled);

  d.RightGranted = false;
  d.C.PressProceed();
  // The right was asked for once and refused, so the event is not set and the dialog stays usable
  // for another try.
  EXPECT_EQ(d.Authorisations, 1);
  EXPECT_FALSE(d.C.ProceedEvent()->IsSet());
  d.RightGranted = true;
  d.C.PressProceed();
  EXPECT_TRUE(d.C.ProceedEvent()->IsSet());
  EXPECT_EQ(d.C.Message(), "Payment completed");
  EXPECT_TRUE(d.NothingPressable());
}

TEST(PaymentProcessingController, ASuccessfulQueryCompletesThePayment) {
  TDialog d;
  d.C.SetConfirmationMode("Adaptis");
  // Adaptis keeps Get Status off for 65 seconds, so the press below would otherwise do nothing.
  for (int i = 0; i < 65; ++i) d.Second();
  d.C.PressQueryStatus();
  d.C.CompleteStatusQuery(true, "", true);
  EXPECT_TRUE(d.C.ProceedEvent()->IsSet());
  // The query's own cool-down has only just begun, yet completing the payment drops the countdown
  // from the caption at once.
  EXPECT_EQ(d.C.QueryButton().Caption, "Get Status");
  EXPECT_EQ(d.C.Message(), "Payment completed");
  EXPECT_TRUE(d.NothingPressable());
}

TEST(PaymentProcessingController, CancelLocksEverythingAndLaterAnswersChangeNothing) {
  TDialog d;
  d.C.SetConfirmationMode("Fiuu");
  d.C.PressQueryStatus();
  d.C.PressCancel();
  EXPECT_TRUE(d.C.CancelEvent()->IsSet());
  EXPECT_EQ(d.C.CancelButton().Caption, "Cancelling...");
  EXPECT_EQ(d.C.Message(), "Cancelling payment");
  EXPECT_TRUE(d.NothingPressable());
  // Even a successful answer must not set the proceed event after a cancel, or the running payment
  // would be told both to stop and to go on. Late errors and timer ticks leave the message and the
  // buttons alone too.
  d.C.CompleteStatusQuery(true, "", true);
  d.C.EnableManualResolution("Fiuu", "Declined");
  for (int i = 0; i < 5; ++i) d.Second();
  EXPECT_FALSE(d.C.ProceedEvent()->IsSet());
  EXPECT_EQ(d.C.Message(), "Cancelling payment");
  EXPECT_TRUE(d.NothingPressable());
  d.C.PressProceed();
  d.C.PressQueryStatus();
  EXPECT_FALSE(d.C.ProceedEvent()->IsSet());
  // The press on Completed was ignored before the access right was asked for, so no authorisation
  // prompt would appear on a cancelled payment.
  EXPECT_EQ(d.Authorisations, 0);
}

TEST(PaymentProcessingController, ConnectionTestOffersOnlyCancel) {
  TDialog d;
  d.C.SetConnectionTestMode("Adaptis");
  EXPECT_EQ(d.C.Message(), "Testing Adaptis connection");
  EXPECT_TRUE(d.C.CancelCentred());
  EXPECT_TRUE(d.C.CancelButton().Enabled);
  // The two other buttons stay visible but disabled, since a connection test has no payment to ask
  // about or confirm.
  EXPECT_TRUE(d.C.QueryButton().Visible && d.C.ProceedButton().Visible);
  EXPECT_FALSE(d.C.QueryButton().Enabled || d.C.ProceedButton().Enabled);
}
