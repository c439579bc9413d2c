/*
 * Runs one game session only if the instance lock is taken: archive, strings and random seed
 * first, then frames until one fails, then music stops and the game closes. It always opens the
 * exit address and returns 1 only when Init failed.
 */
#include "HMain.h"

#include "HClock.h"
#include "HFile.h"
#include "HGame.h"
#include "HInstanceLock.h"
#include "HLoader.h"
#include "HLog.h"
#include "HMusic.h"
#include "HRandom.h"
#include "HShell.h"

int GameMain(const std::string& lockFolder) {
  int status = 0;
  if (AcquireInstanceLock("KESTRAVON_started", lockFolder)) {
    CHArchive::Init();
    CHLoader loader;
    loader.LoadStringTable();
    HSrand(Clock().Milliseconds());
    {
      // Scoped so the game is destroyed before the exit steps.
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
