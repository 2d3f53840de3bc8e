#pragma once

#include <DateTime.h>
#include <WebContent.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

// The process-wide table of QR log-on ids: the id a log-on page shows as a QR code, and the
// credential another, logged-on device confirmed for it. Ids compare without regard to letter
// case. Every operation holds the table's lock, so request threads share it freely.
//
// The caller deletes an id once it has been used or given up; an id nobody deletes (a page closed
// before the scan, a code never picked up) expires after Lifetime() from its confirmation.
class TQRSessions {
public:
  using TClock = std::function<TUtcTime()>;
  static constexpr std::chrono::seconds DefaultLifetime = std::chrono::minutes(2);

  static TQRSessions& Instance();

  // Adds the id with its credential and returns true; an id already present keeps its
  // credential (the first confirmation wins) and false comes back.
  bool TryAdd(const std::string& aID, std::int64_t aCredential);
  // True with the id's credential; false leaves aCredential as it was. The entry stays.
  bool TryGetCredential(const std::string& aID, std::int64_t& aCredential);
  // Removes the id; an absent one is ignored.
  void Delete(const std::string& aID);

  // For tests and start-up: the clock (empty: the system clock) and the lifetime of an entry.
  void SetClock(TClock clock);
  void SetLifetime(std::chrono::seconds lifetime);
  std::chrono::seconds Lifetime() const;

private:
  struct TEntry {
    std::int64_t Credential;
    TUtcTime Added;
  };
  TUtcTime Now() const { return FClock ? FClock() : UtcNow(); }
  void DropExpired(TUtcTime now);

  mutable std::mutex FLock;
  std::map<std::string, TEntry, TCaseInsensitiveLess> FSessions;
  TClock FClock;
  std::chrono::seconds FLifetime = DefaultLifetime;
};
