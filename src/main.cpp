// Program entry: installs the real backends, builds the engine's global
// objects, runs the game and tears everything down in order.
#include <clocale>

#include "Halvo/core/HGlobals.h"
#include "platform/HInputDevice.h"
#include "game/shell/HMain.h"
#include "platform/HFontService.h"
#include "platform/al/HALAudio.h"
#include "platform/ft/HFTFontService.h"
#include "platform/gl/HGLDevice.h"
#include "platform/sdl/HSdlInput.h"
#include "platform/sdl/HSdlWindowSystem.h"

int main() {
  std::setlocale(LC_ALL, "C");
  int status = 0;
  {
    CHSdlWindowSystem windowSystem;
    SetWindowSystem(&windowSystem);
    CHSdlInputBackend inputBackend;
    SetInputBackend(&inputBackend);
    CHALAudio audio;
    SetSoundSystem(&audio);
    SetMusicSystem(&audio);
    // The renderer draws through OpenGL on the window system's window.
    HInstallGLGraphics();
    // Fonts come from the installed faces (fontconfig and FreeType).
    if (auto fonts = CreateFreeTypeFontService()) SetFontService(std::move(fonts));
    CreateEngineGlobals();
    status = GameMain();
    // The devices go before the window they were made for.
    DestroyEngineGlobals();
    SetGraphicsBackend(nullptr);
    SetFontService(nullptr);
    SetMusicSystem(nullptr);
    SetSoundSystem(nullptr);
    SetInputBackend(nullptr);
    SetWindowSystem(nullptr);
  }
  return status;
}
