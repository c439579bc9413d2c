// The enemy fighters' data, generated: the twelve fighter models with their
// shields and ship files, engine flames, damage smoke, and the models of the
// enemy batteries (bolts, beams, muzzle flashes, rockets with tails and
// smoke, the rocket blast), with their textures.
//
// Models are built nose forward, up +y and wings along x, then turned into
// the game's frame for enemies: nose toward -x, up +z.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/HDataBuilder.h"
#include "tools/HMeshBuilder.h"

constexpr int HFIGHTER_TYPES = 12;

// The hull model of a fighter type (0-based), in the enemies' frame.
HMeshModel MakeFighterModel(int typeIndex);
// The ship file text of a fighter type.
std::string MakeFighterInfo(int typeIndex);

// Adds every fighter and battery file to the build.
bool GenerateFighterData(CHDataBuild& build, std::string* error);
