#include <FiuuProtocol.h>
#include <HttpClient.h>
#include <IniFile.h>
#include <PosRegistry.h>
#include <TestSupport.h>
#include <dmFirebird.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// device-sim run in a child process with its own settings, temporary and data folders under
// `root`; killed when the test ends without stopping it.
class TDeviceSimProcess {
public:
  explicit TDeviceSimProcess(const fs::path& root) : FOutput(root / "output.txt") {
    for (const char* folder : {"shared", "user", "tmp"}) fs::create_directories(root / folder);
    const std::string shared = "ALLUSERSPROFILE=" + (root / "shared").string();
    const std::string user = "LOCALAPPDATA=" + (root / "user").string();
    const std::string tmp = "TMPDIR=" + (root / "tmp").string();
    const std::string data = (root / "data").string(), package = (root / "package.bin").string();
    const pid_t parent = ::getpid();
    FPid = ::fork();
    if (FPid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      const int out = ::open(FOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      ::putenv(const_cast<char*>(shared.c_str()));
      ::putenv(const_cast<char*>(user.c_str()));
      ::putenv(const_cast<char*>(tmp.c_str()));
      ::execl(KASSORA_DEVICE_SIM, KASSORA_DEVICE_SIM, "--data", data.c_str(), "--first-com", "61", "--package",
              package.c_str(), "--token", "tok-42", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~TDeviceSimProcess() {
    if (FPid > 0) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
  }

  // The output once it says it is ready; fails the test after a minute or when the tool ended.
  std::string WaitUntilReady() {
    for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
      const std::string output = ReadText(FOutput);
      if (output.find("Ready;") != std::string::npos) return output;
      if (::waitpid(FPid, nullptr, WNOHANG) == FPid) {
        FPid = -1;
        ADD_FAILURE() << "device-sim ended early:\n" << output;
        return output;
      }
      std::this_thread::sleep_for(100ms);
    }
    ADD_FAILURE() << "device-sim did not get ready:\n" << ReadText(FOutput);
    return {};
  }

  // Sends SIGINT; the exit code, or -1 when it has not ended within 20 seconds.
  int Interrupt() {
    ::kill(FPid, SIGINT);
    int status = 0;
    for (int i = 0; i < 200; ++i, std::this_thread::sleep_for(100ms))
      if (::waitpid(FPid, &status, WNOHANG) == FPid) {
        FPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    return -1;
  }

private:
  fs::path FOutput;
  pid_t FPid = -1;
};

// Whether any process still has `text` in its command line (the HTTPS simulators are started with
// their certificate paths, which lie under the tool's temporary folder).
bool AnyProcessMentions(const std::string& text) {
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    std::string cmdline = ReadText(entry.path() / "cmdline");
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    if (cmdline.find(text) != std::string::npos) return true;
  }
  return false;
}

// What a Fiuu terminal on `port` answers to a sale request within two seconds.
std::string FiuuAnswerTo(const std::string& port, const std::string& request) {
  const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return "cannot open " + port;
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(fd, TCSANOW, &tio);
  EXPECT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  std::string answer;
  char buffer[256];
  for (auto deadline = std::chrono::steady_clock::now() + 2s; std::chrono::steady_clock::now() < deadline;) {
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, 50) > 0) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) answer.append(buffer, static_cast<std::size_t>(n));
    }
    if (answer.find("APPROVED") != std::string::npos && answer.size() > answer.find("APPROVED") + 20) break;
  }
  ::close(fd);
  return answer;
}

TEST(DeviceSim, ServesTheTerminalsAndServicesItWritesIntoTheSettingsAndStopsCleanlyOnCtrlC) {
  TTempFolder root("device-sim");
  const fs::path machineFile = root.Path() / "shared/Quorvane/Kassora/Machine.ini";
  { std::ofstream(root.Path() / "package.bin", std::ios::binary) << std::string("PK\x03\x04package", 11); }

  TDeviceSimProcess tool(root.Path());
  const std::string output = tool.WaitUntilReady();
  ASSERT_FALSE(output.empty());

  // The machine settings: the COM names of the four lines, the services and the CA bundle.
  TIniFile machine = TIniFile::Load(machineFile);
  const std::string fiuuPort = machine.ReadString("SerialPorts", "COM61", "");
  for (const char* com : {"COM61", "COM62", "COM63", "COM64"})
    EXPECT_TRUE(machine.ReadString("SerialPorts", com, "").starts_with("/dev/pts/")) << com;
  const std::string data = (root.Path() / "data").string();
  EXPECT_EQ(machine.ReadString("Machine", "Dir.DB", ""), data);
  EXPECT_TRUE(machine.ReadString("Machine", "BackOfficeApiHost", "").starts_with("127.0.0.1:"));
  EXPECT_TRUE(machine.ReadString("Machine", "EIVRequest.SandboxApiRoot", "").starts_with("https://127.0.0.1:"));
  const std::string caBundle = machine.ReadString("Machine", "TrustedCaFile", "");
  EXPECT_EQ(caBundle, data + "/device-sim-ca.pem");
  EXPECT_EQ(machine.ReadString("Machine", "Metadata.CaFile", ""), caBundle);
  EXPECT_TRUE(machine.ReadString("Machine", "Metadata.Endpoint", "").ends_with("/metadata"));

  // POS_REGISTRY of the database in the data folder, closed again by the tool.
  {
    TFirebirdHelper database(ctEmbedded);
    database.Connect(data + "/Kassora-0001.FDB");
    struct TCase { const char* Key; const char* Want; };
    const TCase cases[] = {{"fiuu.port", "COM61"},    {"adaptis.port", "COM62"}, {"adaptis.useTCP", "False"},
                           {"weight.enable", "True"}, {"weight.port", "COM63"},  {"weight.prefix", "20"},
                           {"vfd.enable", "True"},    {"vfd.port", "COM64"},     {"gkash.terminalId", "SIMTERM01"}};
    for (const TCase& c : cases) EXPECT_EQ(GetRegistryValue(database.Connection(), c.Key), c.Want) << c.Key;
    EXPECT_TRUE(GetRegistryValue(database.Connection(), "gkash.baseUrl").starts_with("https://127.0.0.1:"));
    EXPECT_NE(GetRegistryValue(database.Connection(), "gkash.signatureKey"), "device-sim-key");  // protected
    database.Disconnect();
  }

  // The Fiuu terminal approves a sale on its pseudo-terminal.
  const std::string answer =
      FiuuAnswerTo(fiuuPort, BuildFiuuFrame("20", {{"40", "000000002500"}, {"66", "00000000000000000001"}}));
  ASSERT_FALSE(answer.empty());
  EXPECT_EQ(answer.front(), '\x06');
  EXPECT_NE(answer.find("APPROVED"), std::string::npos);

  // The metadata service hands out the package with the token, trusted through the CA bundle.
  std::smatch url;
  ASSERT_TRUE(std::regex_search(output, url, std::regex(R"(https://127\.0\.0\.1:\d+/package)")));
  THttpRequest request;
  request.Url = url.str();
  request.Options.CaFile = caBundle;
  const THttpResponse response = HttpRequest(request);
  ASSERT_TRUE(response.Succeeded()) << response.Error;
  EXPECT_EQ(response.Header("x-token"), "tok-42");
  EXPECT_EQ(response.Body, std::string("PK\x03\x04package", 11));

  EXPECT_EQ(tool.Interrupt(), 0);
  machine = TIniFile::Load(machineFile);
  for (const char* com : {"COM61", "COM62", "COM63", "COM64"})
    EXPECT_EQ(machine.ReadString("SerialPorts", com, ""), "") << com;
  EXPECT_FALSE(fs::exists(caBundle));
  EXPECT_TRUE(fs::is_empty(root.Path() / "tmp"));
  EXPECT_FALSE(AnyProcessMentions((root.Path() / "tmp").string()));
}

}  // namespace
