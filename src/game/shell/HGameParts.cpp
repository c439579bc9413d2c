// The one place where the game's real parts are wired into the shell.
#include "game/mission/HArcadeMission.h"
#include "game/shell/HFactories.h"

void RegisterGameParts() {
  // The level's mission: its enemies, waves and bonuses.
  g_LevelFactories.arcadeMission = [](int levelIndex) -> CHObject* { return new CHArcadeMission(levelIndex); };
}
