#pragma once

#include <SyncEvent.h>
#include <TickTimers.h>

#include <cstdint>
#include <functional>
#include <string>

// What the wait dialog needs from outside.
struct TPaymentProcessingServices {
  // The access right "Manually Complete Terminal Payments": held by the user, or a supervisor
  // signs in on the spot. False: the Completed press is ignored.
  std::function<bool()> AuthorizeManualCompletion;
  // The Get Status cool-down runs on it.
  TTickSource Ticks = SteadyTicks;
};

// The wait dialog of a terminal tender, without widgets. The cashier steers the tender through
// three events that only this dialog sets: cancel, proceed (the payment counts as completed) and
// query (asks for the payment's status; reset when the answer is in).
//
// States: waiting (Get Status at once, or after 65 s for Adaptis; Completed visible but disabled),
// querying (Get Status counting down), manual resolution (after a start that did not complete),
// and two ends, cancelling and completed, in which nothing can be pressed any more.
//
// Two rules are applied after most changes. Completed is enabled exactly when it is visible, a
// status query has been answered and the last one has finished, and neither cancel nor proceed is
// set. Get Status reads "Get Status (n)" and is disabled while its cool-down runs; then it reads
// "Get Status" and is enabled when the last query has finished and neither end has been reached.
class TPaymentProcessingController {
public:
  struct TButton {
    std::string Caption;
    bool Visible = true;
    bool Enabled = true;
  };

  explicit TPaymentProcessingController(TPaymentProcessingServices services);

  // The tender's waiting state for this provider ("Adaptis", any case, gets a 65 s first cool-down).
  void SetConfirmationMode(const std::string& providerName);
  void EnableManualResolution(const std::string& providerName, const std::string& error);
  // `answered` false: the terminal could not be asked; the text shows, but Completed stays as it was.
  void CompleteStatusQuery(bool success, const std::string& errorMessage, bool answered = true);
  // The settings page's connection test: only Cancel, in the middle of the row.
  void SetConnectionTestMode(const std::string& providerName);

  // Button presses; a press on a disabled button does nothing.
  void PressCancel();
  void PressQueryStatus();
  void PressProceed();
  // Called by the cool-down timer about once a second while CooldownTimerRunning().
  void CooldownTick();

  const TEventPtr& CancelEvent() const { return FCancelEvent; }
  const TEventPtr& ProceedEvent() const { return FProceedEvent; }
  const TEventPtr& QueryEvent() const { return FQueryEvent; }

  const std::string& Message() const { return FMessage; }
  const std::string& Picture() const { return FPicture; }
  bool IndicatorVisible() const { return FIndicatorVisible; }
  const TButton& CancelButton() const { return FCancel; }
  const TButton& QueryButton() const { return FQuery; }
  const TButton& ProceedButton() const { return FProceed; }
  bool CancelCentred() const { return FCancelCentred; }
  bool CooldownTimerRunning() const { return FCooldownRunning; }
  const std::string& ProviderName() const { return FProviderName; }

private:
  bool IsAdaptis() const;
  bool Ended() const { return FCancelEvent->IsSet() || FProceedEvent->IsSet(); }
  void StartCooldown(int seconds);
  void StopCooldown();
  void ApplyQueryRule();
  void ApplyProceedRule();
  void ShowProblem(const std::string& text);
  void LockAll();

  TPaymentProcessingServices FServices;
  TEventPtr FCancelEvent = MakeManualResetEvent();
  TEventPtr FProceedEvent = MakeManualResetEvent();
  TEventPtr FQueryEvent = MakeManualResetEvent();
  std::string FProviderName;
  TTickCountdown FCooldown;
  bool FCooldownRunning = false;
  bool FQueryFinished = true;
  bool FHasAnswer = false;  // a status query has been answered by the terminal
  std::string FMessage;
  std::string FPicture = "PAYMENT_PROCESSING";
  bool FIndicatorVisible = true;
  TButton FCancel{"Cancel", true, true};
  TButton FQuery{"Get Status", true, true};
  TButton FProceed{"Completed", false, false};
  bool FCancelCentred = false;
};
