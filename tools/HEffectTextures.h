// Textures of the particle and sprite effects, drawn procedurally and
// deterministically as 32-bit TGA files with alpha:
//   "textures/particle_atlas.tga"  a 4 × 4 atlas of soft puffs: columns are the
//                             frames of a particle's life (shrinking, fading),
//                             rows the particle types (warm to cool tints)
//   "textures/sprite_glow.tga"     a round glow fading out from a white centre
//   "textures/beam_band.tga"       a band across u (bright core, soft edges),
//                             constant along v so it repeats along a beam
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/HDataBuilder.h"

// The file bytes of each texture (uncompressed 32-bit TGA, top row first).
std::vector<uint8_t> MakeParticleAtlas();
std::vector<uint8_t> MakeGlowSprite();
std::vector<uint8_t> MakeBeamBand();

// Adds the three textures to the build.
bool GenerateEffectTextures(CHDataBuild& build, std::string* error);
