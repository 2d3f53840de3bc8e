#pragma once

#include "PaymentProviderFactory.h"
#include "PaymentServices.h"
#include "ProceedPayment.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

// The payment operations the payment screens share.
class TPaymentService {
public:
  // True when the method is paid through a terminal or payment service provider.
  static bool IsTerminalPayment(const TPayment& payment,
                                const TPaymentProviderMakers& providers = BuiltInPaymentProviders());

  // Runs one terminal tender while the cashier watches the wait dialog (see RunTerminalTender):
  // the owner window is disabled meanwhile and gets back the enabled state it had. True exactly
  // when result.Status is tpsCompleted; `error` is the text to show otherwise. UI thread only.
  static bool ExecuteTerminalPayment(QWidget* owner, const TPayment& payment, Currency amount,
                                     TTerminalPaymentResult& result, std::string& error,
                                     const TPaymentProviderMakers& providers = BuiltInPaymentProviders());

  // The first method whose Code is the session's cash payment code, with Amount, ReceivedAmount and
  // AmountInMYR cleared; an empty record when none matches.
  static TPayment GetDefaultCashMethod(const std::vector<TPayment>& APaymentMethodList);

  // The smallest amount with two decimals whose local value (amount x rate to four decimals, then
  // to cents halves to even) reaches the local amount to cents. Exact on the money type. Throws
  // std::invalid_argument for a rate that is not positive.
  static Currency CalcForeignAmountCoveringLocal(Currency ALocalAmount, Currency ARate);

  // The change of a foreign-currency overpayment: with the no-change tick all of it is gain or loss,
  // else the part below the cash unit `AMinRounding` ("0.05"). Outstanding is the rest.
  static void CalcGainLossOutstanding(Currency ARawOutstanding, const std::string& AMinRounding, bool AHasForeign,
                                      bool ANoChangeChecked, Currency& AOutstanding, Currency& AGainLoss);

  // Asks whether to accept a payment below the net total; true when the cashier says Yes and the
  // right to accept it is granted (held or authorised by a supervisor).
  static bool ConfirmAcceptLessThanTotal();

  // Settles the change on the cash line, sets each line's knock-off, checks a short payment
  // (confirmed unless `AIsAuthorised`), drops empty lines and hands the lines to `AOnProceedPayment`.
  // False when a short payment was refused (the list keeps the change and knock-offs). An exception
  // from the callback propagates: nothing was saved then. Once the callback has returned the result
  // is true; the e-invoice request, the receipt, the received dialog and the pole display follow,
  // and their errors are shown, never raised, and never save the sale again.
  static bool FinalizeAndDispatchPayment(QWidget* AOwner, std::vector<TPayment>& APaymentUsedList, Currency ATotal,
                                         Currency ARounding, bool ANoChangeChecked, const TPayment& ADefaultCashMethod,
                                         const std::string& ADCurrency, const std::string& ASalesNo,
                                         const TProceedPaymentProc& AOnProceedPayment, bool AIsAuthorised,
                                         Currency& ATender, const TPaymentServices& AServices = PaymentServices());
};

// FinalizeAndDispatchPayment with its owner window bound, as the payment screens call it.
using TFinalizePaymentProc =
    std::function<bool(std::vector<TPayment>& ALines, Currency ATotal, Currency ARounding, bool ANoChange,
                       const TPayment& ADefaultCash, const std::string& ADCurrency, const std::string& ASalesNo,
                       const TProceedPaymentProc& AProceed, bool AIsAuthorised, Currency& ATender)>;
TFinalizePaymentProc FinalizePaymentOwnedBy(QWidget* AOwner);

// The gain or loss as the screens show it: "+ " for a gain (negative), "- " for a loss, the currency
// and the absolute amount; the outstanding amount with "- " when change is due.
std::string GainLossDisplayText(const std::string& ACurrency, Currency AGainLoss);
std::string OutstandingDisplayText(const std::string& ACurrency, Currency AOutstanding);

// Runs a screen's finishing action once at a time: false at once while one runs (a second press,
// Enter during the save). Errors it raises are shown in the error box. The in-progress flag is
// cleared on every way out, except when the action returned true and the screen closes, so that a
// late press can no longer run it.
bool RunProceedOnce(bool& AInProgress, const std::function<bool()>& AAction);

// A line's local value: amount x rate to two decimals, halves away from zero, exact.
Currency LocalAmountOf(Currency AAmount, Currency ARate);

// Money as the payment screens show it: " #,##0.00" (a leading blank, thousands grouped).
std::string FormatPaymentAmount(Currency AValue);
