// The one place where the game's real parts are wired into the shell.
#include "game/shell/HFactories.h"
#include "game/shell/HGameState.h"
#include "game/ship/HSpaceCamera.h"

void RegisterGameParts() {
  // The player's ship for the level being built; its Init runs Load.
  g_LevelFactories.spaceCamera = [] { return new CHSpaceCamera(g_LevelIndex); };
}
