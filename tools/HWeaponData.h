// The data of the player's guns, built procedurally and deterministically:
//   "objects/laz.adf"               laser bolt: a red-orange streak with a hot head
//   "objects/plasma.adf"            plasma bolt: a green ball of light
//   "objects/laz3.adf"              beam laser: one cyan strip "autosprite0"
//   "objects/lightning_charge.adf"  lightning: one violet strip "autosprite0"
//                                   cycling through four crackling frames
//   "objects/rocket.adf", "rocket2.adf"  single and salvo rockets (meshes
//                                   "rocket.a3d", "rocket2.a3d", nose along +x)
//                                   with their flame sprite "sprite0"
//   "objects/rocket_tail.adf", "rocket_tail2.adf"  exhaust streaks "autosprite0"
//   "textures/tail.tga", "tail2.tga"  trail ribbons, 8 frames side by side
//   "textures/weapon_*.tga"         the bolts', beams' and flames' textures
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/HDataBuilder.h"
#include "tools/HMeshBuilder.h"

// A rocket model, nose along +x; salvo rockets are smaller and darker.
HMeshModel MakeRocketModel(bool salvo);
// A trail texture: 8 frames of 32 x 64 pixels in one row (u across the
// ribbon within a frame, v along it).
std::vector<uint8_t> MakeTrailTexture(bool salvo);

bool GenerateWeaponData(CHDataBuild& build, std::string* error);
