/*
 * Tests the clock controller against a fake world in which time, network and threads move only
 * when a test says so. TFakeWorld hands the controller its services and queues what it posts; Tick
 * advances the fake time, and RunJobs plays the background and then the UI queue. The tests then
 * compare TAppClock::Base, which is shared by the whole process, with the network or PC time.
 */
#include "Clock.Controller.h"

#include <AppClock.h>

#include <gtest/gtest.h>

#include <deque>

namespace {

using namespace std::chrono;

// The two times lie seven minutes apart, so the base shows which source it was taken from.
const TUtcTime NetTime = time_point_cast<microseconds>(sys_days(2026y / December / 1) + 9h);
const TUtcTime PcTime = NetTime - 7min;  // a PC clock that is off

// Background jobs and queued UI work are held until the test runs them, so each step is explicit.
struct TFakeWorld {
  std::uint64_t Ticks = 1000;
  std::optional<TUtcTime> Network = NetTime;
  int Probes = 0;
  std::deque<std::function<void()>> Jobs, UiQueue;

  // The lambdas capture this, so the world must outlive the controller and must not be moved.
  TClockServices Services() {
    return {[this] { return Ticks; },
            [this] {
              ++Probes;
              return Network;
            },
            [] { return PcTime; },
            [this](std::function<void()> job) { Jobs.push_back(std::move(job)); },
            [this](std::function<void()> work) { UiQueue.push_back(std::move(work)); }};
  }
  // Jobs run first because they may queue UI work. Each entry is called before it is popped; a
  // deque keeps its front element in place when more is appended, so an entry may add others, and
  // those run in the same pass.
  void RunJobs() {
    for (; !Jobs.empty(); Jobs.pop_front()) Jobs.front()();
    for (; !UiQueue.empty(); UiQueue.pop_front()) UiQueue.front()();
  }
  // Time moves 100 ms before each tick, so 60 ticks stand for 6 seconds.
  void Tick(TClockController& clock, int count = 1) {
    for (int i = 0; i < count; ++i) {
      Ticks += 100;
      clock.Tick();
    }
  }
};

TEST(ClockController, StartsFromPcClockAndTakesNetworkTimeFromBackground) {
  TFakeWorld world;
  TClockController clock(world.Services());
  clock.Start();
  // The base lies 100 ms past the reading as soon as it is set, before any tick.
  EXPECT_EQ(TAppClock::Base(), PcTime + 100ms);
  EXPECT_EQ(world.Probes, 0);  // nothing blocks the window
  world.RunJobs();
  EXPECT_EQ(TAppClock::Base(), NetTime + 100ms);
  world.Tick(clock);
  EXPECT_EQ(TAppClock::Base(), NetTime + 200ms);
}

TEST(ClockController, FirstTickChecksAndChecksNeverOverlap) {
  TFakeWorld world;
  TClockController clock(world.Services());
  clock.Start();
  world.RunJobs();
  world.Probes = 0;

  world.Tick(clock);
  EXPECT_TRUE(clock.IsCheckingInternet());
  EXPECT_EQ(world.Jobs.size(), 1u);
  // A slow check: many more ticks start nothing new.
  world.Tick(clock, 150);
  EXPECT_EQ(world.Jobs.size(), 1u);
  world.RunJobs();
  EXPECT_FALSE(clock.IsCheckingInternet());
  // The counter ran on meanwhile, so the next tick checks at once.
  world.Tick(clock);
  EXPECT_EQ(world.Jobs.size(), 1u);
  world.RunJobs();
  // The check just started counts from its own tick: 59 more ticks queue nothing and the 60th
  // queues the next one.
  world.Tick(clock, 59);
  EXPECT_TRUE(world.Jobs.empty());
  world.Tick(clock);
  EXPECT_EQ(world.Jobs.size(), 1u);
}

TEST(ClockController, StateChangeReusesTheCheckReadingWithoutProbingAgain) {
  TFakeWorld world;
  TClockController clock(world.Services());
  std::vector<bool> changes;
  clock.OnStatusChanged = [&](bool online) { changes.push_back(online); };
  clock.Start();
  world.RunJobs();

  world.Network.reset();
  world.Probes = 0;
  world.Tick(clock);
  world.RunJobs();
  EXPECT_EQ(changes, std::vector<bool>{false});
  EXPECT_FALSE(clock.IsOnline());
  EXPECT_EQ(TAppClock::Base(), PcTime + 100ms);
  // One probe both found the network gone and settled the clock; a second would make this 2.
  EXPECT_EQ(world.Probes, 1);

  world.Network = NetTime + 1h;
  world.Tick(clock, 60);
  world.RunJobs();
  EXPECT_EQ(changes, (std::vector<bool>{false, true}));
  EXPECT_EQ(TAppClock::Base(), NetTime + 1h + 100ms);
  EXPECT_EQ(world.Probes, 2);

  // No change of state: the clock is left alone.
  world.Network = NetTime + 2h;
  world.Tick(clock, 60);
  world.RunJobs();
  EXPECT_EQ(changes.size(), 2u);
  // The base kept the earlier reading and merely ran on: 60 ticks of 100 ms are the 6 s, and the
  // extra hour is ignored.
  EXPECT_EQ(TAppClock::Base(), NetTime + 1h + 100ms + 6s);
}

TEST(ClockController, RefreshesFromNetworkEvery12000Ticks) {
  TFakeWorld world;
  TClockController clock(world.Services());
  clock.Start();
  world.RunJobs();
  world.Network = NetTime + 30min;
  // Jobs are run after each tick so that no check stays pending. By the last tick before the
  // refresh the clock has run about 20 minutes, still well short of the 30 the network reports.
  for (int i = 0; i < TClockController::RefreshInterval - 1; ++i) {
    world.Tick(clock);
    world.RunJobs();
  }
  EXPECT_NE(TAppClock::Base(), NetTime + 30min + 100ms);
  world.Tick(clock);
  world.RunJobs();
  EXPECT_EQ(TAppClock::Base(), NetTime + 30min + 100ms);
  // The refresh also reset the tick reference: the next tick adds only its own 100 ms.
  world.Tick(clock);
  EXPECT_EQ(TAppClock::Base(), NetTime + 30min + 200ms);
}

TEST(ClockController, ResultArrivingAfterWindowClosedIsDropped) {
  TFakeWorld world;
  auto clock = std::make_unique<TClockController>(world.Services());
  clock->Start();
  clock.reset();
  // Puts a known value in the shared base, so a late write of the network time by the leftover job
  // would show.
  TAppClock::SetBase(PcTime);
  world.RunJobs();
  EXPECT_EQ(TAppClock::Base(), PcTime);
}

}  // namespace
