/*
 * Draws the lens-flare and menu textures as TGA pictures from per-pixel functions and serves them
 * by name. Tga passes each function integer pixel coordinates, and most pictures are white with a
 * shaped alpha. kPictures ties each texture name to its function. MakeInterfaceTexture and
 * GenerateInterfaceTextures both walk that table, so a new entry there reaches both.
 */
#include "tools/HInterfaceTextures.h"

#include "tools/HTgaWriter.h"
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

struct Rgba {
  float r, g, b, a;
};

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// An uncompressed 32-bit TGA, top row first, from a pixel function.
std::vector<uint8_t> Tga(int w, int h, const std::function<Rgba(int, int)>& pixel) {
  return EncodeTga32(w, h, [&](int x, int y) {
    const Rgba c = pixel(x, y);
    return HTexel{c.r, c.g, c.b, c.a};
  });
}

// Distance of a pixel centre from the middle of an n × n picture, 0 .. ~1.4.
float Radius(int x, int y, int n) {
  // Maps a pixel centre to -1..1 on each axis: in a 128-pixel picture pixel 0 gives -0.992, and
  // the corners reach a radius of about 1.4.
  const float fx = (static_cast<float>(x) + 0.5f) / static_cast<float>(n) * 2.0f - 1.0f;
  const float fy = (static_cast<float>(y) + 0.5f) / static_cast<float>(n) * 2.0f - 1.0f;
  return std::sqrt(fx * fx + fy * fy);
}

Rgba White(float alpha) { return Rgba{1.0f, 1.0f, 1.0f, alpha}; }

std::vector<uint8_t> Glow() {
  return Tga(128, 128, [](int x, int y) {
    const float r = Radius(x, y, 128);
    // A Gaussian: at the centre 1.1 - 0.02 clamps to 1, and by r = 0.8 it is about 0.004; the
    // -0.02 lets the outer area reach exactly 0.
    return White(Clamp01(std::exp(-r * r * 6.0f) * 1.1f - 0.02f));
  });
}

std::vector<uint8_t> Ring() {
  return Tga(128, 128, [](int x, int y) {
    const float r = Radius(x, y, 128);
    // d is the distance from radius 0.8 in units of 0.08, which gives a thin bright ring over a
    // faint central glow of at most 0.1.
    const float d = (r - 0.8f) / 0.08f;
    return White(Clamp01(std::exp(-d * d) * 0.9f + std::exp(-r * r * 8.0f) * 0.1f));
  });
}

std::vector<uint8_t> Hexagon() {
  return Tga(128, 128, [](int x, int y) {
    const float fx = std::fabs((static_cast<float>(x) + 0.5f) / 64.0f - 1.0f);
    const float fy = std::fabs((static_cast<float>(y) + 0.5f) / 64.0f - 1.0f);
    // Distance to a hexagon's edge: the largest of three projections.
    const float d = std::max(fy, fx * 0.8660254f + fy * 0.5f);
    // Fades out across 1/24 inside d = 0.85; alpha rises from 0.35 at the centre toward the rim.
    const float edge = Clamp01((0.85f - d) * 24.0f);
    return White(edge * (0.35f + 0.25f * d));
  });
}

std::vector<uint8_t> Disc() {
  return Tga(128, 128, [](int x, int y) {
    const float r = Radius(x, y, 128);
    // Alpha is a full 0.45 out to r = 0.8375 and falls to clear by r = 0.9.
    return White(Clamp01((0.9f - r) * 16.0f) * 0.45f);
  });
}

// A dark translucent panel with a light two-pixel frame.
std::vector<uint8_t> Panel() {
  return Tga(128, 128, [](int x, int y) {
    const int edge = std::min(std::min(x, y), std::min(127 - x, 127 - y));
    if (edge < 2) return Rgba{0.55f, 0.75f, 1.0f, 1.0f};
    // Shade runs from 0.10 on the top row to 0.20 on the bottom; blue is lifted 1.4 times.
    const float shade = 0.10f + 0.10f * static_cast<float>(y) / 127.0f;
    return Rgba{shade * 0.6f, shade * 0.8f, shade * 1.4f, 0.8f};
  });
}

// Three 256 × 40 pictures: normal (blue-grey), lit (bright cyan), pressed
// (dark, with the frame inset); rows 120-127 are clear.
std::vector<uint8_t> Button() {
  return Tga(256, 128, [](int x, int y) {
    // Each state takes 40 rows; for example y = 85 falls in state 2 at local row 5.
    const int state = y / 40;
    if (state > 2) return Rgba{0.0f, 0.0f, 0.0f, 0.0f};
    const int ly = y % 40;
    const int edge = std::min(std::min(x, ly), std::min(255 - x, 39 - ly));
    const Rgba frame[3] = {{0.6f, 0.7f, 0.8f, 1.0f}, {0.7f, 1.0f, 1.0f, 1.0f}, {0.3f, 0.4f, 0.5f, 1.0f}};
    const Rgba fill[3] = {{0.15f, 0.22f, 0.35f, 1.0f}, {0.2f, 0.55f, 0.7f, 1.0f}, {0.05f, 0.1f, 0.18f, 1.0f}};
    if (edge < 3) return frame[state];
    const float t = static_cast<float>(ly) / 39.0f;
    // The pressed fill brightens toward the bottom, the other two toward the top.
    const float lift = state == 2 ? t * 0.1f : (1.0f - t) * 0.15f;
    Rgba c = fill[state];
    return Rgba{c.r + lift, c.g + lift, c.b + lift, 1.0f};
  });
}

// A white arrow with a black rim pointing to the top-left corner.
std::vector<uint8_t> Cursor() {
  return Tga(32, 32, [](int x, int y) {
    // Integer division sets the slope: row 8 fills columns 0..6. Below row 14 the right limit
    // pulls in three columns per row, reaching 4 at row 19.
    const bool inside = y < 20 && x <= y / 2 + y / 4 && x <= 19 - (y - 14) * (y > 14 ? 3 : 0);
    // The rim reaches one column and two rows past the fill; column 0 and rows 0..1 of the fill
    // are also drawn black.
    const bool rim = y < 22 && x <= y / 2 + y / 4 + 1;
    if (inside && x > 0 && y > 1) return Rgba{1.0f, 1.0f, 1.0f, 1.0f};
    if (inside || rim) return Rgba{0.0f, 0.0f, 0.0f, 1.0f};
    return Rgba{0.0f, 0.0f, 0.0f, 0.0f};
  });
}

struct Picture {
  const char* name;
  std::vector<uint8_t> (*make)();
};

const Picture kPictures[] = {{"flare_glow.tga", Glow},  {"flare_ring.tga", Ring},   {"flare_hex.tga", Hexagon},
                             {"flare_disc.tga", Disc},  {"ui_panel.tga", Panel},    {"ui_button.tga", Button},
                             {"ui_cursor.tga", Cursor}};

}  // namespace

std::vector<uint8_t> MakeInterfaceTexture(const std::string& name) {
  for (const Picture& p : kPictures)
    if (name == p.name) return p.make();
  return {};
}

bool GenerateInterfaceTextures(CHDataBuild& build, std::string* error) {
  for (const Picture& p : kPictures)
    if (!build.Add(std::string("textures/") + p.name, p.make(), "interface texture generator", error)) return false;
  return true;
}
