/*
 * Runs the quantity dialog as a small state machine: typing, or reading the scale. StartReading
 * puts this controller's handlers in the scale's two slots and keeps the earlier ones; weight and
 * connection events then update text, caption and Apply state, and OnChanged tells the view.
 * StopReading puts the kept handlers back.
 */
#include "Item.AdjustQty.Controller.h"

#include <PosDialogs.h>

#include <algorithm>

TAdjustQtyController::TAdjustQtyController(Currency AQuantity, int AQtyDecimals, IAdjustQtyScale* AScale)
    : FScale(AScale), FDecimals(AQtyDecimals < 0 ? 0 : (AQtyDecimals > 4 ? 4 : AQtyDecimals)), FQuantity(AQuantity) {
  FQuantityText = FQuantity.ToString(FDecimals);
}

// The installed handlers capture this, so they must leave the scale before the controller goes.
TAdjustQtyController::~TAdjustQtyController() { StopReading(); }

bool TAdjustQtyController::KeyAllowed(const std::string& AText, int ASelStart, int ASelLength, char AKey) const {
  if (FReading) return false;
  if (AKey == '\b') return true;
  if (!(AKey >= '0' && AKey <= '9') && AKey != '.') return false;
  const std::size_t start = std::size_t(ASelStart < 0 ? 0 : ASelStart);
  const std::size_t end = std::min(AText.size(), start + std::size_t(ASelLength < 0 ? 0 : ASelLength));
  // The check runs on the text as it would become. With 2 decimals, typing 3 after "1.25" gives
  // "1.253" and is refused; with the 5 selected it gives "1.23" and is accepted.
  const std::string result = AText.substr(0, std::min(start, AText.size())) + AKey + AText.substr(end);
  const std::size_t point = result.find('.');
  if (point == std::string::npos) return true;
  if (result.find('.', point + 1) != std::string::npos) return false;
  return int(result.size() - point - 1) <= FDecimals;
}

void TAdjustQtyController::ToggleScale() {
  if (FReading) {
    StopReading();
  } else if (FScale) {
    StartReading();
    // Reconnect comes after StartReading so that the connection events it raises already find this
    // controller's handler.
    if (!FScale->IsConnected()) FScale->Reconnect();
  }
  Changed();
}

void TAdjustQtyController::StartReading() {
  FScale->ResetState();
  FPrevWeightHandler = std::move(FScale->WeightHandler());
  FPrevConnectionHandler = std::move(FScale->ConnectionHandler());
  FScale->WeightHandler() = [this](Currency weight, bool stable) { WeightUpdate(weight, stable); };
  FScale->ConnectionHandler() = [this](bool connected) { ConnectionChanged(connected); };
  FReading = true;
  FHasStableWeight = false;
  FApplyEnabled = false;
  FCaption = WaitingCaption(FScale->IsConnected());
}

void TAdjustQtyController::StopReading() {
  // Without this check, a second stop would overwrite the scale's own handlers with empty ones.
  if (!FReading) return;
  FScale->WeightHandler() = std::move(FPrevWeightHandler);
  FScale->ConnectionHandler() = std::move(FPrevConnectionHandler);
  FPrevWeightHandler = nullptr;
  FPrevConnectionHandler = nullptr;
  FReading = false;
  FHasStableWeight = false;
  FApplyEnabled = true;
  FCaption = "Quantity";
}

void TAdjustQtyController::WeightUpdate(Currency AWeight, bool AStable) {
  if (!FReading) return;
  FHasStableWeight = AStable;
  FQuantityText = AWeight.ToString(FDecimals);
  FApplyEnabled = AStable;
  FCaption = AStable ? "Weight stable" : "Waiting for stable weight...";
  Changed();
}

void TAdjustQtyController::ConnectionChanged(bool AConnected) {
  // Connection changes are passed on to the borrowed handler, so its owner still hears of them;
  // weights are not.
  if (FPrevConnectionHandler) FPrevConnectionHandler(AConnected);
  if (!FReading) return;
  FHasStableWeight = false;
  FApplyEnabled = false;
  FCaption = WaitingCaption(AConnected);
  Changed();
}

std::string TAdjustQtyController::WaitingCaption(bool AConnected) const {
  return AConnected ? "Waiting for stable weight..." : "Connecting to scale...";
}

bool TAdjustQtyController::Apply() {
  if (FReading && !FHasStableWeight) {
    PosMessageDlg("Waiting for stable weight...", mtWarning, mbOK);
    return false;
  }
  Currency value;
  if (!Currency::TryParse(FQuantityText, value)) return false;
  if (value < Currency()) {
    PosMessageDlg("Quantity cannot be less than 0.", mtWarning, mbOK);
    return false;
  }
  // Reading stops only once the value is accepted; a refused Apply leaves the scale running.
  StopReading();
  FQuantity = value;
  return true;
}

void TAdjustQtyController::Changed() {
  if (OnChanged) OnChanged();
}
