#pragma once

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

// A continuously sending scale for tests: writes a weight frame to the device end of a serial line
// (the master side of a TPtyPair, or the far end of a socat pair) at a chosen rate, on a thread of
// its own, until told to be silent. What cannot be written (nobody has the line open) is dropped,
// as on a real line.
class TScaleFrameSource {
public:
  // `fd` stays the caller's and must outlive the source.
  TScaleFrameSource(int fd, int framesPerSecond = 10) : FFd(fd), FPeriod(std::chrono::milliseconds(1000 / framesPerSecond)) {
    FThread = std::thread([this] { Run(); });
  }
  ~TScaleFrameSource() {
    FStop = true;
    FThread.join();
  }
  TScaleFrameSource(const TScaleFrameSource&) = delete;
  TScaleFrameSource& operator=(const TScaleFrameSource&) = delete;

  // The frame of a weight given as text: "=" and the text, padded with "0" in front to 8
  // characters, backwards ("1.25" becomes "=52.10000").
  static std::string Frame(std::string text) {
    if (text.size() < 8) text.insert(0, 8 - text.size(), '0');
    std::reverse(text.begin(), text.end());
    return "=" + text;
  }

  // The weight sent from now on (text as in Frame); sending starts with the first one.
  void SetWeight(const std::string& text) {
    std::lock_guard guard(FLock);
    FFrame = Frame(text);
  }
  void SetSilent(bool silent) { FSilent = silent; }
  // Bytes sent once, between frames.
  void Send(const std::string& bytes) {
    std::lock_guard guard(FLock);
    Write(bytes);
  }

private:
  void Run() {
    auto next = std::chrono::steady_clock::now();
    while (!FStop) {
      {
        std::lock_guard guard(FLock);
        if (!FSilent && !FFrame.empty()) Write(FFrame);
      }
      next += FPeriod;
      std::this_thread::sleep_until(next);
    }
  }
  void Write(const std::string& bytes) {
    const ssize_t ignored = ::write(FFd, bytes.data(), bytes.size());
    (void)ignored;
  }

  const int FFd;
  const std::chrono::milliseconds FPeriod;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FSilent{false};
  std::mutex FLock;
  std::string FFrame;
  std::thread FThread;
};
