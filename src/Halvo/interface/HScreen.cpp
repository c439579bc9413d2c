#include "Halvo/interface/HScreen.h"

#include <cstdlib>

#include "Halvo/core/HCommandManager.h"
#include "platform/HLog.h"
#include "Halvo/interface/HWindow.h"

namespace {

constexpr const char* kHidden = "hidden";

// The decimal numbers of a comma-separated argument.
std::vector<int> Numbers(const std::string& argument) {
  std::vector<std::string> fields;
  SplitString(argument, fields);
  std::vector<int> numbers;
  numbers.reserve(fields.size());
  for (const std::string& field : fields) numbers.push_back(std::atoi(field.c_str()));
  return numbers;
}

bool Usable(const CHWindow* window) { return window && window->m_Visible && window->m_Active; }

}  // namespace

CHScreen::CHScreen() : CHObject() {}

CHScreen::~CHScreen() {
  if (m_SharedControls) return;
  for (CHWindow* control : m_Controls) delete control;
  m_Controls.clear();
  for (auto& [name, cursor] : m_Cursors) delete cursor;
  m_Cursors.clear();
}

HRESULT CHScreen::Init() { return S_OK; }

HRESULT CHScreen::Update(float dt) {
  if (g_CommandManager) {
    if (const CHCommandList* mouse = g_CommandManager->GetMailbox("mouse")) {
      for (const CHCommand& command : *mouse) {
        // Commands with fewer numbers than they should carry are ignored.
        if (command.command == "move") {
          // A screen without input still follows the pointer's position
          // (the display during play does), so the screen shown after it
          // opens with its cursor where the pointer is.
          std::vector<int> n = Numbers(command.argument);
          if (n.size() < 2) continue;
          if (m_InputDisabled) {
            m_MouseX = n[0];
            m_MouseY = n[1];
          } else {
            OnMouseMove(n[0], n[1]);
          }
        } else if (m_InputDisabled) {
          continue;
        } else if (command.command == "down") {
          std::vector<int> n = Numbers(command.argument);
          if (n.size() >= 3 && m_CursorState != kHidden && m_Hovered && m_Hovered->m_Active)
            m_Hovered->OnMouseDown(n[0]);
        } else if (command.command == "up") {
          // Releases reach the hovered control even while the cursor is hidden.
          std::vector<int> n = Numbers(command.argument);
          if (n.size() >= 3 && m_Hovered && m_Hovered->m_Active) m_Hovered->OnMouseUp(n[0]);
        }
      }
    }
  }

  HRESULT result = S_OK;
  for (CHWindow* control : m_Controls) {
    result = control->Update(dt);
    if (FAILED(result)) return HReportError("HInterface", 86, result);
  }
  if (m_Cursor) {
    result = m_Cursor->Update(dt);
    if (FAILED(result)) return HReportError("HInterface", 90, result);
  }
  return result;
}

void CHScreen::OnMouseMove(int x, int y) {
  // The pointer position is kept while the cursor is hidden, so a cursor
  // shown later (here or on the next screen) appears where the pointer is;
  // without a cursor nothing is hovered.
  m_MouseX = x;
  m_MouseY = y;
  if (m_CursorState == kHidden) return;
  if (m_Cursor) m_Cursor->SetPosition(static_cast<float>(x), static_cast<float>(y));
  CHWindow* hit = nullptr;
  for (auto it = m_Controls.rbegin(); it != m_Controls.rend() && !hit; ++it)
    if (Usable(*it)) (*it)->OnMouseOver(x, y, &hit);
  if (m_Hovered && m_Hovered != hit) m_Hovered->OnMouseOut(-1000, -1000);
  m_Hovered = hit;
}

void CHScreen::SetVisible(bool visible) {
  m_Visible = visible ? 1 : 0;
  SetInputDisabled(!visible);
  if (!visible && m_Hovered) {
    m_Hovered->OnLeave(0, 0);
    m_Hovered = nullptr;
  }
}

void CHScreen::SetInputDisabled(bool disabled) {
  m_InputDisabled = disabled ? 1 : 0;
  if (disabled && m_Hovered) {
    m_Hovered->OnLeave(0, 0);
    m_Hovered = nullptr;
  }
}

void CHScreen::SetCursorState(const std::string& state) {
  m_CursorState = state;
  if (state == kHidden) {
    m_Cursor = nullptr;
    return;
  }
  auto it = m_Cursors.find(state);
  if (it == m_Cursors.end()) return;
  m_Cursor = it->second;
  if (m_Cursor) m_Cursor->SetPosition(static_cast<float>(m_MouseX), static_cast<float>(m_MouseY));
}
