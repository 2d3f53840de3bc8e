/*
 * Runs a Python HTTPS server as a child process for tests, with certificates freshly made by the
 * openssl tool. The constructor makes the certificates, starts the script on one end of a socket
 * pair and waits for its first line, the port. After that each operation is one line of JSON sent
 * and one line read back, under a lock that keeps a reply with its command. Message bodies travel
 * as hex text. Stopping closes the socket, ends the child and waits for it.
 */
#include "TestHttpsServer.h"

#include <AsciiText.h>

#include <nlohmann/json.hpp>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

// POSIX leaves it to the program to declare this variable; the child gets the same environment
// through it.
extern char** environ;

namespace {

// Generous: starting Python on a busy machine can take seconds.
constexpr int ReplyTimeoutMs = 60000;

// The command's own output is thrown away, so the exception carries the whole command line for
// running it by hand.
void Run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
    throw std::runtime_error("test certificate: command failed: " + command);
}

// A certificate authority `name` (name.pem, name.key) in `folder`.
void MakeAuthority(const std::string& folder, const std::string& name, const std::string& subject) {
  const std::string base = ShellQuote(folder + "/" + name);
  Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -keyout " + base +
      ".key -out " + base + ".pem -subj " + ShellQuote("/CN=" + subject));
}

// A server certificate `name` (name.pem, name.key) for `altNames`, signed by authority `ca`.
void MakeServerCertificate(const std::string& folder, const std::string& name, const std::string& ca,
                           const std::string& commonName, const std::string& altNames) {
  const std::string base = ShellQuote(folder + "/" + name);
  const std::string caBase = ShellQuote(folder + "/" + ca);
  Run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + base + ".key -out " +
      base + ".csr -subj " + ShellQuote("/CN=" + commonName));
  // The temporary stream closes at the end of this statement, so the file is complete before
  // openssl reads it. The names go in here because "openssl x509 -req" does not copy extensions
  // from the request by default.
  std::ofstream(folder + "/" + name + ".ext") << "subjectAltName=" << altNames << "\nextendedKeyUsage=serverAuth\n";
  Run("openssl x509 -req -days 2 -in " + base + ".csr -CA " + caBase + ".pem -CAkey " + caBase +
      ".key -CAcreateserial -out " + base + ".pem -extfile " + base + ".ext");
}

// A body may hold bytes that are not valid UTF-8, which the JSON library refuses to write, so it
// is sent as digits: byte 0x4F becomes "4f".
std::string Hex(std::string_view bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  // Unsigned, because a negative char would index outside Digits.
  for (unsigned char c : bytes) {
    hex += Digits[c >> 4];
    hex += Digits[c & 15];
  }
  return hex;
}

// Reverses Hex and expects its lower-case digits: "4f" gives 4 << 4 | 15, or 0x4F. An odd last
// digit is dropped.
std::string FromHex(std::string_view hex) {
  const auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(value(hex[i]) << 4 | value(hex[i + 1]));
  return bytes;
}

nlohmann::json ToJson(const TTestHttpAnswer& a) {
  nlohmann::json headers = nlohmann::json::array();
  for (const auto& [name, value] : a.Headers) headers.push_back({name, value});
  nlohmann::json j = {{"status", a.Status}, {"headers", headers}, {"body", Hex(a.Body)}, {"fill", a.FillBytes},
                      {"chunked", a.Chunked}, {"hang", a.Hang}, {"stall_seconds", a.StallSeconds}};
  // Zero is a real position, so a negative number means not set and the field is left out.
  if (a.StallAfterBytes >= 0) j["stall_after"] = a.StallAfterBytes;
  return j;
}

}  // namespace

TTestHttpAnswer TTestHttpAnswer::Redirect(const std::string& location, int status) {
  TTestHttpAnswer answer;
  answer.Status = status;
  answer.Headers = {{"Location", location}};
  return answer;
}

std::string TTestHttpRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : Headers)
    if (SameTextAscii(key, name)) return value;
  return {};
}

TTestHttpsServer::TTestHttpsServer(ETestCertificate certificate)
    : TTestHttpsServer(certificate, KASSORA_NET_TESTING_DIR "/https_test_server.py") {}

TTestHttpsServer::TTestHttpsServer(ETestCertificate certificate, const std::string& script) {
  const std::string folder = FFolder.Path().string();
  MakeAuthority(folder, "ca", "Kassora Test CA");
  switch (certificate) {
    case ETestCertificate::Trusted:
      MakeServerCertificate(folder, "server", "ca", "127.0.0.1", "IP:127.0.0.1,DNS:localhost");
      break;
    case ETestCertificate::WrongHost:
      MakeServerCertificate(folder, "server", "ca", "wrong-host.example", "DNS:wrong-host.example");
      break;
    // The names match the address, but the signer is not the authority that CaFile() hands out, so
    // only the chain check fails. WrongHost is the reverse: a good chain with a name that does not
    // match.
    case ETestCertificate::Untrusted:
      MakeAuthority(folder, "other-ca", "Kassora Untrusted CA");
      MakeServerCertificate(folder, "server", "other-ca", "127.0.0.1", "IP:127.0.0.1,DNS:localhost");
      break;
  }

  // One socket pair carries the commands in and the replies out; when this process ends for any
  // reason the server reads the end of its input and exits.
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    throw std::runtime_error("test server: cannot make a socket pair");
  // Both fields hold the same descriptor, which is why Stop closes only one of them.
  FInput = FOutput = ends[0];
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 lose the close-on-exec flag, so the child keeps just its standard
  // input and output. Had it kept the parent's end as well, it would not see its input end when
  // the parent goes.
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  const std::string cert = folder + "/server.pem", key = folder + "/server.key";
  const char* argv[] = {"python3", script.c_str(), cert.c_str(), key.c_str(), nullptr};
  const int spawned = posix_spawnp(&FPid, "python3", &actions, nullptr, const_cast<char**>(argv), environ);
  // The child's end is closed here too; while this process held it open, recv would not report
  // that the server had exited.
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  if (spawned != 0) {
    // After a failed spawn the process id is unspecified, and Stop must not signal whatever number
    // is there.
    FPid = 0;
    Stop();
    throw std::runtime_error("test server: cannot start python3");
  }
  try {
    // An empty command sends nothing and just waits for the line the server writes once it is
    // started.
    FPort = std::stoi(Command(""));
  } catch (...) {
    // The destructor does not run when this constructor throws, so the child and the socket are
    // released here.
    Stop();
    throw;
  }
}

TTestHttpsServer::~TTestHttpsServer() { Stop(); }

// May be called again, as the fields are reset. Waiting for the child keeps it from staying behind
// as a zombie, and a wait broken by a signal is repeated.
void TTestHttpsServer::Stop() {
  if (FInput >= 0) ::close(FInput);
  FInput = FOutput = -1;
  if (FPid > 0) {
    ::kill(FPid, SIGTERM);
    while (::waitpid(FPid, nullptr, 0) < 0 && errno == EINTR) {
    }
    FPid = 0;
  }
}

std::string TTestHttpsServer::Url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(FPort) + path;
}

std::string TTestHttpsServer::CaFile() const { return FFolder.File("ca.pem"); }

// Sends one command line (none when `json` is empty) and returns the next line the server writes.
std::string TTestHttpsServer::Command(const std::string& json) {
  // Held until the reply is read; otherwise two threads could take each other's answers.
  std::lock_guard lock(FLock);
  std::string out = json.empty() ? json : json + "\n";
  for (std::size_t sent = 0; sent < out.size();) {
    // MSG_NOSIGNAL turns writing to a dead server into an error return instead of a SIGPIPE that
    // would end the test program.
    const ssize_t n = ::send(FInput, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("test server: it has stopped");
    sent += std::size_t(n);
  }
  for (;;) {
    // A read can bring part of a line or more than one. With "ok\nab" pending, "ok" is returned
    // and "ab" stays for the next call.
    if (const auto end = FPending.find('\n'); end != std::string::npos) {
      std::string line = FPending.substr(0, end);
      FPending.erase(0, end + 1);
      return line;
    }
    pollfd p{FOutput, POLLIN, 0};
    // The time limit applies to each wait for data, not to the whole reply.
    const int ready = ::poll(&p, 1, ReplyTimeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) throw std::runtime_error("test server: no reply");
    char buffer[65536];
    const ssize_t n = ::recv(FOutput, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("test server: it has stopped");
    FPending.append(buffer, std::size_t(n));
  }
}

void TTestHttpsServer::Answer(const std::string& method, const std::string& path, const TTestHttpAnswer& answer) {
  AnswerInTurn(method, path, {answer});
}

void TTestHttpsServer::AnswerInTurn(const std::string& method, const std::string& path,
                                    const std::vector<TTestHttpAnswer>& answers) {
  nlohmann::json list = nlohmann::json::array();
  for (const TTestHttpAnswer& a : answers) list.push_back(ToJson(a));
  // Waiting for the reply means the server has handled the command before the test sends its first
  // request; the reply's text is not used.
  Command(nlohmann::json{{"op", "answer"}, {"method", method}, {"path", path}, {"answers", list}}.dump());
}

std::vector<TTestHttpRequest> TTestHttpsServer::Requests() {
  const nlohmann::json reply = nlohmann::json::parse(Command(R"({"op": "requests"})"));
  std::vector<TTestHttpRequest> requests;
  for (const auto& r : reply.at("requests")) {
    // The body is decoded from hex here, so tests compare the bytes as they were sent.
    TTestHttpRequest request{r.at("method"), r.at("path"), {}, FromHex(r.at("body").get<std::string>())};
    for (const auto& h : r.at("headers")) request.Headers.emplace_back(h.at(0), h.at(1));
    requests.push_back(std::move(request));
  }
  return requests;
}

void TTestHttpsServer::ClearRequests() { Command(R"({"op": "clear"})"); }
