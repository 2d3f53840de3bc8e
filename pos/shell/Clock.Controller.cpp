/*
 * Moves the program clock forward by measured tick differences and corrects it from background
 * probes. StartCheck and StartRefresh both probe on a worker and post the result back, where
 * CheckFinished or StoreBase applies it. Workers use a copy of the services and reach the
 * controller only in the posted step, after testing FAlive.
 */
#include "Clock.Controller.h"

#include <AppClock.h>

namespace {
constexpr std::chrono::milliseconds ClockLead{100};
}

TClockController::TClockController(TClockServices services)
    : FServices(std::move(services)), FAlive(std::make_shared<bool>(true)) {}

TClockController::~TClockController() { *FAlive = false; }

void TClockController::Start() {
  StoreBase(FServices.PcUtcNow() + ClockLead);
  StartRefresh();
}

void TClockController::Tick() {
  const std::uint64_t now = FServices.Ticks();
  // The elapsed count is used rather than a fixed 100 ms, so a late timer does not slow the clock:
  // readings of 5000 and then 5130 advance it by 130 ms.
  TAppClock::Advance(std::chrono::milliseconds(now - FLastTick));
  FLastTick = now;
  if (OnTime) OnTime(UtcToLocal(TAppClock::Base()));
  ++FInternetCounter;
  ++FGMTRefreshCounter;
  // The counter keeps rising while a check runs, so after a check longer than 60 ticks the next
  // one starts on the first tick that finds it finished.
  if (FInternetCounter >= CheckInterval && !FIsCheckingInternet) {
    FIsCheckingInternet = true;
    FInternetCounter = 0;
    StartCheck();
  }
  if (FGMTRefreshCounter >= RefreshInterval) {
    FGMTRefreshCounter = 0;
    StartRefresh();
  }
}

void TClockController::StartCheck() {
  std::weak_ptr<bool> alive = FAlive;
  FServices.RunInBackground([this, alive, services = FServices] {
    std::optional<TUtcTime> time = services.ProbeNetworkTime();
    services.PostToUi([this, alive, time] {
      // Runs on the UI thread, like the destructor is expected to, so the controller cannot go
      // away between this test and the call.
      if (auto a = alive.lock(); a && *a) CheckFinished(time);
    });
  });
}

void TClockController::StartRefresh() {
  std::weak_ptr<bool> alive = FAlive;
  FServices.RunInBackground([this, alive, services = FServices] {
    std::optional<TUtcTime> time = services.ProbeNetworkTime();
    const TUtcTime base = (time ? *time : services.PcUtcNow()) + ClockLead;
    services.PostToUi([this, alive, base] {
      if (auto a = alive.lock(); a && *a) StoreBase(base);
    });
  });
}

void TClockController::CheckFinished(std::optional<TUtcTime> networkTime) {
  const bool online = networkTime.has_value();
  if (online != FOnline) {
    FOnline = online;
    if (OnStatusChanged) OnStatusChanged(online);
    // The clock is re-read on every change of state, from the reading this check already made,
    // rather than probing again on the UI thread.
    StoreBase((online ? *networkTime : FServices.PcUtcNow()) + ClockLead);
  }
  FIsCheckingInternet = false;
}

void TClockController::StoreBase(TUtcTime base) {
  TAppClock::SetBase(base);
  // The new base already includes the time up to now; without a fresh tick reading the next Tick
  // would add the time since the last tick again.
  FLastTick = FServices.Ticks();
}
