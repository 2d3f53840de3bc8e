/*
 * Holds the list of found bills and carries out the actions on the current one. Search copies the
 * query result into a memory dataset, and the actions read the current record's fields and hand
 * them to the injected services. Voiding is the one action that reads the list again: it runs its
 * checks, calls the service and repeats the last search.
 */
#include "Sys.SearchBill.Controller.h"

#include <AppSession.h>
#include <DbQuery.h>
#include <GeneralHelpers.h>
#include <ReportDataCopy.h>
#include <UserAccessRight.h>
#include <UserAuthorization.h>

#include <PosDialogs.h>

TSearchBillController::TSearchBillController(TSearchBillServices AServices) : FServices(std::move(AServices)) {}

void TSearchBillController::Search(const std::string& AText) {
  FText = TrimText(AText);
  if (FText.empty()) {
    FBills.Close();
    return;
  }
  // The rows are copied, so the query can be released when Search returns while the grid goes on
  // reading FBills.
  std::unique_ptr<TDbQuery> query = FServices.SearchSales(FText);
  CopyQueryToDataSet(*query, FBills, TMomentValues::Local);
}

bool TSearchBillController::HasSelectedRecord() const { return FBills.Active() && !FBills.IsEmpty(); }

std::uint32_t TSearchBillController::AmountColor(Currency AAmount) {
  return AAmount >= Currency() ? 0x036C78 : 0xFF2137;
}

bool TSearchBillController::View() {
  if (!HasSelectedRecord() || !CheckAccessRight(RightId::ViewTransaction)) return false;
  if (FServices.ViewTransaction)
    FServices.ViewTransaction(FBills.FieldByName("DOCNO").AsString(), FBills.FieldByName("DOCDATETIME").AsDateTime());
  return true;
}

void TSearchBillController::Print() {
  if (!HasSelectedRecord()) return;
  const std::string docNo = FBills.FieldByName("DOCNO").AsString();
  if (FServices.EnsureProcessed) FServices.EnsureProcessed(docNo);
  if (FServices.PrintReceipt) FServices.PrintReceipt(docNo);
}

bool TSearchBillController::Copy(TCopyPriceMode AMode) {
  if (!HasSelectedRecord()) return false;
  if (FServices.CopySale)
    FServices.CopySale(FBills.FieldByName("AUTOKEY").AsLargeInt(), AMode, FBills.FieldByName("CUSTID").AsString(),
                       FBills.FieldByName("PRICETAG").AsString(), FBills.FieldByName("PROMOTER").AsString());
  return true;
}

void TSearchBillController::Void() {
  if (!HasSelectedRecord()) return;
  if (!FBills.FieldByName("VOIDAT").IsNull()) {
    PosMessageDlg("This bill is already voided.", mtWarning, mbOK);
    return;
  }
  // With no counter open the id becomes -1, so a bill from session 12 fails the comparison below;
  // a bill without a session is refused by the null test.
  const std::int64_t counter = TAppSession::IsCounterOpen ? TAppSession::CounterID : -1;
  if (FBills.FieldByName("CTRLOGID").IsNull() || FBills.FieldByName("CTRLOGID").AsLargeInt() != counter) {
    PosMessageDlg("Void is not allowed for a new counter session.", mtWarning, mbOK);
    return;
  }
  if (!FBills.FieldByName("POSTEDAT").IsNull()) {
    PosMessageDlg("This sale has already been posted and cannot be voided.", mtWarning, mbOK);
    return;
  }
  // Read now because the search after the void replaces the records, and the key is needed again
  // to find the bill.
  const std::int64_t salesId = FBills.FieldByName("AUTOKEY").AsLargeInt();
  if (!CheckAccessRight(RightId::VoidBill)) return;
  std::string remark;
  if (!FServices.ConfirmVoid || !FServices.ConfirmVoid(remark)) return;
  bool providerWarned = false;
  if (!FServices.VoidBill(salesId, TrimText(remark), providerWarned)) return;
  if (!providerWarned) PosMessageDlg("Void bill successfully!", mtInformation, mbOK);
  // Uses the text kept from the last Search call, then Locate moves back to the bill just voided.
  Search(FText);
  FBills.Locate("AUTOKEY", {TFieldValue(salesId)});
}
