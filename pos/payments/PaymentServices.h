#pragma once

#include <Currency.h>

#include <functional>
#include <string>

class QWidget;

// What finishing a paid sale asks of the subsystems above the payments: the e-invoice request
// service, the report service, the payment received dialog and the pole display. Start-up fills the
// process-wide instance (SetPaymentServices); tests put in fakes. A member left empty is skipped.
struct TPaymentServices {
  // Gives the saved sale its e-invoice request; never raises.
  std::function<void(const std::string& ADocNo)> EnsureEInvoiceProcessed;
  // Prints the sale's receipt (copies and drawer kick as its methods ask); raises on failure.
  std::function<void(const std::string& ADocNo)> PrintSaleReceipt;
  // Shows the payment received dialog modally over `AOwner`.
  std::function<void(QWidget* AOwner, const std::string& ASalesNo, const std::string& ACurrency, Currency ATotal,
                     Currency ATender, Currency AChange)>
      ShowPaymentReceived;
  std::function<void(const std::string& ACurrency, Currency ATotal)> PoleShowTotal;
  std::function<void()> PoleShowThankYou;
  // Shows an error that ended an action in the application's error box.
  std::function<void(const std::string& AMessage)> ShowError;
};

// The process-wide services; empty members until start-up fills them.
const TPaymentServices& PaymentServices();
void SetPaymentServices(TPaymentServices AServices);
