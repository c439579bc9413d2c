// The difficulty screen, passed by every game start: novice, experienced,
// professional or superman sets g_Difficulty (1 to 4) and asks for the
// loading screen. Shown as "select_level".
#pragma once
#include "game/shell/HMenuScreen.h"

class CHDifficultyLevel : public CHMenuScreen {
 public:
  CHDifficultyLevel() = default;

  // Layout "select.int".
  HRESULT Init() override;
  HRESULT Update(float dt) override { return UpdateMenu(dt); }
  void SetVisible(bool visible) override;

 protected:
  void OnWindowCommand(const std::string& command, const std::string& element) override;
};
