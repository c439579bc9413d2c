/*
 * Drives the loading screen. The first visible Update after Init switches once from the layout's
 * "continue" state to the "loading" state. After the manager sets it waiting, each Update flips
 * the prompt every kBlinkPeriod seconds. On any player action it posts "change_game_mode" with
 * "start_game" and stops waiting.
 */
#include "game/shell/HLoading.h"

#include "Halvo/core/HCommandManager.h"
#include "Halvo/interface/HWindow.h"

HRESULT CHLoading::Init() {
  const HRESULT result = LoadLayout("loading.int");
  SetElementVisible("continue", true);
  SetElementVisible("exit", false);
  SetElementVisible("loading", false);
  SetElementVisible("press", false);
  // Only Init clears this flag, and SetVisible does not, so the preparation runs just once per
  // Init.
  m_Prepared = 0;
  return result;
}

void CHLoading::SetVisible(bool visible) {
  CHMenuScreen::SetVisible(visible);
  if (visible) {
    m_BlinkTimer = 0.0f;
    m_Waiting = 0;
  }
}

// The mailboxes are only read here, never emptied; any "interface" or "keyboard" entry counts as
// an action.
bool CHLoading::PlayerActed() {
  if (!g_CommandManager) return false;
  for (const char* name : {"interface", "keyboard"}) {
    const CHCommandList* box = g_CommandManager->GetMailbox(name);
    if (box && !box->empty()) return true;
  }
  if (const CHCommandList* mouse = g_CommandManager->GetMailbox("mouse"))
    for (const CHCommand& entry : *mouse)
      if (entry.command == "up") return true;
  return false;
}

void CHLoading::Flip(const char* name) {
  if (CHWindow* w = Element(name)) w->m_Visible = w->m_Visible ? 0 : 1;
}

void CHLoading::OnWindowCommand(const std::string& command, const std::string& element) {
  if (command != "mouse_up" || element != "continue") return;
  SetCursorState("hidden");
  for (const char* name : {"continue", "exit"}) SetElementVisible(name, false);
  SetElementVisible("loading", true);
  for (const char* name : {"lb1", "lb2", "lb00", "lb01", "press"}) SetElementVisible(name, false);
  ReleaseHover();
  if (g_CommandManager) g_CommandManager->Post("game_interface", "start_load_game", "", 0);
}

HRESULT CHLoading::Update(float dt) {
  if (!m_Visible) return S_OK;
  const HRESULT result = UpdateBase(dt);
  if (FAILED(result)) return result;
  if (!m_Prepared) {
    m_Prepared = 1;
    SetCursorState("hidden");
    SetElementVisible("continue", false);
    SetElementVisible("exit", false);
    SetElementVisible("loading", true);
    SetElementVisible("press", false);
    ReleaseHover();
  }
  WalkWindowCommands();
  if (m_Waiting) {
    m_BlinkTimer += dt;
    // At a dt of 0.016, a flip comes about every 22 frames. Resetting to 0 drops any excess time.
    if (m_BlinkTimer >= kBlinkPeriod) {
      for (const char* name : {"press", "lb1", "lb2"}) Flip(name);
      m_BlinkTimer = 0.0f;
    }
    // This is checked in the same frame as the blink, so the prompt is hidden right after the
    // post.
    if (PlayerActed()) {
      if (g_CommandManager) g_CommandManager->Post("change_game_mode", "start_game", "", 0);
      for (const char* name : {"press", "lb1", "lb2", "lb00", "lb01"}) SetElementVisible(name, false);
      m_Waiting = 0;
    }
  }
  return result;
}
