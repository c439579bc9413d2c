// Deterministic value noise shared by the picture generators: the same seed
// gives the same picture on every build and machine.
#pragma once
#include <cmath>
#include <cstdint>

inline float HClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// 0 below e0, 1 above e1, a smooth step between.
inline float HSmoothStep(float e0, float e1, float x) {
  const float t = HClamp01((x - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}

// A hashed value in 0..1 at a lattice point.
inline float HLattice(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xFFFF) / 65535.0f;
}

// The lattice values blended smoothly across each cell, in 0..1.
inline float HValueNoise(float x, float y, uint32_t seed) {
  const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(xi), fy = y - static_cast<float>(yi);
  const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
  const float a = HLattice(xi, yi, seed), b = HLattice(xi + 1, yi, seed);
  const float c = HLattice(xi, yi + 1, seed), d = HLattice(xi + 1, yi + 1, seed);
  const float top = a + (b - a) * sx, bottom = c + (d - c) * sx;
  return top + (bottom - top) * sy;
}

// Octaves of value noise, each at twice the frequency and half the weight of
// the one before, with seeds seed, seed + 1, ...
inline float HFractal(float x, float y, uint32_t seed, int octaves) {
  float sum = 0.0f, amplitude = 0.5f;
  for (int octave = 0; octave < octaves; ++octave) {
    sum += HValueNoise(x, y, seed + static_cast<uint32_t>(octave)) * amplitude;
    x *= 2.0f;
    y *= 2.0f;
    amplitude *= 0.5f;
  }
  return sum;
}
