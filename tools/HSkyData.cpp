/*
 * Generates the sky data set and adds it to a CHDataBuild: pixel textures drawn from seeded noise,
 * globe, quad and box meshes, short definition texts that pair each mesh part with a texture and
 * an effect, three cloud layer files and one skybox text per level. GenerateSkyData drives the
 * whole path in that order and stops at the first failed build or Add. Textures, Meshes and Levels
 * are static tables built once, and Definitions and the skybox texts refer to their entries by
 * file name, so renaming an entry means renaming it in both places. Every random choice comes from
 * Hash or Lcg with fixed seeds, so it does not depend on time or on the order in which the
 * textures finish. MakeSkyFile and MakeSkyTexture return single entries by level number or texture
 * name.
 */
#include "tools/HSkyData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <future>

#include "tools/HCloudBuilder.h"
#include "tools/HMeshBuilder.h"

namespace {

// Single-precision approximations of π and 2π; every angle below is in radians.
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;

// ---------------------------------------------------------------------------
// Numbers, noise and pictures

struct Lcg {
  // The whole generator state: brace-initialised with a seed, as in Lcg{seed}, and advanced once
  // per draw.
  uint32_t state;
  // Steps the state with the usual 32-bit linear congruential constants, wrapping mod 2^32, and
  // keeps its top 24 bits, so the result lies in [0, 1) and never reaches 1. From state 0 the
  // first step gives 1013904223, whose top 24 bits (3960563) give about 0.236.
  float Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  }
  // Scales one draw into [lo, hi); each call consumes exactly one step, so the order of calls
  // decides which number each value gets.
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

// Folds a seed and three integer coordinates into 32 well-mixed bits by multiplies, rotations and
// xor-shifts; equal inputs give equal hashes. Callers use z as a third lattice axis or as a tag
// that picks an independent stream for the same cell, as the star code does with l, l + 10, l + 20
// and so on.
uint32_t Hash(int x, int y, int z, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B1u;
  h ^= static_cast<uint32_t>(x) * 0x85EBCA77u;
  h = (h << 13) | (h >> 19);
  h ^= static_cast<uint32_t>(y) * 0xC2B2AE3Du;
  h = (h << 17) | (h >> 15);
  h ^= static_cast<uint32_t>(z) * 0x27D4EB2Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// Keeps the top 24 bits and divides by 2^24 - 1, so the result covers [0, 1] with both ends
// reachable: a hash of 0xFFFFFFFF gives exactly 1, unlike Lcg::Next.
float Unit(uint32_t h) { return static_cast<float>(h >> 8) / 16777215.0f; }

// The cubic 3t² - 2t³: 0 and 1 at the ends with zero slope there and 0.5 at 0.5, which keeps
// blended noise free of creases at cell borders.
float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }
float Mix(float a, float b, float t) { return a + (b - a) * t; }
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// With e0 above e1 the ramp runs backwards, giving 1 below e1 and 0 above e0; the disc, nebula and
// fade falloffs below rely on this.
float SmoothStep(float e0, float e1, float x) { return Smooth(Clamp01((x - e0) / (e1 - e0))); }

// A modulo that stays in 0..period-1 for negative i: Wrap(-1, 4) is 3, where -1 % 4 is -1. A
// period of zero or less returns i unchanged, which is how a period of 0 means no repetition.
int Wrap(int i, int period) {
  if (period <= 0) return i;
  const int m = i % period;
  return m < 0 ? m + period : m;
}

// Value noise on a lattice, 0..1; the 2-D form repeats every px and py
// cells (0: never).
float Noise3(float x, float y, float z, uint32_t seed) {
  // floor rather than a cast toward zero, so negative coordinates fall in the right cell: x = -0.3
  // gives ix = -1 and a fraction of 0.7.
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y)),
            iz = static_cast<int>(std::floor(z));
  const float fx = Smooth(x - static_cast<float>(ix)), fy = Smooth(y - static_cast<float>(iy)),
              fz = Smooth(z - static_cast<float>(iz));
  // The hashed values at the eight corners of the cell, indexed [x][y][z].
  float c[2][2][2];
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b)
      for (int d = 0; d < 2; ++d) c[a][b][d] = Unit(Hash(ix + a, iy + b, iz + d, seed));
  // Trilinear blend with the smoothed fractions: four blends along x, two along y and one along z,
  // so the result stays within the range of the corner values.
  const float x00 = Mix(c[0][0][0], c[1][0][0], fx), x10 = Mix(c[0][1][0], c[1][1][0], fx);
  const float x01 = Mix(c[0][0][1], c[1][0][1], fx), x11 = Mix(c[0][1][1], c[1][1][1], fx);
  return Mix(Mix(x00, x10, fy), Mix(x01, x11, fy), fz);
}

// The corner indices are wrapped before hashing, so lattice column px is the same as column 0 and
// the noise repeats every px cells; with a period of 0 that axis never repeats.
float Noise2P(float x, float y, int px, int py, uint32_t seed) {
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  const float fx = Smooth(x - static_cast<float>(ix)), fy = Smooth(y - static_cast<float>(iy));
  const float a = Unit(Hash(Wrap(ix, px), Wrap(iy, py), 0, seed));
  const float b = Unit(Hash(Wrap(ix + 1, px), Wrap(iy, py), 0, seed));
  const float c = Unit(Hash(Wrap(ix, px), Wrap(iy + 1, py), 0, seed));
  const float d = Unit(Hash(Wrap(ix + 1, px), Wrap(iy + 1, py), 0, seed));
  return Mix(Mix(a, b, fx), Mix(c, d, fx), fy);
}

// Weights halve each octave and the sum is divided by the total weight, so the result stays in
// 0..1 for any positive octave count: three octaves weigh 0.5, 0.25 and 0.125 over a total of
// 0.875. Each octave hashes with its own seed, 101 apart.
float Fbm3(float x, float y, float z, int octaves, uint32_t seed) {
  float sum = 0.0f, amplitude = 0.5f, total = 0.0f;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * Noise3(x, y, z, seed + static_cast<uint32_t>(i) * 101u);
    total += amplitude;
    x *= 2.03f;
    y *= 2.03f;
    z *= 2.03f;
    amplitude *= 0.5f;
  }
  return sum / total;
}

// Repeats every px by py cells of the first octave.
float Fbm2P(float x, float y, int px, int py, int octaves, uint32_t seed) {
  // The periods double along with the frequency, so every octave repeats over the same span: with
  // x = u × 4 and px = 4 the first octave covers four cells per unit of u with period 4, the
  // second eight cells with period 8, and the whole sum repeats at u = 1.
  float sum = 0.0f, amplitude = 0.5f, total = 0.0f;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * Noise2P(x, y, px, py, seed + static_cast<uint32_t>(i) * 101u);
    total += amplitude;
    x *= 2.0f;
    y *= 2.0f;
    px *= 2;
    py *= 2;
    amplitude *= 0.5f;
  }
  return sum / total;
}

// Linear colour in floats, normally 0..1 and clamped only when Byte writes it, so sums may pass 1.
// SkyLevel keeps 0..255 values in the same type, and Number writes those unclamped.
struct Colour {
  float r, g, b;
};
Colour operator*(const Colour& c, float k) { return {c.r * k, c.g * k, c.b * k}; }
Colour operator+(const Colour& a, const Colour& b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Colour MixColour(const Colour& a, const Colour& b, float t) {
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)};
}
// A colour ramp through evenly spaced stops.
Colour Ramp(const std::vector<Colour>& stops, float t) {
  t = Clamp01(t) * static_cast<float>(stops.size() - 1);
  const size_t i = std::min(static_cast<size_t>(t), stops.size() - 2);
  return MixColour(stops[i], stops[i + 1], t - static_cast<float>(i));
}

// A colour and its alpha; MakeTga drops the alpha when it writes 24-bit pixels.
struct Pixel {
  Colour c;
  float a;
};

// Clamps to 0..1 and rounds half away from zero: 0.5 gives 127.5 and so 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

// An uncompressed TGA, top row first; 32 bits with alpha, else 24.
std::vector<uint8_t> MakeTga(int width, int height, bool alpha, const std::function<Pixel(int, int)>& shade) {
  // The 18-byte TGA header, zero except for image type 2 (uncompressed true colour), width and
  // height as little-endian 16-bit numbers, bits per pixel and the descriptor: 0x20 puts the
  // origin at the top left, and the extra 0x08 declares eight alpha bits. Sizes above 65535 do not
  // fit.
  std::vector<uint8_t> bytes(18, 0);
  bytes[2] = 2;
  bytes[12] = static_cast<uint8_t>(width & 0xFF);
  bytes[13] = static_cast<uint8_t>(width >> 8);
  bytes[14] = static_cast<uint8_t>(height & 0xFF);
  bytes[15] = static_cast<uint8_t>(height >> 8);
  bytes[16] = alpha ? 32 : 24;
  bytes[17] = alpha ? 0x28 : 0x20;
  bytes.reserve(18 + static_cast<size_t>(width) * static_cast<size_t>(height) * (alpha ? 4 : 3));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Pixel p = shade(x, y);
      // TGA stores each pixel as blue, green, red and then alpha.
      bytes.push_back(Byte(p.c.b));
      bytes.push_back(Byte(p.c.g));
      bytes.push_back(Byte(p.c.r));
      if (alpha) bytes.push_back(Byte(p.a));
    }
  return bytes;
}

// ---------------------------------------------------------------------------
// Textures

// A star field that repeats across its edges, over a faint dust of two
// colours: the inside of the sky sphere, tiled around it.
std::vector<uint8_t> SkyTexture(uint32_t seed, Colour base, Colour dust1, Colour dust2, float dustAmount,
                                float starDensity) {
  // 1024 is a whole multiple of both the 4-pixel star cells and the 256-cell dust grid.
  constexpr int kSize = 1024;
  struct Layer {
    int cell;          // pixels per cell
    float chance;      // of a star in a cell
    float brightest;   // brightness range
    float dimmest;
    float radius;      // base radius in pixels
  };
  // Two star layers: sparse, brighter stars in 12-pixel cells and dense faint ones in 4-pixel
  // cells; starDensity scales the chance that a cell holds a star.
  const Layer layers[2] = {{12, 0.4f * starDensity, 1.0f, 0.3f, 0.7f},
                           {4, 0.25f * starDensity, 0.28f, 0.05f, 0.5f}};
  // The dust is smooth: it is worked out on a coarser grid and filtered up.
  constexpr int kDust = 256;
  // Two interleaved channels per grid cell: channel 0 the warped dust density, channel 1 the lanes
  // that darken it. The grid has 65,536 cells against the image's 1,048,576 pixels, and each cell
  // costs four Fbm2P calls.
  std::vector<float> dustGrid(kDust * kDust * 2);
  for (int y = 0; y < kDust; ++y)
    for (int x = 0; x < kDust; ++x) {
      const float u = static_cast<float>(x) / kDust, v = static_cast<float>(y) / kDust;
      // Warped noise draws the dust into streaks rather than blobs.
      const float wu = Fbm2P(u * 4.0f, v * 4.0f, 4, 4, 3, seed + 3u) - 0.5f;
      const float wv = Fbm2P(u * 4.0f, v * 4.0f, 4, 4, 3, seed + 5u) - 0.5f;
      dustGrid[2 * (y * kDust + x)] = Fbm2P(u * 4.0f + wu * 3.0f, v * 4.0f + wv * 3.0f, 4, 4, 5, seed);
      // Finer noise at 8 cells per unit with period 8, so it also repeats at the tile's edge.
      dustGrid[2 * (y * kDust + x) + 1] = Fbm2P(u * 8.0f, v * 8.0f, 8, 8, 4, seed + 7u);
    }
  // Bilinear lookup of the coarse grid: pixel x maps to grid x / 4, and the right and bottom
  // neighbours wrap, so pixel 1023 (grid 255.75) blends cell 255 with cell 0 and the upsampled
  // dust still tiles.
  auto dustAt = [&](int x, int y, int channel) {
    const float gx = static_cast<float>(x) * kDust / kSize, gy = static_cast<float>(y) * kDust / kSize;
    const int x0 = static_cast<int>(gx), y0 = static_cast<int>(gy);
    const float fx = gx - static_cast<float>(x0), fy = gy - static_cast<float>(y0);
    auto at = [&](int i, int j) { return dustGrid[2 * (Wrap(j, kDust) * kDust + Wrap(i, kDust)) + channel]; };
    return Mix(Mix(at(x0, y0), at(x0 + 1, y0), fx), Mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), fx), fy);
  };
  return MakeTga(kSize, kSize, false, [&](int x, int y) {
    const float d = dustAt(x, y, 0);
    const float lane = dustAt(x, y, 1);
    // Dust below 0.4 stays clear; above it the ramp is sharpened: d = 0.6 gives 0.48^1.4 ≈ 0.36
    // before dustAmount scales it.
    const float cloud = std::pow(Clamp01((d - 0.4f) * 2.4f), 1.4f) * dustAmount;
    // Where the lane noise crosses 0.55..0.75 the dust is dimmed by up to 70%, cutting dark lanes
    // through it; the lane value also slides the dust colour from dust1 toward dust2.
    const float dark = SmoothStep(0.55f, 0.75f, lane);
    Colour c = base + MixColour(dust1, dust2, Clamp01(lane * 1.4f - 0.2f)) * (cloud * (1.0f - 0.7f * dark));
    float star = 0.0f;
    Colour tint{1.0f, 1.0f, 1.0f};
    // Each star keeps inside its own cell, a margin from its edges, so
    // only the pixel's own cell needs testing.
    for (int l = 0; l < 2; ++l) {
      const Layer& layer = layers[l];
      // Each layer tests only the cell that holds the pixel; a cell that fails its chance adds
      // nothing.
      const int cx = x / layer.cell, cy = y / layer.cell;
      if (Unit(Hash(cx, cy, l, seed + 99u)) > layer.chance) continue;
      // Big cells keep stars 4 pixels in from each edge, leaving 4 pixels of room in a 12-pixel
      // cell; small cells keep 1, leaving 2.
      const float margin = layer.cell >= 12 ? 4.0f : 1.0f;
      const float room = static_cast<float>(layer.cell) - 2.0f * margin;
      const float sx = static_cast<float>(cx * layer.cell) + margin + Unit(Hash(cx, cy, l + 10, seed)) * room;
      const float sy = static_cast<float>(cy * layer.cell) + margin + Unit(Hash(cx, cy, l + 20, seed)) * room;
      const float dx = static_cast<float>(x) + 0.5f - sx, dy = static_cast<float>(y) + 0.5f - sy;
      // One random k drives both brightness and size, so bright stars are also wide ones, and the
      // fourth power keeps most stars near the dim end: k = 0.5 gives a big-layer brightness of
      // 0.3 + 0.7 × 0.0625 ≈ 0.34 and a radius of 0.7 × 0.86 ≈ 0.6 pixels.
      const float k = Unit(Hash(cx, cy, l + 30, seed));
      const float brightness = layer.dimmest + (layer.brightest - layer.dimmest) * std::pow(k, 4.0f);
      const float r = layer.radius * (0.7f + 1.3f * std::pow(k, 3.0f));
      // A Gaussian spot around the star's centre, measured from the centre of the pixel.
      const float s = brightness * std::exp(-(dx * dx + dy * dy) / (2.0f * r * r));
      // Where both layers reach a pixel, the stronger star wins and brings its own tint; the
      // weaker one is dropped rather than added.
      if (s > star) {
        star = s;
        // About 20% of stars are blue-white, 15% yellow, 7% red and the rest white, chosen by
        // thresholds on one more hash.
        const float t = Unit(Hash(cx, cy, l + 40, seed));
        tint = t < 0.2f ? Colour{0.7f, 0.8f, 1.0f} : t < 0.35f ? Colour{1.0f, 0.85f, 0.6f}
               : t < 0.42f ? Colour{1.0f, 0.6f, 0.5f} : Colour{1.0f, 1.0f, 1.0f};
      }
    }
    // Stars are added over dust and base, so a bright star over bright dust can pass 1 and is
    // clipped by Byte.
    c = c + tint * star;
    return Pixel{c, 1.0f};
  });
}

// A cloud of glowing gas on a square, fading to nothing before its edges.
std::vector<uint8_t> NebulaTexture(uint32_t seed, Colour outer, Colour inner, Colour core) {
  constexpr int kSize = 256;
  return MakeTga(kSize, kSize, true, [&](int x, int y) {
    // Pixel centres mapped to -1..1 across the square, with 0 in the middle.
    const float px = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
    const float py = (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f;
    // Two low-frequency noises at different z slices give independent x and y offsets of about
    // -0.5..0.5 that bend the gas into swirls.
    const float wx = Fbm3(px * 1.5f, py * 1.5f, 0.5f, 3, seed + 3u) - 0.5f;
    const float wy = Fbm3(px * 1.5f, py * 1.5f, 4.5f, 3, seed + 5u) - 0.5f;
    const float r = std::sqrt(px * px + py * py);
    // The cloud's edge lies at a noisy radius between 0.72 and 1.02; falloff is 1 inside 0.35 of
    // that radius and 0 beyond it.
    const float edge = 0.72f + 0.3f * Fbm3(px * 2.0f, py * 2.0f, 9.0f, 3, seed + 11u);
    const float falloff = SmoothStep(edge, edge * 0.35f, r);
    const float gas = Fbm3(px * 2.6f + wx * 1.6f, py * 2.6f + wy * 1.6f, 1.7f, 6, seed);
    const float density = Clamp01((gas - 0.24f) * 1.9f) * falloff;
    // 1 - |n - 0.5| × 2 peaks where the noise crosses 0.5, and the sixth power narrows those
    // ridges into thin filaments.
    const float filaments = std::pow(1.0f - std::fabs(Fbm3(px * 4.0f + wx, py * 4.0f + wy, 3.0f, 5, seed + 17u) -
                                                          0.5f) * 2.0f,
                                     6.0f) * falloff;
    Colour c = MixColour(outer, inner, Clamp01(density * 1.6f)) + core * std::pow(density, 2.5f) +
               inner * (filaments * 0.5f);
    // The last factor forces alpha to 0 from r = 1 outward and ramps it in over the outer quarter
    // (0.4 at r = 0.9), so the square's corners stay clear whatever the noise does.
    const float a = Clamp01(density * 0.85f + filaments * 0.35f) * Clamp01((1.0f - r) * 4.0f);
    return Pixel{c, a};
  });
}

// A sun: a white disc in a tinted glow with soft rays of corona.
std::vector<uint8_t> SunTexture(uint32_t seed, Colour tint) {
  constexpr int kSize = 256;
  // Three phases drawn from the seed offset the three ray patterns, so each sun's rays point
  // differently.
  float phase[3];
  Lcg lcg{seed};
  for (float& p : phase) p = lcg.Next() * kTwoPi;
  return MakeTga(kSize, kSize, true, [&](int x, int y) {
    const float px = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
    const float py = (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f;
    const float r = std::sqrt(px * px + py * py);
    const float angle = std::atan2(py, px);
    // Reversed edges: 1 inside r = 0.085, 0 outside 0.11.
    const float disc = SmoothStep(0.11f, 0.085f, r);
    const float glow = std::exp(-r * 14.0f) * 0.9f + std::exp(-r * 4.5f) * 0.45f + std::exp(-r * 2.2f) * 0.25f;
    float rays = 0.0f;
    const float k[3] = {7.0f, 12.0f, 19.0f};
    // A sine shifted into 0..1 and raised to the tenth power leaves narrow spikes: 7, 12 and 19 of
    // them around the circle.
    for (int i = 0; i < 3; ++i) rays += std::pow(0.5f + 0.5f * std::sin(k[i] * angle + phase[i]), 10.0f);
    // The angle is mapped to 0..48 with a period of 48, so the streak noise matches across the
    // seam at ±π; the radius axis has period 0 and does not repeat.
    const float streak = Noise2P((angle + kPi) / kTwoPi * 48.0f, r * 3.0f, 48, 0, seed + 1u);
    // Rays fade with distance and are held back inside r ≈ 0.05..0.15, so they start outside the
    // disc.
    rays = (rays * 0.35f + std::pow(streak, 3.0f) * 0.6f) * std::exp(-r * 3.2f) * SmoothStep(0.05f, 0.15f, r);
    // Everything fades out between r = 0.75 and 1, so the square's edge is transparent.
    const float fade = SmoothStep(1.0f, 0.75f, r);
    const float light = (disc + glow + rays) * fade;
    const Colour white{1.0f, 1.0f, 1.0f};
    // White in the disc and the bright inner glow, the tint further out where the squared glow is
    // small.
    const Colour c = MixColour(tint, white, Clamp01(disc + glow * glow * 1.5f));
    return Pixel{c, Clamp01(light)};
  });
}

// The glow of an atmosphere seen edge-on: a ring at 0.8 of the half-size (the
// planet's rim when the ring is drawn 1.25 times the planet's size).
std::vector<uint8_t> AtmosphereTexture(Colour tint) {
  constexpr int kSize = 256;
  constexpr float kRim = 0.8f;
  return MakeTga(kSize, kSize, true, [&](int x, int y) {
    const float px = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
    const float py = (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f;
    const float r = std::sqrt(px * px + py * py);
    // Peaks at 1 on the rim and falls off on both sides, faster inside (scale 0.03) than outside
    // (0.045): at r = 0.845, one scale out, it is about 0.37.
    const float outside = r >= kRim ? std::exp(-(r - kRim) / 0.045f) : std::exp(-(kRim - r) / 0.03f);
    // A wider, weaker haze outside the rim only.
    const float haze = r >= kRim ? std::exp(-(r - kRim) / 0.12f) * 0.35f : 0.0f;
    // Cut to 0 between r = 0.9 and 1 so the ring never touches the square's edge.
    const float a = Clamp01((outside + haze) * SmoothStep(1.0f, 0.9f, r));
    const Colour white{1.0f, 1.0f, 1.0f};
    return Pixel{MixColour(tint, white, Clamp01(outside * 0.35f)), a};
  });
}

// The direction of a texel of an equirectangular planet map.
void MapDirection(int x, int y, int w, int h, float* dx, float* dy, float* dz, float* lat) {
  // Longitude runs 0..2π across the width and latitude from +π/2 at the top row to -π/2 at the
  // bottom, both at pixel centres: row 0 of 256 gives about 1.565. Sampling 3-D noise at the
  // direction instead of at map coordinates leaves no seam where longitude wraps and no pinching
  // at the poles.
  const float lon = (static_cast<float>(x) + 0.5f) / static_cast<float>(w) * kTwoPi;
  *lat = (0.5f - (static_cast<float>(y) + 0.5f) / static_cast<float>(h)) * kPi;
  *dx = std::cos(*lat) * std::cos(lon);
  *dy = std::cos(*lat) * std::sin(lon);
  *dz = std::sin(*lat);
}

// Craters on a sphere: darker floors, lighter rims.
struct Crater {
  // Centre direction on the unit sphere, and the radius as an angle in radians.
  float x, y, z, radius, reach;  // reach: the cosine of the rim's outer edge
};

// z uniform in -1..1 together with a uniform angle spreads the centres evenly over the sphere. The
// rim reaches 1.25 radii out, capped at π so its cosine stays meaningful for very large craters.
std::vector<Crater> MakeCraters(uint32_t seed, int count, float smallest, float largest) {
  Lcg lcg{seed};
  std::vector<Crater> craters;
  for (int i = 0; i < count; ++i) {
    const float z = lcg.Range(-1.0f, 1.0f), a = lcg.Range(0.0f, kTwoPi);
    const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const float radius = lcg.Range(smallest, largest);
    craters.push_back({s * std::cos(a), s * std::sin(a), z, radius, std::cos(std::min(kPi, radius * 1.25f))});
  }
  return craters;
}

// Sums the shading of all craters. A point whose dot product with a centre is below the reach lies
// past the rim and is skipped before the acos. d is the angular distance in crater radii: inside,
// the floor darkens by up to 0.25 at the centre (d = 0.5 gives -0.19); from 1 to 1.25 the rim
// brightens from +0.18 down to 0. Overlapping craters add up.
float CraterShade(const std::vector<Crater>& craters, float dx, float dy, float dz) {
  float shade = 0.0f;
  for (const Crater& c : craters) {
    const float dot = dx * c.x + dy * c.y + dz * c.z;
    if (dot < c.reach) continue;
    // min stops rounding from pushing the dot product past 1, where acos has no real value.
    const float d = std::acos(std::min(dot, 1.0f)) / c.radius;
    if (d < 1.0f) shade -= 0.25f * (1.0f - d * d);
    else if (d < 1.25f) shade += 0.18f * (1.0f - (d - 1.0f) / 0.25f);
  }
  return shade;
}

// Builds the crater list anew on each call from the same seed, so repeated calls see the same
// craters; PlanetTexture builds its lists once instead and calls CraterShade per pixel.
float Craters(float dx, float dy, float dz, uint32_t seed, int count, float smallest, float largest) {
  return CraterShade(MakeCraters(seed, count, smallest, largest), dx, dy, dz);
}

std::vector<uint8_t> PlanetTexture(const std::string& kind) {
  constexpr int kW = 512, kH = 256;
  // Built once outside the per-pixel function, whichever kind is drawn.
  const std::vector<Crater> desertCraters = MakeCraters(43u, 40, 0.03f, 0.16f);
  const std::vector<Crater> moonCraters = MakeCraters(53u, 70, 0.02f, 0.2f);
  return MakeTga(kW, kH, false, [&](int x, int y) {
    float dx, dy, dz, lat;
    MapDirection(x, y, kW, kH, &dx, &dy, &dz, &lat);
    const float alat = std::fabs(lat);
    if (kind == "terra") {
      const float h = Fbm3(dx * 2.2f, dy * 2.2f, dz * 2.2f, 6, 31u);
      Colour c;
      // Below height 0.52 is sea, shaded from deep to shallow as it nears the coast.
      if (h < 0.52f) {
        c = MixColour(Colour{0.02f, 0.08f, 0.28f}, Colour{0.1f, 0.35f, 0.6f}, SmoothStep(0.35f, 0.52f, h));
      } else {
        // Land climbs the ramp from green lowlands to grey peaks, which are reached at h ≈ 0.81.
        c = Ramp({{0.25f, 0.42f, 0.16f}, {0.18f, 0.35f, 0.12f}, {0.5f, 0.42f, 0.25f}, {0.6f, 0.58f, 0.55f}},
                 (h - 0.52f) * 3.5f);
      }
      // Polar ice where |latitude| plus up to 0.25 of noise crosses 1.15..1.3 radians, so the cap
      // edges wander and can reach down to about 0.9.
      const float ice = SmoothStep(1.15f, 1.3f, alat + 0.25f * Fbm3(dx * 4.0f, dy * 4.0f, dz * 4.0f, 3, 5u));
      c = MixColour(c, Colour{0.92f, 0.95f, 1.0f}, ice);
      // Noise stretched by 5 in y against 3 elsewhere draws elongated clouds, blended up to 90%
      // white.
      const float cloud = Fbm3(dx * 3.0f + 9.0f, dy * 5.0f, dz * 3.0f, 6, 77u);
      return Pixel{MixColour(c, Colour{1.0f, 1.0f, 1.0f}, SmoothStep(0.5f, 0.7f, cloud) * 0.9f), 1.0f};
    }
    if (kind == "desert") {
      const float h = Fbm3(dx * 2.5f, dy * 2.5f, dz * 2.5f, 6, 41u);
      Colour c = Ramp({{0.35f, 0.12f, 0.06f}, {0.7f, 0.3f, 0.12f}, {0.85f, 0.55f, 0.3f}, {0.95f, 0.8f, 0.6f}}, h * 1.3f - 0.1f);
      // Crater floors darken the ground to 0.75 of its colour at their centres; rims lighten it up
      // to 1.18.
      c = c * (1.0f + CraterShade(desertCraters, dx, dy, dz));
      return Pixel{c, 1.0f};
    }
    if (kind == "moon") {
      const float h = Fbm3(dx * 3.0f, dy * 3.0f, dz * 3.0f, 5, 51u);
      // Unlike the desert, crater shading is added to the brightness rather than multiplied.
      const float shade = 0.45f + 0.35f * h + CraterShade(moonCraters, dx, dy, dz);
      return Pixel{Colour{0.62f, 0.6f, 0.58f} * shade * 1.3f, 1.0f};
    }
    if (kind == "ice") {
      const float h = Fbm3(dx * 2.0f, dy * 2.0f, dz * 2.0f, 5, 61u);
      // 1 exactly where the second noise equals 0.5, fading to 0 within 0.03 of it, which draws
      // thin winding cracks.
      const float crack = 1.0f - SmoothStep(0.0f, 0.03f, std::fabs(Fbm3(dx * 4.0f, dy * 4.0f, dz * 4.0f, 4, 63u) - 0.5f));
      Colour c = MixColour(Colour{0.7f, 0.8f, 0.92f}, Colour{0.97f, 0.98f, 1.0f}, h);
      return Pixel{MixColour(c, Colour{0.25f, 0.45f, 0.7f}, crack * 0.8f), 1.0f};
    }
    if (kind == "lava") {
      const float h = Fbm3(dx * 2.5f, dy * 2.5f, dz * 2.5f, 5, 71u);
      // The same idea with a wider 0.05 band: glowing orange in the cracks of dark crust.
      const float crack = 1.0f - SmoothStep(0.0f, 0.05f, std::fabs(Fbm3(dx * 3.0f, dy * 3.0f, dz * 3.0f, 5, 73u) - 0.5f));
      Colour c = Colour{0.16f, 0.12f, 0.11f} * (0.6f + 0.8f * h);
      return Pixel{MixColour(c, Colour{1.0f, 0.45f, 0.08f}, crack), 1.0f};
    }
    // Gas giants: turbulent bands in the colours of their kind.
    std::vector<Colour> stops;
    uint32_t seed = 81u;
    if (kind == "gas_teal") {
      stops = {{0.05f, 0.25f, 0.28f}, {0.2f, 0.55f, 0.5f}, {0.55f, 0.85f, 0.75f}, {0.15f, 0.4f, 0.45f}, {0.4f, 0.7f, 0.55f}};
      seed = 83u;
    } else if (kind == "gas_violet") {
      stops = {{0.2f, 0.08f, 0.3f}, {0.5f, 0.25f, 0.6f}, {0.85f, 0.6f, 0.85f}, {0.35f, 0.15f, 0.45f}, {0.7f, 0.4f, 0.6f}};
      seed = 87u;
    } else {
      stops = {{0.45f, 0.3f, 0.18f}, {0.8f, 0.65f, 0.45f}, {0.95f, 0.88f, 0.72f}, {0.6f, 0.38f, 0.2f}, {0.85f, 0.55f, 0.3f}};
    }
    const float turbulence = Fbm3(dx * 4.0f, dy * 4.0f, dz * 2.0f, 5, seed);
    // Bands around latitude (the sine of 14 × lat), bent by turbulence and by a slower swing, so
    // the stripes wave rather than run straight.
    const float band = 0.5f + 0.5f * std::sin(lat * 14.0f + turbulence * 1.8f + std::sin(lat * 5.0f) * 1.5f);
    // 70% band and 30% noise squeezed along z, which adds streaks running along the bands.
    Colour c = Ramp(stops, band * 0.7f + Fbm3(dx * 1.5f, dy * 1.5f, dz * 8.0f, 4, seed + 1u) * 0.3f);
    // A storm south of the equator.
    const float sx = dx - 0.75f, sy = dy - 0.55f, sz = (dz + 0.35f) * 1.8f;
    const float storm = std::exp(-(sx * sx + sy * sy + sz * sz) / 0.01f);
    c = MixColour(c, stops[2] * 1.05f, storm * 0.8f);
    return Pixel{c, 1.0f};
  });
}

// Grey-brown rock that repeats across its edges.
std::vector<uint8_t> RockTexture() {
  constexpr int kSize = 128;
  return MakeTga(kSize, kSize, false, [](int x, int y) {
    const float u = static_cast<float>(x) / kSize, v = static_cast<float>(y) / kSize;
    // The periods match the frequencies (8 and 64 cells per tile), so the rock repeats across its
    // edges.
    const float h = Fbm2P(u * 8.0f, v * 8.0f, 8, 8, 5, 91u);
    const float speck = Noise2P(u * 64.0f, v * 64.0f, 64, 64, 93u);
    const Colour c = Ramp({{0.22f, 0.2f, 0.18f}, {0.45f, 0.4f, 0.35f}, {0.62f, 0.57f, 0.5f}}, h * 1.3f - 0.1f);
    return Pixel{c * (0.85f + 0.3f * speck), 1.0f};
  });
}

// Hull plates with seams, rivets and scorch marks.
std::vector<uint8_t> WreckTexture() {
  constexpr int kSize = 128;
  return MakeTga(kSize, kSize, false, [](int x, int y) {
    const float u = static_cast<float>(x) / kSize, v = static_cast<float>(y) / kSize;
    // Seams every 32 pixels across and every 64 down, with rivets 3 pixels inside each vertical
    // seam every 8 rows; 128 is a multiple of each spacing, so the plates tile.
    const bool seam = x % 32 == 0 || y % 64 == 0;
    const bool rivet = (x % 32 == 3 || x % 32 == 29) && y % 8 == 4;
    const float grime = Fbm2P(u * 6.0f, v * 6.0f, 6, 6, 4, 95u);
    const float scorch = SmoothStep(0.55f, 0.75f, Fbm2P(u * 3.0f, v * 3.0f, 3, 3, 4, 97u));
    Colour c = Colour{0.55f, 0.58f, 0.62f} * (0.75f + 0.4f * grime);
    if (seam) c = c * 0.45f;
    if (rivet) c = c * 1.3f;
    return Pixel{MixColour(c, Colour{0.08f, 0.06f, 0.05f}, scorch * 0.85f), 1.0f};
  });
}

// A texture's file name and the function that draws it, run only on request.
struct NamedTexture {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
};

// Built once. GenerateSkyData pairs its futures with this table by index, and the file names here
// are the ones Definitions refer to.
const std::vector<NamedTexture>& Textures() {
  static const std::vector<NamedTexture> textures = {
      {"sky_blue.tga", [] { return SkyTexture(101u, {0.004f, 0.006f, 0.02f}, {0.05f, 0.09f, 0.22f}, {0.16f, 0.1f, 0.25f}, 0.7f, 1.0f); }},
      {"sky_red.tga", [] { return SkyTexture(103u, {0.016f, 0.004f, 0.006f}, {0.25f, 0.06f, 0.04f}, {0.22f, 0.12f, 0.05f}, 0.7f, 0.9f); }},
      {"sky_green.tga", [] { return SkyTexture(107u, {0.002f, 0.012f, 0.012f}, {0.04f, 0.2f, 0.16f}, {0.05f, 0.12f, 0.2f}, 0.65f, 1.0f); }},
      {"sky_violet.tga", [] { return SkyTexture(109u, {0.01f, 0.003f, 0.02f}, {0.2f, 0.06f, 0.26f}, {0.28f, 0.08f, 0.18f}, 0.75f, 1.1f); }},
      {"sky_gold.tga", [] { return SkyTexture(113u, {0.014f, 0.01f, 0.004f}, {0.24f, 0.16f, 0.05f}, {0.2f, 0.08f, 0.04f}, 0.65f, 1.0f); }},
      {"sky_dark.tga", [] { return SkyTexture(127u, {0.002f, 0.002f, 0.004f}, {0.06f, 0.06f, 0.08f}, {0.04f, 0.05f, 0.07f}, 0.35f, 0.6f); }},
      {"nebula_blue.tga", [] { return NebulaTexture(201u, {0.1f, 0.2f, 0.7f}, {0.3f, 0.7f, 1.0f}, {0.8f, 0.95f, 1.0f}); }},
      {"nebula_red.tga", [] { return NebulaTexture(203u, {0.6f, 0.08f, 0.05f}, {1.0f, 0.45f, 0.15f}, {1.0f, 0.9f, 0.6f}); }},
      {"nebula_green.tga", [] { return NebulaTexture(207u, {0.05f, 0.45f, 0.3f}, {0.3f, 0.9f, 0.6f}, {0.85f, 1.0f, 0.85f}); }},
      {"nebula_violet.tga", [] { return NebulaTexture(209u, {0.45f, 0.1f, 0.6f}, {1.0f, 0.35f, 0.75f}, {1.0f, 0.85f, 0.95f}); }},
      {"nebula_gold.tga", [] { return NebulaTexture(211u, {0.55f, 0.3f, 0.05f}, {1.0f, 0.75f, 0.25f}, {1.0f, 0.95f, 0.75f}); }},
      {"nebula_ice.tga", [] { return NebulaTexture(213u, {0.3f, 0.45f, 0.6f}, {0.7f, 0.85f, 1.0f}, {1.0f, 1.0f, 1.0f}); }},
      {"sun_white.tga", [] { return SunTexture(301u, {1.0f, 0.85f, 0.55f}); }},
      {"sun_orange.tga", [] { return SunTexture(303u, {1.0f, 0.45f, 0.15f}); }},
      {"sun_blue.tga", [] { return SunTexture(305u, {0.45f, 0.65f, 1.0f}); }},
      {"sun_green.tga", [] { return SunTexture(307u, {0.55f, 1.0f, 0.7f}); }},
      {"planet_terra.tga", [] { return PlanetTexture("terra"); }},
      {"planet_desert.tga", [] { return PlanetTexture("desert"); }},
      {"planet_moon.tga", [] { return PlanetTexture("moon"); }},
      {"planet_ice.tga", [] { return PlanetTexture("ice"); }},
      {"planet_lava.tga", [] { return PlanetTexture("lava"); }},
      {"planet_gas.tga", [] { return PlanetTexture("gas"); }},
      {"planet_gas_teal.tga", [] { return PlanetTexture("gas_teal"); }},
      {"planet_gas_violet.tga", [] { return PlanetTexture("gas_violet"); }},
      {"atmo_blue.tga", [] { return AtmosphereTexture({0.35f, 0.6f, 1.0f}); }},
      {"atmo_orange.tga", [] { return AtmosphereTexture({1.0f, 0.55f, 0.25f}); }},
      {"atmo_teal.tga", [] { return AtmosphereTexture({0.35f, 1.0f, 0.8f}); }},
      {"atmo_violet.tga", [] { return AtmosphereTexture({0.8f, 0.45f, 1.0f}); }},
      {"atmo_white.tga", [] { return AtmosphereTexture({0.8f, 0.9f, 1.0f}); }},
      {"sky_rock.tga", RockTexture},
      {"sky_wreck.tga", WreckTexture},
  };
  return textures;
}

// ---------------------------------------------------------------------------
// Meshes

// A face with a normal per corner, wound to face along `outward`.
void SmoothFace(HMeshPart& part, const std::vector<D3DXVECTOR3>& corners, const std::vector<D3DXVECTOR3>& normals,
                const std::vector<D3DXVECTOR2>& uv, const D3DXVECTOR3& outward) {
  // Remembers where the new vertices start, so only this face's vertices are touched.
  const size_t first = part.m_Vertices.size();
  part.AddFace(corners, outward, 0xFFFFFFFFu, uv);
  // AddFace keeps the corner order or reverses it; match the normals to it.
  for (size_t i = first; i < part.m_Vertices.size(); ++i) {
    Vertex48& v = part.m_Vertices[i];
    // Matches each new vertex to the corner with exactly the same position and texture coordinates
    // and copies that corner's normal; a vertex with no match keeps what AddFace gave it.
    for (size_t k = 0; k < corners.size(); ++k)
      if (corners[k].x == v.x && corners[k].y == v.y && corners[k].z == v.z && uv[k].x == v.u && uv[k].y == v.v) {
        v.nx = normals[k].x;
        v.ny = normals[k].y;
        v.nz = normals[k].z;
        break;
      }
  }
}

// A closed surface over longitude and latitude: `radius` gives the distance
// from the centre in a direction; normals follow the surface; inward turns
// the faces (and normals) to the inside. Texture coordinates run uRepeat
// and vRepeat times around and from pole to pole.
void Globe(HMeshPart& part, int slices, int stacks, const std::function<float(const D3DXVECTOR3&)>& radius,
           bool inward, float uRepeat, float vRepeat) {
  // Unit direction from longitude and latitude, z up.
  auto direction = [](float lon, float lat) {
    return D3DXVECTOR3(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
  };
  // The surface point: the direction scaled by the radius function, which varies per direction for
  // lumpy rocks.
  auto point = [&](float lon, float lat) {
    const D3DXVECTOR3 d = direction(lon, lat);
    return d * radius(d);
  };
  // Central differences 0.01 radians either way in longitude and latitude span the tangent plane,
  // and their cross product is the normal. Where that is degenerate, as at the exact poles where
  // the longitude difference vanishes, the direction itself is used. The result is turned away
  // from the centre and then reversed for inward globes.
  auto normal = [&](float lon, float lat) {
    const float e = 0.01f;
    const D3DXVECTOR3 d = direction(lon, lat);
    D3DXVECTOR3 a = point(lon + e, lat) - point(lon - e, lat);
    D3DXVECTOR3 b = point(lon, lat + e) - point(lon, lat - e);
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &a, &b);
    if (D3DXVec3LengthSq(&n) < 1e-12f) n = d;
    D3DXVec3Normalize(&n, &n);
    if (D3DXVec3Dot(&n, &d) < 0.0f) n = -n;
    return inward ? -n : n;
  };
  // Stacks run from the south pole (j = 0) to the north.
  for (int j = 0; j < stacks; ++j) {
    const float lat0 = -kPi / 2 + kPi * static_cast<float>(j) / static_cast<float>(stacks);
    const float lat1 = -kPi / 2 + kPi * static_cast<float>(j + 1) / static_cast<float>(stacks);
    for (int i = 0; i < slices; ++i) {
      const float lon0 = kTwoPi * static_cast<float>(i) / static_cast<float>(slices);
      const float lon1 = kTwoPi * static_cast<float>(i + 1) / static_cast<float>(slices);
      const float u0 = uRepeat * static_cast<float>(i) / static_cast<float>(slices);
      const float u1 = uRepeat * static_cast<float>(i + 1) / static_cast<float>(slices);
      // v falls from vRepeat at the south pole to 0 at the north, so the top row of an
      // equirectangular map, which MapDirection gives latitude +π/2, lands on the north pole.
      const float v0 = vRepeat * (1.0f - static_cast<float>(j) / static_cast<float>(stacks));
      const float v1 = vRepeat * (1.0f - static_cast<float>(j + 1) / static_cast<float>(stacks));
      // The direction through the middle of the cell tells SmoothFace which way the face must
      // wind.
      const D3DXVECTOR3 mid = direction((lon0 + lon1) * 0.5f, (lat0 + lat1) * 0.5f);
      const D3DXVECTOR3 outward = inward ? -mid : mid;
      if (j == 0) {  // the south pole: one triangle
        // The pole corner takes the middle of the cell's u range, and its normal is taken just
        // north of the pole.
        SmoothFace(part, {point(lon0, lat0), point(lon1, lat1), point(lon0, lat1)},
                   {normal(lon0, lat0 + 1e-3f), normal(lon1, lat1), normal(lon0, lat1)},
                   {{(u0 + u1) * 0.5f, v0}, {u1, v1}, {u0, v1}}, outward);
      } else if (j == stacks - 1) {  // the north pole
        SmoothFace(part, {point(lon0, lat0), point(lon1, lat0), point(lon0, lat1)},
                   {normal(lon0, lat0), normal(lon1, lat0), normal(lon0, lat1 - 1e-3f)},
                   {{u0, v0}, {u1, v0}, {(u0 + u1) * 0.5f, v1}}, outward);
      } else {
        SmoothFace(part, {point(lon0, lat0), point(lon1, lat0), point(lon1, lat1), point(lon0, lat1)},
                   {normal(lon0, lat0), normal(lon1, lat0), normal(lon1, lat1), normal(lon0, lat1)},
                   {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}, outward);
      }
    }
  }
}

// A lumpy rock of radius about 1.
std::function<float(const D3DXVECTOR3&)> RockShape(uint32_t seed, float lumps, float stretch) {
  // Around 1 with fbm lumps: n in 0..1 gives 1 ± lumps, so lumps = 0.28 spans 0.72..1.28. Craters
  // at half strength dent a floor centre by 0.125 and raise rims by up to 0.09. The squash then
  // stretches along x by up to 1 + stretch and flattens z by up to half as much.
  return [=](const D3DXVECTOR3& d) {
    const float n = Fbm3(d.x * 1.6f + 5.0f, d.y * 1.6f, d.z * 1.6f, 4, seed);
    const float squash = 1.0f + stretch * d.x * d.x - 0.5f * stretch * d.z * d.z;
    // Craters rebuilds the same eight craters for every direction, so they stay put across the
    // many radius calls of one globe.
    return (1.0f + lumps * (n - 0.5f) * 2.0f + 0.5f * Craters(d.x, d.y, d.z, seed + 1u, 8, 0.2f, 0.5f)) * squash;
  };
}

HMeshModel SkySphere() {
  HMeshModel model;
  // A fixed radius of 180 seen from inside; the tiling sky texture repeats four times around and
  // twice from pole to pole.
  Globe(model.AddPart("sky"), 32, 16, [](const D3DXVECTOR3&) { return 180.0f; }, true, 4.0f, 2.0f);
  return model;
}

HMeshModel Planet() {
  HMeshModel model;
  // A unit sphere with the equirectangular map wrapped once around; its size comes from the skybox
  // file.
  Globe(model.AddPart("planet"), 48, 24, [](const D3DXVECTOR3&) { return 1.0f; }, false, 1.0f, 1.0f);
  return model;
}

HMeshModel FacingQuad() {
  HMeshModel model;
  // A unit square used by the suns, nebulae and atmospheres.
  model.AddPart("quad").Quad({0, 0, 0}, 1.0f, 1.0f, 0xFFFFFFFFu);
  return model;
}

HMeshModel Rock(const char* part, uint32_t seed, float lumps, float stretch, int slices, int stacks) {
  HMeshModel model;
  // The part name is a parameter because stone.adf names its part "stone" where the asteroids use
  // "rock".
  Globe(model.AddPart(part), slices, stacks, RockShape(seed, lumps, stretch), false, 2.0f, 1.0f);
  return model;
}

// A torn piece of hull: a bent plate with ribs and a stub of a spar.
HMeshModel Wreck(int variant) {
  HMeshModel model;
  HMeshPart& part = model.AddPart("wreck");
  const uint32_t white = 0xFFFFFFFFu;
  // Variant 0 builds flat boxes, a wing and a tilted cylinder; any other value builds a cylinder
  // body with a cone on one end, two thin boxes and a narrower cylinder on the other.
  if (variant == 0) {
    part.Box({0, 0, 0}, {0.08f, 1.0f, 0.6f}, white);
    part.Box({0.25f, 0.9f, 0.1f}, {0.3f, 0.08f, 0.5f}, white);
    part.Box({0.1f, -0.4f, 0.0f}, {0.12f, 0.06f, 0.55f}, white);
    part.Wing({0.0f, -1.0f, 0.0f}, -0.9f, 1.2f, 0.4f, 0.3f, 0.06f, white);
    part.Cylinder({0.0f, 0.3f, -0.6f}, {0.2f, 0.1f, -1.0f}, 0.12f, 0.8f, 8, white);
  } else {
    part.Cylinder({0.0f, 0.0f, -0.8f}, {0.0f, 0.0f, 1.0f}, 0.45f, 1.4f, 10, white);
    part.Cone({0.0f, 0.0f, 0.6f}, {0.0f, 0.0f, 1.0f}, 0.45f, 0.5f, 10, white);
    part.Box({0.0f, 0.6f, 0.0f}, {0.06f, 0.35f, 0.5f}, white);
    part.Box({0.0f, -0.7f, -0.2f}, {0.06f, 0.45f, 0.35f}, white);
    part.Cylinder({0.0f, 0.0f, -0.8f}, {0.0f, 0.0f, -1.0f}, 0.25f, 0.5f, 8, white);
  }
  return model;
}

// A mesh file name and the function that builds it.
struct NamedMesh {
  const char* name;
  std::function<HMeshModel()> make;
};

// Built once; the names match the object lines of Definitions, and the stone uses only 8 × 5 cells
// against the asteroids' 20 × 10.
const std::vector<NamedMesh>& Meshes() {
  static const std::vector<NamedMesh> meshes = {
      {"sky_sphere.a3d", SkySphere},
      {"sky_planet.a3d", Planet},
      {"sky_quad.a3d", FacingQuad},
      {"asteroid1.a3d", [] { return Rock("rock", 401u, 0.28f, 0.35f, 20, 10); }},
      {"asteroid2.a3d", [] { return Rock("rock", 403u, 0.35f, 0.1f, 20, 10); }},
      {"asteroid3.a3d", [] { return Rock("rock", 407u, 0.22f, 0.6f, 20, 10); }},
      {"wreck1.a3d", [] { return Wreck(0); }},
      {"wreck2.a3d", [] { return Wreck(1); }},
      {"stone.a3d", [] { return Rock("stone", 409u, 0.3f, 0.3f, 8, 5); }},
  };
  return meshes;
}

// ---------------------------------------------------------------------------
// Definitions

struct Definition {
  // One .adf file; the type and glow lines are written only when non-zero.
  std::string name;     // file name
  std::string comment;  // what it is
  std::string mesh;
  std::string part;
  std::string texture;
  std::string effect;
  int type;  // 1: added to what lies behind
  int glow;  // 0 scene, 1 background
};

// 35 definitions: six skies, four suns, six nebulae, eight planets, five atmospheres, three
// asteroids, two wrecks and the stone. Each texture name is built to match an entry of Textures,
// so "gas_teal" gives planet_gas_teal.tga.
std::vector<Definition> Definitions() {
  std::vector<Definition> list;
  for (const char* sky : {"blue", "red", "green", "violet", "gold", "dark"})
    list.push_back({std::string("sky_") + sky + ".adf", "The star sphere around the level, seen from inside, unlit.",
                    "sky_sphere.a3d", "sky", std::string("sky_") + sky + ".tga", "sky.fx", 0, 1});
  for (const char* sun : {"white", "orange", "blue", "green"})
    list.push_back({std::string("sun_") + sun + ".adf", "A sun: disc, glow and corona added over the sky.",
                    "sky_quad.a3d", "quad", std::string("sun_") + sun + ".tga", "simple.fx", 1, 1});
  for (const char* nebula : {"blue", "red", "green", "violet", "gold", "ice"})
    list.push_back({std::string("nebula_") + nebula + ".adf", "A nebula far behind everything, added over the sky.",
                    "sky_quad.a3d", "quad", std::string("nebula_") + nebula + ".tga", "simple.fx", 1, 1});
  for (const char* planet : {"terra", "desert", "moon", "ice", "lava", "gas", "gas_teal", "gas_violet"})
    list.push_back({std::string("planet_") + planet + ".adf", "A planet, lit by the sun and the ambient light.",
                    "sky_planet.a3d", "planet", std::string("planet_") + planet + ".tga", "simple.fx", 0, 1});
  for (const char* atmosphere : {"blue", "orange", "teal", "violet", "white"})
    list.push_back({std::string("atmo_") + atmosphere + ".adf",
                    "The glowing rim of an atmosphere: placed on a planet at 1.25 times its size.", "sky_quad.a3d",
                    "quad", std::string("atmo_") + atmosphere + ".tga", "simple.fx", 1, 1});
  for (int i = 1; i <= 3; ++i)
    list.push_back({"asteroid" + std::to_string(i) + ".adf", "A drifting asteroid.",
                    "asteroid" + std::to_string(i) + ".a3d", "rock", "sky_rock.tga", "simple.fx", 0, 0});
  for (int i = 1; i <= 2; ++i)
    list.push_back({"wreck" + std::to_string(i) + ".adf", "A drifting piece of a wrecked ship.",
                    "wreck" + std::to_string(i) + ".a3d", "wreck", "sky_wreck.tga", "simple.fx", 0, 0});
  list.push_back({"stone.adf", "The small rock of the field of passing rocks around the player's ship.",
                  "stone.a3d", "stone", "sky_rock.tga", "simple.fx", 0, 0});
  return list;
}

std::string DefinitionText(const Definition& d) {
  // For sky_blue the text reads: a comment line, "object = sky_sphere.a3d", a blank line, "[sky]",
  // the texture and effect lines, "glow = 1" and "collision = 0".
  std::string text = "// " + d.comment + "\nobject = " + d.mesh + "\n\n[" + d.part + "]\n";
  text += "texturefile1 = " + d.texture + "\neffectfile = " + d.effect + "\n";
  if (d.type) text += "type = 1\n";
  if (d.glow) text += "glow = " + std::to_string(d.glow) + "\n";
  // Every definition turns collision off.
  text += "collision = 0\n";
  return text;
}

// ---------------------------------------------------------------------------
// Clouds: the generated layers turned so they lie across their x axis, which
// the sky box turns toward the centre: every layer faces the player.

std::string CloudText(uint32_t seed, int anchors, int puffs, std::string* error) {
  std::vector<D3DXVECTOR3> anchorPoints;
  std::vector<HCloudPuffSource> puffList;
  // Fills one layer's anchors and puffs from the seed.
  MakeCloudLayer(seed, anchors, puffs, &anchorPoints, &puffList);
  for (D3DXVECTOR3& a : anchorPoints) std::swap(a.x, a.z);
  for (HCloudPuffSource& p : puffList) std::swap(p.position.x, p.position.z);
  std::string text;
  // An empty string is the failure signal that GenerateSkyData checks.
  if (!BuildCloudFile(anchorPoints, puffList, &text, error)) return std::string();
  return text;
}

// ---------------------------------------------------------------------------
// The levels' skies

std::string Number(float v) {
  char buffer[32];
  // Two decimals; snprintf uses the current locale's decimal mark, so a comma is turned back into
  // a point.
  std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(v));
  std::string text(buffer);
  std::replace(text.begin(), text.end(), ',', '.');
  // "12.50" -> "12.5", "3.00" -> "3"
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  // Zeros are only ever trimmed after the point, since %.2f always prints one: "100.00" becomes
  // "100". A tiny negative such as -0.001 prints "-0.00", trims to "-0" and becomes "0".
  if (text == "-0") text = "0";
  return text;
}

// A point `distance` away, `azimuth` degrees round from straight ahead (-x)
// and `elevation` degrees above the horizon.
D3DXVECTOR3 Around(float azimuth, float elevation, float distance) {
  // Degrees to radians. Azimuth 0 with elevation 0 gives (-distance, 0, 0), azimuth 90 gives (0,
  // -distance, 0), and elevation 90 points straight up.
  const float a = azimuth * kPi / 180.0f, e = elevation * kPi / 180.0f;
  return D3DXVECTOR3(-std::cos(e) * std::cos(a), -std::cos(e) * std::sin(a), std::sin(e)) * distance;
}

// One planet of a level's scenery; one with an atmosphere also gets a backdrop at the same
// position.
struct SkyPlanet {
  const char* kind;        // planet_<kind>.adf
  const char* atmosphere;  // atmo_<colour>.adf, or null
  // Degrees round from the point opposite the sun: planets show their lit
  // side when the sun is behind the viewer.
  float azimuth, elevation, distance, radius;
  float spin, zRotation, yRotation;
};

// A nebula backdrop, placed with Around.
struct SkyNebula {
  const char* colour;  // nebula_<colour>.adf
  float azimuth, elevation, distance, size, spin;
};

// Field order matches the brace lists in Levels. drifters must not be empty while drifterCount is
// above zero, since MakeSkyFile cycles through it by modulo.
struct SkyLevel {
  const char* title;
  const char* sky;  // sky_<name>.adf
  const char* sun;  // sun_<name>.adf
  float sunAzimuth, sunElevation, sunSize;
  Colour sunColour, ambient;  // 0..255
  int debrisCount;
  float debrisSpeed, drifterSpeed, cloudSpeed;
  int tumbling;
  std::vector<SkyNebula> nebulae;
  std::vector<SkyPlanet> planets;
  int clouds;                 // cloud layers, 0 for none
  std::vector<const char*> drifters;  // drifter definitions, used in turn
  int drifterCount;
};

// Twenty levels; MakeSkyFile's level n reads entry n - 1. Each sky, sun, nebula, planet,
// atmosphere and drifter name used here has a matching definition in Definitions.
const std::vector<SkyLevel>& Levels() {
  static const std::vector<SkyLevel> levels = {
      {"Home orbit: a blue world below, a white sun, blue nebula", "blue", "white", 25, 18, 110,
       {255, 244, 225}, {40, 48, 72}, 120, 8, 10, 3, 1,
       {{"blue", -40, 22, 1000, 420, 0.6f}, {"ice", 110, 30, 1000, 380, 2.0f}},
       {{"terra", "blue", -15, -22, 720, 300, 0.0f, 0.3f, 0.0f}, {"moon", nullptr, 55, 14, 760, 45, 0, 0, 0}},
       3, {"asteroid1", "asteroid2"}, 6},
      {"High orbit: the blue world beside a pale moon", "blue", "white", -35, 24, 100,
       {250, 246, 235}, {36, 44, 70}, 140, 9, 12, 3, 1,
       {{"ice", 20, 28, 1000, 460, 1.2f}, {"violet", -110, 18, 1000, 360, 0.3f}},
       {{"moon", nullptr, -70, 10, 700, 70, 0, 0.5f, 0}, {"terra", "blue", 40, -12, 760, 240, 0.0f, 1.4f, 0.2f}},
       0, {"asteroid2", "asteroid3"}, 8},
      {"Rust belt: a red dwarf over a rust desert world", "red", "orange", 10, 15, 120,
       {255, 170, 110}, {60, 34, 28}, 220, 11, 16, 0, 1,
       {{"red", -30, 20, 1000, 500, 2.4f}, {"gold", 80, 35, 1000, 340, 0.9f}},
       {{"desert", "orange", -45, -6, 720, 190, 0, 0.8f, 0}, {"moon", nullptr, 30, 30, 800, 40, 0, 0, 0}},
       0, {"asteroid1", "asteroid2", "asteroid3"}, 14},
      {"Rust belt, far side: dust and tumbling rock", "red", "orange", 60, 8, 130,
       {255, 160, 100}, {64, 36, 30}, 260, 12, 18, 0, 1,
       {{"gold", -70, 30, 1000, 400, 1.8f}, {"red", 0, 12, 1000, 540, 0.2f}},
       {{"desert", "orange", 20, 22, 780, 120, 0, 2.0f, 0.3f}},
       0, {"asteroid3", "asteroid1", "asteroid2"}, 16},
      {"Verdant giant: a green gas giant fills the sky", "green", "white", -30, 20, 100,
       {240, 255, 235}, {30, 56, 50}, 150, 9, 12, 4, 1,
       {{"green", 40, 25, 1000, 480, 1.1f}, {"blue", -120, 15, 1000, 380, 2.6f}},
       {{"gas_teal", "teal", 15, -10, 800, 330, 0.2f, 0.4f, 0.1f}},
       3, {"asteroid2"}, 6},
      {"Verdant giant, moon orbit: under a green star", "green", "green", 45, 12, 110,
       {200, 255, 215}, {28, 52, 48}, 160, 10, 14, 4, 1,
       {{"green", -20, 30, 1000, 520, 0.4f}, {"ice", 120, 20, 1000, 360, 1.6f}},
       {{"gas_teal", "teal", -50, 5, 820, 260, 0.1f, 1.0f, 0.2f}, {"ice", "white", 20, -15, 700, 60, 0, 0, 0}},
       0, {"asteroid1", "asteroid3"}, 8},
      {"Violet reach: a blue-white star over a violet giant", "violet", "blue", 20, 30, 120,
       {180, 205, 255}, {46, 32, 64}, 180, 10, 15, 0, 1,
       {{"violet", -30, 18, 1000, 520, 2.2f}, {"violet", 70, 10, 1000, 420, 0.7f}},
       {{"gas_violet", "violet", -20, -14, 780, 280, 0.3f, 0.6f, 0.2f}},
       0, {"wreck1", "wreck2", "asteroid2"}, 9},
      {"Violet reach, ice world: cold light, pink clouds of gas", "violet", "white", -50, 22, 100,
       {240, 240, 255}, {44, 34, 60}, 170, 10, 14, 0, 1,
       {{"violet", 0, 30, 1000, 480, 1.3f}, {"blue", 90, 15, 1000, 420, 2.8f}},
       {{"ice", "white", 30, -8, 720, 180, 0, 0.5f, 0}, {"moon", nullptr, -20, 35, 800, 35, 0, 0, 0}},
       0, {"asteroid3", "wreck1"}, 8},
      {"Glacier: a frozen world under a blue star", "blue", "blue", -15, 10, 120,
       {170, 200, 255}, {40, 50, 70}, 140, 9, 10, 3, 1,
       {{"ice", 25, 25, 1000, 500, 0.5f}, {"blue", -90, 30, 1000, 380, 1.9f}},
       {{"ice", "white", 20, -18, 700, 260, 0, 0.9f, 0.1f}},
       3, {"asteroid2", "asteroid1"}, 7},
      {"Outer ice: darkness, a blue star and a lonely moon", "dark", "blue", 35, 18, 90,
       {160, 190, 255}, {26, 30, 44}, 200, 11, 14, 0, 1,
       {{"ice", -30, 15, 1000, 420, 2.1f}},
       {{"ice", "white", -25, -5, 780, 120, 0, 0.2f, 0}, {"moon", nullptr, 50, 25, 760, 50, 0, 0, 0}},
       0, {"asteroid1", "asteroid3"}, 12},
      {"Amber gate: a ringed amber giant and golden gas", "gold", "orange", -20, 16, 120,
       {255, 200, 140}, {58, 46, 30}, 150, 9, 12, 4, 1,
       {{"gold", 30, 25, 1000, 520, 0.8f}, {"red", -110, 20, 1000, 400, 2.2f}},
       {{"gas", "orange", 25, -8, 800, 320, 0.2f, 0.3f, 0.2f}},
       3, {"asteroid2"}, 6},
      {"Amber gate, desert moon: a white sun in golden haze", "gold", "white", 40, 20, 100,
       {255, 240, 215}, {56, 44, 30}, 180, 10, 14, 0, 1,
       {{"gold", -20, 20, 1000, 500, 2.5f}, {"red", 80, 30, 1000, 380, 0.4f}},
       {{"desert", "orange", -40, -10, 720, 210, 0, 1.2f, 0}, {"moon", nullptr, 10, 32, 780, 40, 0, 0, 0}},
       0, {"asteroid1", "asteroid2", "wreck2"}, 10},
      {"Blue giant: a burning blue star over a world of lava", "blue", "blue", 0, 22, 150,
       {175, 205, 255}, {34, 40, 66}, 200, 12, 16, 0, 1,
       {{"blue", -50, 20, 1000, 520, 1.5f}, {"violet", 60, 28, 1000, 440, 0.2f}},
       {{"lava", "orange", 35, -12, 740, 200, 0, 0.7f, 0}},
       0, {"asteroid3", "asteroid2"}, 10},
      {"Blue giant, violet giant: two colours of light", "violet", "blue", -25, 26, 130,
       {180, 200, 255}, {44, 34, 66}, 190, 11, 15, 0, 1,
       {{"ice", -100, 30, 1000, 380, 1.1f}, {"violet", 20, 18, 1000, 540, 2.7f}},
       {{"gas_violet", "violet", 35, -6, 820, 300, 0.1f, 1.6f, 0.2f}, {"moon", nullptr, -50, 8, 760, 45, 0, 0, 0}},
       0, {"wreck2", "asteroid1"}, 9},
      {"Toxic: a green star, a green giant and a world of fire", "green", "green", 15, 14, 110,
       {205, 255, 190}, {36, 58, 34}, 170, 10, 13, 4, 1,
       {{"green", -35, 26, 1000, 500, 1.9f}, {"gold", 70, 20, 1000, 380, 0.6f}},
       {{"lava", "orange", 45, 8, 720, 70, 0, 0, 0}, {"gas_teal", "teal", -30, -12, 800, 280, 0.3f, 0.2f, 0.1f}},
       0, {"asteroid1"}, 6},
      {"Toxic shallows: green haze and ice", "green", "green", -45, 18, 110,
       {200, 255, 200}, {34, 56, 40}, 180, 10, 14, 4, 1,
       {{"green", 10, 20, 1000, 540, 0.9f}, {"blue", 100, 25, 1000, 400, 2.0f}},
       {{"ice", "teal", 25, -16, 720, 190, 0, 1.1f, 0}, {"moon", nullptr, -10, 34, 800, 40, 0, 0, 0}},
       0, {"asteroid2", "asteroid3"}, 8},
      {"The void: little light, drifting wrecks", "dark", "white", 30, 12, 70,
       {235, 230, 220}, {22, 22, 28}, 220, 12, 16, 0, 1,
       {{"ice", -40, 20, 1000, 360, 1.4f}},
       {{"moon", nullptr, -20, -6, 760, 90, 0, 0.4f, 0}},
       0, {"wreck1", "wreck2"}, 12},
      {"The void, burning: a red sun and a world of lava", "dark", "orange", -20, 16, 100,
       {255, 150, 90}, {34, 20, 18}, 240, 12, 18, 0, 1,
       {{"red", 30, 22, 1000, 420, 2.3f}},
       {{"lava", "orange", 25, -10, 740, 220, 0, 0.9f, 0}},
       0, {"wreck2", "asteroid1", "wreck1"}, 14},
      {"Crimson front: a battlefield in red gas", "red", "orange", 5, 20, 130,
       {255, 165, 105}, {66, 32, 30}, 280, 13, 20, 0, 1,
       {{"red", -35, 18, 1000, 560, 0.3f}, {"violet", 60, 28, 1000, 440, 1.7f}},
       {{"lava", "orange", -30, -12, 760, 250, 0, 0.5f, 0}, {"desert", nullptr, 45, 15, 780, 60, 0, 0, 0}},
       0, {"wreck1", "wreck2", "asteroid3"}, 18},
      {"Ascent: a bright sun over every colour of gas", "violet", "white", 0, 24, 160,
       {255, 248, 235}, {50, 46, 64}, 200, 12, 16, 4, 1,
       {{"blue", -45, 22, 1000, 520, 1.0f}, {"violet", 45, 26, 1000, 500, 2.1f}, {"gold", 120, 15, 1000, 420, 0.5f}},
       {{"terra", "blue", -25, -20, 760, 260, 0, 0.8f, 0.1f}, {"gas", "orange", 70, 6, 820, 200, 0.2f, 0.3f, 0}},
       3, {"asteroid1", "asteroid2", "asteroid3"}, 10},
  };
  return levels;
}

}  // namespace

// Writes one level's skybox text. Levels count from 1; 0 or anything past the last level returns
// an empty string.
std::string MakeSkyFile(int level) {
  const std::vector<SkyLevel>& levels = Levels();
  if (level < 1 || level > static_cast<int>(levels.size())) return std::string();
  const SkyLevel& s = levels[static_cast<size_t>(level - 1)];
  auto v3 = [](const D3DXVECTOR3& p) { return Number(p.x) + " " + Number(p.y) + " " + Number(p.z); };
  auto rgb = [](const Colour& c) { return Number(c.r) + " " + Number(c.g) + " " + Number(c.b); };
  std::string t = "// Sky of level " + std::to_string(level) + ". " + s.title + ".\n";
  t += "// Lines in order: scale; sky model; sun; sun position; sun size; sun colour and ambient\n"
       "// colour (0-255); rock count and speed of the rock field; drifter speed; cloud speed;\n"
       "// tumbling (0 off). Then backdrops (name, position, size, spin), scenery, clouds and\n"
       "// drifters (name, position, size, spin, z-rotation, y-rotation), each after its count.\n";
  t += "scale 1\n";
  t += std::string("sky sky_") + s.sky + ".adf\n";
  t += std::string("sun sun_") + s.sun + ".adf\n";
  // The sun sits 900 away: level 1 (azimuth 25°, elevation 18°) gives about -776 -362 278.
  t += "sun_position " + v3(Around(s.sunAzimuth, s.sunElevation, 900.0f)) + "\n";
  t += "sun_size " + Number(s.sunSize) + "\n";
  t += "sun_colour " + rgb(s.sunColour) + "\n";
  t += "ambient " + rgb(s.ambient) + "\n";
  t += "rock_count " + std::to_string(s.debrisCount) + "\n";
  t += "rock_speed " + Number(s.debrisSpeed) + "\n";
  t += "drifter_speed " + Number(s.drifterSpeed) + "\n";
  t += "cloud_speed " + Number(s.cloudSpeed) + "\n";
  t += "tumbling " + std::to_string(s.tumbling) + "\n";

  // Backdrops: the nebulae, then the atmospheres of the planets.
  size_t backdrops = s.nebulae.size();
  for (const SkyPlanet& p : s.planets) backdrops += p.atmosphere ? 1 : 0;
  t += "backdrops " + std::to_string(backdrops) + "\n";
  for (const SkyNebula& n : s.nebulae) {
    t += std::string("backdrop nebula_") + n.colour + ".adf\n";
    t += "position " + v3(Around(n.azimuth, n.elevation, n.distance)) + "\n";
    t += "size " + Number(n.size) + "\nspin " + Number(n.spin) + "\n";
  }
  // Planet azimuths count from the point opposite the sun: level 1's terra world at -15 sits at 25
  // + 180 - 15 = 190°. The atmosphere shares the same position.
  auto planetAt = [&](const SkyPlanet& p) { return Around(s.sunAzimuth + 180.0f + p.azimuth, p.elevation, p.distance); };
  for (const SkyPlanet& p : s.planets) {
    if (!p.atmosphere) continue;
    t += std::string("backdrop atmo_") + p.atmosphere + ".adf\n";
    t += "position " + v3(planetAt(p)) + "\n";
    // 1.25 times the planet's size puts the atmosphere texture's ring, at 0.8 of its half-size, on
    // the planet's rim.
    t += "size " + Number(p.radius * 1.25f) + "\nspin 0\n";
  }
  t += "scenery " + std::to_string(s.planets.size()) + "\n";
  for (const SkyPlanet& p : s.planets) {
    t += std::string("object planet_") + p.kind + ".adf\n";
    t += "position " + v3(planetAt(p)) + "\n";
    t += "size " + Number(p.radius) + "\nspin " + Number(p.spin) + "\n";
    t += "z_rotation " + Number(p.zRotation) + "\ny_rotation " + Number(p.yRotation) + "\n";
  }
  // Cloud layers spread through the drift box, most of them below.
  Lcg lcg{static_cast<uint32_t>(level) * 7919u};
  t += "clouds " + std::to_string(s.clouds) + "\n";
  for (int i = 0; i < s.clouds; ++i) {
    const float angle = lcg.Range(0.0f, kTwoPi);
    const float out = lcg.Range(60.0f, 170.0f);
    // Only the last layer goes above, 80..160 up; the others sit 70..190 below.
    const float z = i == s.clouds - 1 ? lcg.Range(80.0f, 160.0f) : -lcg.Range(70.0f, 190.0f);
    // (level + i) % 3 cycles through the three cloud files: level 1 uses sky_cloud2, then 3, then
    // 1.
    t += "cloud sky_cloud" + std::to_string(1 + (level + i) % 3) + ".txt\n";
    t += "position " + v3(D3DXVECTOR3(std::cos(angle) * out, std::sin(angle) * out, z)) + "\n";
    t += "size " + Number(lcg.Range(0.7f, 1.0f)) + "\nspin " + Number(lcg.Range(0.0f, kTwoPi)) + "\n";
    t += "z_rotation 0\ny_rotation 0\n";
  }
  t += "drifters " + std::to_string(s.drifterCount) + "\n";
  for (int i = 0; i < s.drifterCount; ++i) {
    // Names are used in turn: three names and 14 drifters give 1, 2, 3, 1, 2, 3 and so on.
    const char* name = s.drifters[static_cast<size_t>(i) % s.drifters.size()];
    // A drifter that lands within 60 of the centre in both x and y is pushed 120 further out along
    // x, so x = -30 becomes -150; z is not checked.
    D3DXVECTOR3 p(lcg.Range(-560.0f, 560.0f), lcg.Range(-560.0f, 560.0f), lcg.Range(-290.0f, 290.0f));
    // Keep clear of the player's ship at the centre.
    if (std::fabs(p.x) < 60.0f && std::fabs(p.y) < 60.0f) p.x += p.x < 0.0f ? -120.0f : 120.0f;
    // Names starting with 'w' (wreck1, wreck2) take sizes 5..11; the rocks take 3..14.
    const bool wreck = name[0] == 'w';
    t += std::string("drifter ") + name + ".adf\n";
    t += "position " + v3(p) + "\n";
    t += "size " + Number(wreck ? lcg.Range(5.0f, 11.0f) : lcg.Range(3.0f, 14.0f)) + "\n";
    t += "spin " + Number(lcg.Range(0.0f, kTwoPi)) + "\n";
    t += "z_rotation " + Number(lcg.Range(0.0f, kTwoPi)) + "\ny_rotation " + Number(lcg.Range(-1.5f, 1.5f)) + "\n";
  }
  return t;
}

// Searches the table by name and draws the texture on the spot; an unknown name gives an empty
// vector.
std::vector<uint8_t> MakeSkyTexture(const std::string& name) {
  for (const NamedTexture& texture : Textures())
    if (name == texture.name) return texture.make();
  return {};
}

bool GenerateSkyData(CHDataBuild& build, std::string* error) {
  // The origin tag passed with every Add.
  const std::string origin = "sky generator";
  // The textures are independent of one another: they are drawn side by side.
  std::vector<std::future<std::vector<uint8_t>>> pictures;
  // One thread per texture, 31 in all, started at once.
  for (const NamedTexture& texture : Textures()) pictures.push_back(std::async(std::launch::async, texture.make));
  // get waits for each texture in table order. On an early return the remaining futures are
  // destroyed, and a std::async future's destructor waits for its thread, so the function returns
  // only after every drawing has finished.
  for (size_t i = 0; i < pictures.size(); ++i)
    if (!build.Add(std::string("textures/") + Textures()[i].name, pictures[i].get(), origin, error)) return false;
  for (const NamedMesh& mesh : Meshes()) {
    std::vector<uint8_t> bytes;
    // Meshes are built one after another on this thread.
    if (!BuildMeshFile(mesh.make(), &bytes, error)) return false;
    if (!build.Add(std::string("objects/") + mesh.name, std::move(bytes), origin, error)) return false;
  }
  for (const Definition& d : Definitions()) {
    const std::string text = DefinitionText(d);
    if (!build.Add("objects/" + d.name, std::vector<uint8_t>(text.begin(), text.end()), origin, error)) return false;
  }
  for (int i = 1; i <= 3; ++i) {
    // Seeds 5031, 5062 and 5093, with 7, 8 and 9 anchors and 105, 120 and 135 puffs.
    const std::string text = CloudText(5000u + static_cast<uint32_t>(i) * 31u, 6 + i, 90 + 15 * i, error);
    if (text.empty()) return false;
    if (!build.Add("Clouds/sky_cloud" + std::to_string(i) + ".txt", std::vector<uint8_t>(text.begin(), text.end()),
                   origin, error))
      return false;
  }
  // One skybox file per entry of Levels, numbered from 1.
  for (int level = 1; level <= static_cast<int>(Levels().size()); ++level) {
    const std::string text = MakeSkyFile(level);
    if (!build.Add("skybox/skybox" + std::to_string(level) + ".txt", std::vector<uint8_t>(text.begin(), text.end()),
                   origin, error))
      return false;
  }
  return true;
}
