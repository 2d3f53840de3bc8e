#include "Promotion.Debug.h"

#include <utility>

namespace {
TPromotionDebugSink& Sink() {
  static TPromotionDebugSink sink;
  return sink;
}
}  // namespace

TPromotionDebugSink SetPromotionDebugSink(TPromotionDebugSink sink) {
  return std::exchange(Sink(), std::move(sink));
}

bool PromotionDebugEnabled() { return static_cast<bool>(Sink()); }

void PromotionDebug(const std::string& message) {
  if (TPromotionDebugSink& sink = Sink()) sink("[Promotion] " + message);
}
