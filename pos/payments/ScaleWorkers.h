#pragma once

#include "ScaleContinuousProtocol.h"

#include <SyncEvent.h>

#include <Currency.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QObject;

// The thread that reads a continuously sending scale on a serial port (9600 8N1, DTR and RTS on).
//
// It opens the port, reads and parses until asked to stop or to reconnect, and starts again on
// its own 500 ms after the port fails or goes away (at once after RequestReconnect). Readings and
// disconnections reach the thread that created the worker (the UI thread) through its Qt event
// queue: at most one reading waits there at a time and it always carries the newest weight. A
// disconnection is reported once per loss: when the port fails, or when no valid reading came for
// 3 seconds while the port stays open and reading goes on.
//
// Create, Start and destroy the worker on the UI thread, and set the events before Start.
// Destruction stops the thread, waits for it and drops the deliveries still queued, so no event
// comes after it.
class TScaleSerialWorker {
public:
  explicit TScaleSerialWorker(const std::string& APortName);
  ~TScaleSerialWorker();
  TScaleSerialWorker(const TScaleSerialWorker&) = delete;
  TScaleSerialWorker& operator=(const TScaleSerialWorker&) = delete;

  void Start();
  void RequestStop();
  // Ends the current attempt and opens the port again at once.
  void RequestReconnect();
  // Waits for the thread to end (after RequestStop).
  void WaitFor();

  TScaleReadingEvent OnReading;
  std::function<void()> OnDisconnected;

  // Blocks the caller until a reading comes (true, with AWeight) or ATimeoutMs pass (false,
  // AWeight 0). Throws std::runtime_error when the port cannot be opened or read.
  static bool TestConnection(const std::string& APortName, int ATimeoutMs, Currency& AWeight);

private:
  void Execute();
  void HandleReading(Currency weight);
  void DeliverReading();
  void ReportDisconnection();

  const std::string FPortName;
  std::unique_ptr<QObject> FContext;  // lives on the UI thread; deliveries are queued on it
  TContinuousScaleParser FParser;
  std::mutex FReadingLock;
  Currency FLatestWeight;
  std::atomic<bool> FReadingQueued{false};
  std::uint64_t FLastValidReadingTick = 0;
  bool FDisconnectedReported = false;
  TEvent FReconnectEvent{false};
  std::atomic<bool> FReconnectRequested{false};
  std::atomic<bool> FStopRequested{false};
  std::string FLastAttemptError;
  std::thread FThread;
};

inline constexpr const char* ScalePortRequiredText = "A COM port is required.";
inline constexpr int ScaleStaleAfterMs = 3000;
inline constexpr int ScaleRetryAfterMs = 500;
