/*
 * Runs the pause confirmation screen. While it is visible, each frame forces the game speed to 0
 * and updates its elements with the real frame time. It then reads released buttons from the
 * "window" mailbox and posts game-mode or interface commands to leave the game, resume it or open
 * the options.
 */
#include "game/shell/HSure.h"

#include <cstdio>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "game/shell/HGameState.h"
#include "game/shell/HScreenLayout.h"
#include "platform/HLog.h"

CHSure::CHSure() { m_Name = "sure"; }

HRESULT CHSure::Init() {
  LoadScreenLayout(this, "sure.int");
  SetCursorState("normal");
  return S_OK;
}

HRESULT CHSure::Update(float dt) {
  // A hidden screen leaves g_GameSpeed alone, so the pause holds only while the screen shows.
  if (!m_Visible) return S_OK;
  // The game stays paused while the screen is up, whatever raised the speed.
  g_GameSpeed = 0.0f;
  // The scaled time is 0 during the pause; the screen itself runs in real time.
  HRESULT hr = CHScreen::Update(g_FrameDelta);
  if (FAILED(hr)) return HREPORT("HSure", hr);

  if (!g_CommandManager) return S_OK;
  const CHCommandList* window = g_CommandManager->GetMailbox("window");
  if (!window) return S_OK;
  for (const CHCommand& command : *window) {
    if (command.command != "mouse_up") continue;
    if (command.argument == "yes") {
      // Leaving posts end_game first, then switches game_on and in_game back on.
      g_CommandManager->Post("change_game_mode", "end_game", "", 0);
      g_CommandManager->Post("change_game_mode", "game_on", "1", 0);
      g_CommandManager->Post("change_game_mode", "in_game", "1", 0);
      g_GameSpeed = 1.0f;
      RaiseLevelsReached(g_LevelIndex);
    } else if (command.argument == "no") {
      g_CommandManager->Post("change_game_mode", "game_on", "1", 0);
      g_CommandManager->Post("change_game_mode", "in_game", "1", 0);
      g_GameSpeed = 1.0f;
    } else if (command.argument == "options") {
      char position[32];
      // The options screen receives the cursor position as "x,y", for example "320,240".
      std::snprintf(position, sizeof position, "%d,%d", m_MouseX, m_MouseY);
      g_CommandManager->Post("change_interface", "options", position, 0);
    }
  }
  return S_OK;
}
