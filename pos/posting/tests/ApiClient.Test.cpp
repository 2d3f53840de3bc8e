/*
 * Runs TApiClient against a fake back office and checks both ends: what the caller gets back and
 * what went over the wire. The fixture owns the fake and a list of log lines, and Client() builds
 * a client that signs with the credentials the fake was given. Tests post what Invoice() and
 * Payment() build, read it back, or plant a Fault for a numbered call to one method and path. A
 * fault has to be planted before the call it is meant for; Requests() and Documents() are read
 * afterwards.
 */
#include "FakeBackOffice.h"

#include <ApiClient.h>

#include <TestSupport.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using testing::HasSubstr;

// The fake and the default client share it, so their signatures agree. Its slash, plus and equals
// signs are characters that URL and Base64 handling treat specially; a secret altered on the way
// to the signature would be refused.
const std::string Secret = "s3cret-Key/+=";

// Two lines that add up to what Payment() pays: 2.5 cups at 3.20 make 8.00, and the rounding line
// takes off 0.02, which leaves 7.98. The fields left unset, such as agent, project and batch,
// matter as well, because the member order test expects them in the JSON as empty texts.
TPostSalesInvoice Invoice(const std::string& docno) {
  TPostSalesInvoice invoice;
  invoice.docno = docno;
  invoice.code = "300-C001";
  invoice.docdate = "2024-05-06";
  invoice.docref4 = "2024-05-06T21:15:00.000+08:00";
  invoice.description = "Cash Sales";
  invoice.attachments = {{"inv-1.json", "{}"}};
  TPostSalesItem line;
  line.itemcode = "A100";
  line.location = "HQ";
  line.description = "Kopi O";
  line.uom = "CUP";
  line.qty = Currency::FromDouble(2.5);
  line.unitprice = 3.2;
  line.tax = "SV";
  line.amount = 8;
  line.sdsserialnumber = {{"SN1"}};
  TPostSalesItem rounding;
  rounding.description = "Rounding";
  // The first line leaves disc unset and this one sets it, so the tests see it both as null and as
  // a number that has to survive the round trip.
  rounding.disc = 0.02;
  rounding.amount = -0.02;
  invoice.sdsdocdetail = {line, rounding};
  return invoice;
}

// Settles 7.98 of one invoice. The customer code stays empty here, since PostCustomerPayments
// fills it in from its second argument.
TCustomerPaymentDoc Payment(const std::string& docno, const std::string& invoice) {
  TCustomerPaymentDoc payment;
  payment.docno = docno;
  payment.docdate = "2024-05-06";
  payment.paymentmethod = "CASH";
  payment.docamt = 7.98;
  payment.currencyrate = 1;
  payment.sdsknockoff = {{invoice, "", 7.98, true}};
  return payment;
}

// The members of a JSON text, in their order, as jq sees them.
std::string Members(const std::string& json, const std::string& filter) {
  TTempFolder folder("kassora-jq");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before jq
  // opens the file.
  std::ofstream(folder.File("body.json")) << json;
  // keys_unsorted gives the members as they stand in the text, where plain keys would sort them
  // and hide a change of order. The output ends with a line feed, hence the one in each expected
  // text.
  return ShellOutput("jq -c " + ShellQuote(filter + " | keys_unsorted") + " " + ShellQuote(folder.File("body.json")));
}

// googletest builds a new fixture for each test, so requests, stored documents and log lines start
// afresh and the call numbers given to Fault begin at 1 again.
class ApiClientTest : public testing::Test {
protected:
  TApiClient Client(const std::string& secret = Secret, long timeoutMs = 10000) {
    TApiClientOptions options;
    options.Credentials.Host = FBackOffice.Host();
    options.Credentials.Region = "ap-southeast-5";
    options.Credentials.Service = "vendraaccount";
    // The key id is the one the fake is built with and only the secret can differ, so a client
    // made with another secret fails on its signature alone.
    options.Credentials.SetKeys("acct.example.test/bind01", secret);
    options.CaFile = FBackOffice.CaFile();
    options.TimeoutMs = timeoutMs;
    // The callback captures the fixture, so a client must not be used after the test that made it
    // has ended.
    options.Log = [this](const std::string& line) { FLog.push_back(line); };
    return TApiClient(options);
  }

  TFakeBackOffice FBackOffice{"acct.example.test/bind01", Secret};
  std::vector<std::string> FLog;
};

TEST_F(ApiClientTest, InvoiceIsPostedReadBackAndRefusedTwice) {
  const TApiClient client = Client();
  EXPECT_EQ(client.PostSalesInvoice(Invoice("CTR0001-1")), "1");
  EXPECT_EQ(client.PostSalesInvoice(Invoice("CTR0001-1")), "ALREADY_EXISTS");  // 409

  // Starts with a text to prove that a successful read clears the error instead of leaving the
  // caller's old one.
  std::string error = "stale";
  // Asked for in lower case on purpose; the request recorded as wire[2] shows the number in upper
  // case.
  const std::optional<TGetSalesInvoice> found = client.GetSalesInvoiceByDocNo("ctr0001-1", "/salesinvoice/*", error);
  ASSERT_TRUE(found);
  EXPECT_EQ(error, "");
  EXPECT_EQ(found->docno, "CTR0001-1");
  ASSERT_EQ(found->sdsdocdetail.size(), 2u);
  EXPECT_EQ(found->sdsdocdetail[0].qty, Currency::FromDouble(2.5));
  EXPECT_EQ(found->sdsdocdetail[0].sdsserialnumber[0].serialnumber, "SN1");
  EXPECT_EQ(found->sdsdocdetail[1].disc, 0.02);
  // A number that was never posted gives no invoice and no error text either.
  EXPECT_FALSE(client.GetSalesInvoiceByDocNo("CTR0001-2", "/salesinvoice/*", error));
  EXPECT_EQ(error, "");

  const std::vector<TTestHttpRequest> wire = FBackOffice.Requests();
  // Two posts and two reads, in that order. A client that retried, or looked the number up before
  // posting, would change the count and shift the indexes used below.
  ASSERT_EQ(wire.size(), 4u);
  const TTestHttpRequest& post = wire[0];
  EXPECT_EQ(post.Path, "/salesinvoice");
  EXPECT_EQ(post.Header("Host"), FBackOffice.Host());
  EXPECT_EQ(post.Header("Content-Type"), "application/json");
  // The hash has to cover the very bytes that arrived, so the body may not be serialised again
  // once it is signed.
  EXPECT_EQ(post.Header("x-amz-content-sha256"), TAWSRequest::SHA256Hex(post.Body));
  // Fixes only the start of the signed header list, and that a comma without a space comes before
  // it.
  EXPECT_THAT(post.Header("Authorization"), HasSubstr(",SignedHeaders=host;x-amz-date,"));
  const TTestHttpRequest& get = wire[2];
  EXPECT_EQ(get.Method, "GET");
  EXPECT_EQ(get.Path, "/salesinvoice/*?docno=CTR0001-1");  // the asterisk literal, the number upper-cased
  EXPECT_EQ(get.Header("Host"), FBackOffice.Host());
  EXPECT_EQ(get.Header("x-amz-content-sha256"), "");
  EXPECT_EQ(get.Body, "");
}

// Empty texts stay in an invoice, whereas a payment leaves them out, so the two kinds of document
// cannot share one rule for empty members.
TEST_F(ApiClientTest, InvoiceJsonKeepsTheBackOfficesMemberOrder) {
  const TApiClient client = Client();
  client.PostSalesInvoice(Invoice("CTR0001-1"));
  const std::string body = FBackOffice.Documents("salesinvoice").at(0);
  EXPECT_EQ(Members(body, "."), R"(["docno","code","agent","project","docdate","docref4","updatecount",)"
                                 R"("submissiontype","description","attachments","sdsdocdetail"])" "\n");
  EXPECT_EQ(Members(body, ".sdsdocdetail[0]"), R"(["itemcode","location","description","uom","batch","disc","qty",)"
                                                R"("unitprice","project","tax","taxamt","amount","sdsserialnumber"])" "\n");
  EXPECT_EQ(Members(body, ".attachments[0]"), "[\"uri\",\"content\"]\n");
  EXPECT_THAT(body, HasSubstr(R"("agent":"","project":"")"));
  // disc was never set on this line and goes out as null rather than 0, and the quantity goes out
  // as a bare number, not as text.
  EXPECT_THAT(body, HasSubstr(R"("batch":"","disc":null,"qty":2.5,)"));
  // Invoice() sets neither member, so both values come from the client's side.
  EXPECT_THAT(body, HasSubstr(R"("updatecount":0,"submissiontype":18,)"));
}

TEST_F(ApiClientTest, PaymentsArePostedWithoutEmptyTextsAndFoundByPrefix) {
  const TApiClient client = Client();
  std::vector<TCustomerPaymentDoc> payments = {Payment("CTR0001-1-P1", "CTR0001-1"), Payment("CTR0001-1-P2", "CTR0001-1")};
  client.PostCustomerPayments(payments, "300-C001");
  // The code is written into the caller's own payments, which is why the vector is not const.
  EXPECT_EQ(payments[0].code, "300-C001");

  const std::string body = FBackOffice.Documents("customerpayment").at(0);
  EXPECT_EQ(Members(body, "."), R"(["dockey","docno","docdate","code","paymentmethod","docamt","currencyrate",)"
                                 R"("updatecount","sdsknockoff"])" "\n");
  // Payment() builds the knock-off from an invoice number, an empty text, 7.98 and true. The empty
  // text is dropped, so three members remain.
  EXPECT_EQ(Members(body, ".sdsknockoff[0]"), "[\"docno\",\"koamt\",\"knockoff\"]\n");

  std::string error;
  // The client adds an asterisk to the upper-cased number, so asking for ctr0001-1 finds both
  // CTR0001-1-P1 and CTR0001-1-P2.
  const std::vector<TCustomerPayment> found = client.GetCustomerPaymentsByDocNo("ctr0001-1", "/customerpayment", error);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1].docno, "CTR0001-1-P2");
  EXPECT_EQ(found[1].paymentmethod, "CASH");
  EXPECT_EQ(FBackOffice.Requests().back().Path, "/customerpayment?docno=CTR0001-1*");
  EXPECT_TRUE(client.GetCustomerPaymentsByDocNo("CTR0002", "/customerpayment", error).empty());
}

// Each case plants one reply for the next call, so the counter has to rise exactly once per case
// to stay in step with the requests.
TEST_F(ApiClientTest, RepliesOfAFailingBackOffice) {
  const TApiClient client = Client();
  // A case sets either Want, the returned text, or Thrown, a part of the exception's message, and
  // leaves the other null.
  struct TPostCase { const char* Name; int Status; const char* Body; const char* Want; const char* Thrown; };
  const TPostCase posts[] = {
      {"key as text", 201, R"({"dockey":"K-9"})", "K-9", nullptr},
      {"no key", 200, "{}", "", nullptr},
      {"duplicate value in any case", 500, "DUPLICATE Value for docno", "ALREADY_EXISTS", nullptr},
      {"conflict", 409, "", "ALREADY_EXISTS", nullptr},
      {"server error", 500, "boom", nullptr, "API Error posting Sales (POST): 500 - boom"},
      {"accepted but not an object", 201, "[1]", nullptr, "not a JSON object"},
  };
  int call = 0;
  for (const TPostCase& c : posts) {
    SCOPED_TRACE(c.Name);
    FBackOffice.Fault("POST", "/salesinvoice", ++call, c.Status, c.Body);
    if (c.Thrown) {
      EXPECT_THAT([&] { client.PostSalesInvoice(Invoice("CTR0001-" + std::to_string(call))); },
                  testing::ThrowsMessage<EApiError>(HasSubstr(c.Thrown)));
    } else {
      // Every case posts a number of its own, so ALREADY_EXISTS can come only from the planted
      // reply and not from an invoice the fake already holds.
      EXPECT_EQ(client.PostSalesInvoice(Invoice("CTR0001-" + std::to_string(call))), c.Want);
    }
  }

  // A read takes an error status as nothing found and hands over the server's message if there is
  // one. With status 200, an empty body, null or an empty data list also mean nothing found, but
  // an array or broken JSON throws. Error is not compared for the cases that throw.
  struct TReadCase { const char* Name; int Status; const char* Body; const char* Error; bool Throws; };
  const TReadCase reads[] = {
      {"not found with a message", 404, R"({"error":{"message":"No such invoice"}})", "No such invoice", false},
      {"error without a message", 500, "<html>", "", false},
      {"empty data", 200, R"({"data":[]})", "", false},
      {"empty body", 200, "", "", false},
      {"null", 200, "null", "", false},
      {"an array", 200, "[]", "", true},
      {"not JSON", 200, "oops", "", true},
  };
  // Faults are counted per method and path, so the reads start from 1 although posts came before
  // them.
  call = 0;
  for (const TReadCase& c : reads) {
    SCOPED_TRACE(c.Name);
    FBackOffice.Fault("GET", "/salesinvoice/*", ++call, c.Status, c.Body);
    std::string error;
    if (c.Throws) {
      EXPECT_THROW(client.GetSalesInvoiceByDocNo("X", "/salesinvoice/*", error), EApiError);
    } else {
      EXPECT_FALSE(client.GetSalesInvoiceByDocNo("X", "/salesinvoice/*", error));
      EXPECT_EQ(error, c.Error);
    }
  }
}

// The second of three payments is refused: the first stays posted and the third is never sent,
// which makes two requests and one document. A 409 throws here, while for an invoice it gives
// ALREADY_EXISTS.
TEST_F(ApiClientTest, FirstRefusedPaymentStopsTheRest) {
  const TApiClient client = Client();
  FBackOffice.Fault("POST", "/customerpayment", 2, 409, R"({"error":{"message":"Duplicate value"}})");
  std::vector<TCustomerPaymentDoc> payments = {Payment("P1", "I1"), Payment("P2", "I1"), Payment("P3", "I1")};
  EXPECT_THAT([&] { client.PostCustomerPayments(payments, "C1"); },
              testing::ThrowsMessage<EApiError>(HasSubstr("API Error Posting Payment (POST): 409 - {\"error\"")));
  EXPECT_EQ(FBackOffice.Requests().size(), 2u);
  EXPECT_EQ(FBackOffice.Documents("customerpayment").size(), 1u);
}

TEST_F(ApiClientTest, RefusedBeforeAnythingIsSent) {
  TApiClientOptions noHost;
  noHost.Credentials.SetKeys("a", "b");
  std::string error;
  EXPECT_THAT([&] { TApiClient(noHost).GetCustomerPaymentsByDocNo("X", "/customerpayment", error); },
              testing::ThrowsMessage<EApiError>(HasSubstr("BackOfficeApiHost")));
  const TApiClient client = Client();
  EXPECT_THAT([&] { client.CallAPI("/salesinvoice", "patch", {}, ""); },
              testing::ThrowsMessage<EApiError>(testing::StrEq("CallAPI: unsupported method: patch")));
  // Dot segments, an escaped asterisk, a bare space and a missing leading slash are refused
  // outright rather than tidied up.
  for (const char* path : {"/a/./b", "/a/../b", "/a%2Ab", "/a b", "salesinvoice"})
    EXPECT_THROW(client.CallAPI(path, "GET", {}, ""), EApiError) << path;
  // Shows that the refusals above came from the client and not from the server.
  EXPECT_TRUE(FBackOffice.Requests().empty());
}

// The same refusal reaches the caller in two ways: a read returns nothing and puts the server's
// message in error, a post throws with the status in its message.
TEST_F(ApiClientTest, WrongSecretIsRefusedBySignature) {
  std::string error;
  EXPECT_FALSE(Client("not-the-secret").GetSalesInvoiceByDocNo("X", "/salesinvoice/*", error));
  EXPECT_EQ(error, "The request signature does not match");
  EXPECT_THAT([&] { Client("not-the-secret").PostSalesInvoice(Invoice("CTR0001-1")); },
              testing::ThrowsMessage<EApiError>(HasSubstr("API Error posting Sales (POST): 403")));
}

TEST_F(ApiClientTest, QueryValuesThatWouldChangeTheAddressAreEncoded) {
  const TApiClient client = Client();
  // The fake signs from the decoded parameters, so a 404 (not 403) shows the signature held.
  const THttpResponse response = client.CallAPI("/lookup", "GET", {"docno=A&B#C+D%E F/G*", "x=1=2"}, "");
  EXPECT_EQ(response.Status, 404);
  // Only the first equals sign of an entry parts name from value, so x=1=2 is x with the value 1=2
  // and goes out as x=1%3D2. In the values & # + % and the space are escaped too, while the slash
  // and the asterisk stay as they are.
  EXPECT_EQ(FBackOffice.Requests().at(0).Path, "/lookup?docno=A%26B%23C%2BD%25E%20F/G*&x=1%3D2");
}

TEST_F(ApiClientTest, NetworkFailuresPropagate) {
  FBackOffice.Fault("GET", "/salesinvoice/*", 1, 0, "", 5);
  std::string error;
  // The limit is 500 ms here instead of the fixture's 10000, so the test does not have to wait
  // long for the failure. Reads report bad statuses through error, but a failed connection throws.
  EXPECT_THROW(Client(Secret, 500).GetSalesInvoiceByDocNo("X", "/salesinvoice/*", error), EApiError);

  TApiClientOptions untrusted;  // the test CA is not in the system's store
  untrusted.Credentials.Host = FBackOffice.Host();
  untrusted.TimeoutMs = 5000;
  EXPECT_THROW(TApiClient(untrusted).GetSalesInvoiceByDocNo("X", "/salesinvoice/*", error), EApiError);
}

TEST_F(ApiClientTest, SecretsNeverReachTheLog) {
  const TApiClient client = Client();
  client.PostSalesInvoice(Invoice("CTR0001-1"));
  std::vector<TCustomerPaymentDoc> payments = {Payment("P1", "CTR0001-1")};
  client.PostCustomerPayments(payments, "C1");
  // With an empty log the loop below would pass without having checked anything.
  ASSERT_FALSE(FLog.empty());
  // Bodies are meant to be logged; it is only the credentials that have to stay out.
  EXPECT_THAT(FLog, testing::Contains(testing::StartsWith("Body {\"docno\":\"CTR0001-1\"")));
  EXPECT_THAT(FLog, testing::Contains(testing::StartsWith("Sales JSON saved: ")));
  for (const std::string& line : FLog) {
    EXPECT_THAT(line, testing::Not(HasSubstr(Secret)));
    // Looks for the secret's hash as well as its plain text. The scheme name in the next check
    // opens the Authorization value, so a logged header would be caught by it.
    EXPECT_THAT(line, testing::Not(HasSubstr(TAWSRequest::SHA256Hex(Secret))));
    EXPECT_THAT(line, testing::Not(HasSubstr("AWS4-HMAC-SHA256")));
  }
}

TEST_F(ApiClientTest, InvoiceCopyIsSavedBeforeSending) {
  TTempFolder home("kassora-copies");
  // Sends the saved copies to a folder of this test's own, so the search below finds no others.
  TScopedEnvironment appData("LOCALAPPDATA", home.Path().string());
  const TApiClient client = Client();
  FBackOffice.Fault("POST", "/salesinvoice", 1, 500, "down");
  EXPECT_THROW(client.PostSalesInvoice(Invoice("CTR/01:1")), EApiError);
  std::vector<std::filesystem::path> copies;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path()))
    if (entry.is_regular_file()) copies.push_back(entry.path());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].parent_path().filename(), "SalesInvoices");
  // The slash and the colon, which Windows does not allow in file names, become underscores:
  // CTR/01:1 gives CTR_01_1. The digit groups and the eight characters after them keep copies of
  // the same invoice apart.
  EXPECT_THAT(copies[0].filename().string(), testing::MatchesRegex(R"(CTR_01_1_[0-9]{8}_[0-9]{6}_[0-9]{3}_[a-z0-9]{8}\.json)"));
  std::ifstream in(copies[0]);
  // The copy has to match the sent body byte for byte, even though the post itself failed.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), FBackOffice.Requests().at(0).Body);

  // A copy that cannot be written stops the post.
  std::filesystem::remove_all(copies[0].parent_path());
  std::ofstream(copies[0].parent_path().string());  // a file where the folder belongs
  EXPECT_THROW(client.PostSalesInvoice(Invoice("CTR0001-2")), EApiError);
  // Still the one request of the first post, so the second invoice never left the client.
  EXPECT_EQ(FBackOffice.Requests().size(), 1u);
}

}  // namespace
