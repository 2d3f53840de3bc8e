/*
 * Decides what the wait dialog shows and which buttons can be pressed, and signals the tender
 * through its events. Mode calls, presses and query answers change a few flags, and ApplyQueryRule
 * and ApplyProceedRule then derive the button states from them. Once cancel or proceed is set,
 * Ended() keeps both rules from enabling anything again.
 */
#include "PaymentProcessingDialog.Controller.h"

#include <AsciiText.h>

#include <algorithm>

namespace {

constexpr int AdaptisCooldownSeconds = 65;  // the Adaptis terminal answers no status query sooner
constexpr int CooldownSeconds = 3;
constexpr const char* ProblemPicture = "VENDRAPOSTING_UNPOSTED_2";
constexpr const char* DeviceNotFound = "Device Not Found";

// True for empty text too. The cast matters where char is signed: bytes from 0x80 up would be
// negative there and count as blank.
bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

}  // namespace

// FCooldown reads Ticks from the member, as the parameter has been moved from by then. This relies
// on FServices being declared before FCooldown.
TPaymentProcessingController::TPaymentProcessingController(TPaymentProcessingServices services)
    : FServices(std::move(services)), FCooldown(FServices.Ticks) {}

bool TPaymentProcessingController::IsAdaptis() const { return SameTextAscii(FProviderName, "Adaptis"); }

void TPaymentProcessingController::StartCooldown(int seconds) {
  FCooldown.Start(seconds);
  FCooldownRunning = true;
}

// Clears only the flag that keeps the window's timer going; the countdown in FCooldown runs on.
void TPaymentProcessingController::StopCooldown() { FCooldownRunning = false; }

// The cool-down outranks the query's answer: if Adaptis answers 10 s after a press, about 55 s
// remain and the button stays disabled. The tick that finds nothing left also ends the ticking.
void TPaymentProcessingController::ApplyQueryRule() {
  const int remaining = FCooldown.RemainingSeconds();
  if (remaining > 0) {
    FQuery.Caption = "Get Status (" + std::to_string(remaining) + ")";
    FQuery.Enabled = false;
    return;
  }
  StopCooldown();
  FQuery.Caption = "Get Status";
  FQuery.Enabled = FQueryFinished && !Ended();
}

void TPaymentProcessingController::ApplyProceedRule() {
  FProceed.Enabled = FProceed.Visible && FHasAnswer && FQueryFinished && !Ended();
}

// The match is exact: "Device Not Found" gives the "DISCONNECT" picture, and the same words inside
// a longer text give ProblemPicture.
void TPaymentProcessingController::ShowProblem(const std::string& text) {
  FMessage = text;
  FIndicatorVisible = false;
  FPicture = text == DeviceNotFound ? "DISCONNECT" : ProblemPicture;
}

void TPaymentProcessingController::LockAll() {
  FCancel.Enabled = false;
  FQuery.Enabled = false;
  FProceed.Enabled = false;
  StopCooldown();
}

// The name is stored first because IsAdaptis reads it. Applying the query rule at once shows the
// count without waiting for the first tick.
void TPaymentProcessingController::SetConfirmationMode(const std::string& providerName) {
  FProviderName = providerName;
  if (IsAdaptis()) {
    StartCooldown(AdaptisCooldownSeconds);
    ApplyQueryRule();
  }
  FProceed.Visible = true;
  ApplyProceedRule();
  FMessage = "Waiting for " + providerName + " payment";
}

void TPaymentProcessingController::PressQueryStatus() {
  if (!FQuery.Visible || !FQuery.Enabled) return;
  FQueryEvent->Set();
  // Takes Completed away through ApplyProceedRule until CompleteStatusQuery sets the flag again,
  // even if an earlier query was answered.
  FQueryFinished = false;
  const int seconds = IsAdaptis() ? AdaptisCooldownSeconds : CooldownSeconds;
  StartCooldown(seconds);
  FQuery.Enabled = false;
  ApplyProceedRule();
  FQuery.Caption = "Get Status (" + std::to_string(seconds) + ")";
  FMessage = "Querying payment status";
  FPicture = "PAYMENT_PROCESSING";
  FIndicatorVisible = true;
}

void TPaymentProcessingController::CooldownTick() { ApplyQueryRule(); }

void TPaymentProcessingController::PressCancel() {
  if (!FCancel.Visible || !FCancel.Enabled) return;
  FCancelEvent->Set();
  LockAll();
  FCancel.Caption = "Cancelling...";
  FMessage = "Cancelling payment";
}

void TPaymentProcessingController::PressProceed() {
  if (!FProceed.Visible || !FProceed.Enabled) return;
  // A missing authorization function counts as a refusal.
  if (!FServices.AuthorizeManualCompletion || !FServices.AuthorizeManualCompletion()) return;
  FProceedEvent->Set();
  LockAll();
  FMessage = "Payment completed";
}

void TPaymentProcessingController::EnableManualResolution(const std::string& providerName,
                                                          const std::string& error) {
  FProviderName = providerName;
  // After Cancel or Completed the tender is ending: nothing opens again.
  if (Ended()) return;
  FCancel.Caption = "Cancel";
  FCancel.Enabled = true;
  FQuery.Visible = true;
  ApplyQueryRule();
  // Visible is set before the rule runs, because the rule reads it. If Completed comes out
  // enabled, the request to confirm wins over `error`, which is then not shown.
  FProceed.Visible = true;
  ApplyProceedRule();
  if (FProceed.Enabled)
    FMessage = "Confirm payment result";
  else if (!IsBlank(error))
    ShowProblem(error);
  else
    FMessage = "Query payment status";
}

// The event is reset and the query marked finished whatever the outcome, so a later press can
// signal again. FHasAnswer is only ever set here: one answered query still counts after a later
// one that could not be asked. A cancel already set wins even over success, so "Cancelling
// payment" stays on screen.
void TPaymentProcessingController::CompleteStatusQuery(bool success, const std::string& errorMessage,
                                                       bool answered) {
  FQueryEvent->Reset();
  FQueryFinished = true;
  if (answered) FHasAnswer = true;
  if (FCancelEvent->IsSet()) return;
  if (success) {
    // LockAll ends only the ticking, so the countdown is stopped here and the caption loses its
    // number.
    FCooldown.Stop();
    FQuery.Caption = "Get Status";
    FProceedEvent->Set();
    LockAll();
    FMessage = "Payment completed";
    return;
  }
  // Completed by hand in the meantime: a late failure must not replace "Payment completed".
  if (FProceedEvent->IsSet()) return;
  ApplyQueryRule();
  ApplyProceedRule();
  ShowProblem(IsBlank(errorMessage) ? "Unable to confirm " + FProviderName + " payment status" : errorMessage);
}

// The two rules are not applied here: FQueryFinished starts true, so ApplyQueryRule could enable
// Get Status. Both other buttons stay visible but disabled.
void TPaymentProcessingController::SetConnectionTestMode(const std::string& providerName) {
  FProviderName = providerName;
  FProceed = {FProceed.Caption, true, false};
  FQuery.Visible = true;
  FQuery.Enabled = false;
  StopCooldown();
  FCancelCentred = true;
  FCancel.Caption = "Cancel";
  FCancel.Enabled = true;
  FMessage = "Testing " + providerName + " connection";
}
