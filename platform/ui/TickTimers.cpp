/*
 * Both timers compare a fresh reading of the tick source, in milliseconds, with one stored value.
 */
#include "TickTimers.h"

#include <utility>

TTickInterval::TTickInterval(TTickSource ticks, std::uint32_t periodMs)
    : FTicks(std::move(ticks)), FPeriod(periodMs), FLast(FTicks()) {}

bool TTickInterval::Due() {
  const std::uint64_t now = FTicks();
  if (now - FLast < FPeriod) return false;
  FLast = now;
  return true;
}

TTickCountdown::TTickCountdown(TTickSource ticks) : FTicks(std::move(ticks)) {}

void TTickCountdown::Start(int seconds) { FEnd = FTicks() + std::uint64_t(seconds > 0 ? seconds : 0) * 1000; }

void TTickCountdown::Stop() { FEnd = 0; }

int TTickCountdown::RemainingSeconds() const {
  // Adding 999 before dividing rounds up: 2001 ms left reads 3, 2000 reads 2.
  const std::uint64_t now = FTicks();
  return FEnd > now ? int((FEnd - now + 999) / 1000) : 0;
}
