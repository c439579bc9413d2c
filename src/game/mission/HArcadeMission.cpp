/*
 * Runs one level's waves of enemies. Load reads the mission file, hands the bonus chance and table
 * to m_Bonuses, builds every ship hidden and silent, and keeps reserve fighters aside; Load has to
 * run before Update. Update waits out a start delay and then works on the current wave only. It
 * releases its fighters and destroyers group by group on each group's timer, recounts the ships
 * not yet done, and moves to the next wave once that count is zero. It posts "message" commands to
 * the heads-up display, and a "no_update" command in "mission" stops all later updates.
 */
#include "game/mission/HArcadeMission.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/scene/HBezierPath.h"
#include "game/enemies/HDestroyer.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/enemies/HFighter.h"
#include "game/shell/HGameState.h"
#include "platform/HLog.h"
#include "platform/HRandom.h"

namespace {

// The effect's position is followed by three zero fields, matching the six-number layout the
// bonuses use for "set_vfx".
void PostAppearance(const char* kind, const D3DXVECTOR3& p) {
  char text[256];
  std::snprintf(text, sizeof(text), "%f,%f,%f,%f,%f,%f", p.x, p.y, p.z, 0.0f, 0.0f, 0.0f);
  g_CommandManager->Post("set_vfx", kind, text, 5);
}

// A ship type of the file: -n draws one of 0..n-1.
int32_t ResolveType(int32_t type) {
  if (type >= 0) return type;
  // INT32_MIN has no positive counterpart in int32_t, so INT32_MAX is used as n instead of
  // negating it. For example, -3 gives n = 3 and HRand() % 3, one of 0, 1 or 2.
  const int32_t n = type == INT32_MIN ? INT32_MAX : -type;
  return HRand() % n;
}

}  // namespace

CHEnemyGroup::CHEnemyGroup() = default;
CHEnemyGroup::~CHEnemyGroup() = default;
CHEnemyGroup::CHEnemyGroup(CHEnemyGroup&&) noexcept = default;
CHEnemyGroup& CHEnemyGroup::operator=(CHEnemyGroup&&) noexcept = default;

CHArcadeMission::CHArcadeMission(int32_t levelIndex) : CHObject("arcademission"), m_LevelIndex(levelIndex) {}

// The groups delete their enemies (which leave the registry and the released
// list as they go) and their paths; the bonuses go with their carriers and
// effect records.
CHArcadeMission::~CHArcadeMission() = default;

// The order matters here: the bonus models load first, then the file fills m_BonusChance,
// m_BonusTable and m_Waves, which are copied into m_Bonuses before the enemies are built. Entries
// are added in CHBonusTable's walking order, which is the order ChooseEntry rolls over. Each limit
// is held to ±1e6 before it becomes an int32_t.
HRESULT CHArcadeMission::Load() {
  (void)m_Bonuses.Load();
  m_Complete = false;
  // The file number is one above the level index: level 0 reads "mission1.txt".
  ParseMission("mission" + std::to_string(m_LevelIndex + 1) + ".txt");
  m_Bonuses.SetChance(m_BonusChance);
  for (const auto& [name, setting] : m_BonusTable.Ordered()) {
    const float limit = std::clamp(setting.m_Limit, -1.0e6f, 1.0e6f);
    m_Bonuses.AddTableEntry(BonusTypeFromName(name), setting.m_Weight, static_cast<int32_t>(limit));
  }
  CreateEnemies();
  // The reserve fighters are type 9, hidden, silent and flagged m_Reserve. They belong to no wave,
  // so they never count toward a wave's live count.
  for (int i = 0; i < kReserveFighters; ++i) {
    auto fighter = std::make_unique<CHFighter>(9);
    (void)fighter->Load();
    fighter->SetVisible(false);
    fighter->SetEngineSound(0.0f, 0.0f, 0.0f);
    fighter->m_Reserve = 1;
    m_ReserveFighters.push_back(std::move(fighter));
  }
  return S_OK;
}

void CHArcadeMission::CreateEnemies() {
  const std::string file = "mission" + std::to_string(m_LevelIndex + 1) + ".txt";
  // Each ship that cannot be made lowers its wave's m_LiveCount, so the count still matches the
  // ships that exist. For example, a pathless group listing four types subtracts 4.
  for (CHMissionWave& wave : m_Waves) {
    for (CHEnemyGroup& group : wave.m_FighterGroups) {
      // A group without a path has nowhere to fly: its fighters are left out.
      if (!group.m_Spline) {
        wave.m_LiveCount -= static_cast<int32_t>(group.m_Types.size());
        continue;
      }
      for (int32_t type : group.m_Types) {
        const int32_t t = ResolveType(type);
        // Only the upper bound is checked. A type at or beyond the data is logged with the file
        // name and dropped.
        if (t >= kFighterTypes) {
          HLog("mission: \"%s\" names fighter type %d, beyond the data; the ship is left out\n", file.c_str(), t);
          --wave.m_LiveCount;
          continue;
        }
        auto fighter = std::make_unique<CHFighter>(t);
        if (FAILED(fighter->Load())) {
          HLog("mission: fighter type %d did not load; the ship is left out\n", t);
          --wave.m_LiveCount;
          continue;
        }
        fighter->SetVisible(false);
        fighter->SetEngineSound(0.0f, 0.0f, 0.0f);
        group.m_Enemies.push_back(std::move(fighter));
      }
    }
    // Destroyer groups need no path, since PlaceDestroyer sets their course when they are
    // released.
    for (CHEnemyGroup& group : wave.m_DestroyerGroups) {
      for (int32_t type : group.m_Types) {
        const int32_t t = ResolveType(type);
        if (t >= kDestroyerTypes) {
          HLog("mission: \"%s\" names destroyer type %d, beyond the data; the ship is left out\n", file.c_str(), t);
          --wave.m_LiveCount;
          continue;
        }
        auto destroyer = std::make_unique<CHDestroyer>(t);
        if (FAILED(destroyer->Load())) {
          HLog("mission: destroyer type %d did not load; the ship is left out\n", t);
          --wave.m_LiveCount;
          continue;
        }
        destroyer->SetVisible(false);
        destroyer->SetEngineSound(0.0f, 0.0f, 0.0f);
        group.m_Enemies.push_back(std::move(destroyer));
      }
    }
  }
}

// The wave moves on only when the count that the previous Update stored is zero and a later wave
// exists. This keeps m_WaveIndex a valid index on the last wave. The timer restarts and the
// heads-up display gets message "0" for the new wave.
void CHArcadeMission::WaveAdvance(float dt) {
  m_WaveTimer += dt;
  const size_t index = static_cast<size_t>(m_WaveIndex);
  if (m_Waves[index].m_LiveCount == 0 && index + 1 < m_Waves.size()) {
    ++m_WaveIndex;
    m_WaveTimer = 0.0f;
    g_CommandManager->Post("game_interface", "message", "0", 0);
  }
}

// Returns how many fighters are not yet done. A hidden fighter is released once the group timer
// reaches m_Interval, and each release resets the timer, so at most one fighter per group is
// released per update. With an interval of 2, releases come near 2 and 4 seconds. Every fighter is
// updated, done or not.
int32_t CHArcadeMission::UpdateFighterGroups(CHMissionWave& wave, float dt) {
  int32_t live = 0;
  for (CHEnemyGroup& group : wave.m_FighterGroups) {
    group.m_Timer += dt;
    for (auto& enemy : group.m_Enemies) {
      auto* fighter = static_cast<CHFighter*>(enemy.get());
      if (!fighter->m_Done) {
        ++live;
        if (!fighter->IsVisible() && group.m_Timer >= group.m_Interval) {
          group.m_Timer = 0.0f;
          fighter->Release(group.m_Spline.get(), group.m_Speed, group.m_ArrivalLife);
          PostAppearance("fighter", fighter->GetPosition());
        }
        // Once the wave has run past its duration, every fighter not yet done is told to leave.
        if (m_WaveTimer >= wave.m_Duration) fighter->m_Leave = 1;
      }
      (void)fighter->Update(dt);
    }
  }
  return live;
}

// Follows the fighter pattern. A released destroyer is placed, shown, given its course, speed and
// engine sound, armed, and added to g_Enemies.
int32_t CHArcadeMission::UpdateDestroyerGroups(CHMissionWave& wave, float dt, bool fightersGone) {
  int32_t live = 0;
  for (CHEnemyGroup& group : wave.m_DestroyerGroups) {
    group.m_Timer += dt;
    for (auto& enemy : group.m_Enemies) {
      auto* destroyer = static_cast<CHDestroyer*>(enemy.get());
      if (!destroyer->m_Done) {
        ++live;
        if (!destroyer->IsVisible() && group.m_Timer >= group.m_Interval) {
          group.m_Timer = 0.0f;
          PlaceDestroyer(group, destroyer);
          destroyer->SetVisible(true);
          destroyer->SetEngineSound(group.m_ArrivalLife, 0.0f, 0.0f);
          destroyer->SetDirection(group.m_Direction);
          destroyer->m_Speed = group.m_Speed;
          destroyer->m_Armed = 1;
          g_Enemies.push_back(destroyer);
          PostAppearance("destr", destroyer->GetPosition());
        }
        if (m_WaveTimer >= wave.m_Duration) destroyer->m_Leave = 1;
      }
      // This flag is set on every destroyer of the wave, done or not, in each update in which none
      // of the wave's fighters is live.
      if (fightersGone) destroyer->m_FightersGone = true;
      (void)destroyer->Update(dt);
    }
  }
  return live;
}

HRESULT CHArcadeMission::Update(float dt) {
  if (m_NoUpdate) return S_OK;
  // Each step is capped at 0.1 s. While control is disabled the step is 0, so the start delay, the
  // timers and the enemies all stand still but are still updated.
  dt = g_ControlEnabled ? std::min(dt, 0.1f) : 0.0f;
  if (m_StartDelay < kStartDelay) {
    m_StartDelay += dt;
    return S_OK;
  }
  if (!m_ReadyPosted) {
    g_CommandManager->Post("game_interface", "message", "0", 0);
    m_ReadyPosted = true;
  }

  // With no waves, the level is marked complete on the first update after the delay, and message
  // "1" is posted once.
  if (m_Waves.empty()) {
    // Nothing to fight: the level is won at once.
    (void)m_Bonuses.Update(dt);
    if (!m_Complete) {
      m_Complete = true;
      g_CommandManager->Post("game_interface", "message", "1", 0);
    }
  } else {
    // The wave advances before the reference is taken, so a new wave starts releasing ships in the
    // same update.
    WaveAdvance(dt);
    CHMissionWave& wave = m_Waves[static_cast<size_t>(m_WaveIndex)];
    int32_t live = UpdateFighterGroups(wave, dt);
    const bool fightersGone = live == 0;
    live += UpdateDestroyerGroups(wave, dt, fightersGone);
    (void)m_Bonuses.Update(dt);
    // The stored count is overwritten with this update's count, which the next WaveAdvance reads.
    wave.m_LiveCount = live;
    // Completion needs the last wave with nothing live, and m_Complete makes the post happen only
    // once.
    if (!m_Complete && static_cast<size_t>(m_WaveIndex) + 1 == m_Waves.size() && live == 0) {
      m_Complete = true;
      g_CommandManager->Post("game_interface", "message", "1", 0);
    }
  }

  // The mailbox is read after the update, so "no_update" takes effect from the next call.
  if (const CHCommandList* mail = g_CommandManager->GetMailbox("mission"))
    for (const CHCommand& c : *mail)
      if (c.command == "no_update") m_NoUpdate = true;
  return S_OK;
}
