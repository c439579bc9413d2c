// The pattern every menu screen of the game shell shares: it takes over the
// elements of its layout file, shows and hides with its input, finds its
// elements by name, and turns the "mouse_up" commands of the "window"
// mailbox into clicks. Screens never switch themselves: they post requests
// ("change_interface", "return_interface", "change_game_mode") that the
// interface manager carries out.
#pragma once
#include <cstdint>
#include <string>

#include "Halvo/interface/HScreen.h"

class CHTextBox;
class CHWindow;

// The first control of the screen, in layout order, whose name is `name`
// (compared exactly); null when there is none.
CHWindow* FindElement(const CHScreen* screen, const std::string& name);

// The string-table text of a key; empty when the key is missing (the table is
// not extended by the lookup).
std::string StringText(const std::string& key);

// printf-style formatting into a std::string.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

class CHMenuScreen : public CHScreen {
 public:
  CHMenuScreen() = default;

  // Reads the layout "Halvo\\Interface\\1024x768\\<file>" and takes over its
  // elements and cursors; the cursor state becomes "normal", which puts the
  // "normal" cursor (when the layout has one) at the mouse position. A missing
  // layout leaves the screen without elements (with a log line). Always 0.
  HRESULT LoadLayout(const std::string& file);

  // The mouse position as the screens pass it on: "%d,%d".
  std::string MousePosition() const;

  // Element helpers; each does nothing when the layout lacks the element.
  CHWindow* Element(const std::string& name) const { return FindElement(this, name); }
  CHTextBox* TextElement(const std::string& name) const;
  void SetElementVisible(const std::string& name, bool visible);
  void SetElementTexture(const std::string& name, const std::string& file);
  void SetElementText(const std::string& name, const std::string& text);
  bool IsElementVisible(const std::string& name) const;
  // "back" gets the menu background "level%d.tga" with g_RandomPicture
  // (kept within 1..20).
  void ShowBackground();
  // A hovered control gets its leave notification and is forgotten.
  void ReleaseHover();

 protected:
  // The base update (mouse, controls, cursor) of a visible screen; a failure
  // is logged and returned.
  HRESULT UpdateBase(float dt);
  // Calls OnWindowCommand for every entry of the "window" mailbox in order.
  void WalkWindowCommands();
  // One entry of the "window" mailbox ("mouse_up", "mouse_over",
  // "mouse_out" with the element name). The default does nothing.
  virtual void OnWindowCommand(const std::string& command, const std::string& element);
  // The shared update: nothing while hidden; the base update, then the
  // window commands. Returns the base update's result.
  HRESULT UpdateMenu(float dt);
};
