// The game's parts are built by the shell through factories registered once
// at start-up (RegisterGameParts), so the shell depends on no concrete ship,
// mission, effect or screen class, and tests can put fakes in their place.
#pragma once
#include <functional>
#include <map>
#include <string>

class CHObject;
class CHScreen;

struct HLevelFactories {
  // The player's ship (the space camera, object "spacecamera").
  std::function<CHObject*()> spaceCamera;
  // The level's arcade mission, with the 0-based level index.
  std::function<CHObject*(int levelIndex)> arcadeMission;
  // The explosion manager and the visual-effect manager.
  std::function<CHObject*()> explosionManager;
  std::function<CHObject*()> vfxManager;
};

extern HLevelFactories g_LevelFactories;

// Screen classes by the name the interface manager gives the screen; a name
// without a factory gets a plain CHScreen built from its layout.
extern std::map<std::string, std::function<CHScreen*()>> g_ScreenFactories;

// Fills the factories with the game's real parts; defined in one place.
void RegisterGameParts();
