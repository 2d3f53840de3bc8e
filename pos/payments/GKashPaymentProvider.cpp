/*
 * Takes a payment on the merchant's GKash terminal and follows it to its end. StartPayment sends
 * the request, then blocks and polls the status until the payment is reported paid or one of two
 * events, cancellation or completion, is set. QueryPayment asks once about the reference started
 * last, and CancelPayment withdraws the terminal's request. The service reports a failure as false
 * with a text, which becomes part of the result. The pending reference is shared between calls and
 * is kept under a lock.
 */
#include "GKashPaymentProvider.h"

#include <AppSession.h>

#include <cctype>
#include <ctime>
#include <stdexcept>
#include <thread>

namespace {

std::string Trimmed(std::string_view text) {
  // std::isspace is undefined for negative values other than EOF, so each byte goes through
  // unsigned char first.
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Compares the whole trimmed text without regard to case: " 88 - transferred " counts as paid,
// while "880" does not.
bool IsOneOf(const std::string& status, std::initializer_list<std::string_view> texts) {
  const std::string trimmed = Trimmed(status);
  for (std::string_view text : texts) {
    if (trimmed.size() != text.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < text.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(trimmed[i])) == std::tolower(static_cast<unsigned char>(text[i]));
    if (same) return true;
  }
  return false;
}

bool IsPaid(const std::string& status) { return IsOneOf(status, {"88", "88 - Transferred"}); }
bool IsPending(const std::string& status) { return IsOneOf(status, {"11", "11 - Pending"}); }

bool Signalled(const TEventPtr& event) { return event && event->IsSet(); }

// Accepts the same values, 1 to 3, that Supports admits.
int GKashPaymentType(std::int32_t pmType) {
  switch (pmType) {
    case 1: return 2;   // card
    case 2: return 0;   // e-wallet by scanning
    case 3: return 13;  // DuitNow QR
    default: throw std::invalid_argument("Unsupported Gkash payment type.");
  }
}

// Leaves the other fields alone, so references and raw answers gathered so far survive.
void CompletedManually(TTerminalPaymentResult& result) {
  result.Status = tpsCompleted;
  result.ResponseText = PaymentCompletedManuallyText;
}

}  // namespace

std::string GKashNewReference(std::chrono::system_clock::time_point now, std::int64_t terminalKey) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The remainder is printed with three digits, 7 ms as "007", so the time part of a reference
  // keeps its width.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
  char tail[48];
  std::snprintf(tail, sizeof tail, "%03lld-%lld", static_cast<long long>(millis), static_cast<long long>(terminalKey));
  return std::string(text) + tail;
}

std::string GKashNewReference() {
  return GKashNewReference(std::chrono::system_clock::now(), TAppSession::TerminalID);
}

TGKashPaymentProvider::TGKashPaymentProvider(TGKashService service, int pollRoundMs)
    : FService(std::move(service)), FPollRoundMs(pollRoundMs) {}

bool TGKashPaymentProvider::Supports(const TPayment& payment) const {
  return payment.Provider == TPOSPaymentGatewayProvider::pgpGKash && payment.PMType >= 1 && payment.PMType <= 3;
}

TTerminalPaymentResult TGKashPaymentProvider::StartPayment(const TTerminalPaymentRequest& request,
                                                           const TEventPtr& cancellation,
                                                           const TEventPtr& completion) {
  TTerminalPaymentResult result;
  const std::string reference = request.ReferenceNo.empty() ? GKashNewReference() : request.ReferenceNo;
  {
    // StartPayment blocks until the payment ends, so the lock lets QueryPayment read the reference
    // from another thread meanwhile.
    std::lock_guard lock(FReferenceLock);
    FPendingReferenceNo = reference;
  }
  result.PaymentDocNo = reference;
  result.TransactionId = reference;
  // Throws for an unsupported type before anything is sent to the terminal.
  const int paymentType = GKashPaymentType(request.Payment.PMType);

  TGKashTerminalResponse answer;
  std::string error;
  if (!FService.GKashRemotePay(request.Amount, reference, paymentType, answer, error)) {
    // The cashier may confirm by hand while the request is still running, and that outranks its
    // failure.
    if (Signalled(completion)) {
      CompletedManually(result);
      result.ReferenceNo = reference;
      return result;
    }
    // This replaces the whole result, so the reference has to be put in again.
    result = TTerminalPaymentResult::Failed(error);
    result.PaymentDocNo = reference;
    result.RawResponse = answer.RawResponse;
    return result;
  }
  result.Status = tpsPending;
  result.ResponseText = answer.Message;
  result.RawResponse = answer.RawResponse;
  // The status queries below use this reference, so an answer without one falls back to the
  // reference that was sent.
  result.ReferenceNo = answer.ReferenceNo.empty() ? reference : answer.ReferenceNo;
  if (Signalled(completion)) {
    CompletedManually(result);
    return result;
  }

  // Without a cancellation event the loop ends only through a paid status or a manual completion.
  while (!Signalled(cancellation)) {
    // At the default 80 ms a round, the 100 rounds put about 8 seconds between status queries,
    // while the completion event is still looked at in each round.
    for (int round = 0; round < 100; ++round) {
      if (Signalled(completion)) {
        CompletedManually(result);
        return result;
      }
      if (cancellation && cancellation->WaitFor(FPollRoundMs)) break;
      if (!cancellation) std::this_thread::sleep_for(std::chrono::milliseconds(FPollRoundMs));
    }
    if (Signalled(cancellation)) break;
    TGKashTerminalResponse status;
    // A failed or inconclusive query is asked again next time round.
    if (FService.GKashQueryPayment(request.Amount, result.ReferenceNo, status, error) && IsPaid(status.Status)) {
      result.Status = tpsCompleted;
      result.ResponseCode = status.Status;
      result.ResponseText = status.Description;
      result.TransactionId = status.TransactionId;
      if (!status.ReferenceNo.empty()) result.ReferenceNo = status.ReferenceNo;
      result.RawResponse += "\r\n" + status.RawResponse;
      return result;
    }
  }

  // The result of CancelPayment replaces this one, so the earlier raw answer is saved and put in
  // front of the new one.
  const std::string raw = result.RawResponse;
  result = CancelPayment(request);
  result.RawResponse = raw + "\r\n" + result.RawResponse;
  return result;
}

TTerminalPaymentResult TGKashPaymentProvider::QueryPayment(const TTerminalPaymentRequest& request) {
  std::string reference;
  {
    std::lock_guard lock(FReferenceLock);
    reference = FPendingReferenceNo;
  }
  // The payment started last wins over the reference in the request, which serves when this object
  // has started none.
  if (reference.empty()) reference = request.ReferenceNo;
  TGKashTerminalResponse answer;
  std::string error;
  if (!FService.GKashQueryPayment(request.Amount, reference, answer, error)) {
    TTerminalPaymentResult result = TTerminalPaymentResult::Failed(error);
    result.PaymentDocNo = reference;
    result.RawResponse = answer.RawResponse;
    return result;
  }
  TTerminalPaymentResult result;
  result.PaymentDocNo = reference;
  result.ResponseCode = answer.Status;
  result.ResponseText = answer.Description;
  result.TransactionId = answer.TransactionId;
  result.ReferenceNo = answer.ReferenceNo;
  result.RawResponse = answer.RawResponse;
  // A status that is neither paid nor pending counts as failed. A blank one does not get here,
  // because the service already rejects it.
  result.Status = IsPaid(answer.Status) ? tpsCompleted : IsPending(answer.Status) ? tpsPending : tpsFailed;
  return result;
}

// The request goes unused because the service cancels by terminal, not by reference. The text and
// raw answer are copied on failure too, as the service stores them before it judges them.
TTerminalPaymentResult TGKashPaymentProvider::CancelPayment(const TTerminalPaymentRequest&) {
  TTerminalPaymentResult result;
  TGKashTerminalResponse answer;
  std::string error;
  if (FService.GKashRemoteCancel(answer, error)) {
    result.Status = tpsCancelled;
  } else {
    result.Status = tpsFailed;
    result.ErrorMessage = error;
  }
  result.ResponseText = answer.Message;
  result.RawResponse = answer.RawResponse;
  return result;
}
