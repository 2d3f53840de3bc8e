/*
 * Voids a payment line by switching on its provider and making that provider's one call, all
 * inside a single try. The provider's result object is local and dropped, so the caller gets only
 * the success flag and AError, which is cleared on entry and also takes the text of a thrown
 * std::exception.
 */
#include "TerminalLineVoid.h"

#include "AdaptisTerminalService.h"
#include "FiuuBillVoid.h"
#include "GKashService.h"

#include <exception>

bool VoidTerminalLine(const TPayment& ALine, std::string& AError) {
  AError.clear();
  try {
    switch (ALine.Provider) {
      case TPOSPaymentGatewayProvider::pgpFiuu: {
        const TFiuuTerminalService terminal;
        TFiuuVoidPayment payment;
        payment.Amount = ALine.AmountInMYR;
        payment.PaymentDocNo = ALine.PaymentDocNo;
        payment.PaymentType = ALine.PMType;
        // Must run before the void, because the two invoice numbers passed to FiuuVoid are read
        // from this same payment object.
        ResolveFiuuVoidNumber(terminal, payment);
        TFiuuTerminalResult result;
        return terminal.FiuuVoid(payment.InvoiceNumber, payment.ExtendedInvoiceNumber, result, AError);
      }
      case TPOSPaymentGatewayProvider::pgpGKash: {
        TGKashTerminalResponse response;
        return TGKashService().GKashRefund(ALine.AmountInMYR, ALine.PaymentDocNo, response, AError);
      }
      case TPOSPaymentGatewayProvider::pgpAdaptis: {
        TAdaptisTerminalResult result;
        return TAdaptisTerminalService().AdaptisVoid(ALine.AmountInMYR, ALine.PaymentDocNo, result, AError);
      }
      default:
        AError = "Unsupported or unconfigured terminal payment provider.";
        return false;
    }
  } catch (const std::exception& e) {
    AError = e.what();
    return false;
  }
}
