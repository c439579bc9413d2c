// The level selection screen: one reachable level at a time with its
// picture, title and the equipment the ship starts it with (from the save
// files); "prev" and "next" page through the levels that save files make
// reachable, a click on the picture chooses the level. Shown as "load_game".
#pragma once
#include <cstdint>

#include "game/shell/HMenuScreen.h"
#include "game/shell/HSaveFiles.h"

class CHLoadGame : public CHMenuScreen {
 public:
  static constexpr int kLevels = 20;

  CHLoadGame();

  // Layout "load.int"; the shown level follows g_LevelIndex; the save files
  // present are counted.
  HRESULT Init() override;
  HRESULT Update(float dt) override { return UpdateMenu(dt); }
  // Shown at the level of g_LevelIndex, with every save file read again.
  void SetVisible(bool visible) override;

  // The highest level number whose save file exists on disk (never lowered).
  void FindSaves();
  // Fills the picture, title and equipment text of the shown level.
  void ShowLevelInfo();
  // The equipment lines of one record (file order).
  static std::string EquipmentText(const int32_t* record);

  int32_t GetShownLevel() const { return m_ShownLevel; }
  int32_t GetHighestLevel() const { return m_HighestLevel; }
  const int32_t* GetRecord(int level) const { return m_Records[level - 1]; }

 protected:
  void OnWindowCommand(const std::string& command, const std::string& element) override;

 private:
  // g_LevelIndex + 1 kept within 1..20.
  static int32_t LevelOfIndex();

  int32_t m_ShownLevel = 1;
  int32_t m_HighestLevel = 1;
  int32_t m_Records[kLevels][HSAVE_INTEGERS] = {};
};
