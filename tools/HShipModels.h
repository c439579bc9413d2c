// The player's ship kestravon and its bubbles, built procedurally:
//   "objects/kestravon.a3d" + ".adf"   the ship: part "kestravon" (hull, with
//       the 24 gun mounts, their barrels and muzzle flashes, the engine
//       exhausts and the four slot lamps "lu" "ru" "ld" "rd") and part "base"
//       (a faint sensor ring under the ship that turns only with the yaw)
//   "objects/kest_shield.a3d" .. "kest_shield3"  the shield bubbles, part "shield"
//   "objects/kest_field1.a3d" .. "kest_field3"   the force fields, part "field"
//   "textures/kest_*.tga"              hull panels, the bubbles' and fields' patterns
// The ship faces -x with z up; its left side is +y.
#pragma once
#include <string>

#include "tools/HDataBuilder.h"
#include "tools/HMeshBuilder.h"

HMeshModel MakeKestravon();
HMeshModel MakeShieldBubble();
HMeshModel MakeForceField(int kind);

// The definition text of kestravon.adf: one material block per part.
std::string MakeKestravonDefinition();

bool GenerateShipModels(CHDataBuild& build, std::string* error);
