/*
 * Checks that tokens are read or refused claim by claim, that the Base64URL functions undo each
 * other, and that the request records keep their member names and order in JSON. Tokens are
 * assembled here from a readable payload, so each case shows just the claim it is about.
 */
#include <EIVRequest.Records.h>
#include <MyInvois.Token.h>

#include <gtest/gtest.h>

using namespace MyInvois;

namespace {

// Only the middle part varies, since FromText does not read the other two.
std::string Token(const std::string& payload) { return "eyJhbGciOiJIUzI1NiJ9." + Base64UrlEncode(payload) + ".c2ln"; }

}  // namespace

TEST(MyInvoisToken, ReadsItsClaimsOrRefusesTheToken) {
  const TMyInvoisToken sandbox = TMyInvoisToken::FromText(
      Token(R"({"sub":"T-001","env":"sandbox","aud":["eiv-request"],"exp":1893456000})"));
  EXPECT_EQ(sandbox.Subject, "T-001");
  EXPECT_TRUE(sandbox.IsSandbox());
  EXPECT_EQ(sandbox.Audience, std::vector<std::string>{"eiv-request"});
  EXPECT_EQ(sandbox.ExpiresAt, 1893456000);
  EXPECT_FALSE(TMyInvoisToken::FromText(Token(R"({"sub":"T","env":"production"})")).IsSandbox());
  EXPECT_EQ(TMyInvoisToken::FromText(Token(R"({"env":"production"})")).Subject, "");

  // The cases fail at different stages: too few dots, a payload that is no object or no JSON, a
  // missing or unknown "env", claims of a wrong type, and last a character outside the alphabet.
  for (const std::string bad : {std::string("no dots"), std::string("a.b"), Token("[1,2]"), Token("not json"),
                                Token(R"({"sub":"T"})"), Token(R"({"sub":"T","env":"test"})"),
                                Token(R"({"sub":"T","env":"sandbox","aud":"x"})"), Token(R"({"sub":1,"env":"sandbox"})"),
                                std::string("x.!!!.y")}) {
    EXPECT_THROW(TMyInvoisToken::FromText(bad), EMyInvoisTokenError) << bad;
  }
}

TEST(MyInvoisToken, Base64UrlRoundTripsEveryLength) {
  std::string bytes;
  // Lengths 0 to 39 reach each remainder modulo 3, so the encoder ends with no bits, two bits and
  // four bits left over.
  for (int n = 0; n < 40; ++n) {
    EXPECT_EQ(Base64UrlDecode(Base64UrlEncode(bytes)), bytes);
    // Bytes from 0xF0 to 0xFF have the top bit set, which would expose a sign extension in either
    // direction.
    bytes += char(0xF0 + n % 16);
  }
  // These bytes give both characters in which the URL alphabet differs from plain Base64, and a
  // length that plain Base64 would pad with '='.
  EXPECT_EQ(Base64UrlEncode("\xfb\xff"), "-_8");
}

TEST(EIVRequestRecords, WriteAndReadTheWireMembers) {
  TEIVRequestRequest_JSON body{"4c0d", 3, 120, 40, 40, "UERG", "PEludm9pY2U+"};
  EXPECT_EQ(body.ToJSONObject().dump(),
            R"({"requestId":"4c0d","qrLeft":3,"qrTop":120,"qrWidth":40,"qrHeight":40,"receiptPdf":"UERG","document":"PEludm9pY2U+"})");
  // Members the record does not know are ignored, and below a null or absent member is accepted; a
  // member of the wrong type, or text that is no JSON object, throws.
  EXPECT_EQ(TEIVRequest_NewRequest::FromJSON(R"({"requestId":"abc","extra":1})").RequestId, "abc");
  const TEIVRequest_GetRequest got = TEIVRequest_GetRequest::FromJSON(R"({"requestId":"abc","createdAt":null,"status":"Valid"})");
  EXPECT_EQ(got.Status, "Valid");
  const TEIVRequest_Error error = TEIVRequest_Error::FromJSON(R"({"code":"E1","message":"Bad rectangle"})");
  EXPECT_EQ(error.Message, "Bad rectangle");
  EXPECT_EQ(error.ToJSONString(), R"({"code":"E1","message":"Bad rectangle"})");
  EXPECT_ANY_THROW(TEIVRequest_Error::FromJSON("<html>503</html>"));
  EXPECT_ANY_THROW(TEIVRequest_Error::FromJSON("[]"));
  EXPECT_ANY_THROW(TEIVRequest_GetRequest::FromJSON(R"({"status":3})"));
}
