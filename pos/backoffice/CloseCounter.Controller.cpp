/*
 * Holds the closing summary while a counter is being closed. Load fetches the rows, CashCount
 * writes a counted total into the cash row, and Proceed hands the data set to the caller together
 * with the print and e-mail choices. Load must come first, because the rows start empty, and
 * Proceed last, because it gives them away.
 */
#include "CloseCounter.Controller.h"

#include "dmCounter.h"

#include <AppSession.h>
#include <AsciiText.h>
#include <MemDataSet.h>
#include <PosDialogs.h>
#include <ReportServiceInterface.h>
#include <UserAccessRight.h>
#include <UserAuthorization.h>

TCloseCounterController::TCloseCounterController(std::int64_t counterID, TCloseCounterServices services)
    : FCounterID(counterID), FServices(std::move(services)), FSummary(std::make_unique<TMemDataSet>()),
      FEmailAddress(TAppSession::TerminalEmail) {}

TCloseCounterController::~TCloseCounterController() = default;

void TCloseCounterController::Load() {
  FSummary = TdmCounter::GetClosingSummary(TAppSession::CashPaymentCode, FCounterID);
  FSummary->First();
}

bool TCloseCounterController::HasNegativeSales(const TRecord& row) {
  // A missing sales amount does not count as negative.
  return !row.IsNull("SALES_AMOUNT") && row.AsCurrency("SALES_AMOUNT") < Currency();
}

Currency TCloseCounterController::Difference(const TRecord& row) {
  // Positive means more was counted than expected: 95 counted against 100 expected gives -5.
  return row.AsCurrency("ACTUAL_AMT") - row.AsCurrency("Expected");
}

bool TCloseCounterController::CanProceed() const {
  for (int i = 0; i < FSummary->RecordCount(); ++i)
    if (HasNegativeSales(FSummary->Row(i))) return false;
  return true;
}

void TCloseCounterController::ToggleShowAmounts() {
  // Hiding needs no permission, but each showing checks the access right again, and a refusal
  // leaves the amounts hidden.
  if (FShowAmounts) FShowAmounts = false;
  else if (CheckAccessRight(RightId::ViewCounterReport)) FShowAmounts = true;
}

void TCloseCounterController::CashCount() {
  // A pending edit is stored first, because the search below moves through the rows.
  if (FSummary->State() != TDataSetState::Browse) FSummary->Post();
  const std::uint64_t before = FSummary->Bookmark();
  bool found = false;
  for (FSummary->First(); !FSummary->Eof(); FSummary->Next())
    if (SameTextAscii(FSummary->FieldByName("pm_code").AsString(), TAppSession::CashPaymentCode)) {
      found = true;
      break;
    }
  if (!found) {
    // The search ended past the last row, so the earlier position is restored; 0 means there was
    // none to return to.
    if (before) FSummary->GotoBookmark(before);
    PosMessageDlg("Default cash payment row not found.", mtWarning, mbOK);
    return;
  }
  Currency total;
  // With no window set, or when it returns false, the actual amount stays as it was and the cash
  // row remains current.
  if (!FCashCountWindow || !FCashCountWindow(total)) return;
  FSummary->Edit();
  FSummary->FieldByName("ACTUAL_AMT").SetAsCurrency(total);
  FSummary->Post();
}

void TCloseCounterController::OpenDrawer() {
  if (!CheckAccessRight(RightId::DirectOpenCashDrawer)) return;
  IReportService& reports = ReportService();
  reports.KickCashDrawer(reports.GetDefaultPrinter());
}

void TCloseCounterController::EditEmail() {
  // An empty address offers the terminal's own as the starting text.
  std::string value = FEmailAddress.empty() ? TAppSession::TerminalEmail : FEmailAddress;
  if (!FServices.InputQuery || !FServices.InputQuery("Enter Email", "Recipient", value)) return;
  FEmailAddress = value;
  // Entering an address ticks sending, and clearing it unticks it.
  FSendEmailTicked = !FEmailAddress.empty();
}

void TCloseCounterController::Proceed(bool printReport, TCloseCounterChoice& choice) {
  if (FSummary->State() != TDataSetState::Browse) FSummary->Post();
  choice.ClosingSummary = std::move(FSummary);
  // Moving the summary out leaves a null pointer, so an empty data set takes its place for the
  // methods that use it unchecked.
  FSummary = std::make_unique<TMemDataSet>();
  choice.PrintReport = printReport;
  // A ticked box alone is not enough: e-mail must also be available.
  choice.SendEmail = FServices.EmailAvailable && FSendEmailTicked;
  choice.EmailAddress = FEmailAddress;
}
