#pragma once

#include "PaymentVoidService.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The e-invoice service's answer for a bill about to be voided.
struct TEInvoiceVoidCheck {
  bool Allowed = false;           // false: the sale has a valid e-invoice request and must stay
  std::function<void()> Complete;  // run inside the void's transaction; empty when nothing to do
};

// What voiding a paid bill needs of the outside, filled at start-up and replaced in tests.
struct TPaymentVoidServices {
  // Whether the e-invoice service allows voiding the sale; throws when its status cannot be read.
  // Required: without it every void is refused.
  std::function<TEInvoiceVoidCheck(std::int64_t salesId)> CheckEInvoiceVoid;
  // Tells the e-invoice service that its count of unsent requests may have changed.
  std::function<void()> NotifyEInvoiceChanged;
  // The provider steps of one attempt; the built-in handlers when empty.
  std::function<std::unique_ptr<TPaymentVoidService>()> NewVoidService;
  // Marks the sale void by the signed-in user with the remark; the dmShare update when empty.
  std::function<void(std::int64_t salesId, const std::string& remark)> VoidSaleLocally;
  // The busy window while the providers are called; none when empty.
  std::function<void(const std::string& text)> ShowBusy;
  std::function<void()> CloseBusy;
};

// The services the program's callers pass to RunBillVoid, set once at start-up. Until then they are
// empty, and a void is refused for want of the e-invoice check.
const TPaymentVoidServices& PaymentVoidServices();
void SetPaymentVoidServices(TPaymentVoidServices services);

// Where the void was asked for; it words the error after a failed local void.
enum class TBillVoidCaller { TransactionList, BillSearch };

// Voids a paid bill after the user confirmed it with the remark, in the order the provider steps
// rely on: the e-invoice check, the provider voids outside any transaction, the user's Abort/OK
// when a provider failed, then the local void and the e-invoice completion in one transaction of
// the shared connection. Every failure is shown through the message boxes; returns true when the
// bill was voided locally.
bool RunBillVoid(std::int64_t salesId, const std::string& remark, TBillVoidCaller caller,
                 const TPaymentVoidServices& services);
