// The test server checked with curl as an outside client, so the client tests rest on a server
// that speaks proper HTTPS and shows the certificates it claims.
#include <TestHttpsServer.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

struct TCurlResult {
  int Exit = -1;
  std::string Output;
};

// curl's exit code and output (-i: with the status line and headers).
TCurlResult Curl(const std::string& arguments) {
  // The shell adds "~" and curl's exit code after the output, such as "~0" on success. Error
  // messages are dropped so that they do not mix with the answer.
  const std::string output = ShellOutput("curl -sS -i --max-time 30 " + arguments + " 2>/dev/null; echo \"~$?\"");
  // Searched from the end, because the answer itself may contain "~".
  const auto mark = output.rfind('~');
  return {std::stoi(output.substr(mark + 1)), output.substr(0, mark)};
}

TEST(TestHttpsServer, ServesScriptedAnswerAndRecordsRequest) {
  TTestHttpsServer server;
  server.Answer("POST", "/orders", {.Status = 201, .Headers = {{"X-Order", "77"}}, .Body = "{\"id\": 77}"});
  TTempFolder folder;
  // The line break at the end matters: --data-binary sends it as it is, where curl's plain -d
  // would strip it from a file.
  std::ofstream(folder.File("body.json"), std::ios::binary) << "{\"lines\": [1, 2]}\n";
  const TCurlResult r = Curl("--cacert " + ShellQuote(server.CaFile()) + " -H 'X-Till: 3' --data-binary @" +
                             ShellQuote(folder.File("body.json")) + " " + ShellQuote(server.Url("/orders?x=1")));
  ASSERT_EQ(r.Exit, 0) << r.Output;
  EXPECT_TRUE(r.Output.starts_with("HTTP/1.1 201")) << r.Output;
  EXPECT_NE(r.Output.find("X-Order: 77\r\n"), std::string::npos) << r.Output;
  // The scripted answer gives no length; the server adds it, and {"id": 77} is 10 bytes.
  EXPECT_NE(r.Output.find("Content-Length: 10\r\n"), std::string::npos) << r.Output;
  EXPECT_TRUE(r.Output.ends_with("\r\n\r\n{\"id\": 77}")) << r.Output;
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Method, "POST");
  EXPECT_EQ(requests[0].Path, "/orders?x=1");
  EXPECT_EQ(requests[0].Header("x-till"), "3");
  EXPECT_EQ(requests[0].Body, "{\"lines\": [1, 2]}\n");
  server.ClearRequests();
  EXPECT_TRUE(server.Requests().empty());
}

TEST(TestHttpsServer, AnswersInTurnThenKeepsTheLast) {
  TTestHttpsServer server;
  // With "*" all methods draw on one sequence: GET and POST get the two 202 answers, PUT gets the
  // 200, and the fourth request gets that last answer again.
  server.AnswerInTurn("*", "/poll", {{.Status = 202}, {.Status = 202}, {.Status = 200, .Body = "done"}});
  const std::string ca = "--cacert " + ShellQuote(server.CaFile()) + " ";
  // Each call adds four characters, the status and a space, as -w prints them; -o keeps the
  // headers and body out of the output.
  std::string statuses;
  for (const char* method : {"GET", "POST", "PUT", "GET"})
    statuses += Curl(ca + "-o /dev/null -w '%{http_code} ' -X " + method + " " + ShellQuote(server.Url("/poll")))
                    .Output.substr(0, 4);
  EXPECT_EQ(statuses, "202 202 200 200 ");
  const TCurlResult unscripted = Curl(ca + ShellQuote(server.Url("/other")));
  EXPECT_TRUE(unscripted.Output.starts_with("HTTP/1.1 404")) << unscripted.Output;
}

TEST(TestHttpsServer, CertificatesAreAsClaimed) {
  // Three servers run side by side, each on its own port, and the cases below refer to them.
  TTestHttpsServer trusted, wrongHost(ETestCertificate::WrongHost), untrusted(ETestCertificate::Untrusted);
  struct TCase { const char* Name; TTestHttpsServer& Server; bool TrustTestCa; const char* Host; int Exit; };
  // Exit code 60 is curl's for a server certificate it could not verify. The wrong-host server
  // passes under its own name, which shows that its certificate is otherwise good and only the
  // name was at fault.
  const TCase cases[] = {
      {"trusted, by address", trusted, true, "127.0.0.1", 0},
      {"trusted, by name", trusted, true, "localhost", 0},
      {"test CA not trusted", trusted, false, "127.0.0.1", 60},
      {"wrong host", wrongHost, true, "127.0.0.1", 60},
      {"wrong host, by its own name", wrongHost, true, "wrong-host.example", 0},
      {"untrusted CA", untrusted, true, "127.0.0.1", 60},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Several cases share a server, so the record is emptied to count the requests of this case
    // alone.
    c.Server.ClearRequests();
    c.Server.Answer("GET", "/", {.Body = "hello"});
    // The name always leads to 127.0.0.1, whatever the system's resolver says.
    const std::string port = std::to_string(c.Server.Port());
    // The name stays in the URL because curl checks the certificate against it; --resolve changes
    // only the address it connects to.
    const std::string url = "https://" + std::string(c.Host) + ":" + port + "/";
    const TCurlResult r = Curl("--resolve " + ShellQuote(std::string(c.Host) + ":" + port + ":127.0.0.1") +
                               (c.TrustTestCa ? " --cacert " + ShellQuote(c.Server.CaFile()) : std::string()) + " " +
                               ShellQuote(url));
    EXPECT_EQ(r.Exit, c.Exit) << r.Output;
    // A refused certificate ends the connection before a request is sent, so nothing is recorded
    // then.
    EXPECT_EQ(c.Server.Requests().size(), c.Exit == 0 ? 1u : 0u);
  }
}

}  // namespace
