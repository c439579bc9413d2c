// One level: the mission reads its file "Missions\mission<level + 1>.txt",
// makes every enemy of every wave at load (hidden, without life), and while
// the level runs releases the current wave group by group: fighters at the
// start of their group's path, destroyers at a free spot near their group's
// position on a course that passes the player. It updates the current wave's
// enemies and the level's bonuses, moves on when a wave has no enemy left,
// tells the heads-up display when a wave is about to start and when the
// level is won, and falls silent on "no_update". It owns its enemies.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Halvo/core/HObject.h"
#include "game/mission/HBonuses.h"
#include "platform/HMath.h"

class CHBezierPath;
class CHDestroyer;
class CHEnemy;
class CHFighter;

// One group of a wave: fighters on a path, or destroyers on a straight course.
struct CHEnemyGroup {
  CHEnemyGroup();
  ~CHEnemyGroup();
  CHEnemyGroup(CHEnemyGroup&&) noexcept;
  CHEnemyGroup& operator=(CHEnemyGroup&&) noexcept;

  // Destroyer groups: centre of the spawn area, unit course, half-size of the area.
  D3DXVECTOR3 m_Position{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_Direction{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_Spread{0.0f, 0.0f, 0.0f};
  // Fighter groups: the path their fighters fly (null when unreadable).
  std::unique_ptr<CHBezierPath> m_Spline;
  std::string m_SplineName;
  // One type per ship line; negative -n stands for a random type 0..n-1.
  std::vector<int32_t> m_Types;
  // The enemies made at load, owned by the mission (deleted with it).
  std::vector<std::unique_ptr<CHEnemy>> m_Enemies;
  float m_Interval = 0.0f;
  float m_Timer = 0.0f;
  float m_Speed = 0.0f;
  float m_ArrivalLife = 0.0f;
};

struct CHMissionWave {
  float m_Duration = 0.0f;
  std::vector<CHEnemyGroup> m_FighterGroups;
  std::vector<CHEnemyGroup> m_DestroyerGroups;
  int32_t m_LiveCount = 0;
};

struct CHBonusSetting {
  float m_Limit = 0.0f;
  float m_Weight = 0.0f;
};

// The bonus lines of a mission file by name, walked in the order of a hash
// table of 193 buckets: buckets ascending, the latest first insertion first
// within a bucket. The drop roll walks the table in that order, so the order
// decides which weights win.
class CHBonusTable {
 public:
  // The entry of the name, inserted (empty) when new.
  CHBonusSetting& operator[](const std::string& name);
  // The names with their settings in walking order.
  std::vector<std::pair<std::string, CHBonusSetting>> Ordered() const;
  size_t Size() const { return m_Entries.size(); }
  static uint32_t Bucket(const std::string& name);

 private:
  struct Entry {
    std::string name;
    CHBonusSetting setting;
  };
  std::vector<Entry> m_Entries;  // in order of first insertion
};

class CHArcadeMission : public CHObject {
 public:
  // Fighter and destroyer types the data provides.
  static constexpr int kFighterTypes = 12;
  static constexpr int kDestroyerTypes = 3;
  static constexpr float kStartDelay = 2.0f;
  static constexpr int kPlacementTries = 50;
  static constexpr int kReserveFighters = 10;

  explicit CHArcadeMission(int32_t levelIndex);
  ~CHArcadeMission() override;

  HRESULT Load();
  HRESULT Init() override { return Load(); }
  HRESULT Update(float dt) override;

  // Reads "Halvo\Missions\" + fileName into the bonus chance, the bonus
  // table and the waves. A missing file leaves them empty.
  void ParseMission(const std::string& fileName);
  static int32_t BonusTypeFromName(const std::string& name);
  // Moves destroyer d onto a course that passes the player inside the view
  // sector; returns the start point (also written to *result).
  D3DXVECTOR3* SpawnPoint(D3DXVECTOR3* result, const D3DXVECTOR3& position, const D3DXVECTOR3& direction,
                          CHDestroyer* d);

  // --- State (tests read it) ---
  float m_BonusChance = 0.0f;
  CHBonusTable m_BonusTable;
  std::vector<std::unique_ptr<CHFighter>> m_ReserveFighters;
  int32_t m_WaveIndex = 0;
  float m_WaveTimer = 0.0f;
  std::vector<CHMissionWave> m_Waves;
  float m_StartDelay = 0.0f;
  int32_t m_LevelIndex;
  CHBonuses m_Bonuses;
  bool m_ReadyPosted = false;
  bool m_Complete = false;
  bool m_NoUpdate = false;

 private:
  void WaveAdvance(float dt);
  void CreateEnemies();
  void PlaceDestroyer(CHEnemyGroup& group, CHDestroyer* d);
  int32_t UpdateFighterGroups(CHMissionWave& wave, float dt);
  int32_t UpdateDestroyerGroups(CHMissionWave& wave, float dt, bool fightersGone);
};
