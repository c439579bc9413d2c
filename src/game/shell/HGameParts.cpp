// The one place where the game's real parts are wired into the shell.
#include "game/shell/HFactories.h"

// Menu screens.
#include "game/shell/HAuthors.h"
#include "game/shell/HCredits.h"
#include "game/shell/HDifficultyLevel.h"
#include "game/shell/HLoadGame.h"
#include "game/shell/HLoading.h"
#include "game/shell/HMainMenu.h"
#include "game/shell/HOptions.h"
#include "game/shell/HResults.h"

void RegisterGameParts() {
  // Menu screens, by the names the interface manager shows them under.
  g_ScreenFactories["main_menu"] = [] { return static_cast<CHScreen*>(new CHMainMenu()); };
  g_ScreenFactories["credits"] = [] { return static_cast<CHScreen*>(new CHCredits()); };
  g_ScreenFactories["options"] = [] { return static_cast<CHScreen*>(new CHOptions()); };
  g_ScreenFactories["load_game"] = [] { return static_cast<CHScreen*>(new CHLoadGame()); };
  g_ScreenFactories["authors"] = [] { return static_cast<CHScreen*>(new CHAuthors()); };
  g_ScreenFactories["results"] = [] { return static_cast<CHScreen*>(new CHResults()); };
  g_ScreenFactories["loading"] = [] { return static_cast<CHScreen*>(new CHLoading()); };
  g_ScreenFactories["select_level"] = [] { return static_cast<CHScreen*>(new CHDifficultyLevel()); };
}
