// The pictures of the menu screens, drawn procedurally and deterministically:
//   textures/level<n>.tga   n = 1..20: a space scene per level (512 x 512,
//                           24-bit; the screens show the top three quarters)
//   textures/level<n>_.tga  the same scene at 256 x 256 for the level selection
//   textures/help<n>.png    n = 1..9: the help pages (512 x 512, the page in
//                           the top 512 x 384), text drawn with the game's fonts
//   textures/menu_panel.tga, menu_button.tga, menu_small.tga, menu_frame.tga,
//   menu_frame_lit.tga, menu_segment.tga, menu_slot.tga, menu_bar.tga,
//   menu_chevron.tga
//                           panels, buttons (normal, lit and pressed pictures
//                           48 rows apart), frames, slider segments, prompt marks
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/HDataBuilder.h"

// A level's scene, `size` x `size`, as a 24-bit TGA; level 1..20.
std::vector<uint8_t> MakeLevelPicture(int level, int size);
// One help page (1..9) as a PNG.
std::vector<uint8_t> MakeHelpPage(int page);
// One of the menu's interface pictures by file name; empty for other names.
std::vector<uint8_t> MakeMenuTexture(const std::string& name);

// Adds every picture above to the build.
bool GenerateMenuPictures(CHDataBuild& build, std::string* error);
