#pragma once

#include <Currency.h>

#include <functional>
#include <string>
#include <string_view>

// A weight read from the scale.
using TScaleReadingEvent = std::function<void(Currency weight)>;

// Cuts the character stream of a scale that sends its weight continuously into readings.
//
// The scale repeats frames of 9 characters: "=" and 8 characters that, read from the last to the
// first, are the weight as decimal text with "." as the decimal point ("=052.1000" carries
// 0001.250, a weight of 1.25). Garbage before an "=" is skipped; a frame whose characters are not a plain
// decimal number (optional "-", digits, at most one ".", blanks around) loses only its "=" and
// the search goes on from there. Text without any "=" is dropped. Never throws on its input.
class TContinuousScaleParser {
public:
  void Feed(std::string_view AResponse);
  // Forgets what is buffered.
  void Reset() { FBuffer.clear(); }

  // Called for each reading, in order, on the thread that feeds.
  TScaleReadingEvent OnReading;

private:
  std::string FBuffer;
};

// The weight in a frame's 8 characters as received (before reversing), or false when they are not
// a plain decimal number.
bool TryReadScaleWeight(std::string_view frameText, Currency& weight);
