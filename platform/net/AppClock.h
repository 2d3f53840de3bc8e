#pragma once

#include "NetworkTime.h"

#include <DateTime.h>

// The program's clock: a UTC base taken from network time (or the PC clock when no server answers),
// advanced by the tick counter. Document and counter times come from Current(), so a wrongly set PC
// clock does not move them. The base is written only on the UI thread; any thread may read it.
class TAppClock {
public:
  // The clock now, as an instant with the local zone's offset at that instant.
  static TDateTimeOffset Current();
  static TUtcTime Base();
  static void SetBase(TUtcTime base);
  static void Advance(std::chrono::milliseconds delta);

  // What a fresh reading of the clock would be: network time, else the PC clock, plus 100 ms.
  // Blocks for as long as the probe takes; safe on any thread, stores nothing.
  static TUtcTime FetchBase(const TNetworkTimeOptions& options = ProbeOptions());
  // FetchBase and store the result (blocks).
  static void InitialiseGMT();

  // The endpoints and time-outs every probe of the program uses.
  static TNetworkTimeOptions ProbeOptions();
  static void SetProbeOptions(const TNetworkTimeOptions& options);
};
