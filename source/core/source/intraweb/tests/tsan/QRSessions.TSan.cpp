// Built with ThreadSanitizer: request threads confirming, reading and deleting QR log-on ids at
// once, with entries expiring meanwhile. A data race fails the run.
#include "QRSessions.IW.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(QRSessionsConcurrency, ConfirmReadDeleteAndExpireAtOnce) {
  TQRSessions& table = TQRSessions::Instance();
  std::atomic<std::int64_t> ticks = 0;
  table.SetClock([&] { return TUtcTime(std::chrono::seconds(ticks.load())); });
  table.SetLifetime(std::chrono::seconds(50));
  std::atomic<int> won = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        const std::string id = (t % 2 ? "ID" : "id") + std::to_string(i % 9);
        std::int64_t credential = 0;
        switch ((i + t) % 4) {
          case 0: won += table.TryAdd(id, t) ? 1 : 0; break;
          case 1: table.TryGetCredential(id, credential); break;
          case 2: table.Delete(id); break;
          default: ++ticks;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_GT(won.load(), 0);
  table.SetClock({});
  table.SetLifetime(TQRSessions::DefaultLifetime);
}
