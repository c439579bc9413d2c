/*
 * Draws the intro and fade pictures on a 1024 × 1024 float canvas whose top 768 rows hold the
 * scene, then encodes them as 24-bit TGA, as JPEG through libjpeg, or as small flat 32-bit TGAs.
 * Each scene builder starts with Space, which overwrites the shown band, and then layers planets,
 * ships, vignettes and lettering on top. DrawPlanet paints the far half of a ring, then the
 * sphere, then the near half. Lettering goes mask, then blur, then composite (TextMask, Blur,
 * Letter). All random and noise seeds are fixed constants, and GenerateIntroPictures adds the six
 * files under textures/, stopping at the first failed Add.
 */
#include "tools/HIntroPictures.h"
#include "tools/HNoise.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Width and height of every intro picture; each pixel buffer is indexed as y * kSize + x.
constexpr int kSize = 1024;
// Drawing loops and Picture::Add stop at this row, so rows 768 to 1023 keep their initial black
// and are still written to the files.
constexpr int kShown = 768;  // the rows the splash screen shows

struct Colour {
  float r, g, b;
};


// Linear congruential step modulo 2^32 (the unsigned wrap does the modulo); Next drops the low 8
// bits, whose periods are short, and returns 24-bit values.
struct Random {
  uint32_t state;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  // Maps the low 16 bits of Next to 0..1 inclusive: 0 gives 0.0 and 65535 gives 1.0.
  float Unit() { return static_cast<float>(Next() & 0xFFFF) / 65535.0f; }
};




// A picture being drawn: the rows the screen shows, black below them.
struct Picture {
  // Colours stay unclamped floats, so additive light may exceed 1 until the encoders clamp each
  // channel.
  std::vector<Colour> pixels = std::vector<Colour>(static_cast<size_t>(kSize) * kSize, Colour{0.0f, 0.0f, 0.0f});
  // No bounds check: callers must keep 0 <= x < kSize and 0 <= y < kSize.
  Colour& At(int x, int y) { return pixels[static_cast<size_t>(y) * kSize + x]; }
  void Add(int x, int y, Colour c, float weight) {
    // Light landing outside the shown band is dropped, so star arms and glows near an edge are cut
    // off rather than wrapped.
    if (x < 0 || y < 0 || x >= kSize || y >= kShown) return;
    Colour& p = At(x, y);
    p.r += c.r * weight;
    p.g += c.g * weight;
    p.b += c.b * weight;
  }
};

// Deep space: a dark gradient, a nebula in two tints and stars.
void Space(Picture& picture, uint32_t seed, Colour nebulaA, Colour nebulaB) {
  // Every shown pixel is overwritten here, so Space must be the first drawing step of a scene.
  for (int y = 0; y < kShown; ++y)
    for (int x = 0; x < kSize; ++x) {
      // fy is normalised by kShown, not kSize, so the gradient and the nebula band span only the
      // visible rows.
      float fx = static_cast<float>(x) / kSize, fy = static_cast<float>(y) / kShown;
      // Blue is strongest at the top (0.06 at fy = 0) and red and green grow towards the bottom.
      Colour c{0.008f + 0.01f * fy, 0.01f + 0.01f * fy, 0.03f + 0.03f * (1.0f - fy)};
      float cloud = HFractal(fx * 5.0f, fy * 4.0f, seed, 4);
      // A Gaussian band around the slanted line fy = 0.3 + 0.3 fx with width 0.25: at fx = 0 it is
      // 1 at fy = 0.3 and about 0.37 at fy = 0.55.
      float band = std::exp(-std::pow((fy - 0.3f - 0.3f * fx) / 0.25f, 2.0f));
      // Cloud values below 0.38 give no nebula; values above about 0.797 (0.38 + 1 / 2.4) saturate
      // at full density.
      float density = HClamp01((cloud - 0.38f) * 2.4f) * band;
      // A second fractal with shifted coordinates and seed + 17 picks the mix between the two
      // tints: 0 is all nebulaA, 1 all nebulaB.
      float tint = HClamp01((HFractal(fx * 7.0f + 3.0f, fy * 6.0f, seed + 17u, 4) - 0.4f) * 2.0f);
      c.r += density * (nebulaA.r * (1.0f - tint) + nebulaB.r * tint);
      c.g += density * (nebulaA.g * (1.0f - tint) + nebulaB.g * tint);
      c.b += density * (nebulaA.b * (1.0f - tint) + nebulaB.b * tint);
      picture.At(x, y) = c;
    }
  // Star positions derive from the scene seed, so each scene gets its own field, the same on every
  // build.
  Random random{seed * 7919u + 1u};
  // Each star consumes two Next and four Unit draws in a fixed order; adding or reordering a draw
  // moves every later star.
  for (int i = 0; i < 2600; ++i) {
    int x = static_cast<int>(random.Next() % kSize), y = static_cast<int>(random.Next() % kShown);
    // Multiplying two uniform values biases the stars towards dim; brightness stays within
    // 0.2..1.0.
    float brightness = 0.2f + 0.8f * random.Unit() * random.Unit();
    float warm = random.Unit();
    // warm = 1 gives red at full brightness and blue at 0.8; warm = 0 gives red at 0.8 and blue at
    // 1.05.
    Colour star{brightness * (0.8f + 0.2f * warm), brightness * 0.88f, brightness * (1.05f - 0.25f * warm)};
    // About 3 % of stars are big and get a cross with arms of 3 pixels, weighted 0.5, 0.25 and
    // about 0.17 outwards.
    bool big = random.Unit() > 0.97f;
    picture.Add(x, y, star, 1.0f);
    if (big) {
      for (int d = 1; d <= 3; ++d) {
        float w = 0.5f / static_cast<float>(d);
        picture.Add(x + d, y, star, w);
        picture.Add(x - d, y, star, w);
        picture.Add(x, y + d, star, w);
        picture.Add(x, y - d, star, w);
      }
    }
  }
}

// A lit sphere with bands and an atmosphere rim; ring tilt 0 draws no ring.
struct Planet {
  float cx, cy, radius;
  // Dotted with the surface normal (dx, dy, nz) in DrawPlanet; the code does not normalise it.
  float lx, ly, lz;  // light direction (towards the light)
  Colour light, dark;
  Colour atmosphere;
  uint32_t seed;
  // Vertical squash of the ring ellipse; DrawRing returns at 0 before it would divide by it.
  float ringTilt;
};

// Draws only the near half (front) or the far half of the ring. DrawPlanet calls it before and
// after the sphere, so the sphere covers the far half and the near half crosses over it.
void DrawRing(Picture& picture, const Planet& p, bool front) {
  if (p.ringTilt == 0.0f) return;
  const int x0 = std::max(0, static_cast<int>(p.cx - p.radius * 2.4f));
  const int x1 = std::min(kSize - 1, static_cast<int>(p.cx + p.radius * 2.4f));
  // Rows reach 1.2 radii; the ring's 2.3-radius edge is squashed to 2.3 × tilt, which fits while
  // tilt is below about 0.52 (the scenes use 0.28 and 0.3).
  const int y0 = std::max(0, static_cast<int>(p.cy - p.radius * 1.2f));
  const int y1 = std::min(kShown - 1, static_cast<int>(p.cy + p.radius * 1.2f));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float dx = (static_cast<float>(x) - p.cx) / p.radius, dy = (static_cast<float>(y) - p.cy) / p.radius;
      // The ring plane seen from slightly above: an ellipse squashed by the tilt.
      float ry = dy / p.ringTilt;
      // Radius in planet radii after undoing the squash; the ring occupies 1.45..2.3.
      float r = std::sqrt(dx * dx + ry * ry);
      if (r < 1.45f || r > 2.3f) continue;
      // Pixels below the centre count as the near half, as if the viewer looks down slightly on
      // the ring plane.
      bool inFront = ry > 0.0f;
      if (inFront != front) continue;
      // Far-half pixels inside the disc are left alone, because the sphere drawn next covers them.
      if (!front && dx * dx + dy * dy < 1.0f) continue;  // hidden behind the planet
      // Two sines of the radius multiply into concentric grooves that range from 0.1 to 1.0.
      float grooves = 0.55f + 0.45f * std::sin(r * 38.0f) * std::sin(r * 11.0f + 1.0f);
      // The opacity fades in between 1.45 and 1.55 radii and fades out between 2.2 and 2.3.
      float edge = HSmoothStep(1.45f, 1.55f, r) * (1.0f - HSmoothStep(2.2f, 2.3f, r));
      float alpha = 0.65f * grooves * edge;
      Colour c{0.85f, 0.74f, 0.58f};
      Colour& px = picture.At(x, y);
      px.r = px.r * (1.0f - alpha) + c.r * alpha;
      px.g = px.g * (1.0f - alpha) + c.g * alpha;
      px.b = px.b * (1.0f - alpha) + c.b * alpha;
    }
}

void DrawPlanet(Picture& picture, const Planet& p) {
  DrawRing(picture, p, false);
  // The 1.2-radius box holds the sphere and its halo; the halo is exp(-0.2 × 22) ≈ 0.012 at the
  // box edge.
  const int x0 = std::max(0, static_cast<int>(p.cx - p.radius * 1.2f));
  const int x1 = std::min(kSize - 1, static_cast<int>(p.cx + p.radius * 1.2f));
  const int y0 = std::max(0, static_cast<int>(p.cy - p.radius * 1.2f));
  const int y1 = std::min(kShown - 1, static_cast<int>(p.cy + p.radius * 1.2f));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // Samples pixel centres, hence the + 0.5.
      float dx = (static_cast<float>(x) + 0.5f - p.cx) / p.radius;
      float dy = (static_cast<float>(y) + 0.5f - p.cy) / p.radius;
      float d2 = dx * dx + dy * dy;
      Colour& px = picture.At(x, y);
      if (d2 < 1.0f) {
        // The z component of the unit sphere's normal: 1 at the centre and 0 on the limb.
        float nz = std::sqrt(1.0f - d2);
        // Clamped Lambert term, so the night side gets 0 here.
        float lit = HClamp01(dx * p.lx + dy * p.ly + nz * p.lz);
        // Tilting latitude by 0.12 dx slants the bands across the disc.
        float latitude = dy + 0.12f * dx;
        // The noise perturbs the sine phase, so the bands swirl instead of running as straight
        // stripes.
        float swirl = HFractal(dx * 3.0f + 7.0f, latitude * 8.0f, p.seed, 4);
        float bands = 0.5f + 0.5f * std::sin(latitude * 12.0f + swirl * 5.0f);
        Colour s{p.dark.r + (p.light.r - p.dark.r) * bands, p.dark.g + (p.light.g - p.dark.g) * bands,
                 p.dark.b + (p.light.b - p.dark.b) * bands};
        // The 0.02 floor keeps the night side faintly visible; the 0.85 power lifts the mid tones.
        float shade = 0.02f + 0.98f * std::pow(lit, 0.85f);
        // Limb darkening: 1.0 at the centre, down to 0.7 on the edge.
        float limb = 0.7f + 0.3f * nz;
        // Anti-aliased edge.
        float edge = HSmoothStep(1.0f, 0.985f, std::sqrt(d2));
        Colour c{s.r * shade * limb, s.g * shade * limb, s.b * shade * limb};
        // The atmosphere tint grows towards the limb as (1 - nz)^3 and appears only where the
        // surface is lit.
        float rim = std::pow(1.0f - nz, 3.0f) * lit;
        c.r += rim * p.atmosphere.r;
        c.g += rim * p.atmosphere.g;
        c.b += rim * p.atmosphere.b;
        // Blends the sphere over whatever lies behind it (stars, far ring) by the edge weight.
        px.r = px.r * (1.0f - edge) + c.r * edge;
        px.g = px.g * (1.0f - edge) + c.g * edge;
        px.b = px.b * (1.0f - edge) + c.b * edge;
      } else {
        float d = std::sqrt(d2);
        // The halo outside the disc decays as exp(-22 (d - 1)): about 0.11 at 1.1 radii.
        float glow = std::exp(-(d - 1.0f) * 22.0f);
        // Lit from the 2D light direction, with a 0.3 bias so the shadowed side keeps a little
        // glow.
        float lit = HClamp01((dx * p.lx + dy * p.ly) / d * 0.8f + 0.3f);
        px.r += glow * lit * p.atmosphere.r * 0.6f;
        px.g += glow * lit * p.atmosphere.g * 0.6f;
        px.b += glow * lit * p.atmosphere.b * 0.6f;
      }
    }
  // The near half of the ring goes last so it lies over the sphere.
  DrawRing(picture, p, true);
}

// A 5 × 7 block font for the lettering of the cards.
const char* Glyph(char c) {
  // Each string holds 35 cells, seven rows of five columns, row by row, with '1' for ink. Any
  // character without a case (space, lowercase, digits) returns null and draws as an empty cell
  // that still takes its advance.
  switch (c) {
    case 'A': return "01110100011000111111100011000110001";
    case 'B': return "11110100011000111110100011000111110";
    case 'C': return "01110100011000010000100001000101110";
    case 'D': return "11110100011000110001100011000111110";
    case 'E': return "11111100001000011110100001000011111";
    case 'F': return "11111100001000011110100001000010000";
    case 'G': return "01110100011000010111100011000101111";
    case 'H': return "10001100011000111111100011000110001";
    case 'I': return "01110001000010000100001000010001110";
    case 'J': return "00111000100001000010000101001001100";
    case 'K': return "10001100101010011000101001001010001";
    case 'L': return "10000100001000010000100001000011111";
    case 'M': return "10001110111010110101100011000110001";
    case 'N': return "10001100011100110101100111000110001";
    case 'O': return "01110100011000110001100011000101110";
    case 'P': return "11110100011000111110100001000010000";
    case 'Q': return "01110100011000110001101011001001101";
    case 'R': return "11110100011000111110101001001010001";
    case 'S': return "01111100001000001110000010000111110";
    case 'T': return "11111001000010000100001000010000100";
    case 'U': return "10001100011000110001100011000101110";
    case 'V': return "10001100011000110001100010101000100";
    case 'W': return "10001100011000110101101011010101010";
    case 'X': return "10001100010101000100010101000110001";
    case 'Y': return "10001100010101000100001000010000100";
    case 'Z': return "11111000010001000100010001000011111";
    case '-': return "00000000000000011111000000000000000";
    case '.': return "00000000000000000000000000110001100";
    default: return nullptr;
  }
}

bool GlyphBit(char c, int column, int row) {
  const char* bits = Glyph(c);
  // Columns 5 and up fall in the spacing between letters, and row 7 and up lies below the glyph;
  // both read as no ink.
  if (!bits || column < 0 || column >= 5 || row < 0 || row >= 7) return false;
  return bits[row * 5 + column] == '1';
}

// The text's coverage mask (0..1) for the whole picture, centred on (cx, top),
// with cells of `scale` pixels and one cell between letters; 4 × 4 samples a pixel.
std::vector<float> TextMask(const std::string& text, float cx, float top, float scale, float spacing = 1.0f) {
  // The mask covers only the shown band (kSize × kShown); Blur and Letter index it the same way.
  std::vector<float> mask(static_cast<size_t>(kSize) * kShown, 0.0f);
  // The advance is five cells plus the spacing, all in pixels.
  const float advance = (5.0f + spacing) * scale;
  // The trailing spacing after the last letter is left out so the text centres on cx. For 12
  // letters at scale 9 with spacing 1.4, the advance is 57.6, the width is 678.6 and left is
  // 172.7.
  const float width = advance * static_cast<float>(text.size()) - spacing * scale;
  const float left = cx - width * 0.5f;
  // A one-pixel margin around the text box, clamped to the picture.
  const int x0 = std::max(0, static_cast<int>(left) - 1), x1 = std::min(kSize - 1, static_cast<int>(left + width) + 1);
  const int y0 = std::max(0, static_cast<int>(top) - 1), y1 = std::min(kShown - 1, static_cast<int>(top + 7 * scale) + 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      int hits = 0;
      // Sixteen samples at quarter-pixel centres give the coverage in steps of 1/16.
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f - left;
          float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f - top;
          if (px < 0.0f || py < 0.0f) continue;
          // Truncation picks the letter; samples past the last letter are skipped on the next
          // line.
          int letter = static_cast<int>(px / advance);
          if (letter >= static_cast<int>(text.size())) continue;
          float inLetter = px - static_cast<float>(letter) * advance;
          // The column and row come from dividing by the cell size, so every cell is a scale ×
          // scale block.
          if (GlyphBit(text[static_cast<size_t>(letter)], static_cast<int>(inLetter / scale),
                       static_cast<int>(py / scale)))
            ++hits;
        }
      mask[static_cast<size_t>(y) * kSize + x] = static_cast<float>(hits) / 16.0f;
    }
  return mask;
}

// A soft copy of a mask: three box blurs of the radius, each way.
std::vector<float> Blur(const std::vector<float>& mask, int radius) {
  // a holds the current pass and b the horizontal intermediate. Each of the three passes runs a
  // horizontal and then a vertical box of width 2r + 1 by running sums, which approximates a
  // Gaussian.
  std::vector<float> a = mask, b(mask.size(), 0.0f);
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < kShown; ++y) {
      float sum = 0.0f;
      // Primes the window centred on x = 0; samples outside the picture count as 0, so the blur
      // darkens towards the borders.
      for (int x = -radius; x <= radius; ++x) sum += (x >= 0 && x < kSize) ? a[static_cast<size_t>(y) * kSize + x] : 0.0f;
      for (int x = 0; x < kSize; ++x) {
        b[static_cast<size_t>(y) * kSize + x] = sum / static_cast<float>(2 * radius + 1);
        // Slides the window: drops the sample leaving on the left and adds the one entering on the
        // right.
        int out = x - radius, in = x + radius + 1;
        if (out >= 0) sum -= a[static_cast<size_t>(y) * kSize + out];
        if (in < kSize) sum += a[static_cast<size_t>(y) * kSize + in];
      }
    }
    for (int x = 0; x < kSize; ++x) {
      float sum = 0.0f;
      // Same running sum down each column, reading the horizontal result from b back into a.
      for (int y = -radius; y <= radius; ++y) sum += (y >= 0 && y < kShown) ? b[static_cast<size_t>(y) * kSize + x] : 0.0f;
      for (int y = 0; y < kShown; ++y) {
        a[static_cast<size_t>(y) * kSize + x] = sum / static_cast<float>(2 * radius + 1);
        int out = y - radius, in = y + radius + 1;
        if (out >= 0) sum -= b[static_cast<size_t>(out) * kSize + x];
        if (in < kShown) sum += b[static_cast<size_t>(in) * kSize + x];
      }
    }
  }
  return a;
}

// Letters with a coloured glow, a vertical gradient and a dark outline.
void Letter(Picture& picture, const std::string& text, float cx, float top, float scale, Colour upper, Colour lower,
            Colour glow, float spacing = 1.0f) {
  // For scale 9 the halo blur radius is 14 and the shadow radius 4; both radii grow with the
  // letter size.
  std::vector<float> mask = TextMask(text, cx, top, scale, spacing);
  std::vector<float> halo = Blur(mask, static_cast<int>(scale * 1.5f) + 1);
  std::vector<float> shadow = Blur(mask, static_cast<int>(scale * 0.4f) + 1);
  const float height = 7.0f * scale;
  for (int y = 0; y < kShown; ++y)
    for (int x = 0; x < kSize; ++x) {
      size_t i = static_cast<size_t>(y) * kSize + x;
      Colour& p = picture.At(x, y);
      // The shadow darkens by up to 0.8 and reaches that once the blurred coverage passes 1 / 1.8
      // ≈ 0.56; it is applied before the glow so the glow is not darkened.
      float dark = HClamp01(shadow[i] * 1.8f) * 0.8f;
      p.r *= 1.0f - dark;
      p.g *= 1.0f - dark;
      p.b *= 1.0f - dark;
      p.r += glow.r * halo[i] * 1.4f;
      p.g += glow.g * halo[i] * 1.4f;
      p.b += glow.b * halo[i] * 1.4f;
      // Outside the glyphs only the shadow and glow apply; the letter colour needs coverage above
      // 0.
      float m = mask[i];
      if (m <= 0.0f) continue;
      // The gradient runs from the colour upper at the top of the cells to lower at top + 7 ×
      // scale; glyph pixels are clamped into that range.
      float t = HClamp01((static_cast<float>(y) - top) / height);
      Colour c{upper.r + (lower.r - upper.r) * t, upper.g + (lower.g - upper.g) * t, upper.b + (lower.b - upper.b) * t};
      p.r = p.r * (1.0f - m) + c.r * m;
      p.g = p.g * (1.0f - m) + c.g * m;
      p.b = p.b * (1.0f - m) + c.b * m;
    }
}

// Darkens towards the edges, and the middle band where a text goes.
void Vignette(Picture& picture, float middle) {
  // Multiplies every shown pixel, so a scene calls it after its light sources and before lettering
  // it wants kept bright.
  for (int y = 0; y < kShown; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Maps pixel centres to -1..1 on both axes of the shown band.
      float fx = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
      float fy = (static_cast<float>(y) + 0.5f) / kShown * 2.0f - 1.0f;
      // The edge factor is 1 within radius 0.6 and falls towards 0.55 at 1.5; the corners at about
      // 1.41 come close to that.
      float edge = 1.0f - 0.45f * HSmoothStep(0.6f, 1.5f, std::sqrt(fx * fx + fy * fy));
      // A centred Gaussian dip: with middle = 0.7 the centre keeps 0.3 of its light, and middle =
      // 0 leaves only the edge factor.
      float band = 1.0f - middle * std::exp(-(fx * fx) / 0.5f) * std::exp(-(fy * fy) / 0.35f);
      Colour& p = picture.At(x, y);
      p.r *= edge * band;
      p.g *= edge * band;
      p.b *= edge * band;
    }
}

// A wedge-shaped ship seen from behind, with two engine glows.
void Ship(Picture& picture, float cx, float cy, float size) {
  // The box spans 4 sizes wide and 2 tall around the centre; the check inside skips pixels off the
  // shown band.
  for (int y = static_cast<int>(cy - size); y <= static_cast<int>(cy + size); ++y)
    for (int x = static_cast<int>(cx - size * 2.0f); x <= static_cast<int>(cx + size * 2.0f); ++x) {
      if (x < 0 || y < 0 || x >= kSize || y >= kShown) continue;
      float dx = (static_cast<float>(x) - cx) / size, dy = (static_cast<float>(y) - cy) / size;
      // Hull: a flat delta, wider at the back (bottom).
      float half = 0.25f + 1.35f * HClamp01((dy + 0.6f) / 1.1f);
      bool hull = dy > -0.6f && dy < 0.5f && std::fabs(dx) < half && std::fabs(dx) < 1.7f;
      // A thin vertical fin extends above the hull, up to dy = -0.95.
      bool fin = std::fabs(dx) < 0.08f && dy > -0.95f && dy < 0.3f;
      if (hull || fin) {
        // Darker towards the wing tips; the fin is 0.05 brighter.
        float shade = 0.09f + 0.07f * (1.0f - HClamp01(std::fabs(dx) / 1.6f)) + (fin ? 0.05f : 0.0f);
        // The hull replaces the pixel, hiding the stars behind it; the engine light is added on
        // top afterwards.
        picture.At(x, y) = Colour{shade * 0.9f, shade, shade * 1.15f};
      }
      // Two engines at dx = ±0.55 on the hull's back edge (dy = 0.5).
      for (float side : {-0.55f, 0.55f}) {
        float ex = dx - side, ey = dy - 0.5f;
        // An elliptical Gaussian that is flatter vertically because ey is weighted by 2.
        float g = std::exp(-(ex * ex + ey * ey * 2.0f) / 0.02f);
        picture.Add(x, y, Colour{0.55f, 0.8f, 1.0f}, g * 1.6f);
        // The trail exists only below the engines and fades with distance; the loop box ends at dy
        // = 1, so only half a size of it is drawn.
        float trail = ey > 0.0f ? std::exp(-ex * ex / 0.01f) * std::exp(-ey / 0.8f) * 0.6f : 0.0f;
        picture.Add(x, y, Colour{0.3f, 0.55f, 1.0f}, trail);
      }
    }
}

// The file: uncompressed 24-bit TGA, top row first.
std::vector<uint8_t> Tga24(const Picture& picture) {
  // TGA header: byte 2 = 2 (uncompressed true colour), bytes 12-15 width and height little-endian,
  // 16 bits per pixel, 17 = 0x20 for a top-left origin without alpha bits.
  std::vector<uint8_t> bytes(18, 0);
  bytes[2] = 2;
  bytes[12] = kSize & 0xFF;
  bytes[13] = kSize >> 8;
  bytes[14] = kSize & 0xFF;
  bytes[15] = kSize >> 8;
  bytes[16] = 24;
  bytes[17] = 0x20;
  bytes.reserve(bytes.size() + picture.pixels.size() * 3);
  // Clamps to 0..1 and rounds to the nearest byte.
  auto toByte = [](float v) { return static_cast<uint8_t>(HClamp01(v) * 255.0f + 0.5f); };
  // TGA stores blue, green, red in that order; all 1024 rows are written, the black lower quarter
  // included.
  for (const Colour& c : picture.pixels) {
    bytes.push_back(toByte(c.b));
    bytes.push_back(toByte(c.g));
    bytes.push_back(toByte(c.r));
  }
  return bytes;
}

// A square 32-bit TGA of one colour.
std::vector<uint8_t> Flat(int size, uint8_t grey, uint8_t alpha) {
  // Only the low byte of the size goes into the header, so size must stay below 256; descriptor
  // 0x28 is a top-left origin with 8 alpha bits.
  std::vector<uint8_t> bytes(18, 0);
  bytes[2] = 2;
  bytes[12] = static_cast<uint8_t>(size);
  bytes[14] = static_cast<uint8_t>(size);
  bytes[16] = 32;
  bytes[17] = 0x28;
  // Each pixel is blue, green, red (all grey) followed by alpha.
  for (int i = 0; i < size * size; ++i) {
    bytes.push_back(grey);
    bytes.push_back(grey);
    bytes.push_back(grey);
    bytes.push_back(alpha);
  }
  return bytes;
}

// JPEG at quality 90 through libjpeg, into memory.
std::vector<uint8_t> Jpeg(const Picture& picture) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // The libjpeg standard error manager is used, and its error handler exits the process on a fatal
  // error.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows the output buffer and reports its final size through out and size
  // after finishing.
  jpeg_mem_dest(&info, &out, &size);
  // Encodes the whole square, including the black rows below the shown band.
  info.image_width = kSize;
  info.image_height = kSize;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so that must be set first.
  jpeg_set_defaults(&info);
  // TRUE forces baseline-compatible quantisation tables.
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(kSize) * 3);
  // One scanline per call; next_scanline advances until every row is written.
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < kSize; ++x) {
      const Colour& c = picture.pixels[static_cast<size_t>(y) * kSize + x];
      row[static_cast<size_t>(x) * 3 + 0] = static_cast<uint8_t>(HClamp01(c.r) * 255.0f + 0.5f);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<uint8_t>(HClamp01(c.g) * 255.0f + 0.5f);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<uint8_t>(HClamp01(c.b) * 255.0f + 0.5f);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // The bytes are copied out before the compressor is destroyed and the libjpeg buffer is freed.
  std::vector<uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return bytes;
}

Picture Publisher() {
  Picture picture;
  // A calm field of stars behind the publisher's name and a thin orbit mark.
  Space(picture, 301u, Colour{0.10f, 0.12f, 0.22f}, Colour{0.06f, 0.16f, 0.18f});
  // With middle 0 only the edges darken, keeping the centre emblem bright.
  Vignette(picture, 0.0f);
  const float cx = 512.0f, cy = 300.0f;
  // The loop box covers the emblem centred at (512, 300) with a 120-pixel unit: the ring, the
  // orbit ellipse and the sun core.
  for (int y = 150; y < 450; ++y)
    for (int x = 360; x < 664; ++x) {
      float dx = (static_cast<float>(x) - cx) / 120.0f, dy = (static_cast<float>(y) - cy) / 120.0f;
      float r = std::sqrt(dx * dx + dy * dy);
      // A thin Gaussian ring at r = 1 (120 pixels), about 2.4 pixels wide.
      float ring = std::exp(-std::pow((r - 1.0f) / 0.02f, 2.0f));
      // An orbit ellipse with a horizontal half-axis of 1.15 × 120 ≈ 138 pixels and a vertical one
      // a third of that (≈ 46).
      float orbit = std::exp(-std::pow((std::sqrt(dx * dx + dy * dy * 9.0f) - 1.15f) / 0.015f, 2.0f));
      float sun = std::exp(-r * r / 0.03f);
      picture.Add(x, y, Colour{0.95f, 0.75f, 0.45f}, ring * 0.9f + sun * 1.2f);
      picture.Add(x, y, Colour{0.45f, 0.7f, 1.0f}, orbit * 0.8f);
    }
  // The title's cells are 9 pixels, so its letters are 63 pixels tall from row 480.
  Letter(picture, "ORRERY HOUSE", 512.0f, 480.0f, 9.0f, Colour{1.0f, 0.95f, 0.85f}, Colour{0.85f, 0.7f, 0.5f},
         Colour{0.25f, 0.18f, 0.08f}, 1.4f);
  Letter(picture, "PRESENTS", 512.0f, 580.0f, 4.0f, Colour{0.7f, 0.8f, 0.95f}, Colour{0.55f, 0.65f, 0.85f},
         Colour{0.05f, 0.08f, 0.15f}, 2.0f);
  return picture;
}

Picture Story() {
  Picture picture;
  Space(picture, 411u, Colour{0.30f, 0.08f, 0.28f}, Colour{0.08f, 0.18f, 0.30f});
  // The large planet (centre 760, 640, radius 330) runs off the right edge and the bottom of the
  // shown band; DrawPlanet's clamped box crops it.
  DrawPlanet(picture, Planet{760.0f, 640.0f, 330.0f, -0.55f, -0.7f, 0.45f, Colour{0.55f, 0.42f, 0.32f},
                             Colour{0.25f, 0.16f, 0.14f}, Colour{0.9f, 0.45f, 0.25f}, 71u, 0.28f});
  DrawPlanet(picture, Planet{170.0f, 140.0f, 46.0f, 0.6f, 0.2f, 0.7f, Colour{0.7f, 0.72f, 0.78f},
                             Colour{0.45f, 0.47f, 0.52f}, Colour{0.3f, 0.4f, 0.6f}, 83u, 0.0f});
  // The ship goes after the planets so its hull covers them.
  Ship(picture, 300.0f, 560.0f, 34.0f);
  // The text is typed over the middle: keep it dark there.
  Vignette(picture, 0.7f);
  return picture;
}

Picture Final() {
  Picture picture;
  Space(picture, 521u, Colour{0.12f, 0.20f, 0.34f}, Colour{0.30f, 0.22f, 0.10f});
  // Dawn: a sun rising over the planet's rim.
  DrawPlanet(picture, Planet{512.0f, 1480.0f, 900.0f, 0.0f, -0.95f, 0.3f, Colour{0.35f, 0.55f, 0.62f},
                             Colour{0.16f, 0.3f, 0.26f}, Colour{0.6f, 0.8f, 1.0f}, 97u, 0.0f});
  for (int y = 0; y < kShown; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Offsets are normalised separately by 1024 and 768, so the glow is an ellipse in pixels.
      float dx = (static_cast<float>(x) - 512.0f) / 1024.0f, dy = (static_cast<float>(y) - 585.0f) / 768.0f;
      float r2 = dx * dx + dy * dy;
      // A tight core (≈ 25 pixels to exp(-1) horizontally) plus a broad glow, centred just below
      // the planet's rim at row 585.
      picture.Add(x, y, Colour{1.0f, 0.8f, 0.55f}, std::exp(-r2 / 0.0006f) * 1.5f + std::exp(-r2 / 0.02f) * 0.35f);
      // A thin horizontal streak, about 5 pixels half-height to exp(-1), fading sideways by exp(-3
      // |dx|).
      float streak = std::exp(-dy * dy / 0.00004f) * std::exp(-std::fabs(dx) * 3.0f);
      picture.Add(x, y, Colour{1.0f, 0.85f, 0.6f}, streak * 0.7f);
    }
  // The ships are drawn after the sun so their hulls cover its glow.
  Ship(picture, 700.0f, 300.0f, 20.0f);
  Ship(picture, 780.0f, 340.0f, 14.0f);
  Ship(picture, 640.0f, 350.0f, 14.0f);
  Vignette(picture, 0.55f);
  return picture;
}

Picture Logo() {
  Picture picture;
  Space(picture, 613u, Colour{0.28f, 0.10f, 0.30f}, Colour{0.08f, 0.22f, 0.34f});
  // A ringed planet (tilt 0.3) above the title lettering.
  DrawPlanet(picture, Planet{512.0f, 300.0f, 150.0f, -0.6f, -0.5f, 0.62f, Colour{0.62f, 0.5f, 0.38f},
                             Colour{0.3f, 0.2f, 0.16f}, Colour{0.4f, 0.6f, 1.0f}, 131u, 0.3f});
  Vignette(picture, 0.0f);
  // The title's cells are 11 pixels from row 500; the second line is 3-pixel lettering at row 640.
  Letter(picture, "TORVIK ASCENT", 512.0f, 500.0f, 11.0f, Colour{1.0f, 0.92f, 0.7f}, Colour{0.95f, 0.55f, 0.2f},
         Colour{0.35f, 0.14f, 0.04f}, 1.3f);
  Letter(picture, "HALVO ENGINE", 512.0f, 640.0f, 3.0f, Colour{0.7f, 0.8f, 0.95f}, Colour{0.6f, 0.7f, 0.9f},
         Colour{0.03f, 0.05f, 0.1f}, 2.0f);
  return picture;
}

}  // namespace

// Each call redraws the picture from scratch; the result for a given name is the same every time.
std::vector<uint8_t> MakeIntroPicture(const std::string& name) {
  if (name == "publisher.tga") return Tga24(Publisher());
  if (name == "story.tga") return Tga24(Story());
  if (name == "final.tga") return Tga24(Final());
  if (name == "logo.jpg") return Jpeg(Logo());
  // Opaque black (alpha 255) for the fade; the veil below uses alpha 160 for a translucent black.
  if (name == "fade_black.tga") return Flat(16, 0, 255);
  if (name == "veil.tga") return Flat(16, 0, 160);
  return {};
}

bool GenerateIntroPictures(CHDataBuild& build, std::string* error) {
  // A fixed order; the first failed Add stops the loop and returns false.
  for (const char* name : {"publisher.tga", "story.tga", "final.tga", "logo.jpg", "fade_black.tga", "veil.tga"}) {
    // A logo of the data folder's own (an author's) takes the place of ours.
    if (std::string(name) == "logo.jpg" && build.Entries().count("textures/logo.jpg")) continue;
    // Every picture is stored under textures/ with the generator's origin label.
    if (!build.Add(std::string("textures/") + name, MakeIntroPicture(name), "intro picture generator", error))
      return false;
  }
  return true;
}
