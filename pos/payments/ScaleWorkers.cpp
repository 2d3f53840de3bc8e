/*
 * Runs a scale's serial port on a background thread and hands its weights to the thread that owns
 * the context object. Execute repeats open, read and retry; the parser calls HandleReading on the
 * reading thread, which stores the weight under a lock and queues DeliverReading. The tick of the
 * last reading and the disconnection flag are touched by the reading thread alone, so they need no
 * lock. The connection test uses the same open and read helpers, but on the caller's thread with
 * its own port and parser.
 */
#include "ScaleWorkers.h"

#include <DeveloperLog.h>
#include <GeneralHelpers.h>
#include <SerialPort.h>
#include <TickSource.h>

#include <QObject>

#include <stdexcept>

namespace {

// Opens the scale's port; throws "<step> failed: <reason>".
void OpenScalePort(TSerialPort& port, const std::string& portName) {
  const std::string name = TrimText(portName);
  if (name.empty()) throw std::runtime_error(ScalePortRequiredText);
  TSerialSettings settings;
  settings.BaudRate = 9600;
  settings.Dtr = true;
  settings.Rts = true;
  settings.Timeouts.ReadIntervalMs = 50;
  settings.Timeouts.ReadTotalConstantMs = 100;
  settings.Timeouts.WriteTotalConstantMs = 1000;
  if (!port.Open(name, settings)) throw std::runtime_error("Opening " + name + " failed: " + port.LastError());
  if (!port.Purge()) throw std::runtime_error("Purging " + name + " failed: " + port.LastError());
}

// Reads and parses until `stop` says so; each read returns within about 100 ms. `staleness` is
// asked before every read.
void RunReadingLoop(TSerialPort& port, const std::string& portName, TContinuousScaleParser& parser,
                    const std::function<bool()>& stop, const std::function<void()>& staleness) {
  for (;;) {
    // Staleness comes before the stop check and the read, so a silent scale is noticed even though
    // no data reaches the parser.
    if (staleness) staleness();
    if (stop()) return;
    std::string data;
    if (!port.Read(data, 512)) throw std::runtime_error("Reading " + TrimText(portName) + " failed: " + port.LastError());
    if (!data.empty()) parser.Feed(data);
  }
}

}  // namespace

TScaleSerialWorker::TScaleSerialWorker(const std::string& APortName)
    : FPortName(TrimText(APortName)), FContext(std::make_unique<QObject>()) {
  FParser.OnReading = [this](Currency weight) { HandleReading(weight); };
}

TScaleSerialWorker::~TScaleSerialWorker() {
  RequestStop();
  // The thread uses this object's members and queues on the context, so it must have ended before
  // either goes away.
  WaitFor();
  // Deleting the context drops the deliveries still queued on it.
  FContext.reset();
}

void TScaleSerialWorker::Start() {
  if (!FThread.joinable()) FThread = std::thread([this] { Execute(); });
}

void TScaleSerialWorker::RequestStop() {
  // The flag is set before the event, so a thread woken from its retry pause already sees why.
  FStopRequested = true;
  FReconnectEvent.Set();
}

void TScaleSerialWorker::RequestReconnect() {
  FReconnectRequested = true;
  FReconnectEvent.Set();
}

void TScaleSerialWorker::WaitFor() {
  if (FThread.joinable()) FThread.join();
}

void TScaleSerialWorker::Execute() {
  while (!FStopRequested) {
    try {
      // Half a frame left from the previous connection must not join the first bytes of the new
      // one.
      FParser.Reset();
      TSerialPort port;
      OpenScalePort(port, FPortName);
      // The stale time counts from the opening, so a port that opens but stays silent is reported
      // after 3000 ms.
      FLastValidReadingTick = SteadyTicks();
      // Once the port has opened, the same error text counts as new and is logged again.
      FLastAttemptError.clear();
      RunReadingLoop(
          port, FPortName, FParser, [this] { return FStopRequested || FReconnectRequested; },
          [this] {
            if (SteadyTicks() - FLastValidReadingTick >= ScaleStaleAfterMs) ReportDisconnection();
          });
    } catch (const std::exception& e) {
      // A missing or failing port is retried quietly; the developer log hears of each new reason.
      if (FLastAttemptError != e.what()) DeveloperLog(TLogCategory::Serial, std::string("Scale: ") + e.what());
      FLastAttemptError = e.what();
    } catch (...) {
      // Nothing may leave the thread; the attempt simply ends.
    }
    if (FStopRequested) break;
    ReportDisconnection();
    // A reconnect request that ended the attempt skips the pause; otherwise the wait lasts up to
    // 500 ms and the event cuts it short.
    if (FReconnectRequested.exchange(false)) {
      FReconnectEvent.Reset();
    } else if (FReconnectEvent.WaitFor(ScaleRetryAfterMs)) {
      // A reconnect asked for during the pause is this next attempt.
      FReconnectRequested = false;
    }
  }
}

void TScaleSerialWorker::HandleReading(Currency weight) {
  FLastValidReadingTick = SteadyTicks();
  // A valid reading arms the report again for the next loss.
  FDisconnectedReported = false;
  {
    const std::lock_guard guard(FReadingLock);
    FLatestWeight = weight;
  }
  // While a delivery is queued, further readings just replace the stored weight, so a slow event
  // loop does not pile up calls.
  if (!FReadingQueued.exchange(true))
    QMetaObject::invokeMethod(FContext.get(), [this] { DeliverReading(); }, Qt::QueuedConnection);
}

void TScaleSerialWorker::DeliverReading() {
  // Cleared before the weight is copied: a reading that comes in after this line queues its own
  // delivery. Clearing after the copy could leave the newest weight undelivered.
  FReadingQueued = false;
  Currency weight;
  {
    const std::lock_guard guard(FReadingLock);
    weight = FLatestWeight;
  }
  if (OnReading) OnReading(weight);
}

void TScaleSerialWorker::ReportDisconnection() {
  if (FDisconnectedReported) return;
  FDisconnectedReported = true;
  if (OnDisconnected)
    QMetaObject::invokeMethod(FContext.get(), [this] { if (OnDisconnected) OnDisconnected(); }, Qt::QueuedConnection);
}

namespace {

// The reading of a connection test.
struct TTestReadingCapture {
  bool FGotReading = false;
  Currency FWeight;
  // One read can hold several frames; the last one wins.
  void HandleReading(Currency weight) {
    FWeight = weight;
    FGotReading = true;
  }
};

}  // namespace

bool TScaleSerialWorker::TestConnection(const std::string& APortName, int ATimeoutMs, Currency& AWeight) {
  AWeight = Currency();
  TSerialPort port;
  OpenScalePort(port, APortName);
  TTestReadingCapture capture;
  TContinuousScaleParser parser;
  parser.OnReading = [&capture](Currency weight) { capture.HandleReading(weight); };
  const std::uint64_t start = SteadyTicks();
  // The time limit is checked between reads, so the call can outlast ATimeoutMs by about one read.
  RunReadingLoop(
      port, APortName, parser,
      [&] { return capture.FGotReading || SteadyTicks() - start >= static_cast<std::uint64_t>(ATimeoutMs); }, {});
  if (capture.FGotReading) AWeight = capture.FWeight;
  return capture.FGotReading;
}
