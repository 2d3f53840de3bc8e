/*
 * Drives HttpRequest against a scripted HTTPS server on this machine and checks both ends of an
 * exchange: the response the caller gets and the request the server recorded. A typical test
 * scripts an answer, builds a request with the fixture's Request helper, sends it and compares.
 * Scripted answers and recorded requests last as long as the server object, so a test that counts
 * requests more than once clears the record in between. The connect time-out and certificate tests
 * do without the fixture, because they need a mute socket or servers with other certificates.
 */
#include "HttpClient.h"

#include "HttpClient.TestHook.h"

#include <TestHttpsServer.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono;
namespace fs = std::filesystem;

constexpr std::size_t MiB = 1024 * 1024;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, which still fails a comparison with non-empty content.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// bytes are in the file when this returns.
void WriteFile(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Directory order is unspecified, so the names are sorted to compare with a fixed list. Such a
// comparison also reveals temporary files left beside the expected one.
std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// GoogleTest builds a new fixture object for each test, so scripted answers, recorded requests and
// files do not carry over from one test to the next.
class HttpClient : public ::testing::Test {
protected:
  // Trusts the test CA, without which the handshake with Server would fail; options not set here
  // keep their defaults.
  THttpRequest Request(EHttpMethod method, const std::string& path) {
    THttpRequest r;
    r.Method = method;
    r.Url = Server.Url(path);
    r.Options.CaFile = Server.CaFile();
    return r;
  }

  TTestHttpsServer Server;
  TTempFolder Folder{"kassora-http"};
};

TEST_F(HttpClient, EveryMethodSendsItsNameAndBody) {
  struct TCase { EHttpMethod Method; const char* Name; const char* Body; };
  // POST and DELETE appear both with and without a body, since neither method settles whether one
  // is sent.
  const TCase cases[] = {
      {EHttpMethod::Get, "GET", ""},
      {EHttpMethod::Head, "HEAD", ""},
      {EHttpMethod::Post, "POST", "{\"sale\": 1}"},
      {EHttpMethod::Post, "POST", ""},
      {EHttpMethod::Put, "PUT", "<doc/>"},
      {EHttpMethod::Delete, "DELETE", ""},
      {EHttpMethod::Delete, "DELETE", "reason=void"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " '" + c.Body + "'");
    // The server lives through the whole loop; without this the count of one request below would
    // hold for the first case only.
    Server.ClearRequests();
    // Scripted without a query, this also answers "/items/7?full=1", while the recorded path keeps
    // the query.
    Server.Answer(c.Name, "/items/7", {.Status = 200, .Body = std::string("answer to ") + c.Name});
    THttpRequest request = Request(c.Method, "/items/7?full=1");
    request.Body = c.Body;
    const THttpResponse r = HttpRequest(request);
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Status, 200);
    // An answer to HEAD has no body, although the same text is scripted for it as for the others.
    EXPECT_EQ(r.Body, c.Method == EHttpMethod::Head ? "" : std::string("answer to ") + c.Name);
    const auto got = Server.Requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Method, c.Name);
    EXPECT_EQ(got[0].Path, "/items/7?full=1");
    EXPECT_EQ(got[0].Body, c.Body);
    // curl's form type is not claimed for a body whose type the caller did not give.
    EXPECT_EQ(got[0].Header("Content-Type"), "");
  }
}

TEST_F(HttpClient, HeadersAndChosenHostGoOutAndComeBack) {
  Server.Answer("GET", "/h", {.Headers = {{"X-Trace", "abc"}, {"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}}});
  THttpRequest request = Request(EHttpMethod::Get, "/h");
  request.Headers = {{"Authorization", "Bearer t0k"}, {"Content-Type", "application/json"}, {"X-Empty", ""}};
  request.Host = "api.service.example";
  request.Options.UserAgent = "Kassora/1";
  const THttpResponse r = HttpRequest(request);
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Header("x-trace"), "abc");
  // Two cookies share one header name, so the exact pair is counted in the list: the second must
  // stay an entry of its own, neither merged with the first nor lost.
  EXPECT_EQ(std::count(r.Headers.begin(), r.Headers.end(), std::pair<std::string, std::string>("Set-Cookie", "b=2")),
            1);
  const auto got = Server.Requests();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Header("Host"), "api.service.example");
  EXPECT_EQ(got[0].Header("Authorization"), "Bearer t0k");
  EXPECT_EQ(got[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(got[0].Header("User-Agent"), "Kassora/1");
  // Header() returns "" for a missing header as well as for an empty one, so the list itself is
  // searched to prove that X-Empty was sent.
  EXPECT_TRUE(std::any_of(got[0].Headers.begin(), got[0].Headers.end(),
                          [](const auto& h) { return h.first == "X-Empty" && h.second.empty(); }));
}

TEST_F(HttpClient, HeaderWithLineBreakIsRefusedUnsent) {
  struct TCase { const char* Name; THttpHeaders Headers; const char* Host; };
  // Written out as they stand, these would change the header block: the first value would add a
  // line "X-Injected: 2", and the name "X-A: 1" with value "2" would read as X-A with the value
  // "1: 2".
  const TCase cases[] = {
      {"value", {{"X-A", "1\r\nX-Injected: 2"}}, ""},
      {"name", {{"X-A\nX-B", "1"}}, ""},
      {"name with colon", {{"X-A: 1", "2"}}, ""},
      {"empty name", {{"", "1"}}, ""},
      {"host", {}, "a.example\r\nX-Injected: 1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THttpRequest request = Request(EHttpMethod::Get, "/h");
    request.Headers = c.Headers;
    request.Host = c.Host;
    const THttpResponse r = HttpRequest(request);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, "invalid request header");
  }
  // Nothing clears the record inside the loop, so this one check covers all the cases.
  EXPECT_TRUE(Server.Requests().empty());
}

TEST_F(HttpClient, BinaryBodyRoundTrip) {
  std::string bytes;
  // 768 bytes: each byte value three times, with NUL, CR and LF among them, so code that stops at
  // a NUL or converts line ends would show.
  for (int i = 0; i < 3 * 256; ++i) bytes += char(i & 255);
  // The answer is twice as long as the request body, so the two directions cannot be mistaken for
  // one another.
  Server.Answer("POST", "/blob", {.Headers = {{"Content-Type", "application/octet-stream"}}, .Body = bytes + bytes});
  THttpRequest request = Request(EHttpMethod::Post, "/blob");
  request.Body = bytes;
  const THttpResponse r = HttpRequest(request);
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Body, bytes + bytes);
  ASSERT_EQ(Server.Requests().size(), 1u);
  EXPECT_EQ(Server.Requests()[0].Body, bytes);
}

TEST_F(HttpClient, AnyStatusIsAnAnswer) {
  struct TCase { int Status; bool Succeeded; const char* Reason; };
  // The first element names TCase so that the element type of the braced list can be deduced; the
  // others then need only braces.
  for (const TCase c : {TCase{200, true, "OK"}, {201, true, "Created"}, {204, true, "No Content"},
                        {400, false, "Bad Request"}, {404, false, "Not Found"}, {500, false, "Internal Server Error"},
                        {503, false, "Service Unavailable"}}) {
    SCOPED_TRACE(c.Status);
    // A 204 answer has no body by the HTTP standard, so none is scripted or expected.
    const std::string body = c.Status == 204 ? "" : "status " + std::to_string(c.Status);
    Server.Answer("GET", "/s", {.Status = c.Status, .Body = body});
    const THttpResponse r = HttpRequest(Request(EHttpMethod::Get, "/s"));
    EXPECT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.StatusText, c.Reason);
    // Ok tells that an answer arrived, Succeeded() that its status is a good one: a 404 gives Ok
    // true and Succeeded() false.
    EXPECT_EQ(r.Succeeded(), c.Succeeded);
    EXPECT_EQ(r.Body, body);
  }
}

// A body past the cap fails whether its length is told up front or only found while it arrives,
// and nothing of it is kept: not in Body, not in the file, not in a temporary file.
TEST_F(HttpClient, AnswerPastSizeCapFailsAndKeepsNothing) {
  struct TCase { const char* Name; std::size_t Bytes; bool Chunked; bool Ok; };
  // The cap is inclusive: 1048576 bytes pass and 1048577 fail. Both edge cases are chunked, so the
  // client has to count the bytes as they come.
  const TCase cases[] = {
      {"2 MiB with length", 2 * MiB, false, false},
      {"2 MiB chunked", 2 * MiB, true, false},
      {"one byte past", MiB + 1, true, false},
      {"exactly the cap", MiB, true, true},
  };
  for (const TCase& c : cases) {
    for (const bool toFile : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (toFile ? " to file" : " to memory"));
      Server.Answer("GET", "/big", {.FillBytes = c.Bytes, .Chunked = c.Chunked});
      THttpRequest request = Request(EHttpMethod::Get, "/big");
      request.Options.MaxResponseBytes = MiB;
      const fs::path file = Folder.Path() / "answer.bin";
      if (toFile) request.OutputFile = file;
      const THttpResponse r = HttpRequest(request);
      EXPECT_EQ(r.Ok, c.Ok) << r.Error;
      if (!c.Ok) {
        EXPECT_EQ(r.Error, "answer larger than 1048576 bytes");
        EXPECT_EQ(r.Body, "");
        EXPECT_TRUE(FolderEntries(Folder.Path()).empty());
      } else if (toFile) {
        EXPECT_EQ(fs::file_size(file), c.Bytes);
        EXPECT_EQ(r.Body, "");
      } else {
        EXPECT_EQ(r.Body.size(), c.Bytes);
      }
      // The case at the cap leaves a file when writing to one; removing it keeps the folder empty
      // for cases that expect that. Where there is no file, remove() just returns false.
      fs::remove(file);
    }
  }
}

TEST_F(HttpClient, StreamsSuccessfulAnswerIntoFile) {
  const fs::path file = Folder.Path() / "price-list.xml";
  // The target exists beforehand with content and a mode of its own: the download must replace the
  // first and keep the second.
  WriteFile(file, "old list");
  ::chmod(file.c_str(), 0640);
  Server.Answer("GET", "/list", {.FillBytes = 3 * MiB});
  THttpRequest request = Request(EHttpMethod::Get, "/list");
  request.OutputFile = file;
  THttpResponse r = HttpRequest(request);
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Body, "");
  // Filler bytes are all 'x', so the expected content can be built here; comparing all of it also
  // shows that nothing of the old list remains.
  EXPECT_EQ(ReadFile(file), std::string(3 * MiB, 'x'));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
  EXPECT_EQ(FolderEntries(Folder.Path()), std::vector<std::string>{"price-list.xml"});

  // An empty 2xx body still makes the file.
  const fs::path empty = Folder.Path() / "empty.txt";
  Server.Answer("GET", "/empty", {.Status = 204});
  // The request is used again with only its address and output file changed.
  request.Url = Server.Url("/empty");
  request.OutputFile = empty;
  r = HttpRequest(request);
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_TRUE(fs::exists(empty));
  EXPECT_EQ(fs::file_size(empty), 0u);
}

TEST_F(HttpClient, FailedOrRefusedDownloadLeavesFileAsItWas) {
  const fs::path file = Folder.Path() / "price-list.xml";
  WriteFile(file, "old list");
  struct TCase { const char* Name; TTestHttpAnswer Answer; bool Ok; };
  // A 404 is a complete answer, so Ok is true, but its text goes to Body and not into the file.
  // The stalled answer delivers 64 KiB of the announced 1 MiB and is then cut off by the total
  // time-out of 1000 ms.
  const TCase cases[] = {
      {"status 404", {.Status = 404, .Body = "no such list"}, true},
      {"stalled mid-body", {.FillBytes = MiB, .StallAfterBytes = 64 * 1024}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Server.Answer("GET", "/list", c.Answer);
    THttpRequest request = Request(EHttpMethod::Get, "/list");
    request.OutputFile = file;
    request.Options.TotalTimeoutMs = 1000;
    const THttpResponse r = HttpRequest(request);
    EXPECT_EQ(r.Ok, c.Ok) << r.Error;
    EXPECT_EQ(r.Body, c.Ok ? c.Answer.Body : "");
    EXPECT_EQ(ReadFile(file), "old list");
    EXPECT_EQ(FolderEntries(Folder.Path()), std::vector<std::string>{"price-list.xml"});
  }
  THttpRequest request = Request(EHttpMethod::Get, "/list");
  // The parent folder does not exist and is not made by the client, so even a good answer ends in
  // an error.
  request.OutputFile = Folder.Path() / "no-such-folder" / "list.xml";
  Server.Answer("GET", "/list", {.Body = "new list"});
  const THttpResponse r = HttpRequest(request);
  EXPECT_FALSE(r.Ok);
  EXPECT_NE(r.Error.find("cannot write"), std::string::npos) << r.Error;
}

TEST_F(HttpClient, SlowOrSilentServerIsGivenUp) {
  struct TCase { const char* Name; TTestHttpAnswer Answer; long TotalMs; long LowSpeed; const char* Error; };
  // Each case sets one limit and passes 0 for the other, so the error text shows which of them
  // ended the request. The second answer sends 1000 bytes of 2 MiB and then nothing, which drops
  // the speed under the limit.
  const TCase cases[] = {
      {"no answer within the total time", {.Hang = true}, 500, 0, "timed out"},
      {"body stalls below the low-speed limit", {.FillBytes = 2 * MiB, .StallAfterBytes = 1000}, 0, 1000, "too slow"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Server.Answer("GET", "/slow", c.Answer);
    THttpRequest request = Request(EHttpMethod::Get, "/slow");
    request.Options.TotalTimeoutMs = c.TotalMs;
    request.Options.LowSpeedLimit = c.LowSpeed;
    request.Options.LowSpeedTimeSec = 1;
    const auto start = steady_clock::now();
    const THttpResponse r = HttpRequest(request);
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Error.find(c.Error), std::string::npos) << r.Error;
    EXPECT_EQ(r.Body, "");
    // Given up by the client, long before the server's 60 s stall ends.
    EXPECT_LT(steady_clock::now() - start, 20s);
  }
}

// A peer that takes the connection but never answers the TLS greeting is given up at the connect
// time-out, not at the total one.
TEST(HttpClientConnect, SilentHandshakeEndsAtConnectTimeOut) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  // Zeroed, so the port is 0 and the system picks a free one at bind(); getsockname() then reads
  // it back for the URL.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
  // accept() is never called: the system completes TCP connections for a listening socket by
  // itself, so the client connects and then waits for a TLS reply that does not come.
  ASSERT_EQ(::listen(listener, 4), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
  THttpRequest request;
  request.Url = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
  // The two limits lie far apart, 300 ms and 60 s, so ending within 20 s can only be due to the
  // connect time-out.
  request.Options.ConnectTimeoutMs = 300;
  request.Options.TotalTimeoutMs = 60000;
  const auto start = steady_clock::now();
  const THttpResponse r = HttpRequest(request);
  const auto took = steady_clock::now() - start;
  ::close(listener);
  EXPECT_FALSE(r.Ok);
  EXPECT_NE(r.Error.find("timeout"), std::string::npos) << r.Error;
  EXPECT_LT(took, 20s);
}

TEST(HttpClientTls, UnverifiedServerIsRefused) {
  struct TCase { const char* Name; ETestCertificate Certificate; bool TrustTestCa; };
  // The first two cases trust the test CA and fail on the certificate shown; the third has a
  // fitting certificate but is not told of its CA.
  const TCase cases[] = {
      {"certificate for another host", ETestCertificate::WrongHost, true},
      {"certificate from an untrusted CA", ETestCertificate::Untrusted, true},
      {"test CA not trusted", ETestCertificate::Trusted, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestHttpsServer server(c.Certificate);
    server.Answer("*", "/x", {.Body = "secret"});
    THttpRequest request;
    request.Method = EHttpMethod::Post;
    request.Url = server.Url("/x");
    request.Body = "card=4111";
    if (c.TrustTestCa) request.Options.CaFile = server.CaFile();
    const THttpResponse r = HttpRequest(request);
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.Error.empty());
    EXPECT_EQ(r.Body, "");
    // The handshake fails before any HTTP is sent, so the server never sees the method, path or
    // body.
    EXPECT_TRUE(server.Requests().empty());
  }
}

// By default a redirect is an ordinary answer: status 302 with its Location and one recorded
// request. When followed, the response describes the last answer only, so Location is gone, while
// the server has recorded both requests.
TEST_F(HttpClient, RedirectIsFollowedOnlyWhenAsked) {
  Server.Answer("GET", "/old", TTestHttpAnswer::Redirect(Server.Url("/new")));
  Server.Answer("GET", "/new", {.Body = "moved here"});
  THttpRequest request = Request(EHttpMethod::Get, "/old");
  THttpResponse r = HttpRequest(request);
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Status, 302);
  EXPECT_EQ(r.Header("Location"), Server.Url("/new"));
  ASSERT_EQ(Server.Requests().size(), 1u);

  Server.ClearRequests();
  request.Options.FollowRedirects = true;
  r = HttpRequest(request);
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(r.Body, "moved here");
  EXPECT_FALSE(r.HasHeader("Location"));
  ASSERT_EQ(Server.Requests().size(), 2u);
  EXPECT_EQ(Server.Requests()[1].Path, "/new");

  // Followed, an https address never leads to a plain http one.
  Server.ClearRequests();
  Server.Answer("GET", "/down", TTestHttpAnswer::Redirect("http://127.0.0.1:" + std::to_string(Server.Port()) + "/new"));
  request.Url = Server.Url("/down");
  r = HttpRequest(request);
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(Server.Requests().size(), 1u);
}

TEST_F(HttpClient, CancelEndsHangingRequestWithinOneSecond) {
  Server.Answer("POST", "/pay", {.Hang = true});
  std::atomic<bool> cancel = false;
  THttpRequest request = Request(EHttpMethod::Post, "/pay");
  // Far longer than the 300 ms before the cancel, so the time-out cannot be what ends the request.
  request.Options.TotalTimeoutMs = 30000;
  request.Options.Cancel = &cancel;
  // Written by the other thread before it sets the flag and read here only after join(), so it
  // needs no lock.
  steady_clock::time_point cancelledAt;
  std::thread canceller([&] {
    std::this_thread::sleep_for(300ms);
    cancelledAt = steady_clock::now();
    cancel = true;
  });
  THttpResponse r = HttpRequest(request);
  // Taken before join(), so that waiting for the thread does not count towards the one second.
  const auto endedAt = steady_clock::now();
  canceller.join();
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Error, "cancelled");
  EXPECT_LT(endedAt - cancelledAt, 1s);

  // Already cancelled: nothing is sent.
  Server.ClearRequests();
  // The flag is still set from the first part, and the request still points to it.
  r = HttpRequest(request);
  EXPECT_EQ(r.Error, "cancelled");
  EXPECT_TRUE(Server.Requests().empty());
}

// Gives the middle one of the gaps between neighbouring times, the upper middle for an even count.
// Times of 0, 20, 45 and 65 ms have gaps of 20, 25 and 20, so the result is 20 ms. Fewer than two
// times have no gap; the largest duration is returned so that missing reads do not pass for quick
// ones.
steady_clock::duration MedianGap(const std::vector<steady_clock::time_point>& times) {
  std::vector<steady_clock::duration> gaps;
  for (std::size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
  if (gaps.empty()) return steady_clock::duration::max();
  std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
  return gaps[gaps.size() / 2];
}

// While nothing arrives at all, the flag is still read at least every 25 ms. The median gap is
// checked, so that an odd late wake-up does not decide, and on a machine so busy that a thread
// sleeping 20 ms wakes later than that, the bound is what such a thread achieves meanwhile.
TEST_F(HttpClient, CancelFlagIsReadEvery25Ms) {
  Server.Answer("GET", "/hang", {.Hang = true});
  std::vector<steady_clock::time_point> reads, wakes;
  SetHttpCancelPollHook([&] { reads.push_back(steady_clock::now()); });
  std::atomic<bool> cancel = false, done = false;
  // Measures how late this machine wakes a 20 ms sleeper during the request. Only this thread
  // touches wakes until it is joined.
  std::thread sleeper([&] {
    while (!done) {
      wakes.push_back(steady_clock::now());
      std::this_thread::sleep_for(20ms);
    }
  });
  THttpRequest request = Request(EHttpMethod::Get, "/hang");
  // The flag is never set, so this ends the request. Reads 25 ms apart would number about 24 in
  // 600 ms; asking for 10 leaves room for a slow machine.
  request.Options.TotalTimeoutMs = 600;
  request.Options.Cancel = &cancel;
  const THttpResponse r = HttpRequest(request);
  // The hook holds a reference to the local list of reads, so it must be removed before this test
  // returns.
  SetHttpCancelPollHook({});
  done = true;
  sleeper.join();
  EXPECT_FALSE(r.Ok);
  EXPECT_GE(reads.size(), 10u);
  // On an idle machine the bound is 25 ms. If the sleeper's median is 32 ms, the bound becomes 37
  // ms.
  EXPECT_LE(MedianGap(reads), std::max<steady_clock::duration>(25ms, MedianGap(wakes) + 5ms));
}

}  // namespace
