#pragma once

#include "PaymentProvider.h"
#include "PaymentService.h"
#include "ProceedPayment.h"

#include <Currency.h>
#include <POSModels.h>

#include <functional>
#include <string>
#include <vector>

enum class TSinglePaymentMode { spmEmbedded = 0, spmStandalone = 1 };

// What the single payment screen asks of the outside. The view fills the members that need the
// window (the terminal tender's owner, the reference dialog); tests put in fakes.
struct TSinglePaymentServices {
  std::function<std::vector<TPayment>()> PaymentMethods;
  std::function<bool(const TPayment& AMethod)> IsTerminalPayment;
  std::function<bool(const TPayment& AMethod, Currency AAmount, TTerminalPaymentResult& AResult, std::string& AError)>
      ExecuteTerminalPayment;
  std::function<bool()> ConfirmAcceptLessThanTotal;
  // The reference dialog preset with `APreset`; false when it was not confirmed.
  std::function<bool(const std::string& AMethodName, const std::string& APreset, std::string& ARefNo)> AskReference;
  TFinalizePaymentProc FinalizeAndDispatch;  // the payment service with the window as owner
  std::function<void(const std::string& ACurrency, Currency ATotal)> PoleShowTotal;
};

// The payment of a sale, or of one line of a split payment, with one payment method: the amount
// typed in the method's currency, its local value, the outstanding amount and any foreign gain or
// loss; Proceed runs the method's terminal tender, asks a reference where the method demands one and,
// when this screen finishes the payment itself, hands it to the payment service.
//
// Once a terminal tender has completed the amount is fixed, the terminal is never charged again,
// and the screen can only be left through Proceed. Messages go through PosMessageDlg.
class TSinglePaymentScreenController {
public:
  TSinglePaymentScreenController(TSinglePaymentServices AServices, std::string ASalesNo, Currency ASubTotal,
                                 TPayment APayment, TSinglePaymentMode AMode);

  TProceedPaymentProc OnProceedPayment;

  // When the screen is shown: the pole display shows the total when this screen finishes the payment.
  void Shown();

  // Whether a key typed into the amount field is kept, and as what ("," becomes ".").
  static bool AcceptAmountKey(char AKey, const std::string& AText, char& AKept);
  // Cleans the text typed into the amount field, recomputes and returns the text to show.
  std::string SetAmountText(const std::string& AText);
  // The amount back to its preset.
  void ResetAmount() { SetAmountText(FPresetText); }
  void SetNoChange(bool AChecked);

  // Proceed, from the button, the pad or Enter. True: close the screen with OK.
  bool Proceed();
  // Whether the screen may close now; a refusal shows the warning. `AWithOk`: closing after Proceed.
  bool CanClose(bool AWithOk) const;

  // --- What the view shows ---
  const std::string& PaymentName() const { return FPaymentName; }
  const TPayment& Payment() const { return FPayment; }
  std::string RoundingCaption() const { return "Rounding (" + FMinRounding + ")"; }
  Currency SubTotal() const { return FSubTotal; }
  Currency Rounding() const { return FRounding; }
  Currency Total() const { return FTotal; }
  const std::string& DCurrency() const { return FDCurrency; }
  const std::string& AmountText() const { return FAmountText; }
  Currency LocalAmount() const { return FLocalAmount; }
  bool NoChangeEnabled() const { return FNoChangeEnabled; }
  bool NoChangeChecked() const { return FNoChange; }
  bool GainLossVisible() const { return !FGainLoss.IsZero(); }
  std::string GainLossText() const;
  std::string OutstandingText() const;
  Currency Outstanding() const { return FOutstanding; }
  bool AmountEditable() const { return !FCompletedTerminal; }
  bool DirectProceed() const { return FDirectProceed; }
  const TPayment& CompletedPayment() const { return FCompletedPayment; }
  Currency Tender() const { return FTender; }

private:
  bool DoProceed();
  bool RunTerminalTender(Currency ALocal);
  void UpdateAmounts();
  std::string CleanAmountText(const std::string& AText) const;

  TSinglePaymentServices FServices;
  std::string FSalesNo;
  Currency FSubTotal;
  TPayment FPayment;
  TSinglePaymentMode FMode;
  TPayment FDefaultCashMethod;
  std::string FDCurrency;
  std::string FMinRounding;
  std::string FPaymentName;
  Currency FRounding, FTotal, FTender, FOutstanding, FGainLoss, FLocalAmount;
  std::string FPresetText, FAmountText;
  bool FNoChange = false;
  bool FNoChangeEnabled = false;
  TPayment FCompletedPayment;
  bool FCompletedTerminal = false;
  bool FDirectProceed = false;
  bool FProceedInProgress = false;
};

// The warning shown when a screen with a completed payment is asked to close.
inline constexpr const char* PaymentAlreadyCompletedText =
    "A payment has already been completed for this sale. Please complete the payment or contact a supervisor for "
    "assistance.";
