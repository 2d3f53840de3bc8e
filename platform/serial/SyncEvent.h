#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

// An event threads wait on: set, reset, and wait with a time-out in milliseconds. A manual-reset
// event stays set until Reset; an auto-reset event lets exactly one waiter through per Set and is
// unset again afterwards. Both start unset.
//
// Events that a window shares with worker threads are held through TEventPtr, so a worker that
// outlives the window still holds a live event.
class TEvent {
public:
  explicit TEvent(bool manualReset = true) : FManualReset(manualReset) {}
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;

  void Set();
  void Reset();
  // True when the event was set within `timeoutMs` (0: only look; negative: wait for ever).
  bool WaitFor(int timeoutMs);
  bool IsSet() const;

private:
  const bool FManualReset;
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  bool FSet = false;
};

using TEventPtr = std::shared_ptr<TEvent>;

inline TEventPtr MakeManualResetEvent() { return std::make_shared<TEvent>(true); }
inline TEventPtr MakeAutoResetEvent() { return std::make_shared<TEvent>(false); }
