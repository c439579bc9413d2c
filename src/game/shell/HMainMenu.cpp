/*
 * Reacts to clicks on the main menu's elements and to the escape key by posting requests to the
 * command manager; the screen never switches by itself. A new game clears the level-exists flag,
 * the carried score and the level index and asks for level selection. Loading clears only the
 * level-exists flag. The options, credits and authors elements each open the screen of their own
 * name.
 */
#include "game/shell/HMainMenu.h"

#include "Halvo/core/HCommandManager.h"
#include "game/shell/HGameState.h"

HRESULT CHMainMenu::Init() { return LoadLayout("main.int"); }

void CHMainMenu::SetVisible(bool visible) {
  CHMenuScreen::SetVisible(visible);
  // The background picture is chosen only when the menu is shown, not when it is hidden.
  if (visible) ShowBackground();
}

void CHMainMenu::OnWindowCommand(const std::string& command, const std::string& element) {
  if (command != "mouse_up" || !g_CommandManager) return;
  if (element == "new_game") {
    g_LevelExists = 0;
    g_CommandManager->Post("change_interface", "select_level", MousePosition(), 0);
    g_CarriedScore = 0;
    g_LevelIndex = 0;
  } else if (element == "load_game") {
    g_LevelExists = 0;
    g_CommandManager->Post("change_interface", "load_game", MousePosition(), 0);
  } else if (element == "options" || element == "credits" || element == "authors") {
    g_CommandManager->Post("change_interface", element, MousePosition(), 0);
  } else if (element == "exit") {
    g_CommandManager->Post("change_game_mode", "exit_game", "", 0);
  }
}

HRESULT CHMainMenu::Update(float dt) {
  if (!m_Visible) return S_OK;
  const HRESULT result = UpdateMenu(dt);
  if (FAILED(result)) return result;
  // The "keyboard" mailbox is read only while the menu is visible and its own update succeeded;
  // only an "esc" entry whose argument is "0" leaves the program.
  if (g_CommandManager)
    if (const CHCommandList* keys = g_CommandManager->GetMailbox("keyboard"))
      for (const CHCommand& key : *keys)
        if (key.command == "esc" && key.argument == "0")
          g_CommandManager->Post("change_game_mode", "exit_game", "", 0);
  return result;
}
