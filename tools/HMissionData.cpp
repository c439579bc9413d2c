/*
 * Generates the campaign's data: destroyer meshes, shields, definitions and info texts per type,
 * the bonus carriers, twenty flight-path splines and one text per mission level, all added to a
 * data build. Destroyer designs are tables of figures and mounts; MakeDestroyerModel builds each
 * hull from boxes, cones and cylinders, with child parts for the window lights and nozzle rings,
 * and the shield is an ellipsoid sized from that finished hull. The definition texts name their
 * sections after the model's part names, so a part and its section must keep matching names.
 * GenerateMissionData writes everything in a fixed order and stops at the first failed step, with
 * error set.
 */
#include "tools/HMissionData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/HSplineWriter.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// Origin label passed with every file this generator adds to the build.
const char* kOrigin = "mission data generator";

bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

// %g drops trailing zeros and keeps six significant digits, so 24 prints as 24 and 0.35f as 0.35.
// The check replaces a negative zero with positive zero, which matters for rounded course
// directions.
std::string Number(float v) {
  if (v == 0.0f) v = 0.0f;  // no "-0" in the files
  char text[32];
  std::snprintf(text, sizeof(text), "%g", static_cast<double>(v));
  return text;
}

std::string Vector(const D3DXVECTOR3& v) { return Number(v.x) + " " + Number(v.y) + " " + Number(v.z); }

// The file holds the text's characters only, with no terminating zero.
bool AddText(CHDataBuild& build, const std::string& path, const std::string& text, std::string* error) {
  return build.Add(path, std::vector<uint8_t>(text.begin(), text.end()), kOrigin, error);
}

// Mesh errors come back with the file path put in front.
bool AddMesh(CHDataBuild& build, const std::string& path, const HMeshModel& model, std::string* error) {
  std::vector<uint8_t> bytes;
  std::string problem;
  if (!BuildMeshFile(model, &bytes, &problem)) return Fail(error, path + ": " + problem);
  return build.Add(path, std::move(bytes), kOrigin, error);
}

// An ellipsoid (a UV sphere scaled by the radii), faces outward.
void Ellipsoid(HMeshPart& part, const D3DXVECTOR3& centre, const D3DXVECTOR3& radii, int slices, int stacks,
               uint32_t colour) {
  // theta runs from 0 at the +z pole to pi at the -z pole over the stacks, phi once round over the
  // slices; at returns a point on the unit sphere that is scaled by the radii later.
  auto at = [&](int i, int j) {
    const float theta = kPi * static_cast<float>(j) / static_cast<float>(stacks);
    const float phi = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(slices);
    return D3DXVECTOR3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
  };
  for (int j = 0; j < stacks; ++j)
    for (int i = 0; i < slices; ++i) {
      const D3DXVECTOR3 u[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
      std::vector<D3DXVECTOR3> corners;
      D3DXVECTOR3 mid(0.0f, 0.0f, 0.0f);
      for (const D3DXVECTOR3& d : u) {
        corners.push_back(D3DXVECTOR3(centre.x + d.x * radii.x, centre.y + d.y * radii.y, centre.z + d.z * radii.z));
        // The sum of the four unit directions points out through the middle of the patch; it only
        // chooses the winding side, so the radii are left out of it.
        mid += d;
      }
      // The texture repeats four times around and twice from pole to pole.
      const float u0 = static_cast<float>(i) / static_cast<float>(slices) * 4.0f;
      const float u1 = static_cast<float>(i + 1) / static_cast<float>(slices) * 4.0f;
      const float v0 = static_cast<float>(j) / static_cast<float>(stacks) * 2.0f;
      const float v1 = static_cast<float>(j + 1) / static_cast<float>(stacks) * 2.0f;
      // At the poles two corners coincide (sin 0 = 0 puts both j = 0 corners on the +z pole), so
      // the first and last stacks use the triangle of their three distinct corners instead of a
      // degenerate quad.
      if (j == 0)
        part.AddFace({corners[0], corners[2], corners[3]}, mid, colour, {{u0, v0}, {u1, v1}, {u0, v1}});
      else if (j == stacks - 1)
        part.AddFace({corners[0], corners[1], corners[2]}, mid, colour, {{u0, v0}, {u1, v0}, {u1, v1}});
      else
        part.AddFace({corners[0], corners[1], corners[2], corners[3]}, mid, colour,
                     {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}});
    }
}

// Widens lo and hi by every vertex of the part and, recursively, of its children; it never resets
// them, so the caller must seed them, as DestroyerShieldModel does with ±1e9.
void Extent(const HMeshPart& part, D3DXVECTOR3* lo, D3DXVECTOR3* hi) {
  for (const Vertex48& v : part.m_Vertices) {
    const D3DXVECTOR3 p(v.x, v.y, v.z);
    D3DXVec3Minimize(lo, lo, &p);
    D3DXVec3Maximize(hi, hi, &p);
  }
  for (const HMeshPart& child : part.m_Children) Extent(child, lo, hi);
}

// ---------------------------------------------------------------------------
// Destroyers

struct DestroyerMount {
  // Written as the mount's weapon line; batteryType and interval become its battery and
  // fire_interval lines.
  const char* word;
  int batteryType;
  float interval;
  D3DXVECTOR3 at;  // model units, before the ship's scale
};

struct DestroyerDesign {
  const char* flame;  // colour of the engine flames and trails
  // Written to the info file as scale, life, shield, shield_regeneration and speed.
  float scale, life, shield, regen, speed;
  std::vector<DestroyerMount> mounts;
  std::vector<D3DXVECTOR3> engines;  // nozzle points, in destruction order
  // Colours as 0xAARRGGBB for the main hull, the trim, dark details and window lights.
  uint32_t hull, trim, dark, lights;
};

// Built once on first call; the vector's order is the type index: 0 the picket, 1 the frigate, 2
// the dreadnought, as MakeDestroyerModel picks shapes.
const std::vector<DestroyerDesign>& DestroyerDesigns() {
  static const std::vector<DestroyerDesign> designs = {
      // A picket: a long steel wedge with two engines and light guns.
      {"orange",
       3.0f,
       100.0f,
       50.0f,
       0.0f,
       14.0f,
       {{"lasers", 0, 1.4f, {-4.0f, 3.6f, 1.2f}},
        {"lasers", 0, 1.4f, {-4.0f, -3.6f, 1.2f}},
        {"lasers", 0, 1.6f, {4.0f, 0.0f, 3.2f}},
        {"beamlasers", 0, 6.0f, {-13.0f, 0.0f, 1.4f}}},
       {{15.0f, 1.9f, 0.0f}, {15.0f, -1.9f, 0.0f}},
       0xFF8C939C,
       0xFFB83030,
       0xFF30343A,
       0xFFFFD080},
      // A frigate: broad twin-pod hull in sand and rust, three engines, rockets.
      {"blue",
       3.5f,
       150.0f,
       80.0f,
       0.0f,
       12.0f,
       {{"lasers", 1, 1.2f, {-6.0f, 5.6f, 1.0f}},
        {"lasers", 1, 1.2f, {-6.0f, -5.6f, 1.0f}},
        {"rockets", 0, 5.0f, {2.0f, 0.0f, 4.4f}},
        {"beamlasers", 2, 5.5f, {-15.0f, 0.0f, -1.4f}},
        {"lasers", 1, 1.5f, {8.0f, 4.6f, 2.0f}},
        {"lasers", 1, 1.5f, {8.0f, -4.6f, 2.0f}}},
       {{18.0f, 0.0f, 0.6f}, {17.0f, 4.6f, 0.0f}, {17.0f, -4.6f, 0.0f}},
       0xFFB49A68,
       0xFF6A3A1E,
       0xFF2E2A24,
       0xFF80C8FF},
      // A dreadnought: dark gunmetal, a heavy beam in the prow, four engines.
      {"violet",
       4.0f,
       250.0f,
       120.0f,
       0.0f,
       10.0f,
       {{"beamlasers", 3, 7.0f, {-19.0f, 0.0f, 0.0f}},
        {"lasers", 2, 1.0f, {-8.0f, 4.4f, 1.6f}},
        {"lasers", 2, 1.0f, {-8.0f, -4.4f, 1.6f}},
        {"rockets", 1, 4.5f, {0.0f, 3.6f, 3.4f}},
        {"rockets", 1, 4.5f, {0.0f, -3.6f, 3.4f}},
        {"lasers", 2, 1.2f, {9.0f, 0.0f, 4.6f}},
        {"lasers", 2, 1.2f, {6.0f, 0.0f, -3.0f}}},
       {{20.0f, 2.2f, 1.4f}, {20.0f, -2.2f, 1.4f}, {20.0f, 2.2f, -1.4f}, {20.0f, -2.2f, -1.4f}},
       0xFF4E5664,
       0xFF7A44B0,
       0xFF202228,
       0xFFC080FF},
  };
  return designs;
}

// A nacelle ending in its nozzle at p (the engine point), with a glowing ring.
void Nacelle(HMeshPart& hull, HMeshPart& glow, const D3DXVECTOR3& p, uint32_t colour, uint32_t dark) {
  // The nacelle body ends 0.2 short of p, a dark ring fills that last 0.2, and the glow disc, from
  // 0.02 behind p to 0.04 past it, stands just proud of the ring so it is not buried in it.
  hull.Cylinder({p.x - 3.4f, p.y, p.z}, {1, 0, 0}, 0.9f, 3.2f, 14, colour);
  hull.Cylinder({p.x - 0.2f, p.y, p.z}, {1, 0, 0}, 0.75f, 0.2f, 14, dark);
  // A dark fin along the top of the nacelle, its centre 2 behind the nozzle.
  hull.Box({p.x - 2.0f, p.y, p.z + 0.9f}, {1.0f, 0.12f, 0.25f}, dark);
  // The glow disc goes into the separate glow part, so it is drawn with that part's section in the
  // definition.
  glow.Cylinder({p.x - 0.02f, p.y, p.z}, {1, 0, 0}, 0.6f, 0.06f, 14, 0xFFFFB070);
}

// h receives the solid hull and g the window lights, each light a thin box whose inner face lies
// on the hull surface. Example: the upper block reaches y = 1.6, and the lights at y = ±1.62 with
// half thickness 0.02 span 1.60 to 1.64.
void Picket(const DestroyerDesign& d, HMeshPart& h, HMeshPart& g) {
  h.Box({0, 0, 0}, {12.0f, 2.6f, 1.6f}, d.hull);
  // The prow cone runs from the hull's front end at x = -12 along -x to its tip at x = -18.5, the
  // bow pointing to -x as the info file states.
  h.Cone({-12.0f, 0, 0}, {-1, 0, 0}, 2.6f, 6.5f, 8, d.hull);
  h.Box({2.0f, 0, 2.2f}, {7.0f, 1.6f, 0.7f}, d.hull);
  h.Box({6.0f, 0, 3.5f}, {2.0f, 1.0f, 0.8f}, d.trim);
  h.Box({6.5f, 0, 4.6f}, {0.2f, 0.2f, 1.2f}, d.dark);
  // s mirrors each side detail across the y = 0 plane.
  for (float s : {-1.0f, 1.0f}) {
    h.Box({-3.0f, 3.1f * s, 0.2f}, {5.5f, 0.6f, 1.0f}, d.hull);
    h.Box({-3.0f, 3.75f * s, 0.2f}, {5.0f, 0.08f, 0.25f}, d.trim);
    h.Box({-4.0f, 3.6f * s, 1.2f}, {0.7f, 0.5f, 0.35f}, d.dark);
    h.Cylinder({-4.5f, 3.6f * s, 1.3f}, {-1, 0, 0}, 0.15f, 1.8f, 6, d.dark);
  }
  h.Box({-10.0f, 0, 1.4f}, {1.2f, 0.5f, 0.4f}, d.dark);
  h.Box({-4.0f, 0, -1.8f}, {6.0f, 1.0f, 0.3f}, d.trim);
  for (int i = 0; i < 6; ++i)
    g.Box({-6.0f + 2.2f * static_cast<float>(i), 1.62f, 2.3f}, {0.4f, 0.02f, 0.15f}, d.lights);
  for (int i = 0; i < 6; ++i)
    g.Box({-6.0f + 2.2f * static_cast<float>(i), -1.62f, 2.3f}, {0.4f, 0.02f, 0.15f}, d.lights);
  g.Box({4.0f, 0, 3.5f}, {0.02f, 0.8f, 0.2f}, d.lights);
}

void Frigate(const DestroyerDesign& d, HMeshPart& h, HMeshPart& g) {
  h.Box({0, 0, 0}, {14.0f, 3.0f, 2.0f}, d.hull);
  h.Cone({-14.0f, 0, 0}, {-1, 0, 0}, 3.0f, 5.0f, 8, d.hull);
  for (float s : {-1.0f, 1.0f}) {
    h.Box({3.0f, 4.6f * s, 0}, {11.0f, 1.3f, 1.3f}, d.hull);
    h.Cone({-8.0f, 4.6f * s, 0}, {-1, 0, 0}, 1.3f, 3.0f, 8, d.trim);
    h.Box({-2.0f, 3.6f * s, 0}, {2.5f, 0.6f, 0.6f}, d.dark);
    h.Box({-6.0f, 5.6f * s, 1.0f}, {0.8f, 0.6f, 0.45f}, d.dark);
    h.Box({8.0f, 4.6f * s, 1.7f}, {0.7f, 0.6f, 0.4f}, d.dark);
    for (int i = 0; i < 5; ++i)
      g.Box({-3.0f + 3.0f * static_cast<float>(i), 5.92f * s, 0.2f}, {0.6f, 0.02f, 0.2f}, d.lights);
  }
  h.Box({4.0f, 0, 2.7f}, {6.0f, 2.0f, 0.7f}, d.trim);
  h.Box({6.0f, 0, 4.0f}, {2.5f, 1.4f, 0.7f}, d.hull);
  h.Box({2.0f, 0, 4.2f}, {0.9f, 0.9f, 0.4f}, d.dark);
  h.Cylinder({6.0f, 0, 4.6f}, {0, 0, 1}, 0.12f, 2.5f, 6, d.dark);
  h.Box({-15.0f, 0, -1.6f}, {1.0f, 0.5f, 0.5f}, d.dark);
  // A stern block at x 13.5 to 16.5, under the centre engine whose nacelle runs from x 14.6 to 18.
  h.Box({15.0f, 0, 0.6f}, {1.5f, 1.2f, 1.2f}, d.hull);
  g.Box({4.0f, 0, 4.72f}, {0.02f, 1.1f, 0.2f}, d.lights);
  for (int i = 0; i < 6; ++i)
    g.Box({-10.0f + 3.0f * static_cast<float>(i), 3.02f, 0.8f}, {0.5f, 0.02f, 0.18f}, d.lights);
  for (int i = 0; i < 6; ++i)
    g.Box({-10.0f + 3.0f * static_cast<float>(i), -3.02f, 0.8f}, {0.5f, 0.02f, 0.18f}, d.lights);
}

void Dreadnought(const DestroyerDesign& d, HMeshPart& h, HMeshPart& g) {
  h.Box({0, 0, 0}, {16.0f, 3.6f, 2.6f}, d.hull);
  h.Cone({-16.0f, 0, 0}, {-1, 0, 0}, 3.6f, 4.0f, 6, d.hull);
  h.Box({-18.0f, 0, 0}, {1.5f, 0.9f, 0.9f}, d.dark);
  h.Box({16.5f, 0, 0}, {1.5f, 3.4f, 2.6f}, d.dark);
  for (float s : {-1.0f, 1.0f}) {
    h.Box({-2.0f, 4.4f * s, 0.4f}, {9.0f, 0.8f, 1.8f}, d.hull);
    h.Box({-2.0f, 5.25f * s, 0.4f}, {8.0f, 0.08f, 0.3f}, d.trim);
    h.Box({-8.0f, 4.4f * s, 1.6f}, {0.8f, 0.6f, 0.5f}, d.dark);
    h.Box({0.0f, 3.6f * s, 3.4f}, {1.2f, 0.8f, 0.6f}, d.dark);
    h.Box({6.0f, 5.2f * s, -1.0f}, {4.0f, 0.4f, 0.4f}, d.trim);
  }
  h.Box({4.0f, 0, 3.3f}, {8.0f, 2.4f, 0.8f}, d.hull);
  h.Box({9.0f, 0, 4.6f}, {2.5f, 1.6f, 0.6f}, d.trim);
  h.Box({10.0f, 0, 5.8f}, {1.2f, 0.9f, 0.6f}, d.hull);
  h.Cylinder({10.0f, 0, 6.3f}, {0, 0, 1}, 0.15f, 3.0f, 6, d.dark);
  h.Box({6.0f, 0, -3.0f}, {4.0f, 1.4f, 0.5f}, d.hull);
  g.Box({8.0f, 0, 5.22f}, {0.02f, 1.4f, 0.2f}, d.lights);
  // Eight lights a side, 3 apart, from x = -12 to x = 9.
  for (int i = 0; i < 8; ++i) {
    const float x = -12.0f + 3.0f * static_cast<float>(i);
    g.Box({x, 3.62f, 1.2f}, {0.5f, 0.02f, 0.15f}, d.lights);
    g.Box({x, -3.62f, 1.2f}, {0.5f, 0.02f, 0.15f}, d.lights);
  }
}

// Nozzle rings that glow and the window lights share the glow pass.
std::string GlowSection(const std::string& name, const std::string& texture) {
  // Both glow parts use the same section body, differing only in the section name, which must
  // match the child part's name.
  return "[" + name + "]\ntexturefile1 = " + texture +
         "\neffectfile = volume_cloud.fx\ntype = 1\nglow = 2\ncollision = 0\n";
}

std::string DestroyerDefinition(int type) {
  const std::string n = std::to_string(type + 1);
  // The sections follow the model's parts: MakeDestroyerModel names the hull part destroyer and
  // its children lights and nozzles. The file number is type + 1, so type 0 refers to
  // destroyer1.a3d.
  return "// Destroyer type " + n +
         ": the hull with its nacelles, window lights and glowing nozzles.\nobject = destroyer" + n +
         ".a3d\n\n[destroyer]\ntexturefile1 = hull_panels.tga\neffectfile = fighter_hull.fx\n\n" +
         GlowSection("lights", "sprite_glow.tga") + "\n" + GlowSection("nozzles", "sprite_glow.tga");
}

std::string DestroyerShieldDefinition(int type) {
  const std::string n = std::to_string(type + 1);
  // The single section matches the bubble part, which DestroyerShieldModel also names destroyer.
  return "// The shield of destroyer type " + n + ": its fade is driven by the game.\nobject = destroyer" + n +
         "_sh.a3d\n\n[destroyer]\ntexturefile1 = shield_hex.tga\neffectfile = volume_cloud.fx\ntype = 1\n"
         "collision = 0\nvertexeffect = movingtex 0.04,0.09\n";
}

HMeshModel DestroyerShieldModel(const HMeshModel& hull) {
  // The extent covers the hull part and its lights and nozzles children. The radii are 1.1 times
  // the half extents plus 0.5, so the bubble stands a little outside the hull along each axis.
  // Example for the picket: x runs from the prow tip at -18.5 to the glow discs at 15.04, giving
  // centre x -1.73 and x radius 33.54 × 0.55 + 0.5 ≈ 18.95.
  D3DXVECTOR3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
  for (const HMeshPart& part : hull.m_Parts) Extent(part, &lo, &hi);
  const D3DXVECTOR3 centre = (lo + hi) * 0.5f;
  const D3DXVECTOR3 radii = (hi - lo) * 0.55f + D3DXVECTOR3(0.5f, 0.5f, 0.5f);
  HMeshModel model;
  HMeshPart& bubble = model.AddPart("destroyer");
  Ellipsoid(bubble, centre, radii, 24, 12, 0xFFFFFFFF);
  bubble.VolumeAroundGeometry();
  return model;
}

// ---------------------------------------------------------------------------
// Bonus carriers: a spinning cage of six bars in the type's colour around
// an emblem that says what the bonus does. Seen at a fifth of model size.

struct CarrierDesign {
  const char* file;
  uint32_t colour;
  // Draws the emblem into the core part with the carrier's colour; Cross ignores the colour for
  // its fixed red and white.
  void (*emblem)(HMeshPart& core, uint32_t colour);
};

void Hourglass(HMeshPart& c, uint32_t k) {
  // Two cones meeting tip to tip at the origin, capped by light discs at z 5 to 5.6 and -5.6 to
  // -5.
  c.Cone({0, 0, 5.0f}, {0, 0, -1}, 4.0f, 5.0f, 12, k).Cone({0, 0, -5.0f}, {0, 0, 1}, 4.0f, 5.0f, 12, k);
  c.Cylinder({0, 0, 5.0f}, {0, 0, 1}, 4.4f, 0.6f, 12, 0xFFE0E0E0)
      .Cylinder({0, 0, -5.6f}, {0, 0, 1}, 4.4f, 0.6f, 12, 0xFFE0E0E0);
}
void LaserBar(HMeshPart& c, uint32_t k) {
  c.Box({0, 0, 0}, {1.0f, 1.0f, 6.0f}, k).Box({0, 0, 0}, {3.0f, 3.0f, 0.6f}, 0xFFE0E0E0);
  c.Cone({0, 0, 6.0f}, {0, 0, 1}, 1.4f, 2.0f, 8, k);
}
void BeamRod(HMeshPart& c, uint32_t k) {
  c.Cylinder({0, 0, -7.0f}, {0, 0, 1}, 1.2f, 14.0f, 12, k);
  for (float z : {-4.0f, 0.0f, 4.0f}) c.Cylinder({0, 0, z - 0.3f}, {0, 0, 1}, 2.6f, 0.6f, 12, 0xFFE0E0E0);
}
// size scales the rocket's length and radii, but the fin's y thickness stays 0.2 at every size;
// the body runs from z -4·size to 2·size and the nose on to 5·size.
void Rocket(HMeshPart& c, uint32_t k, float x, float size) {
  c.Cylinder({x, 0, -4.0f * size}, {0, 0, 1}, 1.2f * size, 6.0f * size, 10, k);
  c.Cone({x, 0, 2.0f * size}, {0, 0, 1}, 1.2f * size, 3.0f * size, 10, 0xFFE0E0E0);
  c.Box({x, 0, -3.5f * size}, {2.4f * size, 0.2f, 1.0f * size}, 0xFFE0E0E0);
}
void OneRocket(HMeshPart& c, uint32_t k) { Rocket(c, k, 0.0f, 1.3f); }
void Salvo(HMeshPart& c, uint32_t k) {
  for (float x : {-3.0f, 0.0f, 3.0f}) Rocket(c, k, x, 0.8f);
}
// A green plus sign of fixed colour, marking the ammunition carriers.
void Plus(HMeshPart& c, float x, float z) {
  c.Box({x, 0, z}, {2.0f, 0.8f, 0.6f}, 0xFF40FF60).Box({x, 0, z}, {0.6f, 0.8f, 2.0f}, 0xFF40FF60);
}
void RocketAmmo(HMeshPart& c, uint32_t k) {
  Rocket(c, k, -1.5f, 1.0f);
  Plus(c, 3.5f, 3.0f);
}
void SalvoAmmo(HMeshPart& c, uint32_t k) {
  Rocket(c, k, -3.5f, 0.7f);
  Rocket(c, k, -0.5f, 0.7f);
  Plus(c, 3.5f, 3.0f);
}
void PlasmaOrb(HMeshPart& c, uint32_t k) {
  Ellipsoid(c, {0, 0, 0}, {4.5f, 4.5f, 4.5f}, 14, 8, k);
  c.Cylinder({0, 0, -0.4f}, {0, 0, 1}, 5.5f, 0.8f, 16, 0xFFE0FFE0);
}
void Bolt(HMeshPart& c, uint32_t k) {
  c.Box({1.0f, 0, 4.0f}, {1.0f, 1.0f, 3.0f}, k).Box({0, 0, 0.5f}, {2.4f, 1.0f, 0.9f}, k);
  c.Box({-1.0f, 0, -3.0f}, {1.0f, 1.0f, 3.0f}, k).Cone({-1.0f, 0, -6.0f}, {0, 0, -1}, 1.2f, 2.0f, 6, k);
}
void Cross(HMeshPart& c, uint32_t) {
  const uint32_t red = 0xFFFF2030;
  c.Box({0, 0, 0}, {5.5f, 1.5f, 1.8f}, red).Box({0, 0, 0}, {1.8f, 1.5f, 5.5f}, red);
  c.Box({0, 0, 0}, {6.0f, 1.0f, 1.0f}, 0xFFFFFFFF).Box({0, 0, 0}, {1.0f, 1.0f, 6.0f}, 0xFFFFFFFF);
}
void ShieldEgg(HMeshPart& c, uint32_t k) {
  Ellipsoid(c, {0, 0, 0}, {3.5f, 3.5f, 5.5f}, 14, 8, k);
  c.Box({0, 0, 1.0f}, {1.2f, 4.0f, 0.4f}, 0xFFFFFFFF).Box({0, 0, 1.0f}, {0.4f, 4.0f, 1.2f}, 0xFFFFFFFF);
}

// Eleven carriers; the file name is also the stem of the model and definition files. The two
// rocket carriers share a colour, as do the two salvo carriers; their emblems tell them apart.
const CarrierDesign kCarriers[] = {
    {"bonus_tu", 0xFFD8E4FF, Hourglass},  {"bonus_lg", 0xFFFF3030, LaserBar},   {"bonus_bg", 0xFF30F0FF, BeamRod},
    {"bonus_r", 0xFFFF9020, OneRocket},   {"bonus_cr", 0xFFFFE020, Salvo},      {"bonus_pg", 0xFF40FF70, PlasmaOrb},
    {"bonus_l", 0xFFB060FF, Bolt},        {"bonus_lu", 0xFFF0F0F0, Cross},      {"bonus_su", 0xFF3070FF, ShieldEgg},
    {"bonus_ru", 0xFFFF9020, RocketAmmo}, {"bonus_cru", 0xFFFFE020, SalvoAmmo},
};

HMeshModel CarrierModel(const CarrierDesign& d) {
  HMeshModel model;
  HMeshPart& core = model.AddPart("core");
  d.emblem(core, d.colour);
  // The core's volume is a fixed box of half extent 8 rather than one fitted to the emblem, so
  // every carrier has the same collision box; the cage part is given none here.
  core.Volume({0, 0, 0}, {8.0f, 8.0f, 8.0f});
  HMeshPart& cage = model.AddPart("cage");
  for (int i = 0; i < 6; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / 6.0f;
    // Six bars at 60-degree steps on a circle of radius 9, each 16 long along z, ending at the
    // rings of radius 9.6 that cap them at z 8 to 8.8 and -8.8 to -8.
    cage.Box({9.0f * std::cos(a), 9.0f * std::sin(a), 0}, {0.3f, 0.3f, 8.0f}, d.colour);
  }
  cage.Cylinder({0, 0, 8.0f}, {0, 0, 1}, 9.6f, 0.8f, 16, d.colour);
  cage.Cylinder({0, 0, -8.8f}, {0, 0, 1}, 9.6f, 0.8f, 16, d.colour);
  return model;
}

std::string CarrierDefinition(const CarrierDesign& d) {
  // The two sections match the part names core and cage in CarrierModel.
  return std::string("// A bonus carrier: its emblem in a spinning cage; collected by a shot.\nobject = ") + d.file +
         ".a3d\n\n[core]\ntexturefile1 = hull_panels.tga\neffectfile = fighter_hull.fx\n\n"
         "[cage]\ntexturefile1 = hull_panels.tga\neffectfile = fighter_hull.fx\n";
}

// ---------------------------------------------------------------------------
// Flight paths: closed loops that bring a group in from afar, past the ship
// on an attack run, out to the side and back for another pass.

D3DXVECTOR3 Polar(float radius, float degrees, float z) {
  // Degrees counted from +x towards +y in the x-y plane; z is passed through as the height.
  // Example: Polar(100, 90, 40) is about (0, 100, 40).
  const float a = degrees * kPi / 180.0f;
  return D3DXVECTOR3(radius * std::cos(a), radius * std::sin(a), z);
}

// A smooth closed curve through the points (Catmull-Rom, as cubic segments).
std::vector<HSplineSegment> ClosedCurve(const std::vector<D3DXVECTOR3>& q) {
  // Each q[i] starts a segment ending at the next point, with control points p1 + (p2 − p0)/6 and
  // p2 − (p3 − p1)/6, the cubic Bézier form of a Catmull-Rom span, so adjacent segments share
  // their tangent at each point. Indices wrap modulo n, so n points give n segments and the last
  // runs from q[n−1] back to q[0]; an empty list gives no segments.
  std::vector<HSplineSegment> out;
  const size_t n = q.size();
  for (size_t i = 0; i < n; ++i) {
    const D3DXVECTOR3& p0 = q[(i + n - 1) % n];
    const D3DXVECTOR3& p1 = q[i];
    const D3DXVECTOR3& p2 = q[(i + 1) % n];
    const D3DXVECTOR3& p3 = q[(i + 2) % n];
    out.push_back({p1, p1 + (p2 - p0) / 6.0f, p2 - (p3 - p1) / 6.0f, p2});
  }
  return out;
}

struct PathDesign {
  std::string name;
  std::vector<D3DXVECTOR3> points;
};

std::vector<PathDesign> Paths() {
  // Sixteen runs (eight bearings, each swinging left and right) and then four dives, twenty paths;
  // each name carries the .spl that F appends to the names the missions use.
  std::vector<PathDesign> paths;
  // Runs from the eight compass points, swinging left or right; a loop keeps
  // most of its length within the guns' reach of the ship.
  for (int deg = 0; deg < 360; deg += 45)
    for (int side : {-1, 1}) {
      const float a = static_cast<float>(deg), s = static_cast<float>(side);
      // The height cycles 30, 55, 80 with the bearing: (deg / 45) % 3 gives 0, 1, 2, 0, 1, 2, 0, 1
      // for bearings 0 to 315.
      const float h = 30.0f + static_cast<float>((deg / 45) % 3) * 25.0f;
      // Example: run_90_l (deg 90, side -1, h 80) passes (380, 90°, 80), (190, 75°, 48), (50, 10°,
      // 8), (150, -60°, 49) and (240, 10°, 110) as radius, angle and height.
      paths.push_back({"run_" + std::to_string(deg) + (side < 0 ? "_l" : "_r") + ".spl",
                       {Polar(380.0f, a, h), Polar(190.0f, a + 15.0f * s, h * 0.6f), Polar(50.0f, a + 80.0f * s, 8.0f),
                        Polar(150.0f, a + 150.0f * s, 25.0f + h * 0.3f), Polar(240.0f, a + 80.0f * s, h + 30.0f)}});
    }
  // Dives from high above, for the later levels.
  for (int deg = 0; deg < 360; deg += 90) {
    const float a = static_cast<float>(deg);
    // A dive starts 300 high at radius 240, drops to 12 at radius 35 near the ship and climbs back
    // through 30 and 150.
    paths.push_back({"dive_" + std::to_string(deg) + ".spl",
                     {Polar(240.0f, a, 300.0f), Polar(130.0f, a + 10.0f, 120.0f), Polar(35.0f, a + 40.0f, 12.0f),
                      Polar(140.0f, a - 60.0f, 30.0f), Polar(220.0f, a - 30.0f, 150.0f)}});
  }
  return paths;
}

// ---------------------------------------------------------------------------
// The campaign

struct FighterGroupDesc {
  // The spline file name, .spl included, as written on the group's spline line.
  std::string spline;
  float interval, speed;
  // One entry per ship, written in the given order as type lines; the negative entries pass
  // through unchanged.
  std::vector<int> types;
};

struct DestroyerGroupDesc {
  // Compass angle as Polar takes it: 0 along +x, 90 along +y.
  float bearing;  // compass direction of the closest approach, degrees
  float pass;     // distance of the course from the ship
  float height;
  float side;  // +1 or -1: which way along the crossing it flies
  // Written as the group's interval and speed lines; D always sets speed to 24.
  float interval, speed;
  std::vector<int> types;
};

struct WaveDesc {
  // Written as wave_time; the table uses values from 100 to 160.
  float time;
  std::vector<FighterGroupDesc> fighters;
  std::vector<DestroyerGroupDesc> destroyers;
};

struct BonusDesc {
  const char* name;
  // limit and weight go out unchanged on the bonus line.
  int limit;
  float weight;
};

struct MissionDesc {
  const char* title;
  // Written as bonus_chance.
  float chance;
  std::vector<BonusDesc> bonuses;
  std::vector<WaveDesc> waves;
};

// Appends .spl, so the mission tables use bare names like run_0_l, each of which must match a name
// made in Paths.
FighterGroupDesc F(const std::string& spline, float interval, float speed, std::vector<int> types) {
  return {spline + ".spl", interval, speed, std::move(types)};
}
// Every destroyer group passes 100 units from the ship at speed 24; only the height varies, 40
// unless given.
DestroyerGroupDesc D(float bearing, float side, float interval, std::vector<int> types, float height = 40.0f) {
  return {bearing, 100.0f, height, side, interval, 24.0f, std::move(types)};
}

// Twenty missions in level order; MakeMissionText clamps its index into this table.
const std::vector<MissionDesc>& Campaign() {
  // Bonus tables grow as the player needs new guns; the weights of a table add up to 1.
  // A wave with destroyers lasts a little longer than their pass in range, so a
  // destroyer that survives its pass does not keep the player waiting long.
  static const std::vector<MissionDesc> missions = {
      {"First contact: a patrol of light fighters",
       0.35f,
       {{"Laser1", 2, 0.6f}, {"LifeUp", 2, 0.4f}},
       {{150, {F("run_0_l", 4.0f, 16, {0, 0, 0}), F("run_0_r", 4.0f, 16, {0, 0})}, {}}}},
      {"Twin patrols",
       0.35f,
       {{"Laser1", 2, 0.5f}, {"LifeUp", 2, 0.3f}, {"TimeDown", 1, 0.2f}},
       {{120, {F("run_45_l", 3.5f, 17, {0, 0, 0, 0})}, {}}, {120, {F("run_315_r", 3.5f, 18, {0, 1, 0, 1})}, {}}}},
      {"Wasps and hornets",
       0.4f,
       {{"Laser1", 2, 0.4f}, {"Laser2", 1, 0.2f}, {"LifeUp", 2, 0.3f}, {"TimeDown", 1, 0.1f}},
       {{120, {F("run_90_l", 3.0f, 18, {0, 1, 0, 1})}, {}},
        {120, {F("run_270_r", 3.0f, 18, {1, 2, 1}), F("run_0_l", 4.0f, 18, {0, 0})}, {}},
        {140, {F("run_180_l", 3.0f, 19, {2, 2, 1, 1})}, {}}}},
      {"Scythes on the flank",
       0.4f,
       {{"Laser1", 2, 0.35f}, {"Laser2", 2, 0.25f}, {"LifeUp", 2, 0.3f}, {"TimeDown", 1, 0.1f}},
       {{120, {F("run_45_r", 3.0f, 19, {-3, -3, -3, -3})}, {}},
        {120, {F("run_135_l", 2.5f, 20, {3, 3, 3}), F("run_315_l", 3.0f, 19, {1, 2})}, {}},
        {140, {F("run_225_r", 2.5f, 20, {-4, -4, -4, -4, -4})}, {}}}},
      {"The picket",
       0.4f,
       {{"Laser1", 2, 0.3f}, {"Laser2", 2, 0.2f}, {"Rocket1", 1, 0.15f}, {"Rocket1Up", 2, 0.1f}, {"LifeUp", 2, 0.25f}},
       {{120, {F("run_0_l", 2.5f, 20, {1, 2, 3, 1})}, {}},
        {120, {F("run_90_r", 2.5f, 20, {-4, -4, -4}), F("run_270_l", 2.5f, 20, {-4, -4, -4})}, {}},
        {100, {F("run_0_r", 3.0f, 20, {0, 1, 0})}, {D(0, 1, 2.0f, {0})}}}},
      {"Mantas",
       0.45f,
       {{"Laser1", 2, 0.25f},
        {"Laser2", 2, 0.2f},
        {"Rocket1", 1, 0.1f},
        {"Rocket1Up", 2, 0.1f},
        {"LifeUp", 2, 0.25f},
        {"ForceUp", 1, 0.1f}},
       {{120, {F("run_180_l", 2.5f, 20, {4, 1, 1})}, {}},
        {120, {F("run_45_l", 2.5f, 21, {-5, -5, -5}), F("run_225_r", 2.5f, 21, {-4, -4})}, {}},
        {120, {F("run_315_r", 2.0f, 21, {3, 3, 4})}, {}},
        {150, {F("run_135_r", 2.5f, 21, {4, 4, 2, 2})}, {}}}},
      {"Lancers and a picket",
       0.45f,
       {{"Laser1", 2, 0.25f},
        {"Laser2", 2, 0.2f},
        {"Rocket1", 1, 0.1f},
        {"Rocket1Up", 2, 0.1f},
        {"LifeUp", 2, 0.25f},
        {"ForceUp", 1, 0.1f}},
       {{120, {F("run_90_l", 2.5f, 21, {5, 2, 2})}, {}},
        {120, {F("run_0_r", 2.5f, 21, {-6, -6, -6}), F("run_180_r", 2.5f, 21, {-6, -6})}, {}},
        {100, {F("run_270_l", 3.0f, 21, {1, 3, 1})}, {D(270, -1, 2.0f, {0})}},
        {140, {F("run_45_r", 2.0f, 22, {5, 5, 4, 3})}, {}}}},
      {"Rockets",
       0.45f,
       {{"Laser1", 2, 0.2f},
        {"Laser2", 2, 0.15f},
        {"Rocket1", 2, 0.1f},
        {"Rocket1Up", 2, 0.1f},
        {"Plasma", 1, 0.1f},
        {"LifeUp", 3, 0.25f},
        {"ForceUp", 1, 0.1f}},
       {{120, {F("run_135_l", 3.0f, 20, {6, 0, 0})}, {}},
        {120, {F("run_315_l", 2.5f, 21, {-7, -7, -7}), F("run_45_r", 2.5f, 21, {-5, -5})}, {}},
        {120, {F("run_225_l", 2.5f, 22, {6, 6, 3, 3})}, {}},
        {150, {F("run_90_r", 2.0f, 22, {-7, -7, -7, -7}), F("dive_0", 3.0f, 22, {1, 1})}, {}}}},
      {"The frigate",
       0.45f,
       {{"Laser1", 2, 0.2f},
        {"Laser2", 2, 0.15f},
        {"Rocket1", 2, 0.1f},
        {"Rocket1Up", 2, 0.1f},
        {"Plasma", 1, 0.1f},
        {"LifeUp", 3, 0.2f},
        {"ForceUp", 1, 0.1f},
        {"TimeDown", 1, 0.05f}},
       {{120, {F("run_0_l", 2.5f, 22, {7, 2, 2})}, {}},
        {120, {F("run_180_l", 2.5f, 22, {-8, -8, -8}), F("dive_90", 3.0f, 22, {3, 3})}, {}},
        {120, {F("run_270_r", 2.0f, 22, {6, 7, 4})}, {}},
        {110, {F("run_90_l", 3.0f, 22, {2, 3, 2})}, {D(90, 1, 2.0f, {1})}}}},
      {"Two pickets",
       0.45f,
       {{"Laser1", 2, 0.2f},
        {"Laser2", 2, 0.15f},
        {"Rocket1", 2, 0.1f},
        {"Rocket1Up", 3, 0.1f},
        {"Plasma", 1, 0.1f},
        {"LifeUp", 3, 0.2f},
        {"ForceUp", 1, 0.1f},
        {"TimeDown", 1, 0.05f}},
       {{120, {F("run_45_l", 2.5f, 22, {-8, -8, -8, -8})}, {}},
        {120, {F("run_225_l", 2.0f, 22, {5, 6, 7}), F("run_315_r", 2.0f, 22, {-8, -8})}, {}},
        {110, {F("run_135_r", 3.0f, 22, {1, 2, 3})}, {D(135, 1, 2.0f, {0}), D(315, -1, 4.0f, {0})}},
        {120, {F("dive_180", 2.0f, 23, {-8, -8, -8, -8})}, {}},
        {150, {F("run_0_r", 2.0f, 23, {7, 7, 6, 6})}, {}}}},
      {"Spiders",
       0.45f,
       {{"Laser1", 2, 0.15f},
        {"Laser2", 2, 0.15f},
        {"Rocket1", 2, 0.1f},
        {"Rocket2", 1, 0.1f},
        {"Rocket1Up", 2, 0.05f},
        {"Rocket2Up", 2, 0.05f},
        {"Plasma", 2, 0.1f},
        {"LifeUp", 3, 0.2f},
        {"ForceUp", 1, 0.1f}},
       {{120, {F("run_90_l", 2.0f, 23, {9, 9, 9})}, {}},
        {120, {F("run_270_l", 2.0f, 23, {-10, -10, -10}), F("run_0_l", 2.5f, 23, {9, 4})}, {}},
        {120, {F("dive_270", 2.0f, 23, {9, 9, 6, 6})}, {}},
        {110, {F("run_180_r", 2.5f, 23, {-8, -8, -8})}, {D(180, -1, 2.0f, {1})}},
        {150, {F("run_45_r", 2.0f, 24, {-10, -10, -10, -10, -10})}, {}}}},
      {"The halo",
       0.5f,
       {{"Laser1", 2, 0.15f},
        {"Laser2", 2, 0.1f},
        {"Rocket1", 2, 0.1f},
        {"Rocket2", 1, 0.1f},
        {"Rocket1Up", 2, 0.05f},
        {"Rocket2Up", 2, 0.05f},
        {"Plasma", 2, 0.1f},
        {"Lightning", 1, 0.05f},
        {"LifeUp", 3, 0.2f},
        {"ForceUp", 1, 0.1f}},
       {{120, {F("run_315_l", 2.5f, 22, {8, 1, 1})}, {}},
        {120, {F("run_135_l", 2.0f, 23, {-10, -10, -10}), F("run_225_r", 2.0f, 23, {-10, -10})}, {}},
        {150, {F("dive_0", 3.0f, 22, {8, 8}), F("run_90_r", 2.0f, 23, {9, 9, 9})}, {}},
        {110, {F("run_0_l", 2.5f, 23, {-10, -10, -10})}, {D(0, 1, 2.0f, {0}), D(180, 1, 4.0f, {1})}},
        {150, {F("run_270_r", 2.0f, 24, {8, 7, 6, 5})}, {}}}},
      {"Convoy",
       0.5f,
       {{"Laser1", 2, 0.15f},
        {"Laser2", 2, 0.1f},
        {"Rocket1", 2, 0.1f},
        {"Rocket2", 2, 0.1f},
        {"Rocket1Up", 2, 0.05f},
        {"Rocket2Up", 2, 0.05f},
        {"Plasma", 2, 0.1f},
        {"Lightning", 1, 0.05f},
        {"LifeUp", 3, 0.2f},
        {"ForceUp", 1, 0.1f}},
       {{120, {F("run_45_l", 2.0f, 23, {-10, -10, -10, -10})}, {}},
        {110, {F("run_225_l", 2.5f, 23, {-9, -9, -9})}, {D(225, 1, 2.0f, {1, 0}, 60.0f)}},
        {120, {F("dive_90", 2.0f, 24, {8, 9, 9}), F("run_315_r", 2.0f, 24, {-10, -10})}, {}},
        {150, {F("run_135_r", 1.8f, 24, {-10, -10, -10, -10, -10, -10})}, {}},
        {110, {F("run_0_r", 2.5f, 24, {7, 7, 8})}, {D(0, -1, 2.0f, {1})}}}},
      {"Crossfire",
       0.5f,
       {{"Laser1", 2, 0.1f},
        {"Laser2", 2, 0.1f},
        {"Rocket1", 2, 0.1f},
        {"Rocket2", 2, 0.1f},
        {"Rocket1Up", 3, 0.05f},
        {"Rocket2Up", 3, 0.05f},
        {"Plasma", 2, 0.1f},
        {"Lightning", 2, 0.1f},
        {"LifeUp", 3, 0.2f},
        {"ForceUp", 1, 0.1f}},
       {{120, {F("run_90_l", 2.0f, 24, {-10, -10, -10}), F("run_270_r", 2.0f, 24, {-10, -10, -10})}, {}},
        {120, {F("dive_180", 2.0f, 24, {8, 8, 9, 9})}, {}},
        {110, {F("run_45_r", 2.0f, 24, {-11, -11, -11})}, {D(45, 1, 2.0f, {1}), D(225, 1, 4.0f, {0})}},
        {120, {F("run_135_l", 1.8f, 25, {-11, -11, -11, -11}), F("run_315_l", 1.8f, 25, {-11, -11})}, {}},
        {150, {F("dive_270", 2.0f, 25, {8, 7, 7, 6, 6})}, {}}}},
      {"The hammer",
       0.5f,
       {{"Laser1", 2, 0.1f},
        {"Laser2", 2, 0.1f},
        {"Rocket1", 2, 0.1f},
        {"Rocket2", 2, 0.1f},
        {"Rocket1Up", 3, 0.05f},
        {"Rocket2Up", 3, 0.05f},
        {"Plasma", 2, 0.1f},
        {"Lightning", 2, 0.1f},
        {"LifeUp", 3, 0.2f},
        {"ForceUp", 1, 0.1f}},
       {{120, {F("run_180_l", 2.5f, 23, {10, 9, 9})}, {}},
        {120, {F("run_0_l", 2.0f, 24, {-11, -11, -11, -11}), F("dive_90", 2.0f, 24, {9, 9})}, {}},
        {120, {F("run_225_r", 2.0f, 24, {10, 8, 7})}, {}},
        {130, {F("run_45_l", 2.5f, 24, {-11, -11, -11})}, {D(45, -1, 2.0f, {2})}},
        {150, {F("run_315_r", 1.8f, 25, {10, 10, 6, 6, 5})}, {}}}},
      {"Battle line",
       0.5f,
       {{"Laser1", 2, 0.1f},
        {"Laser2", 2, 0.1f},
        {"Rocket1", 2, 0.1f},
        {"Rocket2", 2, 0.1f},
        {"Rocket1Up", 3, 0.05f},
        {"Rocket2Up", 3, 0.05f},
        {"Plasma", 2, 0.1f},
        {"Lightning", 2, 0.1f},
        {"LifeUp", 3, 0.2f},
        {"ForceUp", 2, 0.1f}},
       {{120, {F("run_135_l", 2.0f, 24, {-11, -11, -11, -11}), F("run_315_l", 2.0f, 24, {-11, -11})}, {}},
        {120, {F("run_90_r", 2.5f, 24, {9, 9, 9})}, {D(90, 1, 2.0f, {1}), D(270, -1, 2.0f, {0})}},
        {120, {F("dive_0", 1.8f, 25, {10, 8, 8, 7})}, {}},
        {130, {F("run_180_r", 2.5f, 25, {-11, -11, -11})}, {D(180, 1, 2.0f, {2})}},
        {150, {F("run_0_r", 1.8f, 25, {-11, -11, -11, -11, -11, -11})}, {}}}},
      {"Siege",
       0.5f,
       {{"Laser1", 2, 0.1f},
        {"Laser2", 2, 0.1f},
        {"Rocket1", 2, 0.1f},
        {"Rocket2", 2, 0.1f},
        {"Rocket1Up", 3, 0.05f},
        {"Rocket2Up", 3, 0.05f},
        {"Plasma", 2, 0.1f},
        {"Lightning", 2, 0.1f},
        {"LifeUp", 3, 0.2f},
        {"ForceUp", 2, 0.1f}},
       {{120, {F("run_45_l", 1.8f, 25, {-11, -11, -11, -11, -11})}, {}},
        {120, {F("dive_90", 2.0f, 25, {10, 10}), F("run_270_l", 2.0f, 25, {8, 8, 9})}, {}},
        {130, {F("run_225_l", 2.5f, 25, {-11, -11, -11})}, {D(225, -1, 2.0f, {2}), D(45, 1, 4.0f, {1})}},
        {120, {F("run_135_r", 1.8f, 25, {-11, -11, -11, -11}), F("run_315_r", 1.8f, 25, {-11, -11, -11})}, {}},
        {150, {F("dive_270", 1.8f, 26, {10, 10, 8, 8})}, {}},
        {150, {F("run_0_l", 1.8f, 26, {-11, -11, -11, -11, -11, -11})}, {}}}},
      {"The warden",
       0.5f,
       {{"Laser1", 2, 0.1f},
        {"Laser2", 2, 0.1f},
        {"Rocket1", 2, 0.1f},
        {"Rocket2", 2, 0.1f},
        {"Rocket1Up", 3, 0.05f},
        {"Rocket2Up", 3, 0.05f},
        {"Plasma", 2, 0.1f},
        {"Lightning", 2, 0.1f},
        {"LifeUp", 4, 0.2f},
        {"ForceUp", 2, 0.1f}},
       {{150, {F("run_0_l", 3.0f, 24, {11, 9, 9})}, {}},
        {120, {F("run_180_l", 1.8f, 25, {-12, -12, -12, -12}), F("dive_0", 2.0f, 25, {10, 10})}, {}},
        {130, {F("run_90_l", 2.5f, 25, {-12, -12, -12})}, {D(90, -1, 2.0f, {2})}},
        {150, {F("run_270_r", 2.0f, 26, {11, 8, 8, 7, 7})}, {}},
        {130, {F("run_45_r", 2.0f, 26, {-12, -12, -12, -12})}, {D(225, 1, 2.0f, {1}), D(45, -1, 4.0f, {1})}},
        {150, {F("dive_180", 1.8f, 26, {11, 10, 10, 9, 9})}, {}}}},
      {"Armada",
       0.5f,
       {{"Laser1", 2, 0.1f},
        {"Laser2", 2, 0.1f},
        {"Rocket1", 2, 0.1f},
        {"Rocket2", 2, 0.1f},
        {"Rocket1Up", 3, 0.05f},
        {"Rocket2Up", 3, 0.05f},
        {"Plasma", 2, 0.1f},
        {"Lightning", 2, 0.1f},
        {"LifeUp", 4, 0.2f},
        {"ForceUp", 2, 0.1f}},
       {{120, {F("run_135_l", 1.8f, 26, {-12, -12, -12, -12, -12})}, {}},
        {130, {F("run_315_l", 2.5f, 26, {-12, -12, -12})}, {D(315, 1, 2.0f, {1}), D(135, -1, 2.0f, {2})}},
        {150, {F("dive_90", 1.8f, 26, {11, 10, 10}), F("run_225_r", 1.8f, 26, {-12, -12, -12})}, {}},
        {130, {F("run_0_r", 2.5f, 26, {-12, -12, -12})}, {D(0, 1, 2.0f, {2}), D(180, -1, 4.0f, {1})}},
        {150, {F("run_90_r", 1.6f, 27, {-12, -12, -12, -12, -12, -12})}, {}},
        {150, {F("dive_270", 1.8f, 27, {11, 11, 10, 10})}, {}}}},
      {"Torvik's gate",
       0.5f,
       {{"Laser1", 2, 0.1f},
        {"Laser2", 2, 0.1f},
        {"Rocket1", 2, 0.1f},
        {"Rocket2", 2, 0.1f},
        {"Rocket1Up", 4, 0.05f},
        {"Rocket2Up", 4, 0.05f},
        {"Plasma", 2, 0.1f},
        {"Lightning", 2, 0.1f},
        {"LifeUp", 4, 0.2f},
        {"ForceUp", 2, 0.1f}},
       {{120, {F("run_0_l", 1.6f, 27, {-12, -12, -12, -12, -12}), F("run_180_r", 1.6f, 27, {-12, -12, -12})}, {}},
        {130, {F("run_90_l", 2.5f, 27, {-12, -12, -12})}, {D(90, 1, 2.0f, {2}), D(270, 1, 2.0f, {1})}},
        {150, {F("dive_0", 1.6f, 27, {11, 11, 10}), F("dive_180", 1.6f, 27, {10, 8, 8})}, {}},
        {150, {F("run_225_l", 1.6f, 27, {-12, -12, -12, -12, -12, -12})}, {}},
        {140, {F("run_45_r", 2.5f, 27, {-12, -12, -12})}, {D(45, -1, 2.0f, {2}), D(225, 1, 4.0f, {2})}},
        {150, {F("run_315_r", 1.6f, 28, {11, 11, 10, 10, 8, 8})}, {}},
        {160, {F("dive_90", 2.0f, 28, {-12, -12, -12, -12})}, {D(315, 1, 2.0f, {2}), D(135, 1, 4.0f, {1})}}}},
  };
  return missions;
}

}  // namespace

HMeshModel MakeDestroyerModel(int typeIndex) {
  // The design lookup is clamped into the type range, but the shape below is chosen from typeIndex
  // itself: zero or less builds the picket, 1 the frigate, anything else the dreadnought.
  const DestroyerDesign& d = DestroyerDesigns()[static_cast<size_t>(std::clamp(typeIndex, 0, HDESTROYER_TYPES - 1))];
  HMeshModel model;
  HMeshPart& hull = model.AddPart("destroyer");
  // Both children live in the hull's deque, so the lights reference stays valid when nozzles is
  // added after it.
  HMeshPart& lights = hull.AddChild("lights");
  HMeshPart& nozzles = hull.AddChild("nozzles");
  if (typeIndex <= 0)
    Picket(d, hull, lights);
  else if (typeIndex == 1)
    Frigate(d, hull, lights);
  else
    Dreadnought(d, hull, lights);
  // Nacelles go in after the body, in the design's engine order: their bodies join the hull part
  // and their glow discs the nozzles part.
  for (const D3DXVECTOR3& e : d.engines) Nacelle(hull, nozzles, e, d.trim, d.dark);
  // The volume covers only the hull part's own vertices, nacelle bodies included, not the lights
  // or nozzles.
  hull.VolumeAroundGeometry();
  return model;
}

std::string MakeDestroyerInfo(int typeIndex) {
  const DestroyerDesign& d = DestroyerDesigns()[static_cast<size_t>(std::clamp(typeIndex, 0, HDESTROYER_TYPES - 1))];
  // The header numbers the type from 1. Lines are positional, so the counts written before the
  // mounts and engines say how many records follow, and each record's lines must stay in this
  // order.
  std::string text = "// Destroyer type " + std::to_string(typeIndex + 1) +
                     ": positional lines \"label: value\"; vectors \"x y z\" with the bow toward -x.\n"
                     "// The engines are its targets: they are shot out in the order given here.\n";
  text += "scale: " + Number(d.scale) + "\nlife: " + Number(d.life) + "\nshield: " + Number(d.shield) +
          "\nshield_regeneration: " + Number(d.regen) + "\nspeed: " + Number(d.speed) + "\n";
  text += "mounts: " + std::to_string(d.mounts.size()) + "\n";
  // Each mount gives four lines: weapon word, battery type, fire interval and position.
  for (const DestroyerMount& m : d.mounts)
    text += std::string("weapon: ") + m.word + "\nbattery: " + std::to_string(m.batteryType) +
            "\nfire_interval: " + Number(m.interval) + "\nposition: " + Vector(m.at) + "\n";
  text += "engines: " + std::to_string(d.engines.size()) + "\n";
  // Every engine uses the design's flame colour, naming for the picket flame_orange.adf and
  // trail_orange.tga; the trail and flame figures are the same for all types.
  for (const D3DXVECTOR3& e : d.engines)
    text += "position: " + Vector(e) + "\nflame: flame_" + d.flame + ".adf\ntrail: trail_" + d.flame +
            ".tga\ntrail_width: 0.9\ntrail_points: 20\ntrail_interval: 0.05\nflame_scale: 2.4 0.55 0.55\n";
  return text;
}

// Builds the path list afresh and returns its names, .spl included, in the order Paths makes them.
std::vector<std::string> MissionSplineNames() {
  std::vector<std::string> names;
  for (const PathDesign& p : Paths()) names.push_back(p.name);
  return names;
}

std::string MakeMissionText(int levelIndex) {
  // An index outside the table takes the first or last mission's content, while the header still
  // prints levelIndex + 1.
  const MissionDesc& m = Campaign()[static_cast<size_t>(std::clamp(levelIndex, 0, HMISSION_COUNT - 1))];
  std::string t = "// Mission " + std::to_string(levelIndex + 1) + ": " + m.title +
                  ".\n// Positional lines \"label: value\"; the labels are for the reader only.\n";
  t += "bonus_chance: " + Number(m.chance) + "\nbonus_lines: " + std::to_string(m.bonuses.size()) + "\n";
  for (const BonusDesc& b : m.bonuses)
    t += std::string("bonus: ") + b.name + ";" + std::to_string(b.limit) + ";" + Number(b.weight) + "\n";
  t += "waves: " + std::to_string(m.waves.size()) + "\n";
  int number = 0;
  for (const WaveDesc& w : m.waves) {
    ++number;
    // wave_number counts from 1 within the mission.
    t += "\n// Wave " + std::to_string(number) + "\nwave_time: " + Number(w.time) +
         "\nwave_number: " + std::to_string(number) +
         "\nreserved: 0 0\nfighter_groups: " + std::to_string(w.fighters.size()) + "\n";
    for (const FighterGroupDesc& g : w.fighters) {
      // arrival_life is 1 for every fighter and destroyer group; ships gives the count of type
      // lines that follow.
      t += "spline: " + g.spline + "\ninterval: " + Number(g.interval) + "\nspeed: " + Number(g.speed) +
           "\narrival_life: 1\nships: " + std::to_string(g.types.size()) + "\n";
      for (int type : g.types) t += "type: " + std::to_string(type) + "\n";
    }
    t += "destroyer_groups: " + std::to_string(w.destroyers.size()) + "\n";
    // Each destroyer group in a wave sits 30 higher than the one before it: the first at its own
    // height, the second at height + 30.
    float lift = 0.0f;
    for (const DestroyerGroupDesc& g : w.destroyers) {
      // The course passes the ship at the bearing, crossing it sideways;
      // it starts 160 units before its closest approach. A wave's later
      // groups fly higher, so the ships of a wave keep their own depths.
      const D3DXVECTOR3 closest = Polar(g.pass, g.bearing, g.height + lift);
      lift += 30.0f;
      // dir is the unit vector 90 degrees round from the bearing, reversed when side is -1, so the
      // course crosses the line from ship to closest point at right angles.
      const D3DXVECTOR3 dir = Polar(g.side, g.bearing + 90.0f, 0.0f);
      // Example: D(0, 1, 2.0f, {0}) with no lift gives closest = (100, 0, 40), dir ≈ (0, 1, 0) and
      // start = (100, -160, 40), written as "course: 100 -160 40 0 1 0 30 30 10".
      const D3DXVECTOR3 start = closest - dir * 160.0f;
      // The start is rounded to whole units and the direction to three decimals; a float cosine of
      // 90 degrees can round to a negative zero there, which Number prints as 0.
      t += "course: " + Vector(D3DXVECTOR3(std::round(start.x), std::round(start.y), std::round(start.z))) + " " +
           Vector(D3DXVECTOR3(std::round(dir.x * 1000.0f) / 1000.0f, std::round(dir.y * 1000.0f) / 1000.0f, 0.0f)) +
           " 30 30 10\ninterval: " + Number(g.interval) + "\nspeed: " + Number(g.speed) +
           "\narrival_life: 1\nships: " + std::to_string(g.types.size()) + "\n";
      for (int type : g.types) t += "type: " + std::to_string(type) + "\n";
    }
  }
  return t;
}

bool GenerateMissionData(CHDataBuild& build, std::string* error) {
  // For each type the hull model is built once and reused to size its shield; the five files of a
  // type share the number type + 1.
  for (int type = 0; type < HDESTROYER_TYPES; ++type) {
    const std::string n = std::to_string(type + 1);
    const HMeshModel hull = MakeDestroyerModel(type);
    // The || chain stops at the first failed add, with error already holding that step's message.
    if (!AddMesh(build, "objects/destroyer" + n + ".a3d", hull, error) ||
        !AddMesh(build, "objects/destroyer" + n + "_sh.a3d", DestroyerShieldModel(hull), error) ||
        !AddText(build, "objects/destroyer" + n + ".adf", DestroyerDefinition(type), error) ||
        !AddText(build, "objects/destroyer" + n + "_sh.adf", DestroyerShieldDefinition(type), error) ||
        !AddText(build, "info/destroyer" + n + ".txt", MakeDestroyerInfo(type), error))
      return false;
  }
  const std::string smoke =
      "// Smoke of a lost destroyer engine: a thick plume of fire and soot.\nobject = particles\n\n"
      "[particles]\nemitdir = 0, 0, 0.2\nconeangle = 30\nscale = 3\nscalespeed = 3\npersecond = 30\n"
      "timetolive = 2.5\nframes = 4\ntypes = 1\nemitcount = -1\ntexturefile1 = smoke_strip.tga\n"
      "effectfile = volume_cloud.fx\ntype = 0\ncollision = 0\n";
  // A single smoke definition shared by all destroyer types.
  if (!AddText(build, "objects/destroyer_smoke.adf", smoke, error)) return false;

  // Each carrier adds its model and its definition under objects/ with the carrier's file stem.
  for (const CarrierDesign& c : kCarriers)
    if (!AddMesh(build, std::string("objects/") + c.file + ".a3d", CarrierModel(c), error) ||
        !AddText(build, std::string("objects/") + c.file + ".adf", CarrierDefinition(c), error))
      return false;

  for (const PathDesign& p : Paths()) {
    std::vector<uint8_t> bytes;
    std::string problem;
    // Each path becomes closed-curve segments, and its spline file goes under splines/ with the
    // name from Paths; a spline error is reported with the path's name before it.
    if (!BuildSplineFile(p.name, true, ClosedCurve(p.points), &bytes, &problem))
      return Fail(error, p.name + ": " + problem);
    if (!build.Add("splines/" + p.name, std::move(bytes), kOrigin, error)) return false;
  }
  // Mission files are numbered from 1: level 0 becomes missions/mission1.txt.
  for (int level = 0; level < HMISSION_COUNT; ++level)
    if (!AddText(build, "missions/mission" + std::to_string(level + 1) + ".txt", MakeMissionText(level), error))
      return false;
  return true;
}
