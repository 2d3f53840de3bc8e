#pragma once

#include <functional>
#include <string>
#include <string_view>

// Diagnostic lines of the device protocols (frames sent and received, terminal replies), for a
// technician following a device conversation. Safe from any thread. Secrets never go here.
//
// Lines go to standard error unless a sink is set; tests set one to capture them.
void OutputDebugText(std::string_view text);

using TDebugOutputSink = std::function<void(const std::string& line)>;
// Replaces where the lines go; an empty sink restores standard error.
void SetDebugOutputSink(TDebugOutputSink sink);
