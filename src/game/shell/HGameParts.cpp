// The one place where the game's real parts are wired into the shell.
#include "game/shell/HFactories.h"

#include "game/shell/HAuthors.h"
#include "game/shell/HCredits.h"
#include "game/shell/HDifficultyLevel.h"
#include "game/shell/HFade.h"
#include "game/shell/HLoadGame.h"
#include "game/shell/HLoading.h"
#include "game/shell/HMainMenu.h"
#include "game/shell/HOptions.h"
#include "game/shell/HResults.h"
#include "game/shell/HSplash.h"
#include "game/shell/HSure.h"
#include "game/shell/HGameState.h"
#include "game/ship/HSpaceCamera.h"

namespace {

template <class Screen>
void RegisterScreen(const char* name) {
  g_ScreenFactories[name] = [] { return static_cast<CHScreen*>(new Screen()); };
}

}  // namespace

void RegisterGameParts() {
  // The player's ship for the level being built; its Init runs Load.
  g_LevelFactories.spaceCamera = [] { return static_cast<CHObject*>(new CHSpaceCamera(g_LevelIndex)); };

  // The shell's own screens.
  RegisterScreen<CHFade>("fade");
  RegisterScreen<CHSplash>("splash");
  RegisterScreen<CHSure>("sure");

  // Menu screens, by the names the interface manager shows them under, and
  // what the manager asks of them.
  RegisterScreen<CHMainMenu>("main_menu");
  RegisterScreen<CHCredits>("credits");
  RegisterScreen<CHOptions>("options");
  RegisterScreen<CHLoadGame>("load_game");
  RegisterScreen<CHAuthors>("authors");
  RegisterScreen<CHResults>("results");
  RegisterScreen<CHLoading>("loading");
  RegisterScreen<CHDifficultyLevel>("select_level");
  g_ScreenHooks.findSaves = [](CHScreen* s) {
    if (auto* screen = dynamic_cast<CHLoadGame*>(s)) screen->FindSaves();
  };
  g_ScreenHooks.lastRecord = [](CHScreen* s) {
    auto* screen = dynamic_cast<CHCredits*>(s);
    return screen ? static_cast<int>(screen->LastRecord()) : INT32_MAX;
  };
  g_ScreenHooks.addRecord = [](CHScreen* s, const std::string& name, int score) {
    if (auto* screen = dynamic_cast<CHCredits*>(s)) screen->AddRecord(name, score);
  };
  g_ScreenHooks.setOptionsInGame = [](CHScreen* s, bool inGame) {
    if (auto* screen = dynamic_cast<CHOptions*>(s)) screen->m_InGame = inGame ? 1 : 0;
  };
  g_ScreenHooks.setLoadingWaiting = [](CHScreen* s) {
    if (auto* screen = dynamic_cast<CHLoading*>(s)) screen->SetWaiting(true);
  };
}
