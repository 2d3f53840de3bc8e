/*
 * Runs a real web server on a local port, talks to it over HTTP and compares the replies with what
 * the page objects recorded. WebServerTest starts a fresh server for each of its tests. OpenPage
 * begins a session and returns the cookie and token, which Post sends back to run a callback, so
 * OpenPage has to come first. The Page pointer lets a test look inside the session opened last.
 * Further tests check starting and stopping, TLS, form decoding and browser names without the
 * fixture.
 */
#include "WebCompression.h"
#include "WebServer.h"
#include "WebStdControls.h"

#include <TestSupport.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>
#include <regex>

namespace {

// A page with a button that queues script, a hidden one, and a callback echoing its parameter.
class TTestPage : public TIWAppForm {
public:
  TTestPage() {
    Title = "Test";
    auto& shown = Make<TIWButton>(*this, "BTNSHOWN");
    shown.Caption = "Go";
    // The script queued here comes back in the callback's answer, while Clicks shows whether the
    // handler ran at all.
    shown.OnAsyncClick = [this](TIWCustomControl&, const TIWParams&) {
      ++Clicks;
      ExecuteJS("window.flag = 1;");
    };
    auto& hidden = Make<TIWButton>(*this, "BTNHIDDEN");
    hidden.Css = "btn d-none";
    hidden.OnAsyncClick = [this](TIWCustomControl&, const TIWParams&) { ++Clicks; };
    RegisterCallBack("Echo", [this](const TIWParams& p) { CallbackResponse = p.Value("x"); });
    RegisterCallBack("Slow", [this](const TIWParams&) {
      // Inside counts the calls running at this moment and MaxInside keeps the peak; the sleep
      // holds a call open long enough for another to overlap if requests were let in together.
      const int inside = ++Inside;
      MaxInside = std::max(MaxInside.load(), inside);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      --Inside;
    });
    auto& uploader = Make<TIWFileUploader>(*this, "UPL");
    uploader.OnAsyncUploadCompleted = [this](TIWCustomControl& sender, const TIWParams&) {
      for (const TUploadedFile& f : static_cast<TIWFileUploader&>(sender).Files) Uploaded += f.FileName + ":" + f.Bytes + ";";
    };
  }
  std::atomic<int> Clicks = 0;
  std::atomic<int> Inside = 0;
  std::atomic<int> MaxInside = 0;
  std::string Uploaded;
};

class TEcho : public TContentBase {
public:
  void Execute(const TWebRequest& request, TWebReply& reply) override {
    if (request.Param("fail") == "1") throw std::runtime_error("broken");
    reply.ContentType = "text/plain";
    reply.Body = "echo " + request.Path;
  }
};

class WebServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    TWebServerOptions options;
    options.ProductVersion = "1.2.3";
    options.SessionTimeout = std::chrono::minutes(1);
    // Session age is measured on this counter, so a test can expire a session by adding to it
    // instead of waiting.
    options.Ticks = [this] { return Ticks.load(); };
    options.OnOpenMainForm = [this](TIWApplication& app) {
      auto page = std::make_unique<TTestPage>();
      // The application takes ownership of the page, so just a plain pointer is kept, and the next
      // session opened overwrites it.
      Page = page.get();
      app.Show(app.Adopt(std::move(page)));
    };
    // Returning false means there is no such file. The compressed flag tells the server that the
    // bytes are already gzip, so it has to unpack them for a client that does not accept gzip.
    options.StaticFile = [](const std::string& name, std::string& bytes, bool& compressed) {
      if (name == "js/app.js") {
        bytes = GzipCompress("var app = 1;", 6);
        compressed = true;
        return true;
      }
      if (name == "img/a.png") {
        bytes = "PNG";
        compressed = false;
        return true;
      }
      return false;
    };
    options.FindContentHandler = [this](const std::string& path) -> std::shared_ptr<TContentBase> {
      // The server asks by folder: a request for /api/users/1 arrives here as /api/.
      return path == "/api/" ? Echo : nullptr;
    };
    Server = std::make_unique<TWebServer>(std::move(options));
    Port = Server->Start();
  }

  httplib::Client Client() {
    httplib::Client client("127.0.0.1", Port);
    // Keeps the body as it was sent, so that tests see the gzip bytes and unpack them themselves.
    client.set_decompress(false);
    return client;
  }

  // Opens the page: the session cookie and the token the page carries.
  std::pair<std::string, std::string> OpenPage() {
    auto res = Client().Get("/");
    EXPECT_TRUE(res && res->status == 200);
    const std::string cookie = res->get_header_value("Set-Cookie");
    std::smatch m;
    EXPECT_TRUE(std::regex_search(res->body, m, std::regex("name=\"kassora-token\" content=\"([0-9a-f]+)\"")));
    // A browser sends back just the name and value, so "KSESSIONID=ab; Path=/" is cut to
    // "KSESSIONID=ab".
    return {cookie.substr(0, cookie.find(';')), m[1]};
  }

  httplib::Result Post(const std::string& cookie, const std::string& token, const std::string& name,
                       const std::string& body = "") {
    httplib::Headers headers{{"Cookie", cookie}};
    if (!token.empty()) headers.emplace("X-Kassora-Token", token);
    return Client().Post(("/$/callback?callback=" + name).c_str(), headers, body, "application/x-www-form-urlencoded");
  }

  std::atomic<std::uint64_t> Ticks = 1000;
  std::shared_ptr<TContentBase> Echo = std::make_shared<TEcho>();
  // Declared after Ticks and Echo, which its callbacks use, so it is destroyed before them.
  std::unique_ptr<TWebServer> Server;
  TTestPage* Page = nullptr;
  int Port = 0;
};

}  // namespace

TEST_F(WebServerTest, NewSessionGetsARandomIdInAnHttpOnlyLaxCookie) {
  auto res = Client().Get("/");
  ASSERT_TRUE(res);
  const std::string cookie = res->get_header_value("Set-Cookie");
  EXPECT_TRUE(std::regex_match(cookie, std::regex("KSESSIONID=[0-9a-f]{32}; Path=/; HttpOnly; SameSite=Lax")))
      << cookie;
  EXPECT_NE(res->body.find("<title>Test</title>"), std::string::npos);
  EXPECT_NE(res->body.find("id=\"BTNSHOWN\""), std::string::npos);
  EXPECT_NE(OpenPage().first, cookie.substr(0, cookie.find(';')));
}

TEST_F(WebServerTest, CallbackRunsWithTokenAndAnswersScriptAndResponse) {
  const auto [cookie, token] = OpenPage();
  auto res = Post(cookie, token, "BTNSHOWN.DoOnAsyncClick");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  const auto answer = nlohmann::json::parse(res->body);
  EXPECT_EQ(answer["script"], "window.flag = 1;\n");
  EXPECT_EQ(Page->Clicks, 1);

  // Form decoding turns %26 into an ampersand and the plus into a space; the decoded ampersand
  // must not split the parameter.
  res = Post(cookie, token, "Echo", "x=a%26b+c");
  ASSERT_TRUE(res);
  EXPECT_EQ(nlohmann::json::parse(res->body)["response"], "a&b c");
}

TEST_F(WebServerTest, RefusedCallbacksRunNothing) {
  const auto [cookie, token] = OpenPage();
  struct TCase {
    const char* Name;
    std::string Token;
    const char* Callback;
    int Status;
  };
  // The last three carry a valid token, so they are refused for their target alone: a button
  // hidden by its d-none class, a name nobody registered, and an event with no handler.
  const TCase cases[] = {
      {"no token", "", "BTNSHOWN.DoOnAsyncClick", 403},
      {"wrong token", std::string(32, '0'), "BTNSHOWN.DoOnAsyncClick", 403},
      {"hidden button", token, "BTNHIDDEN.DoOnAsyncClick", 403},
      {"unknown callback", token, "Nothing", 403},
      {"event without handler", token, "BTNSHOWN.DoOnAsyncChange", 403},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto res = Post(cookie, c.Token, c.Callback);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.Status);
  }
  EXPECT_EQ(Page->Clicks, 0);
}

TEST_F(WebServerTest, ExpiredSessionAnswersTheErrorPageAndAPageRequestStartsAfresh) {
  const auto [cookie, token] = OpenPage();
  // Ticks are milliseconds: 61,000 more is one second past the one-minute timeout.
  Ticks += 61'000;
  auto res = Post(cookie, token, "BTNSHOWN.DoOnAsyncClick");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("X-Kassora-Session"), "expired");
  EXPECT_EQ(Page->Clicks, 0);

  res = Client().Get("/", {{"Cookie", cookie}});
  ASSERT_TRUE(res);
  EXPECT_FALSE(res->get_header_value("Set-Cookie").empty());
}

TEST_F(WebServerTest, StaticFilesStayInsideTheWebRootAndTravelCompressed) {
  // The first path part is the product version set in the options.
  auto res = Client().Get("/1.2.3/js/app.js", {{"Accept-Encoding", "gzip"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("Content-Encoding"), "gzip");
  EXPECT_EQ(GzipDecompress(res->body), "var app = 1;");
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/javascript");

  res = Client().Get("/1.2.3/js/app.js", {{"Accept-Encoding", "identity"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "var app = 1;");

  res = Client().Get("/1.2.3/img/a.png");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");

  // The first two would lead to an existing file if the dots were resolved, so a 404 shows that
  // the path itself is refused. The encoded dots are tried in both letter cases.
  for (const char* path : {"/1.2.3/../1.2.3/js/app.js", "/1.2.3/js/../js/app.js", "/1.2.3/%2e%2e/etc/passwd",
                           "/1.2.3/js/%2E%2E/app.js", "/1.2.3/missing.js"}) {
    SCOPED_TRACE(path);
    res = Client().Get(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
  }
}

TEST_F(WebServerTest, CacheFilesServeOnlyTheirOwnSessionUnderTheNameAsked) {
  const auto [cookie, token] = OpenPage();
  // Saved now because the next OpenPage points Page at the other session's page.
  TTestPage* page = Page;
  const auto [otherCookie, otherToken] = OpenPage();
  std::string url;
  // NewCacheStream sets url and returns the stored content by reference, so the assignment fills
  // the cache entry.
  page->WebApplication()->Cache().NewCacheStream("application/pdf", page, TCacheType::Session, url) = "%PDF";

  auto res = Client().Get(url + "?f=" + "a%22b.pdf", {{"Cookie", otherCookie}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
  // %22 decodes to a double quote, which would end the quoted file name in the header, so it comes
  // back as an underscore.
  res = Client().Get(url + "?f=" + "a%22b.pdf", {{"Cookie", cookie}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "%PDF");
  EXPECT_EQ(res->get_header_value("Content-Disposition"), "inline; filename=\"a_b.pdf\"");
}

TEST_F(WebServerTest, ContentHandlersAnswerTheirFolder) {
  auto res = Client().Get("/api/users/1");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "echo /api/users/1");
  res = Client().Get("/api/x?fail=1");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  res = Client().Get("/other");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
}

// A server stopped as soon as it started stops: its listening thread used to start after the stop
// now and then and wait for a connection for ever.
TEST(WebServerLife, StopsRightAfterItStarts) {
  // A wrong order between threads shows up rarely, so a single round would prove little.
  for (int i = 0; i < 200; ++i) {
    TWebServerOptions options;
    options.OnOpenMainForm = [](TIWApplication& app) { app.Show(app.Adopt(std::make_unique<TIWAppForm>())); };
    TWebServer server(std::move(options));
    EXPECT_GT(server.Start(), 0);
    server.Stop();
  }
}

TEST(WebServerTls, SessionCookieIsSecureOverTls) {
  TTempFolder folder;
  const std::string key = folder.File("key.pem"), cert = folder.File("cert.pem");
  // Makes a self-signed certificate valid for one day, which needs the openssl program on the
  // path. The address is given as subjectAltName because the client checks the host it connects to
  // against the certificate.
  const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                              "-addext subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert + " 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  TWebServerOptions options;
  options.CertificateFile = cert;
  options.KeyFile = key;
  options.OnOpenMainForm = [](TIWApplication& app) { app.Show(app.Adopt(std::make_unique<TIWAppForm>())); };
  TWebServer server(std::move(options));
  const int port = server.Start();
  httplib::SSLClient client("127.0.0.1", port);
  // The certificate signed itself, so it also serves as the authority the client trusts.
  client.set_ca_cert_path(cert.c_str());
  client.enable_server_certificate_verification(true);
  auto res = client.Get("/");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_TRUE(std::regex_match(res->get_header_value("Set-Cookie"), std::regex("KSESSIONID=[0-9a-f]{32}; .*; Secure")));
}

TEST_F(WebServerTest, OneRequestOfASessionAtATime) {
  const auto [cookie, token] = OpenPage();
  std::vector<std::thread> threads;
  // Each thread gets its own copies of the cookie and token, and all four share one session.
  for (int i = 0; i < 4; ++i) threads.emplace_back([&, cookie = cookie, token = token] { Post(cookie, token, "Slow"); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(Page->MaxInside, 1);
}

TEST_F(WebServerTest, UploadsStayInMemoryForAShownUploader) {
  const auto [cookie, token] = OpenPage();
  const httplib::MultipartFormDataItems items = {{"file", "a,b", "../../x.csv", "text/csv"}};
  auto res = Client().Post("/$/upload?control=UPL", {{"Cookie", cookie}, {"X-Kassora-Token", token}}, items);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  // The file name reaches the page exactly as sent, folders included.
  EXPECT_EQ(Page->Uploaded, "../../x.csv:a,b;");
  // Hiding the control closes its upload at once, although the session and token are still valid.
  Page->FindControl("UPL")->Visible = false;
  res = Client().Post("/$/upload?control=UPL", {{"Cookie", cookie}, {"X-Kassora-Token", token}}, items);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
  res = Client().Post("/$/upload?control=UPL", {{"Cookie", cookie}}, items);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
}

TEST(WebParams, FormBodiesDecodeInOrder) {
  // The leading ampersand gives no pair, %41 becomes A while the unfinished %2 stays as it is,
  // flag gets an empty value and =v an empty name. A repeated name keeps both entries, and Value
  // returns the first.
  const TIWParams params = TIWParams::FromFormBody("&b=1+2&a=%41%2&a=x&flag&=v");
  EXPECT_EQ(params.Pairs(), (std::vector<TIWParams::TPair>{{"b", "1 2"}, {"a", "A%2"}, {"a", "x"}, {"flag", ""}, {"", "v"}}));
  EXPECT_EQ(params.Value("a"), "A%2");
  EXPECT_FALSE(params.Has("c"));
}

TEST(WebApplication, BrowserNamesFromUserAgents) {
  struct TCase {
    const char* Agent;
    const char* Want;
  };
  // Agents name each other: Edge's also holds Chrome and Safari, and Chrome's holds Safari, so the
  // more specific names have to be tested first.
  const TCase cases[] = {
      {"Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Safari/605.1.15", "Safari"},
      {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Mobile/15E148 Safari/604.1", "Safari Mobile"},
      {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0.0.0 Safari/537.36", "Chrome"},
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0.0.0 Safari/537.36 Edg/126.0.0.0", "Edge"},
      {"Mozilla/5.0 (X11; Linux x86_64; rv:127.0) Gecko/20100101 Firefox/127.0", "Firefox"},
      {"curl/7.88.1", "Unknown"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Agent);
    EXPECT_EQ(BrowserNameFromUserAgent(c.Agent), c.Want);
  }
}
