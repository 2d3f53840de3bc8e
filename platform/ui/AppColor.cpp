#include "AppColor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::uint32_t LightenColor(std::uint32_t rgb, double f) {
  f = std::clamp(f, -1.0, 1.0);
  auto shift = [f](std::uint32_t c) -> std::uint32_t {
    double v = f >= 0 ? c + (255 - c) * f : c * (1 + f);
    return std::uint32_t(std::lround(std::clamp(v, 0.0, 255.0)));
  };
  return shift((rgb >> 16) & 0xFF) << 16 | shift((rgb >> 8) & 0xFF) << 8 | shift(rgb & 0xFF);
}

const char* ColorText(std::uint32_t rgb) {
  // A small ring of buffers so that a few results can sit in one expression.
  thread_local char buffers[8][8];
  thread_local int next = 0;
  char* out = buffers[next++ % 8];
  std::snprintf(out, 8, "#%06X", unsigned(rgb & 0xFFFFFF));
  return out;
}
