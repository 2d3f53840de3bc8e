/*
 * Runs the port class against pseudo-terminals instead of hardware. In most cases a scripted
 * device thread answers on the master side; one case links two terminals through socat so that
 * both ends are ports. The cases cover name lookup, unchanged transfer of binary data, the
 * time-outs, purging, exclusive opening and error texts. Settings supplies the usual time-outs,
 * and the timing case replaces them to isolate one limit at a time.
 */
#include "SerialPort.h"
#include "SerialPortNames.h"

#include <PtyDevice.h>
#include <SocatPair.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <regex>

namespace {

using namespace std::chrono;

// The one-second totals make a silent device fail the test instead of hanging it; the 50 ms
// interval ends a read once an answer has stopped.
TSerialSettings Settings(int baud) {
  TSerialSettings s;
  s.BaudRate = baud;
  s.Timeouts.ReadIntervalMs = 50;
  s.Timeouts.ReadTotalConstantMs = 1000;
  s.Timeouts.WriteTotalConstantMs = 1000;
  return s;
}

// What `stty -a` reports for a device, run after the port is closed so it sees what was left set.
void ExpectRawSettings(const std::string& device, int baud) {
  const std::string stty = ShellOutput("stty -F " + ShellQuote(device) + " -a");
  SCOPED_TRACE(stty);
  EXPECT_NE(stty.find("speed " + std::to_string(baud) + " baud"), std::string::npos);
  // Each flag has to stand as a whole word: a plain search for "-echo" would also be satisfied by
  // "-echoprt".
  for (const char* flag : {"-parenb", "-cstopb", "cs8", "-crtscts", "-ixon", "-ixoff", "-icanon",
                           "-echo", "-isig", "-opost", "-icrnl"})
    EXPECT_TRUE(std::regex_search(stty, std::regex(std::string("(^|[ \n])") + flag + "($|[ ;\n])")))
        << flag;
}

std::string Echo(std::string& pending) {
  std::string answer;
  // The swap leaves `pending` empty, which marks the bytes as consumed; left in place, they would
  // be echoed again with the next arrival.
  answer.swap(pending);
  return answer;
}

}  // namespace

TEST(SerialPortNames, ComNamesResolveThroughTheMachineSettings) {
  TIsolatedFolders folders;
  TIniFile machine;
  machine.WriteString("SerialPorts", "COM3", "/dev/ttyUSB0");
  machine.Save(MachineSettingsFile());
  struct TCase { const char* Name; const char* In; const char* Want; };
  // Only COM3 has an entry. COM1 and COM12 fall back to the number less one, so 12 gives ttyS11,
  // while COM0 and COM3x yield no number and come back unchanged.
  const TCase cases[] = {
      {"registered", "COM3", "/dev/ttyUSB0"},
      {"registered, any case", "com3", "/dev/ttyUSB0"},
      {"device prefix dropped", "\\\\.\\COM3", "/dev/ttyUSB0"},
      {"unregistered default", "COM1", "/dev/ttyS0"},
      {"two digits", "COM12", "/dev/ttyS11"},
      {"device path as it is", "/dev/ttyACM0", "/dev/ttyACM0"},
      {"COM0 is no COM name", "COM0", "COM0"},
      {"trailing text is no COM name", "COM3x", "COM3x"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ResolveSerialDevice(c.In), c.Want);
  }
}

TEST(SerialPort, RoundTripsThroughAScriptedDeviceAndLeavesTheLineRaw) {
  // Machine settings of its own: the other cases register their ports at the same time.
  TIsolatedFolders folders;
  for (const int baud : {9600, 115200}) {
    SCOPED_TRACE(baud);
    TPtyPair pty;
    pty.RegisterAs("COM7");
    // Declared after the pair, so it is destroyed first and its thread has ended before the master
    // descriptor closes.
    TScriptedDevice device(pty, Echo);
    {
      // The inner scope closes the port before stty runs, since exclusive mode could refuse stty's
      // own open.
      TSerialPort port;
      ASSERT_TRUE(port.Open("COM7", Settings(baud))) << port.LastError();
      EXPECT_EQ(port.DevicePath(), pty.SlavePath());
      // The length is given because the zero byte would otherwise end the text. Bytes 0x03 and
      // 0x1c are by default a terminal's interrupt and quit characters, so they arrive as data
      // only on a raw line.
      const std::string frame("\x02hello\x00\x1c\x03\xff", 10);
      ASSERT_TRUE(port.Write(frame)) << port.LastError();
      std::string back;
      ASSERT_TRUE(port.Read(back, frame.size()));
      EXPECT_EQ(back, frame);
    }
    ExpectRawSettings(pty.SlavePath(), baud);
  }
}

TEST(SerialPort, RoundTripsBetweenTheTwoEndsOfASocatPair) {
  TSocatPair socat;
  // TSocatPair does not throw when socat fails to start; it just has fewer ends, and the indexing
  // below would run past them.
  ASSERT_EQ(socat.FEnds.size(), 2u);
  for (const int baud : {9600, 115200}) {
    SCOPED_TRACE(baud);
    {
      TSerialPort a, b;
      ASSERT_TRUE(a.Open(socat.FEnds[0], Settings(baud))) << a.LastError();
      ASSERT_TRUE(b.Open(socat.FEnds[1], Settings(baud))) << b.LastError();
      std::string big(3000, '\0');
      // 7 shares no factor with 256, so each run of 256 bytes holds every byte value. At 3000
      // bytes, Read needs at least six passes of its 512-byte buffer.
      for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
      ASSERT_TRUE(a.Write(big)) << a.LastError();
      std::string got;
      ASSERT_TRUE(b.Read(got, big.size()));
      EXPECT_EQ(got, big);
      ASSERT_TRUE(b.Write("ACK"));
      // Read appends, so the 3000 bytes must go before the reply is compared.
      got.clear();
      ASSERT_TRUE(a.Read(got, 3));
      EXPECT_EQ(got, "ACK");
    }
    ExpectRawSettings(socat.FEnds[0], baud);
    ExpectRawSettings(socat.FEnds[1], baud);
  }
}

TEST(SerialPort, ReadsEndAtTheirTotalAndIntervalTimeOuts) {
  TPtyPair pty;
  std::atomic<int> replies{0};
  TScriptedDevice device(pty, [&](std::string& pending) {
    pending.clear();
    ++replies;
    return std::string("abc");  // then silence
  });
  TSerialPort port;
  TSerialSettings settings = Settings(9600);
  // Clears the interval and write limits too, leaving the total read limit as the only one in
  // force.
  settings.Timeouts = {};
  settings.Timeouts.ReadTotalConstantMs = 300;
  ASSERT_TRUE(port.Open(pty.SlavePath(), settings)) << port.LastError();

  // Nothing arrives: the read ends at its total time-out, with nothing.
  auto start = steady_clock::now();
  std::string data;
  EXPECT_TRUE(port.Read(data, 10));
  auto took = duration_cast<milliseconds>(steady_clock::now() - start).count();
  EXPECT_EQ(data, "");
  EXPECT_GE(took, 300);
  EXPECT_LT(took, 400);

  // Bytes then a gap: the interval time-out ends the read long before the total one.
  settings.Timeouts.ReadIntervalMs = 80;
  settings.Timeouts.ReadTotalConstantMs = 5000;
  port.SetTimeouts(settings.Timeouts);
  ASSERT_TRUE(port.Write("?"));
  start = steady_clock::now();
  // Three of the ten bytes come, so the count is never reached; with a total limit of 5000 ms,
  // only the 80 ms interval can end the read within the bound below.
  EXPECT_TRUE(port.Read(data, 10));
  took = duration_cast<milliseconds>(steady_clock::now() - start).count();
  EXPECT_EQ(data, "abc");
  EXPECT_LT(took, 80 + 100 + 200);  // the reply's own trip, then the gap

  // Per-byte allowance: 10 bytes at 20 ms each plus 50.
  settings.Timeouts = {};
  settings.Timeouts.ReadTotalMultiplierMs = 20;
  settings.Timeouts.ReadTotalConstantMs = 50;
  port.SetTimeouts(settings.Timeouts);
  data.clear();
  start = steady_clock::now();
  // Nothing was written before this read, so the device stays silent and the whole 250 ms passes.
  EXPECT_TRUE(port.Read(data, 10));
  took = duration_cast<milliseconds>(steady_clock::now() - start).count();
  EXPECT_GE(took, 250);
  EXPECT_LT(took, 350);
}

TEST(SerialPort, PurgeDropsWhatWaits) {
  TPtyPair pty;
  TScriptedDevice device(pty, Echo);
  TSerialPort port;
  TSerialSettings settings = Settings(9600);
  settings.Timeouts.ReadTotalConstantMs = 100;
  ASSERT_TRUE(port.Open(pty.SlavePath(), settings));
  device.Send("stale");
  // Gives the bytes time to reach the port's input queue; arriving after the purge, they would be
  // read as fresh data.
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_TRUE(port.Purge());
  std::string data;
  EXPECT_TRUE(port.Read(data, 5));
  EXPECT_EQ(data, "");
}

TEST(SerialPort, ASecondOpenFailsBusyHereAndInAnotherProcess) {
  TIsolatedFolders folders;
  TPtyPair pty;
  pty.RegisterAs("COM9");
  TSerialPort first;
  ASSERT_TRUE(first.Open("COM9", Settings(9600))) << first.LastError();

  TSerialPort second;
  EXPECT_FALSE(second.Open("COM9", Settings(9600)));
  EXPECT_EQ(second.LastErrno(), EBUSY);
  EXPECT_EQ(second.LastError(), "Device or resource busy (system error 16)");
  EXPECT_FALSE(second.IsOpen());

  // No other thread runs here, so the child may use the port class freely after fork.
  const pid_t child = ::fork();
  // The child uses the slave path instead of COM9, showing that the lock is on the device and not
  // the name. It leaves through _exit so that no destructors run there: the copied TPtyPair would
  // delete the COM9 entry the parent still needs.
  if (child == 0) {
    TSerialPort other;
    const bool opened = other.Open(pty.SlavePath(), Settings(9600));
    ::_exit(opened ? 1 : other.LastErrno() == EBUSY ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened, 2: failed for another reason";

  // The child inherited this descriptor and with it a share in the lock, which goes only with the
  // last copy. Waiting for the child above is therefore what lets this Close free the device.
  first.Close();
  EXPECT_TRUE(second.Open("COM9", Settings(9600))) << second.LastError();
}

TEST(SerialPort, AMissingDeviceIsDeviceNotFoundAndOtherErrorsCarryTheSystemCode) {
  TIsolatedFolders folders;
  TIniFile machine;
  machine.WriteString("SerialPorts", "COM4", "/dev/kassora-no-such-port");
  machine.Save(MachineSettingsFile());
  TSerialPort port;
  // Three ways to a missing file: a registered entry, the default for COM250, which is
  // /dev/ttyS249, and a direct path.
  for (const char* name : {"COM4", "COM250", "/dev/ttyKassoraMissing"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(port.Open(name, Settings(9600)));
    EXPECT_EQ(port.LastError(), "Device Not Found");
  }
  TTempFolder temp;
  const std::string notATerminal = (temp.Path() / "plain").string();
  std::ofstream(notATerminal) << "x";
  // A plain file can be opened and locked, so the failure comes only when its terminal settings
  // are asked for.
  EXPECT_FALSE(port.Open(notATerminal, Settings(9600)));
  EXPECT_EQ(port.LastErrno(), ENOTTY);
  EXPECT_EQ(port.LastError(), "Inappropriate ioctl for device (system error 25)");

  TPtyPair pty;
  // 12345 is not among the rates SpeedOf knows, so the open fails although the device is there.
  EXPECT_FALSE(port.Open(pty.SlavePath(), Settings(12345)));
  EXPECT_EQ(port.LastErrno(), EINVAL);
}
