// The level selection screen: one reachable level at a time with its
// picture, title and the equipment the ship starts it with (from the save
// files); "prev" and "next" page through the levels that save files make
// reachable, a click on the picture chooses the level. Shown as "load_game".
// Level 1 is always offered; a later level only while its save file reads
// (ReadSaveFile, the reader of the ship's load as well).
#pragma once
#include <cstdint>

#include "game/shell/HMenuScreen.h"
#include "game/shell/HSaveFiles.h"

class CHLoadGame : public CHMenuScreen {
 public:
  static constexpr int kLevels = 20;

  CHLoadGame();

  // Layout "load.int"; the shown level follows g_LevelIndex; the save files
  // are looked for.
  HRESULT Init() override;
  HRESULT Update(float dt) override { return UpdateMenu(dt); }
  // Shown at the level of g_LevelIndex (or the nearest offered level below
  // it), with every save file read again.
  void SetVisible(bool visible) override;

  // Reads every save file: the levels whose files read are offered with
  // their records (held within range).
  void FindSaves();
  // Fills the picture, title and equipment text of the shown level.
  void ShowLevelInfo();
  // The equipment lines of one record (file order).
  static std::string EquipmentText(const int32_t* record);

  int32_t GetShownLevel() const { return m_ShownLevel; }
  // The highest offered level (1 without any save file).
  int32_t GetHighestLevel() const { return OfferedAtOrBelow(kLevels); }
  bool IsOffered(int level) const { return level >= 1 && level <= kLevels && m_Offered[level - 1]; }
  const int32_t* GetRecord(int level) const { return m_Records[level - 1]; }

 protected:
  void OnWindowCommand(const std::string& command, const std::string& element) override;

 private:
  // g_LevelIndex + 1 kept within 1..20.
  static int32_t LevelOfIndex();
  // The nearest offered level at or below `level` (level 1 at the least).
  int32_t OfferedAtOrBelow(int32_t level) const;

  int32_t m_ShownLevel = 1;
  int32_t m_Records[kLevels][HSAVE_INTEGERS] = {};
  // Whether each level can be chosen: level 1 always, the others while their
  // save file reads.
  bool m_Offered[kLevels] = {true};
};
