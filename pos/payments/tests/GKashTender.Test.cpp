/*
 * Runs a whole terminal tender, from RunTerminalTender through the real GKash provider to the
 * simulator, and checks what a cashier's cancel leads to. The tender calls ProcessMessages while
 * it waits, and that callback plays the cashier: once a status query has reached the server it
 * runs BeforeCancel and presses Cancel one time. Each test scripts the server's answers first,
 * calls Run() and then reads Result, Error and the recorded requests.
 */
#include "GKashPaymentProvider.h"
#include "PaymentProcessingDialog.Controller.h"
#include "TerminalTender.h"

#include "FakeTerminalProvider.h"
#include "GKashSimulator.h"
#include "WindowlessWaitDialog.h"

#include <FakeClock.h>

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace {

using namespace std::chrono_literals;

const std::string PayPath = "/apim/merchant/RemotePay";
const std::string CancelPath = "/apim/merchant/RemoteCancel";
const std::string QueryPath = "/api/payment/query";

TTestHttpAnswer Json(int status, const std::string& body) {
  return {.Status = status, .Headers = {{"Content-Type", "application/json"}}, .Body = body};
}

// A status starting with 11 keeps the provider polling, and one starting with 88 ends the tender
// as completed with the POID as its transaction id.
const TTestHttpAnswer Pending = Json(200, R"({"status":"11 - Pending"})");
const TTestHttpAnswer Paid = Json(200, R"({"status":"88 - Transferred","description":"Paid","POID":"PO-5"})");

// One DuitNow QR tender of 25.00 with the real GKash provider against the test server; the cashier
// presses Cancel once the provider has asked for the status, after `beforeCancel` ran.
struct TGKashTender {
  // Server comes before Settings because the base URL is taken from it, and Clock before Dialog
  // because the dialog is given the clock's tick source.
  TGKashSimulator Server{"T-01", "M-77", "key"};
  std::map<std::string, std::string> Settings{{"gkash.baseUrl", Server.Url("")},
                                              {"gkash.terminalId", "T-01"},
                                              {"gkash.merchantId", "M-77"},
                                              {"gkash.signatureKey", "key"}};
  // The default is an empty function and not a null one, since Run() calls it without a check and
  // throws std::bad_function_call on an unset std::function.
  std::function<void()> BeforeCancel = [] {};
  TFakeClock Clock;
  TPaymentProcessingController Dialog{{[] { return true; }, Clock.TickSource()}};
  TTerminalPaymentResult Result;
  std::string Error;

  std::size_t Count(const std::string& path) {
    std::size_t n = 0;
    for (const TTestHttpRequest& request : Server.Requests()) n += request.Path == path;
    return n;
  }

  bool Run() {
    bool cancelled = false;
    TTerminalTenderServices services;
    // The service is set up inside the callback, so it sees the settings as they stand when the
    // tender asks for its provider.
    services.CreateProvider = [this](const TPayment&) -> TTerminalPaymentProviderPtr {
      TGKashService service({[this](std::string_view key) { return Settings[std::string(key)]; },
                             [this](std::string_view key) { return Settings[std::string(key)]; }});
      service.SetCaFile(Server.CaFile());
      return std::make_shared<TGKashPaymentProvider>(service, 5);
    };
    services.CreateDialog = [this] { return std::make_unique<TWindowlessWaitDialog>(Dialog); };
    services.ProcessMessages = [&] {
      // The short sleep gives the provider time to work between two looks at the request list,
      // instead of spinning on it.
      std::this_thread::sleep_for(5ms);
      // Waiting for a first query makes sure the payment has been started and is pending when
      // Cancel is pressed. The flag keeps later calls from pressing it again.
      if (!cancelled && Count(QueryPath) > 0) {
        cancelled = true;
        BeforeCancel();
        Dialog.PressCancel();
      }
    };
    return RunTerminalTender(services, CardMethod(TPOSPaymentGatewayProvider::pgpGKash, 3), Currency(25), Result,
                             Error);
  }
};

TEST(GKashTender, APaymentMadeJustBeforeTheCashiersCancelIsPaid) {
  TGKashTender tender;
  tender.Server.Answer("POST", PayPath, Json(200, R"({"message":"Request successful"})"));
  tender.Server.Answer("POST", CancelPath, Json(200, R"({"message":"Request successful"})"));
  tender.Server.Answer("POST", QueryPath, Pending);
  // The answer changes to paid just before the press, so the provider has only seen pending up to
  // then and must ask again to learn of the payment.
  tender.BeforeCancel = [&] { tender.Server.Answer("POST", QueryPath, Paid); };
  EXPECT_TRUE(tender.Run()) << tender.Error;
  EXPECT_EQ(tender.Result.Status, tpsCompleted);
  EXPECT_EQ(tender.Result.TransactionId, "PO-5");
  // The cancel was sent and accepted, and the tender still counts as paid: the status asked for
  // afterwards decides, not the answer to the cancel.
  EXPECT_EQ(tender.Count(CancelPath), 1u);
  EXPECT_EQ(tender.Server.Requests().back().Path, QueryPath);  // asked once more after the cancel
}

TEST(GKashTender, ARefusedRemoteCancelIsReportedNotTakenAsCancelled) {
  TGKashTender tender;
  tender.Server.Answer("POST", PayPath, Json(200, R"({"message":"Request successful"})"));
  tender.Server.Answer("POST", CancelPath, Json(403, R"({"message":"No request"})"));
  tender.Server.Answer("POST", QueryPath, Pending);
  // The status stays pending and the server refuses the cancel with 403, so the payment may still
  // go through at the terminal. The result is therefore tpsFailed and not tpsCancelled, and the
  // error joins a general line with the server's own message.
  EXPECT_FALSE(tender.Run());
  EXPECT_EQ(tender.Result.Status, tpsFailed);
  EXPECT_EQ(tender.Error,
            "Unable to cancel the pending Gkash payment.\nGkash cancellation failed (HTTP 403). No request");
  EXPECT_EQ(tender.Count(CancelPath), 1u);
}

}  // namespace
