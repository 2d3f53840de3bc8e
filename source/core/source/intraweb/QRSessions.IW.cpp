/*
 * Keeps confirmed log-on ids in a locked map without a timer: TryAdd and TryGetCredential sweep
 * out expired entries before they look. Now and DropExpired rely on the caller's lock, and a clock
 * that called back into the table would lock the mutex twice.
 */
#include "QRSessions.IW.h"

TQRSessions& TQRSessions::Instance() {
  static TQRSessions instance;
  return instance;
}

void TQRSessions::DropExpired(TUtcTime now) {
  // An entry added at 10:00:00 with the default lifetime is gone at 10:02:00 sharp. A changed
  // lifetime also applies to entries already present.
  std::erase_if(FSessions, [&](const auto& entry) { return now - entry.second.Added >= FLifetime; });
}

bool TQRSessions::TryAdd(const std::string& aID, std::int64_t aCredential) {
  std::lock_guard lock(FLock);
  const TUtcTime now = Now();
  DropExpired(now);
  // After the sweep, an expired id can be added afresh.
  return FSessions.try_emplace(aID, TEntry{aCredential, now}).second;
}

bool TQRSessions::TryGetCredential(const std::string& aID, std::int64_t& aCredential) {
  std::lock_guard lock(FLock);
  DropExpired(Now());
  const auto found = FSessions.find(aID);
  if (found == FSessions.end()) return false;
  aCredential = found->second.Credential;
  return true;
}

void TQRSessions::Delete(const std::string& aID) {
  std::lock_guard lock(FLock);
  FSessions.erase(aID);
}

void TQRSessions::SetClock(TClock clock) {
  std::lock_guard lock(FLock);
  FClock = std::move(clock);
}

void TQRSessions::SetLifetime(std::chrono::seconds lifetime) {
  std::lock_guard lock(FLock);
  FLifetime = lifetime;
}

std::chrono::seconds TQRSessions::Lifetime() const {
  std::lock_guard lock(FLock);
  return FLifetime;
}
