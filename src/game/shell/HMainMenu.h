// The main menu: new game, level selection, options, the record table, the
// authors and help pages, and leaving the program. Shown as "main_menu".
#pragma once
#include "game/shell/HMenuScreen.h"

class CHMainMenu : public CHMenuScreen {
 public:
  CHMainMenu() = default;

  // Layout "main.int".
  HRESULT Init() override;
  // Clicks, then the released escape key, which leaves the program.
  HRESULT Update(float dt) override;
  // Shown with one of the twenty background pictures.
  void SetVisible(bool visible) override;

 protected:
  void OnWindowCommand(const std::string& command, const std::string& element) override;
};
