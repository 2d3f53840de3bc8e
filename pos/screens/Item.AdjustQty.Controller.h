#pragma once

#include <Currency.h>
#include <ScaleCheckoutService.h>

#include <functional>
#include <string>

// What the quantity dialog needs of a weighing scale: its state, a restart, and its two event
// handlers, which the dialog borrows while it reads the scale.
class IAdjustQtyScale {
public:
  virtual ~IAdjustQtyScale() = default;
  virtual bool IsConnected() const = 0;
  virtual void ResetState() = 0;
  virtual void Reconnect() = 0;
  virtual TScaleWeightEvent& WeightHandler() = 0;
  virtual TScaleConnectionEvent& ConnectionHandler() = 0;
};

// The checkout's scale service as the quantity dialog sees it.
class TScaleServiceAdapter final : public IAdjustQtyScale {
public:
  explicit TScaleServiceAdapter(TScaleCheckoutService& AService) : FService(AService) {}
  bool IsConnected() const override { return FService.IsConnected(); }
  void ResetState() override { FService.ResetState(); }
  void Reconnect() override { FService.Reconnect(); }
  TScaleWeightEvent& WeightHandler() override { return FService.OnWeightUpdate; }
  TScaleConnectionEvent& ConnectionHandler() override { return FService.OnConnectionChanged; }

private:
  TScaleCheckoutService& FService;
};

// The quantity dialog's two states, typing and reading the scale. While reading, the scale's
// handlers are this controller's; they go back to the scale when reading stops, which Apply,
// Cancel and destruction all do, so the checkout never loses its own handlers.
class TAdjustQtyController {
public:
  // AScale may be null (no scale in use); it must outlive the controller.
  TAdjustQtyController(Currency AQuantity, int AQtyDecimals, IAdjustQtyScale* AScale);
  ~TAdjustQtyController();
  TAdjustQtyController(const TAdjustQtyController&) = delete;
  TAdjustQtyController& operator=(const TAdjustQtyController&) = delete;

  // Whether a typed key goes into the box: the text is AText, its selection ASelStart/ASelLength.
  // Digits and one "."; no more decimals than the quantity decimals; nothing while reading.
  bool KeyAllowed(const std::string& AText, int ASelStart, int ASelLength, char AKey) const;

  bool HasScale() const { return FScale != nullptr; }
  bool Reading() const { return FReading; }
  bool HasStableWeight() const { return FHasStableWeight; }
  bool ApplyEnabled() const { return FApplyEnabled; }
  const std::string& Caption() const { return FCaption; }
  std::string ScaleButtonCaption() const { return FReading ? "Stop Weighing" : "Read From Weight Scale"; }
  // The box's text: the quantity (or the last weight) with the quantity decimals.
  const std::string& QuantityText() const { return FQuantityText; }
  void SetQuantityText(const std::string& AText) { FQuantityText = AText; }
  Currency Quantity() const { return FQuantity; }

  // Called after every change a scale event makes, for the view to show it.
  std::function<void()> OnChanged;

  // The scale button: stop reading, or start and reconnect a disconnected scale.
  void ToggleScale();
  // True: the quantity is set and the dialog closes with OK. False: it stays open (a warning was
  // shown, or the text is no number).
  bool Apply();
  // Stops reading; the dialog closes with cancel.
  void Cancel() { StopReading(); }

private:
  void StartReading();
  void StopReading();
  void WeightUpdate(Currency AWeight, bool AStable);
  void ConnectionChanged(bool AConnected);
  std::string WaitingCaption(bool AConnected) const;
  void Changed();

  IAdjustQtyScale* FScale;
  int FDecimals;
  Currency FQuantity;
  std::string FQuantityText;
  std::string FCaption = "Quantity";
  bool FReading = false;
  bool FHasStableWeight = false;
  bool FApplyEnabled = true;
  TScaleWeightEvent FPrevWeightHandler;
  TScaleConnectionEvent FPrevConnectionHandler;
};
