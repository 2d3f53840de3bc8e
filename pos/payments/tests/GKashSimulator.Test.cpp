/*
 * Drives the GKash service and payment provider over HTTPS against a local simulator that checks
 * each request before it answers. The fixture scripts the pay, cancel and refund answers, and
 * Service() builds a client from the Settings map, so a test changes Settings first and calls
 * Service() afterwards. The first two tests go through the service with a right and a wrong key.
 * The last one leaves the service out and uses curl and sha512sum, so the simulator's own checks
 * are proved by tools that share no code with the client.
 */
#include "GKashPaymentProvider.h"
#include "GKashService.h"

#include "GKashSimulator.h"

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <map>

namespace {

const std::string PayPath = "/apim/merchant/RemotePay";
const std::string CancelPath = "/apim/merchant/RemoteCancel";
const std::string QueryPath = "/api/payment/query";
const std::string RefundPath = "/api/payment/refund";

TTestHttpAnswer Json(const std::string& body) {
  return {.Status = 200, .Headers = {{"Content-Type", "application/json"}}, .Body = body};
}

// The service and the provider against the GKash simulator, which refuses any request that is not
// signed for its account or whose members are not the service's in its order.
class GKashSimulatorTest : public ::testing::Test {
protected:
  // No answer is scripted for QueryPath here. A test that expects a query to succeed has to script
  // one itself before the call.
  GKashSimulatorTest() {
    Server.Answer("POST", PayPath, Json(R"({"message":"Request successful","referenceNo":"C1"})"));
    Server.Answer("POST", CancelPath, Json(R"({"message":"Request successful"})"));
    Server.Answer("POST", RefundPath,
                  Json(R"({"CID":"M-77","cartid":"C1","currency":"MYR","amount":"12.50","POID":"P1","status":"00"})"));
  }

  TGKashService Service() {
    // operator[] gives an empty string for a key that is not in the map instead of throwing. The
    // lambda holds the fixture's this pointer, so the service must not be used after the fixture
    // is gone.
    auto setting = [this](std::string_view key) { return Settings[std::string(key)]; };
    TGKashService service({setting, setting});
    service.SetCaFile(Server.CaFile());
    return service;
  }

  // What curl gets for posting `body` to `path`, trusting the test CA: the body, "|" and the status.
  std::string Curl(const std::string& path, const std::string& body) {
    // The -w option appends the status after the body, so one string shows both: a body of
    // {"status":"88"} with status 200 comes back as {"status":"88"}|200. Curl's own error text
    // goes to /dev/null and stays out of the comparison.
    return ShellOutput("curl -s -S -w '|%{http_code}' --cacert " + ShellQuote(Server.CaFile()) +
                       " -X POST -H 'Content-Type: application/json' -d " + ShellQuote(body) + " " +
                       ShellQuote(Server.Url(path)) + " 2>/dev/null");
  }

  // Server has to stay above Settings: members are built in declaration order, and the
  // gkash.baseUrl entry calls Server.Url.
  TGKashSimulator Server{"T-01", "M-77", "sEcReT"};
  std::map<std::string, std::string> Settings{{"gkash.baseUrl", Server.Url("")},
                                              {"gkash.terminalId", "T-01"},
                                              {"gkash.merchantId", "M-77"},
                                              {"gkash.signatureKey", "sEcReT"}};
  TGKashTerminalResponse Response;
  std::string Error;
};

TEST_F(GKashSimulatorTest, EveryCallPassesTheServicesChecks) {
  TGKashService service = Service();
  EXPECT_TRUE(service.GKashRemotePay(Currency::Parse("12.5"), "C1", 13, Response, Error)) << Error;
  EXPECT_TRUE(service.GKashRemoteCancel(Response, Error)) << Error;
  EXPECT_TRUE(service.GKashRefund(Currency::Parse("12.5"), "C1", Response, Error)) << Error;

  // Paid after two pending answers: the provider polls until then.
  const TTestHttpAnswer pending = Json(R"({"status":"11 - Pending"})");
  // The three answers are used up in order, so the third query is the first to report a status of
  // 88. The count of 3 below shows that polling went on through both pending answers and stopped
  // at the paid one.
  Server.AnswerInTurn("POST", QueryPath,
                      {pending, pending, Json(R"({"status":"88 - Transferred","POID":"PO-5","cartid":"C1"})")});
  TGKashPaymentProvider provider(service, 1);
  TTerminalPaymentRequest request;
  request.Payment.Provider = TPOSPaymentGatewayProvider::pgpGKash;
  request.Payment.PMType = 1;
  request.Amount = Currency::Parse("12.5");
  request.ReferenceNo = "C1";
  const TTerminalPaymentResult result =
      provider.StartPayment(request, std::make_shared<TEvent>(), std::make_shared<TEvent>());
  EXPECT_EQ(result.Status, tpsCompleted) << result.ErrorMessage;
  EXPECT_EQ(result.TransactionId, "PO-5");
  std::size_t queries = 0;
  // The comparison yields 0 or 1, so the pay, cancel and refund requests made earlier add nothing
  // to the sum.
  for (const TTestHttpRequest& r : Server.Requests()) queries += r.Path == QueryPath;
  EXPECT_EQ(queries, 3u);
}

TEST_F(GKashSimulatorTest, AWrongKeyIsRefused) {
  // Only the client's key changes; the simulator keeps the one it was built with, so the two sides
  // compute different signatures for the same request.
  Settings["gkash.signatureKey"] = "other";
  TGKashService service = Service();
  EXPECT_FALSE(service.GKashRemotePay(Currency(1), "C1", 2, Response, Error));
  EXPECT_EQ(Error, "Gkash request failed (HTTP 400). Simulator: bad signature");
  EXPECT_FALSE(service.GKashQueryPayment(Currency(1), "C1", Response, Error));
  // The query's error text carries only the HTTP status, while the remote pay's error above also
  // passes on the simulator's message.
  EXPECT_EQ(Error, "Gkash status query failed (HTTP 400).");
}

// An outside client checks the simulator: curl, trusting only the test CA, gets the scripted answer
// for a request signed with the sha512sum tool and the simulator's refusal for anything else.
TEST_F(GKashSimulatorTest, CurlGetsTheScriptedAnswerOnlyForAProperlySignedRequest) {
  TTempFolder folder{"kassora-gkash-sim"};
  const std::string text = folder.File("text");
  // The signed text joins the key in upper case, the merchant, the cart, the amount without its
  // decimal point (12.50 becomes 1250) and the currency with semicolons. printf %s writes no
  // newline, which would otherwise be hashed too and change the digest.
  ShellOutput("printf %s 'SECRET;M-77;C1;1250;MYR' > " + ShellQuote(text));
  // sha512sum prints the digest and then the file name. The digest is 512 bits at 4 bits per hex
  // digit, so the first 128 characters are exactly the signature.
  const std::string digest = ShellOutput("sha512sum " + ShellQuote(text)).substr(0, 128);
  const std::string signedBody = R"({"version":"1.3.0","CID":"M-77","cartid":"C1","currency":"MYR","amount":"12.50",)"
                                 R"("signature":")" + digest + "\"}";
  // Values and digest are the same as in signedBody; only CID and version have changed places, so
  // the refusal can come from the order alone.
  const std::string reordered = R"({"CID":"M-77","version":"1.3.0","cartid":"C1","currency":"MYR","amount":"12.50",)"
                                R"("signature":")" + digest + "\"}";
  Server.Answer("POST", QueryPath, Json(R"({"status":"88"})"));
  EXPECT_EQ(Curl(QueryPath, signedBody), R"({"status":"88"}|200)");
  EXPECT_EQ(Curl(QueryPath, reordered),
            R"({"message": "Simulator: the members are not the service's in its order"}|400)");
  // The digest covers 1250 while the body now says 12.51, so a change of one cent is enough to
  // break the signature.
  EXPECT_EQ(Curl(QueryPath, R"({"version":"1.3.0","CID":"M-77","cartid":"C1","currency":"MYR","amount":"12.51",)"
                            R"("signature":")" + digest + "\"}"),
            R"({"message": "Simulator: bad signature"}|400)");
  EXPECT_EQ(ShellOutput("curl -s -w '|%{http_code}' -X POST -d " + ShellQuote(signedBody) + " " +
                        ShellQuote(Server.Url(QueryPath)) + " 2>/dev/null"),
            "|000");  // without the test CA the server is not trusted
  // The two refused requests are recorded along with the accepted one. The last curl gave up
  // during the TLS handshake, so no fourth request reached the server.
  EXPECT_EQ(Server.Requests().size(), 3u);
}

}  // namespace
