// The mission's frame: the clamped clock, the start delay, releases by
// interval, the wave flow with its notices, the leave flag, random types,
// and the end of the mission on "no_update".
#include <gtest/gtest.h>

#include <set>

#include "Halvo/core/HCommandManager.h"
#include "platform/HRandom.h"
#include "unit/game/mission/MissionTestSupport.h"

namespace {

class MissionFlowTest : public missiontest::Fixture {
 protected:
  // A wave of fighter groups: per group its interval and ship types.
  static std::string Wave(float time, const std::vector<std::pair<float, std::vector<int>>>& groups) {
    std::string t =
        "time: " + std::to_string(time) + "\nn: 1\nu: 0 0\nfighter_groups: " + std::to_string(groups.size()) + "\n";
    for (const auto& [interval, types] : groups) {
      t += "spline: run_0_l.spl\ninterval: " + std::to_string(interval) +
           "\nspeed: 20\narrival: 1\nships: " + std::to_string(types.size()) + "\n";
      for (int type : types) t += "type: " + std::to_string(type) + "\n";
    }
    return t + "destroyer_groups: 0\n";
  }
  static std::string Mission(const std::vector<std::string>& waves) {
    std::string t = "chance: 0\nbonuses: 0\nwaves: " + std::to_string(waves.size()) + "\n";
    for (const std::string& w : waves) t += w;
    return t;
  }
  int Visible(const CHEnemyGroup& group) const {
    int n = 0;
    for (const auto& e : group.m_Enemies) n += e->IsVisible() ? 1 : 0;
    return n;
  }
  // "message" arguments posted in the frame just run.
  std::string Messages() const {
    std::string out;
    for (const CHCommand& c : Mail("game_interface", "message")) out += c.argument;
    return out;
  }
};

TEST_F(MissionFlowTest, TheClockIsClampedAndStandsStillWithoutControl) {
  WriteMission(Mission({Wave(100, {{2.5f, {0, 0, 0}}})}));
  auto mission = LoadMission();
  g_ControlEnabled = 0;
  for (int i = 0; i < 10; ++i) Frame(*mission, 0.5f);
  EXPECT_FLOAT_EQ(mission->m_StartDelay, 0.0f);
  g_ControlEnabled = 1;
  Frame(*mission, 0.5f);
  EXPECT_FLOAT_EQ(mission->m_StartDelay, 0.1f);
}

TEST_F(MissionFlowTest, StartDelayThenReleasesByInterval) {
  constexpr float kDt = 0.0625f;  // exact in binary: 32 frames are 2 s, 40 are 2.5 s
  WriteMission(Mission({Wave(100, {{2.5f, {0, 0, 0}}, {0.0f, {1, 1}}})}));
  auto mission = LoadMission();
  const CHMissionWave& wave = mission->m_Waves[0];
  for (int i = 0; i < 32; ++i) {
    g_FrameDelta = kDt;
    ASSERT_EQ(mission->Update(kDt), S_OK);
    EXPECT_EQ(Messages(), "") << "frame " << i;
    EndFrame();
  }
  // The first frame after the delay: the get-ready notice; a group with
  // interval 0 releases all its fighters at once.
  ASSERT_EQ(mission->Update(kDt), S_OK);
  EXPECT_EQ(Messages(), "0");
  EXPECT_EQ(Visible(wave.m_FighterGroups[1]), 2);
  EXPECT_EQ(Mail("set_vfx", "fighter").size(), 2u);
  EXPECT_EQ(Mail("set_vfx", "fighter")[0].frames, 5);
  EXPECT_EQ(Visible(wave.m_FighterGroups[0]), 0);
  EndFrame();
  int firstRelease = -1, secondRelease = -1;
  for (int frame = 2; frame <= 90; ++frame) {
    Frame(*mission, kDt);
    const int n = Visible(wave.m_FighterGroups[0]);
    if (n == 1 && firstRelease < 0) firstRelease = frame;
    if (n == 2 && secondRelease < 0) secondRelease = frame;
  }
  EXPECT_EQ(firstRelease, 40) << "2.5 s after the wave became current";
  EXPECT_EQ(secondRelease, 80);
  EXPECT_EQ(g_Enemies.size(), 4u);
}

TEST_F(MissionFlowTest, WavesAdvanceAfterTheirLastEnemyIsDone) {
  WriteMission(Mission({Wave(100, {{0.0f, {0, 0}}}), Wave(0, {{0.0f, {1}}})}));
  auto mission = LoadMission();
  for (int i = 0; i < 20; ++i) Frame(*mission);
  std::string notices;
  ASSERT_EQ(mission->Update(0.1f), S_OK);
  notices += Messages();
  EndFrame();
  ASSERT_EQ(mission->m_WaveIndex, 0);
  for (auto& e : mission->m_Waves[0].m_FighterGroups[0].m_Enemies) {
    e->m_Done = 1;
    e->SetVisible(false);
  }
  // The frame that counts the wave empty, then the frame that moves on.
  ASSERT_EQ(mission->Update(0.1f), S_OK);
  notices += Messages();
  EndFrame();
  EXPECT_EQ(mission->m_WaveIndex, 0);
  EXPECT_EQ(mission->m_Waves[0].m_LiveCount, 0);
  ASSERT_EQ(mission->Update(0.1f), S_OK);
  notices += Messages();
  EndFrame();
  EXPECT_EQ(mission->m_WaveIndex, 1);
  // The last wave's time is 0: its fighter leaves from its release on.
  CHEnemy* last = mission->m_Waves[1].m_FighterGroups[0].m_Enemies[0].get();
  EXPECT_TRUE(last->m_Leave);
  EXPECT_FALSE(mission->m_Complete);

  // It flies off and warps out; the level is won exactly once.
  for (int i = 0; i < 600 && !last->m_Done; ++i) {
    ASSERT_EQ(mission->Update(0.1f), S_OK);
    notices += Messages();
    EndFrame();
  }
  ASSERT_TRUE(last->m_Done);
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(mission->Update(0.1f), S_OK);
    notices += Messages();
    EndFrame();
  }
  EXPECT_EQ(notices, "001");
  EXPECT_EQ(mission->m_WaveIndex, 1) << "the last wave never advances";

  // "no_update" read at the end of a frame silences the mission from the next frame.
  m_Commands.Post("mission", "no_update", "", 0);
  Frame(*mission);
  EXPECT_TRUE(mission->m_NoUpdate);
  const float timer = mission->m_WaveTimer;
  Frame(*mission);
  EXPECT_FLOAT_EQ(mission->m_WaveTimer, timer);
}

TEST_F(MissionFlowTest, NegativeTypesDrawRandomTypes) {
  WriteMission(Mission({Wave(100, {{1.0f, {-1, -1, -1, -3, -3, -3, -3, -3, -3, -3, -3}}})}));
  HSrand(3);
  auto mission = LoadMission();
  std::set<int> drawn;
  const auto& enemies = mission->m_Waves[0].m_FighterGroups[0].m_Enemies;
  ASSERT_EQ(enemies.size(), 11u);
  for (size_t i = 0; i < enemies.size(); ++i) {
    const int type = static_cast<CHFighter*>(enemies[i].get())->m_TypeIndex;
    if (i < 3)
      EXPECT_EQ(type, 0);
    else
      drawn.insert(type);
  }
  EXPECT_EQ(drawn, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(mission->m_ReserveFighters.size(), 10u);
  for (const auto& f : mission->m_ReserveFighters) EXPECT_TRUE(f->m_Reserve);
}

// The mission owns its enemies: they leave the registry with it.
TEST_F(MissionFlowTest, TeardownFreesEveryEnemy) {
  WriteMission(Mission({Wave(100, {{0.0f, {0, 1}}})}));
  const size_t before = g_EnemyRegistry.Count();
  auto mission = LoadMission();
  EXPECT_EQ(g_EnemyRegistry.Count(), before + 12);
  for (int i = 0; i < 25; ++i) Frame(*mission);
  EXPECT_EQ(g_Enemies.size(), 2u);
  mission.reset();
  EXPECT_EQ(g_EnemyRegistry.Count(), before);
  EXPECT_TRUE(g_Enemies.empty());
}

}  // namespace
