/*
 * Draws the menu textures, the level backdrops and the help pages on an RGBA float Canvas, then
 * encodes them as TGA or, for help pages, as PNG through libpng's simplified write API. Canvas
 * supplies the clipped primitives (blend, add, glow, disc, line, chamfered plate, polygon, box
 * shrink) that every picture is built from. LevelScene derives all of a level's colours and layout
 * from the level number, so each level differs yet repeats between builds. Help pages pair a
 * drawing callback from kPages with text set by Writer through the font service.
 * GenerateMenuPictures adds the menu textures, then 20 level pairs, then 9 help pages, stopping at
 * the first failure.
 */
#include "tools/HMenuPictures.h"
#include "tools/HNoise.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include "platform/HFontService.h"
#include "platform/ft/HFTFontService.h"

namespace {

constexpr float kPi = 3.14159265f;

// Linear interpolation: t = 0 gives a, t = 1 gives b.
float Mix(float a, float b, float t) { return a + (b - a) * t; }

struct Rgb {
  float r = 0, g = 0, b = 0;
};
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
Rgb Lerp(Rgb a, Rgb b, float t) { return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)}; }

// A colour from hue (0..1), saturation and value.
Rgb Hsv(float h, float s, float v) {
  // Wraps the hue into 0..1, so callers may pass hue + 0.5 beyond 1.
  h = h - std::floor(h);
  const float k[3] = {5.0f, 3.0f, 1.0f};
  float c[3];
  for (int i = 0; i < 3; ++i) {
    const float t = std::fmod(k[i] + h * 6.0f, 6.0f);
    // Per channel, v - v·s·clamp(min(t, 4 - t)). For h = 0, t is 5, 3, 1, so red keeps v while
    // green and blue fall to v(1 - s).
    c[i] = v - v * s * std::max(0.0f, std::min(std::min(t, 4.0f - t), 1.0f));
  }
  return {c[0], c[1], c[2]};
}

// A small deterministic generator, so every build makes the same pictures.
struct Random {
  uint32_t state;
  // The seed is scrambled by a multiplier, so neighbouring seeds such as consecutive levels start
  // far apart.
  explicit Random(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  float Unit() { return static_cast<float>(Next() & 0xFFFF) / 65535.0f; }
  // Uniform value between a and b, from one Unit draw.
  float Range(float a, float b) { return a + (b - a) * Unit(); }
};



float Fbm(float x, float y, uint32_t seed, int octaves) {
  float sum = 0.0f, amp = 0.5f, norm = 0.0f;
  for (int i = 0; i < octaves; ++i) {
    sum += HValueNoise(x, y, seed + static_cast<uint32_t>(i) * 101u) * amp;
    norm += amp;
    x = x * 2.03f + 17.1f;
    y = y * 2.03f + 5.7f;
    amp *= 0.5f;
  }
  return sum / norm;
}

// An RGBA picture of floats, top row first.
class Canvas {
 public:
  // Starts as transparent black: all four channels are 0.
  Canvas(int w, int h) : m_W(w), m_H(h), m_Px(static_cast<size_t>(w) * h * 4, 0.0f) {}
  int W() const { return m_W; }
  int H() const { return m_H; }
  // No bounds check, unlike Set, Blend and Add.
  float* At(int x, int y) { return &m_Px[(static_cast<size_t>(y) * m_W + x) * 4]; }
  const float* At(int x, int y) const { return &m_Px[(static_cast<size_t>(y) * m_W + x) * 4]; }

  // Replaces colour and alpha without blending; pixels outside the canvas are ignored.
  void Set(int x, int y, Rgb c, float a = 1.0f) {
    if (x < 0 || y < 0 || x >= m_W || y >= m_H) return;
    float* p = At(x, y);
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = a;
  }
  // Paints c over the pixel with coverage a.
  void Blend(int x, int y, Rgb c, float a) {
    if (x < 0 || y < 0 || x >= m_W || y >= m_H || a <= 0.0f) return;
    a = HClamp01(a);
    float* p = At(x, y);
    // Straight-alpha "over": the new alpha is a + old alpha × (1 - a). Over a transparent pixel
    // the result is exactly c with alpha a; over an opaque one it is c·a + old·(1 - a).
    const float outA = a + p[3] * (1.0f - a);
    // Guards the division when both coverages are zero.
    if (outA <= 0.0f) return;
    p[0] = (c.r * a + p[0] * p[3] * (1.0f - a)) / outA;
    p[1] = (c.g * a + p[1] * p[3] * (1.0f - a)) / outA;
    p[2] = (c.b * a + p[2] * p[3] * (1.0f - a)) / outA;
    p[3] = outA;
  }
  // Adds light to the pixel (glows, stars).
  void Add(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= m_W || y >= m_H) return;
    float* p = At(x, y);
    p[0] += c.r;
    p[1] += c.g;
    p[2] += c.b;
  }
  // Visits every pixel row by row and hands the callback a pointer to its four floats.
  void Fill(const std::function<void(int, int, float*)>& f) {
    for (int y = 0; y < m_H; ++y)
      for (int x = 0; x < m_W; ++x) f(x, y, At(x, y));
  }
  // A soft round glow of radius r around (cx, cy).
  void Glow(float cx, float cy, float r, Rgb c) {
    // Clipped to 3 r, where the Gaussian exp(-(d/r)^2) has fallen to about 0.0001.
    const int x0 = static_cast<int>(cx - r * 3), x1 = static_cast<int>(cx + r * 3);
    const int y0 = static_cast<int>(cy - r * 3), y1 = static_cast<int>(cy + r * 3);
    for (int y = std::max(0, y0); y <= std::min(m_H - 1, y1); ++y)
      for (int x = std::max(0, x0); x <= std::min(m_W - 1, x1); ++x) {
        const float dx = (static_cast<float>(x) - cx) / r, dy = (static_cast<float>(y) - cy) / r;
        Add(x, y, c * std::exp(-(dx * dx + dy * dy)));
      }
  }
  // A filled disc with an anti-aliased edge.
  void Disc(float cx, float cy, float r, Rgb c, float alpha = 1.0f) {
    // A 2-pixel margin catches the anti-aliased fringe.
    for (int y = std::max(0, static_cast<int>(cy - r - 2)); y <= std::min(m_H - 1, static_cast<int>(cy + r + 2)); ++y)
      for (int x = std::max(0, static_cast<int>(cx - r - 2)); x <= std::min(m_W - 1, static_cast<int>(cx + r + 2));
           ++x) {
        const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
        // Coverage is r - d + 0.5, so a pixel whose centre lies exactly on the radius gets 0.5.
        Blend(x, y, c, HClamp01(r - d + 0.5f) * alpha);
      }
  }
  // A line of width w with round ends, anti-aliased.
  void Line(float ax, float ay, float bx, float by, float w, Rgb c, float alpha = 1.0f) {
    const int x0 = static_cast<int>(std::min(ax, bx) - w - 2), x1 = static_cast<int>(std::max(ax, bx) + w + 2);
    const int y0 = static_cast<int>(std::min(ay, by) - w - 2), y1 = static_cast<int>(std::max(ay, by) + w + 2);
    // len2 is floored so a zero-length segment draws a round dot instead of dividing by zero.
    const float vx = bx - ax, vy = by - ay, len2 = std::max(vx * vx + vy * vy, 1e-6f);
    for (int y = std::max(0, y0); y <= std::min(m_H - 1, y1); ++y)
      for (int x = std::max(0, x0); x <= std::min(m_W - 1, x1); ++x) {
        const float px = static_cast<float>(x) + 0.5f - ax, py = static_cast<float>(y) + 0.5f - ay;
        // Projects the pixel onto the segment and clamps to its ends, which gives the round caps.
        const float t = HClamp01((px * vx + py * vy) / len2);
        const float d = std::hypot(px - vx * t, py - vy * t);
        // Full coverage within half the width, fading over one pixel.
        Blend(x, y, c, HClamp01(w * 0.5f - d + 0.5f) * alpha);
      }
  }
  // A rectangle with cut corners (`cut` pixels), filled by a colour function
  // of the position inside it (0..1 both ways) and framed by `frame`.
  void Plate(int x, int y, int w, int h, int cut, float border, Rgb frame,
             const std::function<Rgb(float, float)>& fill, float alpha = 1.0f) {
    // For each pixel, d is the distance inside the outline: the smaller of its distances to the
    // nearest vertical and horizontal sides and to the 45° chamfer line fx + fy = cut (scaled by
    // 1/√2).
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        // Distance to the outline of the chamfered rectangle.
        const float fx = std::min(static_cast<float>(i) + 0.5f, static_cast<float>(w - i) - 0.5f);
        const float fy = std::min(static_cast<float>(j) + 0.5f, static_cast<float>(h - j) - 0.5f);
        const float corner = (fx + fy - static_cast<float>(cut)) * 0.70710678f;
        const float d = std::min(std::min(fx, fy), corner);
        // Pixels on or outside the outline are skipped; with cut 12, the corner pixel (0, 0) gives
        // corner = (1 - 12) × 0.707 < 0.
        if (d <= 0.0f) continue;
        const float cover = HClamp01(d);
        // u and v run from 0 up to (w - 1)/w and (h - 1)/h, measured from each pixel's top-left
        // index.
        const Rgb inner = fill(static_cast<float>(i) / static_cast<float>(w), static_cast<float>(j) / static_cast<float>(h));
        // The frame colour is full in the outer border pixels and fades into the fill over the
        // next half pixel.
        const float edge = HClamp01(border + 0.5f - d);
        Blend(x + i, y + j, Lerp(inner, frame, edge), cover * alpha);
      }
  }

  // A filled polygon, its edge smoothed by 4 x 4 samples per pixel.
  void Polygon(const std::vector<std::pair<float, float>>& pts, Rgb c, float alpha = 1.0f) {
    // The bounding box limits the pixel loop.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (auto [x, y] : pts) {
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
    // Even-odd crossing test; the half-open comparison on y counts a shared vertex once and skips
    // horizontal edges, so the division never meets yi == yj.
    auto inside = [&](float x, float y) {
      bool in = false;
      // j trails i and starts at the last vertex, which closes the polygon.
      for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const auto [xi, yi] = pts[i];
        const auto [xj, yj] = pts[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
      }
      return in;
    };
    for (int y = std::max(0, static_cast<int>(y0)); y <= std::min(m_H - 1, static_cast<int>(y1)); ++y)
      for (int x = std::max(0, static_cast<int>(x0)); x <= std::min(m_W - 1, static_cast<int>(x1)); ++x) {
        int hits = 0;
        for (int j = 0; j < 4; ++j)
          for (int i = 0; i < 4; ++i)
            hits += inside(static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / 4.0f,
                           static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / 4.0f);
        // Coverage in steps of 1/16 from the 4 × 4 samples.
        Blend(x, y, c, static_cast<float>(hits) / 16.0f * alpha);
      }
  }

  // A box filter down to w x h.
  Canvas Shrink(int w, int h) const {
    // The factor is the integer quotient of the sizes, so the target should divide the source
    // evenly; 512 to 256 averages 2 × 2 blocks.
    Canvas out(w, h);
    const int fx = m_W / w, fy = m_H / h;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float sum[4] = {0, 0, 0, 0};
        for (int j = 0; j < fy; ++j)
          for (int i = 0; i < fx; ++i) {
            const float* p = At(x * fx + i, y * fy + j);
            for (int k = 0; k < 4; ++k) sum[k] += p[k];
          }
        float* q = out.At(x, y);
        // All four channels are averaged, alpha included.
        for (int k = 0; k < 4; ++k) q[k] = sum[k] / static_cast<float>(fx * fy);
      }
    return out;
  }

  std::vector<uint8_t> Bytes(bool alpha) const {
    std::vector<uint8_t> out;
    out.reserve(m_Px.size());
    for (int y = 0; y < m_H; ++y)
      for (int x = 0; x < m_W; ++x) {
        const float* p = At(x, y);
        // Clamps and rounds each channel; rows are top first, with three or four bytes per pixel.
        for (int k = 0; k < (alpha ? 4 : 3); ++k) out.push_back(static_cast<uint8_t>(std::lround(HClamp01(p[k]) * 255.0f)));
      }
    return out;
  }

 private:
  int m_W, m_H;
  std::vector<float> m_Px;
};

// An uncompressed TGA, top row first (32-bit with alpha, or 24-bit).
std::vector<uint8_t> Tga(const Canvas& c, bool alpha) {
  std::vector<uint8_t> out(18, 0);
  // Uncompressed true-colour header with width and height little-endian; descriptor 0x28 means
  // top-left origin plus 8 alpha bits, 0x20 top-left without alpha.
  out[2] = 2;
  out[12] = static_cast<uint8_t>(c.W() & 0xFF);
  out[13] = static_cast<uint8_t>(c.W() >> 8);
  out[14] = static_cast<uint8_t>(c.H() & 0xFF);
  out[15] = static_cast<uint8_t>(c.H() >> 8);
  out[16] = alpha ? 32 : 24;
  out[17] = alpha ? 0x28 : 0x20;
  const std::vector<uint8_t> rgba = c.Bytes(alpha);
  const int n = alpha ? 4 : 3;
  // Swaps red and blue into the blue-green-red(-alpha) order TGA stores.
  for (size_t i = 0; i < rgba.size(); i += static_cast<size_t>(n)) {
    out.push_back(rgba[i + 2]);
    out.push_back(rgba[i + 1]);
    out.push_back(rgba[i]);
    if (alpha) out.push_back(rgba[i + 3]);
  }
  return out;
}

std::vector<uint8_t> Png(const Canvas& c) {
  const std::vector<uint8_t> rgba = c.Bytes(true);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(c.W());
  image.height = static_cast<png_uint_32>(c.H());
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call, with no buffer, only reports the needed size; a failure in either call returns
  // empty bytes, which GenerateMenuPictures reports as an error.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return {};
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) return {};
  // The second call may write fewer bytes than estimated, hence the resize.
  out.resize(size);
  return out;
}

// ---------------------------------------------------------------------------
// Level scenes

Canvas LevelScene(int level, int size) {
  // Every rnd draw below happens in a fixed order; inserting or removing one changes every later
  // part of that level's scene.
  Random rnd(static_cast<uint32_t>(level) * 7919u + 3u);
  // Layout numbers are in 512-pixel units and multiplied by s, so a smaller canvas draws the same
  // scene.
  const float s = static_cast<float>(size) / 512.0f;  // drawing is laid out at 512
  const uint32_t seed = static_cast<uint32_t>(level) * 31u + 7u;
  // Each level its own pair of nebula hues.
  const float hue = std::fmod(0.07f * static_cast<float>(level) + (level % 2 ? 0.55f : 0.0f), 1.0f);
  // The background takes the complementary hue at a very low value.
  const Rgb deep = Hsv(hue + 0.5f, 0.7f, 0.06f);
  const Rgb neb1 = Hsv(hue, 0.75f, 0.9f);
  const Rgb neb2 = Hsv(hue + 0.12f + 0.2f * rnd.Unit(), 0.6f, 0.8f);
  const float density = rnd.Range(0.35f, 0.75f);
  // Between 2 and 3.5 noise cells across 512 units.
  const float scale = rnd.Range(2.0f, 3.5f) / 512.0f;
  const float bandAngle = rnd.Range(0.0f, kPi);
  const float bandX = std::cos(bandAngle), bandY = std::sin(bandAngle);

  Canvas c(size, size);
  c.Fill([&](int x, int y, float* p) {
    const float X = static_cast<float>(x) / s, Y = static_cast<float>(y) / s;
    // Domain-warped cloud, gathered along a band across the picture.
    const float wx = Fbm(X * scale, Y * scale, seed + 1, 3) - 0.5f;
    const float wy = Fbm(X * scale + 9.1f, Y * scale, seed + 2, 3) - 0.5f;
    const float n = Fbm(X * scale + wx * 2.5f, Y * scale + wy * 2.5f, seed, 5);
    // Signed distance from the band's centre line through (256, 192) along the direction (bandX,
    // bandY), in units of 200.
    const float across = ((X - 256.0f) * bandY - (Y - 192.0f) * bandX) / 200.0f;
    const float band = std::exp(-across * across);
    // density lowers the threshold: at 0.75 the cloud starts at noise 0.25, at 0.35 only at 0.65;
    // away from the band it keeps 35 %.
    const float cloud = HSmoothStep(1.0f - density, 1.0f, n) * (0.35f + 0.65f * band);
    const float dust = HSmoothStep(0.55f, 0.8f, Fbm(X * scale * 2.0f, Y * scale * 2.0f, seed + 5, 4));
    // The warp value also chooses between the two nebula colours, so the colour follows the
    // swirls.
    Rgb col = deep + Lerp(neb1, neb2, HClamp01(wx * 2.0f + 0.5f)) * (cloud * 0.9f);
    // Dark dust lanes cut only within the band.
    col = col * (1.0f - 0.55f * dust * band);  // dark lanes
    p[0] = col.r;
    p[1] = col.g;
    p[2] = col.b;
    // Opaque alpha, so the stars added later show and later Blend calls compose over a solid
    // backdrop.
    p[3] = 1.0f;
  });
  // Stars: many faint, a few bright with glows and spikes.
  const int stars = static_cast<int>(900 * s * s) + 300;
  for (int i = 0; i < stars; ++i) {
    const float x = rnd.Range(0, static_cast<float>(size)), y = rnd.Range(0, static_cast<float>(size));
    // The sixth power makes most stars faint (0.12 up to 1.52); about 9 % exceed 0.9 and get a
    // glow and spikes.
    const float b = std::pow(rnd.Unit(), 6.0f) * 1.4f + 0.12f;
    const Rgb tint = Lerp(Rgb{0.75f, 0.85f, 1.0f}, Rgb{1.0f, 0.9f, 0.75f}, rnd.Unit());
    c.Add(static_cast<int>(x), static_cast<int>(y), tint * b);
    if (b > 0.9f) {
      c.Glow(x, y, 2.5f * s, tint * (b * 0.35f));
      // The spikes reach 10 × s × b pixels, and each step outwards gets b × 0.5 / k.
      for (int k = 1; k < static_cast<int>(10 * s * b); ++k) {
        const float f = b * 0.5f / static_cast<float>(k);
        for (int d : {-1, 1}) {
          c.Add(static_cast<int>(x) + d * k, static_cast<int>(y), tint * f);
          c.Add(static_cast<int>(x), static_cast<int>(y) + d * k, tint * f);
        }
      }
    }
  }
  // A distant sun on some levels.
  const float lightAngle = rnd.Range(0.0f, 2.0f * kPi);
  const float lx = std::cos(lightAngle), ly = std::sin(lightAngle);
  // Levels not divisible by 3 get a sun, placed from the centre along the light direction,
  // possibly off the canvas where Glow clips it.
  if (level % 3 != 0) {
    const float sx = 256.0f * s + lx * 300.0f * s, sy = 192.0f * s + ly * 220.0f * s;
    // Hue 0.58 (blue-white) on levels 1, 5, 9, ...; hue 0.08 (warm) on the others.
    const Rgb sunCol = Hsv(0.08f + 0.5f * (level % 4 == 1 ? 1.0f : 0.0f), 0.35f, 1.0f);
    c.Glow(sx, sy, 90.0f * s, sunCol * 0.35f);
    c.Glow(sx, sy, 22.0f * s, sunCol * 0.9f);
    c.Glow(sx, sy, 6.0f * s, Rgb{1.5f, 1.5f, 1.4f});
  }
  // The planet, lit from the sun's side.
  const float pr = rnd.Range(70.0f, 150.0f) * s;
  // Odd levels put the planet right of centre, even levels left.
  const float side = level % 2 ? 1.0f : -1.0f;
  const float pcx = (256.0f + side * rnd.Range(60.0f, 170.0f)) * s;
  const float pcy = (192.0f + rnd.Range(-40.0f, 110.0f)) * s;
  // Planet tones: sand, forest, ocean, rust, ochre, ice.
  static const float kTones[] = {0.1f, 0.3f, 0.58f, 0.03f, 0.13f, 0.52f};
  // 7 ≡ 1 (mod 6), so the index equals level mod 6: level 4 takes 0.13.
  const float tone = kTones[(level * 7) % 6];
  const Rgb land1 = Hsv(tone + rnd.Range(-0.02f, 0.02f), rnd.Range(0.25f, 0.5f), 0.8f);
  const Rgb land2 = Hsv(tone + 0.05f, 0.45f, 0.35f);
  const Rgb air = Hsv(hue + 0.55f, 0.5f, 1.0f);
  // Gas giants are levels 2, 5, 6, 10, 14, 15, 18 and 20; ringed planets are levels 3, 7, 11, 15,
  // 19 and 20.
  const bool gasGiant = level % 4 == 2 || level % 5 == 0;
  const bool ringed = level % 4 == 3 || level == 20;
  const float tilt = rnd.Range(-0.5f, 0.5f);
  // Returns the ring's coverage and colour at a point: it rotates by the tilt, stretches the minor
  // axis fourfold, and keeps only the side the front flag asks for.
  auto ringAt = [&](float x, float y, bool front) -> std::pair<float, Rgb> {
    // Ring plane: an ellipse flattened by 0.25, turned by the tilt.
    const float dx = x - pcx, dy = y - pcy;
    const float u = dx * std::cos(tilt) + dy * std::sin(tilt);
    const float v = (-dx * std::sin(tilt) + dy * std::cos(tilt)) / 0.25f;
    const float r = std::hypot(u, v) / pr;
    if ((v > 0.0f) != front || r < 1.35f || r > 2.2f) return {0.0f, Rgb{}};
    const float bands = 0.5f + 0.5f * std::sin(r * 40.0f) * std::sin(r * 13.0f);
    // Coverage fades in between 1.35 and 1.45 radii and out between 2.05 and 2.2; the colour is
    // the land colour 40 % toward white.
    return {0.55f * bands * HSmoothStep(1.35f, 1.45f, r) * (1.0f - HSmoothStep(2.05f, 2.2f, r)), Lerp(land1, Rgb{1, 1, 1}, 0.4f)};
  };
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
      // The far half of the ring goes first and is dimmed to 0.8, then the planet covers part of
      // it.
      if (ringed) {
        auto [a, col] = ringAt(fx, fy, false);
        if (a > 0) c.Blend(x, y, col * 0.8f, a);
      }
      const float dx = (fx - pcx) / pr, dy = (fy - pcy) / pr;
      const float d2 = dx * dx + dy * dy;
      const float d = std::sqrt(d2);
      // Atmosphere halo outside the disc.
      if (d >= 1.0f && d < 1.25f) {
        const float rim = std::exp(-(d - 1.0f) * 18.0f);
        const float lit = HClamp01(0.3f + 0.7f * (dx * lx + dy * ly) / d);
        c.Add(x, y, air * (rim * lit * 0.8f));
      }
      // Runs one pixel past the radius so the edge blend (1 - d)·pr + 0.5 fades out over that
      // pixel.
      if (d < 1.0f + 1.0f / pr) {
        // dz is clamped at 0 for the fringe pixels just outside the unit disc.
        const float dz = std::sqrt(std::max(0.0f, 1.0f - d2));
        // With dz weighted only 0.35, the 2D light direction dominates and the terminator crosses
        // the disc.
        const float light = HClamp01(dx * lx + dy * ly + dz * 0.35f);
        float n;
        if (gasGiant)
          n = 0.5f + 0.5f * std::sin((dy * 9.0f + Fbm(dx * 3.0f, dy * 14.0f, seed + 9, 3) * 3.0f));
        else
          n = Fbm(dx * 3.0f / (dz + 0.4f), dy * 3.0f / (dz + 0.4f), seed + 11, 5);
        Rgb surface = Lerp(land2, land1, HSmoothStep(0.35f, 0.7f, n));
        const float clouds = gasGiant ? 0.0f : HSmoothStep(0.55f, 0.75f, Fbm(dx * 5.0f, dy * 5.0f, seed + 13, 4));
        surface = Lerp(surface, Rgb{0.95f, 0.97f, 1.0f}, clouds * 0.8f);
        Rgb col = surface * (0.04f + 1.05f * light);
        // An atmosphere tint on the lit limb, as (1 - dz)^3.
        col = col + air * (std::pow(1.0f - dz, 3.0f) * light * 0.7f);
        c.Blend(x, y, col, HClamp01((1.0f - d) * pr + 0.5f));
      }
      if (ringed) {
        // The near half of the ring goes last, over the planet.
        auto [a, col] = ringAt(fx, fy, true);
        if (a > 0) c.Blend(x, y, col, a);
      }
    }
  // A small moon.
  if (level % 2 == 0) {
    // The moon is placed beyond the planet's edge on the side away from the centre, and above it.
    const float mx = pcx - side * (pr + rnd.Range(40.0f, 90.0f) * s), my = pcy - rnd.Range(40.0f, 120.0f) * s;
    const float mr = rnd.Range(10.0f, 22.0f) * s;
    // The loop box is not clamped; Blend drops pixels outside the canvas.
    for (int y = static_cast<int>(my - mr - 2); y <= static_cast<int>(my + mr + 2); ++y)
      for (int x = static_cast<int>(mx - mr - 2); x <= static_cast<int>(mx + mr + 2); ++x) {
        const float dx = (static_cast<float>(x) + 0.5f - mx) / mr, dy = (static_cast<float>(y) + 0.5f - my) / mr;
        const float d = std::hypot(dx, dy);
        if (d > 1.0f + 1.0f / mr) continue;
        const float dz = std::sqrt(std::max(0.0f, 1.0f - d * d));
        const float light = HClamp01(dx * lx + dy * ly + dz * 0.3f);
        const float crater = Fbm(dx * 4.0f, dy * 4.0f, seed + 21, 3);
        c.Blend(x, y, Rgb{0.7f, 0.68f, 0.65f} * ((0.05f + light) * (0.7f + 0.5f * crater)), HClamp01((1.0f - d) * mr + 0.5f));
      }
  }
  // Vignette.
  c.Fill([&](int x, int y, float* p) {
    const float dx = (static_cast<float>(x) / static_cast<float>(size) - 0.5f) * 2.0f;
    // Centred at 37.5 % of the height, the middle of the top 4:3 band; the darkening reaches 35 %
    // at most.
    const float dy = (static_cast<float>(y) / static_cast<float>(size) - 0.375f) * 2.6f;
    const float v = 1.0f - 0.35f * HClamp01(dx * dx + dy * dy - 0.3f);
    for (int k = 0; k < 3; ++k) p[k] *= v;
  });
  return c;
}

// ---------------------------------------------------------------------------
// Text with the game's fonts

class Writer {
 public:
  Writer() {
    // Falls back to the null font service when FreeType cannot be created.
    std::unique_ptr<IHFontService> service = CreateFreeTypeFontService();
    if (!service) service = CreateNullFontService();
    m_Service = std::move(service);
  }
  // Draws text with its top-left at (x, y); returns the width drawn.
  int Draw(Canvas& c, int x, int y, const std::string& text, int px, bool bold, Rgb col, bool serif = false) {
    // Opens a face on every call; with no face it draws nothing and returns 0.
    std::unique_ptr<IHFontFace> face = m_Service->OpenFace(serif ? "DejaVu Serif" : "DejaVu Sans", px, bold ? 700 : 400);
    if (!face) return 0;
    int pen = x;
    // The baseline lies one ascent below y, since y is the text's top.
    const int base = y + face->Ascent();
    for (unsigned char ch : text) {
      HGlyphBitmap g;
      // Each byte of the text is turned into a code point on its own.
      const uint32_t cp = HByteToCodePoint(ch, 0);
      if (face->RenderGlyph(cp, &g)) {
        // Pass 0 lays the shadow, offset (1, 1), and pass 1 the glyph, so a glyph is never
        // darkened by its own shadow.
        for (int pass = 0; pass < 2; ++pass)
          for (int j = 0; j < g.height; ++j)
            for (int i = 0; i < g.width; ++i) {
              const float a = static_cast<float>(g.coverage[static_cast<size_t>(j) * g.width + i]) / 255.0f;
              const int gx = pen + g.left + i, gy = base - g.top + j;
              if (pass == 0)
                c.Blend(gx + 1, gy + 1, Rgb{0, 0, 0}, a * 0.8f);  // drop shadow
              else
                c.Blend(gx, gy, col, a);
            }
      }
      // The pen advances even when a glyph fails to render.
      pen += face->Advance(cp);
    }
    return pen - x;
  }
  // Always measures with the sans face, so it agrees with Draw calls that pass no serif flag.
  int Width(const std::string& text, int px, bool bold) {
    std::unique_ptr<IHFontFace> face = m_Service->OpenFace("DejaVu Sans", px, bold ? 700 : 400);
    int w = 0;
    if (face)
      for (unsigned char ch : text) w += face->Advance(HByteToCodePoint(ch, 0));
    return w;
  }

 private:
  std::unique_ptr<IHFontService> m_Service;
};

// ---------------------------------------------------------------------------
// Help pages

const Rgb kSteel{0.55f, 0.72f, 0.9f};
const Rgb kText{0.88f, 0.93f, 1.0f};
const Rgb kGold{1.0f, 0.85f, 0.5f};

void KeyCap(Canvas& c, Writer& w, int x, int y, int width, const std::string& label) {
  // Key caps are 34 pixels tall, with a light frame and a fill darkening downwards.
  c.Plate(x, y, width, 34, 5, 1.5f, Rgb{0.75f, 0.85f, 1.0f},
          [](float, float v) { return Lerp(Rgb{0.32f, 0.38f, 0.5f}, Rgb{0.12f, 0.15f, 0.22f}, v); });
  const int tw = w.Width(label, 15, true);
  // The label is centred by its measured width, 7 pixels below the top.
  w.Draw(c, x + (width - tw) / 2, y + 7, label, 15, true, Rgb{1, 1, 1});
}

void Bolt(Canvas& c, float x, float y, float len, Rgb col) {
  // A wide translucent stroke under a narrow white core reads as a glowing bolt.
  c.Line(x, y, x + len, y, 7.0f, col, 0.5f);
  c.Line(x, y, x + len, y, 3.0f, Rgb{1, 1, 1}, 0.9f);
}

void Orb(Canvas& c, float x, float y, float r, Rgb col) {
  // Glow, then a disc lightened 30 % towards white, then a highlight offset up and left.
  c.Glow(x, y, r * 1.6f, col * 0.5f);
  c.Disc(x, y, r, Lerp(col, Rgb{1, 1, 1}, 0.3f));
  c.Disc(x - r * 0.3f, y - r * 0.3f, r * 0.35f, Rgb{1, 1, 1}, 0.6f);
}

void Zigzag(Canvas& c, float x, float y, float len, Rgb col, uint32_t seed) {
  // Seeded, so each zigzag has the same shape on every build.
  Random r(seed);
  float px = x, py = y;
  for (int i = 1; i <= 8; ++i) {
    // Eight segments; the inner points jitter by ±14 pixels and the last returns to y.
    const float nx = x + len * static_cast<float>(i) / 8.0f, ny = y + (i == 8 ? 0.0f : r.Range(-14.0f, 14.0f));
    c.Line(px, py, nx, ny, 6.0f, col, 0.45f);
    c.Line(px, py, nx, ny, 2.0f, Rgb{1, 1, 1}, 0.9f);
    px = nx;
    py = ny;
  }
}

// The player's ship seen from above, nose to the right.
void Ship(Canvas& c, float x, float y, float s, Rgb col) {
  // Maps the ship's local units, scaled by s, around (x, y).
  auto P = [&](float px, float py) { return std::pair<float, float>{x + px * s, y + py * s}; };
  // The engine glow sits behind the tail, on the left.
  c.Glow(x - 30 * s, y, 8 * s, Rgb{1.0f, 0.6f, 0.2f});
  c.Polygon({P(-28, -26), P(-6, -8), P(-6, 8), P(-28, 26), P(-18, 0)}, col * 0.75f);  // wings
  c.Polygon({P(34, 0), P(10, -7), P(-26, -6), P(-26, 6), P(10, 7)}, col);               // hull
  c.Polygon({P(20, 0), P(8, -3), P(2, 0), P(8, 3)}, Rgb{0.5f, 0.9f, 1.0f});             // canopy
}

// An enemy fighter seen from above, nose to the left: a hull between two
// swept wings (span and sweep vary by kind) with its engines glowing.
void Fighter(Canvas& c, float x, float y, float span, float sweep, Rgb col) {
  // Unlike Ship, the local units are pixels, with no scaling.
  auto P = [&](float px, float py) { return std::pair<float, float>{x + px, y + py}; };
  c.Glow(x + 16, y, 6, Rgb{1.0f, 0.35f, 0.2f});
  // span sets the wingtip distance from the centre line, and sweep pushes the tips back.
  c.Polygon({P(-4, -4), P(8 + sweep, -span), P(14 + sweep, -span), P(10, -3), P(10, 3), P(14 + sweep, span),
             P(8 + sweep, span), P(-4, 4)},
            col * 0.7f);
  c.Polygon({P(-20, 0), P(-6, -5), P(14, -4), P(14, 4), P(-6, 5)}, col);
  c.Disc(x - 6, y, 2.5f, Rgb{1.0f, 0.4f, 0.3f});
}

void Bracket(Canvas& c, float x, float y, float r, Rgb col) {
  for (int sx : {-1, 1})
    for (int sy : {-1, 1}) {
      c.Line(x + sx * r, y + sy * r, x + sx * (r - 12), y + sy * r, 3, col);
      c.Line(x + sx * r, y + sy * r, x + sx * r, y + sy * (r - 12), 3, col);
    }
}

// lines are set under the illustration; draw paints the illustration in the page's top area.
struct HelpPage {
  std::vector<std::string> lines;
  void (*draw)(Canvas&, Writer&);
};

// Pages are looked up as kPages[page - 1], so the array order is the page order.
const HelpPage kPages[9] = {
    {{"Steer the kestravon with the arrow keys or the mouse.", "Space or the left mouse button fires the selected guns.",
      "Left Shift or the right mouse button raises the shield.", "Esc pauses the game; from the pause you can change the",
      "options or leave the mission.", "Keep the enemies in front of you: your guns fire ahead."},
     [](Canvas& c, Writer& w) {
       KeyCap(c, w, 70, 36, 40, "^");
       KeyCap(c, w, 26, 76, 40, "<");
       KeyCap(c, w, 70, 76, 40, "v");
       KeyCap(c, w, 114, 76, 40, ">");
       KeyCap(c, w, 190, 76, 150, "Space");
       KeyCap(c, w, 190, 36, 90, "L Shift");
       KeyCap(c, w, 290, 36, 50, "Esc");
       // The mouse with its two buttons.
       c.Plate(400, 30, 64, 96, 22, 2, kSteel, [](float, float v) { return Lerp(Rgb{0.3f, 0.35f, 0.45f}, Rgb{0.1f, 0.12f, 0.18f}, v); });
       c.Line(432, 34, 432, 70, 2, kSteel);
       c.Line(404, 70, 460, 70, 2, kSteel);
       w.Draw(c, 40, 124, "steer", 13, false, kGold);
       w.Draw(c, 240, 124, "fire / shield / pause", 13, false, kGold);
     }},
    {{"Your ship carries six weapon groups. Keys 1 to 6 select",
      "lasers, beam lasers, plasma, lightning, rockets and salvo", "rockets; E and Q or the mouse wheel step through them.",
      "A group is there once you own at least one gun of it.", "Bonuses add guns to a group, up to four per group.",
      "Firing draws on the ship's energy: watch the energy bar."},
     [](Canvas& c, Writer& w) {
       const Rgb cols[6] = {{1, 0.25f, 0.2f}, {0.3f, 0.9f, 1}, {0.4f, 1, 0.4f}, {0.75f, 0.5f, 1}, {1, 0.6f, 0.2f}, {1, 0.9f, 0.3f}};
       for (int i = 0; i < 6; ++i) {
         // Labels '1' to '6' are built from the loop index.
         KeyCap(c, w, 30 + i * 78, 30, 44, std::string(1, static_cast<char>('1' + i)));
         c.Glow(52.0f + static_cast<float>(i) * 78.0f, 100.0f, 10.0f, cols[i] * 0.8f);
         c.Disc(52.0f + static_cast<float>(i) * 78.0f, 100.0f, 6.0f, Lerp(cols[i], Rgb{1, 1, 1}, 0.4f));
       }
     }},
    {{"Lasers fire fast red bolts: quick to aim, light damage.", "Beam lasers hold a continuous cyan beam on the target",
      "while the trigger is held; they eat energy quickly.", "Both weapons hit what lies straight ahead of the nose.",
      "More laser guns fire more bolts from more mounts."},
     [](Canvas& c, Writer&) {
       Ship(c, 60, 80, 1.0f, kSteel);
       for (int i = 0; i < 4; ++i) Bolt(c, 110.0f + static_cast<float>(i) * 60.0f, 66.0f + (i % 2) * 28.0f, 36.0f, Rgb{1, 0.2f, 0.15f});
       c.Line(110, 120, 470, 120, 14, Rgb{0.2f, 0.8f, 1}, 0.35f);
       c.Line(110, 120, 470, 120, 5, Rgb{0.8f, 1, 1}, 0.95f);
       Fighter(c, 470, 80, 26, 10, Rgb{0.6f, 0.6f, 0.65f});
     }},
    {{"Plasma throws heavy green balls that burst on impact:", "slower than lasers, but each hit counts.",
      "The lightning gun charges up, then strikes a fighter and", "holds it in its beam. Drag the captured fighter around",
      "and fling it into its wingmen for a double kill."},
     [](Canvas& c, Writer&) {
       Ship(c, 60, 80, 1.0f, kSteel);
       for (int i = 0; i < 3; ++i) Orb(c, 130.0f + static_cast<float>(i) * 60.0f, 60.0f, 9.0f, Rgb{0.3f, 1, 0.35f});
       Zigzag(c, 110, 115, 300, Rgb{0.7f, 0.45f, 1}, 5);
       Fighter(c, 440, 112, 26, 10, Rgb{0.6f, 0.6f, 0.65f});
       c.Glow(440, 112, 26, Rgb{0.5f, 0.3f, 1} * 0.6f);
     }},
    {{"Rockets fly on their own once launched. Hold the sight", "over an enemy and the display locks it: a frame closes",
      "around the target and the rockets home on it.", "Salvo launchers lock up to fifteen targets at once.",
      "Rockets are limited: pick up ammunition bonuses."},
     [](Canvas& c, Writer&) {
       for (int i = 0; i < 3; ++i) {
         const float y = 50.0f + static_cast<float>(i) * 30.0f;
         c.Line(40, y, 170, y + 10, 8, Rgb{0.9f, 0.9f, 0.9f}, 0.2f);
         c.Line(170, y + 10, 220, y + 14, 6, Rgb{0.85f, 0.85f, 0.9f});
         c.Glow(170, y + 10, 7, Rgb{1, 0.6f, 0.2f});
       }
       Fighter(c, 380, 84, 30, 12, Rgb{0.6f, 0.6f, 0.65f});
       Bracket(c, 380, 84, 46, Rgb{1, 0.3f, 0.2f});
       c.Glow(380, 84, 40, Rgb{1, 0.2f, 0.1f} * 0.25f);
     }},
    {{"The shield takes hits instead of the hull but drains", "energy while it is up. Lower it to recharge.",
      "Energy refills by itself when the guns and shield rest.", "Shield bonuses make it stronger; at its peak the shield",
      "turns into a better kind (I, II, III).", "When the hull bar runs out, the mission is lost."},
     [](Canvas& c, Writer&) {
       Ship(c, 110, 80, 1.1f, kSteel);
       for (int y = 20; y < 150; ++y)
         for (int x = 40; x < 190; ++x) {
           const float d = std::hypot(static_cast<float>(x) - 110.0f, static_cast<float>(y) - 80.0f) / 62.0f;
           // The bubble brightens towards its edge as d^6 and stops just past 62 pixels.
           if (d < 1.05f) c.Add(x, y, Rgb{0.2f, 0.5f, 1.0f} * (0.08f + 0.6f * std::pow(HClamp01(d), 6.0f)));
         }
       // Two gauges, 70 % and 45 % filled, made by switching the fill colour on u.
       c.Plate(250, 50, 220, 22, 4, 1.5f, kSteel, [](float u, float) { return u < 0.7f ? Rgb{0.2f, 0.9f, 0.3f} : Rgb{0.1f, 0.2f, 0.1f}; });
       c.Plate(250, 100, 220, 22, 4, 1.5f, kSteel, [](float u, float) { return u < 0.45f ? Rgb{0.3f, 0.6f, 1} : Rgb{0.1f, 0.1f, 0.2f}; });
     }},
    {{"Some enemies carry bonuses. Shoot the glowing carrier", "to collect it:", "  L / B / P / Z  - one more laser, beam, plasma, lightning gun",
      "  R / S  - a rocket launcher or more rockets", "  + - hull repair, shield upgrade", "  T - slow time: everything else moves slowly for a while"},
     [](Canvas& c, Writer& w) {
       const char* const labels[] = {"L", "B", "P", "Z", "R", "S", "+", "T"};
       const Rgb cols[] = {{1, 0.3f, 0.2f}, {0.3f, 0.9f, 1}, {0.3f, 1, 0.4f}, {0.7f, 0.5f, 1}, {1, 0.6f, 0.2f}, {1, 0.9f, 0.3f}, {0.9f, 0.9f, 0.9f}, {0.4f, 0.6f, 1}};
       for (int i = 0; i < 8; ++i) {
         const float x = 45.0f + static_cast<float>(i) * 60.0f;
         Orb(c, x, 80, 20, cols[i] * 0.7f);
         // Each letter is drawn over the centre of its orb.
         w.Draw(c, static_cast<int>(x) - 6, 68, labels[i], 18, true, Rgb{1, 1, 1});
       }
     }},
    {{"Fighters come in waves along their flight paths; twelve", "kinds, from quick scouts to armoured heavy fighters,",
      "some with shields of their own.", "Destroyers are big ships with laser, beam and rocket",
      "batteries. Knock out their weapons or hammer the hull.", "Arrows at the screen edge point to enemies out of sight."},
     [](Canvas& c, Writer&) {
       Fighter(c, 70, 50, 22, 10, Rgb{0.65f, 0.7f, 0.8f});
       Fighter(c, 150, 95, 30, -6, Rgb{0.8f, 0.55f, 0.45f});
       Fighter(c, 70, 135, 16, 16, Rgb{0.55f, 0.8f, 0.6f});
       // A destroyer: a long wedge hull with a bridge tower and gun turrets.
       c.Glow(478, 85, 12, Rgb{0.3f, 0.6f, 1});
       // Three layers, hull, deck and bridge, each drawn over the last.
       c.Polygon({{220, 85}, {300, 58}, {470, 62}, {478, 85}, {470, 108}, {300, 112}}, Rgb{0.42f, 0.45f, 0.5f});
       c.Polygon({{300, 72}, {420, 70}, {430, 85}, {420, 100}, {300, 98}}, Rgb{0.28f, 0.3f, 0.35f});
       c.Polygon({{380, 76}, {410, 76}, {414, 85}, {410, 94}, {380, 94}}, Rgb{0.55f, 0.58f, 0.62f});
       for (int i = 0; i < 4; ++i) {
         const float tx = 280.0f + static_cast<float>(i) * 45.0f;
         c.Disc(tx, 85, 6, Rgb{0.6f, 0.62f, 0.66f});
         c.Line(tx, 85, tx - 14, 85, 3, Rgb{0.7f, 0.7f, 0.75f});
         c.Glow(tx - 14, 85, 3, Rgb{1, 0.3f, 0.2f});
       }
     }},
    {{"Every enemy destroyed scores points; the results screen", "shows your hit rates after each mission.",
      "Completing a mission saves your equipment, so you can", "start any level you have reached from Select level.",
      "The ten best scores enter the Hall of fame: type your", "name and press Enter."},
     [](Canvas& c, Writer& w) {
       c.Plate(60, 26, 392, 112, 10, 2, kSteel, [](float, float v) { return Lerp(Rgb{0.1f, 0.14f, 0.24f}, Rgb{0.05f, 0.07f, 0.12f}, v); });
       const char* const rows[] = {"01. ACE", "02. NOVA", "03. PILOT"};
       const char* const scores[] = {"052300", "050000", "045000"};
       for (int i = 0; i < 3; ++i) {
         w.Draw(c, 90, 38 + i * 32, rows[i], 18, true, kText);
         w.Draw(c, 330, 38 + i * 32, scores[i], 18, true, kGold);
       }
     }},
};

}  // namespace

std::vector<uint8_t> MakeLevelPicture(int level, int size) {
  // Other sizes come from shrinking the 512 scene, so the size should divide 512.
  if (size == 512) return Tga(LevelScene(level, 512), false);
  return Tga(LevelScene(level, 512).Shrink(size, size), false);
}

std::vector<uint8_t> MakeHelpPage(int page) {
  // Pages outside 1..9 yield empty bytes.
  if (page < 1 || page > 9) return {};
  // Static, so the font service is created on the first call and reused for every later page.
  static Writer writer;
  Canvas c(512, 512);
  // The page: a dark blue slate with a faint grid.
  c.Fill([](int x, int y, float* p) {
    // Gradient over the top 384 rows, with grid lines every 32 pixels on both axes.
    const float v = static_cast<float>(y) / 384.0f;
    Rgb col = Lerp(Rgb{0.06f, 0.09f, 0.16f}, Rgb{0.03f, 0.04f, 0.08f}, HClamp01(v));
    if (x % 32 == 0 || y % 32 == 0) col = col + Rgb{0.03f, 0.05f, 0.08f};
    p[0] = col.r;
    p[1] = col.g;
    p[2] = col.b;
    // Rows from 384 down are transparent, so only the 4:3 band shows.
    p[3] = y < 384 ? 1.0f : 0.0f;
  });
  const HelpPage& hp = kPages[page - 1];
  hp.draw(c, writer);
  c.Line(24, 168, 488, 168, 2, kSteel, 0.6f);
  int y = 182;
  for (const std::string& line : hp.lines) {
    writer.Draw(c, 24, y, line, 15, false, kText);
    y += 30;
  }
  return Png(c);
}

namespace {

// The three pictures of a wide button, 48 rows apart: normal, lit, pressed.
Canvas Buttons() {
  // Each state is a 44-pixel plate in a 48-pixel step, so rows 0 to 139 are used and the rest
  // stays transparent.
  Canvas c(256, 256);
  const Rgb frames[3] = {{0.45f, 0.65f, 0.85f}, {0.6f, 1.0f, 1.0f}, {1.0f, 0.75f, 0.35f}};
  const Rgb tops[3] = {{0.16f, 0.26f, 0.42f}, {0.18f, 0.48f, 0.68f}, {0.05f, 0.1f, 0.18f}};
  const Rgb bottoms[3] = {{0.06f, 0.1f, 0.2f}, {0.06f, 0.22f, 0.36f}, {0.1f, 0.16f, 0.28f}};
  for (int s = 0; s < 3; ++s) {
    c.Plate(0, s * 48, 256, 44, 12, 2.0f, frames[s], [&](float u, float v) {
      Rgb col = Lerp(tops[s], bottoms[s], v);
      // A sheen in the upper half, a glow line along the middle when lit.
      if (s != 2 && v < 0.45f) col = col + Rgb{0.06f, 0.08f, 0.1f} * (1.0f - v / 0.45f);
      // The lit state adds a glow centred across the middle of the button, falling off in u.
      if (s == 1) col = col + Rgb{0.1f, 0.3f, 0.35f} * std::exp(-std::pow((u - 0.5f) * 3.0f, 2.0f));
      return col;
    });
  }
  return c;
}

// Square buttons of 40 x 40 in cells 48 apart: minus, plus, left, right, toggle.
Canvas SmallButtons() {
  Canvas c(256, 256);
  const Rgb frames[3] = {{0.45f, 0.65f, 0.85f}, {0.6f, 1.0f, 1.0f}, {1.0f, 0.75f, 0.35f}};
  const Rgb fills[3] = {{0.12f, 0.2f, 0.34f}, {0.16f, 0.42f, 0.6f}, {0.05f, 0.1f, 0.18f}};
  for (int s = 0; s < 3; ++s)
    for (int k = 0; k < 5; ++k) {
      // Origin of the cell: columns per kind, rows per state.
      const float x = static_cast<float>(k * 48), y = static_cast<float>(s * 48);
      c.Plate(k * 48, s * 48, 40, 40, 8, 2.0f, frames[s], [&](float, float v) { return Lerp(fills[s], fills[s] * 0.5f, v); });
      const Rgb ink = s == 1 ? Rgb{1, 1, 1} : Rgb{0.85f, 0.92f, 1.0f};
      switch (k) {
        case 0:
          c.Line(x + 11, y + 20, x + 29, y + 20, 4, ink);
          break;
        case 1:
          c.Line(x + 11, y + 20, x + 29, y + 20, 4, ink);
          c.Line(x + 20, y + 11, x + 20, y + 29, 4, ink);
          break;
        case 2:
          c.Line(x + 25, y + 10, x + 14, y + 20, 4, ink);
          c.Line(x + 14, y + 20, x + 25, y + 30, 4, ink);
          break;
        case 3:
          c.Line(x + 15, y + 10, x + 26, y + 20, 4, ink);
          c.Line(x + 26, y + 20, x + 15, y + 30, 4, ink);
          break;
        default:
          c.Disc(x + 20, y + 20, 9, ink);
          // The toggle is a ring made by punching the fill colour back into a disc.
          c.Disc(x + 20, y + 20, 5, fills[s]);
          break;
      }
    }
  return c;
}

Canvas Panel() {
  Canvas c(256, 256);
  // Drawn at alpha 0.82, so the panel is translucent.
  c.Plate(0, 0, 256, 256, 18, 2.5f, Rgb{0.45f, 0.65f, 0.9f}, [](float u, float v) {
    Rgb col = Lerp(Rgb{0.05f, 0.09f, 0.17f}, Rgb{0.02f, 0.03f, 0.07f}, v);
    return col + Rgb{0.03f, 0.06f, 0.1f} * std::exp(-v * 6.0f) + Rgb{0.0f, 0.02f, 0.04f} * (1.0f - std::fabs(u - 0.5f));
  }, 0.82f);
  // Bright accents along the top edge.
  c.Line(40, 3, 216, 3, 3, Rgb{0.6f, 0.9f, 1.0f}, 0.9f);
  c.Line(40, 252, 216, 252, 2, Rgb{0.4f, 0.6f, 0.9f}, 0.7f);
  return c;
}

Canvas Frame(Rgb col, bool glow) {
  Canvas c(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // Distance to the nearest side. Pixels within 3 are opaque; with glow, alpha falls as
      // 0.6·exp(-0.3(edge - 3)), e.g. 0.03 at edge 13.
      const int edge = std::min(std::min(x, y), std::min(255 - x, 255 - y));
      if (edge < 3) c.Set(x, y, col, 1.0f);
      else if (glow && edge < 14) c.Set(x, y, col, 0.6f * std::exp(-static_cast<float>(edge - 3) * 0.3f));
    }
  // Corner brackets.
  for (int sx : {0, 1})
    for (int sy : {0, 1}) {
      // Brackets start 5 pixels in from each corner and run 44 pixels along both sides, 40 %
      // toward white.
      const float x = sx ? 250.0f : 5.0f, y = sy ? 250.0f : 5.0f;
      c.Line(x, y, sx ? x - 44 : x + 44, y, 6, Lerp(col, Rgb{1, 1, 1}, 0.4f));
      c.Line(x, y, x, sy ? y - 44 : y + 44, 6, Lerp(col, Rgb{1, 1, 1}, 0.4f));
    }
  return c;
}

Canvas Segment() {
  Canvas c(32, 32);
  // The plate is inset (1, 2) in the 32-pixel cell, leaving a transparent margin.
  c.Plate(1, 2, 30, 28, 4, 1.5f, Rgb{0.7f, 1.0f, 0.8f}, [](float, float v) {
    return Lerp(Rgb{0.3f, 0.95f, 0.55f}, Rgb{0.08f, 0.45f, 0.25f}, v);
  });
  return c;
}

// The empty place of a slider segment.
Canvas Slot() {
  Canvas c(32, 32);
  c.Plate(1, 2, 30, 28, 4, 1.5f, Rgb{0.3f, 0.42f, 0.55f}, [](float, float v) {
    return Lerp(Rgb{0.06f, 0.1f, 0.16f}, Rgb{0.03f, 0.05f, 0.08f}, v);
  }, 0.85f);
  return c;
}

Canvas Bar() {
  Canvas c(256, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 256; ++x) {
      // Distance from the bar's centre line at 7.5.
      const float d = std::fabs(static_cast<float>(y) - 7.5f);
      // Both ends fade in over 30 pixels.
      const float fade = HSmoothStep(0.0f, 30.0f, static_cast<float>(std::min(x, 255 - x)));
      // White near the centre line shading to blue, with Gaussian alpha across the bar's height.
      c.Set(x, y, Lerp(Rgb{0.4f, 0.7f, 1.0f}, Rgb{1, 1, 1}, HClamp01(1.0f - d)), fade * HClamp01(std::exp(-d * d * 0.15f)));
    }
  return c;
}

Canvas Chevrons() {
  Canvas c(64, 32);
  for (int k = 0; k < 2; ++k) {
    // Right-pointing chevrons start at x = 6, left-pointing ones at x = 58, each pair 10 pixels
    // apart.
    const float dir = k == 0 ? 1.0f : -1.0f, x0 = k == 0 ? 6.0f : 58.0f;
    for (int i = 0; i < 2; ++i) {
      const float x = x0 + dir * static_cast<float>(i) * 10.0f;
      c.Line(x, 6, x + dir * 10, 16, 4, Rgb{1.0f, 0.85f, 0.45f});
      c.Line(x + dir * 10, 16, x, 26, 4, Rgb{1.0f, 0.85f, 0.45f});
    }
  }
  return c;
}

// Capture-free lambdas in the table convert to this function pointer type.
struct Texture {
  const char* name;
  Canvas (*make)();
};

const Texture kTextures[] = {
    {"menu_panel.tga", Panel},
    {"menu_button.tga", Buttons},
    {"menu_small.tga", SmallButtons},
    {"menu_frame.tga", [] { return Frame(Rgb{0.5f, 0.7f, 0.95f}, false); }},
    {"menu_frame_lit.tga", [] { return Frame(Rgb{1.0f, 0.3f, 0.2f}, true); }},
    {"menu_segment.tga", Segment},
    {"menu_slot.tga", Slot},
    {"menu_bar.tga", Bar},
    {"menu_chevron.tga", Chevrons},
};

}  // namespace

// A linear search by name; unknown names give empty bytes.
std::vector<uint8_t> MakeMenuTexture(const std::string& name) {
  for (const Texture& t : kTextures)
    if (name == t.name) return Tga(t.make(), true);
  return {};
}

bool GenerateMenuPictures(CHDataBuild& build, std::string* error) {
  const std::string origin = "menu picture generator";
  for (const Texture& t : kTextures)
    if (!build.Add(std::string("textures/") + t.name, Tga(t.make(), true), origin, error)) return false;
  for (int level = 1; level <= 20; ++level) {
    // Each scene is drawn once and stored twice: full size as levelN.tga and shrunk to 256 as
    // levelN_.tga.
    const Canvas scene = LevelScene(level, 512);
    if (!build.Add("textures/level" + std::to_string(level) + ".tga", Tga(scene, false), origin, error)) return false;
    if (!build.Add("textures/level" + std::to_string(level) + "_.tga", Tga(scene.Shrink(256, 256), false), origin, error))
      return false;
  }
  for (int page = 1; page <= 9; ++page) {
    std::vector<uint8_t> png = MakeHelpPage(page);
    // An empty result here can only mean that PNG encoding failed, since the pages are in range.
    if (png.empty()) {
      if (error) *error = "cannot encode help page " + std::to_string(page);
      return false;
    }
    if (!build.Add("textures/help" + std::to_string(page) + ".png", std::move(png), origin, error)) return false;
  }
  return true;
}
