/*
 * Turns the readings of a serial worker into connection and weight events. Connect creates the
 * worker, whose readings go to HandleReading, and Disconnect ends it. Connection changes pass
 * through SetConnected, which raises an event only when the state really changes.
 */
#include "ScaleCheckoutService.h"

#include "ScaleWorkers.h"

#include <AsciiText.h>
#include <GeneralHelpers.h>

namespace {

constexpr std::uint64_t StableAfterMs = 1000;

}  // namespace

TScaleCheckoutService::TScaleCheckoutService(const std::string& APortName, TTickSource ticks)
    : FPortName(TrimText(APortName)), FTicks(std::move(ticks)) {}

TScaleCheckoutService::~TScaleCheckoutService() {
  // Whoever listens may be going away too (the owner frees the service in its own destructor), so
  // the last disconnection raises no event.
  OnConnectionChanged = nullptr;
  OnWeightUpdate = nullptr;
  Disconnect();
}

void TScaleCheckoutService::Connect() {
  if (FWorker) return;
  ResetState();
  SetConnected(false);
  FWorker = std::make_unique<TScaleSerialWorker>(FPortName);
  FWorker->OnDisconnected = [this] {
    ResetState();
    SetConnected(false);
  };
  FWorker->OnReading = [this](Currency weight) { HandleReading(weight); };
  FWorker->Start();
}

void TScaleCheckoutService::Reconnect() {
  if (!FWorker) {
    Connect();
    return;
  }
  ResetState();
  SetConnected(false);
  FWorker->RequestReconnect();
}

void TScaleCheckoutService::Disconnect() {
  if (FWorker) {
    // The worker's callbacks use this object, so it is stopped and waited for before it is freed.
    FWorker->RequestStop();
    FWorker->WaitFor();
    FWorker.reset();
  }
  ResetState();
  SetConnected(false);
}

void TScaleCheckoutService::ResetState() {
  FHasReading = false;
  FIsStable = false;
}

bool TScaleCheckoutService::IsMatchPort(const std::string& APortName) const {
  return SameTextAscii(TrimText(APortName), FPortName);
}

void TScaleCheckoutService::SetConnected(bool connected) {
  if (connected == FIsConnected) return;
  FIsConnected = connected;
  if (OnConnectionChanged) OnConnectionChanged(connected);
}

void TScaleCheckoutService::HandleReading(Currency weight) {
  if (!FIsConnected) {
    ResetState();
    SetConnected(true);
  }
  const std::uint64_t now = FTicks();
  // Compares with the weight at the last larger change, not with the previous reading, so slow
  // drift adds up. From 1.2000, a reading of 1.2040 keeps the period running, while 1.2060 starts
  // a new one.
  if (!FHasReading || Abs(weight - FLastRawWeight) > FStableTolerance) {
    FHasReading = true;
    FLastRawWeight = weight;
    FLastChangeTick = now;
    FIsStable = false;
  } else {
    FIsStable = now - FLastChangeTick >= StableAfterMs;
  }
  if (OnWeightUpdate) OnWeightUpdate(weight, FIsStable);
}
