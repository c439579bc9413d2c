// The twenty shipped missions, each flown headless against a scripted ship
// whose guns hit every enemy in sight: every wave is released and cleared,
// and every mission ends with its level-complete notice.
#include <gtest/gtest.h>

#include "Halvo/core/HCommandManager.h"
#include "platform/HRandom.h"
#include "unit/game/mission/MissionTestSupport.h"

namespace {

class CampaignTest : public missiontest::Fixture, public ::testing::WithParamInterface<int> {};

TEST_P(CampaignTest, TheMissionIsWon) {
  const int level = GetParam();
  HSrand(static_cast<uint32_t>(1000 + level));
  auto mission = LoadMission(level);
  ASSERT_FALSE(mission->m_Waves.empty());
  int ships = 0, destroyers = 0;
  for (const CHMissionWave& w : mission->m_Waves) {
    ships += w.m_LiveCount;
    for (const CHEnemyGroup& g : w.m_DestroyerGroups) destroyers += static_cast<int>(g.m_Enemies.size());
  }
  EXPECT_FALSE(m_Log.Contains("mission:")) << "the shipped mission loads without a fault";

  int shots = 0, completes = 0, readies = 0;
  float clock = 0.0f;
  for (int frame = 0; frame < 20000 && completes == 0; ++frame) {
    // The ship opens fire half a second into every enemy's flight.
    if (frame % 5 == 0) ShootEverything(&shots);
    ASSERT_EQ(mission->Update(0.1f), S_OK);
    clock += 0.1f;
    for (const CHCommand& c : Mail("game_interface", "message")) {
      if (c.argument == "1") ++completes;
      if (c.argument == "0") ++readies;
    }
    EndFrame();
  }
  EXPECT_EQ(completes, 1) << "mission " << level + 1 << " after " << clock << " s";
  EXPECT_EQ(readies, static_cast<int>(mission->m_Waves.size()));
  EXPECT_EQ(static_cast<int>(g_Enemies.size()), ships) << "every ship was released";
  EXPECT_EQ(g_LevelStats[15], destroyers) << "every destroyer was shot down";
}

INSTANTIATE_TEST_SUITE_P(Missions, CampaignTest, ::testing::Range(0, 20));

}  // namespace
