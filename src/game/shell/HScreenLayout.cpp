/*
 * Loads layout files into screens and looks up their elements, logging each missing element only
 * once. LoadScreenLayout moves the controls and cursors of a temporary loaded screen into the
 * target screen. CheckedElement records each "screen/element" key it has logged in a static set,
 * which lasts until ResetMissingElementLog. CHLayoutScreen uses these helpers to rebuild itself
 * from its layout name on every Init.
 */
#include "game/shell/HScreenLayout.h"

#include <set>

#include "Halvo/files/HLoader.h"
#include "Halvo/interface/HWindow.h"
#include "platform/HLog.h"

namespace {

std::set<std::string>& LoggedMissing() {
  // A function-local static, so the set is created on first use.
  static std::set<std::string> logged;
  return logged;
}

}  // namespace

HRESULT LoadScreenLayout(CHScreen* screen, const std::string& file) {
  // Only a null screen gives a failure; a missing or empty layout still returns S_OK.
  if (!screen) return E_FAIL;
  CHScreen* loaded = nullptr;
  {
    CHLoader loader;
    loaded = loader.LoadInterface(file);
  }
  if (!loaded) {
    HLog("layout %s could not be read: the screen stays empty\n", file.c_str());
    return S_OK;
  }
  // Controls are appended after any the screen already holds.
  screen->m_Controls.insert(screen->m_Controls.end(), loaded->m_Controls.begin(), loaded->m_Controls.end());
  for (auto& [name, cursor] : loaded->m_Cursors) {
    auto it = screen->m_Cursors.find(name);
    if (it == screen->m_Cursors.end()) {
      screen->m_Cursors.emplace(name, cursor);
    } else {
      // A second cursor of one name: the first stays, the other is freed.
      delete cursor;
    }
  }
  // A layout that has only cursors is not reported as empty.
  const bool empty = loaded->m_Controls.empty() && loaded->m_Cursors.empty();
  loaded->m_SharedControls = 1;
  delete loaded;
  if (empty) HLog("layout %s has no elements: the screen stays empty\n", file.c_str());
  return S_OK;
}

CHWindow* FindScreenElement(const CHScreen* screen, const std::string& name) {
  if (!screen) return nullptr;
  for (CHWindow* control : screen->m_Controls)
    if (control && control->m_WindowName == name) return control;
  return nullptr;
}

CHWindow* CheckedElement(const CHScreen* screen, const std::string& name) {
  CHWindow* window = FindScreenElement(screen, name);
  if (!window && screen) {
    const std::string key = screen->GetName() + "/" + name;
    // Only the first miss for a given key is logged; later misses return null silently.
    if (LoggedMissing().insert(key).second)
      HLog("screen %s has no element %s: skipped\n", screen->GetName().c_str(), name.c_str());
  }
  return window;
}

void ResetMissingElementLog() { LoggedMissing().clear(); }

void SetElementPicture(CHWindow* window, const std::string& file) {
  if (!window) return;
  // Only the first name and the first slot are changed; any further textures of the element stay
  // as they are.
  if (window->m_TextureNames.empty()) {
    window->m_TextureNames.push_back(file);
  } else {
    window->m_TextureNames[0] = file;
  }
  if (window->m_TextureSlots.empty()) {
    window->m_TextureSlots.push_back(CHTextureSlot{HTextureHandle{}, file});
  } else {
    window->m_TextureSlots[0] = CHTextureSlot{HTextureHandle{}, file};
  }
}

void SetElementVisible(const CHScreen* screen, const std::string& name, bool visible) {
  if (CHWindow* window = CheckedElement(screen, name)) window->m_Visible = visible ? 1 : 0;
}

void SetCursorPosition(CHScreen* screen, int x, int y) {
  if (!screen) return;
  screen->m_MouseX = x;
  screen->m_MouseY = y;
  // The position is stored even when the screen has no current cursor element.
  if (screen->m_Cursor) screen->m_Cursor->SetPosition(static_cast<float>(x), static_cast<float>(y));
}

CHLayoutScreen::CHLayoutScreen(const std::string& name, const std::string& layout) : m_Layout(layout) {
  m_Name = name;
}

HRESULT CHLayoutScreen::Init() {
  // Loading again (the heads-up display at every level start) replaces the
  // elements of the last load.
  if (m_Hovered) m_Hovered->OnLeave(0, 0);
  m_Hovered = nullptr;
  // The hover and the current cursor are dropped before the controls and cursors are freed, so
  // neither keeps pointing at a freed element until SetCursorState picks the "normal" cursor
  // again.
  m_Cursor = nullptr;
  for (CHWindow* control : m_Controls) delete control;
  m_Controls.clear();
  for (auto& [name, cursor] : m_Cursors) delete cursor;
  m_Cursors.clear();
  LoadScreenLayout(this, m_Layout);
  SetCursorState("normal");
  return S_OK;
}
