#pragma once

#include <cmath>

namespace console {

// How the program makes a value with a fraction whole: to the nearest whole number, an exact half
// to the even neighbour. Written out rather than left to the floating-point rounding mode.
inline float RoundHalfEven(float value) {
  const float whole = std::floor(value);
  const float fraction = value - whole;
  if (fraction > 0.5f) return whole + 1.0f;
  if (fraction < 0.5f) return whole;
  return std::fmod(whole, 2.0f) == 0.0f ? whole : whole + 1.0f;
}

}  // namespace console
