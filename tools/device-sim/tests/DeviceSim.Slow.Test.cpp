/*
 * Runs the tool as a separate process in a temporary folder and checks it from outside: the
 * settings file, the database, a sale over the Fiuu line and what is left after it stops. The
 * order matters. Nothing can be read before the tool reports ready, and the sale needs the device
 * path from the settings. The interrupt comes last because it takes the COM names and the CA
 * bundle away.
 */
#include "DeviceSimProcess.h"

#include <FiuuProtocol.h>
#include <HttpClient.h>
#include <IniFile.h>
#include <PosRegistry.h>
#include <TestSupport.h>
#include <dmFirebird.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Whether any process still has `text` in its command line (the HTTPS simulators are started with
// their certificate paths, which lie under the tool's temporary folder).
bool AnyProcessMentions(const std::string& text) {
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    std::string cmdline = FileText(entry.path() / "cmdline");
    // The kernel separates the arguments with zero bytes; as spaces they let the search text span
    // several arguments.
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    if (cmdline.find(text) != std::string::npos) return true;
  }
  return false;
}

// What a Fiuu terminal on `port` answers to a sale request within two seconds.
std::string FiuuAnswerTo(const std::string& port, const std::string& request) {
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test process.
  const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return "cannot open " + port;
  // Raw mode switches off echo, line buffering and character translation, which would otherwise
  // hold back or change the bytes of a binary frame.
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(fd, TCSANOW, &tio);
  // An ASSERT cannot be used in a function that returns a value, and the descriptor still has to
  // be closed below.
  EXPECT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  std::string answer;
  char buffer[256];
  // Waits in steps of at most 50 ms, so a silent terminal ends the loop soon after the two seconds
  // and whatever arrived is returned.
  for (auto deadline = std::chrono::steady_clock::now() + 2s; std::chrono::steady_clock::now() < deadline;) {
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, 50) > 0) {
      // One read may bring only part of the frame, so the pieces are collected until the test
      // below is met.
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) answer.append(buffer, static_cast<std::size_t>(n));
    }
    // "APPROVED" has 8 letters, so this asks for at least 13 more bytes after the word before it
    // stops early.
    if (answer.find("APPROVED") != std::string::npos && answer.size() > answer.find("APPROVED") + 20) break;
  }
  ::close(fd);
  return answer;
}

TEST(DeviceSim, ServesTheTerminalsAndServicesItWritesIntoTheSettingsAndStopsCleanlyOnCtrlC) {
  TTempFolder root("device-sim");
  const fs::path machineFile = root.Path() / "shared/Quorvane/Kassora/Machine.ini";
  // Differs from the default 41, so finding COM61 to COM64 below also shows that the option took
  // effect.
  TDeviceSimProcess tool(root.Path(), {"--first-com", "61"});
  const std::string output = tool.WaitUntilReady();
  // Stops here on failure, as the checks below rely on settings written before the tool reports
  // ready.
  ASSERT_FALSE(output.empty());

  // The machine settings: the COM names of the four lines, the services and the CA bundle.
  TIniFile machine = TIniFile::Load(machineFile);
  const std::string fiuuPort = machine.ReadString("SerialPorts", "COM61", "");
  // Each name must lead to a pseudo-terminal of the running tool; the same four are expected to be
  // gone after the interrupt.
  for (const char* com : {"COM61", "COM62", "COM63", "COM64"})
    EXPECT_TRUE(machine.ReadString("SerialPorts", com, "").starts_with("/dev/pts/")) << com;
  const std::string data = (root.Path() / "data").string();
  EXPECT_EQ(machine.ReadString("Machine", "Dir.DB", ""), data);
  EXPECT_TRUE(machine.ReadString("Machine", "BackOfficeApiHost", "").starts_with("127.0.0.1:"));
  EXPECT_TRUE(machine.ReadString("Machine", "EIVRequest.SandboxApiRoot", "").starts_with("https://127.0.0.1:"));
  const std::string caBundle = machine.ReadString("Machine", "TrustedCaFile", "");
  EXPECT_EQ(caBundle, data + "/device-sim-ca.pem");
  EXPECT_EQ(machine.ReadString("Machine", "Metadata.CaFile", ""), caBundle);
  EXPECT_TRUE(machine.ReadString("Machine", "Metadata.Endpoint", "").starts_with("https://127.0.0.1:"));
  EXPECT_TRUE(machine.ReadString("Machine", "Metadata.Endpoint", "").ends_with("/metadata"));

  // POS_REGISTRY of the database in the data folder, closed again by the tool.
  {
    TFirebirdHelper database(ctEmbedded);
    database.Connect(data + "/Kassora-0001.FDB");
    struct TCase { const char* Key; const char* Want; };
    // The label positions follow from prefix "21": two prefix digits, the item code at 3 to 6 and
    // the weight at 7 to 12.
    const TCase cases[] = {{"fiuu.port", "COM61"},    {"adaptis.port", "COM62"}, {"adaptis.useTCP", "False"},
                           {"weight.enable", "True"}, {"weight.port", "COM63"},  {"weight.prefix", "21"},
                           {"vfd.enable", "True"},    {"vfd.port", "COM64"},     {"gkash.terminalId", "SIMTERM01"},
                           {"weight.itemStart", "3"}, {"weight.itemEnd", "6"},   {"weight.scaleStart", "7"},
                           {"weight.scaleEnd", "12"}, {"weight.scaleDecimal", "3"}};
    for (const TCase& c : cases) EXPECT_EQ(GetRegistryValue(database.Connection(), c.Key), c.Want) << c.Key;
    EXPECT_TRUE(GetRegistryValue(database.Connection(), "gkash.baseUrl").starts_with("https://127.0.0.1:"));
    EXPECT_NE(GetRegistryValue(database.Connection(), "gkash.signatureKey"), "device-sim-key");  // protected
    database.Disconnect();
  }

  // The Fiuu terminal approves a sale on its pseudo-terminal.
  const std::string answer =
      FiuuAnswerTo(fiuuPort, BuildFiuuFrame("20", {{"40", "000000002500"}, {"66", "00000000000000000001"}}));
  // Has to stop the test, since front() on an empty string is undefined.
  ASSERT_FALSE(answer.empty());
  // 0x06 is the ASCII ACK sent ahead of the reply frame. The "cannot open" text would fail here.
  EXPECT_EQ(answer.front(), '\x06');
  EXPECT_NE(answer.find("APPROVED"), std::string::npos);

  // Main returns 0 only after the simulators' destructors have run and the bundle is removed, so
  // the checks below look at the state after cleanup.
  EXPECT_EQ(tool.Interrupt(), 0);
  // Loaded again because the object still holds the values read while the tool was running.
  machine = TIniFile::Load(machineFile);
  for (const char* com : {"COM61", "COM62", "COM63", "COM64"})
    EXPECT_EQ(machine.ReadString("SerialPorts", com, ""), "") << com;
  EXPECT_FALSE(fs::exists(caBundle));
  EXPECT_TRUE(fs::is_empty(root.Path() / "tmp"));
  // The search text is this test's own temporary path, so HTTPS servers started elsewhere do not
  // match.
  EXPECT_FALSE(AnyProcessMentions((root.Path() / "tmp").string()));
}

}  // namespace
