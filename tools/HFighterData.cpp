/*
 * Builds every asset the enemy fighters need and adds each one to a CHDataBuild: TGA textures
 * shaded pixel by pixel, meshes assembled from primitives, and plain-text object definitions and
 * info sheets. One table of designs drives everything per type: its builder function shapes the
 * hull, canopy and nozzle parts in a building frame (nose +z), and TurnPart then rotates the whole
 * part tree into the enemies' frame (nose -x). Mount and engine points in the info sheet go
 * through the same rotation, so they line up with the turned mesh. GenerateFighterData writes
 * per-type files first, then flames, particles, weapon effects and textures, and stops at the
 * first failed add.
 */
#include "tools/HFighterData.h"

#include "tools/HTgaWriter.h"
#include "tools/HNoise.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Single-precision pi, used for the angles of the ellipsoid grid and of the ring-shaped Halo hull.
constexpr float kPi = 3.14159265358979f;
// Passed as the origin argument of every build.Add call in this file, so all entries it produces
// carry the same tag.
const char* kOrigin = "fighter data generator";

// Stores the message only when the caller passed an error string, and always returns false, so
// callers can write `return Fail(...)`.
bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

// ---------------------------------------------------------------------------
// Textures

struct Rgba {
  // Tga forwards the channels unchanged into HTexel, so every shading function below produces
  // values on this scale.
  float r, g, b, a;  // 0..1
};


// An uncompressed 32-bit TGA with a top-left origin.
std::vector<uint8_t> Tga(int width, int height, const std::function<Rgba(int, int)>& shade) {
  // Adapts a per-pixel Rgba shader to EncodeTga32; the shader is called with integer pixel
  // coordinates, x across and y down from the top row.
  return EncodeTga32(width, height, [&](int x, int y) {
    const Rgba c = shade(x, y);
    return HTexel{c.r, c.g, c.b, c.a};
  });
}

// Smoothstep with a clamped input, so anything at or below 0 gives 0 and anything at or above 1
// gives 1; e.g. t = 0.25 gives 0.0625 * 2.5 = 0.15625, and t = 0.5 gives 0.5.
float Smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}



// Three octaves at doubling frequencies with weights 0.5, 0.3 and 0.2, which sum to 1, so the
// result is a weighted mean that stays within the range of a single HValueNoise value; each octave
// gets its own seed (seed, seed + 1, seed + 2) so the layers differ.
float Fractal(float x, float y, int seed) {
  return 0.5f * HValueNoise(x, y, static_cast<uint32_t>(seed)) + 0.3f * HValueNoise(x * 2.0f, y * 2.0f, static_cast<uint32_t>(seed + 1)) +
         0.2f * HValueNoise(x * 4.0f, y * 4.0f, static_cast<uint32_t>(seed + 2));
}

// Light hull plating: panels with darker seams and a little grain; the
// vertex colours of the models tint it.
std::vector<uint8_t> HullPanels() {
  // Every 32-pixel square is one panel of the 128 × 128 tile, so the tile repeats without a
  // visible join.
  return Tga(128, 128, [](int x, int y) {
    // Seams run along every 32nd row and column, plus a half-height seam at row 16 of panels in
    // even columns only (x / 32 even), which staggers the panels; e.g. x = 10, y = 48 is a seam, x
    // = 40, y = 48 is not.
    const bool seam = x % 32 == 0 || y % 32 == 0 || (y % 32 == 16 && (x / 32) % 2 == 0);
    // Rivets sit 4 pixels in from each panel edge on both axes, giving four per panel.
    const bool rivet = (x % 32 == 4 || x % 32 == 28) && (y % 32 == 4 || y % 32 == 28);
    // Dividing by 8 makes the grain vary over about eight pixels; the 0.9 base keeps the plating
    // mostly light.
    const float grain = 0.9f + 0.1f * Fractal(static_cast<float>(x) / 8.0f, static_cast<float>(y) / 8.0f, 3);
    // Seams take priority over rivets, and rivets over grain.
    const float v = seam ? 0.55f : rivet ? 0.7f : grain;
    return Rgba{v, v, v, 1.0f};
  });
}

// A band across u for beams, bolts, tails and trails: a white-hot core in a
// coloured glow, constant along v.
std::vector<uint8_t> Band(Rgba colour, float coreWidth) {
  // The shader ignores y, so all 16 rows are identical and the band can stretch along v without
  // visible change.
  return Tga(64, 16, [=](int x, int) {
    // Distance from the centre line, measured at pixel centres: 0 in the middle and almost 1 at
    // the edges; e.g. x = 31 gives |31.5 / 32 - 1| = 0.015625.
    const float across = std::fabs((static_cast<float>(x) + 0.5f) / 64.0f * 2.0f - 1.0f);
    // The core shrinks with coreWidth and is 0 once across ≥ coreWidth; e.g. coreWidth 0.25 and
    // across 0.125 give Smooth(0.5) = 0.5.
    const float core = Smooth(1.0f - across / coreWidth);
    // The 1.4 power makes the glow fall off faster toward the edges than a plain smoothstep.
    const float glow = std::pow(Smooth(1.0f - across), 1.4f);
    // Each channel is pulled from the tint toward white by the core, and alpha adds glow and core,
    // capped at 1, so the centre is opaque white while the edges show only the faded tint.
    return Rgba{colour.r + (1.0f - colour.r) * core, colour.g + (1.0f - colour.g) * core,
                colour.b + (1.0f - colour.b) * core, std::min(1.0f, glow * 0.95f + core)};
  });
}

// A flame along v: bright and opaque at the nozzle (v = 1), fading toward
// the tip (v = 0), with a white core across u.
std::vector<uint8_t> FlameJet() {
  // 32 pixels across, 64 along the flame.
  return Tga(32, 64, [](int x, int y) {
    // Row 0 (the top) gives v near 0, the tip; row 63 gives v = 0.992, the nozzle end.
    const float v = (static_cast<float>(y) + 0.5f) / 64.0f;
    const float across = std::fabs((static_cast<float>(x) + 0.5f) / 32.0f * 2.0f - 1.0f);
    // Scaling across by 1.6 limits the white core to the middle 62.5% of the width, and
    // multiplying by v fades the core out toward the tip.
    const float core = Smooth(1.0f - across * 1.6f) * v;
    // A light grey that the core lifts toward white; alpha follows v^1.4, so the tip half fades
    // faster than linearly (v = 0.5 gives about 0.38).
    return Rgba{0.8f + 0.2f * core, 0.8f + 0.2f * core, 0.8f + 0.2f * core, std::pow(v, 1.4f)};
  });
}

// Hexagonal energy cells for the shields, brightest on the cell edges.
std::vector<uint8_t> ShieldHex() {
  // Cells are 16 pixels wide, so the 128-pixel tile holds eight per row.
  return Tga(128, 128, [](int x, int y) {
    const float fx = static_cast<float>(x) / 16.0f, fy = static_cast<float>(y) / 16.0f;
    // Row height 0.866 is the √3/2 spacing of a hexagon grid.
    const float row = std::floor(fy / 0.866f);
    // Odd rows are shifted half a cell sideways; y is never negative, so row is never negative and
    // fmod yields 0 or 1.
    const float shift = std::fmod(row, 2.0f) * 0.5f;
    const float cx = std::fabs(std::fmod(fx + shift, 1.0f) - 0.5f);
    // Both distances run from 0 at the cell centre to 0.5 at its border, and the larger one,
    // doubled, gives edge from 0 to 1.
    const float cy = std::fabs(std::fmod(fy, 0.866f) / 0.866f - 0.5f);
    const float edge = std::max(cx, cy) * 2.0f;
    // The line is 0 below edge 0.75 and ramps to 1 at the border, so only the outer quarter of
    // each cell lights up.
    const float line = Smooth((edge - 0.75f) / 0.25f);
    // A faint noisy sheen keeps the cell interiors from being fully transparent.
    const float sheen = 0.25f + 0.2f * Fractal(fx, fy, 11);
    // Colour shifts from blue toward pale cyan on the lines; alpha adds the line to the sheen and
    // is capped at 1.
    return Rgba{0.35f + 0.4f * line, 0.75f + 0.25f * line, 1.0f, std::min(1.0f, sheen + line * 0.7f)};
  });
}

// A round glow with a white centre.
std::vector<uint8_t> Glow(Rgba colour) {
  // Pixel centres map onto -1..1 on both axes, so d is the distance from the sprite centre in
  // half-widths.
  return Tga(64, 64, [=](int x, int y) {
    const float cx = (static_cast<float>(x) + 0.5f) / 32.0f - 1.0f;
    const float cy = (static_cast<float>(y) + 0.5f) / 32.0f - 1.0f;
    const float d = std::sqrt(cx * cx + cy * cy);
    // The white core covers only d < 1/3.
    const float core = Smooth(1.0f - d * 3.0f);
    // The halo reaches zero at d = 1, so the corners of the square are fully transparent.
    const float halo = Smooth(1.0f - d);
    // Alpha is the squared halo plus the core, which keeps a tight bright centre with a soft
    // fringe.
    return Rgba{colour.r + (1.0f - colour.r) * core, colour.g + (1.0f - colour.g) * core,
                colour.b + (1.0f - colour.b) * core, halo * halo + core};
  });
}

// Four frames side by side: a star-shaped muzzle flash that shrinks and fades.
std::vector<uint8_t> FlashStrip(Rgba colour) {
  // Frames are 64 pixels wide and laid left to right; the frame index comes from x alone.
  return Tga(256, 64, [=](int x, int y) {
    const int frame = x / 64;
    const float cx = (static_cast<float>(x % 64) + 0.5f) / 32.0f - 1.0f;
    const float cy = (static_cast<float>(y) + 0.5f) / 32.0f - 1.0f;
    const float d = std::sqrt(cx * cx + cy * cy);
    const float angle = std::atan2(cy, cx);
    // The star shrinks by 0.2 per frame: 1, 0.8, 0.6, 0.4.
    const float size = 1.0f - 0.2f * static_cast<float>(frame);
    // |cos 3a| reaches 1 six times around the circle, and the 8th power narrows those peaks into
    // six spikes; between spikes the radius falls to 0.35 of full size.
    const float rays = 0.35f + 0.65f * std::pow(std::fabs(std::cos(angle * 3.0f)), 8.0f);
    // The star plus a solid inner disc of 0.35 × size; the sum can exceed 1, which the alpha clamp
    // below handles.
    const float shape = Smooth(1.0f - d / (size * rays)) + Smooth(1.0f - d / (0.35f * size));
    // Opacity drops to 1, 0.78, 0.56 and 0.34 across the four frames.
    const float fade = 1.0f - 0.22f * static_cast<float>(frame);
    // The white core has a radius of a quarter of the frame's size.
    const float core = Smooth(1.0f - d * 4.0f / size);
    return Rgba{colour.r + (1.0f - colour.r) * core, colour.g + (1.0f - colour.g) * core,
                colour.b + (1.0f - colour.b) * core, std::min(1.0f, shape) * fade};
  });
}

// A 4 x 4 atlas of a fireball: it flares white, swells into ragged orange
// flame and burns down into dark smoke.
std::vector<uint8_t> ExplosionAtlas() {
  // Sixteen 64-pixel frames in a 4 × 4 grid, read row by row.
  return Tga(256, 256, [](int x, int y) {
    // e.g. x = 130, y = 70 lies in grid row 1, column 2, so frame = 1 * 4 + 2 = 6.
    const int frame = (y / 64) * 4 + x / 64;
    // Normalised age: 0 on the first frame, 1 on the last.
    const float t = static_cast<float>(frame) / 15.0f;
    const float cx = (static_cast<float>(x % 64) + 0.5f) / 32.0f - 1.0f;
    const float cy = (static_cast<float>(y % 64) + 0.5f) / 32.0f - 1.0f;
    const float d = std::sqrt(cx * cx + cy * cy);
    // The +10 offset moves the noise off its origin, and shifting by 0.4 per frame in y makes the
    // ragged edge change from frame to frame.
    const float n = Fractal(cx * 3.0f + 10.0f, cy * 3.0f + static_cast<float>(frame) * 0.4f, 21);
    // The square root makes the ball swell fast early and slowly later: radius 0.35 at t = 0, 0.65
    // at t = 0.25, 0.95 at t = 1.
    const float radius = 0.35f + 0.6f * std::sqrt(t);
    // Noise scales the radius between 0.75 and 1.25 times its value for noise from 0 to 1,
    // roughening the outline, and the edge softens over 0.25 units.
    const float body = Smooth((radius * (0.75f + 0.5f * n) - d) / 0.25f);
    // Heat falls with age and rises toward the centre; e.g. frame 0 at the centre with noise 0.5
    // gives 0.75 + 0.55 = 1.3, which clamps to 1, while the last frame at d = radius gives -0.15,
    // which clamps to 0.
    const float heat = std::clamp(0.75f - 0.9f * t + 0.55f * (1.0f - d / radius) + 0.25f * (n - 0.5f), 0.0f, 1.0f);
    // White-yellow heart, orange flame, dark red rim.
    const float r = 0.35f + 0.65f * std::min(1.0f, heat * 2.0f);
    // Green uses heat squared and blue heat to the fourth power, so they drop out before red and
    // the fire cools from white through yellow and orange to dark red; e.g. heat 0.5 gives r =
    // 1.0, g ≈ 0.29, b ≈ 0.07.
    const float g = 0.08f + 0.85f * heat * heat;
    const float b = 0.03f + 0.7f * heat * heat * heat * heat;
    // Opacity ends at 25% on the last frame, so the final smoke thins out.
    const float alpha = body * (1.0f - t * 0.75f);
    return Rgba{r, g, b, alpha};
  });
}

// Four frames of a grey puff that widens and thins, for smoke trails.
std::vector<uint8_t> SmokeStrip() {
  return Tga(256, 64, [](int x, int y) {
    // Four 64-pixel frames side by side, one per puff age.
    const int frame = x / 64;
    const float cx = (static_cast<float>(x % 64) + 0.5f) / 32.0f - 1.0f;
    const float cy = (static_cast<float>(y) + 0.5f) / 32.0f - 1.0f;
    const float d = std::sqrt(cx * cx + cy * cy);
    // Offsetting the noise by the frame index gives each frame a different outline.
    const float n = Fractal(cx * 2.5f + static_cast<float>(frame), cy * 2.5f, 31);
    // The puff widens by 0.12 per frame: 0.55, 0.67, 0.79, 0.91.
    const float radius = 0.55f + 0.12f * static_cast<float>(frame);
    const float body = Smooth((radius * (0.8f + 0.4f * n) - d) / 0.3f);
    // Grey between 0.45 and 0.7 for noise from 0 to 1; the blue channel is raised by 3% for a
    // slightly cool smoke.
    const float v = 0.45f + 0.25f * n;
    // Opacity thins to 0.7, 0.58, 0.46 and 0.34 across the frames.
    return Rgba{v, v, v * 1.03f, body * (0.7f - 0.12f * static_cast<float>(frame))};
  });
}

// ---------------------------------------------------------------------------
// Models

// From the building frame (nose +z, up +y, wings along x) into the enemies'
// frame (nose -x, up +z); a proper rotation, so faces keep their winding.
D3DXVECTOR3 ToEnemyFrame(const D3DXVECTOR3& b) { return D3DXVECTOR3(-b.z, -b.x, b.y); }

// Rotates a part and all its descendants in place; e.g. the nose direction (0, 0, 1) becomes (-1,
// 0, 0), up (0, 1, 0) becomes (0, 0, 1), and the right wing (1, 0, 0) becomes (0, -1, 0).
void TurnPart(HMeshPart& part) {
  for (Vertex48& v : part.m_Vertices) {
    const D3DXVECTOR3 p = ToEnemyFrame(D3DXVECTOR3(v.x, v.y, v.z));
    // Normals go through the same rotation as positions; a rotation keeps lengths, so they stay
    // unit length.
    const D3DXVECTOR3 n = ToEnemyFrame(D3DXVECTOR3(v.nx, v.ny, v.nz));
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.nx = n.x;
    v.ny = n.y;
    v.nz = n.z;
  }
  // Centres rotate like points, but half extents are sizes and have no sign, so they are only
  // permuted to follow the axes: new x from old z, new y from old x, new z from old y.
  for (HMeshVolume& volume : part.m_Volumes) {
    volume.centre = ToEnemyFrame(volume.centre);
    volume.halfExtents = D3DXVECTOR3(volume.halfExtents.z, volume.halfExtents.x, volume.halfExtents.y);
  }
  // Recursing here is what turns the canopy and nozzle children along with the hull, since
  // MakeFighterModel calls this only on the hull.
  for (HMeshPart& child : part.m_Children) TurnPart(child);
}

// An ellipsoid around the origin (a UV sphere scaled by the radii).
void Ellipsoid(HMeshPart& part, const D3DXVECTOR3& centre, const D3DXVECTOR3& radii, int slices, int stacks,
               uint32_t colour) {
  // Unit-sphere direction for grid corner (i, j): theta runs from the +y pole (j = 0) to the -y
  // pole (j = stacks), and phi runs around y; i = slices returns to the same point as i = 0,
  // closing the seam.
  auto at = [&](int i, int j) {
    const float theta = kPi * static_cast<float>(j) / static_cast<float>(stacks);
    const float phi = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(slices);
    return D3DXVECTOR3(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
  };
  for (int j = 0; j < stacks; ++j)
    for (int i = 0; i < slices; ++i) {
      // The four corners of one grid cell, in order (i, j), (i+1, j), (i+1, j+1), (i, j+1).
      const D3DXVECTOR3 u[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
      std::vector<D3DXVECTOR3> corners;
      // Sum of the four unit directions, which points outward from the centre; it is passed to
      // AddFace without normalising.
      D3DXVECTOR3 mid(0.0f, 0.0f, 0.0f);
      for (const D3DXVECTOR3& d : u) {
        corners.push_back(D3DXVECTOR3(centre.x + d.x * radii.x, centre.y + d.y * radii.y, centre.z + d.z * radii.z));
        mid += d;
      }
      // Texture coordinates repeat the texture four times around and twice from pole to pole.
      const float u0 = static_cast<float>(i) / static_cast<float>(slices) * 4.0f;
      const float u1 = static_cast<float>(i + 1) / static_cast<float>(slices) * 4.0f;
      const float v0 = static_cast<float>(j) / static_cast<float>(stacks) * 2.0f;
      const float v1 = static_cast<float>(j + 1) / static_cast<float>(stacks) * 2.0f;
      // In the top stack corners 0 and 1 both sit on the pole, so the quad is cut to the triangle
      // 0, 2, 3; in the bottom stack corners 2 and 3 meet at the other pole, giving 0, 1, 2. With
      // a single stack the top case wins.
      if (j == 0) {
        part.AddFace({corners[0], corners[2], corners[3]}, mid, colour, {{u0, v0}, {u1, v1}, {u0, v1}});
      } else if (j == stacks - 1) {
        part.AddFace({corners[0], corners[1], corners[2]}, mid, colour, {{u0, v0}, {u1, v0}, {u1, v1}});
      } else {
        part.AddFace({corners[0], corners[1], corners[2], corners[3]}, mid, colour,
                     {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}});
      }
    }
}

// Design points are written in the building frame; Game() applies the same rotation as TurnPart,
// so mount and engine positions in the info sheet match the turned mesh.
struct Point {
  float x, y, z;  // building frame
  D3DXVECTOR3 Game() const { return ToEnemyFrame(D3DXVECTOR3(x, y, z)); }
};

// Written into the info sheet as weapon, battery and fire_interval, then the turned position.
struct MountDesign {
  const char* word;
  int batteryType;
  float interval;
  Point at;
};

// at is the engine point, width becomes trail_width, and flameScale is scaled further by
// MakeFighterInfo before it is written.
struct EngineDesign {
  Point at;
  float width;
  D3DXVECTOR3 flameScale;  // length, then the two radii
};

// flame selects flame_<name>.adf and trail_<name>.tga; every name used in the table (orange, blue,
// green, violet) has a kFlames row, so the referenced files are generated below.
struct FighterDesign {
  const char* flame;  // colour name of flame and trail
  float scale, life, shield, regen, speed;
  std::vector<MountDesign> mounts;
  std::vector<EngineDesign> engines;
  // Called with the hull, then the nozzle-glow child, then the canopy child.
  void (*build)(HMeshPart& hull, HMeshPart& glow, HMeshPart& canopy);
};

// Default tint of the nozzle rings; Nozzle callers override it per design.
constexpr uint32_t kNozzle = 0xFFFFB070;

// Nozzle rings that glow at the back of each engine (along -z in the building frame).
void Nozzle(HMeshPart& glow, const Point& p, float radius, uint32_t colour = kNozzle) {
  // A short ring from 0.02 in front of p to 0.04 behind it; e.g. in Dart the exhaust cylinder ends
  // at z = -2.5 and the ring at -2.5 spans -2.48 to -2.54, overlapping that end.
  glow.Cylinder({p.x, p.y, p.z + 0.02f}, {0, 0, -1}, radius, 0.06f, 12, colour);
}

// Each builder places shapes in the building frame and adds Volume boxes (centre, half extents)
// roughly around them; in Dart the nose cone tip at z = 3.4 matches both the front of the first
// volume (0.4 + 3.0) and the laser mount in the design table.
void Dart(HMeshPart& h, HMeshPart& g, HMeshPart& c) {
  const uint32_t red = 0xFFC83232, dark = 0xFF502222;
  h.Box({0, 0, 0}, {0.45f, 0.35f, 2.0f}, red).Cone({0, 0, 2.0f}, {0, 0, 1}, 0.45f, 1.4f, 10, red);
  h.Wing({-0.45f, 0, -0.6f}, -2.2f, 2.6f, 0.5f, -1.2f, 0.15f, red)
      .Wing({0.45f, 0, -0.6f}, 2.2f, 2.6f, 0.5f, -1.2f, 0.15f, red);
  h.Box({0, 0.6f, -1.5f}, {0.05f, 0.5f, 0.5f}, dark).Cylinder({0, 0, -2.0f}, {0, 0, -1}, 0.35f, 0.5f, 12, dark);
  h.Volume({0, 0, 0.4f}, {0.5f, 0.45f, 3.0f}).Volume({0, 0, -0.9f}, {2.6f, 0.2f, 1.2f});
  c.Box({0, 0.4f, 0.8f}, {0.25f, 0.18f, 0.6f}, 0xFF60A0F0);
  Nozzle(g, {0, 0, -2.5f}, 0.28f);
}

// The two exhaust cylinders run from z = -1.4 back to -2.0, where the nozzles and the design's
// engines sit; the wingtip guns end at z = 1.2, the laser mount points.
void Wasp(HMeshPart& h, HMeshPart& g, HMeshPart& c) {
  const uint32_t yellow = 0xFFE0C020, black = 0xFF202020;
  h.Box({0, 0, 0}, {0.6f, 0.45f, 1.4f}, yellow).Cone({0, 0, 1.4f}, {0, 0, 1}, 0.5f, 0.8f, 10, black);
  h.Box({0, 0, 0.4f}, {0.62f, 0.47f, 0.15f}, black).Box({0, 0, -0.5f}, {0.62f, 0.47f, 0.15f}, black);
  h.Wing({-0.6f, 0, -0.3f}, -2.0f, 1.4f, 0.6f, 0.9f, 0.12f, yellow)
      .Wing({0.6f, 0, -0.3f}, 2.0f, 1.4f, 0.6f, 0.9f, 0.12f, yellow);
  h.Cylinder({-1.8f, 0, 0.2f}, {0, 0, 1}, 0.1f, 1.0f, 8, black)
      .Cylinder({1.8f, 0, 0.2f}, {0, 0, 1}, 0.1f, 1.0f, 8, black);
  for (float x : {-0.45f, 0.45f}) h.Cylinder({x, 0, -1.4f}, {0, 0, -1}, 0.3f, 0.6f, 12, black);
  h.Volume({0, 0, 0.2f}, {0.65f, 0.5f, 2.0f}).Volume({0, 0, 0.1f}, {2.6f, 0.15f, 0.9f});
  c.Box({0, 0.5f, 0.5f}, {0.3f, 0.15f, 0.45f}, 0xFF40E0FF);
  Nozzle(g, {-0.45f, 0, -2.0f}, 0.24f);
  Nozzle(g, {0.45f, 0, -2.0f}, 0.24f);
}

// The side pods run from z = 1.2 back 3.4 units to -2.2, which is where the nozzles and engines
// are placed.
void Hornet(HMeshPart& h, HMeshPart& g, HMeshPart& c) {
  const uint32_t green = 0xFF30A040, dark = 0xFF1C3A22;
  h.Box({0, 0, 0.5f}, {0.55f, 0.5f, 1.3f}, green).Cone({0, 0, 1.8f}, {0, 0, 1}, 0.5f, 1.0f, 10, green);
  for (float x : {-1.5f, 1.5f}) {
    h.Cylinder({x, 0, 1.2f}, {0, 0, -1}, 0.25f, 3.4f, 10, dark);
    h.Box({x, 0.45f, -1.9f}, {0.05f, 0.4f, 0.35f}, green);
  }
  h.Wing({-0.55f, 0, 0.2f}, -1.2f, 1.2f, 1.0f, 0.0f, 0.12f, green)
      .Wing({0.55f, 0, 0.2f}, 1.2f, 1.2f, 1.0f, 0.0f, 0.12f, green);
  h.Box({0, 0, -2.0f}, {1.8f, 0.06f, 0.3f}, dark);
  h.Volume({0, 0, 0.3f}, {1.8f, 0.6f, 2.5f});
  c.Box({0, 0.55f, 1.0f}, {0.3f, 0.15f, 0.5f}, 0xFFF0E060);
  for (float x : {-1.5f, 1.5f}) Nozzle(g, {x, 0, -2.2f}, 0.2f);
}

// The exhaust cylinder ends at -1.6 - 0.5 = -2.1, the nozzle and engine point; the loop mirrors
// the wings and wingtip guns with s = ±1.
void Scythe(HMeshPart& h, HMeshPart& g, HMeshPart& c) {
  const uint32_t purple = 0xFF8A3CC8, dark = 0xFF301848;
  h.Box({0, 0, 0}, {0.35f, 0.3f, 1.6f}, purple).Cone({0, 0, 1.6f}, {0, 0, 1}, 0.35f, 1.2f, 10, purple);
  for (float s : {-1.0f, 1.0f}) {
    h.Wing({0.35f * s, 0, 0.3f}, 1.5f * s, 1.2f, 0.8f, -1.0f, 0.1f, purple);
    h.Wing({1.85f * s, 0, -0.7f}, 1.3f * s, 0.8f, 0.2f, -1.4f, 0.08f, dark);
    h.Cylinder({1.9f * s, 0, -0.2f}, {0, 0, 1}, 0.09f, 0.8f, 8, dark);
  }
  h.Cylinder({0, 0, -1.6f}, {0, 0, -1}, 0.3f, 0.5f, 12, dark);
  h.Volume({0, 0, 0.3f}, {0.4f, 0.35f, 2.5f}).Volume({0, 0, -0.9f}, {3.2f, 0.12f, 1.5f});
  c.Box({0, 0.35f, 0.7f}, {0.2f, 0.12f, 0.5f}, 0xFFFF80FF);
  Nozzle(g, {0, 0, -2.1f}, 0.24f);
}

// The glow cone starts at z = 2.45, just inside the nose cone tip at 1.6 + 0.9 = 2.5; the exhausts
// end at -1.7 where the blue nozzles sit.
void Manta(HMeshPart& h, HMeshPart& g, HMeshPart& c) {
  const uint32_t teal = 0xFF20A0A0, dark = 0xFF104848;
  h.Wing({0, 0, 0}, -2.6f, 3.6f, 1.0f, -1.2f, 0.5f, teal).Wing({0, 0, 0}, 2.6f, 3.6f, 1.0f, -1.2f, 0.5f, teal);
  h.Box({0, 0.25f, 0}, {0.5f, 0.25f, 1.6f}, dark).Cone({0, 0.1f, 1.6f}, {0, 0, 1}, 0.5f, 0.9f, 10, teal);
  h.Box({0, 0, -2.2f}, {0.1f, 0.1f, 0.8f}, dark);
  for (float x : {-0.9f, 0.9f}) h.Cylinder({x, 0, -1.2f}, {0, 0, -1}, 0.3f, 0.5f, 12, dark);
  h.Volume({0, 0.1f, -0.2f}, {2.7f, 0.5f, 2.3f});
  c.Box({0, 0.55f, 0.6f}, {0.3f, 0.12f, 0.6f}, 0xFF80FFE0);
  g.Cone({0, 0.1f, 2.45f}, {0, 0, 1}, 0.15f, 0.2f, 8, 0xFF80FFFF);
  for (float x : {-0.9f, 0.9f}) Nozzle(g, {x, 0, -1.7f}, 0.24f, 0xFF80C0FF);
}

// The body cylinder runs from z = -2.0 forward to 2.0 and the nose cone reaches 4.2; the beam
// mount at z = 4.4 sits just ahead of it, and the nozzle at -2.05 just behind the tail.
void Lancer(HMeshPart& h, HMeshPart& g, HMeshPart& c) {
  const uint32_t orange = 0xFFE07020, dark = 0xFF402010;
  h.Cylinder({0, 0, -2.0f}, {0, 0, 1}, 0.4f, 4.0f, 12, orange).Cone({0, 0, 2.0f}, {0, 0, 1}, 0.4f, 2.2f, 12, dark);
  for (float s : {-1.0f, 1.0f}) {
    h.Wing({0.4f * s, 0, 1.2f}, 0.9f * s, 0.6f, 0.3f, -0.2f, 0.08f, dark);
    h.Wing({0.4f * s, 0, -1.2f}, 1.6f * s, 1.4f, 0.6f, -0.6f, 0.1f, orange);
    h.Cylinder({1.2f * s, 0, -1.4f}, {0, 0, 1}, 0.08f, 0.8f, 8, dark);
  }
  h.Box({0, 0.55f, -1.5f}, {0.05f, 0.45f, 0.45f}, dark);
  h.Volume({0, 0, 0.1f}, {0.45f, 0.45f, 4.2f}).Volume({0, 0, -1.3f}, {2.0f, 0.12f, 0.8f});
  c.Box({0, 0.4f, 0.6f}, {0.2f, 0.12f, 0.6f}, 0xFFFFE080);
  g.Cone({0, 0, 4.15f}, {0, 0, 1}, 0.1f, 0.2f, 8, 0xFFFFA060);
  Nozzle(g, {0, 0, -2.05f}, 0.32f);
}

// Each side pod carries two short launch tubes at z = 1.6 to 2.05, near the rocket mounts at ±1.7,
// -0.2, 2.1; the exhausts end at -2.5 where the nozzles sit.
void Brick(HMeshPart& h, HMeshPart& g, HMeshPart& c) {
  const uint32_t olive = 0xFF7A8040, dark = 0xFF3A3A30;
  h.Box({0, 0, 0}, {1.1f, 0.7f, 2.0f}, olive);
  for (float s : {-1.0f, 1.0f}) {
    h.Box({1.7f * s, -0.2f, 0}, {0.45f, 0.45f, 1.6f}, dark);
    h.Cylinder({1.7f * s - 0.2f, -0.2f, 1.6f}, {0, 0, 1}, 0.17f, 0.45f, 8, olive);
    h.Cylinder({1.7f * s + 0.2f, -0.2f, 1.6f}, {0, 0, 1}, 0.17f, 0.45f, 8, olive);
    h.Cylinder({0.6f * s, 0, -2.0f}, {0, 0, -1}, 0.45f, 0.5f, 12, dark);
  }
  h.Box({0, -0.2f, 2.0f}, {0.4f, 0.3f, 0.2f}, dark).Cylinder({0, 0.8f, 1.6f}, {0, 0, 1}, 0.1f, 0.6f, 8, dark);
  h.Volume({0, 0, 0}, {2.2f, 0.8f, 2.2f});
  c.Box({0, 0.8f, 1.0f}, {0.5f, 0.22f, 0.6f}, 0xFFA0FF60);
  for (float s : {-1.0f, 1.0f}) Nozzle(g, {0.6f * s, 0, -2.5f}, 0.38f, 0xFF80B0FF);
}

// Three prongs at the nose: the central box reaching z = 2.7 and two side boxes joined by a
// crossbar at z = 1.1; the exhausts end at -2.2.
void Trident(HMeshPart& h, HMeshPart& g, HMeshPart& c) {
  const uint32_t blue = 0xFF3060E0, dark = 0xFF182850;
  h.Box({0, 0, -0.3f}, {0.6f, 0.45f, 1.5f}, blue).Box({0, 0, 1.8f}, {0.18f, 0.18f, 0.9f}, dark);
  h.Box({0, 0, 1.1f}, {1.05f, 0.12f, 0.15f}, dark);
  for (float s : {-1.0f, 1.0f}) {
    h.Box({0.9f * s, 0, 1.5f}, {0.15f, 0.15f, 0.7f}, dark);
    h.Wing({0.6f * s, 0, -0.8f}, 1.4f * s, 1.2f, 0.6f, -0.5f, 0.1f, blue);
    h.Cylinder({0.35f * s, 0, -1.8f}, {0, 0, -1}, 0.28f, 0.4f, 12, dark);
  }
  h.Volume({0, 0, 0.2f}, {1.1f, 0.5f, 2.5f}).Volume({0, 0, -0.9f}, {2.1f, 0.12f, 0.7f});
  c.Box({0, 0.5f, 0.2f}, {0.3f, 0.12f, 0.5f}, 0xFFFFFFFF);
  for (float s : {-1.0f, 1.0f}) Nozzle(g, {0.35f * s, 0, -2.2f}, 0.24f, 0xFF80B0FF);
}

// Twelve boxes on a 2.2-radius ring, every third one (i = 0, 3, 6, 9) cyan; four spokes at 45° +
// k·90° run from radius 0.6 out to 2.0.
void Halo(HMeshPart& h, HMeshPart& g, HMeshPart& c) {
  const uint32_t white = 0xFFD8E0E8, cyan = 0xFF30C8E0;
  h.Box({0, 0, 0}, {0.6f, 0.6f, 1.2f}, white).Cone({0, 0, 1.2f}, {0, 0, 1}, 0.6f, 0.7f, 12, white);
  for (int i = 0; i < 12; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / 12.0f;
    h.Box({2.2f * std::cos(a), 2.2f * std::sin(a), 0}, {0.4f, 0.4f, 0.35f}, i % 3 == 0 ? cyan : white);
  }
  for (int i = 0; i < 4; ++i) {
    const float a = kPi * 0.25f + 0.5f * kPi * static_cast<float>(i);
    h.Cylinder({0.6f * std::cos(a), 0.6f * std::sin(a), 0}, {std::cos(a), std::sin(a), 0}, 0.1f, 1.4f, 6, cyan);
    // The ring engines sit at the spoke angles; 2.2 · cos 45° ≈ 1.556, the ±1.56 engine points in
    // the design table, and their exhausts end at z = -0.7.
    h.Cylinder({2.2f * std::cos(a), 2.2f * std::sin(a), -0.3f}, {0, 0, -1}, 0.25f, 0.4f, 10, cyan);
  }
  h.Volume({0, 0, 0.2f}, {2.6f, 2.6f, 1.2f});
  c.Box({0, 0, 1.4f}, {0.25f, 0.25f, 0.4f}, 0xFF60FFFF);
  for (int i = 0; i < 4; ++i) {
    const float a = kPi * 0.25f + 0.5f * kPi * static_cast<float>(i);
    Nozzle(g, {2.2f * std::cos(a), 2.2f * std::sin(a), -0.7f}, 0.2f, 0xFF80FFC0);
  }
}

// The canopy is a thin visor on the body's front face (z 0.89 to 1.01), and the glow box at 0.98 ±
// 0.05 stands just proud of it.
void Spider(HMeshPart& h, HMeshPart& g, HMeshPart& c) {
  const uint32_t red = 0xFF902028, dark = 0xFF282020;
  h.Box({0, 0, 0}, {0.8f, 0.6f, 0.9f}, red).Cylinder({0, 0.6f, 0}, {0, 1, 0}, 0.55f, 0.3f, 12, dark);
  for (float s : {-1.0f, 1.0f}) {
    h.Wing({0.8f * s, 0, 0.4f}, 2.0f * s, 0.3f, 0.15f, 1.2f, 0.15f, dark);
    h.Wing({0.8f * s, 0, -0.4f}, 2.0f * s, 0.3f, 0.15f, -1.2f, 0.15f, dark);
    h.Box({2.8f * s, 0, 1.6f}, {0.12f, 0.12f, 0.25f}, red);
    h.Cylinder({0.4f * s, 0, -0.9f}, {0, 0, -1}, 0.25f, 0.3f, 10, dark);
  }
  h.Volume({0, 0.1f, 0}, {0.85f, 0.8f, 1.0f}).Volume({0, 0, 0}, {2.9f, 0.15f, 1.8f});
  c.Box({0, 0.15f, 0.95f}, {0.4f, 0.15f, 0.06f}, 0xFFFF3030);
  g.Box({0, 0.15f, 0.98f}, {0.3f, 0.08f, 0.05f}, 0xFFFF6040);
  for (float s : {-1.0f, 1.0f}) Nozzle(g, {0.4f * s, 0, -1.2f}, 0.2f, 0xFF80FFC0);
}

// The crossbar at the front spans x = ±2.6, and its end cylinders at ±2.4 hold the laser mounts at
// z = 2.9; the exhausts end at -3.1.
void Hammer(HMeshPart& h, HMeshPart& g, HMeshPart& c) {
  const uint32_t gold = 0xFFD0A030, dark = 0xFF504020;
  h.Box({0, 0, -0.5f}, {0.7f, 0.6f, 2.2f}, gold).Box({0, 0, 2.0f}, {2.6f, 0.5f, 0.5f}, dark);
  for (float s : {-1.0f, 1.0f}) {
    h.Cylinder({2.4f * s, 0, 2.4f}, {0, 0, 1}, 0.2f, 0.4f, 8, gold);
    h.Wing({0.7f * s, 0, -1.2f}, 1.3f * s, 1.4f, 0.6f, -0.4f, 0.12f, gold);
    h.Cylinder({0.5f * s, 0, -2.7f}, {0, 0, -1}, 0.4f, 0.4f, 12, dark);
  }
  h.Box({0, -0.6f, 2.3f}, {0.3f, 0.2f, 0.3f}, gold);
  h.Volume({0, 0, 2.0f}, {2.7f, 0.55f, 0.6f}).Volume({0, 0, -0.7f}, {1.9f, 0.65f, 2.3f});
  c.Box({0, 0.7f, 0.6f}, {0.4f, 0.18f, 0.6f}, 0xFFFFA0FF);
  for (float s : {-1.0f, 1.0f}) Nozzle(g, {0.5f * s, 0, -3.1f}, 0.34f, 0xFFD090FF);
}

// The magenta disc ends the nose at z = 4.5, the glow disc starts on its front face, and the beam
// mount sits at 4.6; three exhausts end at -2.6.
void Warden(HMeshPart& h, HMeshPart& g, HMeshPart& c) {
  const uint32_t black = 0xFF303038, magenta = 0xFFD030B0;
  h.Box({0, 0, 0}, {1.4f, 0.8f, 2.2f}, black).Cylinder({0, 0, 2.2f}, {0, 0, 1}, 0.45f, 2.2f, 12, black);
  h.Cylinder({0, 0, 4.2f}, {0, 0, 1}, 0.6f, 0.3f, 12, magenta);
  for (float s : {-1.0f, 1.0f}) {
    h.Wing({1.4f * s, 0, -0.5f}, 1.8f * s, 2.4f, 0.8f, -1.0f, 0.2f, magenta);
    h.Box({1.4f * s, 0.85f, 0}, {0.1f, 0.1f, 2.0f}, magenta);
    h.Cylinder({3.0f * s, 0, -1.4f}, {0, 0, 1}, 0.12f, 1.0f, 8, black);
  }
  for (float x : {-1.0f, 0.0f, 1.0f}) h.Cylinder({x, 0, -2.2f}, {0, 0, -1}, 0.4f, 0.4f, 12, black);
  h.Volume({0, 0, 0.8f}, {1.5f, 0.9f, 3.6f}).Volume({0, 0, -1.1f}, {3.3f, 0.25f, 1.4f});
  c.Box({0, 0.9f, 1.2f}, {0.5f, 0.15f, 0.6f}, 0xFFFF60E0);
  g.Cylinder({0, 0, 4.5f}, {0, 0, 1}, 0.3f, 0.05f, 12, 0xFFFF80FF);
  for (float x : {-1.0f, 0.0f, 1.0f}) Nozzle(g, {x, 0, -2.6f}, 0.32f, 0xFFD090FF);
}

// One row per type: flame colour; scale, life, shield, regeneration, speed;
// weapon mounts; engines; the hull builder.
const std::vector<FighterDesign>& Designs() {
  // clang-format off
  static const std::vector<FighterDesign> designs = {
      {"orange", 1.0f, 4.0f, 0.0f, 0.0f, 30.0f,
       {{"lasers", 0, 0.9f, {0, -0.1f, 3.4f}}},
       {{{0, 0, -2.5f}, 0.25f, {1.4f, 0.35f, 0.35f}}},
       Dart},
      {"orange", 0.9f, 5.0f, 2.0f, 0.2f, 28.0f,
       {{"lasers", 0, 1.2f, {-1.8f, 0, 1.2f}}, {"lasers", 0, 1.2f, {1.8f, 0, 1.2f}}},
       {{{-0.45f, 0, -2.0f}, 0.2f, {1.1f, 0.3f, 0.3f}}, {{0.45f, 0, -2.0f}, 0.2f, {1.1f, 0.3f, 0.3f}}},
       Wasp},
      {"orange", 1.0f, 6.0f, 3.0f, 0.3f, 26.0f,
       {{"lasers", 1, 1.0f, {0, -0.1f, 2.8f}}},
       {{{-1.5f, 0, -2.2f}, 0.2f, {1.0f, 0.25f, 0.25f}}, {{1.5f, 0, -2.2f}, 0.2f, {1.0f, 0.25f, 0.25f}}},
       Hornet},
      {"orange", 1.0f, 5.0f, 4.0f, 0.5f, 34.0f,
       {{"lasers", 1, 1.1f, {-1.9f, 0, 0.6f}}, {"lasers", 1, 1.1f, {1.9f, 0, 0.6f}}},
       {{{0, 0, -2.1f}, 0.25f, {1.6f, 0.3f, 0.3f}}},
       Scythe},
      {"blue", 1.2f, 12.0f, 6.0f, 0.5f, 20.0f,
       {{"beamlasers", 0, 3.0f, {0, 0.1f, 2.6f}}},
       {{{-0.9f, 0, -1.7f}, 0.25f, {1.2f, 0.3f, 0.3f}}, {{0.9f, 0, -1.7f}, 0.25f, {1.2f, 0.3f, 0.3f}}},
       Manta},
      {"blue", 1.1f, 10.0f, 5.0f, 0.4f, 22.0f,
       {{"beamlasers", 1, 3.5f, {0, 0, 4.4f}}, {"lasers", 0, 1.4f, {-1.2f, 0, -0.5f}}},
       {{{0, 0, -2.05f}, 0.3f, {1.6f, 0.4f, 0.4f}}},
       Lancer},
      {"blue", 1.3f, 18.0f, 8.0f, 0.4f, 16.0f,
       {{"rockets", 0, 4.0f, {-1.7f, -0.2f, 2.1f}}, {"rockets", 0, 4.0f, {1.7f, -0.2f, 2.1f}},
        {"lasers", 1, 1.2f, {0, 0.8f, 2.2f}}},
       {{{-0.6f, 0, -2.5f}, 0.35f, {1.5f, 0.45f, 0.45f}}, {{0.6f, 0, -2.5f}, 0.35f, {1.5f, 0.45f, 0.45f}}},
       Brick},
      {"blue", 1.2f, 16.0f, 10.0f, 0.5f, 18.0f,
       {{"rockets", 1, 4.5f, {0, 0, 2.8f}}, {"lasers", 2, 1.5f, {-0.9f, 0, 2.3f}},
        {"lasers", 2, 1.5f, {0.9f, 0, 2.3f}}},
       {{{-0.35f, 0, -2.2f}, 0.25f, {1.3f, 0.3f, 0.3f}}, {{0.35f, 0, -2.2f}, 0.25f, {1.3f, 0.3f, 0.3f}}},
       Trident},
      {"green", 1.6f, 30.0f, 15.0f, 0.8f, 12.0f,
       {{"beamlasers", 3, 6.0f, {0, 0, 2.0f}}, {"lasers", 2, 1.3f, {0, 2.2f, 0.5f}},
        {"lasers", 2, 1.3f, {0, -2.2f, 0.5f}}},
       {{{1.56f, 1.56f, -0.7f}, 0.2f, {1.0f, 0.25f, 0.25f}}, {{-1.56f, 1.56f, -0.7f}, 0.2f, {1.0f, 0.25f, 0.25f}},
        {{-1.56f, -1.56f, -0.7f}, 0.2f, {1.0f, 0.25f, 0.25f}}, {{1.56f, -1.56f, -0.7f}, 0.2f, {1.0f, 0.25f, 0.25f}}},
       Halo},
      {"green", 1.0f, 8.0f, 4.0f, 0.5f, 24.0f,
       {{"lasers", 2, 0.8f, {0, 0.15f, 1.2f}}, {"rockets", 1, 5.0f, {-2.8f, 0, 1.9f}}},
       {{{-0.4f, 0, -1.2f}, 0.2f, {1.0f, 0.25f, 0.25f}}, {{0.4f, 0, -1.2f}, 0.2f, {1.0f, 0.25f, 0.25f}}},
       Spider},
      {"violet", 1.5f, 35.0f, 12.0f, 0.6f, 14.0f,
       {{"lasers", 2, 1.0f, {-2.4f, 0, 2.9f}}, {"lasers", 2, 1.0f, {2.4f, 0, 2.9f}},
        {"rockets", 1, 5.0f, {0, -0.6f, 2.7f}}},
       {{{-0.5f, 0, -3.1f}, 0.35f, {1.6f, 0.45f, 0.45f}}, {{0.5f, 0, -3.1f}, 0.35f, {1.6f, 0.45f, 0.45f}}},
       Hammer},
      {"violet", 1.8f, 50.0f, 20.0f, 1.0f, 10.0f,
       {{"beamlasers", 5, 7.0f, {0, 0, 4.6f}}, {"lasers", 1, 1.2f, {-3.0f, 0, -0.3f}},
        {"lasers", 1, 1.2f, {3.0f, 0, -0.3f}}},
       {{{-1.0f, 0, -2.6f}, 0.3f, {1.6f, 0.4f, 0.4f}}, {{0, 0, -2.6f}, 0.3f, {1.6f, 0.4f, 0.4f}},
        {{1.0f, 0, -2.6f}, 0.3f, {1.6f, 0.4f, 0.4f}}},
       Warden},
  };
  // clang-format on
  return designs;
}

// %g keeps at most six significant digits and drops trailing zeros; e.g. 10.0f → "10", 0.05f →
// "0.05".
std::string Number(float v) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g", static_cast<double>(v));
  return text;
}

// Space-separated x y z, the vector form the info sheet header describes.
std::string Vector(const D3DXVECTOR3& v) { return Number(v.x) + " " + Number(v.y) + " " + Number(v.z); }

// The box around a part's geometry and its children's.
void Extent(const HMeshPart& part, D3DXVECTOR3* lo, D3DXVECTOR3* hi) {
  // Only widens the given bounds, so the caller must seed lo very high and hi very low.
  for (const Vertex48& v : part.m_Vertices) {
    const D3DXVECTOR3 p(v.x, v.y, v.z);
    D3DXVec3Minimize(lo, lo, &p);
    D3DXVec3Maximize(hi, hi, &p);
  }
  for (const HMeshPart& child : part.m_Children) Extent(child, lo, hi);
}

HMeshModel ShieldModel(const HMeshModel& hull) {
  // Seeds the bounds at ±1e9 so that the first vertex replaces them.
  D3DXVECTOR3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
  // The hull has already been turned, so the bubble is measured, and built, in the enemies' frame
  // and is not rotated again.
  for (const HMeshPart& part : hull.m_Parts) Extent(part, &lo, &hi);
  const D3DXVECTOR3 centre = (lo + hi) * 0.5f;
  // 20% larger than the hull's half size plus 0.3 on every axis; e.g. a half size of 2 gives a
  // radius of 2.4 + 0.3 = 2.7.
  const D3DXVECTOR3 radii = (hi - lo) * 0.5f * 1.2f + D3DXVECTOR3(0.3f, 0.3f, 0.3f);
  HMeshModel model;
  HMeshPart& bubble = model.AddPart("fighter");
  // White vertex colour leaves the tint to the hex texture.
  Ellipsoid(bubble, centre, radii, 20, 10, 0xFFFFFFFF);
  bubble.VolumeAroundGeometry();
  return model;
}

// A flame along +x from the origin, one unit long and one unit wide, with a
// brighter core; the fighter scales it per engine.
HMeshModel FlameModel(uint32_t outer, uint32_t inner) {
  // The flame lies along +x, the nose-to-tail axis of the enemies' frame.
  HMeshModel model;
  HMeshPart& burn = model.AddPart("burn");
  burn.Cone({0, 0, 0}, {1, 0, 0}, 1.5f, 1.3f, 14, outer);
  // A smaller second cone, started 0.02 along +x, carries the inner colour for the bright core.
  burn.Cone({0.02f, 0, 0}, {1, 0, 0}, 0.8f, 0.9f, 10, inner);
  return model;
}

// name is matched against FighterDesign::flame; outer and inner colour the flame mesh, and trail
// tints its Band texture.
struct FlameColour {
  const char* name;
  uint32_t outer, inner;
  Rgba trail;
};
const FlameColour kFlames[] = {
    {"orange", 0xFFFF8020, 0xFFFFE0A0, {1.0f, 0.55f, 0.2f, 1.0f}},
    {"blue", 0xFF3080FF, 0xFFC0E0FF, {0.35f, 0.6f, 1.0f, 1.0f}},
    {"green", 0xFF30FF90, 0xFFD0FFE0, {0.35f, 1.0f, 0.6f, 1.0f}},
    {"violet", 0xFFC040FF, 0xFFF0C0FF, {0.8f, 0.4f, 1.0f, 1.0f}},
};

std::string GlowSection(const std::string& name, const std::string& texture, bool hittable = false) {
  // The section name must match a part name in the mesh; unless hittable is set, "collision = 0"
  // is appended.
  return "[" + name + "]\ntexturefile1 = " + texture + "\neffectfile = volume_cloud.fx\ntype = 1\nglow = 2\n" +
         (hittable ? "" : "collision = 0\n");
}

// type is 0-based while file names count from 1; the section names fighter, canopy and nozzles
// match the parts MakeFighterModel creates.
std::string FighterDefinition(int type) {
  const std::string n = std::to_string(type + 1);
  return "// Fighter type " + n + ": the hull, its canopy and the glowing nozzles.\nobject = fighter" + n +
         ".a3d\n\n[fighter]\ntexturefile1 = hull_panels.tga\neffectfile = fighter_hull.fx\n\n"
         "[canopy]\ntexturefile1 = hull_panels.tga\neffectfile = fighter_hull.fx\ncollision = 0\n\n" +
         GlowSection("nozzles", "sprite_glow.tga");
}

// The [fighter] section matches the single part that ShieldModel creates.
std::string ShieldDefinition(int type) {
  return "// The shield bubble of fighter type " + std::to_string(type + 1) +
         ": its fade is driven by the game.\nobject = fighter" + std::to_string(type + 1) +
         "_sh.a3d\n\n[fighter]\ntexturefile1 = shield_hex.tga\neffectfile = volume_cloud.fx\ntype = 1\n"
         "collision = 0\nvertexeffect = movingtex 0.05,0.11\n";
}

// A band between two points along +x (bolts, beams, tails).
std::string BandDefinition(const std::string& comment, float length, float halfWidth, const std::string& texture) {
  // Endpoints at the origin and at (length, 0, 0); a negative length, as for the rocket tails,
  // points the band backwards along -x.
  return "// " + comment + "\nobject = empty\n\n[autosprite2]\n0 0 0\n" + Number(length) + " 0 0\n" +
         Number(halfWidth) + "\n\n" + GlowSection("autosprite0", texture);
}

// A camera-facing sprite, optionally stepping once through a strip of frames.
std::string SpriteDefinition(const std::string& comment, float half, const std::string& texture,
                             const std::string& anim) {
  // The anim line is appended after GlowSection, so it ends up in the sprite0 section; its first
  // two numbers match the frame grid of the texture, 4 × 1 for the flash strips and 4 × 4 for the
  // explosion atlas.
  std::string text = "// " + comment + "\nobject = empty\n\n[sprite]\n" + Number(half) + " " + Number(half) +
                     "\n0 0 0 1\n\n" + GlowSection("sprite0", texture);
  // An empty anim leaves a static sprite, as for the rocket glows.
  if (!anim.empty()) text += "vertexeffect = anim " + anim + "\n";
  return text;
}

std::string SmokeTrail(const std::string& comment, float scale) {
  // frames = 4 matches the four puffs of SmokeStrip; only the start scale varies between trails.
  return "// " + comment +
         "\nobject = particles\n\n[particles]\nemitdir = 0, 0, 0.3\nconeangle = 30\nscale = " + Number(scale) +
         "\nscalespeed = 0.6\npersecond = 40\ntimetolive = 1.4\nframes = 4\ntypes = 1\n"
         "emitcount = -1\ntexturefile1 = smoke_strip.tga\neffectfile = volume_cloud.fx\ntype = 0\ncollision = 0\n";
}

bool AddText(CHDataBuild& build, const std::string& path, const std::string& text, std::string* error) {
  // Copies the characters without a terminating zero.
  return build.Add(path, std::vector<uint8_t>(text.begin(), text.end()), kOrigin, error);
}

bool AddMesh(CHDataBuild& build, const std::string& path, const HMeshModel& model, std::string* error) {
  std::vector<uint8_t> bytes;
  std::string problem;
  // Mesh errors are prefixed with the path; errors from build.Add are passed through as they are.
  if (!BuildMeshFile(model, &bytes, &problem)) return Fail(error, path + ": " + problem);
  return build.Add(path, std::move(bytes), kOrigin, error);
}

}  // namespace

HMeshModel MakeFighterModel(int typeIndex) {
  // The index is clamped, so an out-of-range type gets the nearest design: -1 gives the first,
  // anything too large the last.
  const FighterDesign& design = Designs()[static_cast<size_t>(std::clamp(typeIndex, 0, HFIGHTER_TYPES - 1))];
  HMeshModel model;
  HMeshPart& hull = model.AddPart("fighter");
  // Both children exist before the builder runs, so the builder only adds shapes to them.
  HMeshPart& canopy = hull.AddChild("canopy");
  HMeshPart& glow = hull.AddChild("nozzles");
  // Only the canopy gets a white specular colour.
  canopy.m_Specular = 0xFFFFFFFF;
  design.build(hull, glow, canopy);
  // Must come after the builder, which works in the building frame; turning the hull also turns
  // both children.
  TurnPart(hull);
  return model;
}

std::string MakeFighterInfo(int typeIndex) {
  const FighterDesign& d = Designs()[static_cast<size_t>(std::clamp(typeIndex, 0, HFIGHTER_TYPES - 1))];
  // The header line numbers the type from typeIndex + 1 as given, while the values below come from
  // the clamped design.
  std::string text = "// Fighter type " + std::to_string(typeIndex + 1) +
                     ": positional lines \"label: value\"; vectors \"x y z\" with the nose toward -x.\n";
  text += "scale: " + Number(d.scale) + "\nlife: " + Number(d.life) + "\nshield: " + Number(d.shield) +
          "\nshield_regeneration: " + Number(d.regen) + "\nspeed: " + Number(d.speed) + "\n";
  // The counts come before their blocks, so a reader knows how many weapon and engine entries
  // follow.
  text += "mounts: " + std::to_string(d.mounts.size()) + "\n";
  for (const MountDesign& m : d.mounts)
    text += std::string("weapon: ") + m.word + "\nbattery: " + std::to_string(m.batteryType) +
            "\nfire_interval: " + Number(m.interval) + "\nposition: " + Vector(m.at.Game()) + "\n";
  text += "engines: " + std::to_string(d.engines.size()) + "\n";
  for (const EngineDesign& e : d.engines)
    text += "position: " + Vector(e.at.Game()) + "\nflame: flame_" + d.flame + ".adf\ntrail: trail_" + d.flame +
            ".tga\ntrail_width: " + Number(e.width) + "\ntrail_points: 10\ntrail_interval: 0.05\nflame_scale: " +
            Vector(D3DXVECTOR3(e.flameScale.x * 1.5f, e.flameScale.y * 1.2f, e.flameScale.z * 1.2f)) + "\n";
  return text;
}

bool GenerateFighterData(CHDataBuild& build, std::string* error) {
  // Type numbers in file names count from 1, matching FighterDefinition and MakeFighterInfo.
  for (int type = 0; type < HFIGHTER_TYPES; ++type) {
    const std::string n = std::to_string(type + 1);
    // Built once and used both for its own mesh and to size the shield bubble.
    const HMeshModel hull = MakeFighterModel(type);
    // The || chain stops at the first failed add and returns false with its message in error.
    if (!AddMesh(build, "objects/fighter" + n + ".a3d", hull, error) ||
        !AddMesh(build, "objects/fighter" + n + "_sh.a3d", ShieldModel(hull), error) ||
        !AddText(build, "objects/fighter" + n + ".adf", FighterDefinition(type), error) ||
        !AddText(build, "objects/fighter" + n + "_sh.adf", ShieldDefinition(type), error) ||
        !AddText(build, "info/fighter" + n + ".txt", MakeFighterInfo(type), error))
      return false;
  }
  // Each flame colour gets a mesh, a definition that uses flame_jet.tga, and a trail texture with
  // a narrow 0.25 core.
  for (const FlameColour& flame : kFlames) {
    const std::string name = std::string("flame_") + flame.name;
    if (!AddMesh(build, "objects/" + name + ".a3d", FlameModel(flame.outer, flame.inner), error) ||
        !AddText(build, "objects/" + name + ".adf",
                 "// An engine flame along +x, scaled and flickered by its fighter.\nobject = " + name + ".a3d\n\n" +
                     GlowSection("burn", "flame_jet.tga"),
                 error) ||
        !build.Add("textures/trail_" + std::string(flame.name) + ".tga", Band(flame.trail, 0.25f), kOrigin, error))
      return false;
  }

  // Two emitters: short-lived fire sparks that shrink (scalespeed -0.3, 0.5 s) and longer smoke
  // that swells (scalespeed 1.2, 1.6 s), both using four-frame strips.
  const std::string met =
      "// Damage smoke of a hit fighter: sparks of fire and a plume of smoke.\nobject = particles\n\n"
      "[particles]\nemitdir = 0, 0, 0.1\nconeangle = 25\nscale = 0.5\nscalespeed = -0.3\npersecond = 30\n"
      "timetolive = 0.5\nframes = 4\ntypes = 1\nemitcount = -1\ntexturefile1 = particle_atlas.tga\n"
      "effectfile = volume_cloud.fx\ntype = 1\ncollision = 0\n\n"
      "[particles2]\nemitdir = 0, 0, 0.1\nconeangle = 35\nscale = 0.7\nscalespeed = 1.2\npersecond = 20\n"
      "timetolive = 1.6\nframes = 4\ntypes = 1\nemitcount = -1\ntexturefile1 = smoke_strip.tga\n"
      "effectfile = volume_cloud.fx\ntype = 0\ncollision = 0\n";
  if (!AddText(build, "objects/met_particles.adf", met, error)) return false;

  // Weapon effects, all written under objects/; bolts are 10 units long, beams 100, and rocket
  // tails -30 so they trail behind.
  const struct {
    const char* file;
    std::string text;
  } definitions[] = {
      {"laz2.adf", BandDefinition("Light laser bolt, red.", 10.0f, 0.8f, "bolt_red.tga")},
      {"laz4.adf", BandDefinition("Laser bolt, green.", 10.0f, 0.9f, "bolt_green.tga")},
      {"laz8.adf", BandDefinition("Heavy laser bolt, orange.", 10.0f, 1.1f, "bolt_orange.tga")},
      {"laz5.adf", BandDefinition("Beam, gold.", 100.0f, 0.7f, "beam_gold.tga")},
      {"laz6.adf", BandDefinition("Beam, red.", 100.0f, 0.7f, "beam_red.tga")},
      {"laz7.adf", BandDefinition("Beam, green.", 100.0f, 0.7f, "beam_green.tga")},
      {"laz6_big.adf", BandDefinition("Long heavy beam, red.", 100.0f, 2.0f, "beam_big_red.tga")},
      {"laz6_big2.adf", BandDefinition("Long heavy beam, violet.", 100.0f, 2.0f, "beam_big_violet.tga")},
      {"laz6_big3.adf", BandDefinition("Long heavy beam, green.", 100.0f, 2.0f, "beam_big_green.tga")},
      {"fire_laser.adf", SpriteDefinition("Muzzle flash, red.", 1.2f, "flash_red.tga", "4,1,24")},
      {"fire_laser2.adf", SpriteDefinition("Muzzle flash, green.", 1.2f, "flash_green.tga", "4,1,24")},
      {"fire_laser4.adf", SpriteDefinition("Muzzle flash, orange.", 1.5f, "flash_orange.tga", "4,1,24")},
      {"fire_laser_big.adf", SpriteDefinition("Heavy beam flash, red.", 3.0f, "flash_red.tga", "4,1,16")},
      {"fire_laser_big2.adf", SpriteDefinition("Heavy beam flash, violet.", 3.0f, "flash_violet.tga", "4,1,16")},
      {"fire_laser_big3.adf", SpriteDefinition("Heavy beam flash, green.", 3.0f, "flash_green.tga", "4,1,16")},
      {"fire_rocket.adf", SpriteDefinition("Rocket launch flash.", 1.6f, "flash_orange.tga", "4,1,20")},
      {"exp5.adf", SpriteDefinition("Rocket blast: a fireball played once.", 4.0f, "explosion_atlas.tga", "4,4,20")},
      {"rocket3.adf", SpriteDefinition("Rocket glow, orange.", 2.0f, "rocket_glow_orange.tga", "")},
      {"rocket4.adf", SpriteDefinition("Rocket glow, blue.", 2.0f, "rocket_glow_blue.tga", "")},
      {"rocket_tail3.adf", BandDefinition("Rocket exhaust streak, orange.", -30.0f, 0.8f, "tail_orange.tga")},
      {"rocket_tail4.adf", BandDefinition("Rocket exhaust streak, blue.", -30.0f, 0.8f, "tail_blue.tga")},
      {"rocket_smoke3.adf", SmokeTrail("Rocket smoke trail.", 0.6f)},
      {"rocket_smoke4.adf", SmokeTrail("Rocket smoke trail, heavier.", 0.8f)},
  };
  // Stops at the first definition that fails to add.
  for (const auto& d : definitions)
    if (!AddText(build, std::string("objects/") + d.file, d.text, error)) return false;

  // Band core widths set each look: beams 0.3, bolts 0.35, heavy beams 0.45, and rocket tails 0.2
  // for the thinnest core.
  const struct {
    const char* file;
    std::vector<uint8_t> bytes;
  } textures[] = {
      {"hull_panels.tga", HullPanels()},
      {"shield_hex.tga", ShieldHex()},
      {"flame_jet.tga", FlameJet()},
      {"bolt_red.tga", Band({1.0f, 0.2f, 0.15f, 1.0f}, 0.35f)},
      {"bolt_green.tga", Band({0.2f, 1.0f, 0.3f, 1.0f}, 0.35f)},
      {"bolt_orange.tga", Band({1.0f, 0.6f, 0.1f, 1.0f}, 0.35f)},
      {"beam_gold.tga", Band({1.0f, 0.75f, 0.15f, 1.0f}, 0.3f)},
      {"beam_red.tga", Band({1.0f, 0.15f, 0.2f, 1.0f}, 0.3f)},
      {"beam_green.tga", Band({0.25f, 1.0f, 0.35f, 1.0f}, 0.3f)},
      {"beam_big_red.tga", Band({1.0f, 0.25f, 0.15f, 1.0f}, 0.45f)},
      {"beam_big_violet.tga", Band({0.8f, 0.35f, 1.0f, 1.0f}, 0.45f)},
      {"beam_big_green.tga", Band({0.3f, 1.0f, 0.45f, 1.0f}, 0.45f)},
      {"tail_orange.tga", Band({1.0f, 0.5f, 0.15f, 1.0f}, 0.2f)},
      {"tail_blue.tga", Band({0.3f, 0.55f, 1.0f, 1.0f}, 0.2f)},
      {"flash_red.tga", FlashStrip({1.0f, 0.3f, 0.2f, 1.0f})},
      {"flash_green.tga", FlashStrip({0.3f, 1.0f, 0.4f, 1.0f})},
      {"flash_orange.tga", FlashStrip({1.0f, 0.65f, 0.2f, 1.0f})},
      {"flash_violet.tga", FlashStrip({0.8f, 0.4f, 1.0f, 1.0f})},
      {"rocket_glow_orange.tga", Glow({1.0f, 0.55f, 0.15f, 1.0f})},
      {"rocket_glow_blue.tga", Glow({0.35f, 0.6f, 1.0f, 1.0f})},
      {"explosion_atlas.tga", ExplosionAtlas()},
      {"smoke_strip.tga", SmokeStrip()},
  };
  // Every texture is placed under textures/; the first failed add ends the run.
  for (const auto& t : textures)
    if (!build.Add(std::string("textures/") + t.file, t.bytes, kOrigin, error)) return false;
  // Reached only when every asset above was added.
  return true;
}
