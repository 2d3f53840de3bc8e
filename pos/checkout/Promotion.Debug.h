#pragma once

#include <functional>
#include <string>

// Diagnostic lines of the promotion loader and engine. Each line is "[Promotion] " and the
// message; it goes to the one installed sink. With no sink installed nothing is written, and
// callers test PromotionDebugEnabled() first so that they do not even format the message.
using TPromotionDebugSink = std::function<void(const std::string& line)>;

// Installs a sink (an empty one removes it) and returns the one it replaces. Not thread-safe:
// install sinks at start-up or in tests, on the UI thread that writes the lines.
TPromotionDebugSink SetPromotionDebugSink(TPromotionDebugSink sink);
bool PromotionDebugEnabled();
void PromotionDebug(const std::string& message);
