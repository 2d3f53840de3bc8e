#pragma once

#include "GKashService.h"
#include "PaymentVoidHandler.h"

#include <Currency.h>

#include <cstdint>
#include <string>
#include <vector>

// One GKash payment to refund.
struct TGKashRefundPayment {
  std::string PaymentDocNo;  // the merchant reference the sale sent, refunded as the cart id
  std::string ReferenceNo;   // the reference GKash returned for the payment
  Currency Amount;           // what to refund, in the local currency
};

// Refunds GKash payments before local work that takes them back: in full for every GKash payment of
// a bill about to be voided (the void handler), or part of one payment for a refund document paid
// back with a GKash method. The payments are the bill's lines stored as taken through GKash,
// whatever their method names today. Reads only; every value is a bound parameter.
class TGKashBillRefund : public TPaymentVoidHandler {
public:
  explicit TGKashBillRefund(TGKashService service = TGKashService());

  bool Started() const override { return FStarted; }
  void PrepareVoid(std::int64_t salesId) override;
  // Prepares the refund of -amount (amount is negative) from the bill `docNo` to the method
  // `pmCode`; nothing when that method is no GKash method. The amount may not exceed what is left
  // of the bill's payment with that method after the refund documents already made for it.
  // `manual`: the refund was typed in without the original bill. Throws std::runtime_error with a
  // text for the user when the refund cannot go through GKash; database errors pass through.
  void PrepareRefund(const std::string& docNo, const std::string& pmCode, Currency amount, bool manual);
  // Sends the refunds in order and stops at the first one GKash does not confirm, throwing its error
  // and the advice to check GKash before retrying.
  void Execute() override;
  std::string ReconciliationWarning() const override;

  // The GKash reference of the prepared refund when exactly one is prepared, else "".
  std::string ReferenceNo() const;
  const std::vector<TGKashRefundPayment>& Payments() const { return FPayments; }

private:
  void Collect(std::int64_t salesId, const std::string& docNo, const std::string* pmCode, Currency requested);

  TGKashService FService;
  std::vector<TGKashRefundPayment> FPayments;
  bool FStarted = false;
};
