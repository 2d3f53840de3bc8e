#pragma once

#include "ProcessRefund.Save.h"

#include <functional>
#include <memory>
#include <string>

class TGKashBillRefund;

// What a refund press needs of the outside, filled by the window and replaced in tests.
struct TProcessRefundServices {
  // The GKash refund of one press; the built-in GKash service when empty.
  std::function<std::unique_ptr<TGKashBillRefund>()> NewGKashRefund;
  // The busy window while GKash is called and the refund written; none when empty.
  std::function<void(const std::string& text)> ShowBusy;
  std::function<void()> CloseBusy;
  // The confirmation of a saved refund: number, method description, total refund. The refund
  // window shows its confirmation dialog when empty.
  std::function<void(const std::string& docNo, const std::string& method, Currency total)> ShowConfirmation;
  // Prints the receipt of a document (the report service); the confirmation's Print Receipt.
  std::function<void(const std::string& docNo)> PrintReceipt;
};

// One press of the refund button after CheckRefund passed: the GKash refund first when the money
// goes back to a GKash method (its reference lands in entry.ReferNo), then the refund written in one
// transaction of the shared connection, the number made the session's last, and the confirmation.
// Every failure is shown as an error box, with the GKash reconciliation advice once GKash started;
// an open transaction is rolled back. Returns true once the refund is committed.
bool RunRefund(const TRefundBill& bill, const TProcessRefundController& refund, TRefundEntry& entry,
               const std::vector<TRefundSourcePayment>& sourcePayments, const TProcessRefundServices& services);
