#include "game/shell/HMain.h"

#include "platform/HClock.h"
#include "Halvo/files/HFile.h"
#include "game/shell/HFactories.h"
#include "game/shell/HGame.h"
#include "platform/HInstanceLock.h"
#include "Halvo/files/HLoader.h"
#include "platform/HLog.h"
#include "Halvo/audio/HMusic.h"
#include "platform/HRandom.h"
#include "platform/HShell.h"

int GameMain(const std::string& lockFolder) {
  int status = 0;
  if (AcquireInstanceLock("KESTRAVON_started", lockFolder)) {
    CHArchive::Init();
    CHLoader loader;
    loader.LoadStringTable();
    HSrand(Clock().Milliseconds());
    // The ship, the mission, the effects and the screen classes.
    RegisterGameParts();
    {
      CHGame game;
      if (SUCCEEDED(game.Init(nullptr, "Torvik Ascent"))) {
        while (SUCCEEDED(game.Frame())) {
        }
      } else {
        // A player must see that the game could not start.
        status = 1;
      }
      HLog("game closing...\n");
      if (g_Music2) g_Music2->Stop();
      if (g_Music1) g_Music1->Stop();
      game.Close();
    }
  }
  HLog("exiting...\n");
  ShellOpen("", ExitPageAddress(), "");
  return status;
}
