/*
 * Tests the client of the e-invoice request portal against a local HTTPS server, and the REST
 * response type on its own. The fixture mints a sandbox and a production token, and Client() hands
 * a token to the client through a callback. ConfigureEnv reads the token's claims and picks the
 * API root and the portal, so tests that expect a request to arrive call it first. Server.Answer
 * sets the reply for a method and path beforehand, and Requests() shows what came in.
 */
#include <DeveloperLog.h>
#include <MyInvois.Token.h>
#include <POS.EIVRequest.API.h>
#include <TestHttpsServer.h>
#include <TestSupport.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace MyInvois;

namespace {

// A token signed by python3-jwt, as the data packages bring them (Debian's interpreter, which
// has the module, whatever else comes first on the path).
std::string MintToken(const std::string& claims) {
  // The claims stand between single quotes in a shell command, so they must not contain one. The
  // line end that print adds has to go, or it would become part of the token.
  std::string token = ShellOutput("/usr/bin/python3 -c 'import json, sys, jwt; print(jwt.encode(json.loads(sys.argv[1]), "
                                 "\"test-key\", algorithm=\"HS256\"))' '" + claims + "'");
  while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) token.pop_back();
  return token;
}

// Works out the expected header value apart from the client. The token needs at least one
// character that is not a space: with none, find_first_not_of returns npos and substr throws.
std::string TrimmedToken(std::string token) {
  while (!token.empty() && (token.back() == '\n' || token.back() == ' ')) token.pop_back();
  return token.substr(token.find_first_not_of(' '));
}

// Decodes the part between the two dots, both of which must be there. In h.cGF5.s they are at 1
// and 6, so the part starts at 2 and is 6 - 1 - 1 = 4 characters long.
std::string PayloadOf(const std::string& token) {
  const std::size_t first = token.find('.'), second = token.find('.', first + 1);
  return Base64UrlDecode(token.substr(first + 1, second - first - 1));
}

class EIVRequestPOSAPI : public ::testing::Test {
protected:
  void SetUp() override {
    // Both roots are on the same server and differ only in their prefix, so the path of a recorded
    // request tells which environment was chosen.
    Settings.SandboxApiRoot = Server.Url("/sb");
    Settings.ProductionApiRoot = Server.Url("/prod");
    Settings.SandboxPortal = "https://portal-sandbox.example/r";
    Settings.ProductionPortal = "https://portal.example/r";
    Settings.CaFile = Server.CaFile();
  }
  // The handler is static, and one test installs a lambda that refers to its own local counter, so
  // it must not outlast that test.
  void TearDown() override { EEIVRequestPOSAPI::SetDefaultHandler(nullptr); }

  // Settings are handed over at this moment, so a test that changes them does so before calling
  // it. The callback holds its own copy of the token and stays valid after the return.
  TEIVRequestPOSAPI Client(std::optional<std::string> token) {
    return TEIVRequestPOSAPI(Settings, [token] { return token; });
  }

  TTestHttpsServer Server;
  TEIVPortalSettings Settings;
  // The audience is a text here and an array in the production token, the two forms that
  // NormalizeTokenAudience has to tell apart.
  const std::string SandboxToken = MintToken(R"({"sub":"T-01","env":"sandbox","aud":"eiv"})");
  const std::string ProductionToken = MintToken(R"({"sub":"T-01","env":"production","aud":["eiv"]})");
};

}  // namespace

TEST_F(EIVRequestPOSAPI, TheTokenChoosesEnvironmentRootAndPortal) {
  // A null Path marks a token that cannot be used: no request is made for it, and the portal falls
  // back to the sandbox one.
  struct TCase {
    const char* Name;
    std::optional<std::string> Token;
    TEIVEnvState State;
    const char* Path;
    const char* Portal;
  };
  const TCase cases[] = {
      {"sandbox", SandboxToken, esSandbox, "/sb/request/invoice/a%2Fb", "https://portal-sandbox.example/r"},
      {"production", "  " + ProductionToken + "\n", esProduction, "/prod/request/invoice/a%2Fb", "https://portal.example/r"},
      {"no row", std::nullopt, esNone, nullptr, "https://portal-sandbox.example/r"},
      {"empty", "", esNone, nullptr, "https://portal-sandbox.example/r"},
      {"malformed", "not-a-token", esNone, nullptr, "https://portal-sandbox.example/r"},
      {"no subject", MintToken(R"({"env":"production"})"), esNone, nullptr, "https://portal-sandbox.example/r"},
      {"payload not an object", "a." + Base64UrlEncode("[1]") + ".c", esNone, nullptr, "https://portal-sandbox.example/r"},
  };
  // Both environments have an answer ready, so a wrong root shows up in the path check and not as
  // a failed request. The slash in the id a/b goes out as %2F, which keeps the id in one path
  // segment.
  for (const char* path : {"/sb/request/invoice/a%2Fb", "/prod/request/invoice/a%2Fb"})
    Server.Answer("GET", path, {.Status = 200, .Headers = {{"Content-Type", "application/json"}},
                             .Body = R"({"requestId":"a/b","createdAt":"2026-12-17T01:00:00Z","status":"Pending"})"});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEIVRequestPOSAPI client = Client(c.Token);
    EXPECT_EQ(client.ConfigureEnv(), c.State);
    EXPECT_EQ(client.RequestPortal(), c.Portal);
    if (!c.Path) continue;
    // Drops the requests of earlier cases, so that the first one recorded belongs to this case.
    Server.ClearRequests();
    EXPECT_EQ(client.GetRequest("a/b").Obj().Status, "Pending");
    ASSERT_EQ(Server.Requests().size(), 1u);
    const TTestHttpRequest sent = Server.Requests()[0];
    EXPECT_EQ(sent.Path, c.Path);
    EXPECT_EQ(sent.Header("app-id"), "kassora");
    // The stored token goes out as stored (trimmed), never the rewritten one.
    EXPECT_EQ(sent.Header("Authorization"), "Bearer " + TrimmedToken(*c.Token));
  }
  EXPECT_THROW(Client(std::nullopt).GetRequest("x"), std::runtime_error);
  // EXPECT_THROW cannot look at the text, so the call is made again to compare it. The check above
  // already fails if nothing is thrown.
  try {
    Client(std::nullopt).GetRequest("x");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "EIVRequestPOSAPI: accessToken not found in POS_REGISTRY");
  }
}

TEST_F(EIVRequestPOSAPI, NormalizeTokenAudience) {
  // Parsed JSON is compared without regard to member order; the order is checked on the raw text
  // below.
  EXPECT_EQ(nlohmann::json::parse(PayloadOf(TEIVRequestPOSAPI::NormalizeTokenAudience(SandboxToken))),
            nlohmann::json::parse(R"({"sub":"T-01","env":"sandbox","aud":["eiv"]})"));
  const std::string rewritten = TEIVRequestPOSAPI::NormalizeTokenAudience(SandboxToken);
  // Takes the last 14 characters, the length of the expected ending.
  EXPECT_EQ(PayloadOf(rewritten).substr(PayloadOf(rewritten).size() - 14), R"("aud":["eiv"]})");  // moved to the end
  // Base64url in a token carries no padding, so the rewritten payload must not bring any in.
  EXPECT_EQ(rewritten.find('='), std::string::npos);
  // An audience that is already an array, or is missing, leaves the claims as they were. Only the
  // claims are compared, not the token's text.
  for (const std::string& same : {ProductionToken, MintToken(R"({"sub":"x","env":"sandbox"})")})
    EXPECT_EQ(nlohmann::json::parse(PayloadOf(TEIVRequestPOSAPI::NormalizeTokenAudience(same))),
              nlohmann::json::parse(PayloadOf(same)));
  EXPECT_EQ(TEIVRequestPOSAPI::NormalizeTokenAudience("no-dots-at-all"), "no-dots-at-all");
  const std::string notJson = "h." + Base64UrlEncode("not json") + ".s";
  EXPECT_EQ(TEIVRequestPOSAPI::NormalizeTokenAudience(notJson), notJson);
  // A payload that is not JSON leaves the token untouched, but one that is JSON without being an
  // object throws.
  EXPECT_THROW(TEIVRequestPOSAPI::NormalizeTokenAudience("h." + Base64UrlEncode("42") + ".s"), std::invalid_argument);
}

TEST_F(EIVRequestPOSAPI, StatusJudgement) {
  // Message is the exception's text: the message from a JSON body, or else the status with its
  // reason. Raw is built from the parsed error and not copied from the body, so {"code":"BAD"}
  // comes back with an empty message member, and a body that is not JSON leaves it empty.
  struct TCase {
    TTestHttpAnswer Answer;
    bool Raises;
    const char* Message;
    const char* Raw;
  };
  const std::vector<std::pair<std::string, std::string>> json{{"Content-Type", "application/json"}};
  const TCase cases[] = {
      {{.Status = 200, .Headers = json, .Body = R"({"requestId":"other-id"})"}, false, "", ""},
      {{.Status = 201, .Headers = json, .Body = R"({"requestId":"other-id"})"}, false, "", ""},
      {{.Status = 409, .Headers = json, .Body = R"({"code":"DUP","message":"Request id already used"})"}, true,
       "Request id already used", R"({"code":"DUP","message":"Request id already used"})"},
      {{.Status = 400, .Headers = json, .Body = R"({"code":"BAD"})"}, true, "400 - Bad Request", R"({"code":"BAD","message":""})"},
      {{.Status = 408, .Body = ""}, true, "408 - Request Timeout", ""},
      {{.Status = 429, .Body = "slow down"}, true, "429 - Too Many Requests", ""},
      {{.Status = 503, .Headers = {{"Content-Type", "text/html"}}, .Body = "<html><body>Service Unavailable</body></html>"},
       true, "503 - Service Unavailable", ""},
  };
  TEIVRequestPOSAPI client = Client(SandboxToken);
  client.ConfigureEnv();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Answer.Status);
    Server.Answer("POST", "/sb/request/invoice", c.Answer);
    try {
      const auto response = client.NewRequest("id-1", {0, 0, 10, 10}, "%PDF", "<Invoice/>");
      // Reached only if nothing was thrown, so together with the check in the handler it catches a
      // missing exception as well as an unexpected one.
      EXPECT_FALSE(c.Raises);
      // The request was sent as id-1, so other-id proves that the value was read from the reply.
      EXPECT_EQ(TEIVRequest_NewRequest::FromJSON(response.Text()).RequestId, "other-id");
    } catch (const EEIVRequestPOSAPI& e) {
      EXPECT_TRUE(c.Raises);
      EXPECT_EQ(e.StatusCode, c.Answer.Status);
      EXPECT_STREQ(e.what(), c.Message);
      EXPECT_EQ(e.RawMessage, c.Raw);
    }
  }
  // A dropped connection is the HTTP client's failure, not a portal status.
  Server.Answer("POST", "/sb/request/invoice", {.Status = 200, .Body = "{}", .StallAfterBytes = 0, .StallSeconds = 0});
  EXPECT_THROW(client.NewRequest("id-1", {}, "", ""), std::runtime_error);

  // A default handler may take a failure; a 404 raises whatever it says.
  int asked = 0;
  // The comma counts the call and then returns true, which marks the failure as handled. The
  // client then returns the response with its status 500 instead of throwing.
  EEIVRequestPOSAPI::SetDefaultHandler([&](const EEIVRequestPOSAPI&) { return ++asked, true; });
  Server.Answer("DELETE", "/sb/request/invoice/x", {.Status = 500});
  EXPECT_EQ(client.DeleteRequest("x").StatusCode, 500);
  Server.Answer("DELETE", "/sb/request/invoice/x", {.Status = 404});
  EXPECT_THROW(client.DeleteRequest("x"), EEIVRequestPOSAPI);
  EXPECT_EQ(asked, 1);  // a 404 is not even offered to it
}

TEST_F(EIVRequestPOSAPI, RequestBodyCarriesRectangleAndMimeBase64) {
  TEIVRequestPOSAPI client = Client(ProductionToken);
  client.ConfigureEnv();
  Server.Answer("POST", "/prod/request/invoice", {.Status = 200, .Body = "{}"});
  std::string pdf = "%PDF-1.4\n";
  // Adds the byte values 0 to 255 and then 0 to 43, so zero bytes, line ends and bytes that are
  // not valid UTF-8 all have to survive the encoding.
  for (int i = 0; i < 300; ++i) pdf += char(i % 256);
  const std::string xml = "<?xml version=\"1.0\"?><Invoice>Kedai \xC3\xA9</Invoice>";
  TDeveloperLogCapture log;
  // The rectangle is given by its edges but sent as a corner and a size: 43 - 3 = 40 wide and 160
  // - 120 = 40 high.
  client.NewRequest("5b0e7c1e-0000-4000-8000-000000000001", {3, 120, 43, 160}, pdf, xml);
  ASSERT_EQ(Server.Requests().size(), 1u);
  const TTestHttpRequest sent = Server.Requests()[0];
  EXPECT_EQ(sent.Header("Content-Type"), "application/json");
  // ordered_json keeps the members as they were sent; the plain type would sort them and make the
  // order check below meaningless.
  const nlohmann::ordered_json body = nlohmann::ordered_json::parse(sent.Body);
  std::vector<std::string> members;
  for (const auto& [key, value] : body.items()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{"requestId", "qrLeft", "qrTop", "qrWidth", "qrHeight", "receiptPdf", "document"}));
  EXPECT_EQ(body["qrLeft"], 3);
  EXPECT_EQ(body["qrTop"], 120);
  EXPECT_EQ(body["qrWidth"], 40);
  EXPECT_EQ(body["qrHeight"], 40);
  const std::string encoded = body["receiptPdf"];
  // MIME Base64 breaks its lines after 76 characters. The 309 bytes of the PDF encode to 412
  // characters, enough for several lines.
  EXPECT_EQ(encoded.find("\r\n"), 76u);
  // Python's base64 reads back exactly what was sent.
  const std::string folder = ::testing::TempDir() + "eiv-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  for (const auto& [member, original] : {std::pair{"receiptPdf", pdf}, std::pair{"document", xml}}) {
    std::ofstream(folder + "/b64") << body[member].get<std::string>();
    // By default b64decode skips characters outside its alphabet, so the line breaks need not be
    // removed first.
    ShellOutput("python3 -c 'import base64, sys; open(sys.argv[2], \"wb\").write(base64.b64decode(open(sys.argv[1]).read()))' '" +
               folder + "/b64' '" + folder + "/out'");
    std::ifstream in(folder + "/out", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), original) << member;
  }
  std::filesystem::remove_all(folder);
  // Characters 20 to 49 of the token stand for the whole, so a logged copy that lacks its
  // beginning is found too.
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.find(ProductionToken.substr(20, 30)), std::string::npos) << line;
  // Shows that the call did log something, so the search above had lines to look through.
  EXPECT_FALSE(log.Lines(TLogCategory::EInvoice).empty());
}

TEST_F(EIVRequestPOSAPI, TheTokenGoesOnlyToAnHttpsRoot) {
  // One root is plain http and the other is empty. Each must make the call throw, and no request
  // may be recorded.
  for (const std::string root : {std::string("http://127.0.0.1:") + std::to_string(Server.Port()) + "/sb", std::string()}) {
    Settings.SandboxApiRoot = root;
    TEIVRequestPOSAPI client = Client(SandboxToken);
    client.ConfigureEnv();
    EXPECT_THROW(client.GetRequest("x"), std::runtime_error) << root;
  }
  EXPECT_TRUE(Server.Requests().empty());
}

TEST(RESTResponse, HandlerRecordsAndHeaders) {
  TRESTResponse<TEIVRequest_GetRequest> empty;
  // Asking before a response has been set is a mistake in the calling code, so it raises a
  // logic_error and not a status error.
  EXPECT_THROW(empty.Check(), std::logic_error);
  EXPECT_THROW(empty.OK(), std::logic_error);

  THttpResponse http;
  http.Ok = true;
  http.Status = 200;
  http.Headers = {{"Content-Type", "application/json"}};
  http.Body = "null";
  TRESTResponse<TEIVRequest_GetRequest> response;
  response.SetResponse(TRESTResponseData::From(http, "https://x/y"));
  EXPECT_TRUE(response.OK());
  // A body of null counts as a record with default fields, while the array and the number below
  // cannot be turned into one.
  EXPECT_EQ(response.Obj().Status, "");
  // Header names match in any case, and a missing header gives an empty text.
  EXPECT_EQ(response.GetHeaderValues("content-type"), "application/json");
  EXPECT_EQ(response.GetHeaderValues("X-None"), "");
  for (const char* body : {"[1]", "42"}) {
    http.Body = body;
    // The same object is used again, so a new response must replace the record read from the one
    // before; otherwise Obj() would return the old record and not throw.
    response.SetResponse(TRESTResponseData::From(http, ""));
    EXPECT_THROW(response.Obj(), EInvalidCast) << body;
  }
  // Ok is still true and the body is still 42 from the loop, so it is the status alone that turns
  // OK() false and makes Check() throw.
  http.Status = 502;
  http.StatusText = "Bad Gateway";
  response.SetResponse(TRESTResponseData::From(http, ""));
  EXPECT_FALSE(response.OK());
  try {
    response.Check();
    FAIL();
  } catch (const ERESTResponseError& e) {
    EXPECT_STREQ(e.what(), "502 - Bad Gateway");
  }
}
