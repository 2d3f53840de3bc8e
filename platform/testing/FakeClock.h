#pragma once
// A clock that tests move by hand: a millisecond tick counter and a wall clock (local and UTC) that
// advance together. Hand TickSource() or LocalClock() to the code under test in place of the real
// ones; both stay bound to this object, which must outlive them.

#include <chrono>
#include <cstdint>
#include <functional>

class TFakeClock {
public:
  using TLocalTime = std::chrono::local_time<std::chrono::microseconds>;
  using TUtcTime = std::chrono::sys_time<std::chrono::microseconds>;

  // Starts at tick 1000 (so that 0 never reads as "never") on 2026-01-05 09:00 UTC, with the
  // local clock `offset` ahead of UTC.
  explicit TFakeClock(std::chrono::minutes offset = std::chrono::minutes(0)) : FOffset(offset) {
    using namespace std::chrono;
    FUtc = sys_days{year(2026) / January / 5} + hours(9);
  }
  TFakeClock(const TFakeClock&) = delete;
  TFakeClock& operator=(const TFakeClock&) = delete;

  std::uint64_t Ticks() const { return FTicks; }
  TUtcTime UtcNow() const { return FUtc; }
  TLocalTime LocalNow() const { return TLocalTime((FUtc + FOffset).time_since_epoch()); }

  // Moves ticks and wall clock forward together.
  void Advance(std::chrono::milliseconds delta) {
    FTicks += std::uint64_t(delta.count());
    FUtc += delta;
  }
  // Sets the wall clock (as a user changing the PC's time would); the ticks do not move.
  void SetLocal(TLocalTime local) { FUtc = TUtcTime((local - FOffset).time_since_epoch()); }

  std::function<std::uint64_t()> TickSource() {
    return [this] { return FTicks; };
  }
  std::function<TLocalTime()> LocalClock() {
    return [this] { return LocalNow(); };
  }
  std::function<TUtcTime()> UtcClock() {
    return [this] { return FUtc; };
  }

private:
  std::uint64_t FTicks = 1000;
  TUtcTime FUtc;
  std::chrono::minutes FOffset;
};
