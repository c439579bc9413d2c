#include "tools/HShipModels.h"

#include "game/weapons/HShipMuzzles.h"
#include "tools/HTgaWriter.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using V3 = D3DXVECTOR3;

bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

// --- Geometry helpers ---

// A closed solid between two rings of four corners each: both caps and the
// four sides, every face turned away from the solid's centre.
void Loft(HMeshPart& part, const V3 (&a)[4], const V3 (&b)[4], uint32_t colour) {
  V3 centre(0.0f, 0.0f, 0.0f);
  for (int i = 0; i < 4; ++i) centre += a[i] + b[i];
  centre /= 8.0f;
  static const std::vector<D3DXVECTOR2> kUv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  auto face = [&](const V3& p0, const V3& p1, const V3& p2, const V3& p3) {
    V3 e1 = p1 - p0, e2 = p2 - p0, n;
    D3DXVec3Cross(&n, &e1, &e2);
    if (D3DXVec3LengthSq(&n) < 1e-12f) {
      e1 = p2 - p1;
      e2 = p3 - p1;
      D3DXVec3Cross(&n, &e1, &e2);
    }
    if (D3DXVec3LengthSq(&n) < 1e-12f) return;
    const V3 mid = (p0 + p1 + p2 + p3) / 4.0f - centre;
    if (D3DXVec3Dot(&n, &mid) < 0.0f) n = -n;
    part.AddFace({p0, p1, p2, p3}, n, colour, kUv);
  };
  face(a[0], a[1], a[2], a[3]);
  face(b[0], b[1], b[2], b[3]);
  for (int i = 0; i < 4; ++i) face(a[i], a[(i + 1) % 4], b[(i + 1) % 4], b[i]);
}

// A cross-section across the ship at x: a trapezoid with half widths at its
// bottom and top edge.
struct Section {
  V3 c[4];
  Section(float x, float halfBottom, float halfTop, float bottom, float top, float y = 0.0f)
      : c{{x, y - halfBottom, bottom}, {x, y + halfBottom, bottom}, {x, y + halfTop, top}, {x, y - halfTop, top}} {}
};

void Loft(HMeshPart& part, const Section& a, const Section& b, uint32_t colour) { Loft(part, a.c, b.c, colour); }

// A flat slab: an outline of four (x, y) points, from z0 to z1.
void Slab(HMeshPart& part, const D3DXVECTOR2 (&outline)[4], float z0, float z1, uint32_t colour) {
  V3 a[4], b[4];
  for (int i = 0; i < 4; ++i) {
    a[i] = V3(outline[i].x, outline[i].y, z0);
    b[i] = V3(outline[i].x, outline[i].y, z1);
  }
  Loft(part, a, b, colour);
}

// A vertical fin: an outline of four (x, z) points at y, canted outward by
// `cant` at the top, `thickness` thick.
void Fin(HMeshPart& part, const D3DXVECTOR2 (&outline)[4], float y, float cant, float thickness, float zBase,
         uint32_t colour) {
  V3 a[4], b[4];
  for (int i = 0; i < 4; ++i) {
    const float lean = (outline[i].y - zBase) * cant;
    a[i] = V3(outline[i].x, y + lean - thickness * 0.5f, outline[i].y);
    b[i] = V3(outline[i].x, y + lean + thickness * 0.5f, outline[i].y);
  }
  Loft(part, a, b, colour);
}

// An ellipsoid of flat quads around `centre`; texture coordinates repeat
// `uRepeat` times around and `vRepeat` times from pole to pole.
void Ellipsoid(HMeshPart& part, const V3& centre, const V3& radii, int segments, int rings, float uRepeat,
               float vRepeat, uint32_t colour) {
  const float pi = 3.14159265f;
  auto point = [&](int s, int r) {
    const float lon = 2.0f * pi * static_cast<float>(s) / static_cast<float>(segments);
    const float lat = pi * static_cast<float>(r) / static_cast<float>(rings) - pi * 0.5f;
    return V3(centre.x + radii.x * std::cos(lat) * std::cos(lon), centre.y + radii.y * std::cos(lat) * std::sin(lon),
              centre.z + radii.z * std::sin(lat));
  };
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const V3 p0 = point(s, r), p1 = point(s + 1, r), p2 = point(s + 1, r + 1), p3 = point(s, r + 1);
      const float u0 = uRepeat * static_cast<float>(s) / static_cast<float>(segments);
      const float u1 = uRepeat * static_cast<float>(s + 1) / static_cast<float>(segments);
      const float v0 = vRepeat * static_cast<float>(r) / static_cast<float>(rings);
      const float v1 = vRepeat * static_cast<float>(r + 1) / static_cast<float>(rings);
      const V3 mid = (p0 + p1 + p2 + p3) / 4.0f - centre;
      if (r == 0 || r == rings - 1) {
        // The pole rows close in a point: triangles.
        const V3& a = r == 0 ? p3 : p0;
        const V3& b = r == 0 ? p2 : p1;
        const V3& pole = r == 0 ? p0 : p2;
        part.AddFace({pole, b, a}, mid, colour, {{u0, r == 0 ? v0 : v1}, {u1, r == 0 ? v1 : v0}, {u0, r == 0 ? v1 : v0}});
      } else {
        part.AddFace({p0, p1, p2, p3}, mid, colour, {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}});
      }
    }
}

// --- Colours of the ship ---
constexpr uint32_t kHull = 0xFFC9CFD8;      // light grey plating
constexpr uint32_t kHullDark = 0xFF7C8696;  // spine and trims
constexpr uint32_t kWing = 0xFF56616F;      // gunmetal wings
constexpr uint32_t kAccent = 0xFFC8321E;    // squadron red
constexpr uint32_t kNose = 0xFF343B46;
constexpr uint32_t kGlass = 0xFF2460C0;
constexpr uint32_t kEngine = 0xFF474F5A;
constexpr uint32_t kNozzle = 0xFF23272D;
constexpr uint32_t kBarrel = 0xFF2E343C;

// The camera sees the ship from behind and above at a steep angle: a
// compact ship moved forward keeps its tail in the picture. The model is
// built at a larger size and finally scaled about the origin and moved.
constexpr float kShipScale = 0.8f;
const V3 kShipOffset(-1.2f, 0.0f, 0.0f);

// The six gun kinds: the look of mount, barrel and flash. Where their
// mounts sit follows from their muzzles (kShipMuzzles).
struct GunKind {
  const char* prefix;
  bool barrel;   // has a "_gun" node between mount and flash
  uint32_t tip;  // colour of the muzzle ring and the flash
};

constexpr GunKind kGuns[] = {
    {"pl", true, 0xFFFF5A3C}, {"bl", true, 0xFF46C8FF}, {"p", true, 0xFF5AFF78},
    {"rl", true, 0xFFFFA040}, {"l", false, 0xFFB48CFF}, {"crl", false, 0xFFFF8C32},
};
static_assert(std::all_of(std::begin(kGuns), std::end(kGuns),
                          [](const GunKind& kind) { return HasKindMuzzles(kind.prefix); }),
              "every gun kind of the model has its muzzles in kShipMuzzles");

// One mount with its barrel and flash, pointing along -x, built back from
// its muzzle (in the model's frame before the final scaling): the barrel,
// emitter or pod ends there and the flash sits on it.
void AddMount(HMeshPart& hull, const GunKind& kind, const std::string& name, const V3& muzzle) {
  HMeshPart& mount = hull.AddChild(name);
  const V3 forward(-1.0f, 0.0f, 0.0f);
  const std::string prefix = kind.prefix;
  if (prefix == "l") {
    // A coil: a post with two glowing rings and a short emitter cone.
    const V3 p = muzzle - forward * 0.25f;
    mount.Box(p, V3(0.07f, 0.06f, 0.06f), kHullDark);
    mount.Cylinder(p + V3(0.02f, 0.0f, 0.0f), forward, 0.09f, 0.04f, 10, kind.tip);
    mount.Cylinder(p + V3(-0.06f, 0.0f, 0.0f), forward, 0.08f, 0.04f, 10, kind.tip);
    mount.Cone(p + V3(-0.07f, 0.0f, 0.0f), forward, 0.05f, 0.16f, 10, kBarrel);
  } else if (prefix == "crl") {
    // A salvo pod with four tubes in its face.
    const V3 p = muzzle - forward * 0.34f;
    mount.Box(p, V3(0.28f, 0.12f, 0.08f), kHullDark);
    for (float dy : {-0.05f, 0.05f})
      for (float dz : {-0.035f, 0.035f})
        mount.Cylinder(p + V3(-0.28f, dy, dz), forward, 0.03f, 0.03f, 8, kNozzle);
    mount.Box(p + V3(0.1f, 0.0f, 0.085f), V3(0.12f, 0.1f, 0.01f), kAccent);
  } else {
    float radius = 0.035f, length = 0.55f;
    V3 housing(0.12f, 0.06f, 0.05f);
    if (prefix == "bl") radius = 0.05f, length = 0.7f, housing = V3(0.16f, 0.07f, 0.06f);
    if (prefix == "p") radius = 0.07f, length = 0.35f, housing = V3(0.14f, 0.09f, 0.07f);
    if (prefix == "rl") radius = 0.06f, length = 0.42f, housing = V3(0.3f, 0.09f, 0.06f);
    // The barrel (and the beam gun's cone in front of it) reaches from the
    // housing's face to the muzzle.
    const V3 start = muzzle - forward * (length + (prefix == "bl" ? 0.1f : 0.0f));
    const V3 p = start + V3(housing.x, 0.0f, 0.0f);
    mount.Box(p, housing, kHullDark);
    HMeshPart& gun = mount.AddChild(name + "_gun");
    gun.Cylinder(start, forward, radius, length, 10, kBarrel);
    gun.Cylinder(start + forward * (length - 0.06f), forward, radius * 1.35f, 0.06f, 10, kind.tip);
    if (prefix == "bl") gun.Cone(start + forward * length, forward, radius * 1.4f, 0.1f, 10, kind.tip);
    HMeshPart& burn = gun.AddChild(name + "_burn");
    burn.Cone(muzzle, forward, radius * 2.2f, 0.3f, 10, kind.tip).Cone(muzzle, -forward, radius * 1.6f, 0.05f, 10,
                                                                           kind.tip);
    burn.VolumeAroundGeometry();
    return;
  }
  HMeshPart& burn = mount.AddChild(name + "_burn");
  burn.Cone(muzzle, forward, 0.1f, 0.3f, 10, kind.tip).Cone(muzzle, -forward, 0.08f, 0.05f, 10, kind.tip);
  burn.VolumeAroundGeometry();
}

// --- Textures (32-bit TGA, top row first) ---

struct Rgba {
  float r, g, b, a;
};

std::vector<uint8_t> MakeTga(int size, const std::function<Rgba(float, float)>& shade) {
  return EncodeTga32(size, size, [&](int x, int y) {
    const Rgba c = shade((static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                         (static_cast<float>(y) + 0.5f) / static_cast<float>(size));
    return HTexel{c.r, c.g, c.b, c.a};
  });
}

// A repeatable hash noise in 0..1.
float Hash(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Hull plating: panels with seams, rivets and a little grain; grey, so the
// vertex colours give the paint.
std::vector<uint8_t> MakeHullTexture() {
  return MakeTga(128, [](float u, float v) {
    const int px = static_cast<int>(u * 128.0f), py = static_cast<int>(v * 128.0f);
    float g = 0.86f + 0.06f * (Hash(px, py) - 0.5f);
    // Panel shading: each panel a touch lighter or darker.
    const int row = py / 32;
    const int col = (px + (row % 2) * 16) / 32;
    g += 0.05f * (Hash(col, row + 50) - 0.5f);
    const int sx = (px + (row % 2) * 16) % 32, sy = py % 32;
    if (sx == 0 || sy == 0) g = 0.55f;
    if (sx == 1 || sy == 1) g = std::min(g + 0.06f, 1.0f);
    if ((sx == 4 || sx == 28) && (sy == 4 || sy == 28)) g = 0.62f;
    return Rgba{g, g, g * 1.02f, 1.0f};
  });
}

// The distance of a point to the nearest edge of a hexagon grid of cell size s.
float HexEdge(float x, float y, float s) {
  const float h = s * 0.8660254f;
  float best = 1e9f;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      const float row = std::floor(y / h) + static_cast<float>(j);
      const float cx = (std::floor(x / s) + static_cast<float>(i) + (static_cast<int>(row) % 2 ? 0.5f : 0.0f)) * s;
      const float cy = row * h;
      const float dx = std::fabs(x - cx), dy = std::fabs(y - cy);
      // Hexagon "radius" by the three axes.
      const float d = std::max({dx, dx * 0.5f + dy * 0.8660254f});
      best = std::min(best, d);
    }
  return best;
}

std::vector<uint8_t> MakeShieldTexture(Rgba tint) {
  return MakeTga(128, [tint](float u, float v) {
    const float d = HexEdge(u * 8.0f, v * 8.0f, 1.0f);
    const float edge = std::clamp((d - 0.39f) / 0.07f, 0.0f, 1.0f);
    const float glow = 0.03f + 0.32f * edge * edge;
    return Rgba{tint.r * (0.5f + 0.5f * edge), tint.g * (0.5f + 0.5f * edge), tint.b * (0.5f + 0.5f * edge), glow};
  });
}

std::vector<uint8_t> MakeFieldTexture(int kind) {
  static const Rgba kTint[3] = {{0.35f, 1.0f, 0.45f, 1}, {1.0f, 0.6f, 0.2f, 1}, {0.85f, 0.4f, 1.0f, 1}};
  const Rgba tint = kTint[kind];
  return MakeTga(128, [tint, kind](float u, float v) {
    const float pi = 3.14159265f;
    float a = 0.0f;
    if (kind == 0) {
      // Meridian lightning: thin wavy lines around the field.
      const float w = u * 8.0f + 0.15f * std::sin(v * 2.0f * pi * 3.0f);
      const float d = std::fabs(w - std::round(w));
      a = std::exp(-d * d * 400.0f);
    } else if (kind == 1) {
      // Rings of heat rising through the field.
      const float d = std::fabs(v * 6.0f - std::round(v * 6.0f));
      a = std::exp(-d * d * 60.0f) * (0.7f + 0.3f * std::sin(u * 2.0f * pi * 4.0f));
    } else {
      // A crossed lattice.
      const float d1 = std::fabs((u + v) * 6.0f - std::round((u + v) * 6.0f));
      const float d2 = std::fabs((u - v) * 6.0f - std::round((u - v) * 6.0f));
      a = std::max(std::exp(-d1 * d1 * 200.0f), std::exp(-d2 * d2 * 200.0f));
    }
    a = 0.04f + 0.5f * a;
    return Rgba{tint.r * (0.6f + 0.4f * a), tint.g * (0.6f + 0.4f * a), tint.b * (0.6f + 0.4f * a), a};
  });
}

// The sensor ring under the ship: thin rings with ticks, clear outside.
std::vector<uint8_t> MakeBaseTexture() {
  return MakeTga(128, [](float u, float v) {
    const float x = u * 2.0f - 1.0f, y = v * 2.0f - 1.0f;
    const float r = std::sqrt(x * x + y * y);
    if (r > 1.0f) return Rgba{0, 0, 0, 0};
    auto ring = [r](float at, float width) { return std::exp(-(r - at) * (r - at) / (width * width)); };
    float a = 0.9f * ring(0.94f, 0.02f) + 0.5f * ring(0.7f, 0.012f) + 0.25f * ring(0.45f, 0.01f);
    const float angle = std::atan2(y, x);
    const float tick = std::fabs(std::sin(angle * 18.0f));
    if (r > 0.8f && r < 0.9f && tick > 0.97f) a += 0.6f;
    a = std::min(a, 1.0f);
    return Rgba{0.45f, 0.85f, 1.0f, a};
  });
}

// --- Definitions ---

std::string Material(const std::string& part, const char* texture, const char* effect, const char* extra) {
  std::string text = "[" + part + "]\ntexturefile1 = " + texture + "\neffectfile = " + effect + "\n";
  text += extra;
  return text + "\n";
}

std::string BubbleDefinition(const char* mesh, const char* part, const char* texture, const char* scroll,
                             const char* comment) {
  std::string text = std::string("// ") + comment + "\nobject = " + mesh + "\n\n";
  return text + Material(part, texture, "volume_cloud.fx", (std::string("type = 1\nvertexeffect = movingtex ") + scroll +
                                                           "\n").c_str());
}

bool AddBytes(CHDataBuild& build, const std::string& path, std::vector<uint8_t> bytes, std::string* error) {
  return build.Add(path, std::move(bytes), "ship models", error);
}

bool AddText(CHDataBuild& build, const std::string& path, const std::string& text, std::string* error) {
  return AddBytes(build, path, std::vector<uint8_t>(text.begin(), text.end()), error);
}

bool AddMesh(CHDataBuild& build, const std::string& path, const HMeshModel& model, std::string* error) {
  std::vector<uint8_t> bytes;
  std::string problem;
  if (!BuildMeshFile(model, &bytes, &problem)) return Fail(error, path + ": " + problem);
  return AddBytes(build, path, std::move(bytes), error);
}


// Scales a part and its children about the origin, then moves them.
void Place(HMeshPart& part, float scale, const V3& offset) {
  for (Vertex48& v : part.m_Vertices) {
    v.x = v.x * scale + offset.x;
    v.y = v.y * scale + offset.y;
    v.z = v.z * scale + offset.z;
  }
  for (HMeshVolume& volume : part.m_Volumes) {
    volume.centre = volume.centre * scale + offset;
    volume.halfExtents *= scale;
  }
  for (HMeshPart& child : part.m_Children) Place(child, scale, offset);
}

}  // namespace

HMeshModel MakeKestravon() {
  HMeshModel ship;
  HMeshPart& hull = ship.AddPart("kestravon");

  // Fuselage: a dark nose cone, a red band, the plated body and the tail.
  const Section noseTip(-2.05f, 0.05f, 0.03f, -0.06f, 0.03f);
  const Section noseBase(-1.45f, 0.22f, 0.15f, -0.16f, 0.16f);
  const Section band(-1.3f, 0.26f, 0.18f, -0.18f, 0.19f);
  const Section cockpit(-0.6f, 0.36f, 0.26f, -0.23f, 0.28f);
  const Section waist(0.25f, 0.42f, 0.3f, -0.25f, 0.33f);
  const Section tail(1.55f, 0.36f, 0.26f, -0.2f, 0.28f);
  Loft(hull, noseTip, noseBase, kNose);
  Loft(hull, noseBase, band, kAccent);
  Loft(hull, band, cockpit, kHull);
  Loft(hull, cockpit, waist, kHull);
  Loft(hull, waist, tail, kHull);

  // Canopy and the spine behind it.
  Loft(hull, Section(-1.15f, 0.12f, 0.05f, 0.12f, 0.2f), Section(-0.7f, 0.2f, 0.11f, 0.18f, 0.43f), kGlass);
  Loft(hull, Section(-0.7f, 0.2f, 0.11f, 0.18f, 0.43f), Section(-0.2f, 0.2f, 0.1f, 0.25f, 0.38f), kGlass);
  Loft(hull, Section(-0.2f, 0.13f, 0.06f, 0.26f, 0.38f), Section(1.35f, 0.11f, 0.05f, 0.24f, 0.34f), kHullDark);

  // Swept wings with red tips and wingtip pods for the beam guns.
  for (float side : {1.0f, -1.0f}) {
    const D3DXVECTOR2 wing[4] = {{-0.65f, 0.38f * side}, {1.25f, 0.38f * side}, {1.2f, 2.0f * side},
                                 {0.5f, 2.0f * side}};
    Slab(hull, wing, -0.06f, 0.04f, kWing);
    const D3DXVECTOR2 stripe[4] = {{0.52f, 1.62f * side}, {1.17f, 1.62f * side}, {1.18f, 1.8f * side},
                                   {0.54f, 1.8f * side}};
    Slab(hull, stripe, 0.04f, 0.055f, kAccent);
    hull.Cylinder(V3(-0.2f, 2.02f * side, -0.01f), V3(1, 0, 0), 0.075f, 1.45f, 10, kHullDark);
    hull.Cone(V3(-0.2f, 2.02f * side, -0.01f), V3(-1, 0, 0), 0.075f, 0.25f, 10, kAccent);

    // Engine nacelles with red intake rings and dark nozzles.
    const float y = 0.56f * side;
    hull.Cylinder(V3(0.15f, y, -0.08f), V3(1, 0, 0), 0.24f, 0.14f, 14, kAccent);
    hull.Cylinder(V3(0.29f, y, -0.08f), V3(1, 0, 0), 0.21f, 1.36f, 14, kEngine);
    hull.Cylinder(V3(1.65f, y, -0.08f), V3(1, 0, 0), 0.18f, 0.12f, 14, kNozzle);

    // Canted tail fins with red caps.
    const D3DXVECTOR2 fin[4] = {{0.62f, 0.28f}, {1.45f, 0.28f}, {1.55f, 0.92f}, {1.27f, 0.92f}};
    Fin(hull, fin, 0.3f * side, 0.28f * side, 0.05f, 0.28f, kHullDark);
    const D3DXVECTOR2 cap[4] = {{1.22f, 0.92f}, {1.56f, 0.92f}, {1.58f, 1.0f}, {1.3f, 1.0f}};
    Fin(hull, cap, 0.3f * side, 0.28f * side, 0.055f, 0.28f, kAccent);
  }

  hull.Volume(V3(-0.25f, 0.0f, 0.05f), V3(1.8f, 0.45f, 0.4f));
  hull.Volume(V3(0.65f, 0.0f, -0.01f), V3(0.65f, 2.1f, 0.1f));
  hull.Volume(V3(0.95f, 0.0f, -0.08f), V3(0.8f, 0.8f, 0.24f));

  // Engine exhausts: blue-white flames behind the nozzles.
  hull.AddChild("exhaust_l").Cone(V3(1.77f, 0.56f, -0.08f), V3(1, 0, 0), 0.16f, 1.0f, 14, 0xFF70A8FF);
  hull.AddChild("exhaust_r").Cone(V3(1.77f, -0.56f, -0.08f), V3(1, 0, 0), 0.16f, 1.0f, 14, 0xFF70A8FF);

  // Gun mounts: per kind a left and a right mount ("_l", "_r"; left is +y)
  // and a second pair ("_l2", "_r2"), each built back from its muzzle, taken
  // back from the finished model to this frame.
  for (const GunKind& kind : kGuns)
    for (const char* suffix : {"_l", "_r", "_l2", "_r2"}) {
      const std::string name = std::string(kind.prefix) + suffix;
      AddMount(hull, kind, name, (ShipMuzzle(name) - kShipOffset) / kShipScale);
    }

  // Slot lamps on the tail, seen from behind: upper left, upper right,
  // lower left, lower right.
  const struct {
    const char* name;
    float y, z;
  } lamps[] = {{"lu", 0.2f, 0.18f}, {"ru", -0.2f, 0.18f}, {"ld", 0.2f, -0.08f}, {"rd", -0.2f, -0.08f}};
  for (const auto& lamp : lamps)
    hull.AddChild(lamp.name).Box(V3(1.57f, lamp.y, lamp.z), V3(0.025f, 0.06f, 0.05f), 0xFF50FF70);

  // The sensor ring under the ship: one flat square in the x-y plane
  // textured with the ring.
  ship.AddPart("base").Quad(V3(0.2f, 0.0f, -0.7f), 2.6f, 2.6f, 0xFF3A6A88);

  for (HMeshPart& part : ship.m_Parts) Place(part, kShipScale, kShipOffset);
  return ship;
}

HMeshModel MakeShieldBubble() {
  HMeshModel model;
  Ellipsoid(model.AddPart("shield"), V3(0, 0, 0), V3(30.0f, 30.0f, 29.0f), 32, 16, 3.0f, 1.5f, 0xFFFFFFFF);
  return model;
}

HMeshModel MakeForceField(int kind) {
  HMeshModel model;
  HMeshPart& field = model.AddPart("field");
  Ellipsoid(field, V3(0, 0, 0), V3(33.0f, 33.0f, 31.0f), 28, 14, 3.0f + static_cast<float>(kind), 1.0f, 0xFFFFFFFF);
  // An equatorial belt that sets the three fields apart in outline.
  Ellipsoid(field, V3(0, 0, 0), V3(37.0f + 2.0f * static_cast<float>(kind), 37.0f + 2.0f * static_cast<float>(kind),
                                    3.0f),
            28, 4, 6.0f, 1.0f, 0xFFFFFFFF);
  field.Volume(V3(0, 0, 0), V3(33.0f, 33.0f, 31.0f));
  return model;
}

std::string MakeKestravonDefinition() {
  const char* solid = "kest_hull.fx";
  const char* glow = "volume_cloud.fx";
  std::string text =
      "// The player's ship kestravon, generated by the data builder. Part\n"
      "// \"kestravon\" is the hull with the gun mounts (hidden until a gun is\n"
      "// fitted), their barrels \"<mount>_gun\" and muzzle flashes \"<mount>_burn\",\n"
      "// the engine exhausts and the slot lamps lu ru ld rd; part \"base\" is the\n"
      "// sensor ring under the ship. Solid parts take their paint from the\n"
      "// vertex colours over the plating texture.\n"
      "object = kestravon.a3d\n\n";
  text += Material("kestravon", "kest_hull.tga", solid, "");
  text += Material("base", "kest_base.tga", glow, "type = 1\nglow = 1\ncollision = 0\n");
  for (const char* exhaust : {"exhaust_l", "exhaust_r"})
    text += Material(exhaust, "beam_band.tga", glow, "type = 1\nglow = 2\ncollision = 0\n");
  for (const char* lamp : {"lu", "ru", "ld", "rd"})
    text += Material(lamp, "sprite_glow.tga", glow, "type = 1\nglow = 2\ncollision = 0\n");
  for (const GunKind& kind : kGuns)
    for (const char* suffix : {"_l", "_r", "_l2", "_r2"}) {
      const std::string mount = std::string(kind.prefix) + suffix;
      text += Material(mount, "kest_hull.tga", solid, "");
      if (kind.barrel) text += Material(mount + "_gun", "kest_hull.tga", solid, "");
      text += Material(mount + "_burn", "beam_band.tga", glow, "type = 1\nglow = 2\ncollision = 0\n");
    }
  return text;
}

bool GenerateShipModels(CHDataBuild& build, std::string* error) {
  if (!AddMesh(build, "objects/kestravon.a3d", MakeKestravon(), error)) return false;
  if (!AddText(build, "objects/kestravon.adf", MakeKestravonDefinition(), error)) return false;
  if (!AddMesh(build, "objects/kest_shield.a3d", MakeShieldBubble(), error)) return false;

  static const char* const kShieldFiles[3] = {"kest_shield", "kest_shield2", "kest_shield3"};
  static const Rgba kShieldTint[3] = {{0.35f, 0.8f, 1.0f, 1}, {0.4f, 1.0f, 0.6f, 1}, {1.0f, 0.8f, 0.3f, 1}};
  for (int i = 0; i < 3; ++i) {
    const std::string name = kShieldFiles[i];
    const std::string texture = name + ".tga";
    if (!AddBytes(build, "textures/" + texture, MakeShieldTexture(kShieldTint[i]), error)) return false;
    const std::string comment = "Shield bubble of kind " + std::to_string(i) + ": the fade is its opacity.";
    if (!AddText(build, "objects/" + name + ".adf",
                 BubbleDefinition("kest_shield.a3d", "shield", texture.c_str(), "0.04,0.02", comment.c_str()), error))
      return false;

    const std::string field = "kest_field" + std::to_string(i + 1);
    if (!AddMesh(build, "objects/" + field + ".a3d", MakeForceField(i), error)) return false;
    if (!AddBytes(build, "textures/" + field + ".tga", MakeFieldTexture(i), error)) return false;
    const std::string fieldComment = "Force field " + std::to_string(i) + ": shown and faded by the ship.";
    if (!AddText(build, "objects/" + field + ".adf",
                 BubbleDefinition((field + ".a3d").c_str(), "field", (field + ".tga").c_str(), "0.05,0.3",
                                  fieldComment.c_str()),
                 error))
      return false;
  }
  if (!AddBytes(build, "textures/kest_hull.tga", MakeHullTexture(), error)) return false;
  return AddBytes(build, "textures/kest_base.tga", MakeBaseTexture(), error);
}
