#pragma once

#include "TickTimers.h"

// The busy window's pulsing dots: three circles, one of them large. Every 200 ms the large one
// moves on (1, 2, 3, then 1 again); none is large until the first move.
class TLoadingDialogController {
public:
  static constexpr int CircleCount = 3;
  static constexpr int IndicatorPeriodMs = 200;
  static constexpr int LargeCircle = 15;  // pixels
  static constexpr int SmallCircle = 12;

  explicit TLoadingDialogController(TTickSource ticks);

  // Moves the large circle on when a period has passed; true when it moved.
  bool Poll();
  // 0 after creation, then 1 to 3.
  int CurrentIndex() const { return FCurrentIndex; }
  // The size of circle 1 to 3.
  int CircleSize(int index) const { return index == FCurrentIndex ? LargeCircle : SmallCircle; }

private:
  TTickInterval FIndicator;
  int FCurrentIndex = 0;
};
