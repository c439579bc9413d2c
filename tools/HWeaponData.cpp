#include "tools/HWeaponData.h"

#include "tools/HTgaWriter.h"
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using V3 = D3DXVECTOR3;

struct Rgba {
  float r, g, b, a;
};


// An uncompressed 32-bit TGA with a top-left origin; shade(u, v) gives the
// pixel at the texture coordinates of its centre (v = 0 is the top row).
std::vector<uint8_t> MakeTga(int width, int height, const std::function<Rgba(float, float, int, int)>& shade) {
  return EncodeTga32(width, height, [&](int x, int y) {
    const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
    const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
    const Rgba c = shade(u, v, x, y);
    return HTexel{c.r, c.g, c.b, c.a};
  });
}

float Smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// 1 on the middle line across u, 0 at the edges, with a tighter hot core.
float Across(float u, float sharpness) { return Smooth(1.0f - std::pow(std::fabs(u * 2.0f - 1.0f), sharpness)); }

// A small deterministic hash noise in 0..1.
float Hash(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2147483647u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xFFFF) / 65535.0f;
}

// Smooth value noise along one axis.
float Noise1(float t, int seed) {
  const int i = static_cast<int>(std::floor(t));
  const float f = t - static_cast<float>(i);
  return Hash(i, 0, seed) + (Hash(i + 1, 0, seed) - Hash(i, 0, seed)) * Smooth(f);
}

// A bolt along v: a white-hot head at v = 0 that cools to the tint and fades
// toward v = 1. The coloured halo is wide and nearly opaque so that the bolt
// still reads as a bright streak when it is only a few pixels across.
std::vector<uint8_t> MakeBoltTexture(Rgba tint) {
  return MakeTga(32, 128, [tint](float u, float v, int, int) {
    const float across = std::fabs(u * 2.0f - 1.0f);
    const float core = Smooth(1.0f - across * 2.6f);
    const float halo = std::pow(Smooth(1.0f - across), 1.3f);
    const float along = Smooth(v * 14.0f) * std::pow(1.0f - v, 0.8f);
    const float hot = core * Smooth(1.0f - v * 1.2f);
    return Rgba{tint.r + (1.0f - tint.r) * hot, tint.g + (1.0f - tint.g) * hot, tint.b + (1.0f - tint.b) * hot,
                std::min(1.0f, (halo * 0.95f + core) * along)};
  });
}

// A round glow: a white core in a tinted halo that falls off softly, so that
// the sprite shines well beyond its core.
std::vector<uint8_t> MakeGlowTexture(Rgba tint, float coreSize) {
  return MakeTga(64, 64, [tint, coreSize](float u, float v, int, int) {
    const float cx = u * 2.0f - 1.0f, cy = v * 2.0f - 1.0f;
    const float d = std::sqrt(cx * cx + cy * cy);
    const float halo = std::pow(Smooth(1.0f - d), 1.8f);
    const float core = Smooth(1.0f - d / coreSize);
    return Rgba{tint.r + (1.0f - tint.r) * core, tint.g + (1.0f - tint.g) * core, tint.b + (1.0f - tint.b) * core,
                std::min(1.0f, halo * 0.85f + core)};
  });
}

// A beam across u, the same all along v: a white-hot core in a bright cyan
// sheath that fades out to the edges, so that the strip reads as a ray of
// light rather than a band.
std::vector<uint8_t> MakeBeamTexture() {
  return MakeTga(64, 16, [](float u, float, int, int) {
    const float across = std::fabs(u * 2.0f - 1.0f);
    const float core = Smooth(1.0f - across * 4.0f);
    const float inner = Smooth(1.0f - across * 2.0f);
    const float sheath = std::pow(Smooth(1.0f - across), 1.5f);
    return Rgba{0.25f + 0.75f * core, 0.8f + 0.2f * core, 1.0f, std::min(1.0f, sheath * 0.45f + inner * 0.55f + core)};
  });
}

// Four frames of lightning side by side: in each, three jagged filaments,
// white-hot with a violet glow about each, wander about the beam's middle
// line along v around a bright core.
std::vector<uint8_t> MakeLightningTexture() {
  constexpr int kFrame = 64, kFrames = 4, kHeight = 256;
  return MakeTga(kFrame * kFrames, kHeight, [](float, float, int x, int y) {
    const int frame = x / kFrame;
    const float u = (static_cast<float>(x % kFrame) + 0.5f) / kFrame * 2.0f - 1.0f;  // -1..1 across
    const float t = static_cast<float>(y) / 8.0f;
    float light = Smooth(1.0f - std::fabs(u) * 5.0f) * 0.75f;  // steady core
    float glow = 0.0f;
    for (int f = 0; f < 3; ++f) {
      const int seed = frame * 7 + f * 31 + 3;
      const float wander = (Noise1(t, seed) - 0.5f) * 1.1f + (Noise1(t * 3.1f, seed + 1) - 0.5f) * 0.45f;
      const float gap = std::fabs(u - wander);
      light = std::max(light, Smooth(1.0f - gap * (f == 0 ? 9.0f : 14.0f)));
      glow = std::max(glow, Smooth(1.0f - gap * 3.0f));
    }
    const float halo = std::pow(Smooth(1.0f - std::fabs(u)), 1.5f) * 0.4f;
    const float a = std::min(1.0f, light + glow * 0.55f + halo);
    return Rgba{0.6f + 0.4f * light, 0.45f + 0.55f * light, 1.0f, a};
  });
}

// An exhaust streak along v: transparent at v = 0 (its rear end), bright at
// v = 1 (the rocket), with a white-hot line down its middle.
std::vector<uint8_t> MakeStreakTexture(Rgba tint) {
  return MakeTga(32, 64, [tint](float u, float v, int, int) {
    const float across = std::pow(Smooth(1.0f - std::fabs(u * 2.0f - 1.0f)), 1.3f);
    const float along = std::pow(v, 1.6f);
    const float hot = Smooth(1.0f - std::fabs(u * 2.0f - 1.0f) * 3.0f) * Smooth(v * 1.6f - 0.4f);
    return Rgba{tint.r + (1.0f - tint.r) * hot, tint.g + (1.0f - tint.g) * hot, tint.b + (1.0f - tint.b) * hot,
                std::min(1.0f, (across + hot) * along)};
  });
}

const Rgba kTrailTint[2] = {{1.0f, 0.62f, 0.25f, 1.0f}, {0.55f, 0.75f, 1.0f, 1.0f}};

}  // namespace

std::vector<uint8_t> MakeTrailTexture(bool salvo) {
  const Rgba tint = kTrailTint[salvo ? 1 : 0];
  constexpr int kFrame = 32, kFrames = 8, kHeight = 64;
  return MakeTga(kFrame * kFrames, kHeight, [tint](float, float v, int x, int y) {
    const int frame = x / kFrame;
    const float u = (static_cast<float>(x % kFrame) + 0.5f) / kFrame;
    // Smoke puffs that differ from frame to frame, a hot line in the middle;
    // the ribbon fades toward its old end (v = 0) and is densest at the head.
    const float puff = 0.6f + 0.4f * Noise1(static_cast<float>(y) / 6.0f + static_cast<float>(frame) * 3.7f, 11);
    const float edge = Across(u, 1.0f) * (0.8f + 0.2f * Hash(x, y, frame));
    const float hot = Smooth(1.0f - std::fabs(u * 2.0f - 1.0f) * 3.0f) * (0.5f + 0.5f * v);
    return Rgba{tint.r * (0.7f + 0.3f * puff) + hot * 0.3f, tint.g * (0.7f + 0.3f * puff) + hot * 0.3f,
                tint.b * (0.7f + 0.3f * puff) + hot * 0.3f, std::min(1.0f, edge * puff * 0.5f + hot * 0.2f) * std::pow(v, 1.5f)};
  });
}

HMeshModel MakeRocketModel(bool salvo) {
  // Kept lean: a level holds two thousand rockets, each with its own copy of
  // the vertices, and in flight a rocket is a few pixels behind its flame.
  HMeshModel model;
  const float scale = salvo ? 0.8f : 1.0f;
  const uint32_t bodyColour = salvo ? 0xFF59606C : 0xFFD8DCE2;
  const uint32_t noseColour = salvo ? 0xFFFFC03A : 0xFFD0301E;
  const uint32_t finColour = salvo ? 0xFF2F343C : 0xFF8A919C;
  HMeshPart& body = model.AddPart("body");
  const V3 x(1.0f, 0.0f, 0.0f);
  body.Cylinder(V3(-0.45f * scale, 0.0f, 0.0f), x, 0.07f * scale, 0.7f * scale, 6, bodyColour);
  body.Cone(V3(0.25f * scale, 0.0f, 0.0f), x, 0.07f * scale, 0.25f * scale, 6, noseColour);
  // Two crossed tail fins.
  body.Box(V3(-0.36f * scale, 0.0f, 0.0f), V3(0.09f * scale, 0.008f, 0.2f * scale), finColour);
  body.Box(V3(-0.36f * scale, 0.0f, 0.0f), V3(0.09f * scale, 0.2f * scale, 0.008f), finColour);
  body.Volume(V3(-0.1f * scale, 0.0f, 0.0f), V3(0.45f * scale, 0.2f * scale, 0.2f * scale));
  return model;
}

namespace {

bool AddBytes(CHDataBuild& build, const std::string& path, std::vector<uint8_t> bytes, std::string* error) {
  return build.Add(path, std::move(bytes), "weapon data", error);
}

bool AddText(CHDataBuild& build, const std::string& path, const std::string& text, std::string* error) {
  return AddBytes(build, path, std::vector<uint8_t>(text.begin(), text.end()), error);
}

// The material lines of a glowing shot part: additive, unlit, seen from both
// sides, never hit.
std::string Glow(const std::string& texture, const std::string& extra = "") {
  return "texturefile1 = " + texture +
         "\neffectfile = transparent_nocull.fx\ntype = 1\nglow = 2\ncollision = 0\n" + extra;
}

std::string RocketDefinition(bool salvo) {
  const std::string mesh = salvo ? "rocket2.a3d" : "rocket.a3d";
  const std::string flame = salvo ? "weapon_flame2.tga" : "weapon_flame.tga";
  const float tail = salvo ? -0.45f : -0.55f;
  return "// The player's " + std::string(salvo ? "salvo" : "single") +
         " rocket: the body points along +x; the flame sprite \"sprite0\"\n"
         "// sits behind its nozzle and flickers in flight.\n"
         "object = " + mesh + "\n\n"
         "[sprite]\n1.6 1.6\n" + std::to_string(tail) + " 0 0 1\n" + Glow(flame) +
         "\n[body]\ntexturefile1 = weapon_skin.tga\neffectfile = simple.fx\n";
}

std::string StreakDefinition(bool salvo) {
  return "// The exhaust streak of an unguided " + std::string(salvo ? "salvo" : "single") +
         " rocket: one strip \"autosprite0\" that the\n"
         "// launcher stretches from its rear end to the rocket.\n"
         "object = empty\n\n"
         "[autosprite2]\n0 0 0\n1 0 0\n" + std::string(salvo ? "0.55" : "0.7") + "\n" +
         Glow(salvo ? "weapon_streak2.tga" : "weapon_streak.tga");
}

}  // namespace

bool GenerateWeaponData(CHDataBuild& build, std::string* error) {
  const struct {
    const char* path;
    std::vector<uint8_t> bytes;
  } textures[] = {
      {"textures/weapon_laser.tga", MakeBoltTexture({1.0f, 0.3f, 0.12f, 1.0f})},
      {"textures/weapon_plasma.tga", MakeGlowTexture({0.3f, 1.0f, 0.45f, 1.0f}, 0.45f)},
      {"textures/weapon_plasma_halo.tga", MakeGlowTexture({0.2f, 0.9f, 0.35f, 1.0f}, 0.12f)},
      {"textures/weapon_glow.tga", MakeGlowTexture({1.0f, 0.42f, 0.15f, 1.0f}, 0.3f)},
      {"textures/weapon_beam.tga", MakeBeamTexture()},
      {"textures/weapon_lightning.tga", MakeLightningTexture()},
      {"textures/weapon_flame.tga", MakeGlowTexture({1.0f, 0.6f, 0.2f, 1.0f}, 0.3f)},
      {"textures/weapon_flame2.tga", MakeGlowTexture({0.45f, 0.7f, 1.0f, 1.0f}, 0.3f)},
      {"textures/weapon_streak.tga", MakeStreakTexture({1.0f, 0.55f, 0.2f, 1.0f})},
      {"textures/weapon_streak2.tga", MakeStreakTexture({0.5f, 0.7f, 1.0f, 1.0f})},
      {"textures/weapon_skin.tga", MakeTga(8, 8, [](float, float, int, int) { return Rgba{1, 1, 1, 1}; })},
      {"textures/tail.tga", MakeTrailTexture(false)},
      {"textures/tail2.tga", MakeTrailTexture(true)},
  };
  for (const auto& t : textures)
    if (!AddBytes(build, t.path, t.bytes, error)) return false;

  for (bool salvo : {false, true}) {
    std::vector<uint8_t> bytes;
    std::string problem;
    const std::string mesh = salvo ? "objects/rocket2.a3d" : "objects/rocket.a3d";
    if (!BuildMeshFile(MakeRocketModel(salvo), &bytes, &problem)) {
      if (error) *error = mesh + ": " + problem;
      return false;
    }
    if (!AddBytes(build, mesh, std::move(bytes), error)) return false;
    if (!AddText(build, salvo ? "objects/rocket2.adf" : "objects/rocket.adf", RocketDefinition(salvo), error))
      return false;
    if (!AddText(build, salvo ? "objects/rocket_tail2.adf" : "objects/rocket_tail.adf", StreakDefinition(salvo),
                 error))
      return false;
  }

  const std::string laser =
      "// The laser bolt: a red-orange streak along the muzzle's line of fire\n"
      "// (the bolt's parts take the muzzle's orientation, which fires along -x),\n"
      "// hot at its head, with a large glow around the head and a smaller one\n"
      "// behind it, so that the bolt stays a bright streak seen from behind.\n"
      "object = empty\n\n"
      "[autosprite2]\n-12 0 0\n10 0 0\n1.2\n" +
      Glow("weapon_laser.tga") + "\n[sprite]\n2.8 2.8\n-10.5 0 0 1\n" + Glow("weapon_glow.tga") +
      "\n[sprite]\n1.8 1.8\n-3 0 0 1\n" + Glow("weapon_glow.tga");
  const std::string plasma =
      "// The plasma bolt: a green ball of light that looks the same from every\n"
      "// side: a wide soft halo about a white-hot core.\n"
      "object = empty\n\n"
      "[sprite]\n4.0 4.0\n0 0 0 1\n" +
      Glow("weapon_plasma_halo.tga") + "\n[sprite]\n2.2 2.2\n0 0 0 1\n" + Glow("weapon_plasma.tga");
  const std::string beam =
      "// The beam laser: one strip \"autosprite0\" that the gun stretches from the\n"
      "// muzzle to the beam's end every frame.\n"
      "object = empty\n\n"
      "[autosprite2]\n0 0 0\n1 0 0\n2.0\n" +
      Glow("weapon_beam.tga");
  const std::string lightning =
      "// The lightning discharge: one strip \"autosprite0\" from the muzzle, its\n"
      "// texture cycling through four crackling frames.\n"
      "object = empty\n\n"
      "[autosprite2]\n0 0 0\n1 0 0\n2.6\n" +
      Glow("weapon_lightning.tga", "vertexeffect = anim 4,1,24\n");
  return AddText(build, "objects/laz.adf", laser, error) && AddText(build, "objects/plasma.adf", plasma, error) &&
         AddText(build, "objects/laz3.adf", beam, error) &&
         AddText(build, "objects/lightning_charge.adf", lightning, error);
}
