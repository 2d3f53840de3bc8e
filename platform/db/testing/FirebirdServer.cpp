/*
 * Sets up a private Firebird server for a test and controls its process. The constructor builds
 * the folders and configuration, makes the security database with the embedded engine, then lets
 * Start choose a port, fork the server and wait until it answers. FFolder holds all the files,
 * while FPort and FPid describe the current attempt; FPid is above zero only while there is a
 * child to stop. ParamsFor and Isql use the port and password settled by then, and Stop ends the
 * whole process group.
 */
#include "FirebirdServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace {

const char* const ServerProgram = "/usr/sbin/firebird";
// The message file of the client library: Firebird looks for it beside its configuration unless told.
const char* const MessageFolder = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
const char* const SecuritySql = "/usr/share/firebird/3.0/security.sql";
const char* const PluginsConf = "/etc/firebird/3.0/plugins.conf";
const char* const Loopback = "127.0.0.1";

// Twelve random bytes become 24 hex digits, high half first: 0xAF adds "af". With only hex digits
// the password needs no escaping inside the quoted SQL of MakeSecurityDatabase.
std::string RandomPassword() {
  std::ifstream random("/dev/urandom", std::ios::binary);
  unsigned char bytes[12];
  if (!random.read(reinterpret_cast<char*>(bytes), sizeof bytes)) throw std::runtime_error("Cannot read /dev/urandom");
  static const char* const Hex = "0123456789abcdef";
  std::string text;
  for (unsigned char b : bytes) text += {Hex[b >> 4], Hex[b & 15]};
  return text;
}

// A port nobody listens on now. Another process may take it before the server binds it; Start
// then fails and the constructor tries another.
int FreeLoopbackPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) throw std::runtime_error("Cannot open a socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is still 0 here, which makes the kernel pick a free one; getsockname then reads it
  // back into `address`. Closing the socket frees the port for the server.
  const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(s);
  if (!ok) throw std::runtime_error("Cannot find a free loopback port");
  return ntohs(address.sin_port);
}

// Tells whether anything answers on the port, not who does. A refused connection and a failure to
// open a socket both give false, so Start just asks again.
bool Accepts(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(std::uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(s);
  return ok;
}

// A file that is missing or cannot be opened gives an empty text, so an error message can still be
// built without a log.
std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TFirebirdServer::TFirebirdServer() : FPassword(RandomPassword()) {
  if (::access(ServerProgram, X_OK) != 0)
    throw std::runtime_error(std::string(ServerProgram) + " is missing: install firebird3.0-server (scripts/setup-deps)");
  for (const char* folder : {"conf", "lock", "tmp", "data", "system"})
    std::filesystem::create_directories(FFolder.Path() / folder);
  // FIREBIRD will point at the private conf folder, so the plugin settings have to be there too.
  std::filesystem::copy_file(PluginsConf, FFolder.File("conf/plugins.conf"));
  std::ofstream(FFolder.File("conf/databases.conf")).flush();
  MakeSecurityDatabase();
  // Start picks a new port and rewrites the configuration on each attempt. The log is opened for
  // appending, so the error below shows the output of all three.
  for (int attempt = 0; attempt < 3; ++attempt)
    if (Start()) return;
  throw std::runtime_error("The Firebird server did not start:\n" + FileText(FFolder.File("server.log")));
}

TFirebirdServer::~TFirebirdServer() { Stop(); }

std::string TFirebirdServer::DataFile(const std::string& name) const { return FFolder.File("data/" + name); }

TDbConnectionParams TFirebirdServer::ParamsFor(const std::string& name) const {
  TDbConnectionParams params;
  params.ConnectionType = ctServer;
  params.Host = Loopback;
  params.Port = FPort;
  params.Database = DataFile(name);
  params.Password = FPassword;
  return params;
}

// Every Firebird program started here reads the private configuration and keeps its lock and
// temporary files in the private folders.
std::string TFirebirdServer::EnvironmentPrefix() const {
  // The trailing blank lets a command follow directly. Shell assignments like these hold for one
  // command only, so a chain of commands needs the prefix before each Firebird program.
  return "FIREBIRD=" + ShellQuote(FFolder.File("conf")) + " FIREBIRD_LOCK=" + ShellQuote(FFolder.File("lock")) +
         " FIREBIRD_TMP=" + ShellQuote(FFolder.File("tmp")) + " FIREBIRD_MSG=" + ShellQuote(MessageFolder) + " ";
}

std::string TFirebirdServer::Isql(const std::string& name, const std::string& script) const {
  const std::string input = FFolder.File("tmp/isql.sql");
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before isql-fb reads it. The file name is fixed: calls on one server must run one after
  // another.
  std::ofstream(input) << script;
  const std::string output =
      ShellOutput(EnvironmentPrefix() + "ISC_PASSWORD=" + ShellQuote(FPassword) + " isql-fb -q -ch UTF8 -user SYSDBA -i " +
                  ShellQuote(input) + " " + ShellQuote(std::string(Loopback) + "/" + std::to_string(FPort) + ":" +
                                                       DataFile(name)) + " 2>&1");
  std::filesystem::remove(input);
  return output;
}

// Written first with port 0 for the embedded engine, which doesn't listen, and again by Start once
// FPort is known. The server reads it at startup, so it must be written before the fork.
void TFirebirdServer::WriteConfiguration() const {
  std::ofstream(FFolder.File("conf/firebird.conf"))
      << "SecurityDatabase = " << FFolder.File("system/security.fdb") << "\n"
      << "DatabaseAccess = Restrict " << FFolder.File("data") << ";" << FFolder.File("system") << "\n"
      << "RemoteBindAddress = " << Loopback << "\n"
      << "RemoteServicePort = " << FPort << "\n"
      << "ServerMode = Super\n";
}

// The security database is made the way the package makes the system's own, with the embedded
// engine (no server yet), then given the SYSDBA password.
void TFirebirdServer::MakeSecurityDatabase() {
  const std::string security = FFolder.File("system/security.fdb");
  WriteConfiguration();
  const std::string script = FFolder.File("tmp/security.sql");
  std::ofstream(script) << "CREATE OR ALTER USER SYSDBA PASSWORD '" << FPassword << "';\nCOMMIT;\n";
  const std::string env = EnvironmentPrefix();
  // Creates the empty database, loads the security tables, then sets the password; && stops the
  // chain when a step returns a failure.
  const std::string output =
      ShellOutput("echo " + ShellQuote("CREATE DATABASE '" + security + "';") + " | " + env + "isql-fb -q 2>&1 && " +
                  env + "isql-fb -q -user SYSDBA -i " + ShellQuote(SecuritySql) + " " + ShellQuote(security) + " 2>&1 && " +
                  env + "isql-fb -q -user SYSDBA -i " + ShellQuote(script) + " " + ShellQuote(security) + " 2>&1");
  std::filesystem::remove(script);
  // The file exists as soon as the first step succeeds, so its presence alone does not prove the
  // later ones; their output is searched as well.
  if (!std::filesystem::exists(security) || output.find("Statement failed") != std::string::npos ||
      output.find("error") != std::string::npos)
    throw std::runtime_error("Cannot make the server's security database:\n" + output);
}

bool TFirebirdServer::Start() {
  FPort = FreeLoopbackPort();
  WriteConfiguration();

  // Everything the child needs is made before fork: between fork and exec only system calls run.
  std::map<std::string, std::string> variables;
  // Collecting the environment in a map makes the four settings below replace inherited values
  // instead of adding second entries. The split is at the first '=': "A=b=c" gives the name "A"
  // and the value "b=c".
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::size_t equals = entry.find('=');
    if (equals != std::string::npos) variables[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  variables["FIREBIRD"] = FFolder.File("conf");
  variables["FIREBIRD_LOCK"] = FFolder.File("lock");
  variables["FIREBIRD_TMP"] = FFolder.File("tmp");
  variables["FIREBIRD_MSG"] = MessageFolder;
  std::vector<std::string> entries;
  for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
  std::vector<char*> envp;
  // envp points into the strings of `entries`, so that vector must be complete before this loop
  // and stay unchanged until execve.
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = ServerProgram;
  char* argv[] = {program.data(), nullptr};
  const std::string log = FFolder.File("server.log");
  const std::string root = FFolder.File("data");

  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("Cannot start the Firebird server: fork failed");
  if (pid == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test, even when it crashes
    // The death signal covers only a parent that dies after prctl. If the test ended between fork
    // and that call, the parent's id has already changed and the child leaves by itself.
    if (::getppid() != parent) ::_exit(127);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out >= 0) {
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
    }
    if (::chdir(root.c_str()) != 0) ::_exit(127);
    ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  // Parent and child both set the process group, so it exists whichever runs first, and Stop can
  // signal -FPid.
  FPid = pid;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // The exit is checked before the port because Accepts cannot tell which process answers.
    // waitpid has reaped the child here, so FPid is cleared to keep Stop from signalling an id
    // that may be reused.
    if (::waitpid(FPid, &status, WNOHANG) == FPid) {
      FPid = -1;
      return false;
    }
    if (Accepts(FPort)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Stop();
  return false;
}

void TFirebirdServer::Stop() {
  // Also guards the negation below: -1 would become a signal to process 1, and 0 would reach the
  // test's own group.
  if (FPid <= 0) return;
  ::kill(-FPid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  // waitpid gives 0 while the server still runs. After ten seconds the group is killed, and the
  // blocking waitpid then reaps the server so no zombie remains.
  while (::waitpid(FPid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(-FPid, SIGKILL);
      ::waitpid(FPid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(-FPid, SIGKILL);  // anything the server started and left behind
  FPid = -1;
}
