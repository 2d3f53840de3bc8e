#pragma once

#include <DateTime.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The main window's clock and online check, driven by its 100 ms timer. Each tick advances the
// program clock (TAppClock) by the elapsed tick count, starts an online check every 60 ticks (at
// once on the first tick, never while one runs) and refreshes the clock from network time every
// 12000 ticks. Probes run in the background; their results come back queued to the UI thread, so a
// tick never waits for the network.
struct TClockServices {
  std::function<std::uint64_t()> Ticks;                        // milliseconds, monotonic
  std::function<std::optional<TUtcTime>()> ProbeNetworkTime;   // blocking; called on a worker
  std::function<TUtcTime()> PcUtcNow;
  std::function<void(std::function<void()>)> RunInBackground;  // runs the work on a worker thread
  std::function<void(std::function<void()>)> PostToUi;         // queues work to the UI thread
};

class TClockController {
public:
  static constexpr int CheckInterval = 60;
  static constexpr int RefreshInterval = 12000;

  explicit TClockController(TClockServices services);
  ~TClockController();

  // Starts the clock from the PC clock and fetches network time in the background (the window
  // comes up at once instead of waiting for the probe). Call before the first Tick.
  void Start();
  void Tick();

  bool IsOnline() const { return FOnline; }
  bool IsCheckingInternet() const { return FIsCheckingInternet; }

  // The local time to show after each tick, and a change of the online state.
  std::function<void(TDateTime local)> OnTime;
  std::function<void(bool online)> OnStatusChanged;

private:
  void StartCheck();
  void StartRefresh();
  void CheckFinished(std::optional<TUtcTime> networkTime);
  void StoreBase(TUtcTime base);

  TClockServices FServices;
  std::shared_ptr<bool> FAlive;
  std::uint64_t FLastTick = 0;
  int FInternetCounter = CheckInterval;
  int FGMTRefreshCounter = 0;
  bool FIsCheckingInternet = false;
  bool FOnline = true;  // the window starts showing "Online"
};
