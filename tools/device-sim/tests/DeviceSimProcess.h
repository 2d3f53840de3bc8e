#pragma once
// device-sim run as a child process for the tests of this folder.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// device-sim with its settings, temporary and data folders under `root` ("shared", "user", "tmp",
// "data"), given `--data <root>/data` and `arguments`; killed when the test ends without stopping it.
class TDeviceSimProcess {
public:
  TDeviceSimProcess(const std::filesystem::path& root, std::vector<std::string> arguments)
      : FOutput(root / "output.txt") {
    namespace fs = std::filesystem;
    for (const char* folder : {"shared", "user", "tmp"}) fs::create_directories(root / folder);
    const std::string shared = "ALLUSERSPROFILE=" + (root / "shared").string();
    const std::string user = "LOCALAPPDATA=" + (root / "user").string();
    const std::string tmp = "TMPDIR=" + (root / "tmp").string();
    arguments.insert(arguments.begin(), {KASSORA_DEVICE_SIM, "--data", (root / "data").string()});
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    FPid = ::fork();
    if (FPid < 0) throw std::runtime_error("fork failed");
    if (FPid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      const int out = ::open(FOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      ::putenv(const_cast<char*>(shared.c_str()));
      ::putenv(const_cast<char*>(user.c_str()));
      ::putenv(const_cast<char*>(tmp.c_str()));
      ::execv(KASSORA_DEVICE_SIM, argv.data());
      ::_exit(127);
    }
  }
  ~TDeviceSimProcess() {
    if (FPid > 0) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
  }
  TDeviceSimProcess(const TDeviceSimProcess&) = delete;
  TDeviceSimProcess& operator=(const TDeviceSimProcess&) = delete;

  // The output once it says it is ready; fails the test after a minute or when the tool ended.
  std::string WaitUntilReady() {
    using namespace std::chrono_literals;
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
    using namespace std::chrono_literals;
    if (FPid <= 0) return -1;  // ended already: kill(-1, ...) would reach every process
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
  std::filesystem::path FOutput;
  pid_t FPid = -1;
};
