#include "tools/HEffectTextures.h"

#include "tools/HTgaWriter.h"
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

struct Pixel {
  float r, g, b, a;  // 0..1
};


// An uncompressed 32-bit TGA with a top-left origin; `shade` gives the pixel
// at (x, y), y counted from the top.
std::vector<uint8_t> MakeTga(int width, int height, const std::function<Pixel(int, int)>& shade) {
  return EncodeTga32(width, height, [&](int x, int y) {
    const Pixel c = shade(x, y);
    return HTexel{c.r, c.g, c.b, c.a};
  });
}

// A soft round falloff: 1 at the centre, 0 at radius 1 and beyond.
float Falloff(float distance) {
  const float t = std::clamp(1.0f - distance, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace

std::vector<uint8_t> MakeParticleAtlas() {
  constexpr int kCell = 64, kCells = 4;
  // One tint per row (particle type): fire, smoke, spark, plasma.
  static const Pixel kTint[kCells] = {
      {1.0f, 0.75f, 0.35f, 1.0f}, {0.7f, 0.7f, 0.72f, 1.0f}, {1.0f, 0.95f, 0.6f, 1.0f}, {0.45f, 0.7f, 1.0f, 1.0f}};
  return MakeTga(kCell * kCells, kCell * kCells, [](int x, int y) {
    const int column = x / kCell, row = y / kCell;
    const float cx = (static_cast<float>(x % kCell) + 0.5f) / kCell * 2.0f - 1.0f;
    const float cy = (static_cast<float>(y % kCell) + 0.5f) / kCell * 2.0f - 1.0f;
    // Later frames are wider, dimmer puffs with a ragged rim.
    const float angle = std::atan2(cy, cx);
    const float rim = 1.0f + 0.08f * std::sin(angle * static_cast<float>(5 + column * 2) + static_cast<float>(row));
    const float radius = (0.5f + 0.12f * static_cast<float>(column)) * rim;
    const float d = std::sqrt(cx * cx + cy * cy) / radius;
    const float core = Falloff(d * 1.8f);
    const float body = Falloff(d) * (1.0f - 0.18f * static_cast<float>(column));
    const Pixel& t = kTint[row];
    return Pixel{t.r * (0.75f + 0.25f * core) + core * 0.25f, t.g * (0.75f + 0.25f * core) + core * 0.25f,
                 t.b * (0.75f + 0.25f * core) + core * 0.25f, body};
  });
}

std::vector<uint8_t> MakeGlowSprite() {
  constexpr int kSize = 128;
  return MakeTga(kSize, kSize, [](int x, int y) {
    const float cx = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
    const float cy = (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f;
    const float d = std::sqrt(cx * cx + cy * cy);
    const float halo = Falloff(d);
    const float core = Falloff(d * 3.0f);
    // A white core in a pale blue halo.
    return Pixel{0.6f + 0.4f * core, 0.75f + 0.25f * core, 1.0f, halo * 0.85f + core * 0.15f};
  });
}

std::vector<uint8_t> MakeBeamBand() {
  constexpr int kWidth = 64, kHeight = 16;
  return MakeTga(kWidth, kHeight, [](int x, int /*y*/) {
    const float across = std::fabs((static_cast<float>(x) + 0.5f) / kWidth * 2.0f - 1.0f);
    const float core = Falloff(across * 3.0f);
    const float edge = Falloff(across);
    return Pixel{0.5f + 0.5f * core, 0.8f + 0.2f * core, 1.0f, std::min(1.0f, edge * 0.8f + core)};
  });
}

bool GenerateEffectTextures(CHDataBuild& build, std::string* error) {
  return build.Add("textures/particle_atlas.tga", MakeParticleAtlas(), "effect texture generator", error) &&
         build.Add("textures/sprite_glow.tga", MakeGlowSprite(), "effect texture generator", error) &&
         build.Add("textures/beam_band.tga", MakeBeamBand(), "effect texture generator", error);
}
