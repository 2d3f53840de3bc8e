/*
 * Runs TGKashPaymentProvider against a local HTTPS server whose scripted answers play the payment
 * service. StartPayment sends the remote pay request, then polls the query path until a status
 * settles the payment or one of two shared events, Cancellation and Completion, is found set. The
 * tests script the answers first, then make the call, then check both the result and the requests
 * the server recorded. The rest covers QueryPayment, the supported payment types and the format of
 * generated references.
 */
#include "GKashPaymentProvider.h"
#include "PaymentProviderFactory.h"

#include <TestHttpsServer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <regex>
#include <thread>

namespace {

const std::string PayPath = "/apim/merchant/RemotePay";
const std::string CancelPath = "/apim/merchant/RemoteCancel";
const std::string QueryPath = "/api/payment/query";

TTestHttpAnswer Json(int status, const std::string& body) {
  return {.Status = status, .Headers = {{"Content-Type", "application/json"}}, .Body = body};
}

const std::string Accepted = R"({"message":"Request successful","referenceNo":"REF-1"})";

// A provider against a test server, polling every few milliseconds.
class GKashPaymentProviderTest : public ::testing::Test {
protected:
  GKashPaymentProviderTest() {
    Request.Payment.Provider = TPOSPaymentGatewayProvider::pgpGKash;
    // Type 3 goes out as PaymentType 13 in the remote pay body, which the first test checks.
    Request.Payment.PMType = 3;
    Request.Amount = Currency::Parse("12.5");
    Request.ReferenceNo = "REF-1";
  }

  TGKashPaymentProvider Provider() {
    // Both readers look in the same map through this fixture, so the service must not outlive it.
    // A key that is missing reads as an empty string, because operator[] inserts one.
    TGKashService service({[this](std::string_view key) { return Settings[std::string(key)]; },
                           [this](std::string_view key) { return Settings[std::string(key)]; }});
    service.SetCaFile(Server.CaFile());
    return TGKashPaymentProvider(service, 1);
  }

  std::size_t Count(const std::string& path) {
    std::size_t n = 0;
    for (const TTestHttpRequest& request : Server.Requests()) n += request.Path == path;
    return n;
  }

  TTestHttpsServer Server;
  // Must stay below Server: members are initialised in declaration order, and the base address
  // comes from the constructed server.
  std::map<std::string, std::string> Settings{{"gkash.baseUrl", Server.Url("")},
                                              {"gkash.terminalId", "T-01"},
                                              {"gkash.merchantId", "M-77"},
                                              {"gkash.signatureKey", "key"}};
  TTerminalPaymentRequest Request;
  TEventPtr Cancellation = std::make_shared<TEvent>();
  TEventPtr Completion = std::make_shared<TEvent>();
};

TEST_F(GKashPaymentProviderTest, PollsUntilPaidAndKeepsBothAnswers) {
  Server.Answer("POST", PayPath, Json(200, Accepted));
  const std::string paid = R"({"status":"88 - Transferred","description":"Paid","POID":"PO-5","cartid":"REF-1"})";
  // None of the first three answers may end the polling: a pending status, an HTTP 500 and a
  // status of 77. The fourth does, hence exactly four queries below.
  Server.AnswerInTurn("POST", QueryPath,
                      {Json(200, R"({"status":"11 - Pending"})"), Json(500, ""), Json(200, R"({"status":"77"})"),
                       Json(200, paid)});
  TGKashPaymentProvider provider = Provider();
  const TTerminalPaymentResult result = provider.StartPayment(Request, Cancellation, Completion);
  EXPECT_EQ(result.Status, tpsCompleted);
  EXPECT_EQ(result.ResponseCode, "88 - Transferred");
  EXPECT_EQ(result.ResponseText, "Paid");
  EXPECT_EQ(result.TransactionId, "PO-5");
  EXPECT_EQ(result.ReferenceNo, "REF-1");
  EXPECT_EQ(result.PaymentDocNo, "REF-1");
  // Only the first and the last answer are kept, joined by a CRLF; the three in between leave no
  // trace.
  EXPECT_EQ(result.RawResponse, Accepted + "\r\n" + paid);
  EXPECT_EQ(Count(QueryPath), 4u);
  const std::string payBody = Server.Requests().front().Body;
  EXPECT_NE(payBody.find(R"("PaymentType":13)"), std::string::npos) << payBody;
}

TEST_F(GKashPaymentProviderTest, CashierCancelWithdrawsTheRequestOnce) {
  Server.Answer("POST", PayPath, Json(200, Accepted));
  Server.Answer("POST", QueryPath, Json(200, R"({"status":"99 - Unknown"})"));
  const std::string cancelled = R"({"message":"Request successful"})";
  Server.Answer("POST", CancelPath, Json(200, cancelled));
  TGKashPaymentProvider provider = Provider();
  // StartPayment blocks the test thread while it polls, so the cancel has to come from another
  // one. Waiting for three queries shows that status 99 keeps the polling going until then.
  std::thread cashier([&] {
    while (Count(QueryPath) < 3) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Cancellation->Set();
  });
  const TTerminalPaymentResult result = provider.StartPayment(Request, Cancellation, Completion);
  cashier.join();
  EXPECT_EQ(result.Status, tpsCancelled);
  EXPECT_EQ(result.RawResponse, Accepted + "\r\n" + cancelled);
  // Counted before the second payment below, which sends a cancel request of its own.
  EXPECT_EQ(Count(CancelPath), 1u);

  Server.Answer("POST", CancelPath, Json(403, R"({"message":"No request"})"));
  // Nothing clears Cancellation in between, so this payment is withdrawn without a second press. A
  // refused withdrawal must end as failed, not as cancelled.
  const TTerminalPaymentResult refused = provider.StartPayment(Request, Cancellation, Completion);
  EXPECT_EQ(refused.Status, tpsFailed);
  EXPECT_EQ(refused.ErrorMessage, "Gkash cancellation failed (HTTP 403). No request");
}

TEST_F(GKashPaymentProviderTest, RemotePayFailureUnlessTheCashierConfirmedMeanwhile) {
  Server.Answer("POST", PayPath, Json(401, R"({"message":"Invalid signature"})"));
  TGKashPaymentProvider provider = Provider();
  TTerminalPaymentResult result = provider.StartPayment(Request, Cancellation, Completion);
  EXPECT_EQ(result.Status, tpsFailed);
  EXPECT_EQ(result.ErrorMessage, "Gkash request failed (HTTP 401). Invalid signature");
  EXPECT_EQ(result.PaymentDocNo, "REF-1");
  EXPECT_EQ(result.RawResponse, R"({"message":"Invalid signature"})");

  Completion->Set();  // pressed while remote pay was on its way
  // The server still answers 401 here, yet the cashier's confirmation outweighs the failed
  // request.
  result = provider.StartPayment(Request, Cancellation, Completion);
  EXPECT_EQ(result.Status, tpsCompleted);
  EXPECT_EQ(result.ResponseText, PaymentCompletedManuallyText);
  EXPECT_EQ(result.ReferenceNo, "REF-1");

  Server.Answer("POST", PayPath, Json(200, Accepted));
  result = provider.StartPayment(Request, Cancellation, Completion);
  EXPECT_EQ(result.Status, tpsCompleted);
  EXPECT_EQ(result.ResponseText, PaymentCompletedManuallyText);
  // Completion is looked at before the first poll, so even the accepted payment sends no query.
  EXPECT_EQ(Count(QueryPath), 0u);
}

TEST_F(GKashPaymentProviderTest, QueryAsksForThePaymentThisObjectStarted) {
  TGKashPaymentProvider provider = Provider();
  const std::pair<std::string, TTerminalPaymentStatus> cases[] = {
      {R"({"status":"11","POID":"P","cartid":"C"})", tpsPending},
      {R"({"status":" 88 - TRANSFERRED "})", tpsCompleted},
      {R"({"status":"22 - Failed","description":"Declined"})", tpsFailed},
  };
  for (const auto& [body, status] : cases) {
    SCOPED_TRACE(body);
    Server.Answer("POST", QueryPath, Json(200, body));
    // No payment has been started on this object yet, so the reference is the request's own; the
    // cartid C in the first answer does not replace it.
    const TTerminalPaymentResult result = provider.QueryPayment(Request);
    EXPECT_EQ(result.Status, status);
    // A declined payment is still a valid answer to the query, so it sets the status but no error
    // text.
    EXPECT_EQ(result.ErrorMessage, "");
    EXPECT_EQ(result.RawResponse, body);
    EXPECT_EQ(result.PaymentDocNo, "REF-1");
  }
  Server.Answer("POST", PayPath, Json(401, "{}"));
  // With an empty reference the provider generates one and remembers it even though remote pay
  // fails with 401. The later query must report that one and not OTHER.
  Request.ReferenceNo = "";
  provider.StartPayment(Request, Cancellation, Completion);
  Request.ReferenceNo = "OTHER";
  Server.Answer("POST", QueryPath, Json(404, ""));
  const TTerminalPaymentResult failed = provider.QueryPayment(Request);
  EXPECT_EQ(failed.Status, tpsFailed);
  EXPECT_EQ(failed.ErrorMessage, "Gkash status query failed (HTTP 404).");
  EXPECT_TRUE(std::regex_match(failed.PaymentDocNo, std::regex(R"(\d{17}-\d+)"))) << failed.PaymentDocNo;
}

TEST(GKashPaymentProvider, SupportsTheThreeTerminalTypesOnly) {
  TGKashPaymentProvider provider;
  TPayment payment;
  payment.Provider = TPOSPaymentGatewayProvider::pgpGKash;
  for (int type : {0, 1, 2, 3, 4}) {
    payment.PMType = type;
    EXPECT_EQ(provider.Supports(payment), type >= 1 && type <= 3) << type;
    const TTerminalPaymentProviderPtr made = CreatePaymentProvider(payment);
    // For types 0 and 4 the factory may return null or a provider of another name; both satisfy
    // this check.
    EXPECT_EQ(made != nullptr && made->ProviderName() == "Gkash", type >= 1 && type <= 3) << type;
  }
  payment.Provider = TPOSPaymentGatewayProvider::pgpFiuu;
  payment.PMType = 1;
  EXPECT_FALSE(provider.Supports(payment));
  EXPECT_EQ(provider.ProviderName(), "Gkash");

  TTerminalPaymentRequest request{.Payment = payment, .Amount = Currency(1), .ReferenceNo = "R"};
  // The payment was switched to pgpFiuu above, so provider and type are both unsupported.
  // StartPayment throws then, instead of returning a failed result.
  request.Payment.PMType = 4;
  EXPECT_THROW(provider.StartPayment(request, std::make_shared<TEvent>(), std::make_shared<TEvent>()),
               std::invalid_argument);
}

TEST(GKashNewReference, LocalTimeToTheMillisecondAndTheTerminalKeyUnpadded) {
  // tm_year counts from 1900 and tm_mon from 0, so month 2 is March and prints as 03. Going
  // through mktime keeps the expected text independent of the machine's time zone.
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 4;
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_sec = 7;
  local.tm_isdst = -1;
  const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local)) + std::chrono::milliseconds(42);
  // The 17 digits are 20260304, 090507 and 042, the milliseconds padded to three places.
  EXPECT_EQ(GKashNewReference(when, 12), "20260304090507042-12");
  EXPECT_EQ(GKashNewReference(when, 7), "20260304090507042-7");
}

}  // namespace
