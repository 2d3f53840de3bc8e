#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Two pseudo-terminals linked by socat, so that a program's port and a test's device are both
// ordinary terminals (FEnds[0] and FEnds[1]); socat is stopped with the object.
class TSocatPair {
public:
  TSocatPair() {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    FPid = ::fork();
    if (FPid < 0) throw std::runtime_error("fork");
    if (FPid == 0) {
      ::dup2(out[1], 2);
      ::close(out[0]);
      ::execlp("socat", "socat", "-d", "-d", "pty,raw,echo=0", "pty,raw,echo=0", nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    FILE* err = ::fdopen(out[0], "r");
    char line[512];
    const std::regex pty("PTY is (/dev/pts/[0-9]+)");
    while (FEnds.size() < 2 && std::fgets(line, sizeof line, err)) {
      std::cmatch m;
      if (std::regex_search(line, m, pty)) FEnds.push_back(m[1]);
    }
    // socat keeps writing its log: drain it so it never blocks on a full pipe.
    FDrain = std::thread([err] {
      char rest[512];
      while (std::fgets(rest, sizeof rest, err)) {
      }
      std::fclose(err);
    });
  }
  ~TSocatPair() {
    ::kill(FPid, SIGTERM);
    ::waitpid(FPid, nullptr, 0);
    FDrain.join();
  }
  TSocatPair(const TSocatPair&) = delete;
  TSocatPair& operator=(const TSocatPair&) = delete;

  std::vector<std::string> FEnds;

private:
  pid_t FPid = -1;
  std::thread FDrain;
};
