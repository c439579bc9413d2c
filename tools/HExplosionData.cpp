/*
 * Draws the explosion assets procedurally and adds them to a CHDataBuild. Each texture is a lambda
 * giving the colour of one pixel, which MakeTga runs through EncodeTga32 into a 32-bit TGA. The
 * noisy textures sample Fractal, a sum of lattice value noise over an integer Hash, so their
 * pixels depend only on coordinates and seeds. Meshes are built as HMeshModel parts and turned
 * into file bytes by BuildMeshFile inside AddMesh. GenerateExplosionData adds every texture and
 * mesh in a fixed order and stops at the first Add or AddMesh that fails, leaving *error as that
 * call set it.
 */
#include "tools/HExplosionData.h"

#include "tools/HTgaWriter.h"
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Used for the angles of gib outlines and stone rings.
constexpr float kPi = 3.14159265358979f;

// Nominally 0..1 per channel. Several shaders add a white term to a tint and can go above 1;
// MakeTga passes such values on to EncodeTga32 unchanged.
struct Pixel {
  float r, g, b, a;  // 0..1
};

// An RGB colour with no alpha. MakeFire treats a negative r as a switch to the FireColour palette
// instead of a tint.
struct Tint {
  float r, g, b;
};


// An uncompressed 32-bit TGA with a top-left origin.
std::vector<uint8_t> MakeTga(int width, int height, const std::function<Pixel(int, int)>& shade) {
  // Only converts each Pixel into the HTexel that EncodeTga32 expects; all the shading happens in
  // `shade`.
  return EncodeTga32(width, height, [&](int x, int y) {
    const Pixel c = shade(x, y);
    return HTexel{c.r, c.g, c.b, c.a};
  });
}

// Smoothstep on a clamped input: 0 for t <= 0 and 1 for t >= 1. For example, 0.5 gives 0.5 and
// 0.25 gives 0.0625 * 2.5 = 0.15625.
float Smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// Hash-based value noise on a lattice, with fractal sums; deterministic.
float Hash(int x, int y, int seed) {
  // Unsigned 32-bit arithmetic wraps modulo 2^32, so large and negative lattice coordinates hash
  // without overflow. Negative ints convert to large unsigned values.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // Keeps the low 24 bits and divides by 2^24 - 1, so the result lies in 0..1 with both ends
  // included.
  return static_cast<float>(h & 0xFFFFFF) / 16777215.0f;
}

// Bilinear interpolation of the four corner hashes of the lattice cell, using smoothstepped
// fractions, so the result stays in 0..1. floor (not truncation) makes negative coordinates pick
// the cell below.
float ValueNoise(float x, float y, int seed) {
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  const float fx = Smooth(x - static_cast<float>(ix)), fy = Smooth(y - static_cast<float>(iy));
  const float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
  const float c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
  // This is lerp(lerp(a, b, fx), lerp(c, d, fx), fy) written out.
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Amplitudes 0.5, 0.25, 0.125 and 0.0625 total 0.9375 for four octaves, and dividing by that total
// keeps the result in 0..1. Each octave gets its own seed (seed + o * 17). octaves must be at
// least 1, since with 0 the result is 0/0.
float Fractal(float x, float y, int seed, int octaves = 4) {
  float sum = 0.0f, amplitude = 0.5f, total = 0.0f;
  for (int o = 0; o < octaves; ++o) {
    sum += amplitude * ValueNoise(x, y, seed + o * 17);
    total += amplitude;
    x *= 2.03f;
    y *= 2.03f;
    amplitude *= 0.5f;
  }
  return sum / total;
}

// Fire colours from white-hot through yellow and orange to a dark red.
Pixel FireColour(float heat) {
  // Red rises first and saturates at heat ≈ 0.455. Green starts at 0.265, and blue starts at 0.675
  // and only reaches 0.65 at heat 1. For example, heat 0.5 gives (1, 0.4, 0), which is orange.
  heat = std::clamp(heat, 0.0f, 1.0f);
  return Pixel{std::min(1.0f, heat * 2.2f), std::clamp(heat * 1.7f - 0.45f, 0.0f, 1.0f),
               std::clamp(heat * 2.0f - 1.35f, 0.0f, 1.0f), 1.0f};
}

// Cell coordinates: -1..1 across a cell of `cell` pixels.
float CellCoord(int p, int cell) { return (static_cast<float>(p % cell) + 0.5f) / static_cast<float>(cell) * 2.0f - 1.0f; }

// A 128-pixel lens glare. It has a hard core inside d = 0.25, a halo falling off as (1 - d)^2.5,
// and rays.
std::vector<uint8_t> MakeGlare() {
  constexpr int kSize = 128;
  return MakeTga(kSize, kSize, [](int x, int y) {
    const float cx = CellCoord(x, kSize), cy = CellCoord(y, kSize);
    const float d = std::sqrt(cx * cx + cy * cy);
    const float angle = std::atan2(cy, cx);
    const float core = Smooth(1.0f - d * 4.0f);
    const float halo = std::pow(std::max(0.0f, 1.0f - d), 2.5f);
    // Six thin rays of the lens.
    const float rays = std::pow(std::fabs(std::cos(angle * 3.0f)), 60.0f) * Smooth(1.0f - d);
    // |cos 3θ| peaks at six angles, and raising it to the 60th power leaves only thin spokes,
    // faded out toward d = 1. Alpha is the clamped sum, and the colour whitens only in the core.
    const float a = std::min(1.0f, core + halo * 0.55f + rays * 0.5f);
    return Pixel{1.0f, 0.85f + 0.15f * core, 0.6f + 0.4f * core, a};
  });
}

// The noise is sampled at an offset of +10 so that it does not start at the lattice origin. body
// is 1 at the centre where the noise is high, and is 0 at d >= 1 whatever n is, so the fire never
// touches the tile edge.
std::vector<uint8_t> MakeFire(const Tint& tint, int seed) {
  constexpr int kSize = 128;
  return MakeTga(kSize, kSize, [tint, seed](int x, int y) {
    const float cx = CellCoord(x, kSize), cy = CellCoord(y, kSize);
    const float d = std::sqrt(cx * cx + cy * cy);
    const float n = Fractal(cx * 3.0f + 10.0f, cy * 3.0f + 10.0f, seed);
    const float body = Smooth((1.0f - d) * 1.6f - (1.0f - n) * 0.7f);
    const float heat = std::clamp(body * (0.85f + n * 0.8f), 0.0f, 1.0f);
    // This branch is taken only for the exp_fire call, which passes r = -1.
    if (tint.r < 0.0f) {
      const Pixel f = FireColour(heat);
      return Pixel{f.r, f.g, f.b, std::min(1.0f, body * 1.3f)};
    }
    // White is added from heat 0.375 and reaches full strength at heat 1, since heat * 1.6 - 0.6
    // maps 0.375..1 to 0..1.
    const float white = Smooth(heat * 1.6f - 0.6f);
    return Pixel{tint.r * heat + white, tint.g * heat + white, tint.b * heat + white, body};
  });
}

}  // namespace

// Sixteen 64-pixel frames are read row by row. For example, pixel (130, 70) is in row 1, column 2,
// which is frame 6 with t = 0.4. The radius grows from 0.35 to 0.95 along sqrt(t), so it is
// fastest at the start. The noise drifts with t, so neighbouring frames differ smoothly.
std::vector<uint8_t> MakeFireballAtlas() {
  constexpr int kCell = 64, kCells = 4;
  return MakeTga(kCell * kCells, kCell * kCells, [](int x, int y) {
    const int frame = (y / kCell) * kCells + x / kCell;
    const float t = static_cast<float>(frame) / 15.0f;  // 0 at the burst, 1 at the end
    const float cx = CellCoord(x, kCell), cy = CellCoord(y, kCell);
    const float d = std::sqrt(cx * cx + cy * cy);
    const float radius = 0.35f + 0.6f * std::sqrt(t);
    const float n = Fractal(cx * 2.5f + 3.0f * t, cy * 2.5f - 2.0f * t, 7);
    // The distance relative to the current radius, warped by up to ±0.35 of noise so the rim is
    // ragged.
    const float edge = d / radius - (n - 0.5f) * 0.7f;
    // Fully opaque wherever edge <= 2/3; it fades to 0 at edge = 1.
    const float body = Smooth((1.0f - edge) * 3.0f);
    // White-hot at first and burning yellow-orange through most of the run;
    // only the last frames cool at the rim into a little smoke, so that the
    // fireball reads as fire rather than as a grey cloud.
    const float heat = std::clamp((1.0f - edge) * (2.0f - 1.1f * t) + n * 0.45f + 0.15f * (1.0f - t), 0.0f, 1.0f);
    Pixel p = FireColour(heat);
    // Smoke appears only when t > 0.4375, which is frame 7 (t ≈ 0.467) onward. It is weighted by 1
    // - heat, so the hot parts of late frames keep their fire colour.
    const float smoke = Smooth(t * 1.6f - 0.7f) * (1.0f - heat);
    p.r = p.r * (1.0f - smoke) + 0.25f * smoke;
    p.g = p.g * (1.0f - smoke) + 0.22f * smoke;
    p.b = p.b * (1.0f - smoke) + 0.2f * smoke;
    // The opacity scale falls from 1.15 in frame 0 to 0.5 in frame 15.
    p.a = std::min(1.0f, body * (1.15f - 0.65f * t));
    return p;
  });
}

// The noise is sampled in (angle, distance) space, so it breaks the ring up around its
// circumference. atan2 * 4 + 20 keeps the x coordinate at roughly 7.4..32.6.
std::vector<uint8_t> MakeShockRing() {
  constexpr int kSize = 128;
  return MakeTga(kSize, kSize, [](int x, int y) {
    const float cx = CellCoord(x, kSize), cy = CellCoord(y, kSize);
    const float d = std::sqrt(cx * cx + cy * cy);
    const float n = Fractal(std::atan2(cy, cx) * 4.0f + 20.0f, d * 6.0f, 31, 3);
    // A Gaussian ring at d = 0.8. For example, at d = 0.86 it is exp(-1) ≈ 0.37. inner adds a
    // faint fill of at most 0.35 between d ≈ 0.2 and 0.85.
    const float ring = std::exp(-std::pow((d - 0.8f) / 0.06f, 2.0f));
    const float inner = Smooth((d - 0.2f) / 0.6f) * Smooth((0.85f - d) * 8.0f) * 0.35f;
    const float a = std::clamp((ring + inner) * (0.7f + 0.6f * n), 0.0f, 1.0f);
    return Pixel{0.75f + 0.25f * ring, 0.85f + 0.15f * ring, 1.0f, a};
  });
}

namespace {

// A 4 × 2 grid of 64-pixel cells: columns are ages 0..3 (t = age / 3) and rows are kinds. Row 0 is
// fire turning to smoke; row 1 is thin smoke. The puff radius grows from 0.6 to 0.95 with age.
std::vector<uint8_t> MakePuffs() {
  constexpr int kCell = 64;
  return MakeTga(kCell * 4, kCell * 2, [](int x, int y) {
    const int age = x / kCell, kind = y / kCell;
    const float t = static_cast<float>(age) / 3.0f;
    const float cx = CellCoord(x, kCell), cy = CellCoord(y, kCell);
    const float d = std::sqrt(cx * cx + cy * cy);
    const float n = Fractal(cx * 3.0f + static_cast<float>(age) * 5.0f, cy * 3.0f + static_cast<float>(kind) * 9.0f, 13);
    const float body = Smooth((1.0f - d / (0.6f + 0.35f * t)) * 2.0f - (1.0f - n) * 0.8f);
    if (kind == 0) {
      // Fire that cools to smoke as the puff ages.
      const float heat = std::clamp((1.0f - t) * (0.7f + n * 0.6f), 0.0f, 1.0f);
      Pixel f = FireColour(heat);
      const float grey = 0.18f + 0.1f * n;
      // The blend toward grey by age: 0 at age 0, Smooth(0.3) ≈ 0.216 at age 1, Smooth(0.8) ≈
      // 0.896 at age 2, and 1 at age 3.
      const float mix = Smooth(t * 1.5f - 0.2f);
      return Pixel{f.r * (1 - mix) + grey * mix, f.g * (1 - mix) + grey * mix, f.b * (1 - mix) + grey * mix,
                   body * (0.95f - 0.45f * t)};
    }
    // Thin smoke: the debris trails should haze the view, never wall it off.
    const float grey = 0.3f + 0.25f * n;
    // The alpha scale is at most 0.45 at age 0 and drops to 0.15 at age 3.
    return Pixel{grey, grey * 0.97f, grey * 0.95f, body * (0.45f - 0.3f * t)};
  });
}

// A 32-pixel spark: a core inside d = 0.4 in a glow that reaches d = 1, warm white turning white
// in the core.
std::vector<uint8_t> MakeSpark() {
  constexpr int kSize = 32;
  return MakeTga(kSize, kSize, [](int x, int y) {
    const float cx = CellCoord(x, kSize), cy = CellCoord(y, kSize);
    const float d = std::sqrt(cx * cx + cy * cy);
    const float core = Smooth(1.0f - d * 2.5f);
    const float glow = Smooth(1.0f - d);
    return Pixel{1.0f, 0.8f + 0.2f * core, 0.45f + 0.55f * core, std::min(1.0f, core + glow * 0.6f)};
  });
}

// A band across u; `headAtEnd` puts the bright end at v = 1, else at v = 0.
std::vector<uint8_t> MakeBand(const Tint& tint, bool headAtEnd) {
  // The alpha scale along v runs linearly from 1 at the head to 0.15 at the tail. Across u, colour
  // moves from the tint to white in the core, which spans |u| < 1/3.
  constexpr int kWidth = 32, kHeight = 64;
  return MakeTga(kWidth, kHeight, [tint, headAtEnd](int x, int y) {
    const float across = std::fabs(CellCoord(x, kWidth));
    const float along = (static_cast<float>(y) + 0.5f) / kHeight;
    const float head = headAtEnd ? along : 1.0f - along;
    const float core = Smooth(1.0f - across * 3.0f);
    const float edge = Smooth(1.0f - across);
    // For example, at the centre line with head = 0.5: min(1, 0.7 + 1) * (0.15 + 0.425) = 0.575.
    const float a = std::min(1.0f, edge * 0.7f + core) * (0.15f + 0.85f * head);
    return Pixel{tint.r + (1.0f - tint.r) * core, tint.g + (1.0f - tint.g) * core, tint.b + (1.0f - tint.b) * core,
                 a};
  });
}

// Eight frames (4 × 2) of an impact flash: a bright burst with spikes that
// widens and fades.
std::vector<uint8_t> MakeHitFlash(const Tint& tint, int seed) {
  // Eight frames with t = frame / 7. |cos 4θ|^12 gives eight spikes, and the seed rotates them per
  // texture. Seeding the noise with seed + frame changes the grain each frame.
  constexpr int kCell = 64;
  return MakeTga(kCell * 4, kCell * 2, [tint, seed](int x, int y) {
    const int frame = (y / kCell) * 4 + x / kCell;
    const float t = static_cast<float>(frame) / 7.0f;
    const float cx = CellCoord(x, kCell), cy = CellCoord(y, kCell);
    const float d = std::sqrt(cx * cx + cy * cy);
    const float angle = std::atan2(cy, cx);
    const float spikes = std::pow(std::fabs(std::cos(angle * 4.0f + static_cast<float>(seed))), 12.0f);
    const float radius = 0.3f + 0.6f * t;
    const float n = Fractal(cx * 4.0f, cy * 4.0f, seed + frame);
    const float burst = Smooth(1.0f - d / radius + (n - 0.5f) * 0.4f);
    const float rays = spikes * Smooth(1.0f - d / (radius * 1.6f));
    // The white core shrinks relative to the burst and fades with 1 - t, so frame 7 has none.
    const float core = Smooth(1.0f - d / (radius * 0.35f)) * (1.0f - t);
    const float a = std::min(1.0f, (burst * 0.8f + rays * 0.7f + core) * (1.0f - 0.8f * t));
    return Pixel{tint.r + (1.0f - tint.r) * core, tint.g + (1.0f - tint.g) * core, tint.b + (1.0f - tint.b) * core,
                 a};
  });
}

// Seams are 2 pixels wide, every 32 pixels in x and 48 in y. A second, coarser noise darkens
// scorched areas and adds red embers where the scorch is strongest.
std::vector<uint8_t> MakeGibMetal() {
  constexpr int kSize = 128;
  return MakeTga(kSize, kSize, [](int x, int y) {
    const float u = static_cast<float>(x) / kSize, v = static_cast<float>(y) / kSize;
    const float n = Fractal(u * 8.0f, v * 8.0f, 41);
    // Plates with seams and rivets, blackened and glowing at the torn edges.
    const bool seam = (x % 32) < 2 || (y % 48) < 2;
    // A rivet is any pixel within 2 pixels (squared distance < 4) of (6, 6) inside each plate.
    const bool rivet = ((x % 32) - 6) * ((x % 32) - 6) + ((y % 48) - 6) * ((y % 48) - 6) < 4;
    float grey = 0.45f + 0.2f * n - (seam ? 0.2f : 0.0f) + (rivet ? 0.15f : 0.0f);
    const float scorch = Smooth(Fractal(u * 3.0f + 5.0f, v * 3.0f, 43) * 2.0f - 0.9f);
    grey *= 1.0f - 0.7f * scorch;
    const float ember = Smooth(scorch * 2.0f - 1.4f) * n;
    return Pixel{grey * 0.95f + ember, grey + ember * 0.45f, grey * 1.08f, 1.0f};
  });
}

// Cracks glow where a second fractal is within 1/14 ≈ 0.071 of 0.5, giving thin orange-white lines
// over dark rock.
std::vector<uint8_t> MakeHotStone() {
  constexpr int kSize = 128;
  return MakeTga(kSize, kSize, [](int x, int y) {
    const float u = static_cast<float>(x) / kSize, v = static_cast<float>(y) / kSize;
    const float n = Fractal(u * 6.0f, v * 6.0f, 51);
    const float crack = Smooth(1.0f - std::fabs(Fractal(u * 4.0f + 7.0f, v * 4.0f, 53) - 0.5f) * 14.0f);
    const float rock = 0.18f + 0.2f * n;
    return Pixel{rock + crack, rock * 0.9f + crack * 0.45f, rock * 0.8f + crack * 0.1f, 1.0f};
  });
}

// A Gaussian ring of radius 0.6 and width 0.2, coloured from FireColour with heat 0.45..0.75. Its
// alpha is capped by the 0.6 factor and the clamp.
std::vector<uint8_t> MakeScorch() {
  constexpr int kSize = 128;
  return MakeTga(kSize, kSize, [](int x, int y) {
    const float cx = CellCoord(x, kSize), cy = CellCoord(y, kSize);
    const float d = std::sqrt(cx * cx + cy * cy);
    const float n = Fractal(cx * 5.0f + 2.0f, cy * 5.0f, 61);
    const float ring = std::exp(-std::pow((d - 0.6f) / 0.2f, 2.0f)) * (0.5f + n);
    const Pixel f = FireColour(0.45f + 0.3f * n);
    return Pixel{f.r, f.g, f.b, std::clamp(ring * 0.6f, 0.0f, 1.0f)};
  });
}

// ---------------------------------------------------------------------------
// Meshes

// Crossed planes through the origin (three along the axes, two diagonals),
// each textured 0..1, so the fire looks round from every side.
HMeshModel MakeFireModel(float radius) {
  // Each plane is spanned by two half-axis vectors a and b, and its normal is a × b. k = r *
  // 0.7071 gives the diagonal vectors a length of about r, so all five quads are the same size.
  HMeshModel model;
  HMeshPart& surf = model.AddPart("surf");
  const std::vector<D3DXVECTOR2> uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const float r = radius, k = radius * 0.7071f;
  const D3DXVECTOR3 planes[5][2] = {{{r, 0, 0}, {0, r, 0}}, {{r, 0, 0}, {0, 0, r}}, {{0, r, 0}, {0, 0, r}},
                                    {{k, k, 0}, {0, 0, r}}, {{k, -k, 0}, {0, 0, r}}};
  for (const auto& p : planes) {
    const D3DXVECTOR3 a = p[0], b = p[1];
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &a, &b);
    D3DXVec3Normalize(&n, &n);
    // Corners are -a-b, a-b, a+b and -a+b, mapped to uv (0,0), (1,0), (1,1) and (0,1), so every
    // plane shows the whole texture.
    surf.AddFace({-a - b, a - b, a + b, -a + b}, n, 0xFFFFFFFF, uv);
  }
  surf.Volume(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(r, r, r));
  return model;
}

// A flat square facing +z (both sides drawn by the additive pass).
HMeshModel MakePlaneModel(const char* part, float radius) {
  // Corner (-r, r) gets uv (0, 0), so the texture's top row lies along +y. The volume is given a
  // depth of 0.05.
  HMeshModel model;
  HMeshPart& p = model.AddPart(part);
  const float r = radius;
  p.AddFace({{-r, -r, 0}, {r, -r, 0}, {r, r, 0}, {-r, r, 0}}, D3DXVECTOR3(0, 0, 1), 0xFFFFFFFF,
            {{0, 1}, {1, 1}, {1, 0}, {0, 0}});
  p.Volume(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(r, r, 0.05f));
  return model;
}

// A deterministic random generator for the shapes.
class ShapeRandom {
 public:
  // A xorshift32 generator whose seed is scrambled by a multiply and +1. Next returns the low 24
  // bits as 0..1, so the same seed yields the same shape on every build.
  explicit ShapeRandom(uint32_t seed) : m_State(seed * 2654435761u + 1u) {}
  float Next() {  // 0..1
    m_State ^= m_State << 13;
    m_State ^= m_State >> 17;
    m_State ^= m_State << 5;
    return static_cast<float>(m_State & 0xFFFFFF) / 16777215.0f;
  }

 private:
  uint32_t m_State;
};

// A slab of `thickness` over an outline in the x-y plane (counter-clockwise),
// with its top, bottom and rim faces.
void Slab(HMeshPart& part, const std::vector<D3DXVECTOR2>& outline, float z, float thickness) {
  // outline must not be empty, since the centre divides by n. The top and bottom are fanned from
  // the centroid, which suits outlines that are star-shaped around it.
  const size_t n = outline.size();
  const float top = z + thickness * 0.5f, bottom = z - thickness * 0.5f;
  auto uv = [](const D3DXVECTOR2& p) { return D3DXVECTOR2(p.x * 0.5f + 0.5f, p.y * 0.5f + 0.5f); };
  D3DXVECTOR2 centre(0, 0);
  for (const auto& p : outline) centre += p;
  centre /= static_cast<float>(n);
  for (size_t i = 0; i < n; ++i) {
    const D3DXVECTOR2 a = outline[i], b = outline[(i + 1) % n];
    part.AddFace({{centre.x, centre.y, top}, {a.x, a.y, top}, {b.x, b.y, top}}, D3DXVECTOR3(0, 0, 1), 0xFFFFFFFF,
                 {uv(centre), uv(a), uv(b)});
    // The bottom fan reverses a and b relative to the top, so its winding matches its -z normal.
    part.AddFace({{centre.x, centre.y, bottom}, {b.x, b.y, bottom}, {a.x, a.y, bottom}}, D3DXVECTOR3(0, 0, -1),
                 0xFFFFFFFF, {uv(centre), uv(b), uv(a)});
    // (b.y - a.y, a.x - b.x) is the edge rotated a quarter turn clockwise, which points outward
    // for a counter-clockwise outline. For example, a = (1, 0) and b = (0, 1) give (1, 1) / √2.
    D3DXVECTOR3 out(b.y - a.y, a.x - b.x, 0.0f);
    D3DXVec3Normalize(&out, &out);
    part.AddFace({{a.x, a.y, bottom}, {b.x, b.y, bottom}, {b.x, b.y, top}, {a.x, a.y, top}}, out, 0xFFFFFFFF,
                 {{0, 0}, {1, 0}, {1, 0.1f}, {0, 0.1f}});
  }
}

}  // namespace

// Everything derives from index. Take index 6: seed 6 * 7919, 6 % 4 = 2 gives 8 corners, even
// means no x stretch, 6 % 3 = 0 gives thickness 0.08, and it gets both the box and the cylinder.
HMeshModel MakeGibModel(int index) {
  HMeshModel model;
  HMeshPart& part = model.AddPart("fighter");
  ShapeRandom random(static_cast<uint32_t>(index) * 7919u);
  // A torn plate: a jagged outline of 6 to 9 corners.
  const int corners = 6 + index % 4;
  std::vector<D3DXVECTOR2> outline;
  for (int i = 0; i < corners; ++i) {
    // The jitter is only 0.3 of a step, so the angles still increase and the outline stays
    // counter-clockwise, as Slab needs.
    const float angle = 2.0f * kPi * (static_cast<float>(i) + 0.3f * random.Next()) / static_cast<float>(corners);
    const float r = 0.45f + 0.55f * random.Next();
    outline.emplace_back(r * std::cos(angle) * (1.0f + 0.4f * static_cast<float>(index % 2)), r * std::sin(angle));
  }
  Slab(part, outline, 0.0f, 0.08f + 0.04f * static_cast<float>(index % 3));
  // Some fragments keep a spar or a piece of equipment.
  if (index % 2 == 0) part.Box(D3DXVECTOR3(0.1f, 0.0f, 0.12f), D3DXVECTOR3(0.6f, 0.08f, 0.08f), 0xFFFFFFFF);
  if (index % 3 == 0) part.Cylinder(D3DXVECTOR3(-0.2f, 0.2f, 0.04f), D3DXVECTOR3(0, 0, 1), 0.18f, 0.3f, 8, 0xFFFFFFFF);
  part.VolumeAroundGeometry();
  return model;
}

namespace {

// A jagged rock: an octahedron-like hull with its corners pushed in and out.
HMeshModel MakeStoneModel() {
  // Five rings of seven points; the middle rings take random radii from 0.7 to 1.2. At the poles
  // sin φ = 0, so all seven points of ring 0 (and of ring 4) sit at z = ±0.8.
  HMeshModel model;
  HMeshPart& part = model.AddPart("stone");
  ShapeRandom random(97u);
  constexpr int kRings = 4, kSegments = 7;
  std::vector<D3DXVECTOR3> points;
  for (int ring = 0; ring <= kRings; ++ring) {
    const float phi = kPi * static_cast<float>(ring) / kRings;
    for (int s = 0; s < kSegments; ++s) {
      const float theta = 2.0f * kPi * static_cast<float>(s) / kSegments;
      const float r = (ring == 0 || ring == kRings) ? 0.8f : 0.7f + 0.5f * random.Next();
      points.emplace_back(r * std::sin(phi) * std::cos(theta), r * std::sin(phi) * std::sin(theta), r * std::cos(phi));
    }
  }
  // s is wrapped modulo kSegments, so the last segment joins back to the first.
  auto at = [&](int ring, int s) { return points[static_cast<size_t>(ring * kSegments + (s % kSegments))]; };
  for (int ring = 0; ring < kRings; ++ring)
    for (int s = 0; s < kSegments; ++s) {
      const D3DXVECTOR3 a = at(ring, s), b = at(ring, s + 1), c = at(ring + 1, s + 1), d = at(ring + 1, s);
      // Each quad's normal is the direction from the origin to its centroid, and it is shared by
      // both triangles.
      const D3DXVECTOR3 mid = (a + b + c + d) * 0.25f;
      D3DXVECTOR3 out;
      D3DXVec3Normalize(&out, &mid);
      const float u0 = static_cast<float>(s) / kSegments, u1 = static_cast<float>(s + 1) / kSegments;
      const float v0 = static_cast<float>(ring) / kRings, v1 = static_cast<float>(ring + 1) / kRings;
      part.AddFace({a, b, c}, out, 0xFFFFFFFF, {{u0, v0}, {u1, v0}, {u1, v1}});
      part.AddFace({a, c, d}, out, 0xFFFFFFFF, {{u0, v0}, {u1, v1}, {u0, v1}});
    }
  part.VolumeAroundGeometry();
  return model;
}

// On a BuildMeshFile failure, *error is the path followed by its problem; otherwise Add rules on
// duplicates and empty paths.
bool AddMesh(CHDataBuild& build, const std::string& path, const HMeshModel& model, std::string* error) {
  std::vector<uint8_t> bytes;
  std::string problem;
  if (!BuildMeshFile(model, &bytes, &problem)) {
    if (error) *error = path + ": " + problem;
    return false;
  }
  return build.Add(path, std::move(bytes), "explosion data generator", error);
}

}  // namespace

// A name that is already in the build makes Add fail, and this returns false at that point with
// the assets before it already added.
bool GenerateExplosionData(CHDataBuild& build, std::string* error) {
  const char* origin = "explosion data generator";
  struct Named {
    const char* name;
    Tint tint;
  };
  const Named rays[] = {{"blue", {0.35f, 0.55f, 1.0f}}, {"cyan", {0.3f, 0.9f, 1.0f}},   {"green", {0.3f, 1.0f, 0.5f}},
                        {"violet", {0.7f, 0.4f, 1.0f}}, {"gold", {1.0f, 0.8f, 0.3f}},   {"white", {0.85f, 0.9f, 1.0f}}};
  const Named hits[] = {{"orange", {1.0f, 0.55f, 0.15f}}, {"blue", {0.3f, 0.5f, 1.0f}},  {"cyan", {0.3f, 0.9f, 1.0f}},
                        {"green", {0.3f, 1.0f, 0.5f}},    {"violet", {0.7f, 0.4f, 1.0f}}, {"gold", {1.0f, 0.8f, 0.3f}},
                        {"ice", {0.52f, 0.87f, 1.0f}}};
  if (!build.Add("textures/exp_fireball.tga", MakeFireballAtlas(), origin, error) ||
      !build.Add("textures/exp_glare.tga", MakeGlare(), origin, error) ||
      !build.Add("textures/exp_fire.tga", MakeFire(Tint{-1.0f, 0.0f, 0.0f}, 3), origin, error) ||
      !build.Add("textures/exp_fire_blue.tga", MakeFire(Tint{0.3f, 0.55f, 1.0f}, 5), origin, error) ||
      !build.Add("textures/exp_puffs.tga", MakePuffs(), origin, error) ||
      !build.Add("textures/exp_spark.tga", MakeSpark(), origin, error) ||
      !build.Add("textures/exp_streak.tga", MakeBand(Tint{1.0f, 0.6f, 0.2f}, true), origin, error) ||
      !build.Add("textures/exp_shock.tga", MakeShockRing(), origin, error) ||
      !build.Add("textures/exp_scorch.tga", MakeScorch(), origin, error) ||
      !build.Add("textures/gib_metal.tga", MakeGibMetal(), origin, error) ||
      !build.Add("textures/stone_hot.tga", MakeHotStone(), origin, error))
    return false;
  // Ray bands put their bright head at v = 0; the streak above uses v = 1.
  for (const Named& r : rays)
    if (!build.Add(std::string("textures/ray_") + r.name + ".tga", MakeBand(r.tint, false), origin, error)) return false;
  // The seven hit flashes get seeds 71 through 77, so their spikes and noise differ from one
  // another.
  int seed = 71;
  for (const Named& h : hits)
    if (!build.Add(std::string("textures/hit_") + h.name + ".tga", MakeHitFlash(h.tint, seed++), origin, error))
      return false;
  if (!AddMesh(build, "objects/fire6.a3d", MakeFireModel(4.5f), error) ||
      !AddMesh(build, "objects/fire6_.a3d", MakeFireModel(3.0f), error) ||
      !AddMesh(build, "objects/stone_fire.a3d", MakeStoneModel(), error) ||
      !AddMesh(build, "objects/blast.a3d", MakePlaneModel("shield", 2.0f), error) ||
      !AddMesh(build, "objects/xplode.a3d", MakePlaneModel("xplode", 3.0f), error))
    return false;
  // Gibs 1..6 cover every combination of index % 2 and index % 3.
  for (int i = 1; i <= 6; ++i)
    if (!AddMesh(build, "objects/gib" + std::to_string(i) + ".a3d", MakeGibModel(i), error)) return false;
  return true;
}
