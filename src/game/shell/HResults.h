// The results screen after a completed level: the level's statistics as hit
// rates and counts, then on to the next level, the final picture after the
// last one, or back to the main menu. Shown as "results".
#pragma once
#include <string>

#include "game/shell/HMenuScreen.h"

class CHResults : public CHMenuScreen {
 public:
  CHResults() = default;

  // Layout "results.int".
  HRESULT Init() override;
  HRESULT Update(float dt) override { return UpdateMenu(dt); }
  // Shown with the completed level's picture and the statistics text.
  void SetVisible(bool visible) override;

  // The statistics text of the counters in g_LevelStats.
  static std::string StatisticsText();
  // n / d in percent, truncated toward zero; 0 when d is not above 0.
  static int Rate(int32_t n, int32_t d);

 protected:
  void OnWindowCommand(const std::string& command, const std::string& element) override;
};
