#include "TerminalTender.h"

#include <GeneralHelpers.h>
#include <PosDialogs.h>

#include <exception>
#include <thread>

namespace {

// The request and the provider of one tender, held by the UI thread and by every worker it starts.
struct TTender {
  TTerminalPaymentProviderPtr Provider;
  TTerminalPaymentRequest Request;
};
using TTenderPtr = std::shared_ptr<const TTender>;

// One provider call on a worker thread of its own. The worker writes Result, Raised and Exception
// and then sets Done; the UI thread reads them only after it has seen Done set.
struct TCall {
  TEventPtr Done = MakeManualResetEvent();
  TTerminalPaymentResult Result;
  bool Raised = false;
  std::string Exception;

  bool Finished() const { return Done->IsSet(); }
  bool Completed() const { return !Raised && Result.Status == tpsCompleted; }
  std::string Error() const { return Raised ? Exception : Result.ErrorMessage; }
};
using TCallPtr = std::shared_ptr<TCall>;

using TProviderOp = std::function<TTerminalPaymentResult(ITerminalPaymentProvider&, const TTerminalPaymentRequest&)>;

TCallPtr StartCall(const TTenderPtr& tender, TProviderOp op) {
  TCallPtr call = std::make_shared<TCall>();
  std::thread([tender, call, op = std::move(op)] {
    try {
      call->Result = op(*tender->Provider, tender->Request);
    } catch (const std::exception& e) {
      call->Raised = true;
      call->Exception = e.what();
    } catch (...) {
      call->Raised = true;
      call->Exception = "Unknown error";
    }
    call->Done->Set();
  }).detach();
  return call;
}

TCallPtr StartQuery(const TTenderPtr& tender) {
  return StartCall(tender, [](ITerminalPaymentProvider& p, const TTerminalPaymentRequest& r) { return p.QueryPayment(r); });
}

TCallPtr StartCancel(const TTenderPtr& tender) {
  return StartCall(tender, [](ITerminalPaymentProvider& p, const TTerminalPaymentRequest& r) { return p.CancelPayment(r); });
}

// The UI thread's only kind of wait: short, on an event, and marked so that a worker asking for a
// message box meanwhile is caught instead of hanging.
void WaitBriefly(const TEventPtr& event) {
  TUiThreadWait marker;
  event->WaitFor(50);
}

void WaitPumping(const TTerminalTenderServices& services, const TCall& call) {
  while (!call.Finished()) {
    services.ProcessMessages();
    WaitBriefly(call.Done);
  }
}

// What the dialog shows after a status query that did not find the payment paid.
std::string QueryMessage(const TCall& query, bool success) {
  std::string message = TrimText(query.Exception);
  if (success || !message.empty()) return message;
  const TTerminalPaymentResult& r = query.Result;
  message = TrimText(r.ResponseCode);
  const std::string text = TrimText(r.ResponseText);
  if (!text.empty()) message += (message.empty() ? "" : " - ") + text;
  const std::string error = TrimText(r.ErrorMessage);
  if (!error.empty() && message.find(error) == std::string::npos)
    message += (message.empty() ? "" : "\n") + error;
  return message;
}

std::string UnableToCancelText(const std::string& providerName, const std::string& providerError) {
  std::string text = "Unable to cancel the pending " + providerName + " payment.";
  if (!providerError.empty()) text += "\n" + providerError;
  return text;
}

}  // namespace

bool RunTerminalTender(const TTerminalTenderServices& services, const TPayment& payment, Currency amount,
                       TTerminalPaymentResult& result, std::string& error) {
  result = {};
  error.clear();
  TTerminalPaymentProviderPtr provider = services.CreateProvider(payment);
  if (!provider) {
    result = TTerminalPaymentResult::Failed(UnsupportedTerminalProviderText);
    error = UnsupportedTerminalProviderText;
    return false;
  }
  const TTenderPtr tender = std::make_shared<TTender>(TTender{provider, {payment, amount, ""}});
  const bool confirmationMode = provider->RequiresCashierConfirmation();
  const std::string name = provider->ProviderName();

  std::unique_ptr<ITerminalPaymentWaitDialog> dialog = services.CreateDialog();
  dialog->SetConfirmationMode(name);
  const TEventPtr cancelEvent = dialog->CancelEvent();
  const TEventPtr proceedEvent = dialog->ProceedEvent();
  const TEventPtr queryEvent = dialog->QueryEvent();
  const TCallPtr start = StartCall(tender, [cancelEvent, proceedEvent](ITerminalPaymentProvider& p,
                                                                       const TTerminalPaymentRequest& r) {
    return p.StartPayment(r, cancelEvent, proceedEvent);
  });
  dialog->ShowIfHidden();

  TCallPtr query;               // the status query running, if any
  TCallPtr lastQuery;           // the last one that finished
  bool lastQuerySucceeded = false;
  TCallPtr cancel;              // confirmation mode only
  bool manualResolution = false;
  bool cancelBeforeManualResolution = false;
  for (;;) {
    services.ProcessMessages();
    dialog->ShowIfHidden();
    if (!query && !cancel && queryEvent->IsSet()) query = StartQuery(tender);
    if (query && query->Finished()) {
      lastQuery = query;
      query.reset();
      lastQuerySucceeded = lastQuery->Completed();
      const bool answered = lastQuery->Raised || lastQuery->Result.Status != tpsUnknown;
      dialog->CompleteStatusQuery(lastQuerySucceeded, QueryMessage(*lastQuery, lastQuerySucceeded), answered);
    }
    if (confirmationMode && !cancel && cancelEvent->IsSet()) cancel = StartCancel(tender);

    if (query && start->Finished()) {
      WaitBriefly(query->Done);
    } else if (cancel) {
      // The cancel decides, even while the start is still running.
      if (cancel->Finished()) break;
      WaitBriefly(cancel->Done);
    } else if (!start->Finished()) {
      WaitBriefly(start->Done);
    } else if (!start->Completed()) {
      if (!manualResolution) {
        manualResolution = true;
        cancelBeforeManualResolution = cancelEvent->IsSet();
        dialog->EnableManualResolution(name, start->Error());
      }
      if (proceedEvent->IsSet() || cancelEvent->IsSet()) break;
      WaitBriefly(proceedEvent);
    } else {
      break;
    }
  }

  // A start that confirmed the payment is paid, whatever the cashier pressed while it finished.
  const bool startCompleted = start->Finished() && start->Completed();

  if (cancel && !startCompleted) {
    result = cancel->Raised ? TTerminalPaymentResult::Failed(cancel->Exception) : cancel->Result;
    // The start may still be running here; its reply is only read once it has returned.
    const std::string startRaw = start->Finished() ? start->Result.RawResponse : std::string();
    result.RawResponse = startRaw + "\n" + result.RawResponse;
    if (result.Status != tpsCancelled) error = UnableToCancelText(name, result.ErrorMessage);
    return false;
  }

  if (cancelEvent->IsSet() && !startCompleted) {
    // The cashier cancelled: ask the provider before calling the tender unpaid, since a payment
    // can be approved at the terminal while the cashier gives up on it.
    const bool cancelledInManualResolution = manualResolution && !cancelBeforeManualResolution;
    if (cancelledInManualResolution) WaitPumping(services, *StartCancel(tender));
    const TCallPtr check = StartQuery(tender);
    WaitPumping(services, *check);
    if (check->Completed()) {
      result = check->Result;
      return true;
    }
    result = start->Result;
    if (cancelledInManualResolution || (!start->Raised && start->Result.Status == tpsCancelled)) {
      result.Status = tpsCancelled;
      return false;
    }
    error = UnableToCancelText(name, start->Error());
    result.Status = tpsFailed;
    result.ErrorMessage = error;
    return false;
  }

  result = lastQuerySucceeded ? lastQuery->Result : start->Result;
  if (proceedEvent->IsSet()) {
    result.Status = tpsCompleted;
    result.ErrorMessage.clear();
  } else if (start->Raised) {
    result.Status = tpsFailed;
    result.ErrorMessage = start->Exception;
  }
  error = result.ErrorMessage;
  return result.Status == tpsCompleted;
}
