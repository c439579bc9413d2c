// Helpers of the shell's screens: loading a layout into a screen, finding its
// elements by name, giving an element a picture, and the plain screen that
// shows a layout as it is (the stand-in of a screen class not yet written).
#pragma once
#include <string>

#include "Halvo/interface/HScreen.h"
#include "platform/HResult.h"

class CHWindow;

// Loads the layout "Halvo\\Interface\\1024x768\\" + file into the screen: the
// layout's controls (in file order) and cursors are taken over, the loader's
// temporary screen is deleted without them. A missing or empty layout leaves
// the screen without elements and logs one line; the result is S_OK anyway,
// so the game goes on with an empty screen.
HRESULT LoadScreenLayout(CHScreen* screen, const std::string& file);

// The first control of the screen with exactly that name; null when none
// (or when the screen is null). Silent.
CHWindow* FindScreenElement(const CHScreen* screen, const std::string& name);

// As FindScreenElement, but a missing element is logged once per screen name
// and element name, so a broken layout leaves one line, not one per frame.
CHWindow* CheckedElement(const CHScreen* screen, const std::string& name);
// Forgets which missing elements were logged (a new interface manager logs afresh).
void ResetMissingElementLog();

// Gives an element the picture of that texture file: its first texture name
// becomes the file (added when the element has none) and the slot is unbound,
// so the renderer loads the file the next time it draws the element.
void SetElementPicture(CHWindow* window, const std::string& file);

// Shows or hides a named element; a missing one is logged once and skipped.
void SetElementVisible(const CHScreen* screen, const std::string& name, bool visible);

// Stores the screen's mouse position and moves its cursor element there.
void SetCursorPosition(CHScreen* screen, int x, int y);

// A screen that is just its layout, with the cursor "normal" when the layout
// has one. The interface manager makes one for every screen name that has no
// registered screen class.
class CHLayoutScreen : public CHScreen {
 public:
  CHLayoutScreen(const std::string& name, const std::string& layout);
  // Loads the layout, in place of the elements of an earlier load.
  HRESULT Init() override;
  const std::string& Layout() const { return m_Layout; }

 private:
  std::string m_Layout;
};
