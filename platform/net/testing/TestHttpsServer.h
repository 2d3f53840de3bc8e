#pragma once

#include <TestSupport.h>

#include <sys/types.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the test server sends for one request.
struct TTestHttpAnswer {
  int Status = 200;
  // Sent as they stand; Content-Length is added unless given (or Transfer-Encoding is).
  std::vector<std::pair<std::string, std::string>> Headers{};
  std::string Body{};
  // When > 0, a body of that many filler bytes ('x') in place of Body, for large answers.
  std::size_t FillBytes = 0;
  // Sends the body in chunked transfer coding, so the client learns its length only at the end.
  bool Chunked = false;
  // Holds the connection for StallSeconds without sending anything.
  bool Hang = false;
  // When >= 0: sends the status, the headers (with the full length) and that many bytes of the
  // body, then holds the connection for StallSeconds.
  long StallAfterBytes = -1;
  int StallSeconds = 60;

  // A redirect (status 301, 302, 303, 307 or 308) to `location`.
  static TTestHttpAnswer Redirect(const std::string& location, int status = 302);
};

// A request the test server received.
struct TTestHttpRequest {
  std::string Method;
  std::string Path;  // as sent, with the query
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;

  // The first header of that name (any letter case), or "".
  std::string Header(std::string_view name) const;
};

// Which certificate the server shows.
enum class ETestCertificate {
  Trusted,    // for 127.0.0.1 and localhost, from the test CA (CaFile())
  WrongHost,  // for wrong-host.example, from the test CA
  Untrusted,  // for 127.0.0.1 and localhost, from another CA no test trusts
};

// A scripted HTTPS server on 127.0.0.1 for tests of clients: answers per method and path, records
// every request, can hang, stall mid-body, redirect and send large bodies. Its test CA and
// certificates are made with openssl in a private temporary folder when it starts. The server
// (a Python script) runs on a free port until this object is destroyed, and also ends when the
// test process does. Throws std::runtime_error when it cannot start.
class TTestHttpsServer {
public:
  explicit TTestHttpsServer(ETestCertificate certificate = ETestCertificate::Trusted);
  // Runs `script` (a Python server of the same command protocol, e.g. a fake of one service) in
  // place of the scripted server; it is started as `python3 script CERT KEY`.
  TTestHttpsServer(ETestCertificate certificate, const std::string& script);
  ~TTestHttpsServer();
  TTestHttpsServer(const TTestHttpsServer&) = delete;
  TTestHttpsServer& operator=(const TTestHttpsServer&) = delete;

  int Port() const { return FPort; }
  // https://127.0.0.1:<port><path>
  std::string Url(const std::string& path) const;
  // The test CA's certificate (PEM), to trust in clients.
  std::string CaFile() const;

  // Answers every request for `method` ("GET", ..., or "*" for any) and `path` with `answer`,
  // replacing what was scripted for them. A path without a query also answers requests with one.
  void Answer(const std::string& method, const std::string& path, const TTestHttpAnswer& answer);
  // Answers the requests in turn; the last answer stays for the ones after.
  void AnswerInTurn(const std::string& method, const std::string& path, const std::vector<TTestHttpAnswer>& answers);

  // The requests received so far, oldest first (each is recorded before it is answered).
  std::vector<TTestHttpRequest> Requests();
  void ClearRequests();

  // Sends one JSON command line and returns the server's reply line.
  std::string Command(const std::string& json);

private:
  void Stop();

  TTempFolder FFolder{"kassora-https"};
  std::mutex FLock;
  pid_t FPid = 0;
  int FInput = -1;   // the server's commands
  int FOutput = -1;  // its port, then its replies
  std::string FPending;
  int FPort = 0;
};
