#pragma once

#include <TickSource.h>

#include <Currency.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TScaleSerialWorker;

using TScaleConnectionEvent = std::function<void(bool connected)>;
using TScaleWeightEvent = std::function<void(Currency weight, bool stable)>;

// The checkout's weighing scale on one port: keeps the connection state and tells when a weight
// is stable, that is when it has stayed within 0.0050 of the weight at its last larger change for
// one second. Connected from the first reading on; disconnected again when the reader reports the
// port lost or silent for 3 seconds, and at Connect, Reconnect and Disconnect.
//
// Lives on the UI thread, where its events are raised; needs no lock.
class TScaleCheckoutService {
public:
  // `ticks`: the millisecond clock the stability is timed on.
  explicit TScaleCheckoutService(const std::string& APortName, TTickSource ticks = SteadyTicks);
  // Disconnects without raising events.
  ~TScaleCheckoutService();
  TScaleCheckoutService(const TScaleCheckoutService&) = delete;
  TScaleCheckoutService& operator=(const TScaleCheckoutService&) = delete;

  // Starts reading; nothing when already reading.
  void Connect();
  // Opens the port again at once (or Connect when not reading).
  void Reconnect();
  // Stops reading and waits for the reader to end; no event of it comes afterwards.
  void Disconnect();
  // Forgets the last weight, so the next one starts a new stability period.
  void ResetState();
  // The trimmed name is this service's port, ignoring letter case.
  bool IsMatchPort(const std::string& APortName) const;
  bool IsConnected() const { return FIsConnected; }
  const std::string& PortName() const { return FPortName; }

  TScaleConnectionEvent OnConnectionChanged;
  TScaleWeightEvent OnWeightUpdate;

private:
  void SetConnected(bool connected);
  void HandleReading(Currency weight);

  const std::string FPortName;
  TTickSource FTicks;
  std::unique_ptr<TScaleSerialWorker> FWorker;
  const Currency FStableTolerance = Currency::FromRaw(50);  // 0.0050
  Currency FLastRawWeight;
  std::uint64_t FLastChangeTick = 0;
  bool FHasReading = false;
  bool FIsStable = false;
  bool FIsConnected = false;
};
