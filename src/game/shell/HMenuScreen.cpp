/*
 * Shared machinery of the shell's menu screens: loading a layout into the screen, looking up its
 * elements by name, and the per-frame update. UpdateMenu runs the base screen update and then
 * hands each "window" mailbox entry to the virtual OnWindowCommand, which subclasses override. A
 * failed base update skips the commands for that frame. The free helpers format text through a
 * fixed buffer and read the global string table.
 */
#include "game/shell/HMenuScreen.h"

#include <cstdarg>
#include <cstdio>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HStringTable.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/interface/HTextBox.h"
#include "Halvo/interface/HWindow.h"
#include "game/shell/HGameState.h"
#include "platform/HLog.h"

CHWindow* FindElement(const CHScreen* screen, const std::string& name) {
  if (!screen) return nullptr;
  // A linear scan in layout order; null entries are skipped and the first exact match wins.
  for (CHWindow* control : screen->m_Controls)
    if (control && control->GetWindowName() == name) return control;
  return nullptr;
}

std::string StringText(const std::string& key) {
  auto it = g_StringTable.find(key);
  return it == g_StringTable.end() ? std::string() : it->second;
}

std::string FormatText(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  // Output longer than 511 characters is cut off by vsnprintf, which still ends the buffer with a
  // terminator.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

HRESULT CHMenuScreen::LoadLayout(const std::string& file) {
  CHLoader loader;
  CHScreen* parsed = loader.LoadInterface(file);
  if (parsed) {
    // The parsed controls are appended after any this screen already holds, so loading twice keeps
    // both sets.
    m_Controls.insert(m_Controls.end(), parsed->m_Controls.begin(), parsed->m_Controls.end());
    for (auto& [name, cursor] : parsed->m_Cursors) {
      // When a cursor name already exists here, the earlier cursor is kept and the newly parsed
      // one is freed.
      if (m_Cursors.count(name))
        delete cursor;
      else
        m_Cursors[name] = cursor;
    }
    // The temporary screen is emptied of what now belongs to this screen before it is deleted.
    parsed->m_Controls.clear();
    parsed->m_Cursors.clear();
    parsed->m_SharedControls = 1;
    delete parsed;
  }
  if (m_Controls.empty()) HLog("%s: layout has no elements\n", file.c_str());
  // The cursor state is set even when nothing was loaded, and the result is S_OK in every case.
  SetCursorState("normal");
  return S_OK;
}

// For example, a mouse at x 412 and y 300 gives "412,300".
std::string CHMenuScreen::MousePosition() const { return FormatText("%d,%d", m_MouseX, m_MouseY); }

CHTextBox* CHMenuScreen::TextElement(const std::string& name) const {
  // Null when the element is missing or is not a text box.
  return dynamic_cast<CHTextBox*>(Element(name));
}

void CHMenuScreen::SetElementVisible(const std::string& name, bool visible) {
  if (CHWindow* w = Element(name)) w->m_Visible = visible ? 1 : 0;
}

void CHMenuScreen::SetElementTexture(const std::string& name, const std::string& file) {
  if (CHWindow* w = Element(name)) w->SetTexture(file, 0);
}

void CHMenuScreen::SetElementText(const std::string& name, const std::string& text) {
  if (CHTextBox* box = TextElement(name)) box->SetText(text);
}

bool CHMenuScreen::IsElementVisible(const std::string& name) const {
  const CHWindow* w = Element(name);
  return w && w->m_Visible;
}

void CHMenuScreen::ShowBackground() {
  int picture = g_RandomPicture;
  // Any value outside 1..20, such as 0 or 25, falls back to "level1.tga".
  if (picture < 1 || picture > 20) picture = 1;
  SetElementTexture("back", FormatText("level%d.tga", picture));
}

void CHMenuScreen::ReleaseHover() {
  if (m_Hovered) {
    // The notification comes before the pointer is dropped, so the control can react while it is
    // still the hovered one.
    m_Hovered->OnLeave(0, 0);
    m_Hovered = nullptr;
  }
}

HRESULT CHMenuScreen::UpdateBase(float dt) {
  const HRESULT result = CHScreen::Update(dt);
  // The error is reported with this file's tag and line, and the failing code is passed on to the
  // caller.
  if (FAILED(result)) return HReportError("HMenuScreen", __LINE__, result);
  return result;
}

void CHMenuScreen::WalkWindowCommands() {
  if (!g_CommandManager) return;
  const CHCommandList* box = g_CommandManager->GetMailbox("window");
  if (!box) return;
  // Reactions may post to other mailboxes; the list itself stays valid.
  for (const CHCommand& entry : *box) OnWindowCommand(entry.command, entry.argument);
}

void CHMenuScreen::OnWindowCommand(const std::string&, const std::string&) {}

HRESULT CHMenuScreen::UpdateMenu(float dt) {
  if (!m_Visible) return S_OK;
  const HRESULT result = UpdateBase(dt);
  if (FAILED(result)) return result;
  WalkWindowCommands();
  return result;
}
