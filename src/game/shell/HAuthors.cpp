/*
 * The help book: Init starts at page 1, each show redraws the page last viewed, and mouse_up on
 * prev or next turns the page within 1 to kPages.
 */
#include "game/shell/HAuthors.h"

#include <algorithm>

#include "Halvo/core/HCommandManager.h"

HRESULT CHAuthors::Init() {
  const HRESULT result = LoadLayout("authors.int");
  m_Page = 1;
  return result;
}

void CHAuthors::SetVisible(bool visible) {
  CHMenuScreen::SetVisible(visible);
  if (!visible) return;
  ShowBackground();
  ShowHelpPage();
}

void CHAuthors::ShowHelpPage() {
  // Clamping keeps the keys in range: page 3 gives title key "help_3" and picture "help3.png".
  m_Page = std::clamp(m_Page, 1, kPages);
  SetElementText("help_title", StringText(FormatText("help_%d", m_Page)));
  SetElementVisible("help_title", true);
  SetElementTexture("help_picture", FormatText("help%d.png", m_Page));
}

void CHAuthors::OnWindowCommand(const std::string& command, const std::string& element) {
  if (command != "mouse_up") return;
  if (element == "menu") {
    if (g_CommandManager) g_CommandManager->Post("return_interface", "", MousePosition(), 0);
  } else if (element == "prev") {
    m_Page = std::max(1, m_Page - 1);
    ShowHelpPage();
  } else if (element == "next") {
    m_Page = std::min(m_Page + 1, kPages);
    ShowHelpPage();
  }
}
