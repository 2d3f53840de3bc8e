/*
 * Saves a cash movement in two stages: the counter service turns the typed text into an entry,
 * then the data module inserts it. Printing and the drawer are kept out of Save and run later
 * through FinishCashMovement, once the movement is already recorded.
 */
#include "CashMgmt.Controller.h"

#include "CounterService.h"
#include "dmCounter.h"

#include <AppSession.h>
#include <GeneralHelpers.h>
#include <PosDialogs.h>
#include <ReportServiceInterface.h>

TCashMgmtController::TCashMgmtController(std::int64_t counterID, std::unique_ptr<ICounterService> service)
    : FCounterID(counterID), FCounterService(service ? std::move(service) : std::make_unique<TCounterService>()) {}

TCashMgmtController::~TCashMgmtController() = default;

std::string TCashMgmtController::ReasonCounterText(int characters) {
  return std::to_string(characters) + "/" + std::to_string(MaxReasonLength);
}

bool TCashMgmtController::Save(const std::string& amountText, const std::string& reason) {
  // Refuses a second call made while the first is still running, so one movement is not inserted
  // twice.
  if (FSavingInProgress) return false;
  FSavingInProgress = true;
  // The destructor resets the flag on every way out, including an exception, so a failed save can
  // be tried again.
  struct TClear {
    bool& Flag;
    ~TClear() { Flag = false; }
  } clear{FSavingInProgress};
  TCashFlowEntry entry;
  std::string error;
  if (!FCounterService->BuildCashFlowEntry(CashType(), amountText, TrimText(reason), TAppSession::UserID, FCounterID,
                                           TAppSession::Current, entry, error)) {
    PosMessageDlg(error, mtError, mbOK);
    return false;
  }
  try {
    TdmCounter::InsertCashFlowRecord(entry);
  } catch (const std::exception& e) {
    PosMessageDlg(std::string("Error adding record. Operation cancelled.") + e.what(), mtError, mbOK);
    return false;
  }
  return true;
}

// Each action has its own try block, so a drawer that fails to open does not stop the receipt.
// Failures are only warnings because the movement stays recorded.
void FinishCashMovement(bool shouldOpenDrawer, bool shouldPrint) {
  if (shouldOpenDrawer) {
    try {
      IReportService& reports = ReportService();
      reports.KickCashDrawer(reports.GetDefaultPrinter());
    } catch (const std::exception& e) {
      PosMessageDlg(std::string("Error kicking drawer: ") + e.what(), mtWarning, mbOK);
    }
  }
  if (shouldPrint) {
    try {
      ReportService().PrintCashInOut(TAppSession::CounterID);
    } catch (const std::exception& e) {
      PosMessageDlg(std::string("Error printing: ") + e.what(), mtWarning, mbOK);
    }
  }
}
