/*
 * Keeps a failure count and the time of the last failure per staff ID, and derives the wait from
 * them. A caller waits first, checks the PIN, then reports the outcome; without that report the
 * next delay does not change.
 */
#include "LoginThrottle.h"

#include <thread>

TLoginThrottle::TLoginThrottle(TClock clock, TSleeper sleeper)
    : FClock(std::move(clock)), FSleeper(std::move(sleeper)) {}

TLoginThrottle& TLoginThrottle::Instance() {
  static TLoginThrottle throttle([] { return std::chrono::steady_clock::now(); },
                                 [](std::chrono::milliseconds delay) { std::this_thread::sleep_for(delay); });
  return throttle;
}

void TLoginThrottle::ForgetStale() {
  const auto now = FClock();
  std::erase_if(FFailures, [&](const auto& entry) { return now - entry.second.Last >= ForgetAfter; });
}

std::chrono::milliseconds TLoginThrottle::DelayFor(const std::string& staffId) {
  ForgetStale();
  const auto it = FFailures.find(staffId);
  if (it == FFailures.end() || it->second.Count < FreeFailures)
    return std::chrono::milliseconds{0};
  // Three failures give 1000 ms, four 2000, five 4000, and six or more 8000. Stopping at the cap
  // also keeps the doubling from overflowing after many failures.
  std::chrono::milliseconds delay = FirstDelay;
  for (int i = FreeFailures; i < it->second.Count && delay < MaxDelay; ++i)
    delay *= 2;
  return std::min(delay, MaxDelay);
}

void TLoginThrottle::WaitBeforeAttempt(const std::string& staffId) {
  const auto delay = DelayFor(staffId);
  if (delay.count() > 0)
    FSleeper(delay);
}

void TLoginThrottle::RecordFailure(const std::string& staffId) {
  ForgetStale();
  TFailures& failures = FFailures[staffId];
  ++failures.Count;
  failures.Last = FClock();
}

void TLoginThrottle::RecordSuccess(const std::string& staffId) { FFailures.erase(staffId); }
