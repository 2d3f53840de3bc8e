#pragma once

#include <cstdint>
#include <string>

// One payment provider's part in voiding a paid bill: the payments taken through that provider are
// voided (or refunded) there before the bill is voided locally. A handler serves one void attempt.
class TPaymentVoidHandler {
public:
  virtual ~TPaymentVoidHandler() = default;

  // False in a new handler; true from the moment Execute has passed its guards, whatever happened
  // afterwards. Never reset.
  virtual bool Started() const = 0;
  // Forgets what an earlier call collected, then reads and checks the bill's payments of this
  // provider (salesId: AUTOKEY of SALES). Throws, with a message meant for the user, when the bill
  // cannot be voided through the provider. A bill without such payments is no error.
  virtual void PrepareVoid(std::int64_t salesId) = 0;
  // Nothing when nothing was collected. Throws when already started or when the shared database
  // connection is inside a transaction; then marks itself started and voids each collected payment
  // at the provider, throwing on the first failure with the provider's name and error.
  virtual void Execute() = 0;
  // The sentence telling the user the provider may have voided the payment and the bill must be
  // reconciled before retrying.
  virtual std::string ReconciliationWarning() const = 0;
};
