/*
 * Finds readings in a character stream by searching for "=", waiting until nine characters are
 * buffered, then reversing the eight that follow and parsing them. A partial frame stays in the
 * buffer, so a frame may arrive split over several Feed calls. The strict text check runs before
 * Currency parsing, so malformed text never gets that far.
 */
#include "ScaleContinuousProtocol.h"

#include <algorithm>

namespace {

constexpr std::size_t FrameSize = 9;  // "=" and 8 characters

// Optional "-", then digits with at most one ".", at least one digit; blanks only around it.
bool IsPlainDecimal(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  if (text.front() == '-') text.remove_prefix(1);
  bool digit = false;
  bool point = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

}  // namespace

bool TryReadScaleWeight(std::string_view frameText, Currency& weight) {
  std::string text(frameText);
  std::reverse(text.begin(), text.end());
  return IsPlainDecimal(text) && Currency::TryParse(text, weight);
}

void TContinuousScaleParser::Feed(std::string_view AResponse) {
  FBuffer.append(AResponse);
  for (;;) {
    const std::size_t start = FBuffer.find('=');
    if (start == std::string::npos) {
      FBuffer.clear();
      return;
    }
    FBuffer.erase(0, start);
    if (FBuffer.size() < FrameSize) return;
    Currency weight;
    if (TryReadScaleWeight(std::string_view(FBuffer).substr(1, FrameSize - 1), weight)) {
      FBuffer.erase(0, FrameSize);
      if (OnReading) OnReading(weight);
    } else {
      // Dropping one character keeps a frame that starts inside the rejected nine: "=05=052.1000"
      // fails first, then yields 1.25.
      FBuffer.erase(0, 1);
    }
  }
}
