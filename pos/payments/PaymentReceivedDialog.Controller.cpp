/*
 * Builds the texts for the payment received dialog without touching any widget; amounts go through
 * FormatPaymentAmount, whose leading blank separates them from the currency code.
 */
#include "PaymentReceivedDialog.Controller.h"

#include "PaymentService.h"

TPaymentReceivedSummary MakePaymentReceivedSummary(const std::string& AInvoiceNo, const std::string& ACurrency,
                                                   Currency ATotal, Currency ATender, Currency AChange) {
  // Abs drops the sign, so a change of -21.10 reads 21.10.
  return {"Invoice No: " + AInvoiceNo, ACurrency + FormatPaymentAmount(ATotal), ACurrency + FormatPaymentAmount(ATender),
          FormatPaymentAmount(Abs(AChange))};
}

std::string PaymentReceivedPrintCaption(const std::string& APrintShortcut) {
  return APrintShortcut.empty() ? "Print Receipt" : "  Print Receipt\n" + APrintShortcut;
}
