/*
 * Shows one stored payment and lets the user change its method and reference number. Load fills
 * the choices and the baseline texts, ChooseMethod prepares the replacement in FCurrentPayment,
 * and Save writes it and makes the saved texts the new baseline. FSalesPayment keeps the payment
 * as it was handed in, so amounts are always derived from it and OkMeansChanged can compare with
 * it. The functions in TdmPaymentDetails do the database work.
 */
#include "PaymentDetails.Controller.h"

#include <AppSession.h>
#include <AsciiText.h>
#include <DBTable.h>
#include <DbQuery.h>
#include <GeneralHelpers.h>
#include <HelperFunction.h>
#include <PosDialogs.h>
#include <StringFormatter.h>
#include <UserAccessRight.h>

#include <exception>
#include <stdexcept>

TPaymentDetailsController::TPaymentDetailsController(TPaymentDetailsServices AServices, TSalesPayment ASalesPayment,
                                                     bool AIsPosted, bool AIsAPI, std::int64_t ACounterID)
    : FServices(std::move(AServices)),
      FSalesPayment(std::move(ASalesPayment)),
      FIsPosted(AIsPosted),
      FIsAPI(AIsAPI),
      FCounterID(ACounterID) {}

std::string TPaymentDetailsController::DisplayedMethod() const {
  return FSalesPayment.Description.empty() ? FSalesPayment.PmCode : FSalesPayment.Description;
}

void TPaymentDetailsController::Load() {
  try {
    FServices.LoadMethods(FPaymentList);
  } catch (const std::exception& e) {
    // A failed load is reported but does not end the screen: the payment's own method is still
    // added below, so it can be displayed.
    PosMessageDlg(std::string("Error while fetching data:") + " " + e.what(), mtError, mbOK);
  }
  FComboItems.clear();
  bool listed = false;
  for (const TPaymentDetailsMethod& method : FPaymentList) {
    FComboItems.push_back(method.Name);
    listed = listed || SameTextAscii(method.Code, FSalesPayment.PmCode);
  }
  // The stored method can be absent from the list, for example when its currency has a rate other
  // than 1. Its text is then added so that the box can show it.
  if (!listed) FComboItems.push_back(DisplayedMethod());
  FComboText = DisplayedMethod();
  // Despite its name this holds the displayed text, not the method code; Save and CancelEdit
  // compare and restore by that text.
  FPrevCode = FComboText;
  FRefText = FSalesPayment.RefNo;
  ShowStored();
}

void TPaymentDetailsController::ShowStored() {
  FCurrentPayment = FSalesPayment;
  FMethodText = DisplayedMethod();
}

std::string TPaymentDetailsController::AmountText() const {
  return FormatCurrencyValue(FIsAPI ? FCurrentPayment.Amount : FCurrentPayment.ReceivedAmount);
}

bool TPaymentDetailsController::BeginEdit() {
  // Editing is allowed only while the counter session given for this payment is still the current
  // one.
  if (FCounterID != TAppSession::CounterID) {
    PosMessageDlg("Editing is not allowed for a new counter session.", mtWarning, mbOK);
    return false;
  }
  FEditing = true;
  return true;
}

void TPaymentDetailsController::ChooseMethod(const std::string& AText) {
  if (AText.empty()) return;
  FComboText = AText;
  // Checked before the list, so that returning to the stored method restores the full original
  // record and not one rebuilt from a few fields.
  if (SameTextAscii(AText, DisplayedMethod())) {
    ShowStored();
    return;
  }
  for (const TPaymentDetailsMethod& method : FPaymentList) {
    if (!SameTextAscii(method.Name, AText)) continue;
    // The same rate keeps the amount as received; another rate takes the local value.
    const Currency amount = FSalesPayment.Rate == method.Rate ? FSalesPayment.ReceivedAmount : FSalesPayment.KnockOff;
    // For example, 10.00 received at rate 4.50 with a local value of 45.00 becomes an amount of
    // 45.00 under a method with rate 1. Starting from an empty record keeps other details of the
    // old method out.
    FCurrentPayment = TSalesPayment();
    // The update finds its row by this key, so it must be carried over.
    FCurrentPayment.AutoKey = FSalesPayment.AutoKey;
    FCurrentPayment.PmCode = method.Code;
    FCurrentPayment.Amount = FCurrentPayment.ReceivedAmount = amount;
    FCurrentPayment.KnockOff = FSalesPayment.KnockOff;
    FCurrentPayment.Rate = method.Rate;
    return;
  }
}

void TPaymentDetailsController::CancelEdit() {
  // Goes back to the last saved method, which after a Save differs from the one first loaded.
  ChooseMethod(FPrevCode);
  FEditing = false;
}

void TPaymentDetailsController::Save(const std::string& ARefText, const std::string& AComboText) {
  const std::string refNo = TrimText(ARefText);
  // The comparison ignores ASCII case and outer spaces, so changing "ab12" to "AB12" alone counts
  // as no change and editing stays on.
  if (SameTextAscii(refNo, FRefText) && SameTextAscii(AComboText, FPrevCode)) {
    PosMessageDlg("No changes were made.", mtInformation, mbOK);
    return;
  }
  if (!FServices.CheckAccessRight(RightId::EditTransaction)) return;
  try {
    FServices.SavePayment(FCurrentPayment, refNo);
  } catch (const std::exception& e) {
    // Leaves before the baseline below is touched, so the screen remains in edit mode with its
    // earlier saved texts.
    throw std::runtime_error(std::string("Error:") + e.what());
  }
  FEditing = false;
  FRefText = refNo;
  FMethodText = AComboText;
  FComboText = AComboText;
  FPrevCode = AComboText;
}

// Compares with the payment as first handed in, not with the last save: changing the method,
// saving, then changing it back and saving again gives false.
bool TPaymentDetailsController::OkMeansChanged() const {
  return !(SameTextAscii(FRefText, FSalesPayment.RefNo) && SameTextAscii(FMethodText, DisplayedMethod()));
}

namespace TdmPaymentDetails {

void LoadMethods(std::vector<TPaymentDetailsMethod>& AMethods) {
  auto q = NewQuery();
  // The inner join and the rate condition leave out methods whose currency is missing or has a
  // rate other than 1. Default methods come first, and rows without a default flag last.
  q->SetSQL("SELECT M.CODE, M.DESCRIPTION, C.SELLINGRATE FROM " + TDBTable::POS_PMMETHOD + " M JOIN " +
            TDBTable::CURRENCY + " C ON C.CODE = M.CURRENCYCODE WHERE C.SELLINGRATE = 1 " +
            "ORDER BY M.ISDEFAULT DESC NULLS LAST");
  q->Open();
  for (; !q->Eof(); q->Next()) {
    TPaymentDetailsMethod method;
    method.Code = q->FieldByName("CODE").AsString();
    const std::string description = q->FieldByName("DESCRIPTION").AsString();
    method.Name = description.empty() ? method.Code : description;
    method.Rate = q->FieldByName("SELLINGRATE").AsCurrency();
    // Rows are appended; the list is not cleared first.
    AMethods.push_back(std::move(method));
  }
}

void SavePayment(const TSalesPayment& APayment, const std::string& ARefNo) {
  auto q = NewQuery();
  q->SetSQL("UPDATE " + TDBTable::SALES_PAYMENT +
            " SET PMCODE = :PMCODE, AMOUNT = :AMOUNT, RECEIVEDAMOUNT = :RECEIVEDAMOUNT, KNOCKOFF = :KNOCKOFF, "
            "RATE = :RATE, REFNO = :REFNO WHERE AUTOKEY = :AUTOKEY");
  q->ParamByName("PMCODE").SetString(APayment.PmCode);
  q->ParamByName("AMOUNT").SetCurrency(APayment.Amount);
  q->ParamByName("RECEIVEDAMOUNT").SetCurrency(APayment.ReceivedAmount);
  q->ParamByName("KNOCKOFF").SetCurrency(APayment.KnockOff);
  q->ParamByName("RATE").SetCurrency(APayment.Rate);
  // A blank reference is stored as NULL, not as an empty string.
  if (TrimText(ARefNo).empty()) q->ParamByName("REFNO").Clear();
  else q->ParamByName("REFNO").SetString(TrimText(ARefNo));
  q->ParamByName("AUTOKEY").SetInt64(APayment.AutoKey);
  q->ExecSQL();
}

}  // namespace TdmPaymentDetails
