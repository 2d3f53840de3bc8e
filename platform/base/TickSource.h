#pragma once

#include <cstdint>
#include <functional>

// A monotonic millisecond counter. Windows and services that time something (indicators, cool-downs,
// time-outs) take one, so that tests drive time by hand instead of sleeping.
using TTickSource = std::function<std::uint64_t()>;

// Milliseconds of the steady clock; never goes back, unrelated to the wall clock.
std::uint64_t SteadyTicks();
