// The one place where the game's real parts are wired into the shell.
#include "game/shell/HFactories.h"
#include "game/shell/HFade.h"
#include "game/shell/HSplash.h"
#include "game/shell/HSure.h"

void RegisterGameParts() {
  // The shell's own screens.
  g_ScreenFactories["fade"] = [] { return static_cast<CHScreen*>(new CHFade()); };
  g_ScreenFactories["splash"] = [] { return static_cast<CHScreen*>(new CHSplash()); };
  g_ScreenFactories["sure"] = [] { return static_cast<CHScreen*>(new CHSure()); };
}
