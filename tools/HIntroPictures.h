// The pictures of the intro and of the fade, drawn procedurally and
// deterministically:
//   textures/publisher.tga  the publisher's card (1024 × 1024, picture in the
//                           top 768 rows, the band the splash screen shows)
//   textures/story.tga      the story's backdrop: a ringed planet at dusk with
//                           a dark middle for the typed text (same layout)
//   textures/final.tga      the final picture: dawn over the freed planet
//   textures/logo.jpg       the game's title card (JPEG, 1024 × 1024, top 768
//                           rows); kept a loose file, the intro opens with it;
//                           a logo in the source data folder is kept instead
//   textures/fade_black.tga the fade screen's opaque black (16 × 16)
//   textures/veil.tga       a translucent black for the pause screen (16 × 16)
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/HDataBuilder.h"

// The file bytes of one picture by its file name (as listed above); empty for
// a name that is not generated here.
std::vector<uint8_t> MakeIntroPicture(const std::string& name);

// Adds every picture above to the build.
bool GenerateIntroPictures(CHDataBuild& build, std::string* error);
