/*
 * Draws one space scene into a 512 × 512 float buffer, in order: nebula, stars, banded planet and
 * moon, all within the top 384 rows. It then packs the buffer as an uncompressed 24-bit TGA. The
 * noise seeds and the star generator's seed are constants, so each build draws the same scene.
 * GenerateLoadingPicture stores the bytes as textures/level.tga.
 */
#include "tools/HLoadingPicture.h"
#include "tools/HNoise.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSize = 512;
// 384 rows, the 4:3 band of the square.
constexpr int kPictureHeight = kSize * 3 / 4;  // the band the loading screen shows

struct Colour {
  float r, g, b;
};

// A small deterministic generator, so every build makes the same picture.
struct Random {
  // Same linear congruential step as the other generators: 24-bit results, and Unit maps 16 bits
  // to 0..1.
  uint32_t state;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  float Unit() { return static_cast<float>(Next() & 0xFFFF) / 65535.0f; }
};





}  // namespace

std::vector<uint8_t> MakeLoadingPicture() {
  // Rows from 384 down are never drawn and stay black.
  std::vector<Colour> image(static_cast<size_t>(kSize) * kSize, Colour{0.0f, 0.0f, 0.0f});

  // Deep space: a dark gradient with a violet and teal nebula.
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kSize; ++x) {
      float fx = static_cast<float>(x) / kSize, fy = static_cast<float>(y) / kPictureHeight;
      Colour c{0.01f + 0.02f * fy, 0.012f + 0.015f * fy, 0.04f + 0.05f * (1.0f - fy)};
      float cloud = HFractal(fx * 4.0f, fy * 3.0f, 11u, 5);
      // A Gaussian band around the slanted line fy = 0.35 + 0.25 fx, width 0.22.
      float band = std::exp(-std::pow((fy - 0.35f - 0.25f * fx) / 0.22f, 2.0f));
      float density = HClamp01((cloud - 0.35f) * 2.2f) * band;
      c.r += density * 0.30f;
      c.g += density * 0.08f;
      c.b += density * 0.38f;
      // The teal layer uses its own noise and seed but the same band, so both tints stay within
      // the same diagonal.
      float teal = HClamp01((HFractal(fx * 6.0f + 3.0f, fy * 5.0f, 23u, 5) - 0.45f) * 2.5f) * band;
      c.g += teal * 0.16f;
      c.b += teal * 0.14f;
      image[static_cast<size_t>(y) * kSize + x] = c;
    }

  // Stars of a few sizes and tints.
  Random random{20061u};
  // 900 stars; each takes two Next and four Unit draws in a fixed order.
  for (int i = 0; i < 900; ++i) {
    int x = static_cast<int>(random.Next() % kSize), y = static_cast<int>(random.Next() % kPictureHeight);
    float brightness = 0.25f + 0.75f * random.Unit() * random.Unit();
    float tint = random.Unit();
    Colour star{brightness * (0.85f + 0.15f * tint), brightness * 0.9f, brightness * (1.0f - 0.2f * tint + 0.1f)};
    // About 4 % of stars are big.
    bool big = random.Unit() > 0.96f;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        int px = x + dx, py = y + dy;
        if (px < 0 || px >= kSize || py < 0 || py >= kPictureHeight) continue;
        // The centre always gets weight 1; big stars add 0.45 on the four direct neighbours and
        // 0.15 on the diagonals; other stars add nothing around them.
        float weight = (dx == 0 && dy == 0) ? 1.0f : (big ? ((dx == 0 || dy == 0) ? 0.45f : 0.15f) : 0.0f);
        Colour& p = image[static_cast<size_t>(py) * kSize + px];
        p.r += star.r * weight;
        p.g += star.g * weight;
        p.b += star.b * weight;
      }
  }

  // A banded planet lit from the upper left, with a thin atmosphere.
  const float cx = 340.0f, cy = 262.0f, radius = 150.0f;
  const float lx = -0.62f, ly = -0.48f, lz = 0.62f;
  // Covers the whole band, because outside the disc the pass still adds the atmosphere glow.
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kSize; ++x) {
      float dx = (static_cast<float>(x) + 0.5f - cx) / radius, dy = (static_cast<float>(y) + 0.5f - cy) / radius;
      float d2 = dx * dx + dy * dy;
      Colour& p = image[static_cast<size_t>(y) * kSize + x];
      if (d2 < 1.0f) {
        float nz = std::sqrt(1.0f - d2);
        float light = HClamp01(dx * lx + dy * ly + nz * lz);
        float latitude = dy + 0.15f * dx;
        float swirl = HFractal(dx * 3.0f + 10.0f, latitude * 9.0f, 37u, 5);
        float bands = 0.5f + 0.5f * std::sin(latitude * 14.0f + swirl * 4.0f);
        Colour surface{0.55f + 0.30f * bands, 0.38f + 0.22f * bands, 0.26f + 0.12f * bands};
        // A storm spot at (-0.25, 0.28) radii with a width of √0.006 ≈ 0.077 radii, about 12
        // pixels.
        float storm = std::exp(-((dx + 0.25f) * (dx + 0.25f) + (dy - 0.28f) * (dy - 0.28f)) / 0.006f);
        surface.r += storm * 0.25f;
        surface.g += storm * 0.05f;
        float shade = 0.04f + 0.96f * std::pow(light, 0.9f);
        float limb = 0.75f + 0.25f * nz;
        // Disc pixels are replaced outright, with no edge blending.
        p = Colour{surface.r * shade * limb, surface.g * shade * limb, surface.b * shade * limb};
        float rim = std::pow(1.0f - nz, 3.0f) * light;
        p.g += rim * 0.25f;
        p.b += rim * 0.45f;
      } else {
        float d = std::sqrt(d2);
        // The glow falls as exp(-28 (d - 1)): about 0.06 at 1.1 radii.
        float glow = std::exp(-(d - 1.0f) * 28.0f);
        float lit = HClamp01((dx * lx + dy * ly) / d * 0.8f + 0.35f);
        p.r += glow * lit * 0.10f;
        p.g += glow * lit * 0.30f;
        p.b += glow * lit * 0.60f;
      }
    }

  // A distant moon.
  const float mx = 96.0f, my = 92.0f, moonRadius = 22.0f;
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kSize; ++x) {
      float dx = (static_cast<float>(x) + 0.5f - mx) / moonRadius, dy = (static_cast<float>(y) + 0.5f - my) / moonRadius;
      float d2 = dx * dx + dy * dy;
      // The moon is drawn after the planet and replaces its pixels; it shares the planet's light
      // direction.
      if (d2 >= 1.0f) continue;
      float nz = std::sqrt(1.0f - d2);
      float light = HClamp01(dx * lx + dy * ly + nz * lz);
      float crater = 0.8f + 0.2f * HFractal(dx * 4.0f + 50.0f, dy * 4.0f, 53u, 5);
      float v = (0.05f + 0.9f * light) * crater;
      image[static_cast<size_t>(y) * kSize + x] = Colour{v * 0.78f, v * 0.80f, v * 0.86f};
    }

  // The file: an 18-byte header, then blue, green, red per pixel, top row
  // first. The bottom quarter stays black.
  std::vector<uint8_t> bytes(18, 0);
  bytes[2] = 2;  // uncompressed true colour
  bytes[12] = kSize & 0xFF;
  bytes[13] = kSize >> 8;
  bytes[14] = kSize & 0xFF;
  bytes[15] = kSize >> 8;
  bytes[16] = 24;
  bytes[17] = 0x20;  // top-left origin
  // The pixels are written row by row, including the black lower quarter, clamped and rounded to
  // bytes.
  bytes.reserve(bytes.size() + image.size() * 3);
  auto toByte = [](float v) { return static_cast<uint8_t>(HClamp01(v) * 255.0f + 0.5f); };
  for (const Colour& c : image) {
    bytes.push_back(toByte(c.b));
    bytes.push_back(toByte(c.g));
    bytes.push_back(toByte(c.r));
  }
  return bytes;
}

bool GenerateLoadingPicture(CHDataBuild& build, std::string* error) {
  return build.Add("textures/level.tga", MakeLoadingPicture(), "loading picture generator", error);
}
