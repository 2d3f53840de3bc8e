/*
 * One mutex covers both the swap and the call of the sink, so a sink must not call back into
 * either function.
 */
#include "DebugOutput.h"

#include <iostream>
#include <mutex>

namespace {

std::mutex SinkLock;
TDebugOutputSink Sink;

}  // namespace

void OutputDebugText(std::string_view text) {
  std::lock_guard guard(SinkLock);
  if (Sink)
    Sink(std::string(text));
  else
    std::cerr << text << '\n';
}

void SetDebugOutputSink(TDebugOutputSink sink) {
  std::lock_guard guard(SinkLock);
  Sink = std::move(sink);
}
