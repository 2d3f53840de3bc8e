/*
 * Runs the counter steps by calling replaceable dialog and service functions in sequence, with
 * database work done through TdmCounter. Each observer holds its own copy of the services, taken
 * from a program-wide set unless the caller passes others. Closing is the longest path: held
 * bills, the close dialog, one transaction, an optional e-mail, then the session state and the
 * final dialog. Choices travel between steps in small structs that the dialogs fill in.
 */
#include "CounterObserver.h"

#include "dmCounter.h"

#include <AppSession.h>
#include <DbConnection.h>
#include <MemDataSet.h>
#include <PosDialogs.h>
#include <ReportServiceInterface.h>
#include <UserAccessRight.h>
#include <UserAuthorization.h>
#include <dmFirebird.h>

#include <chrono>
#include <filesystem>

namespace {

// The static is built on first use. Replacing it later does not reach observers that already
// exist, since they hold copies.
TCounterObserverServices& ProgramServices() {
  static TCounterObserverServices services;
  return services;
}

// Calling an empty std::function would throw, so a service that is not set counts as a cancelled
// dialog.
template <class F, class... A> int CallOrCancel(const F& f, A&&... args) {
  return f ? f(std::forward<A>(args)...) : int(mrCancel);
}

}  // namespace

const TCounterObserverServices& CounterObserverServices() { return ProgramServices(); }
void SetCounterObserverServices(TCounterObserverServices services) { ProgramServices() = std::move(services); }

TCounterObserver::TCounterObserver(QWidget* owner, TCounterObserverServices services)
    : FOwner(owner), FServices(std::move(services)) {}

int TCounterObserver::ShowCashManagement(std::int64_t counterID) {
  TCashMgmtChoice choice;
  const int result = CallOrCancel(FServices.CashMgmtDialog, FOwner, counterID, choice);
  // The caller gets the first dialog's result; what the success dialog returns is dropped.
  if (result == mrOk) ShowCashSuccess(choice.CashType, choice.ShouldPrint, choice.ShouldOpenDrawer);
  return result;
}

void TCounterObserver::ClearHoldBills() {
  if (!FServices.HoldBillCount || FServices.HoldBillCount() <= 0) return;
  if (PosMessageDlg("There are hold bills. Do you want to clear them before closing the counter?", mtConfirmation,
                    mbYes | mbNo) != mrYes)
    return;
  // The right is checked only after Yes. Without it the bills stay and closing still goes on.
  if (CheckAccessRight(RightId::DeleteHoldBill) && FServices.DeleteHoldBills) FServices.DeleteHoldBills();
}

int TCounterObserver::CloseCounterWorkflow(std::int64_t counterID) {
  // This happens before the close dialog and outside the transaction below, so cancelling the
  // dialog does not bring deleted bills back.
  ClearHoldBills();
  TCloseCounterChoice choice;
  const int result = CallOrCancel(FServices.CloseCounterDialog, FOwner, counterID, choice);
  if (result != mrOk) return result;

  if (FServices.ShowBusy) FServices.ShowBusy(FOwner, "PAYMENT_PROCESSING", "Closing Counter");
  auto closeBusy = [this] {
    if (FServices.CloseBusy) FServices.CloseBusy();
  };
  TDbConnection& connection = GetConnection();
  try {
    // It has its own try because there is nothing to roll back yet: the busy window is closed and
    // the error passed on.
    connection.StartTransaction();
  } catch (...) {
    closeBusy();
    throw;
  }
  TCtrLogSummary summary;
  try {
    // The counted amounts go in before the summary is read, within the same transaction. A null
    // closing summary skips the insert and reaches UpdateCtrLog as a null pointer.
    if (choice.ClosingSummary) TdmCounter::InsertCtrPayment(*choice.ClosingSummary, counterID);
    summary = TdmCounter::GetCounterLogSummary(counterID);
    TdmCounter::UpdateCtrLog(summary, choice.ClosingSummary.get(), TAppSession::CashPaymentCode);
    connection.Commit();
  } catch (const std::exception& e) {
    try {
      // A failing rollback is swallowed so that the original error is still the one shown.
      if (connection.InTransaction()) connection.Rollback();
    } catch (const std::exception&) {
      // The engine drops the transaction with the failed attachment; the close stays unwritten.
    }
    PosMessageDlg(std::string("Failed to close counter: ") + e.what(), mtError, mbOK);
    closeBusy();
    return mrCancel;
  }

  // The commit is already done, so a mail failure cannot undo the close.
  if (choice.SendEmail && FServices.SendEmailWithAttachment) SendClosingReport(counterID, choice.EmailAddress);
  closeBusy();
  TAppSession::SetCounterClosed();

  TCounterClosedInfo info;
  info.OperatorName = TAppSession::UserName;
  info.CloseAt = summary.CloseAt;
  info.ShouldPrint = choice.PrintReport;
  info.CounterID = counterID;
  info.CounterNo = TdmCounter::GetCounterNo(counterID);
  return CallOrCancel(FServices.CounterClosedDialog, FOwner, info);
}

void TCounterObserver::SendClosingReport(std::int64_t counterID, const std::string& recipient) {
  std::string file;
  try {
    file = ReportService().ExportCloseCounterByIdToPDF(counterID);
    FServices.SendEmailWithAttachment(file, "Receipt from Kassora", "Attachment below is your receipt", recipient);
  } catch (const std::exception& e) {
    PosMessageDlg(std::string("Failed to send email, but counter will still close. \r\n\r\nError: ") + e.what(),
                  mtWarning, mbOK);
  }
  // The name stays empty if the export threw. Otherwise the PDF is deleted whether or not sending
  // worked, and the error_code overload keeps a failed delete from throwing.
  if (!file.empty()) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
}

int TCounterObserver::ShowPrintBatchReport() { return CallOrCancel(FServices.PrintBatchReport, FOwner); }

int TCounterObserver::ShowPrintCounterReport(std::int64_t counterID) {
  return CallOrCancel(FServices.PrintCounterReport, FOwner, counterID);
}

int TCounterObserver::ShowPostAccounting() { return CallOrCancel(FServices.PostAccounting); }

int TCounterObserver::ShowCashSuccess(const std::string& cashType, bool shouldPrint, bool shouldOpenDrawer) {
  return CallOrCancel(FServices.CashSuccessDialog, cashType, shouldPrint, shouldOpenDrawer);
}

int TCounterObserver::UndoSecondsRemaining(TDateTime closeAtTime) {
  // A default time means there is no close time to measure from, so nothing remains.
  if (closeAtTime == TDateTime{}) return 0;
  const TDateTime now = FServices.MachineClock ? FServices.MachineClock() : LocalNow();
  // With a window of 60 seconds, a close 45.9 seconds ago counts as 45 and leaves 15; a close time
  // 20 seconds ahead of the clock leaves 40.
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now > closeAtTime ? now - closeAtTime
                                                                                          : closeAtTime - now);
  const long long remaining = (long long)TAppSession::UndoClosedCounterSeconds - elapsed.count();
  return remaining > 0 ? int(remaining) : 0;
}

bool TCounterObserver::CanUndoClose(std::int64_t counterID, TDateTime closeAtTime) {
  return UndoSecondsRemaining(closeAtTime) > 0 && TdmCounter::GetCounterLogPostedAt(counterID);
}

int ShowCashInOut(std::int64_t counterID) { return TCounterObserver(nullptr).ShowCashManagement(counterID); }
