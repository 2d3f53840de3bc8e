/*
 * Settles a sale's tenders and runs what follows the save, together with the money arithmetic and
 * amount texts this needs. FinalizeAndDispatchPayment totals the lines in local currency, takes
 * change out of a cash line, sets the knock-offs and hands the list to the caller's callback,
 * which is the point of no return. The later steps come from the process-wide services, so
 * SetPaymentServices has to run first or they are skipped. Amounts are scaled whole numbers, with
 * intermediate products held in 128 bits.
 */
#include "PaymentService.h"

#include <AppSession.h>
#include <GeneralHelpers.h>
#include <PosDialogs.h>
#include <StringFormatter.h>
#include <UserAccessRight.h>
#include <UserAuthorization.h>

#include <exception>
#include <stdexcept>

namespace {

using Int128 = __int128;

// A local static is built on first use, so the setter and the reader share one object whatever the
// order of start-up. Setting new services replaces its contents in place.
TPaymentServices& ServicesSlot() {
  static TPaymentServices services;
  return services;
}

// a / b rounded to the nearest whole number; `halfEven` picks the tie rule (else away from zero).
Int128 DivideRounded(Int128 a, Int128 b, bool halfEven) {
  // With the divisor made positive, the sign of the result is that of `a` alone. It cannot be read
  // from `q`, which is 0 for -1 / 2. Ties: 5 / 2 gives 2 and 7 / 2 gives 4 with `halfEven`, while
  // 5 / 2 gives 3 without it.
  if (b < 0) { a = -a; b = -b; }
  Int128 q = a / b;
  Int128 r = a % b;
  const Int128 twice = (r < 0 ? -r : r) * 2;
  const int sign = a < 0 ? -1 : 1;
  if (twice > b || (twice == b && (!halfEven || (q % 2 != 0)))) q += sign;
  return q;
}

Int128 FloorDivide(Int128 a, Int128 b) {
  Int128 q = a / b;
  // C++ division truncates toward zero, so an inexact negative quotient is one too high: -7 / 2
  // gives -3 and becomes -4.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

constexpr std::int64_t RawPerCent = Currency::Scale / 100;

// Local value in cents of `cents` foreign cents at `rate`: to four decimals (nearest, halves to
// even), then to cents halves to even.
Int128 LocalCentsOf(Int128 cents, Currency rate) {
  // Cents times a four-decimal rate are millionths; dividing by 100 brings them to raw money
  // units. 10 cents at 0.25 give 250 raw, which is 2.5 cents and rounds to 2.
  const Int128 raw = DivideRounded(cents * rate.Raw(), 100, true);
  return DivideRounded(raw, RawPerCent, true);
}

}  // namespace

const TPaymentServices& PaymentServices() { return ServicesSlot(); }
void SetPaymentServices(TPaymentServices AServices) { ServicesSlot() = std::move(AServices); }

Currency LocalAmountOf(Currency AAmount, Currency ARate) {
  const Int128 product = Int128(AAmount.Raw()) * ARate.Raw();  // units of 1e-8
  // One rounding straight to cents, unlike LocalCentsOf: 0.10 at 0.25 is 2.5 cents and becomes
  // 0.03 here, but 0.02 there.
  const Int128 cents = DivideRounded(product, Int128(Currency::Scale) * RawPerCent, false);
  return Currency::FromRaw(std::int64_t(cents * RawPerCent));
}

std::string FormatPaymentAmount(Currency AValue) { return " " + FormatCurrencyValue(AValue); }

std::string GainLossDisplayText(const std::string& ACurrency, Currency AGainLoss) {
  // The sign is turned round, as a negative value is a gain: -0.03 reads "+ MYR 0.03".
  return (AGainLoss < Currency() ? "+ " : "- ") + ACurrency + FormatPaymentAmount(Abs(AGainLoss));
}

std::string OutstandingDisplayText(const std::string& ACurrency, Currency AOutstanding) {
  return (AOutstanding < Currency() ? "- " : "") + ACurrency + FormatPaymentAmount(Abs(AOutstanding));
}

bool RunProceedOnce(bool& AInProgress, const std::function<bool()>& AAction) {
  if (AInProgress) return false;
  AInProgress = true;
  bool closing = false;
  // The guard holds references, so on leaving it sees the final value of `closing`. The flag stays
  // set while the error box below is open, which keeps a second press out during that time too.
  struct TClearGuard {
    bool& InProgress;
    const bool& Closing;
    ~TClearGuard() {
      if (!Closing) InProgress = false;
    }
  } guard{AInProgress, closing};
  try {
    closing = AAction();
  } catch (const std::exception& e) {
    PosMessageDlg(e.what(), mtError, mbOK);
  }
  return closing;
}

TFinalizePaymentProc FinalizePaymentOwnedBy(QWidget* AOwner) {
  // No services are passed on, so each call uses those installed at that moment. The window is
  // held as a plain pointer and must outlive the calls.
  return [AOwner](std::vector<TPayment>& lines, Currency total, Currency rounding, bool noChange, const TPayment& cash,
                  const std::string& dCurrency, const std::string& salesNo, const TProceedPaymentProc& proceed,
                  bool authorised, Currency& tender) {
    return TPaymentService::FinalizeAndDispatchPayment(AOwner, lines, total, rounding, noChange, cash, dCurrency,
                                                       salesNo, proceed, authorised, tender);
  };
}

TPayment TPaymentService::GetDefaultCashMethod(const std::vector<TPayment>& APaymentMethodList) {
  for (const TPayment& method : APaymentMethodList) {
    if (method.Code != TAppSession::CashPaymentCode) continue;
    TPayment cash = method;
    // The copy starts from zero so that it can be added to a sale as a new line and take only the
    // change.
    cash.Amount = cash.ReceivedAmount = cash.AmountInMYR = Currency();
    return cash;
  }
  return TPayment();
}

Currency TPaymentService::CalcForeignAmountCoveringLocal(Currency ALocalAmount, Currency ARate) {
  if (ARate <= Currency()) throw std::invalid_argument("The exchange rate must be greater than zero.");
  const Int128 target = DivideRounded(ALocalAmount.Raw(), RawPerCent, true);
  // The floor is a first guess that the loops correct by whole cents. For 10.00 at 4.45 it is 224,
  // worth 9.97, so 225 is taken. For 0.03 at 0.25 it is 12, but 11 cents give 2.75, which also
  // rounds to 3, so the result is 0.11. A rate of zero would divide by zero here.
  Int128 cents = FloorDivide(Int128(ALocalAmount.Raw()) * 100, ARate.Raw());
  while (LocalCentsOf(cents, ARate) < target) ++cents;
  // Below a rate of about 0.5 the rounding of the local value lets a cent less reach it as well.
  while (LocalCentsOf(cents - 1, ARate) >= target) --cents;
  return Currency::FromRaw(std::int64_t(cents * RawPerCent));
}

void TPaymentService::CalcGainLossOutstanding(Currency ARawOutstanding, const std::string& AMinRounding,
                                              bool AHasForeign, bool ANoChangeChecked, Currency& AOutstanding,
                                              Currency& AGainLoss) {
  AGainLoss = Currency();
  if (AHasForeign && ARawOutstanding < Currency()) {
    AGainLoss = ANoChangeChecked ? ARawOutstanding : CurrencyMod(ARawOutstanding, Currency::Parse(AMinRounding));
  }
  // The two results always add up to the raw outstanding. With -21.13 and the no-change tick, the
  // gain or loss is -21.13 and nothing is outstanding; without a foreign line the whole amount
  // stays outstanding.
  AOutstanding = ARawOutstanding - AGainLoss;
}

bool TPaymentService::ConfirmAcceptLessThanTotal() {
  // The right is checked only after a Yes.
  return PosMessageDlg("Do you want to proceed with an amount paid less than the net total?", mtConfirmation,
                       mbYes | mbNo) == mrYes &&
         CheckAccessRight(RightId::AcceptPaymentLessThanNetTotal);
}

bool TPaymentService::FinalizeAndDispatchPayment(QWidget* AOwner, std::vector<TPayment>& APaymentUsedList,
                                                 Currency ATotal, Currency ARounding, bool ANoChangeChecked,
                                                 const TPayment& ADefaultCashMethod, const std::string& ADCurrency,
                                                 const std::string& ASalesNo,
                                                 const TProceedPaymentProc& AOnProceedPayment, bool AIsAuthorised,
                                                 Currency& ATender, const TPaymentServices& AServices) {
  ATender = Currency();
  Currency shortfall;

  int cashIndex = -1;
  for (std::size_t i = 0; i < APaymentUsedList.size(); ++i) {
    if (APaymentUsedList[i].PMType == 0 && APaymentUsedList[i].Currency == ADCurrency) {
      cashIndex = int(i);
      break;
    }
  }

  Currency remaining = ATotal;
  // Negative means overpaid. The value is kept from before the change is settled, as the tender
  // and the displayed change are worked out from it later.
  for (const TPayment& line : APaymentUsedList) remaining -= line.AmountInMYR;

  // The change is paid out of the local cash line, one being added when the sale has none.
  if (!ANoChangeChecked && remaining < Currency()) {
    if (cashIndex < 0) {
      APaymentUsedList.push_back(ADefaultCashMethod);
      cashIndex = int(APaymentUsedList.size()) - 1;
    }
    TPayment& cash = APaymentUsedList[std::size_t(cashIndex)];
    // A record without a code is no usable cash method, so no change is booked on it.
    if (!cash.Code.empty()) {
      // For a total of 28.90 and 50.00 in cash, `remaining` is -21.10 and the line drops to 28.90.
      // A line just added for a foreign tender starts at zero and becomes -21.10.
      cash.AmountInMYR += remaining;
      cash.Amount = CalcForeignAmountCoveringLocal(cash.AmountInMYR, cash.Rate);
    }
  }

  Currency received;
  for (TPayment& line : APaymentUsedList) {
    line.KnockOff = line.AmountInMYR;
    received += line.AmountInMYR;
  }

  // Comparing in cents keeps a fraction of a cent from counting as short: 9.9960 against 10.00
  // passes.
  if (RoundToCentsHalfEven(received) < RoundToCentsHalfEven(ATotal)) {
    if (!AIsAuthorised && !ConfirmAcceptLessThanTotal()) return false;
    shortfall = ATotal - received;
  }

  // Empty lines go; an overpayment not paid out as change comes off the last foreign line.
  for (std::size_t i = APaymentUsedList.size(); i-- > 0;) {
    TPayment& line = APaymentUsedList[i];
    // Going backwards, an erase moves only lines already visited. The first line stays even when
    // it is zero, so this loop cannot empty the list.
    if (i > 0 && line.AmountInMYR.IsZero()) {
      APaymentUsedList.erase(APaymentUsedList.begin() + std::ptrdiff_t(i));
    } else if (received > ATotal && line.Rate != Currency(1)) {
      // Only the knock-off shrinks; the line keeps its tendered value. With a total of 28.90 and
      // 44.57 received, it becomes 28.90. Setting `received` to the total stops a second foreign
      // line from being reduced as well.
      line.KnockOff -= received - ATotal;
      received = ATotal;
    }
  }
  if (APaymentUsedList.empty()) APaymentUsedList.push_back(ADefaultCashMethod);

  // In the cash example this is 28.90 + 21.10 = 50.00, the amount handed over and not the reduced
  // line.
  ATender = ANoChangeChecked ? ATotal : ATotal - remaining;

  if (AOnProceedPayment) AOnProceedPayment(APaymentUsedList, shortfall, ARounding, ATender);

  // The sale is saved: nothing below may raise or lead to saving it again.
  try {
    const std::string docNo = TAppSession::LastDocNo;
    if (AServices.EnsureEInvoiceProcessed) AServices.EnsureEInvoiceProcessed(docNo);
    if (TAppSession::AutoPrintReceipt && AServices.PrintSaleReceipt) {
      // Caught here so that a failed print still lets the received dialog and the pole display
      // follow.
      try {
        AServices.PrintSaleReceipt(docNo);
      } catch (const std::exception& e) {
        PosMessageDlg(e.what(), mtWarning, mbOK);
      }
    }
    if (TAppSession::ChangeScreen && AServices.ShowPaymentReceived) {
      const bool shortPaid = !shortfall.IsZero();
      const Currency shownTotal = shortPaid ? ATotal - shortfall : ATotal;
      // When short, `remaining` is positive and would otherwise appear as change. For 20.00 paid
      // on 28.90, the dialog gets total 20.00, tender 20.00 and change zero.
      const Currency change = (shortPaid || ANoChangeChecked) ? Currency() : remaining;
      AServices.ShowPaymentReceived(AOwner, ASalesNo, ADCurrency, shownTotal, ATender, change);
    }
    if (AServices.PoleShowThankYou) AServices.PoleShowThankYou();
  } catch (const std::exception& e) {
    if (AServices.ShowError) AServices.ShowError(e.what());
    else PosMessageDlg(e.what(), mtError, mbOK);
  }
  return true;
}
