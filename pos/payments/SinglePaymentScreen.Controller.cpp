/*
 * Holds the amounts and decisions of paying with one method, without touching widgets. The
 * constructor derives rounding, total and a preset amount; each later change of text or of the
 * no-change choice goes through UpdateAmounts, which keeps local amount, outstanding and gain or
 * loss in step. Proceed then checks, charges the terminal, asks for a reference and either
 * finalises the payment or leaves it for the caller to fetch. A completed terminal tender is
 * remembered, so a later Proceed resumes after the charge.
 */
#include "SinglePaymentScreen.Controller.h"

#include "PaymentService.h"

#include <AppSession.h>
#include <GeneralHelpers.h>
#include <PosDialogs.h>
#include <StringFormatter.h>

#include <cctype>

namespace {

// Rounding 1 selects the five-cent unit; other values work to the cent.
std::string UnitOfMethod(const TPayment& method) { return method.Rounding == 1 ? "0.05" : "0.01"; }

// Amounts longer than this are cut: they would not fit the money type.
constexpr std::size_t MaxAmountDigits = 13;

}  // namespace

TSinglePaymentScreenController::TSinglePaymentScreenController(TSinglePaymentServices AServices, std::string ASalesNo,
                                                               Currency ASubTotal, TPayment APayment,
                                                               TSinglePaymentMode AMode)
    : FServices(std::move(AServices)),
      FSalesNo(std::move(ASalesNo)),
      FSubTotal(ASubTotal),
      FPayment(std::move(APayment)),
      FMode(AMode) {
  // An embedded screen also finishes the payment itself when multiple payment types are switched
  // off.
  FDirectProceed = FMode == TSinglePaymentMode::spmStandalone || !TAppSession::MultiPaymentType;
  FDCurrency = TAppSession::CurrencyCode;
  if (FDirectProceed && FServices.PaymentMethods) {
    FDefaultCashMethod = TPaymentService::GetDefaultCashMethod(FServices.PaymentMethods());
  }
  FPaymentName = FPayment.Name.empty() ? FPayment.Code : FPayment.Name;
  FMinRounding = UnitOfMethod(FPayment);
  // Rounding is the signed difference: if 10.02 rounds to 10.00, it is -0.02 and the total is
  // 10.00.
  FRounding = RoundToCashUnit(FSubTotal, FMinRounding) - FSubTotal;
  FTotal = FSubTotal + FRounding;
  const Currency preset =
      RoundToCashUnit(TPaymentService::CalcForeignAmountCoveringLocal(FTotal, FPayment.Rate), FMinRounding);
  FPresetText = CleanAmountText(FormatPaymentAmount(preset));
  SetAmountText(FPresetText);
}

void TSinglePaymentScreenController::Shown() {
  if (FDirectProceed && FServices.PoleShowTotal) FServices.PoleShowTotal(FDCurrency, FTotal);
}

bool TSinglePaymentScreenController::AcceptAmountKey(char AKey, const std::string& AText, char& AKept) {
  AKept = AKey;
  if (std::isdigit(static_cast<unsigned char>(AKey)) || AKey == '\b') return true;
  if (AKey != ',' && AKey != '.') return false;
  AKept = '.';
  return AText.find('.') == std::string::npos;
}

// With implicit cents the digits are read as cents and typed points are ignored: "5" gives "0.05",
// "1250" gives "12.50". Cleaning "12.50" again gives the same text, so presets and already cleaned
// text can pass through repeatedly. Otherwise the first point is kept and counts towards the
// length limit; text without digits becomes "0".
std::string TSinglePaymentScreenController::CleanAmountText(const std::string& AText) const {
  const bool implicitCents = TAppSession::ImplicitCurrencyDecimal == 2;
  std::string digits;
  bool point = false;
  for (char c : AText) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      if (digits.size() < MaxAmountDigits) digits += c;
    } else if (c == '.' && !implicitCents && !point) {
      digits += c;
      point = true;
    }
  }
  if (implicitCents) {
    if (digits.empty()) digits = "0";
    return (Currency::Parse(digits) / Currency(100)).ToString(2);
  }
  return digits.empty() || digits == "." ? "0" : digits;
}

std::string TSinglePaymentScreenController::SetAmountText(const std::string& AText) {
  FAmountText = CleanAmountText(AText);
  UpdateAmounts();
  return FAmountText;
}

void TSinglePaymentScreenController::SetNoChange(bool AChecked) {
  FNoChange = AChecked;
  UpdateAmounts();
}

void TSinglePaymentScreenController::UpdateAmounts() {
  FLocalAmount = LocalAmountOf(ParseCurrencyDef(FAmountText), FPayment.Rate);
  // Negative means overpaid: a total of 10.00 against 12.00 local gives -2.00.
  const Currency raw = FTotal - FLocalAmount;
  const bool foreign = FPayment.CurrencyCode != "----";
  FNoChangeEnabled = foreign && FMode == TSinglePaymentMode::spmStandalone && raw < Currency();
  // A tick made for an earlier overpayment must not survive once the amount no longer allows it.
  if (!FNoChangeEnabled) FNoChange = false;
  TPaymentService::CalcGainLossOutstanding(raw, FMinRounding, foreign, FNoChange, FOutstanding, FGainLoss);
}

std::string TSinglePaymentScreenController::GainLossText() const { return GainLossDisplayText(FDCurrency, FGainLoss); }

std::string TSinglePaymentScreenController::OutstandingText() const { return OutstandingDisplayText(FDCurrency, FOutstanding); }

bool TSinglePaymentScreenController::Proceed() {
  return RunProceedOnce(FProceedInProgress, [this] { return DoProceed(); });
}

// The refusals that need no charge come first, because a terminal tender cannot be undone here. If
// the reference or the finalising step fails after the charge, the screen stays open and the next
// Proceed repeats those steps without charging again.
bool TSinglePaymentScreenController::DoProceed() {
  if (!TAppSession::SaveZeroAmountCashSale && FTotal.IsZero()) {
    PosMessageDlg("Zero amount cash sales are not allowed.", mtWarning, mbOK);
    return false;
  }
  const Currency paid = ParseCurrencyDef(FAmountText);
  const Currency local = LocalAmountOf(paid, FPayment.Rate);
  FPayment.Amount = FPayment.ReceivedAmount = paid;
  FPayment.AmountInMYR = FPayment.KnockOff = local;

  bool authorised = false;
  // Both sides are compared in whole cents, so 9.998 against 10.00 is not short. A line of a split
  // payment may be smaller than the total and is not questioned.
  if (FDirectProceed && RoundToCentsHalfEven(local) < RoundToCentsHalfEven(FTotal)) {
    if (!FServices.ConfirmAcceptLessThanTotal || !FServices.ConfirmAcceptLessThanTotal()) return false;
    authorised = true;
  }

  // Zero and negative amounts do not go to the terminal.
  if (!FCompletedTerminal && local > Currency() && FServices.IsTerminalPayment &&
      FServices.IsTerminalPayment(FPayment)) {
    if (!RunTerminalTender(local)) return false;
  }

  // After a terminal tender the dialog appears even if a reference is present, with that reference
  // as its preset; otherwise it appears just for a blank one.
  if (FPayment.MustFillRef && (FCompletedTerminal || TrimText(FPayment.RefNo).empty())) {
    std::string refNo;
    if (!FServices.AskReference || !FServices.AskReference(FPaymentName, FPayment.RefNo, refNo)) return false;
    FPayment.RefNo = refNo;
  }

  if (!FDirectProceed) {
    FCompletedPayment = FPayment;
    return true;
  }
  UpdateAmounts();
  FRounding = FTotal - FSubTotal;
  std::vector<TPayment> lines{FPayment};
  if (!FServices.FinalizeAndDispatch(lines, FTotal, FRounding, FNoChange, FDefaultCashMethod, FDCurrency, FSalesNo,
                                     OnProceedPayment, authorised, FTender)) {
    return false;
  }
  // Read back from the list handed to the finalising step, so changes made to the line there are
  // kept.
  FCompletedPayment = lines.front();
  return true;
}

bool TSinglePaymentScreenController::RunTerminalTender(Currency ALocal) {
  TTerminalPaymentResult result;
  std::string error;
  if (!FServices.ExecuteTerminalPayment(FPayment, ALocal, result, error)) {
    // A cancelled tender returns without a message; other failures are shown. Either way the
    // payment is unchanged and can be tried again.
    if (result.Status == tpsCancelled) return false;
    std::string text = "Unable to process " + FPaymentName + " terminal sale.\n" + error;
    if (!result.ResponseCode.empty()) text += "\nResponse code: " + result.ResponseCode;
    PosMessageDlg(text, mtError, mbOK);
    return false;
  }
  FPayment.PaymentDocNo = result.PaymentDocNo;
  // The terminal's reference number is preferred, then its transaction id; with neither, the
  // existing reference stays.
  if (!result.ReferenceNo.empty()) FPayment.RefNo = result.ReferenceNo;
  else if (!result.TransactionId.empty()) FPayment.RefNo = result.TransactionId;
  // From here on the amount field is locked and CanClose refuses to leave without OK.
  FCompletedTerminal = true;
  return true;
}

bool TSinglePaymentScreenController::CanClose(bool AWithOk) const {
  if (AWithOk || !FCompletedTerminal) return true;
  PosMessageDlg(PaymentAlreadyCompletedText, mtWarning, mbOK);
  return false;
}
