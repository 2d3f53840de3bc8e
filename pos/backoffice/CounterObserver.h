#pragma once

#include "CounterInterfaces.h"

#include <DateTime.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;
class TMemDataSet;

// What the close dialog hands over on OK: the closing summary with the counted amounts typed in,
// the print choice and the e-mail choice with its recipient.
struct TCloseCounterChoice {
  std::unique_ptr<TMemDataSet> ClosingSummary;
  bool PrintReport = false;
  bool SendEmail = false;
  std::string EmailAddress;
};

// What the cash in/out dialog hands over on OK.
struct TCashMgmtChoice {
  std::string CashType;  // "Cash In" or "Cash Out"
  bool ShouldPrint = false;
  bool ShouldOpenDrawer = false;
};

// What the counter-closed dialog shows. CounterNo is empty when the session has no number; the
// dialog then offers no undo and no posting.
struct TCounterClosedInfo {
  std::string OperatorName;
  TDateTimeOffset CloseAt;
  std::int64_t CounterID = 0;
  std::string CounterNo;
  bool ShouldPrint = false;
};

// The windows and outside services the workflow uses; InstallCounterSessions fills them with the
// program's windows, tests with fakes. Every dialog gets the owner given to the observer. An empty
// report or e-mail function leaves that feature out: its operation returns mrCancel at once, and
// the close dialog offers no e-mail.
struct TCounterObserverServices {
  std::function<int(QWidget* owner, std::int64_t counterID, TCloseCounterChoice& choice)> CloseCounterDialog;
  std::function<int(QWidget* owner, const TCounterClosedInfo& info)> CounterClosedDialog;
  std::function<int(QWidget* owner, std::int64_t counterID, TCashMgmtChoice& choice)> CashMgmtDialog;
  std::function<int(const std::string& cashType, bool shouldPrint, bool shouldOpenDrawer)> CashSuccessDialog;
  std::function<int()> PostAccounting;
  std::function<int(QWidget* owner)> PrintBatchReport;
  std::function<int(QWidget* owner, std::int64_t counterID)> PrintCounterReport;
  // Sends a file by mail; reports its own success, throws on failure.
  std::function<void(const std::string& file, const std::string& subject, const std::string& body,
                     const std::string& recipient)>
      SendEmailWithAttachment;
  // The busy window over the owner (not modal) and its end.
  std::function<void(QWidget* owner, const std::string& image, const std::string& message)> ShowBusy;
  std::function<void()> CloseBusy;
  // The held bills of every counter, and deleting them all.
  std::function<int()> HoldBillCount;
  std::function<void()> DeleteHoldBills;
  // The computer's own clock (local time), which the undo window is measured on.
  std::function<TDateTime()> MachineClock;
};

// The program's services (empty functions until InstallCounterSessions); tests replace them.
const TCounterObserverServices& CounterObserverServices();
void SetCounterObserverServices(TCounterObserverServices services);

// The counter workflow coordinator: each counter step as a sequence of modal dialogs and database
// calls (TdmCounter). CloseCounterWorkflow is the one place where a counter is closed. UI thread
// only.
class TCounterObserver : public ICounterObserver {
public:
  // `owner` owns the dialogs (may be null); `services` default to the program's.
  explicit TCounterObserver(QWidget* owner, TCounterObserverServices services = CounterObserverServices());

  int ShowCashManagement(std::int64_t counterID) override;
  // Held bills first (cleared on Yes with the right "Delete Hold Bill"), then the close dialog; on
  // OK the counted amounts and the close fields are written in one transaction (a failure rolls
  // back, shows "Failed to close counter: <error>" and returns mrCancel), the report is e-mailed
  // when asked (failures only warn), the session's counter is cleared and the counter-closed
  // dialog's result returned. An error starting the transaction propagates.
  int CloseCounterWorkflow(std::int64_t counterID) override;
  int ShowPrintBatchReport() override;
  int ShowPrintCounterReport(std::int64_t counterID) override;
  int ShowPostAccounting() override;
  int ShowCashSuccess(const std::string& cashType, bool shouldPrint, bool shouldOpenDrawer) override;
  // The undo window is TAppSession::UndoClosedCounterSeconds less the whole seconds between the
  // machine clock and closeAtTime, either way round, never below 0.
  int UndoSecondsRemaining(TDateTime closeAtTime) override;
  // Reads the database only while seconds remain.
  bool CanUndoClose(std::int64_t counterID, TDateTime closeAtTime) override;

private:
  void ClearHoldBills();
  void SendClosingReport(std::int64_t counterID, const std::string& recipient);

  QWidget* FOwner;
  TCounterObserverServices FServices;
};

// The checkout's cash in/out action: the cash management of the session's open counter.
int ShowCashInOut(std::int64_t counterID);
