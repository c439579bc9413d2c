// The heads-up display's data: the layout "game.int" (299 elements) and its
// pictures (crosshairs, bars, target marks, edge arrows, shield and weapon
// icons, counter digits), generated so the layout and its textures agree.
#pragma once
#include <string>

#include "tools/HDataBuilder.h"

// The text of "game.int".
std::string MakeHudLayout();
bool GenerateHudData(CHDataBuild& build, std::string* error);
