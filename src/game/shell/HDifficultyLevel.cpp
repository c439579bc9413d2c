/*
 * The difficulty screen: a click on one of the four level buttons sets g_Difficulty and asks for
 * the loading screen, while "menu" goes back. Nothing happens without a command manager.
 */
#include "game/shell/HDifficultyLevel.h"

#include "Halvo/core/HCommandManager.h"
#include "game/shell/HGameState.h"

HRESULT CHDifficultyLevel::Init() { return LoadLayout("select.int"); }

void CHDifficultyLevel::SetVisible(bool visible) {
  CHMenuScreen::SetVisible(visible);
  if (visible) ShowBackground();
}

void CHDifficultyLevel::OnWindowCommand(const std::string& command, const std::string& element) {
  if (command != "mouse_up" || !g_CommandManager) return;
  static const char* const kLevels[] = {"novice", "experienced", "professional", "superman"};
  for (int i = 0; i < 4; ++i)
    if (element == kLevels[i]) {
      // Codes count from 1, so novice gives 1 and superman gives 4; the first matching button ends
      // the search.
      g_Difficulty = i + 1;
      g_CommandManager->Post("change_interface", "loading", MousePosition(), 0);
      return;
    }
  if (element == "menu") g_CommandManager->Post("return_interface", "", MousePosition(), 0);
}
