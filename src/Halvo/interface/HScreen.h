// The base of every interface screen: the controls of one layout (windows,
// text boxes, buttons) in layout order and its named mouse cursors. Its
// update turns the input's "mouse" commands into hover, press and release
// calls on the controls, then updates every control and the cursor.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Halvo/core/HObject.h"

class CHWindow;

class CHScreen : public CHObject {
 public:
  CHScreen();
  // Deletes every control and cursor unless the controls are shared.
  ~CHScreen() override;
  CHScreen(const CHScreen&) = delete;
  CHScreen& operator=(const CHScreen&) = delete;

  HRESULT Init() override;
  // Mouse handling (while input is disabled only the pointer position is
  // kept), then the controls' and the cursor's updates; the first failing
  // update stops the frame's update.
  HRESULT Update(float dt) override;
  // Showing enables input, hiding disables it.
  virtual void SetVisible(bool visible);
  // Disabling takes the hover away from the hovered control.
  virtual void SetInputDisabled(bool disabled);

  // Stores the pointer position; moves the cursor and tracks the hover
  // unless the cursor is "hidden".
  void OnMouseMove(int x, int y);
  // "hidden" removes the cursor; a name of the cursor table makes that cursor
  // current and puts it at the pointer; any other name keeps the cursor.
  void SetCursorState(const std::string& state);

  std::vector<CHWindow*> m_Controls;
  CHWindow* m_Hovered = nullptr;
  int32_t m_MouseX = 0;
  int32_t m_MouseY = 0;
  std::unordered_map<std::string, CHWindow*> m_Cursors;
  CHWindow* m_Cursor = nullptr;
  std::string m_CursorState;
  uint8_t m_SharedControls = 0;
  uint8_t m_Visible = 0;
  uint8_t m_InputDisabled = 1;
};
