/*
 * Checks request authorization against fixed, already signed requests, so no signer runs here. The
 * fixture sets the handler's global host, clock and key provider, the tests alter a copy of a
 * signed request or one of these settings, and Outcome turns the result or refusal into one text
 * to compare. Two further tests stand outside the fixture: one for parsing and encoding, the other
 * for reading keys from the user table, which sets and resets its own hooks.
 */
#include "AWSv4Auth.IW.h"
#include "Common.IW.h"
#include "Content.Error.IW.h"

#include <BackOfficeFixture.h>
#include <Framework.Hash.Password.h>
#include <Framework.Texts.h>
#include <SecretProtector.h>

#include <gtest/gtest.h>

using Framework::Text;
using Framework::TTextId;

namespace {

// Requests signed by botocore at 2024-01-31 23:59:59 UTC for host api.example.test.
constexpr const char* Secret = "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY";
// The same instant as the X-Amz-Date of both requests, one second before a month ends. A clock 300
// s later reads 2024-02-01 00:04:59 while the credential still says 20240131, so the time tests
// also cross a date boundary.
const TUtcTime SignedAt = TUtcTime(std::chrono::sys_days(std::chrono::year(2024) / 1 / 31)) +
                          std::chrono::hours(23) + std::chrono::minutes(59) + std::chrono::seconds(59);

// The signature covers the method, path, query, body and the three listed headers, so changing one
// of them here calls for a new signature. The Host header deliberately differs from the signed
// host, which the handler takes from SetAPIHost. The value with a space makes the query's encoding
// count.
TWebRequest HeaderForm() {
  TWebRequest r;
  r.Method = THttpMethod::Post;
  r.Path = "/api/items";
  r.Params = {{"b", "2"}, {"a", "x y"}};
  r.Headers = {{"Content-Type", "application/json"},
               {"Host", "127.0.0.1:8080"},
               {"X-Amz-Date", "20240131T235959Z"},
               {"Authorization",
                "AWS4-HMAC-SHA256 Credential=AKID/alice/20240131/eu-west-1/execute-api/aws4_request, "
                "SignedHeaders=content-type;host;x-amz-date, "
                "Signature=176b133f454d27d7f9b87062cc4865e31332660032513f2736383bd1fa5850bc"}};
  r.Body = R"({"n":1})";
  return r;
}

// Carries the signature in the query instead of a header. Only the host is signed as a header, and
// the request has none, so its value can come only from SetAPIHost.
TWebRequest QueryForm() {
  TWebRequest r;
  r.Path = "/api/items";
  r.Params = {{"b", "2"},
              {"X-Amz-Algorithm", "AWS4-HMAC-SHA256"},
              {"X-Amz-Credential", "AKID/alice/20240131/eu-west-1/execute-api/aws4_request"},
              {"X-Amz-Date", "20240131T235959Z"},
              {"X-Amz-Expires", "300"},
              {"X-Amz-SignedHeaders", "host"},
              {"X-Amz-Signature", "b0dcf3b51f2b17a69db8bb93237552ba069c5e2972c44906ddd9f02a80be9a56"}};
  return r;
}

class AWSv4AuthTest : public testing::Test {
protected:
  void SetUp() override {
    TIWAWSv4AuthHandler::SetAPIHost("api.example.test");
    // Reads Now on every call, so a test moves the time by assigning Now.
    TIWAWSv4AuthHandler::SetClock([this] { return Now; });
    TIWAWSv4AuthHandler::SetAWSv4SecretKeyProvider([](const std::string& user) {
      if (user != "alice") throw EContent(401, Text(TTextId::WebAuthnUnauthorized));
      return std::string(Secret);
    });
  }
  // The handler's settings outlive a test. The clock also holds a pointer to this fixture and must
  // be replaced before the fixture is destroyed.
  void TearDown() override {
    TIWAWSv4AuthHandler::SetAWSv4SecretKeyProvider({});
    TIWAWSv4AuthHandler::SetClock({});
    TIWAWSv4AuthHandler::SetAPIHost({});
  }

  // "ok:<user>", or the status, the challenge and the message of the refusal.
  std::string Outcome(const TWebRequest& request) {
    // The more specific type is caught first, or its challenge would be missing from the text.
    // Other exceptions are not caught and fail the test.
    try {
      return "ok:" + TIWAWSv4AuthHandler::Authorize(request);
    } catch (const EContentUnauthorized& e) {
      return std::to_string(e.HttpStatus()) + " " + e.WWWAuthenticate() + " " + e.what();
    } catch (const EContent& e) {
      return std::to_string(e.HttpStatus()) + " " + e.what();
    }
  }

  TUtcTime Now = SignedAt;
};

// The text Outcome gives for a refusal that carries a challenge.
std::string Challenge(TTextId id) { return "401 AWS4-HMAC-SHA256 " + Text(id); }

}  // namespace

TEST_F(AWSv4AuthTest, RequestTimeWithinFiveMinutesEitherWay) {
  struct TCase { const char* Name; int Offset; bool Passes; };
  // The offset moves the handler's clock, not the request: +300 makes the request 300 s old, -300
  // puts it 300 s in the future. Both limits are inclusive, so 301 is the first refused value.
  const TCase cases[] = {{"now", 0, true},        {"300 s old", 300, true},      {"301 s old", 301, false},
                         {"300 s ahead", -300, true}, {"301 s ahead", -301, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Now = SignedAt + std::chrono::seconds(c.Offset);
    // An expired request is refused without a challenge, hence the bare status instead of
    // Challenge().
    EXPECT_EQ(Outcome(HeaderForm()), c.Passes ? "ok:alice" : "401 " + Text(TTextId::ReqeustHasExpired));
  }
}

TEST_F(AWSv4AuthTest, QueryFormSignsEveryParameterButTheSignature) {
  EXPECT_EQ(Outcome(QueryForm()), "ok:alice");
  TWebRequest dropped = QueryForm();
  // The rest of the query stays valid, but the signed text included this parameter, so the
  // signature no longer matches.
  dropped.Params.erase("X-Amz-Expires");
  EXPECT_EQ(Outcome(dropped), Challenge(TTextId::InvalidSignature));
}

TEST_F(AWSv4AuthTest, RefusesWhatWasNotSigned) {
  struct TCase { const char* Name; std::function<void(TWebRequest&)> Change; TTextId Text; };
  // If `from` does not occur, find returns npos and std::string::replace throws, so a case that no
  // longer fits HeaderForm fails instead of testing nothing.
  const auto replace = [](TWebRequest& r, const std::string& from, const std::string& to) {
    std::string& h = r.Headers["Authorization"];
    h.replace(h.find(from), from.size(), to);
  };
  // Cases expecting InvalidSignature stay well formed but no longer match; the others cannot be
  // read as an authorization at all. Index 5 of the body is the digit, giving {"n":2}. The
  // credential has six parts, AKID/alice counting as two: dropping the last leaves five, while
  // "//" keeps six with one empty.
  const TCase cases[] = {
      {"body byte", [](TWebRequest& r) { r.Body[5] = '2'; }, TTextId::InvalidSignature},
      {"body dropped", [](TWebRequest& r) { r.Body.clear(); }, TTextId::InvalidSignature},
      {"query value", [](TWebRequest& r) { r.Params.find("b")->second = "3"; }, TTextId::InvalidSignature},
      {"signed header value", [](TWebRequest& r) { r.Headers["Content-Type"] = "text/plain"; }, TTextId::InvalidSignature},
      {"path", [](TWebRequest& r) { r.Path = "/api/items/"; }, TTextId::InvalidSignature},
      {"method", [](TWebRequest& r) { r.Method = THttpMethod::Put; }, TTextId::InvalidSignature},
      {"sixth part", [&](TWebRequest& r) { replace(r, "aws4_request", "aws4_other"); }, TTextId::InvalidSignature},
      {"signature case", [&](TWebRequest& r) { replace(r, "Signature=176b", "Signature=176B"); }, TTextId::InvalidSignature},
      {"no credential", [&](TWebRequest& r) { replace(r, "Credential=", "Credentials="); }, TTextId::InvalidAuthorizationHeader},
      {"five parts", [&](TWebRequest& r) { replace(r, "/aws4_request", ""); }, TTextId::InvalidAuthorizationHeader},
      {"empty part", [&](TWebRequest& r) { replace(r, "/eu-west-1/", "//"); }, TTextId::InvalidAuthorizationHeader},
      {"other scheme", [](TWebRequest& r) { r.Headers["Authorization"] = "Basic YWxpY2U6eA=="; }, TTextId::InvalidAuthorizationHeader},
      {"no authorization", [](TWebRequest& r) { r.Headers.erase("Authorization"); }, TTextId::InvalidAuthorizationHeader},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh copy each time, so that changes do not add up.
    TWebRequest request = HeaderForm();
    c.Change(request);
    EXPECT_EQ(Outcome(request), Challenge(c.Text));
  }
}

TEST_F(AWSv4AuthTest, SignsTheConfiguredHostNotTheOneConnectedTo) {
  // Now equal to the request's own Host header, yet the signature was made for api.example.test
  // and must fail.
  TIWAWSv4AuthHandler::SetAPIHost("127.0.0.1:8080");
  EXPECT_EQ(Outcome(HeaderForm()), Challenge(TTextId::InvalidSignature));
}

TEST_F(AWSv4AuthTest, NoKeyProviderIsAServerErrorNeverAPass) {
  TIWAWSv4AuthHandler::SetAWSv4SecretKeyProvider({});
  // Compares the status only; the message is left open.
  EXPECT_EQ(Outcome(HeaderForm()).substr(0, 4), "500 ");
}

TEST_F(AWSv4AuthTest, BadRequestTimeIsAnError) {
  TWebRequest request = HeaderForm();
  // In turn: empty, with separators, month 13, and the right length of 16 but ending in 0 instead
  // of Z.
  for (const char* date : {"", "2024-01-31T23:59:59Z", "20241331T235959Z", "20240131T2359590"}) {
    SCOPED_TRACE(date);
    request.Headers["X-Amz-Date"] = date;
    EXPECT_THROW(TIWAWSv4AuthHandler::Authorize(request), std::invalid_argument);
  }
}

// Field names are read in any case and separated by a space or a comma, while ToString writes one
// fixed spelling with commas. The account name is the first two credential parts, the user the
// second alone. SafeEncode works on bytes, so a two-byte UTF-8 character becomes two escapes.
TEST(AWSv4Authorization, ConversionsAndSafeEncode) {
  const auto a = TIWAWS4Authorization::FromHeader(
      "AWS4-HMAC-SHA256 credential=K/u/20240131/r/s/aws4_request signedheaders=host,SIGNATURE=ab");
  EXPECT_EQ(a.AccountName, "K/u");
  EXPECT_EQ(a.User, "u");
  EXPECT_EQ(a.Request, "aws4_request");
  EXPECT_EQ(a.ToString(), "AWS4-HMAC-SHA256 Credential=K/u/20240131/r/s/aws4_request,SignedHeaders=host,Signature=ab");
  EXPECT_EQ(SafeEncode("aZ09-._~ !*'()/+=&\xC3\xA9"), "aZ09-._~%20%21%2A%27%28%29%2F%2B%3D%26%C3%A9");
}

TEST(AWSv4SecretKeyProvider, ReadsTheKeyFromTheUserTable) {
  TBackOfficeFixture fixture;
  CurrentURI = [&] { return fixture.URI(); };
  TUtcTime now = SignedAt;
  TIWAWSv4AuthHandler::SetClock([&] { return now; });
  const auto store = [&](const char* code, const char* key, TUtcTime expiry) {
    fixture.AddUser(code, code);
    fixture.SetPasswd(code, Framework::THash_Password("$y$hash", key, expiry).ToStored());
  };
  store("ALICE", "k-alice", {});
  // Valid at SignedAt, when the first lookup runs, and expired once the clock moves on two seconds
  // below.
  store("BOB", "k-bob", SignedAt + std::chrono::seconds(1));
  store("CAROL", "", {});
  fixture.AddUser("LEGACY", "legacy");
  // Written as plain lines of hash, key and expiry, without ToStored, to show that this form is
  // still read.
  fixture.SetPasswd("LEGACY", "$y$hash\nk-legacy\n0");

  EXPECT_EQ(TAWSv4SecretKeyProvider::Get("alice"), "k-alice");  // lower case finds ALICE; expiry 0 never expires
  EXPECT_EQ(TAWSv4SecretKeyProvider::Get("LEGACY"), "k-legacy");
  EXPECT_EQ(TAWSv4SecretKeyProvider::Get("bob"), "k-bob");
  now += std::chrono::seconds(2);
  struct TCase { const char* User; TTextId Text; };
  // An empty key is answered like an unknown user, so only an expired key gets a text of its own.
  // The name with quotes is looked up as plain text and finds nobody.
  for (const TCase& c : {TCase{"bob", TTextId::APISecretKeyExpired}, TCase{"carol", TTextId::WebAuthnUnauthorized},
                         TCase{"nobody", TTextId::WebAuthnUnauthorized}, TCase{"x' OR '1'='1", TTextId::WebAuthnUnauthorized}}) {
    SCOPED_TRACE(c.User);
    try {
      TAWSv4SecretKeyProvider::Get(c.User);
      // Without this a lookup that returns normally would pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const EContent& e) {
      EXPECT_EQ(e.HttpStatus(), 401);
      EXPECT_EQ(e.what(), Text(c.Text));
    }
  }
  const std::string stored = Framework::THash_Password("h", "k-secret").ToStored();
  EXPECT_TRUE(TSecretProtector::IsProtected(stored));
  EXPECT_EQ(stored.find("k-secret"), std::string::npos);
  // A hash made without an expiry reads back as TUtcTime{}, the value that means it never expires.
  EXPECT_TRUE(Framework::THash_Password::FromStored(stored).GetExpiryDate() == TUtcTime{});
  // Both hooks refer to locals of this test and must be emptied before it returns.
  TIWAWSv4AuthHandler::SetClock({});
  CurrentURI = nullptr;
}
