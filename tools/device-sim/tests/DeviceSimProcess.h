#pragma once
// device-sim run as a child process for the tests of this folder.

#include <ChildProcess.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// device-sim with its settings, temporary and data folders under `root` ("shared", "user", "tmp",
// "data"), given `--data <root>/data` and `arguments`; killed when the test ends without stopping it.
class TDeviceSimProcess {
public:
  TDeviceSimProcess(const std::filesystem::path& root, std::vector<std::string> arguments)
      : FOutput(root / "output.txt"), FProcess(Start(root, std::move(arguments), FOutput)) {}

  // The output once it says it is ready; fails the test after a minute or when the tool ended.
  std::string WaitUntilReady() {
    using namespace std::chrono_literals;
    for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
      const std::string output = FileText(FOutput);
      if (output.find("Ready;") != std::string::npos) return output;
      if (!FProcess.Running()) {
        ADD_FAILURE() << "device-sim ended early:\n" << output;
        return output;
      }
      std::this_thread::sleep_for(100ms);
    }
    ADD_FAILURE() << "device-sim did not get ready:\n" << FileText(FOutput);
    return {};
  }

  // Sends SIGINT; the exit code, or -1 when it has not ended within 20 seconds.
  int Interrupt() { return FProcess.Stop(SIGINT, std::chrono::seconds(20)); }

private:
  static TChildProcess Start(const std::filesystem::path& root, std::vector<std::string> arguments,
                             const std::filesystem::path& output) {
    namespace fs = std::filesystem;
    for (const char* folder : {"shared", "user", "tmp"}) fs::create_directories(root / folder);
    arguments.insert(arguments.begin(), {KASSORA_DEVICE_SIM, "--data", (root / "data").string()});
    return TChildProcess(std::move(arguments),
                         {{"ALLUSERSPROFILE", (root / "shared").string()},
                          {"LOCALAPPDATA", (root / "user").string()},
                          {"TMPDIR", (root / "tmp").string()}},
                         output);
  }

  std::filesystem::path FOutput;
  TChildProcess FProcess;
};
