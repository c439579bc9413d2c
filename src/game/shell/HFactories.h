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
  // The player's ship (the space camera, object "spacecamera"). When the
  // object is a CHCamera it is switched on and becomes the renderer's camera.
  std::function<CHObject*()> spaceCamera;
  // The level's arcade mission, with the 0-based level index.
  std::function<CHObject*(int levelIndex)> arcadeMission;
  // The explosion manager and the visual-effect manager.
  std::function<CHObject*()> explosionManager;
  std::function<CHObject*()> vfxManager;
};

extern HLevelFactories g_LevelFactories;

// Screen classes by the name the interface manager gives the screen; a name
// without a factory gets a plain CHScreen built from its layout. The keys and
// the layout of the plain screen:
//   "main_menu"     main.int      main menu
//   "credits"       credits.int   record table and credits
//   "options"       options.int   options
//   "load_game"     load.int      level selection
//   "authors"       authors.int   authors and help
//   "results"       results.int   results of a level
//   "loading"       loading.int   loading screen
//   "select_level"  select.int    difficulty selection
//   "sure"          sure.int      pause and confirmation
//   "hud"           game.int      heads-up display
//   "fade"          fade.int      the fade over every screen change
//   "splash"        splash.int    intro and final pictures
// The manager calls the screen's Init (its load) once after creating it.
extern std::map<std::string, std::function<CHScreen*()>> g_ScreenFactories;

// What the interface manager asks of screens that are other classes than the
// plain layout screen. Each hook gets the screen the factory made (cast it to
// the class it registered); an empty hook is skipped, so the game runs while
// the screen classes are still missing.
struct HScreenHooks {
  // "load_game": look for the save files again.
  std::function<void(CHScreen*)> findSaves;
  // "credits": the score of the record table's last row.
  std::function<int(CHScreen*)> lastRecord;
  // "credits": enter a new record (name, score) and take the player's name.
  std::function<void(CHScreen*, const std::string&, int)> addRecord;
  // "hud": the displayed score, and setting it to 0.
  std::function<int(CHScreen*)> hudScore;
  std::function<void(CHScreen*)> resetHudScore;
  // "options": whether a game is in progress (the screen adapts itself).
  std::function<void(CHScreen*, bool)> setOptionsInGame;
  // "loading": the level is built; the screen waits for the player.
  std::function<void(CHScreen*)> setLoadingWaiting;
};

extern HScreenHooks g_ScreenHooks;

// Fills the factories with the game's real parts; defined in one place.
void RegisterGameParts();
