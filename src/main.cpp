// Program entry: installs the real backends, builds the engine's global
// objects, runs the game and tears everything down in order.
#include <clocale>

#include "HGlobals.h"
#include "HMain.h"
#include "al/HALAudio.h"
#include "sdl/HSdlWindowSystem.h"

int main() {
  std::setlocale(LC_ALL, "C");
  int status = 0;
  {
    CHSdlWindowSystem windowSystem;
    SetWindowSystem(&windowSystem);
    CHALAudio audio;
    SetSoundSystem(&audio);
    SetMusicSystem(&audio);
    CreateEngineGlobals();
    status = GameMain();
    // The devices go before the window they were made for.
    DestroyEngineGlobals();
    SetMusicSystem(nullptr);
    SetSoundSystem(nullptr);
    SetWindowSystem(nullptr);
  }
  return status;
}
