/*
 * Tests the scale service against simulated serial ports, with a frame source writing weights at
 * the far end. Readings reach the service's callbacks through the Qt event queue, so a test has to
 * process events before it can see a weight or a change of connection. Stability is measured with
 * a fake clock that the fixture moves by hand, whereas the loss of a silent scale is timed in real
 * seconds. The tests also cover late ports, reconnecting, and shutting down while readings are
 * still queued.
 */
#include "ScaleCheckoutService.h"

#include "ScaleFrameSource.h"
#include "ScaleWorkers.h"

#include <FakeClock.h>
#include <PtyDevice.h>
#include <SocatPair.h>
#include <TestApp.h>
#include <TestSupport.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fcntl.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// One call of OnWeightUpdate, kept so that a test can look at it after the events have been
// processed.
struct TUpdate {
  Currency Weight;
  bool Stable;
};

// A service on a pty pair with a 10 Hz scale at the far end, recording its events.
class ScaleCheckoutServiceTest : public ::testing::Test {
protected:
  ScaleCheckoutServiceTest() {
    TestApp();
    Service.OnConnectionChanged = [this](bool connected) { Connections.push_back(connected); };
    Service.OnWeightUpdate = [this](Currency weight, bool stable) { Updates.push_back({weight, stable}); };
  }

  // Runs the UI thread's queue until `done` or `timeoutMs`.
  template <class F>
  bool PumpUntil(F done, int timeoutMs = 2000) {
    // The deadline uses the real clock, since the fake one stands still unless a test moves it.
    // The short sleep keeps the wait from using a whole processor core.
    const auto until = TClock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      if (TClock::now() >= until) return false;
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
  // The next update after the ones seen so far.
  TUpdate NextUpdate() {
    const std::size_t seen = Updates.size();
    EXPECT_TRUE(PumpUntil([&] { return Updates.size() > seen; }));
    // After a failed wait there may be no update at all, and back() on an empty vector is
    // undefined, so a default one is returned.
    return Updates.empty() ? TUpdate{} : Updates.back();
  }
  // The first update that carries `weight`.
  TUpdate UpdateWith(const char* weight) {
    const Currency want = Currency::Parse(weight);
    // Readings of the previous weight may still arrive after SetWeight, so they are skipped until
    // the wanted one comes. Updates seen before the call do not count, even with the same weight.
    const std::size_t seen = Updates.size();
    EXPECT_TRUE(PumpUntil([&] { return Updates.size() > seen && Updates.back().Weight == want; })) << weight;
    return Updates.back();
  }

  // Members are destroyed in reverse order, so Service goes first, while the vectors its callbacks
  // write to, the port and the clock still exist. Keep it last.
  std::vector<bool> Connections;
  std::vector<TUpdate> Updates;
  TPtyPair Pty;
  TScaleFrameSource Source{Pty.MasterFd(), 10};
  TFakeClock Clock;
  // The blanks around the path check that the service trims the port name.
  TScaleCheckoutService Service{" " + Pty.SlavePath() + " ", Clock.TickSource()};
};

TEST_F(ScaleCheckoutServiceTest, AWeightIsStableAfterOneSecondWithinTheTolerance) {
  Source.SetWeight("1.2500");
  Service.Connect();
  EXPECT_FALSE(NextUpdate().Stable);
  EXPECT_TRUE(Service.IsConnected());
  EXPECT_EQ(Connections, std::vector<bool>{true});

  // The limit is inclusive: at 999 ms the weight is not yet stable, at exactly 1000 ms it is.
  Clock.Advance(999ms);
  EXPECT_FALSE(NextUpdate().Stable);
  Clock.Advance(1ms);
  EXPECT_TRUE(NextUpdate().Stable);

  Source.SetWeight("1.2540");  // a drift within the tolerance
  EXPECT_TRUE(UpdateWith("1.2540").Stable);
  // The comparison is with the first weight of the period, not the latest one. 1.2540 is 0.0040
  // from 1.2500 and stays stable. 1.2560 is only 0.0020 from the reading before it but 0.0060 from
  // the start, so a new period begins.
  Source.SetWeight("1.2560");  // 0.0060 from the weight the period started with
  EXPECT_FALSE(UpdateWith("1.2560").Stable);
  Clock.Advance(1000ms);
  EXPECT_TRUE(NextUpdate().Stable);

  // ResetState starts a new period at the next reading.
  Service.ResetState();
  EXPECT_FALSE(NextUpdate().Stable);
}

TEST_F(ScaleCheckoutServiceTest, SilenceDisconnectsAndFramesConnectAgain) {
  Source.SetWeight("0.3");
  Service.Connect();
  ASSERT_TRUE(PumpUntil([&] { return Service.IsConnected(); }));
  Source.SetSilent(true);
  const auto silent = TClock::now();
  ASSERT_TRUE(PumpUntil([&] { return !Service.IsConnected(); }, 5000));
  // Silence counts as a loss after about 3 seconds. The slack of 0.6 covers the spacing of the
  // frames and the polling, and the wait above allows 5 seconds so that a late loss shows up here
  // as a wrong time.
  EXPECT_NEAR(std::chrono::duration<double>(TClock::now() - silent).count(), 3.0, 0.6);
  Source.SetSilent(false);
  ASSERT_TRUE(PumpUntil([&] { return Service.IsConnected(); }));
  EXPECT_EQ(Connections, (std::vector<bool>{true, false, true}));
  EXPECT_FALSE(Updates.back().Stable);  // a new period after the loss
}

TEST_F(ScaleCheckoutServiceTest, NothingArrivesAfterDisconnect) {
  Source.SetWeight("2");
  Service.Connect();
  Service.Connect();  // already reading: no second reader
  ASSERT_TRUE(PumpUntil([&] { return Service.IsConnected(); }));
  std::this_thread::sleep_for(300ms);  // a reading is waiting in the queue
  Service.Disconnect();
  // Counted right after Disconnect, with no events processed in between. The loop below then gives
  // the queued readings their chance to arrive, and none may get through.
  const std::size_t updates = Updates.size();
  const auto until = TClock::now() + 300ms;
  while (TClock::now() < until) QCoreApplication::processEvents();
  EXPECT_EQ(Updates.size(), updates);
  EXPECT_FALSE(Service.IsConnected());
  // The single true shows that the second Connect had no effect, and the false that Disconnect
  // reports the change itself.
  EXPECT_EQ(Connections, (std::vector<bool>{true, false}));

  // Reconnect without a reader connects anew.
  Service.Reconnect();
  EXPECT_TRUE(PumpUntil([&] { return Service.IsConnected(); }));
}

TEST(ScaleCheckoutService, FindsAPortThatAppearsLaterAndMatchesItsName) {
  TestApp();
  TIsolatedFolders folders;
  TPtyPair pty;
  TScaleFrameSource source(pty.MasterFd());
  source.SetWeight("5");
  TScaleCheckoutService service(" com245 ");
  // Names match without regard to case or outer blanks, but only as a whole: COM24 is not COM245.
  EXPECT_TRUE(service.IsMatchPort("COM245"));
  EXPECT_TRUE(service.IsMatchPort(" Com245"));
  EXPECT_FALSE(service.IsMatchPort("COM24"));
  std::vector<bool> connections;
  service.OnConnectionChanged = [&](bool connected) { connections.push_back(connected); };
  service.Connect();
  // The port does not exist yet. The reader has to keep trying through this time so that it finds
  // the name once it is registered.
  std::this_thread::sleep_for(700ms);
  QCoreApplication::processEvents();
  EXPECT_TRUE(connections.empty());  // not connected, and never reported as a change
  pty.RegisterAs("COM245");
  const auto until = TClock::now() + 3s;
  while (!service.IsConnected() && TClock::now() < until) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(service.IsConnected());
  // Reconnect drops the connection until the next reading.
  service.Reconnect();
  // No events are processed after Reconnect, so the drop is reported during the call itself and no
  // new reading can have restored the connection yet.
  EXPECT_FALSE(service.IsConnected());
  EXPECT_EQ(connections, (std::vector<bool>{true, false}));
}

TEST(ScaleCheckoutService, GoesWithoutRaisingEventsAtItsOwner) {
  TestApp();
  TPtyPair pty;
  TScaleFrameSource source(pty.MasterFd());
  source.SetWeight("5");
  // Held by pointer so that the test can destroy it before the service. The callback writes
  // through it, so an event raised while the service shuts down would use a null pointer.
  auto connections = std::make_unique<std::vector<bool>>();
  auto service = std::make_unique<TScaleCheckoutService>(pty.SlavePath());
  service->OnConnectionChanged = [&](bool connected) { connections->push_back(connected); };
  service->Connect();
  const auto until = TClock::now() + 3s;
  while (!service->IsConnected() && TClock::now() < until) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(service->IsConnected());
  connections.reset();  // the owner's state is gone before the service
  service.reset();
}

TEST(ScaleCheckoutService, ReadsAScaleAtTheFarEndOfASocatPair) {
  TestApp();
  TSocatPair socat;
  ASSERT_EQ(socat.FEnds.size(), 2u);
  // O_NOCTTY keeps the device from becoming the controlling terminal of the test process, and
  // O_NONBLOCK keeps calls on it from waiting for the other end.
  const int scale = ::open(socat.FEnds[1].c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(scale, 0);
  {
    // The inner block ends the source before the descriptor it writes to is closed.
    TScaleFrameSource source(scale);
    source.SetWeight("0.875");
    // Declared before the service, so it still exists while the service is being destroyed.
    std::vector<Currency> weights;
    TScaleCheckoutService service(socat.FEnds[0]);
    service.OnWeightUpdate = [&](Currency weight, bool) { weights.push_back(weight); };
    service.Connect();
    const auto until = TClock::now() + 3s;
    while (weights.empty() && TClock::now() < until) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_FALSE(weights.empty());
    EXPECT_EQ(weights.front(), Currency::Parse("0.875"));
    Currency tested;
    service.Disconnect();  // the test needs the port to itself
    // The check opens the port on its own, waits up to 3000 ms for a reading and hands the weight
    // back through its last argument.
    EXPECT_TRUE(TScaleSerialWorker::TestConnection(socat.FEnds[0], 3000, tested));
    EXPECT_EQ(tested, Currency::Parse("0.875"));
  }
  ::close(scale);
}

}  // namespace
