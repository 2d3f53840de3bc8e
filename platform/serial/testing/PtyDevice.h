#pragma once

#include <IniFile.h>
#include <SettingsFolders.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

// A pseudo-terminal pair standing in for a serial device in tests. The program opens the slave
// side, under its /dev/pts path or under a COM name registered in section "SerialPorts" of the
// machine settings file; the test plays the device on the master side.
class TPtyPair {
public:
  TPtyPair() {
    FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
      throw std::runtime_error("Cannot create a pseudo-terminal");
    char name[128];
    if (::ptsname_r(FMaster, name, sizeof name) != 0)
      throw std::runtime_error("Cannot name the pseudo-terminal");
    FSlavePath = name;
    termios tio{};
    ::tcgetattr(FMaster, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(FMaster, TCSANOW, &tio);
    ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
  }
  ~TPtyPair() {
    if (!FComName.empty()) {
      TIniFile machine = TIniFile::Load(MachineSettingsFile());
      machine.DeleteKey("SerialPorts", FComName);
      machine.Save(MachineSettingsFile());
    }
    ::close(FMaster);
  }
  TPtyPair(const TPtyPair&) = delete;
  TPtyPair& operator=(const TPtyPair&) = delete;

  const std::string& SlavePath() const { return FSlavePath; }
  int MasterFd() const { return FMaster; }

  // Makes the slave reachable as `comName` ("COM7") until the pair is destroyed.
  void RegisterAs(const std::string& comName) {
    TIniFile machine = TIniFile::Load(MachineSettingsFile());
    machine.WriteString("SerialPorts", comName, FSlavePath);
    machine.Save(MachineSettingsFile());
    FComName = comName;
  }

private:
  int FMaster = -1;
  std::string FSlavePath;
  std::string FComName;
};

// A device played on the master side of a TPtyPair (or on any open terminal, such as the far end
// of a socat pair) by a thread of its own.
//
// Every time bytes arrive, `onData` is called (on the device thread) with everything received and
// not yet consumed; it removes what it consumed from `pending` and returns the bytes to answer
// (empty: no answer yet). Send() writes unprompted bytes. Stop (or the destructor) ends the thread.
class TScriptedDevice {
public:
  using THandler = std::function<std::string(std::string& pending)>;

  TScriptedDevice(TPtyPair& pty, THandler onData) : TScriptedDevice(pty.MasterFd(), std::move(onData)) {}
  // `fd` stays the caller's and must outlive the device.
  TScriptedDevice(int fd, THandler onData) : FFd(fd), FOnData(std::move(onData)) {
    FThread = std::thread([this] { Run(); });
  }
  ~TScriptedDevice() { Stop(); }
  TScriptedDevice(const TScriptedDevice&) = delete;
  TScriptedDevice& operator=(const TScriptedDevice&) = delete;

  void Send(const std::string& bytes) {
    std::lock_guard guard(FWriteLock);
    WriteAll(bytes);
  }
  void Stop() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
  }
  // Everything received so far, consumed or not.
  std::string Received() const {
    std::lock_guard guard(FReceivedLock);
    return FReceived;
  }

private:
  void Run() {
    std::string pending;
    char buffer[512];
    while (!FStop) {
      pollfd pfd{FFd, POLLIN, 0};
      const int ready = ::poll(&pfd, 1, 20);
      if (ready <= 0) continue;
      const ssize_t n = ::read(FFd, buffer, sizeof buffer);
      if (n <= 0) {
        // Nobody has the slave open (EIO): wait for the program to open it again.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      pending.append(buffer, static_cast<std::size_t>(n));
      {
        std::lock_guard guard(FReceivedLock);
        FReceived.append(buffer, static_cast<std::size_t>(n));
      }
      const std::string answer = FOnData(pending);
      if (!answer.empty()) Send(answer);
    }
  }
  void WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(FFd, bytes.data(), bytes.size());
      if (n > 0)
        bytes.remove_prefix(static_cast<std::size_t>(n));
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  const int FFd;
  THandler FOnData;
  std::atomic<bool> FStop{false};
  std::mutex FWriteLock;
  mutable std::mutex FReceivedLock;
  std::string FReceived;
  std::thread FThread;
};
