/*
 * Keeps the clock as one atomic count of microseconds, so reading or moving it takes no lock,
 * while the probe options, which hold strings and a list, are copied in and out under a mutex.
 */
#include "AppClock.h"

#include <atomic>
#include <mutex>

namespace {
std::atomic<std::int64_t> GBaseMicros{0};
std::mutex GOptionsLock;
TNetworkTimeOptions GOptions;
}  // namespace

TUtcTime TAppClock::Base() { return TUtcTime(std::chrono::microseconds(GBaseMicros.load())); }

void TAppClock::SetBase(TUtcTime base) { GBaseMicros = base.time_since_epoch().count(); }

// The addition is atomic, so no concurrent step is lost; 250 ms adds 250000 to the count.
void TAppClock::Advance(std::chrono::milliseconds delta) {
  GBaseMicros += std::chrono::duration_cast<std::chrono::microseconds>(delta).count();
}

TDateTimeOffset TAppClock::Current() { return TDateTimeOffset::FromUtc(Base()); }

TUtcTime TAppClock::FetchBase(const TNetworkTimeOptions& options) {
  const std::optional<TUtcTime> network = GetNetworkTime(options);
  return (network ? *network : UtcNow()) + std::chrono::milliseconds(100);
}

void TAppClock::InitialiseGMT() { SetBase(FetchBase()); }

TNetworkTimeOptions TAppClock::ProbeOptions() {
  std::lock_guard lock(GOptionsLock);
  return GOptions;
}

void TAppClock::SetProbeOptions(const TNetworkTimeOptions& options) {
  std::lock_guard lock(GOptionsLock);
  GOptions = options;
}
