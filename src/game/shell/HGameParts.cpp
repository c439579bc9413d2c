// The one place where the game's real parts are wired into the shell.
#include "game/shell/HFactories.h"

#include "game/effects/HExplosionManager.h"
#include "game/effects/HVFXManager.h"

void RegisterGameParts() {
  // Explosions and visual effects.
  g_LevelFactories.explosionManager = [] { return static_cast<CHObject*>(new CHExplosionManager()); };
  g_LevelFactories.vfxManager = [] { return static_cast<CHObject*>(new CHVFXManager()); };
}
