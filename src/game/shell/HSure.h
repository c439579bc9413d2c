// The confirmation screen ("sure.int"), shown while a game is paused: it
// keeps the game speed at 0 and offers to leave the game ("yes"), to go back
// to it ("no") or to open the options ("options").
#pragma once
#include "Halvo/interface/HScreen.h"

class CHSure : public CHScreen {
 public:
  CHSure();
  // Loads "sure.int" and takes the cursor "normal". Always S_OK.
  HRESULT Init() override;
  // Holds the pause, updates the elements with the real frame time and
  // answers the released buttons. Nothing while hidden.
  HRESULT Update(float dt) override;
};
