#pragma once

#include "PaymentProvider.h"
#include "PaymentService.h"
#include "ProceedPayment.h"

#include <Currency.h>
#include <POSModels.h>

#include <functional>
#include <string>
#include <vector>

// What the single payment screen, opened for one line, gave back.
struct TPaymentLineResult {
  bool Ok = false;             // closed with OK
  bool DirectProceed = false;  // it finished and saved the whole payment itself
  TPayment Line;               // the completed line when Ok and not DirectProceed
};

// What the split payment screen asks of the outside; the view fills the members that need the window.
struct TMultiPaymentServices {
  std::function<std::vector<TPayment>()> PaymentMethods;
  std::function<bool(const TPayment& AMethod)> IsTerminalPayment;
  // Opens the single payment screen embedded for one line: `AMethod` is the method or, when editing,
  // the line (then the amount is preset to its Amount).
  std::function<TPaymentLineResult(const std::string& ASalesNo, const TPayment& AMethod, Currency ASubTotal, bool AEditing,
                                   const TProceedPaymentProc& AProceed)>
      OpenLine;
  // The supervisor's authorisation for a right, asked even when the cashier holds it.
  std::function<bool(const std::string& ARightId)> RequestAuthorization;
  // Voids one line paid at a terminal, under the busy window; false and the provider's text on failure.
  std::function<bool(const TPayment& ALine, std::string& AError)> VoidTerminalLine;
  TFinalizePaymentProc FinalizeAndDispatch;  // the payment service with the window as owner
  std::function<void(const std::string& ACurrency, Currency ATotal)> PoleShowTotal;
};

// A sale paid with one or more methods: each method opens a line in the single payment screen; lines
// can be edited and deleted with a supervisor's authorisation, and Complete Payment hands them to the
// payment service. A line paid at a terminal is voided at its provider before it is deleted or
// replaced, and stays when the void fails. While a line exists the screen cannot be left but through
// Complete Payment. Messages go through PosMessageDlg.
class TMultiPaymentScreenController {
public:
  TMultiPaymentScreenController(TMultiPaymentServices AServices, std::string ASalesNo, Currency ASubTotal);

  TProceedPaymentProc OnProceedPayment;

  enum class TAction { None, LinesChanged, CloseOk };

  void Shown() { Recalculate(); }
  // A method button, its logo or its shortcut.
  TAction MethodClicked(const std::string& ACode);
  TAction EditLine(int AIndex);
  TAction DeleteLine(int AIndex);
  void SetNoChange(bool AChecked);
  // True: close the screen with OK.
  bool CompletePayment();
  bool CanClose(bool AWithOk) const;

  // --- What the view shows ---
  const std::vector<TPayment>& Methods() const { return FPaymentMethodList; }
  const std::vector<TPayment>& Lines() const { return FCompletedPayments; }
  std::string RoundingCaption() const { return "Rounding (" + FMinRounding + ")"; }
  const std::string& MinRounding() const { return FMinRounding; }
  Currency SubTotal() const { return FSubTotal; }
  Currency Rounding() const { return FRounding; }
  Currency Total() const { return FTotal; }
  Currency Outstanding() const { return FOutstanding; }
  const std::string& DCurrency() const { return FDCurrency; }
  bool NoChangeEnabled() const { return FNoChangeEnabled; }
  bool NoChangeChecked() const { return FNoChange; }
  bool GainLossVisible() const { return !FGainLoss.IsZero(); }
  std::string GainLossText() const;
  std::string OutstandingText() const;
  bool CancelEnabled() const { return FCompletedPayments.empty(); }

private:
  TAction OpenLine(const TPayment& AMethod, int AEditIndex);
  bool VoidIfTerminal(const TPayment& ALine);
  void Recalculate();
  void UpdateOutstanding();

  TMultiPaymentServices FServices;
  std::string FSalesNo;
  Currency FSubTotal, FRounding, FTotal, FOutstanding, FGainLoss, FTender;
  std::string FMinRounding = "0.05";
  std::string FDCurrency;
  std::vector<TPayment> FPaymentMethodList;
  TPayment FDefaultCashMethod;
  std::vector<TPayment> FCompletedPayments;
  bool FNoChange = false;
  bool FNoChangeEnabled = false;
  bool FProceedInProgress = false;
};
