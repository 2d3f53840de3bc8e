/*
 * Runs the one-off connection test and the background worker of the serial scale against a pseudo
 * terminal, with a frame source writing to its other end. The connection test blocks its caller
 * until a weight, a time-out or an error. The worker instead hands its readings to the UI thread's
 * event queue, so nothing reaches OnReading until that queue is run.
 */
#include "ScaleWorkers.h"

#include "ScaleFrameSource.h"

#include <PtyDevice.h>
#include <TestApp.h>
#include <TestSupport.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point start) {
  return std::chrono::duration<double>(TClock::now() - start).count();
}

// Runs the UI thread's queue for `ms` milliseconds.
void PumpFor(int ms) {
  const auto until = TClock::now() + std::chrono::milliseconds(ms);
  while (TClock::now() < until) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(5ms);
  }
}

// An empty return means only that nothing was thrown; a time-out without a weight gives it too.
std::string TestError(const std::string& port) {
  try {
    Currency weight;
    TScaleSerialWorker::TestConnection(port, 3000, weight);
    return "";
  } catch (const std::runtime_error& e) {
    return e.what();
  }
}

TEST(ScaleConnectionTest, ASilentPortGivesUpAfterTheTimeOut) {
  TPtyPair pty;
  // Starts at a value other than zero, so the last check proves that a time-out clears it.
  Currency weight = Currency(7);
  const auto start = TClock::now();
  EXPECT_FALSE(TScaleSerialWorker::TestConnection(pty.SlavePath(), 3000, weight));
  EXPECT_NEAR(SecondsSince(start), 3.0, 0.5);
  EXPECT_EQ(weight, Currency());
}

TEST(ScaleConnectionTest, ReadsOneWeightOrRaisesThePortError) {
  TIsolatedFolders folders;
  TPtyPair pty;
  TScaleFrameSource source(pty.MasterFd());
  source.Send("garbage");
  source.SetWeight("1.25");
  Currency weight;
  EXPECT_TRUE(TScaleSerialWorker::TestConnection(pty.SlavePath(), 3000, weight));
  EXPECT_EQ(weight, Currency::Parse("1.25"));

  // A name with the device prefix older settings carry is used as it is.
  pty.RegisterAs("COM243");
  // Cleared so that the second 1.25 cannot be left over from the first call.
  weight = Currency();
  EXPECT_TRUE(TScaleSerialWorker::TestConnection(" \\\\.\\COM243 ", 3000, weight));
  EXPECT_EQ(weight, Currency::Parse("1.25"));

  EXPECT_EQ(TestError("  "), "A COM port is required.");
  EXPECT_EQ(TestError("COM244"), "Opening COM244 failed: Device Not Found");
}

TEST(ScaleSerialWorker, KeepsOneDeliveryWaitingWithTheNewestWeight) {
  TestApp();
  TPtyPair pty;
  TScaleFrameSource source(pty.MasterFd(), 50);
  std::vector<Currency> readings;
  auto worker = std::make_unique<TScaleSerialWorker>(pty.SlavePath());
  worker->OnReading = [&](Currency weight) { readings.push_back(weight); };
  worker->Start();
  source.SetWeight("0.5");
  std::this_thread::sleep_for(500ms);  // many frames, the UI thread busy
  source.SetWeight("0.75");
  std::this_thread::sleep_for(300ms);
  // The queue runs for the first time here. Frames of 0.5 and 0.75 came in before, yet one
  // delivery was waiting, and it takes the weight current when it runs.
  QCoreApplication::processEvents();
  ASSERT_EQ(readings.size(), 1u);
  EXPECT_EQ(readings[0], Currency::Parse("0.75"));

  // A delivery queued when the worker goes never arrives.
  std::this_thread::sleep_for(200ms);
  // The source kept sending during the sleep, so a new delivery is waiting. Destroying the worker
  // must cancel it, or the pump below would add a second reading.
  worker.reset();
  PumpFor(200);
  EXPECT_EQ(readings.size(), 1u);
}

}  // namespace
