/*
 * Tests TGKashService call by call against a local HTTPS server: the exact JSON bodies and their
 * signatures, how answers turn into a result and an error text, the order of the checks made
 * before sending, and the secrecy of the signature key. The fixture hands the service two readers
 * over one settings map, so a test can change a setting between calls on the same service. Each
 * call fills the shared Response and Error, which the next call overwrites, so they are checked or
 * recorded straight after it.
 */
#include "GKashService.h"

#include <DeveloperLog.h>
#include <TestHttpsServer.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <fstream>
#include <map>
#include <memory>
#include <optional>

namespace {

// Mixed case on purpose of the checks below: remote pay and cancel sign the key exactly as
// written, so a change of case would alter their digests.
constexpr const char* Key = "sEcReT-kEy-42";

// The digest of `text` as the sha512sum tool prints it (lower case).
std::string Sha512sum(const std::string& text) {
  // An outside tool computes the digest, so the expected signatures do not rest on the hashing
  // code under test.
  TTempFolder folder{"kassora-gkash"};
  const std::string file = folder.File("text");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the tool reads it. Binary mode keeps the bytes unchanged.
  std::ofstream(file, std::ios::binary) << text;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(("sha512sum '" + file + "'").c_str(), "r"), ::pclose);
  // SHA-512 has 512 bits, which is 128 hex digits. The extra zeroed byte ends the string, and
  // stopping at 128 leaves out the file name that the tool prints after the digest.
  char digest[129] = {};
  if (!pipe || std::fread(digest, 1, 128, pipe.get()) != 128) throw std::runtime_error("sha512sum failed");
  return digest;
}

std::string Upper(std::string text) {
  // toupper is undefined for negative values, and a plain char can be negative, hence the cast to
  // unsigned char first.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TTestHttpAnswer Json(int status, const std::string& body) {
  return {.Status = status, .Headers = {{"Content-Type", "application/json"}}, .Body = body};
}

// A service against a test server, with its settings in a map.
class GKashServiceTest : public ::testing::Test {
protected:
  // The default argument lets the test framework construct the fixture without arguments, while a
  // derived fixture can ask for another certificate.
  explicit GKashServiceTest(ETestCertificate certificate = ETestCertificate::Trusted) : Server(certificate) {
    // Filled in the body because Server is declared after Settings and so is constructed later
    // than it. The spaces round the terminal ID are deliberate input: requests must carry plain
    // T-01.
    Settings = {{"gkash.baseUrl", Server.Url("")}, {"gkash.terminalId", " T-01 "},
                {"gkash.merchantId", "M-77"}, {"gkash.signatureKey", Key}};
  }

  TGKashService Service() {
    // The readers hold this fixture's address and look the value up whenever they are called, so
    // the service must not outlive the fixture.
    TGKashService service({[this](std::string_view key) { return Settings[std::string(key)]; },
                           [this](std::string_view key) {
                             EXPECT_EQ(key, "gkash.signatureKey");  // the key only from the protected store
                             return Settings[std::string(key)];
                           }});
    service.SetCaFile(Server.CaFile());
    return service;
  }

  TGKashTerminalResponse Response;
  std::string Error;
  std::map<std::string, std::string> Settings;
  TTestHttpsServer Server;
};

// Compares whole body strings, so field order, spacing and number format are all fixed. Remote pay
// and cancel sign with the key as written and send the digest in capitals; query and refund sign
// with the key in capitals and send the digest in lower case.
TEST_F(GKashServiceTest, BodiesAreExactAndSignedWithTheDigestOfTheirText) {
  const std::string ok = R"({"message":"Request successful"})";
  Server.Answer("POST", "/apim/merchant/RemotePay", Json(200, ok));
  Server.Answer("POST", "/apim/merchant/RemoteCancel", Json(200, ok));
  Server.Answer("POST", "/api/payment/query", Json(200, R"({"status":"88"})"));
  Server.Answer("POST", "/api/payment/refund",
                Json(200, R"({"CID":"M-77","cartid":"INV-9","currency":"MYR","amount":"12.50","POID":"P1","status":"00"})"));
  TGKashService service = Service();

  ASSERT_TRUE(service.GKashRemotePay(Currency::Parse("12.5"), " INV-9 ", 2, Response, Error)) << Error;
  ASSERT_TRUE(service.GKashRemoteCancel(Response, Error)) << Error;
  // Changed after the service was built: the next two calls must pick up the new key, which shows
  // that it is read again and not kept from the start.
  Settings["gkash.signatureKey"] = "lower-key";
  ASSERT_TRUE(service.GKashQueryPayment(Currency(5), "INV-9", Response, Error)) << Error;
  ASSERT_TRUE(service.GKashRefund(Currency::Parse("12.5"), "INV-9", Response, Error)) << Error;

  const std::vector<TTestHttpRequest> requests = Server.Requests();
  // Stops the test here if a request is missing, since the loop below indexes all four.
  ASSERT_EQ(requests.size(), 4u);
  // The amount is signed in cents without a decimal point, 12.5 becoming 1250, while the body
  // carries 12.50. The reference is signed without the spaces it was passed with.
  const std::string pay = Upper(Sha512sum(std::string(Key) + ";1250;MYR;INV-9;T-01"));
  const std::string cancel = Upper(Sha512sum(std::string(Key) + ";T-01"));
  const std::string query = Sha512sum("LOWER-KEY;M-77;INV-9;500;MYR");
  const std::string refund = Sha512sum("LOWER-KEY;M-77;INV-9;1250;MYR");
  const std::pair<std::string, std::string> expected[] = {
      {"/apim/merchant/RemotePay",
       R"({"Amount":"12.50","Currency":"MYR","ReferenceNo":"INV-9","TerminalId":"T-01","PaymentType":2,"signature":")" +
           pay + "\"}"},
      {"/apim/merchant/RemoteCancel", R"({"TerminalId":"T-01","signature":")" + cancel + "\"}"},
      {"/api/payment/query",
       R"({"version":"1.3.0","CID":"M-77","cartid":"INV-9","currency":"MYR","amount":"5.00","signature":")" + query +
           "\"}"},
      {"/api/payment/refund",
       R"({"version":"1.3.1","CID":"M-77","cartid":"INV-9","currency":"MYR","amount":"12.50","signature":")" + refund +
           "\"}"},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(requests[i].Method, "POST");
    EXPECT_EQ(requests[i].Path, expected[i].first);
    EXPECT_EQ(requests[i].Header("Content-Type"), "application/json");
    EXPECT_EQ(requests[i].Body, expected[i].second);
  }
}

TEST(GKashAmountText, TwoDecimalsHalvesToEven) {
  // An exact half goes to the even digit: 0.125 gives 0.12 and 0.135 gives 0.14. Just above the
  // half, 0.1251 goes up to 0.13. A positive amount can still come out as 0.00, as 0.0049 does,
  // which is why refunds have a minimum of their own.
  const std::pair<const char*, const char*> cases[] = {
      {"12.5", "12.50"}, {"1234.5", "1234.50"}, {"0.125", "0.12"}, {"0.135", "0.14"},
      {"0.1251", "0.13"}, {"0.0049", "0.00"}, {"1000000", "1000000.00"},
  };
  for (const auto& [amount, text] : cases) EXPECT_EQ(GKashAmountText(Currency::Parse(amount)), text) << amount;
  for (const char* amount : {"0", "-1"}) {
    try {
      GKashAmountText(Currency::Parse(amount));
      // Reached only if no exception was thrown, so a silently accepted zero or negative amount
      // fails the test.
      ADD_FAILURE() << amount;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Gkash payment amount must be greater than zero.");
    }
  }
}

TEST(GKashHttpOptions, RefundWaitsLongerAndNoCallFollowsRedirects) {
  const THttpOptions call = GKashHttpOptions(false), refund = GKashHttpOptions(true);
  EXPECT_EQ(call.ConnectTimeoutMs, 10000);
  EXPECT_EQ(call.TotalTimeoutMs, 40000);
  EXPECT_EQ(refund.ConnectTimeoutMs, 15000);
  EXPECT_EQ(refund.TotalTimeoutMs, 75000);
  for (const THttpOptions& options : {call, refund}) {
    EXPECT_FALSE(options.FollowRedirects);
    // One mebibyte. The test with large answers sends twice that to go over the limit.
    EXPECT_EQ(options.MaxResponseBytes, 1024u * 1024u);
  }
}

TEST_F(GKashServiceTest, RemotePayAndCancelAnswers) {
  struct TCase {
    TTestHttpAnswer Answer;
    bool Ok;
    std::string Error;
    std::string Message;
  };
  // Success takes HTTP 200 and the expected message, compared without regard to case or outer
  // spaces, though Message keeps the text as received. Any other message under HTTP 200 becomes
  // the error itself; under another HTTP status it is appended to the status text.
  const TCase cases[] = {
      {Json(200, R"({"message":"  request SUCCESSFUL ","referenceNo":"R1"})"), true, "", "  request SUCCESSFUL "},
      {Json(200, ""), false, "Gkash returned an invalid payment response.", ""},
      {Json(200, "<html>busy</html>"), false, "Gkash returned an invalid payment response.", ""},
      {Json(200, R"({"message":"Terminal busy"})"), false, "Terminal busy", "Terminal busy"},
      {Json(401, R"({"message":"Invalid signature"})"), false, "Gkash request failed (HTTP 401). Invalid signature",
       "Invalid signature"},
  };
  TGKashService service = Service();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Answer.Body);
    Server.Answer("POST", "/apim/merchant/RemotePay", c.Answer);
    EXPECT_EQ(service.GKashRemotePay(Currency(1), "R1", 13, Response, Error), c.Ok);
    EXPECT_EQ(Error, c.Error);
    EXPECT_EQ(Response.Message, c.Message);
    // The raw body is kept on failure too, even when it is not JSON, so that the caller can still
    // record what came back.
    EXPECT_EQ(Response.RawResponse, c.Answer.Body);
  }
  EXPECT_EQ(Response.ReferenceNo, "");  // cleared by each call

  // Cancellation follows the same pattern as remote pay but with its own error wording, so the two
  // can be told apart.
  Server.Answer("POST", "/apim/merchant/RemoteCancel", Json(500, R"({"message":"Down"})"));
  EXPECT_FALSE(service.GKashRemoteCancel(Response, Error));
  EXPECT_EQ(Error, "Gkash cancellation failed (HTTP 500). Down");
  Server.Answer("POST", "/apim/merchant/RemoteCancel", Json(200, "not json"));
  EXPECT_FALSE(service.GKashRemoteCancel(Response, Error));
  EXPECT_EQ(Error, "Gkash returned an invalid cancellation response.");
}

TEST_F(GKashServiceTest, QueryAnswers) {
  struct TCase {
    TTestHttpAnswer Answer;
    std::string Error;
  };
  // A query succeeds when it obtains a status, whatever that status says about the payment. The
  // last case carries a paid status under HTTP 401 and must still fail, so the HTTP result takes
  // precedence over the body.
  const TCase cases[] = {
      {Json(200, R"({"status":"88 - Transferred","description":"Paid","POID":"P9","cartid":"C1"})"), ""},
      {Json(200, R"({"description":"No status"})"), "Gkash status response did not include a payment status."},
      {Json(200, ""), "Gkash returned an invalid status response."},
      {Json(200, "{oops"), "Gkash returned an invalid status response."},
      {Json(401, R"({"status":"88"})"), "Gkash status query failed (HTTP 401)."},
  };
  TGKashService service = Service();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Answer.Body);
    Server.Answer("POST", "/api/payment/query", c.Answer);
    EXPECT_EQ(service.GKashQueryPayment(Currency(1), "C1", Response, Error), c.Error.empty());
    EXPECT_EQ(Error, c.Error);
  }
  Server.Answer("POST", "/api/payment/query", Json(200, R"({"status":11,"POID":"P9","cartid":"C1"})"));
  ASSERT_TRUE(service.GKashQueryPayment(Currency(1), "C1", Response, Error));
  EXPECT_EQ(Response.Status, "11");  // a number is taken as its text
  EXPECT_EQ(Response.TransactionId, "P9");
  EXPECT_EQ(Response.ReferenceNo, "C1");
}

TEST_F(GKashServiceTest, RefundIsConfirmedOnlyWhenTheAnswerEchoesTheRequest) {
  const std::string invalid = "Gkash returned an invalid refund response. Check the merchant portal before retrying.";
  const std::string echo = R"("CID":"M-77","cartid":"INV-9","currency":"MYR")";
  struct TCase {
    TTestHttpAnswer Answer;
    std::string Error;
  };
  // The echoed fields must match exactly: 12.5 is refused where 12.50 was sent, so is the unquoted
  // number, and so is a merchant ID that differs only in case. POID must be present and not blank.
  // Statuses 00 and 02 confirm the refund, with outer spaces ignored. A complete echo with another
  // status is a plain refusal, while the unclear answers tell the user to look in the portal
  // before trying again.
  const TCase cases[] = {
      {Json(200, "{" + echo + R"(,"amount":"12.50","POID":"P1","status":"00 - Refund Successful"})"), ""},
      {Json(200, "{" + echo + R"(,"amount":"12.50","POID":"P1","status":" 02 - partial refund successful"})"), ""},
      {Json(200, "{" + echo + R"(,"amount":"12.5","POID":"P1","status":"00"})"), invalid},
      {Json(200, "{" + echo + R"(,"amount":12.50,"POID":"P1","status":"00"})"), invalid},
      {Json(200, "{" + echo + R"(,"amount":"12.50","status":"00"})"), invalid},
      {Json(200, "{" + echo + R"(,"amount":"12.50","POID":"  ","status":"00"})"), invalid},
      {Json(200, R"({"CID":"m-77","cartid":"INV-9","currency":"MYR","amount":"12.50","POID":"P1","status":"00"})"),
       invalid},
      {Json(200, R"(["not","an","object"])"), invalid},
      {Json(200, ""), invalid},
      {Json(200, "{" + echo + R"(,"amount":"12.50","POID":"P1","status":"05","description":"Declined"})"),
       "Gkash refund was not confirmed: 05 Declined"},
      {Json(401, "{}"), "Gkash refund returned HTTP 401. Check the merchant portal before retrying."},
  };
  TGKashService service = Service();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Answer.Body);
    Server.Answer("POST", "/api/payment/refund", c.Answer);
    // The cart ID is passed with spaces but echoed without them, so the comparison has to use the
    // trimmed value.
    EXPECT_EQ(service.GKashRefund(Currency::Parse("12.5"), " INV-9 ", Response, Error), c.Error.empty());
    EXPECT_EQ(Error, c.Error);
    EXPECT_EQ(Response.RawResponse, c.Answer.Body);
  }
}

// Many cases break several things at once, and the error that comes back shows which check runs
// first. Remote pay looks at terminal ID, key, reference, type, amount and address, in that order.
// Its first case has a blank terminal ID, a blank key, no reference, type 99 and a zero amount,
// and must report the terminal ID.
TEST_F(GKashServiceTest, SettingsAndArgumentsAreCheckedInOrderBeforeSending) {
  using TSettings = std::map<std::string, std::string>;
  // A copy, because the loop below overwrites Settings for each case.
  const TSettings all = Settings;
  // Returns the full settings with the given keys blanked, or set to another value such as an
  // address without https.
  auto without = [&](std::initializer_list<const char*> keys, const char* blankValue = "") {
    TSettings s = all;
    for (const char* key : keys) s[key] = blankValue;
    return s;
  };
  struct TCase {
    const char* Name;
    TSettings Settings;
    std::function<bool(TGKashService&, TGKashTerminalResponse&, std::string&)> Call;
    std::string Error;
  };
  auto pay = [](Currency amount, const char* reference, int type) {
    // Captures by value, because the returned function runs after the parameters of pay are gone.
    // The reference pointer stays valid as the cases pass string literals.
    return [=](TGKashService& s, TGKashTerminalResponse& r, std::string& e) { return s.GKashRemotePay(amount, reference, type, r, e); };
  };
  auto query = [](Currency amount, const char* reference) {
    return [=](TGKashService& s, TGKashTerminalResponse& r, std::string& e) { return s.GKashQueryPayment(amount, reference, r, e); };
  };
  auto refund = [](Currency amount, const char* cartId) {
    return [=](TGKashService& s, TGKashTerminalResponse& r, std::string& e) { return s.GKashRefund(amount, cartId, r, e); };
  };
  auto cancel = [](TGKashService& s, TGKashTerminalResponse& r, std::string& e) { return s.GKashRemoteCancel(r, e); };
  // 0.0049 is above zero but rounds to 0.00, so it passes the first amount check and must be
  // stopped by the refund minimum of 0.01.
  const Currency zero{}, one{1}, tiny = Currency::Parse("0.0049");
  const TCase cases[] = {
      {"pay no terminal", without({"gkash.terminalId", "gkash.signatureKey"}, "  "), pay(zero, "", 99),
       "Gkash Terminal ID is not configured."},
      {"pay no key", without({"gkash.signatureKey", "gkash.baseUrl"}), pay(zero, "", 99),
       "Gkash Signature Key is not configured."},
      {"pay no reference", without({"gkash.baseUrl"}), pay(zero, " ", 99), "Gkash reference number is required."},
      {"pay bad type", without({"gkash.baseUrl"}), pay(zero, "R", 16), "Gkash payment type must be between 0 and 15."},
      {"pay negative type", all, pay(one, "R", -1), "Gkash payment type must be between 0 and 15."},
      {"pay zero amount", without({"gkash.baseUrl"}), pay(zero, "R", 0), "Gkash payment amount must be greater than zero."},
      {"pay no address", without({"gkash.baseUrl"}), pay(one, "R", 0), "Gkash service address is not configured."},
      {"cancel no terminal", without({"gkash.terminalId", "gkash.signatureKey"}), cancel,
       "Gkash Terminal ID is not configured."},
      {"cancel no key", without({"gkash.signatureKey"}), cancel, "Gkash Signature Key is not configured."},
      {"query no merchant", without({"gkash.merchantId", "gkash.signatureKey"}), query(zero, ""),
       "Gkash Merchant ID is not configured."},
      {"query no key", without({"gkash.signatureKey"}), query(zero, ""), "Gkash Signature Key is not configured."},
      {"query no reference", all, query(zero, ""), "Gkash reference number is required."},
      {"query zero amount", without({"gkash.baseUrl"}), query(Currency(-1), "R"),
       "Gkash payment amount must be greater than zero."},
      {"refund no merchant", without({"gkash.merchantId"}), refund(zero, ""),
       "Gkash Merchant ID and Signature Key are required."},
      {"refund no key", without({"gkash.signatureKey"}), refund(zero, ""),
       "Gkash Merchant ID and Signature Key are required."},
      {"refund no cart", without({"gkash.baseUrl"}), refund(zero, "  "),
       "The original Gkash merchant reference is required."},
      {"refund zero", without({"gkash.baseUrl"}), refund(zero, "C"), "Gkash payment amount must be greater than zero."},
      {"refund below a cent", without({"gkash.baseUrl"}), refund(tiny, "C"), "Gkash refund amount must be at least 0.01."},
      {"refund plain http", without({"gkash.baseUrl"}, "http://127.0.0.1:1"), refund(one, "C"),
       "Gkash service address is not configured."},
      {"refund bare scheme", without({"gkash.baseUrl"}, "https://"), refund(one, "C"),
       "Gkash service address is not configured."},
  };
  TGKashService service = Service();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The one service sees each new set of values, as its readers go back to this map.
    Settings = c.Settings;
    EXPECT_FALSE(c.Call(service, Response, Error));
    EXPECT_EQ(Error, c.Error);
  }
  // Not one of the cases may have reached the server, as each has to fail before anything is sent.
  EXPECT_TRUE(Server.Requests().empty());
}

TEST_F(GKashServiceTest, RedirectsAreNotFollowedAndLargeAnswersFailCleanly) {
  // Status 307 asks a client to repeat the same POST, body included, at the new address. The
  // request count of one shows that this did not happen.
  Server.Answer("POST", "/apim/merchant/RemotePay", TTestHttpAnswer::Redirect(Server.Url("/elsewhere"), 307));
  TGKashService service = Service();
  EXPECT_FALSE(service.GKashRemotePay(Currency(1), "R", 2, Response, Error));
  EXPECT_EQ(Error, "Gkash request failed (HTTP 307). ");
  ASSERT_EQ(Server.Requests().size(), 1u);

  const std::pair<std::string, std::string> large[] = {
      {"/apim/merchant/RemotePay", "Gkash returned an invalid payment response."},
      {"/api/payment/query", "Gkash returned an invalid status response."},
      {"/api/payment/refund", "Gkash returned an invalid refund response. Check the merchant portal before retrying."},
  };
  for (const auto& [path, text] : large) {
    SCOPED_TRACE(path);
    // Twice the response limit. Each call reports its usual invalid answer text, and RawResponse
    // stays empty rather than holding the part read so far.
    Server.Answer("POST", path, {.Status = 200, .FillBytes = 2 * 1024 * 1024});
    const bool ok = path == "/api/payment/query"    ? service.GKashQueryPayment(Currency(1), "R", Response, Error)
                    : path == "/api/payment/refund" ? service.GKashRefund(Currency(1), "R", Response, Error)
                                                    : service.GKashRemotePay(Currency(1), "R", 2, Response, Error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Error, text);
    EXPECT_TRUE(Response.RawResponse.empty());
  }
}

class GKashUntrustedServerTest : public GKashServiceTest {
protected:
  // Only the server certificate differs; the service is still given the same kind of CA file to
  // check it against.
  GKashUntrustedServerTest() : GKashServiceTest(ETestCertificate::Untrusted) {}
};

TEST_F(GKashUntrustedServerTest, ServerNotSignedByTheTrustedCaIsRefused) {
  // The scripted answer would count as a success, so the failure has to come from the certificate
  // check.
  Server.Answer("*", "/api/payment/query", Json(200, R"({"status":"88"})"));
  TGKashService service = Service();
  EXPECT_FALSE(service.GKashQueryPayment(Currency(1), "R", Response, Error));
  EXPECT_FALSE(Error.empty());
  // The connection is refused during the TLS handshake, before the signed body is sent.
  EXPECT_TRUE(Server.Requests().empty());
}

TEST_F(GKashServiceTest, TheKeyIsInNoLogErrorOrBody) {
  TDeveloperLogCapture log;
  TGKashService service = Service();
  std::vector<std::string> errors;
  // The service call is the argument, so it has finished and filled Error and Response before this
  // body reads them. The returned flag is ignored because only the texts matter here.
  auto record = [&](bool) { errors.push_back(Error + "|" + Response.RawResponse + "|" + Response.Message); };
  // Answers that quote what they were sent, failures of every kind.
  Server.Answer("POST", "/apim/merchant/RemotePay", Json(401, R"({"message":"bad key sEcReT-kEy-41"})"));
  record(service.GKashRemotePay(Currency(1), "R", 2, Response, Error));
  Server.Answer("POST", "/api/payment/query", {.Status = 200, .FillBytes = 2 * 1024 * 1024});
  record(service.GKashQueryPayment(Currency(1), "R", Response, Error));
  Server.Answer("POST", "/api/payment/refund", Json(200, R"({"status":"09","description":"x"})"));
  record(service.GKashRefund(Currency(1), "R", Response, Error));
  Server.Answer("POST", "/apim/merchant/RemoteCancel", Json(500, ""));
  const TEventPtr cancelled = std::make_shared<TEvent>();
  // Set before the call, so the connection test moves on to cancelling without waiting for a user.
  // The HTTP 500 scripted above then makes that cancellation fail.
  cancelled->Set();
  Server.Answer("POST", "/apim/merchant/RemotePay", Json(200, R"({"message":"Request successful"})"));
  record(service.GKashTestConnection("T", Key, cancelled, Response, Error));
  // The calls before this one needed the test server; this one is pointed elsewhere to add a
  // connection failure, whose text comes last in errors.
  Settings["gkash.baseUrl"] = "https://127.0.0.1:1";
  record(service.GKashRemoteCancel(Response, Error));

  EXPECT_EQ(errors.back().substr(0, errors.back().find('|')).empty(), false);
  // Index 3 is the connection test, the fourth call recorded. Its error says that the payment
  // request was accepted before it gives the reason why the cancellation failed.
  EXPECT_EQ(errors[3].substr(0, errors[3].find('|')),
            "DuitNow QR request was accepted, but cancellation failed. Gkash cancellation failed (HTTP 500). ");
  // Both sides are put in capitals, because query and refund sign with the key in that form and a
  // leak could show either spelling.
  for (const std::string& text : errors) EXPECT_EQ(Upper(text).find(Upper(Key)), std::string::npos) << text;
  // Without this, the loop below would pass on an empty log and prove nothing.
  EXPECT_FALSE(log.Lines().empty());
  for (const std::string& line : log.Lines()) EXPECT_EQ(Upper(line).find(Upper(Key)), std::string::npos) << line;
  for (const TTestHttpRequest& request : Server.Requests()) {
    EXPECT_EQ(Upper(request.Body).find(Upper(Key)), std::string::npos) << request.Body;
    for (const auto& [name, value] : request.Headers) EXPECT_EQ(Upper(value).find(Upper(Key)), std::string::npos);
  }
}

TEST_F(GKashServiceTest, ConnectionTestPaysTenCentsByDuitNowAndCancelsOnceAsked) {
  Server.Answer("POST", "/apim/merchant/RemotePay", Json(200, R"({"message":"Request successful"})"));
  Server.Answer("POST", "/apim/merchant/RemoteCancel", Json(200, R"({"message":"Request successful"})"));
  TGKashService service = Service();
  // A missing event is refused, since without one nobody could end the wait between payment and
  // cancellation.
  EXPECT_FALSE(service.GKashTestConnection("T-01", Key, nullptr, Response, Error));
  EXPECT_EQ(Error, "A cancellation event is required for the Gkash connection test.");

  const TEventPtr cancelled = std::make_shared<TEvent>();
  // The call waits for the event, so a second thread has to set it. Waiting for two requests makes
  // sure that the payment has reached the server first.
  std::thread user([&] {
    while (Server.Requests().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cancelled->Set();
  });
  const bool ok = service.GKashTestConnection("T-01", Key, cancelled, Response, Error);
  user.join();
  EXPECT_TRUE(ok) << Error;
  const std::vector<TTestHttpRequest> requests = Server.Requests();
  // The payment is the second of the three requests and its withdrawal the third.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].Path, "/apim/merchant/RemoteCancel");
  const std::string& body = requests[1].Body;
  const std::string start = R"({"Amount":"0.10","Currency":"MYR","ReferenceNo":"TEST-)";
  // rfind with position 0 can match only at the very start, which makes this a starts-with check.
  EXPECT_EQ(body.rfind(start, 0), 0u) << body;
  // The reference is TEST- followed by exactly 36 characters: its closing quote must be found that
  // far behind the fixed start. The varying part itself is not compared.
  EXPECT_EQ(body.find(R"(","TerminalId":"T-01","PaymentType":13,"signature":")"), start.size() + 36) << body;
}

}  // namespace
