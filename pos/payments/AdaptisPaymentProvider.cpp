/*
 * Turns payment requests into terminal service calls and the terminal's replies into payment
 * results. Start, query and cancel take the transaction lock, make one service call and pass the
 * reply through Mapped; the service's bool is not used, because the reply's fields decide the
 * status. StartPayment remembers its invoice number so that a later QueryPayment asks about the
 * same sale.
 */
#include "AdaptisPaymentProvider.h"

#include <GeneralHelpers.h>

namespace {

// The payment result of a terminal result; a cancel outranks a pending status, and a "00" without
// a reference is no completion.
TTerminalPaymentResult Mapped(const TAdaptisTerminalResult& reply, const std::string& error) {
  TTerminalPaymentResult result;
  result.TransactionCode = reply.CommandId;
  result.ResponseCode = reply.StatusCode;
  result.ResponseText = reply.ResponseText;
  result.TransactionId = reply.TransactionReferenceNo;
  // The retrieval reference is preferred; the terminal's invoice number only fills in when the
  // reply had none.
  result.ReferenceNo = !reply.RetrievalReferenceNo.empty() ? reply.RetrievalReferenceNo : reply.TerminalInvoiceNo;
  result.QRId = reply.TransactionReferenceNo;
  result.RawResponse = reply.RawOutput;
  result.ErrorMessage = error;
  result.Status = reply.Cancelled                   ? tpsCancelled
                  : reply.IsPending()               ? tpsPending
                  : reply.HasCompletedTransaction() ? tpsCompleted
                                                    : tpsFailed;
  return result;
}

}  // namespace

bool TAdaptisPaymentProvider::Supports(const TPayment& payment) const {
  // The range has to match the cases of StartPayment's switch.
  return payment.Provider == TPOSPaymentGatewayProvider::pgpAdaptis && payment.PMType >= 1 && payment.PMType <= 3;
}

TTerminalPaymentResult TAdaptisPaymentProvider::StartPayment(const TTerminalPaymentRequest& request,
                                                             const TEventPtr& cancellation, const TEventPtr&) {
  const std::string reference = TrimText(request.ReferenceNo);
  const std::string ecr = reference.empty() ? FTerminal.NewAdaptisECRInvoiceNo() : reference;
  std::lock_guard guard(FTransactionLock);
  // Stored before the sale and kept after it whatever the outcome, so a sale that timed out can
  // still be queried under the number the terminal was given.
  FPendingECRInvoiceNo = ecr;
  TAdaptisTerminalResult reply;
  std::string error;
  switch (request.Payment.PMType) {
    case 1:
    case 2: FTerminal.AdaptisCardSale(request.Amount, ecr, cancellation, reply, error); break;
    case 3: FTerminal.AdaptisDuitNowSale(request.Amount, ecr, cancellation, reply, error); break;
    default: return TTerminalPaymentResult::Failed("Unsupported Adaptis payment type.");
  }
  TTerminalPaymentResult result = Mapped(reply, error);
  result.PaymentDocNo = ecr;
  return result;
}

TTerminalPaymentResult TAdaptisPaymentProvider::QueryPayment(const TTerminalPaymentRequest& request) {
  std::lock_guard guard(FTransactionLock);
  // The number of this object's last sale wins even when the request names another: after a sale
  // under A1001, a request for A1000 still asks about A1001.
  const std::string ecr = !FPendingECRInvoiceNo.empty() ? FPendingECRInvoiceNo : request.ReferenceNo;
  TAdaptisTerminalResult reply;
  std::string error;
  if (request.Payment.PMType == 1)
    FTerminal.AdaptisReprint(request.Amount, ecr, reply, error);
  else
    FTerminal.AdaptisCheckStatus(request.Amount, ecr, reply, error);
  TTerminalPaymentResult result = Mapped(reply, error);
  result.PaymentDocNo = ecr;
  return result;
}

TTerminalPaymentResult TAdaptisPaymentProvider::CancelPayment(const TTerminalPaymentRequest&) {
  std::lock_guard guard(FTransactionLock);
  TAdaptisTerminalResult reply;
  std::string error;
  FTerminal.AdaptisCancel(reply, error);
  return Mapped(reply, error);
}
