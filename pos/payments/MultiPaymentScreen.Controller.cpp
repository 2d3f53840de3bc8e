/*
 * Keeps the payment lines of one sale and derives the rounding, total, outstanding amount and gain
 * or loss from them. Opening, editing or deleting a line changes FCompletedPayments, after which
 * Recalculate picks the cash unit and total and passes on to UpdateOutstanding. The returned
 * TAction tells the view whether to rebuild its rows, close with OK or leave the lines as they
 * are. CompletePayment gives a copy of the lines to the finalizing service, so the list survives a
 * refused save.
 */
#include "MultiPaymentScreen.Controller.h"

#include "PaymentService.h"
#include "SinglePaymentScreen.Controller.h"

#include <AppSession.h>
#include <GeneralHelpers.h>
#include <PosDialogs.h>
#include <UserAccessRight.h>


namespace {

// Text that does not parse gives the fallback instead of an exception, so a bad unit cannot stop
// the recalculation.
Currency UnitValue(const std::string& unit, Currency fallback) {
  Currency value;
  return Currency::TryParse(unit, value) ? value : fallback;
}

}  // namespace

TMultiPaymentScreenController::TMultiPaymentScreenController(TMultiPaymentServices AServices, std::string ASalesNo,
                                                             Currency ASubTotal)
    : FServices(std::move(AServices)), FSalesNo(std::move(ASalesNo)), FSubTotal(ASubTotal) {
  FDCurrency = TAppSession::CurrencyCode;
  // The list has to be filled before the default cash method is picked from it. Without the
  // service the list stays empty and the screen offers no methods.
  if (FServices.PaymentMethods) FPaymentMethodList = FServices.PaymentMethods();
  FDefaultCashMethod = TPaymentService::GetDefaultCashMethod(FPaymentMethodList);
  // Makes the figures valid before the view first reads them; this also sends the total to the
  // pole display.
  Recalculate();
}

TMultiPaymentScreenController::TAction TMultiPaymentScreenController::MethodClicked(const std::string& ACode) {
  for (const TPayment& method : FPaymentMethodList) {
    if (method.Code != ACode) continue;
    // The first line may be opened even when nothing is outstanding, so a sale with a zero total
    // can still get a method. Later lines need a positive outstanding amount.
    if (FCompletedPayments.empty() || FOutstanding > Currency()) return OpenLine(method, -1);
    PosMessageDlg("The amount paid already covers the total. No additional payment method is required.",
                  mtInformation, mbOK);
    return TAction::None;
  }
  return TAction::None;
}

TMultiPaymentScreenController::TAction TMultiPaymentScreenController::EditLine(int AIndex) {
  if (AIndex < 0 || AIndex >= int(FCompletedPayments.size())) return TAction::None;
  // A missing authorisation service counts as a refusal.
  if (!FServices.RequestAuthorization || !FServices.RequestAuthorization(RightId::EditCompletedPayment)) {
    return TAction::None;
  }
  // The charge at the terminal is voided before the line is edited, so that the edit cannot charge
  // the customer a second time; a voided line that is then not re-entered goes.
  const TPayment line = FCompletedPayments[std::size_t(AIndex)];
  const bool voided = FServices.IsTerminalPayment && FServices.IsTerminalPayment(line);
  if (voided && !VoidIfTerminal(line)) return TAction::None;
  const TAction action = OpenLine(line, AIndex);
  if (action == TAction::None && voided) {
    FCompletedPayments.erase(FCompletedPayments.begin() + AIndex);
    Recalculate();
    return TAction::LinesChanged;
  }
  return action;
}

TMultiPaymentScreenController::TAction TMultiPaymentScreenController::DeleteLine(int AIndex) {
  if (AIndex < 0 || AIndex >= int(FCompletedPayments.size())) return TAction::None;
  if (!FServices.RequestAuthorization || !FServices.RequestAuthorization(RightId::DeleteCompletedPayment)) {
    return TAction::None;
  }
  const TPayment& line = FCompletedPayments[std::size_t(AIndex)];
  // The void has to succeed before the erase: the line is the only record here of the charge at
  // the terminal. Lines not paid at a terminal skip the void.
  if (FServices.IsTerminalPayment && FServices.IsTerminalPayment(line) && !VoidIfTerminal(line)) return TAction::None;
  FCompletedPayments.erase(FCompletedPayments.begin() + AIndex);
  Recalculate();
  return TAction::LinesChanged;
}

// Does not check that the line was paid at a terminal; callers test that first. A missing service
// is treated like a failed void and shows the general message.
bool TMultiPaymentScreenController::VoidIfTerminal(const TPayment& ALine) {
  std::string error;
  if (FServices.VoidTerminalLine && FServices.VoidTerminalLine(ALine, error)) return true;
  PosMessageDlg(error.empty() ? "Unable to void the payment." : error, mtError, mbOK);
  return false;
}

TMultiPaymentScreenController::TAction TMultiPaymentScreenController::OpenLine(const TPayment& AMethod, int AEditIndex) {
  // The new line is offered what the other lines leave of the sub total, before rounding. The
  // edited line is not deducted, so its own share is free again: with 100.00 and lines of 30.00
  // and 50.00, editing the second offers 70.00.
  Currency subTotal = FSubTotal;
  for (std::size_t i = 0; i < FCompletedPayments.size(); ++i) {
    if (int(i) != AEditIndex) subTotal -= FCompletedPayments[i].AmountInMYR;
  }
  const TPaymentLineResult result = FServices.OpenLine(FSalesNo, AMethod, subTotal, AEditIndex >= 0, OnProceedPayment);
  if (!result.Ok) return TAction::None;
  // The whole sale is already saved at this point, so the lines are left as they are and the view
  // only has to close.
  if (result.DirectProceed) return TAction::CloseOk;

  // The line as its row shows it: the amount to two decimals, its local value from that.
  TPayment line = result.Line;
  line.Amount = line.ReceivedAmount = Currency::Parse(line.Amount.ToString(2));
  // Must follow the rounding above, otherwise the local value could differ from the one the
  // visible amount gives.
  line.AmountInMYR = LocalAmountOf(line.Amount, line.Rate);
  if (AEditIndex >= 0) FCompletedPayments[std::size_t(AEditIndex)] = line;
  else FCompletedPayments.push_back(line);
  Recalculate();
  return TAction::LinesChanged;
}

// The tick affects only the outstanding amount and gain or loss, so the cash unit and total are
// not worked out again. UpdateOutstanding clears the tick if it is not allowed.
void TMultiPaymentScreenController::SetNoChange(bool AChecked) {
  FNoChange = AChecked;
  UpdateOutstanding();
}

void TMultiPaymentScreenController::Recalculate() {
  // The smallest cash unit among the lines; five cents while there is none.
  if (FCompletedPayments.empty()) {
    FMinRounding = "0.05";
  } else {
    // Starts above both possible units, so the first line replaces it. After that a unit wins only
    // when it is not larger: lines with units 0.05, 0.01, 0.05 end at 0.01.
    FMinRounding = "1";
    for (const TPayment& line : FCompletedPayments) {
      const std::string unit = line.Rounding == 1 ? "0.05" : "0.01";
      if (UnitValue(unit, Currency::Parse("0.05")) <= UnitValue(FMinRounding, Currency(1))) FMinRounding = unit;
    }
  }
  // The rounding is signed and added to the sub total: 10.02 that rounds to 10.00 gives -0.02 and
  // a total of 10.00.
  FRounding = RoundToCashUnit(FSubTotal, FMinRounding) - FSubTotal;
  FTotal = FSubTotal + FRounding;
  UpdateOutstanding();
}

void TMultiPaymentScreenController::UpdateOutstanding() {
  Currency paid;
  bool foreign = false;
  for (const TPayment& line : FCompletedPayments) {
    paid += line.AmountInMYR;
    foreign = foreign || line.Currency != FDCurrency;
  }
  const Currency raw = FTotal - paid;
  // Keeping the change is offered only when a line in another currency is present and the lines
  // exceed the total, such as 52.00 paid on 50.00. The tick is dropped as soon as that no longer
  // holds, and before the calculation below reads it.
  FNoChangeEnabled = foreign && raw < Currency();
  if (!FNoChangeEnabled) FNoChange = false;
  TPaymentService::CalcGainLossOutstanding(raw, FMinRounding, foreign, FNoChange, FOutstanding, FGainLoss);
  if (FServices.PoleShowTotal) FServices.PoleShowTotal(FDCurrency, FTotal);
}

std::string TMultiPaymentScreenController::GainLossText() const { return GainLossDisplayText(FDCurrency, FGainLoss); }

std::string TMultiPaymentScreenController::OutstandingText() const { return OutstandingDisplayText(FDCurrency, FOutstanding); }

bool TMultiPaymentScreenController::CompletePayment() {
  return RunProceedOnce(FProceedInProgress, [this] {
    if (!TAppSession::SaveZeroAmountCashSale && FTotal.IsZero()) {
      PosMessageDlg("Zero amount cash sales are not allowed.", mtWarning, mbOK);
      return false;
    }
    // Stops only an empty list with something left to pay. A zero total that passed the check
    // above needs no line, and a list with lines goes on to the service.
    if (FCompletedPayments.empty() && !FOutstanding.IsZero()) {
      PosMessageDlg("Payment incomplete", mtError, mbOK);
      return false;
    }
    // The service settles change on a copy: a refused or failed save leaves the lines as entered.
    std::vector<TPayment> lines = FCompletedPayments;
    return FServices.FinalizeAndDispatch(lines, FTotal, FRounding, FNoChange, FDefaultCashMethod, FDCurrency, FSalesNo,
                                         OnProceedPayment, false, FTender);
  });
}

bool TMultiPaymentScreenController::CanClose(bool AWithOk) const {
  if (AWithOk || FCompletedPayments.empty()) return true;
  PosMessageDlg(PaymentAlreadyCompletedText, mtWarning, mbOK);
  return false;
}
