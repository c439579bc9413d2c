// Where the guns of the player's ship start their shots: the muzzle of every
// gun mount in the kestravon model as the game loads it (the ship faces -x,
// z is up, left is +y). The model generator builds each mount back from this
// point, so that its barrel, emitter or salvo pod ends there and its flash
// ("<mount>_burn") sits on it; the weapon system starts the mount's shots,
// beams and rockets there.
#pragma once
#include <string_view>

#include "platform/HMath.h"

struct HMuzzlePoint {
  float x, y, z;
};

// One gun kind: the prefix of its mount names and the muzzles of its left
// mount of the first pair ("_l") and of the second pair ("_l2"). The right
// mounts ("_r", "_r2") mirror them across y = 0. The upper pair is the first
// one of the guns and the second one of the rocket launchers.
struct HKindMuzzles {
  const char* kind;
  HMuzzlePoint first, second;
};

inline constexpr HKindMuzzles kShipMuzzles[] = {
    {"pl", {-2.096f, 0.592f, 0.08f}, {-2.016f, 0.592f, -0.12f}},
    {"bl", {-1.728f, 1.568f, 0.112f}, {-1.728f, 1.568f, -0.128f}},
    {"p", {-2.392f, 0.288f, 0.08f}, {-2.328f, 0.288f, -0.136f}},
    {"rl", {-1.696f, 0.976f, -0.12f}, {-1.776f, 0.976f, 0.08f}},
    {"l", {-1.56f, 0.208f, 0.36f}, {-1.24f, 0.336f, -0.24f}},
    {"crl", {-0.864f, 0.512f, -0.256f}, {-0.896f, 0.464f, 0.336f}},
};

// Whether the table holds the muzzles of a gun kind.
constexpr bool HasKindMuzzles(std::string_view kind) {
  for (const HKindMuzzles& row : kShipMuzzles)
    if (kind == row.kind) return true;
  return false;
}

// The muzzle of the mount "<kind>_l", "<kind>_r", "<kind>_l2" or
// "<kind>_r2"; the origin for any other name.
inline D3DXVECTOR3 ShipMuzzle(std::string_view mount) {
  const auto cut = mount.rfind('_');
  if (cut == std::string_view::npos) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  const std::string_view kind = mount.substr(0, cut), side = mount.substr(cut + 1);
  for (const HKindMuzzles& row : kShipMuzzles) {
    if (kind != row.kind) continue;
    const HMuzzlePoint& left = side == "l" || side == "r" ? row.first : row.second;
    if (side == "l" || side == "l2") return D3DXVECTOR3(left.x, left.y, left.z);
    if (side == "r" || side == "r2") return D3DXVECTOR3(left.x, -left.y, left.z);
  }
  return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}
