// The loading picture "textures/level.tga": a square 512 × 512 true-colour
// TGA whose top three quarters hold the picture, because the loading screen
// shows only that band at 4:3. Drawn procedurally and deterministically.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/HDataBuilder.h"

// The picture's file bytes (uncompressed 24-bit TGA, top row first).
std::vector<uint8_t> MakeLoadingPicture();

// Adds "textures/level.tga" to the build.
bool GenerateLoadingPicture(CHDataBuild& build, std::string* error);
