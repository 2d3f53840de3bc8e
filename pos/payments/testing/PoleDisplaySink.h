#pragma once

#include <PtyDevice.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A CD5220 pole display for tests: reads the device end of a serial line (the master side of a
// TPtyPair, or the far end of a socat pair) as a scripted device and decodes what arrives into
// pages of text rows. A page counts once its last row has arrived; each keeps the time its clear-
// display byte came, so tests can see when and how often the program wrote.
class TPoleDisplaySink {
public:
  using TClock = std::chrono::steady_clock;
  struct TPage {
    TClock::time_point At;
    std::vector<std::string> Rows;
  };

  // `fd` stays the caller's and must outlive the sink.
  TPoleDisplaySink(int fd, int rows = 2)
      : FRows(rows), FDevice(fd, [this](std::string& pending) {
          std::lock_guard guard(FLock);
          Decode(pending, TClock::now());
          return std::string();
        }) {}
  TPoleDisplaySink(const TPoleDisplaySink&) = delete;
  TPoleDisplaySink& operator=(const TPoleDisplaySink&) = delete;

  std::vector<TPage> Pages() const {
    std::lock_guard guard(FLock);
    return FPages;
  }
  std::size_t PageCount() const { return Pages().size(); }
  // Every byte received.
  std::string Received() const { return FDevice.Received(); }
  // Waits until at least `count` pages have arrived; false after `timeoutMs`.
  bool WaitForPages(std::size_t count, int timeoutMs) const {
    const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    while (PageCount() < count) {
      if (TClock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  // The rows of the last page, or nothing.
  std::vector<std::string> Shown() const {
    std::lock_guard guard(FLock);
    return FPages.empty() ? std::vector<std::string>{} : FPages.back().Rows;
  }

private:
  // Takes the whole commands off `pending`; an unfinished one waits for more bytes.
  void Decode(std::string& pending, TClock::time_point now) {
    std::size_t used = 0;
    while (used < pending.size()) {
      const char c = pending[used];
      if (c == '\x0C') {
        FCurrent = TPage{now, std::vector<std::string>(static_cast<std::size_t>(FRows))};
        FInPage = true;
        ++used;
      } else if (c == '\x1B') {
        const std::size_t end = pending.find('\r', used);
        if (end == std::string::npos || end < used + 3) break;
        const int row = pending[used + 2] - 'A';
        const std::string text = pending.substr(used + 3, end - used - 3);
        if (FInPage && pending[used + 1] == 'Q' && row >= 0 && row < FRows) {
          FCurrent.Rows[static_cast<std::size_t>(row)] = text;
          if (row == FRows - 1) {
            FPages.push_back(FCurrent);
            FInPage = false;
          }
        }
        used = end + 1;
      } else {
        ++used;  // not a command this display knows
      }
    }
    pending.erase(0, used);
  }

  const int FRows;
  mutable std::mutex FLock;
  std::vector<TPage> FPages;
  TPage FCurrent;
  bool FInPage = false;
  TScriptedDevice FDevice;  // last: its thread starts once the rest is ready
};
