#pragma once

#include <TickSource.h>

#include <cstdint>

// Timing read from a tick source when the caller polls (from a UI timer), so that tests move time
// by hand. A poll that comes late never catches up on missed periods, as a UI timer does not.

// Due once per `period` milliseconds.
class TTickInterval {
public:
  TTickInterval(TTickSource ticks, std::uint32_t periodMs);
  // True when a whole period has passed since the start or the last time it was due; the next
  // period counts from now.
  bool Due();

private:
  TTickSource FTicks;
  std::uint32_t FPeriod;
  std::uint64_t FLast;
};

// A cool-down in whole seconds: Start(3) reads 3 until a full second has passed, then 2, 1 and 0.
class TTickCountdown {
public:
  explicit TTickCountdown(TTickSource ticks);
  void Start(int seconds);
  void Stop();
  // Seconds left, rounded up; 0 when stopped or run out.
  int RemainingSeconds() const;
  bool Running() const { return RemainingSeconds() > 0; }

private:
  TTickSource FTicks;
  std::uint64_t FEnd = 0;
};
