// The skies of the twenty levels, drawn procedurally and deterministically:
//   textures   star-field sky spheres, nebulae, suns with their corona,
//              planet surfaces and the glow rings of their atmospheres, rock
//              and hull-plate surfaces
//   meshes     the sky sphere, a facing quad, a planet sphere, three
//              asteroids, two wreck fragments and the small rock "stone"
//   objects    one definition per sky object, and "stone.adf" for the field
//              of passing rocks
//   clouds     cloud layers made to face the sky's centre
//   skyboxes   "skybox/skybox1.txt" .. "skybox20.txt", written from the
//              compact level table in HSkyData.cpp
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/HDataBuilder.h"

// The text of one level's sky file (level 1..20); empty for another number.
std::string MakeSkyFile(int level);

// Texture bytes (uncompressed TGA, top row first), by the name the
// definitions use; empty for an unknown name.
std::vector<uint8_t> MakeSkyTexture(const std::string& name);

// Adds every sky texture, mesh, definition, cloud and sky file to the build.
bool GenerateSkyData(CHDataBuild& build, std::string* error);
