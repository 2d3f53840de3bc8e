#pragma once

#include <Currency.h>

#include <string>

// The texts of the summary shown after a paid sale.
struct TPaymentReceivedSummary {
  std::string InvoiceNo;  // "Invoice No: CS-0001"
  std::string Total;      // currency code and amount: "MYR 28.90"
  std::string Tender;
  std::string Change;     // the absolute amount, no currency: the service hands over -21.10 for 21.10 change
};

TPaymentReceivedSummary MakePaymentReceivedSummary(const std::string& AInvoiceNo, const std::string& ACurrency,
                                                   Currency ATotal, Currency ATender, Currency AChange);

// The print button's caption: with the checkout's print-last-receipt shortcut on a second line.
std::string PaymentReceivedPrintCaption(const std::string& APrintShortcut);
