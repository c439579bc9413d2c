// The interface's generated pictures, drawn procedurally and
// deterministically as 32-bit TGA files with alpha (top row first):
//   textures/flare_glow.tga, flare_ring.tga, flare_hex.tga, flare_disc.tga
//       the lens-flare elements (128 × 128, white shapes; the list tints them)
//   textures/ui_panel.tga    a framed panel (128 × 128)
//   textures/ui_button.tga   a button's three pictures in one texture
//                            (256 × 128: normal rows 0-39, lit 40-79, pressed 80-119)
//   textures/ui_cursor.tga   an arrow cursor (32 × 32)
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/HDataBuilder.h"

// The file bytes of one picture by its file name (as listed above); empty for
// a name that is not generated here.
std::vector<uint8_t> MakeInterfaceTexture(const std::string& name);

// Adds every picture above to the build.
bool GenerateInterfaceTextures(CHDataBuild& build, std::string* error);
