// Program entry: installs the real backends, builds the engine's global
// objects, runs the game and tears everything down in order.
#include <clocale>

#include "HGlobals.h"
#include "HMain.h"
#include "sdl/HSdlWindowSystem.h"

int main() {
  std::setlocale(LC_ALL, "C");
  int status = 0;
  {
    CHSdlWindowSystem windowSystem;
    SetWindowSystem(&windowSystem);
    CreateEngineGlobals();
    status = GameMain();
    // The devices go before the window they were made for.
    DestroyEngineGlobals();
    SetWindowSystem(nullptr);
  }
  return status;
}
