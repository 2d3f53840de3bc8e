/*
 * Keeps the event as a flag under a mutex, so a Set made before the wait is not lost.
 */
#include "SyncEvent.h"

#include <chrono>

void TEvent::Set() {
  {
    std::lock_guard guard(FLock);
    FSet = true;
  }
  if (FManualReset)
    FChanged.notify_all();
  else
    FChanged.notify_one();
}

void TEvent::Reset() {
  std::lock_guard guard(FLock);
  FSet = false;
}

bool TEvent::WaitFor(int timeoutMs) {
  std::unique_lock guard(FLock);
  const auto isSet = [this] { return FSet; };
  bool set = true;
  if (timeoutMs < 0)
    FChanged.wait(guard, isSet);
  else
    set = FChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs), isSet);
  // Cleared under the lock that saw it set, so no second waiter takes the same Set.
  if (set && !FManualReset) FSet = false;
  return set;
}

bool TEvent::IsSet() const {
  std::lock_guard guard(FLock);
  return FSet;
}
