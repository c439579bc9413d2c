// The one place where the game's real parts are wired into the shell.
#include "game/shell/HFactories.h"
#include "game/shell/HGameState.h"
#include "game/ship/HShipLinks.h"
#include "game/ship/HSpaceCamera.h"
#include "game/weapons/HWeaponSystem.h"

void RegisterGameParts() {
  // The player's ship for the level being built; its Init runs Load.
  g_LevelFactories.spaceCamera = [] { return new CHSpaceCamera(g_LevelIndex); };

  // The ship's weapon system with its 24 guns.
  g_ShipWeaponsFactory = MakeWeaponSystem;
}
