// Where a destroyer starts: its course pulled in to pass the ship, its depth
// fitted into the view sector, and the retries that keep destroyers apart.
#include <gtest/gtest.h>

#include <cmath>

#include "Halvo/scene/HSceneObject.h"
#include "platform/HRandom.h"
#include "unit/game/mission/MissionTestSupport.h"

namespace {

class SpawnPlacementTest : public missiontest::Fixture {
 protected:
  static std::string DestroyerMission(const std::string& course, int ships, float interval) {
    std::string t =
        "chance: 0\nbonuses: 0\nwaves: 1\ntime: 100\nn: 1\nu: 0 0\nfighter_groups: 0\n"
        "destroyer_groups: 1\ncourse: " +
        course + "\ninterval: " + std::to_string(interval) +
        "\nspeed: 10\narrival: 1\nships: " + std::to_string(ships) + "\n";
    for (int i = 0; i < ships; ++i) t += "type: 0\n";
    return t;
  }
};

TEST_F(SpawnPlacementTest, AFarCourseIsPulledInToPassTheShip) {
  // The course runs along +y, 300 units out on -x: it is pulled in to 125..175.
  for (int run = 0; run < 6; ++run) {
    HSrand(static_cast<uint32_t>(run + 1));
    WriteMission(DestroyerMission("-300 -200 20 0 1 0 0 0 0", 1, 0.0f));
    auto mission = LoadMission();
    for (int i = 0; i < 21; ++i) Frame(*mission);
    const CHEnemy* d = mission->m_Waves[0].m_DestroyerGroups[0].m_Enemies[0].get();
    ASSERT_TRUE(d->IsVisible());
    // Where it was released (it has flown one frame since).
    const std::vector<CHCommand> appear = Mail("set_vfx", "destr");
    ASSERT_EQ(appear.size(), 1u);
    const std::vector<float> p = enemytest::Numbers(appear[0].argument);
    ASSERT_EQ(p.size(), 6u);
    EXPECT_GE(-p[0], 125.0f);
    EXPECT_LE(-p[0], 175.0f);
    EXPECT_NEAR(p[1], -200.0f, 0.01f) << "it keeps its run to the closest approach";
  }
}

TEST_F(SpawnPlacementTest, TheDepthIsFittedIntoTheViewSector) {
  CHArcadeMission mission(kLevel);
  CHDestroyer d(0);
  ASSERT_EQ(d.Load(), S_OK);
  const D3DXVECTOR3 dir(0.0f, 1.0f, 0.0f);
  for (float height : {600.0f, -300.0f}) {
    D3DXVECTOR3 start;
    mission.SpawnPoint(&start, D3DXVECTOR3(-150.0f, -200.0f, height), dir, &d);
    // At its closest approach the hull lies within the sector's depth limits
    // and touches the one it was moved to.
    // The limits are those of the sector at the candidate spot before the
    // move; the hull is moved by exactly its excess over them.
    d.SetPosition(start + dir * 200.0f);
    D3DXVECTOR3 candidate(d.GetPosition().x, d.GetPosition().y, height), e1, e2;
    IsInsideSector(&candidate, &e1, &e2);
    const float lo = d.m_Hull->m_Bounds.m_WorldMin.z, hi = d.m_Hull->m_Bounds.m_WorldMax.z;
    if (height > 0.0f)
      EXPECT_NEAR(hi, e1.z, 0.05f);
    else
      EXPECT_NEAR(lo, e2.z, 0.05f);
  }
}

// Two destroyers released together on the same spot: the second tries 50
// times and is released at its last candidate all the same.
TEST_F(SpawnPlacementTest, PlacementGivesUpAfterFiftyTries) {
  WriteMission(DestroyerMission("-150 -200 20 0 1 0 0 0 0", 2, 0.0f));
  auto mission = LoadMission();
  for (int i = 0; i < 20; ++i) Frame(*mission);
  int draws = 0;
  HSetRandomSource([&draws] {
    ++draws;
    return 16383;
  });
  Frame(*mission);
  const auto& group = mission->m_Waves[0].m_DestroyerGroups[0].m_Enemies;
  EXPECT_TRUE(group[0]->IsVisible());
  EXPECT_TRUE(group[1]->IsVisible());
  // Four draws a try: one try for the first, fifty for the second, and the
  // engines' flicker of both.
  EXPECT_GE(draws, 4 + 50 * 4);
  EXPECT_LE(draws, 4 + 50 * 4 + 6);
}

}  // namespace
