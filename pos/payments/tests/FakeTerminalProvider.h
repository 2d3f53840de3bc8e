/*
 * Stands in for a payment terminal so that a test can decide the outcome of a start, query or
 * cancel by assigning a function object. A call is counted in an atomic before its script runs, so
 * a test thread can watch progress while a worker is still inside the call. The scripts and the
 * confirmation flag are read without a lock, so set them before a worker can reach them.
 */
#pragma once

#include "PaymentProvider.h"

#include <atomic>
#include <functional>
#include <mutex>

// A provider whose calls the test scripts; the calls run on the runner's real worker threads.
class TFakeTerminalProvider : public ITerminalPaymentProvider {
public:
  using TStart = std::function<TTerminalPaymentResult(const TEventPtr& cancel, const TEventPtr& completion)>;
  using TCall = std::function<TTerminalPaymentResult()>;

  TFakeTerminalProvider(std::string name, TPOSPaymentGatewayProvider code) : FName(std::move(name)), FCode(code) {}

  std::string ProviderName() const override { return FName; }
  bool Supports(const TPayment& payment) const override {
    return payment.Provider == FCode && payment.PMType >= 1 && payment.PMType <= 3;
  }
  bool RequiresCashierConfirmation() const override { return Confirmation; }
  TTerminalPaymentResult StartPayment(const TTerminalPaymentRequest& request, const TEventPtr& cancel,
                                      const TEventPtr& completion) override {
    ++Starts;
    {
      // The lock is released before the script runs, so a start that blocks in its script does not
      // hold up a query.
      std::lock_guard guard(FLock);
      FPendingReference = "REF-" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
    }
    return OnStart ? OnStart(cancel, completion) : TTerminalPaymentResult{};
  }
  TTerminalPaymentResult QueryPayment(const TTerminalPaymentRequest&) override {
    ++Queries;
    // An unscripted query reports a pending payment under the reference of the latest start, or an
    // empty one before the first.
    if (OnQuery) return OnQuery();
    TTerminalPaymentResult r;
    r.Status = tpsPending;
    std::lock_guard guard(FLock);
    r.PaymentDocNo = FPendingReference;
    return r;
  }
  TTerminalPaymentResult CancelPayment(const TTerminalPaymentRequest&) override {
    ++Cancels;
    return OnCancel ? OnCancel() : TTerminalPaymentResult::Failed("cancel not scripted");
  }

  bool Confirmation = false;
  TStart OnStart;
  TCall OnQuery;
  TCall OnCancel;
  std::atomic<int> Starts{0};
  std::atomic<int> Queries{0};
  std::atomic<int> Cancels{0};

private:
  const std::string FName;
  const TPOSPaymentGatewayProvider FCode;
  std::mutex FLock;
  std::string FPendingReference;
};

inline TTerminalPaymentResult ResultWith(TTerminalPaymentStatus status, std::string error = {}) {
  TTerminalPaymentResult r;
  r.Status = status;
  r.ErrorMessage = std::move(error);
  return r;
}

inline TPayment CardMethod(TPOSPaymentGatewayProvider provider, int pmType = 1) {
  TPayment p;
  p.Code = "CARD";
  p.PMType = pmType;
  p.Provider = provider;
  return p;
}
