#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// A program a test runs as a child process, its output (stdout and stderr) in a file. It dies with
// the test program, and is killed when this object goes while it runs. No signal ever goes to a
// process that is not a live child of this one: once it has ended, its pid may be anybody's, and
// -1 would be every process on the machine.
class TChildProcess {
public:
  // Variables set for the child, or removed from what it inherits (nullopt).
  using TEnvironment = std::map<std::string, std::optional<std::string>>;

  // `arguments[0]` is the program's path. With `ownGroup` the child leads a process group of its
  // own, and whatever it leaves behind there is killed when it ends.
  TChildProcess(std::vector<std::string> arguments, const TEnvironment& environment,
                const std::filesystem::path& output, bool ownGroup = false)
      : FOwnGroup(ownGroup) {
    // Everything the child needs is made before the fork: between fork and exec a child of a
    // program with threads may only make calls that take no locks.
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
      const std::string text(*entry);
      if (!environment.count(text.substr(0, text.find('=')))) variables.push_back(text);
    }
    for (const auto& [name, value] : environment) {
      if (value) variables.push_back(name + "=" + *value);
    }
    std::vector<char*> envp, argv;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string file = output.string();
    const pid_t parent = ::getpid();
    FPid = ::fork();
    if (FPid < 0) throw std::runtime_error("fork failed");
    if (FPid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      if (ownGroup) ::setpgid(0, 0);
      const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(out, STDERR_FILENO) < 0) ::_exit(127);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
  }
  ~TChildProcess() { Kill(); }
  TChildProcess(TChildProcess&& other) noexcept
      : FPid(other.FPid), FEnded(other.FEnded), FOwnGroup(other.FOwnGroup) {
    other.FPid = -1;
  }
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;
  TChildProcess& operator=(TChildProcess&&) = delete;

  bool Running() { return FPid > 0 && !Reaped(); }

  // The exit code (128 + the signal's number when a signal ended it), or -1 when it has not ended
  // by `deadline`; it then runs on.
  int Wait(std::chrono::steady_clock::time_point deadline) {
    while (Running()) {
      if (std::chrono::steady_clock::now() >= deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return FEnded;
  }

  // Sends `signal` and waits up to `limit` for the end: the exit code, or -1 when it had to be
  // killed.
  int Stop(int signal = SIGTERM, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    if (!Running()) return FEnded;
    ::kill(FPid, signal);
    if (Wait(std::chrono::steady_clock::now() + limit) >= 0) return FEnded;
    Kill();
    return -1;
  }

  // Ends it with SIGKILL; the code as Wait gives it, 128 + SIGKILL unless it had ended before.
  int Kill() {
    if (Running()) {
      ::kill(FPid, SIGKILL);
      pid_t result;
      int status = 0;
      do result = ::waitpid(FPid, &status, 0);
      while (result < 0 && errno == EINTR);
      Ended(result == FPid ? std::optional<int>(status) : std::nullopt);
    }
    return FEnded;
  }

private:
  // Whether it has ended, and if so its code noted and its group's leftovers killed.
  bool Reaped() {
    int status = 0;
    const pid_t result = ::waitpid(FPid, &status, WNOHANG);
    if (result == 0 || (result < 0 && errno == EINTR)) return false;
    Ended(result == FPid ? std::optional<int>(status) : std::nullopt);
    return true;
  }

  // No status when something else reaped it: it has ended all the same, and how long ago is not
  // known, so its group is left alone.
  void Ended(std::optional<int> status) {
    if (status) {
      FEnded = WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
      // The group keeps its leader's number while any member lives, and no other process can take
      // that number before the group is empty: the signal reaches only what the child left.
      if (FOwnGroup) ::kill(-FPid, SIGKILL);
    }
    FPid = -1;
  }

  pid_t FPid = -1;
  int FEnded = -1;
  bool FOwnGroup = false;
};
