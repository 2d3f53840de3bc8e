#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// This test program started again as a child process that runs only the tests `filter` names
// ("Suite.*"), with `variable`=`value` added to its environment and its output in `outputFile`.
// It is killed when it outlives this object or its parent.
class TChildTestProcess {
public:
  TChildTestProcess(const std::string& variable, const std::string& value, const std::string& filter,
                    const std::string& outputFile) {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) entries.emplace_back(*e);
    entries.push_back(variable + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filterOption = "--gtest_filter=" + filter;
    char* argv[] = {program.data(), filterOption.data(), nullptr};
    const char* output = outputFile.c_str();
    const pid_t parent = ::getpid();
    FPid = ::fork();
    if (FPid < 0) throw std::runtime_error("fork failed");
    if (FPid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      const int out = ::open(output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(out, STDERR_FILENO) < 0) ::_exit(127);
      ::execve(argv[0], argv, envp.data());
      ::_exit(127);
    }
  }
  ~TChildTestProcess() {
    if (FPid > 0) Kill();
  }
  TChildTestProcess(const TChildTestProcess&) = delete;
  TChildTestProcess& operator=(const TChildTestProcess&) = delete;

  // The exit code (128 + the signal's number when a signal ended it), or -1 when it has not ended
  // by `deadline`.
  int Wait(std::chrono::steady_clock::time_point deadline) {
    int status = 0;
    while (::waitpid(FPid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    FPid = -1;
    return FEnded = StatusCode(status);
  }

  // Ends it with SIGKILL; the code as Wait gives it, 128 + SIGKILL unless it had ended before.
  int Kill() {
    if (FPid <= 0) return FEnded;  // ended already: kill(-1, ...) would reach every process
    ::kill(FPid, SIGKILL);
    int status = 0;
    ::waitpid(FPid, &status, 0);
    FPid = -1;
    return FEnded = StatusCode(status);
  }

private:
  static int StatusCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

  pid_t FPid = -1;
  int FEnded = -1;  // the code it ended with
};
