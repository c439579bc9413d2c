// The textures and meshes of the explosions and visual effects, drawn and
// built procedurally and deterministically:
//   textures/exp_fireball.tga   4 × 4 frames of a fireball bursting into smoke
//   textures/exp_glare.tga      the white-hot glare of a blast
//   textures/exp_fire.tga, exp_fire_blue.tga   turbulent fire for the fireballs
//   textures/exp_puffs.tga      4 ages × 2 kinds of puffs (fire to smoke, smoke)
//   textures/exp_spark.tga      a hot spark
//   textures/exp_streak.tga     a debris streak, brightest at its head
//   textures/exp_shock.tga      the ring of a shock wave
//   textures/exp_scorch.tga     the glowing ring left by a large blast
//   textures/ray_<tint>.tga     rays bright at their root (blue, cyan, green,
//                               violet, gold, white)
//   textures/hit_<tint>.tga     4 × 2 frames of an impact flash (orange,
//                               blue, cyan, green, violet, gold, ice)
//   textures/gib_metal.tga, stone_hot.tga   hull fragments, burning rock
//   objects/fire6.a3d, fire6_.a3d   crossed planes of the fireballs ("surf")
//   objects/gib1.a3d .. gib6.a3d    torn hull fragments ("fighter")
//   objects/stone_fire.a3d          a jagged rock ("stone")
//   objects/blast.a3d               the shock-wave plane ("shield", facing +z)
//   objects/xplode.a3d              the blast marker plane ("xplode", facing +z)
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/HDataBuilder.h"
#include "tools/HMeshBuilder.h"

// A few of the pictures, for tests (uncompressed 32-bit TGA, top row first).
std::vector<uint8_t> MakeFireballAtlas();
std::vector<uint8_t> MakeShockRing();
// Hull fragment `index` 1 to 6.
HMeshModel MakeGibModel(int index);

bool GenerateExplosionData(CHDataBuild& build, std::string* error);
