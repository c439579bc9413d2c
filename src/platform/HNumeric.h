// Checked conversions for numbers that come from outside files: a float or
// double turned into an integer never overflows (values beyond the range
// saturate, a value that is not a number becomes the fallback).
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

template <class Int>
inline Int HSaturate(double v, Int notANumber = 0) {
  if (std::isnan(v)) return notANumber;
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  // The type's largest value as a double (rounded up to 2^63 for 64 bits):
  // anything at or above it saturates.
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  if (v <= lo) return std::numeric_limits<Int>::min();
  if (v >= hi) return std::numeric_limits<Int>::max();
  return static_cast<Int>(v);
}

inline int32_t HSaturateInt(double v) { return HSaturate<int32_t>(v); }

// Whether v is finite and its magnitude at most limit.
inline bool HInRange(double v, double limit) { return std::isfinite(v) && std::fabs(v) <= limit; }
