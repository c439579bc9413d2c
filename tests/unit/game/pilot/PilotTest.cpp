// Every mission of the campaign is won by the scripted pilot on the real game
// frame: the level is built from the shipped data and the save file a
// campaign player would bring, the pilot plays it with a joystick and the
// keys a player has, and the mission's end takes the game to the results
// screen with the next level reached. Set PILOT_TRACE to follow the pilot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/enemies/HEnemy.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/mission/HArcadeMission.h"
#include "game/shell/HGameInterface.h"
#include "game/shell/HGameState.h"
#include "game/shell/HSaveFiles.h"
#include "game/ship/HWeaponState.h"
#include "unit/game/pilot/MissionPilot.h"
#include "unit/game/shell/GameHarness.h"

namespace {

using shelltest::GameHarness;
using shelltest::HarnessOptions;

// A small screen and no full-screen passes: the null device's pixel work
// scales with the screen, and the pilot needs none of it.
HarnessOptions SmallScreen() {
  HarnessOptions options;
  options.logo = false;
  options.settings = "ScreenWidth 320\nScreenHeight 240\nSoundVolume 0\nBloom 0\nUseMotionBlur 0\nJoystick 1\n";
  return options;
}

// A coarse frame step keeps a whole mission cheap; the pilot leads its
// targets by the step and the hit tests cover the whole stretch a shot flew.
constexpr double kStep = 1.0 / 10.0;
// The longest a mission may take, in seconds of game time.
constexpr double kMissionLimit = 900.0;

// What one bonus adds to the weapon words when the player picks it up.
void PickUp(const std::string& name, int32_t* w) {
  auto add = [&](int word, int step, int cap) { w[word] = std::min(w[word] + step, cap); };
  if (name == "Laser1") add(HWS_LASER_COUNT, 1, HMAX_GUN_COUNT);
  if (name == "Laser2") add(HWS_BEAM_COUNT, 1, HMAX_GUN_COUNT);
  if (name == "Plasma") add(HWS_PLASMA_COUNT, 1, HMAX_GUN_COUNT);
  if (name == "Lightning") add(HWS_LIGHTNING_COUNT, 1, HMAX_GUN_COUNT);
  if (name == "Rocket1") add(HWS_ROCKET_COUNT, 1, HMAX_GUN_COUNT);
  if (name == "Rocket2") add(HWS_ROCKET2_COUNT, 1, HMAX_GUN_COUNT);
  if (name == "Rocket1Up") add(HWS_ROCKET_AMMO, 5, HMAX_AMMO);
  if (name == "Rocket2Up") add(HWS_ROCKET2_AMMO, 10, HMAX_AMMO);
  if (name == "ForceUp") {
    int32_t& kind = w[HWS_SHIELD_KIND];
    if (kind < HMAX_SHIELD_KIND && ++w[HWS_SHIELD_LEVEL0 + kind] >= HMAX_SHIELD_LEVEL) {
      w[HWS_SHIELD_LEVEL0 + kind] = HMAX_SHIELD_LEVEL;
      ++kind;
      w[HWS_SHIELD_LEVEL0 + kind] = 1;
    }
  }
}

std::unique_ptr<CHArcadeMission> ReadMission(int level) {
  auto mission = std::make_unique<CHArcadeMission>(level);
  mission->ParseMission("mission" + std::to_string(level + 1) + ".txt");
  return mission;
}

int ShipCount(const CHArcadeMission& mission) {
  size_t ships = 0;
  for (const CHMissionWave& wave : mission.m_Waves) {
    for (const CHEnemyGroup& group : wave.m_FighterGroups) ships += group.m_Types.size();
    for (const CHEnemyGroup& group : wave.m_DestroyerGroups) ships += group.m_Types.size();
  }
  return static_cast<int>(ships);
}

// The save file a campaign player brings into mission `level`: the weapons
// of a new game plus what every earlier mission drops on average (its
// bonus chance x its ships x the bonus's weight, rounded, at most the bonus
// line's limit), read from the shipped mission files.
void WriteCampaignSave(int level) {
  SetDefaultWeaponState();
  int32_t words[HWEAPON_STATE_WORDS];
  std::copy(g_WeaponState, g_WeaponState + HWEAPON_STATE_WORDS, words);
  for (int earlier = 0; earlier < level; ++earlier) {
    const auto mission = ReadMission(earlier);
    const float ships = static_cast<float>(ShipCount(*mission));
    for (const auto& [name, setting] : mission->m_BonusTable.Ordered()) {
      const long count = std::min(std::lround(mission->m_BonusChance * ships * setting.m_Weight),
                                  static_cast<long>(setting.m_Limit));
      for (long i = 0; i < count; ++i) PickUp(name, words);
    }
  }
  ASSERT_EQ(WriteSaveFile(level + 1, words), S_OK);
}

// The fighters and destroyers destroyed so far.
int DestroyedShips() {
  int n = 0;
  for (const CHEnemy* enemy : g_Enemies) n += enemy && enemy->m_Destroyed && enemy->Kind() != HENEMY_BONUS ? 1 : 0;
  return n;
}

class PilotTest : public ::testing::TestWithParam<int> {};

// The pilot wins the mission and destroys at least half of its ships on
// the way: waiting for the waves to leave is no win.
TEST_P(PilotTest, PilotWinsTheMission) {
  const int level = GetParam();
  GameHarness h(SmallScreen());
  // The pilot steers with a joystick.
  h.Input().m_JoystickAttached = true;
  ASSERT_EQ(h.Start(), S_OK);
  CHGameInterface* m = h.Manager();
  ASSERT_TRUE(h.FinishIntro());
  // The ship brings what a campaign player has by this mission.
  WriteCampaignSave(level);
  g_LevelIndex = level;
  h.Post("change_interface", "loading", "0,0");
  ASSERT_TRUE(h.RunUntil([&] { return h.Game().LevelLoaded(); }, 2000, kStep));
  h.Frame(kStep);
  h.Post("change_game_mode", "start_game");
  ASSERT_TRUE(h.RunUntil([&] { return m->Playing(); }, 2000, kStep));

  pilottest::MissionPilot pilot(h.Input());
  const int ships = ShipCount(*ReadMission(level));
  int destroyed = 0;
  const bool trace = std::getenv("PILOT_TRACE") != nullptr;
  const int start = h.Frames();
  const int frames = static_cast<int>(kMissionLimit / kStep);
  const bool won = h.RunUntil(
      [&] {
        pilot.Step(static_cast<CHSpaceCamera*>(h.Game().SpaceCamera()), static_cast<float>(kStep));
        if (trace && h.Frames() % 20 == 0) pilot.Trace();
        destroyed = std::max(destroyed, DestroyedShips());
        return g_LevelIndex == level + 1;
      },
      frames, kStep);
  std::printf("mission %d: %s after %.0f s of play, %d of %d ships destroyed, %d hits taken\n", level + 1,
              won ? "won" : "not won", static_cast<double>(h.Frames() - start) * kStep, destroyed, ships,
              g_LevelStats[12]);
  ASSERT_TRUE(won) << "mission " << level + 1;
  EXPECT_GE(2 * destroyed, ships) << "mission " << level + 1;
  EXPECT_TRUE(h.RunUntil([&] { return m->CurrentScreen() == m->Screen(CHGameInterface::kResults); }, 200, kStep));
}

INSTANTIATE_TEST_SUITE_P(Campaign, PilotTest, ::testing::Range(0, 20));

}  // namespace
