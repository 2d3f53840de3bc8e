/*
 * Advances the large circle whenever the interval is due and tells the caller to redraw.
 */
#include "LoadingDialog.Controller.h"

#include <utility>

TLoadingDialogController::TLoadingDialogController(TTickSource ticks)
    : FIndicator(std::move(ticks), IndicatorPeriodMs) {}

bool TLoadingDialogController::Poll() {
  if (!FIndicator.Due()) return false;
  // 0 becomes 1, and 3 wraps to 1.
  FCurrentIndex = FCurrentIndex % CircleCount + 1;
  return true;
}
