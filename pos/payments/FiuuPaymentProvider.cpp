/*
 * Runs card, e-wallet and QR sales on the Fiuu terminal and answers status queries about them.
 * StartPayment records the transaction id and a running flag under a lock, then makes the terminal
 * call with the lock released, so a query from another thread gets a busy answer at once instead
 * of waiting for the sale. QueryPayment asks about the recorded id, and both methods turn the
 * terminal's reply into the common payment result.
 */
#include "FiuuPaymentProvider.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Compares without regard to case. The casts matter because std::toupper is undefined for negative
// char values.
bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// The terminal's own number for the payment, by payment type.
std::string TerminalDocNo(int pmType, const TFiuuTerminalResult& reply) {
  switch (pmType) {
    case 1: return reply.InvoiceNumber;
    case 2: return reply.WalletReferenceId;
    case 3: return reply.BillNumber;
    default: return {};
  }
}

}  // namespace

bool TFiuuPaymentProvider::Supports(const TPayment& payment) const {
  return payment.Provider == TPOSPaymentGatewayProvider::pgpFiuu && payment.PMType >= 1 && payment.PMType <= 3;
}

TTerminalPaymentResult TFiuuPaymentProvider::StartPayment(const TTerminalPaymentRequest& request,
                                                          const TEventPtr& cancellation,
                                                          const TEventPtr& completion) {
  // A caller's reference number doubles as the transaction id; a new id is made only when it is
  // empty.
  const std::string id = request.ReferenceNo.empty() ? FTerminal.NewTransactionId() : request.ReferenceNo;
  using TSale = bool (TFiuuTerminalService::*)(Currency, const std::string&, const TEventPtr&, const TEventPtr&,
                                              TFiuuTerminalResult&, std::string&) const;
  TSale sale = nullptr;
  switch (request.Payment.PMType) {
    case 1: sale = &TFiuuTerminalService::FiuuCardSale; break;
    case 2: sale = &TFiuuTerminalService::FiuuEWalletScanSale; break;
    case 3: sale = &TFiuuTerminalService::FiuuQRSale; break;
    default: break;
  }
  {
    // Id and flag change under one lock, so a query never sees the new id without the running
    // flag. An unsupported type leaves the flag alone, since no sale follows that would clear it.
    std::lock_guard guard(FTransactionLock);
    FPendingTransactionId = id;
    if (sale) FSaleRunning = true;
  }
  if (!sale) return TTerminalPaymentResult::Failed("Unsupported Fiuu payment type.");

  TFiuuTerminalResult reply;
  std::string error;
  bool approved = false;
  try {
    approved = (FTerminal.*sale)(request.Amount, id, cancellation, completion, reply, error);
  } catch (...) {
    // Without this reset an exception would leave every later query answering busy.
    std::lock_guard guard(FTransactionLock);
    FSaleRunning = false;
    throw;
  }
  {
    std::lock_guard guard(FTransactionLock);
    FSaleRunning = false;
  }

  TTerminalPaymentResult result;
  // Cancelled is tested first, so it wins even when the call also reported approval.
  result.Status = reply.Cancelled ? tpsCancelled : approved ? tpsCompleted : tpsFailed;
  result.TransactionCode = reply.TransactionCode;
  result.ResponseCode = reply.ResponseCode;
  result.ResponseText = reply.ManuallyCompleted ? PaymentCompletedManuallyText : reply.ResponseText;
  const std::string docNo = TerminalDocNo(request.Payment.PMType, reply);
  // The terminal's number is kept only for an approved sale that returned one. An approved wallet
  // sale with an empty WalletReferenceId keeps the transaction id instead, which a later void can
  // look up.
  result.PaymentDocNo = approved && !docNo.empty() ? docNo : id;
  result.TransactionId = reply.TransactionId;
  result.ReferenceNo = reply.RetrievalReferenceNo;
  result.QRId = reply.QRId;
  result.ErrorMessage = error;
  result.RawResponse = reply.RawOutput;
  return result;
}

TTerminalPaymentResult TFiuuPaymentProvider::QueryPayment(const TTerminalPaymentRequest& request) {
  std::string id;
  {
    std::lock_guard guard(FTransactionLock);
    if (FSaleRunning) {
      // Opening the port now would only fail busy; say what is going on instead.
      TTerminalPaymentResult busy;
      busy.ErrorMessage = FiuuTerminalBusyText;
      return busy;
    }
    // Copied under the lock, which is released before the inquiry so that the terminal exchange
    // does not hold it.
    id = FPendingTransactionId;
  }
  // Used when this object has not started a sale, for example after a restart of the program.
  if (id.empty()) id = request.ReferenceNo;

  TFiuuTerminalResult reply;
  std::string error;
  bool approved = FTerminal.FiuuInquiry(request.Amount, id, reply, error);
  const std::string replyId = Trim(reply.TransactionId);
  // An approval naming another transaction must not complete this payment, so it becomes a
  // failure. A reply with no id is accepted as the one asked about.
  if (approved && !replyId.empty() && !SameText(replyId, Trim(id))) {
    approved = false;
    error = FiuuIdMismatchText;
  }
  TTerminalPaymentResult result;
  if (approved) {
    result.Status = tpsCompleted;
    result.TransactionId = reply.TransactionId;
    result.ReferenceNo = reply.RetrievalReferenceNo;
    result.QRId = reply.QRId;
    const std::string docNo = TerminalDocNo(request.Payment.PMType, reply);
    result.PaymentDocNo = docNo.empty() ? id : docNo;
  } else {
    // Failed replaces the whole result, so the ids are set after it; the codes and raw reply below
    // are filled in for both outcomes.
    result = TTerminalPaymentResult::Failed(error);
    result.PaymentDocNo = id;
    result.TransactionId = id;
  }
  result.TransactionCode = reply.TransactionCode;
  result.ResponseCode = reply.ResponseCode;
  result.ResponseText = reply.ResponseText;
  result.RawResponse = reply.RawOutput;
  return result;
}

// Always answers with a failure and leaves the running sale untouched; the event passed to
// StartPayment is what reaches the terminal call.
TTerminalPaymentResult TFiuuPaymentProvider::CancelPayment(const TTerminalPaymentRequest&) {
  return TTerminalPaymentResult::Failed("Fiuu cancellation is handled by the active terminal request.");
}
