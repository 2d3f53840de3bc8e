/*
 * Counts whole milliseconds since the steady clock's epoch, dropping any fraction.
 */
#include "TickSource.h"

#include <chrono>

std::uint64_t SteadyTicks() {
  using namespace std::chrono;
  return std::uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
