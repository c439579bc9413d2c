// Bonuses: the drop gates and the weighted choice, carriers that can be
// collected only after their first second and the cool-down, that expire
// after fifteen, the heads-up markers, the pick-up posts of every type and
// the two time effects.
#include <gtest/gtest.h>

#include <deque>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/render/HGraphics.h"
#include "platform/HRandom.h"
#include "unit/game/mission/MissionTestSupport.h"

namespace {

// Fixture holding a loaded CHBonuses whose drop chance is 1, so only a case that lowers it can
// fail the chance roll.
class BonusesTest : public missiontest::Fixture {
 protected:
  void SetUp() override {
    missiontest::Fixture::SetUp();
    ASSERT_EQ(m_Bonuses.Load(), S_OK);
    m_Bonuses.SetChance(1.0f);
    g_GameSpeed = 1.0f;
  }
  // Both globals are changed by the pause and time-effect tests and must not leak into later
  // tests.
  void TearDown() override {
    g_GameSpeed = 1.0f;
    g_GamePaused = 0;
    missiontest::Fixture::TearDown();
  }
  // The random generator returns these values, then 0; counts its draws.
  void Script(std::deque<int> values) {
    m_Script = std::move(values);
    m_Draws = 0;
    HSetRandomSource([this] {
      ++m_Draws;
      if (m_Script.empty()) return 0;
      const int v = m_Script.front();
      m_Script.pop_front();
      return v;
    });
  }
  // Scales a fraction to the 0..32767 range of the scripted values: Draw(0.6f) gives 19660.
  static int Draw(float fraction) { return static_cast<int>(fraction * 32767.0f); }
  void Request(const D3DXVECTOR3& p) {
    // std::to_string writes six decimals, e.g. "-40.000000,0.000000,0.000000".
    m_Commands.Post("bonus", "new", std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z), 0);
  }
  void Frame(float dt = 0.1f) {
    // Both g_FrameDelta and the dt argument carry the step, so the two agree.
    g_FrameDelta = dt;
    ASSERT_EQ(m_Bonuses.Update(dt), S_OK);
    EndFrame();
  }
  // A carrier of the type at p, old enough to collect, with the cool-down over.
  void Place(int32_t type, const D3DXVECTOR3& p) {
    // The third argument is how many of the type may be taken: the weighted-choice test exhausts
    // entries of 2 and 3 through m_Taken.
    m_Bonuses.AddTableEntry(type, 1.0f, 5);
    // The first zero passes the chance roll and the second picks the table's first interval.
    Script({0, 0});
    Request(p);
    Frame();
    // The real generator is back in place after the drop.
    HSetRandomSource(nullptr);
    ASSERT_FALSE(m_Bonuses.m_Carriers.empty());
  }
  void ShootAt(const D3DXVECTOR3& p, const std::string& tag) {
    D3DXVECTOR3 dir;
    D3DXVec3Normalize(&dir, &p);
    const D3DXVECTOR3 head = p - dir * 8.0f;
    m_Commands.AddPlayerShot(head, dir, 3.0f, 20.0f, 0, head - dir * 4.0f, "laser", tag, 0);
  }

  CHBonuses m_Bonuses;
  std::deque<int> m_Script;
  int m_Draws = 0;
};

// 40 units ahead of the ship, squared distance 1600, well past the 400 drop limit.
const D3DXVECTOR3 kAhead(-40.0f, 0.0f, 0.0f);

TEST_F(BonusesTest, ADropNeedsChanceDistanceAndTheViewSector) {
  m_Bonuses.AddTableEntry(HBONUS_LASER1, 1.0f, 9);
  const struct {
    D3DXVECTOR3 at;
    float chance;
    bool drops;
  } cases[] = {
      {{10.0f, 10.0f, 10.0f}, 1.0f, false},    // 300 squared: too near the ship
      {{-20.0f, 0.0f, 0.0f}, 1.0f, true},      // exactly 400 squared
      {{-50.0f, 0.0f, -100.0f}, 1.0f, false},  // below the view sector
      {{-60.0f, 20.0f, 5.0f}, 0.5f, false},    // the chance roll fails
  };
  for (const auto& c : cases) {
    m_Bonuses.m_Carriers.clear();
    m_Bonuses.SetChance(c.chance);
    // The first value is the chance roll, the second the weighted choice.
    Script({Draw(0.6f), 0});
    Request(c.at);
    Frame();
    EXPECT_EQ(m_Bonuses.m_Carriers.size(), c.drops ? 1u : 0u) << c.at.x << "," << c.at.y << "," << c.at.z;
  }
}

// The table covers [0, 0.3) for ROCKET1 and [0.3, 0.7) for LASER1; a draw at or above 0.7 falls in
// no interval and is drawn again.
TEST_F(BonusesTest, TheWeightedChoiceWalksTheTableAndRetriesItsGaps) {
  m_Bonuses.AddTableEntry(HBONUS_ROCKET1, 0.3f, 2);
  m_Bonuses.AddTableEntry(HBONUS_LASER1, 0.4f, 3);
  // Chance roll, then 0.8 (the gap above 0.7: a miss), then 0.5 (Laser1).
  Script({0, Draw(0.8f), Draw(0.5f)});
  Request(kAhead);
  Frame();
  ASSERT_EQ(m_Bonuses.m_Carriers.size(), 1u);
  EXPECT_EQ(m_Bonuses.m_Carriers[0].type, HBONUS_LASER1);
  EXPECT_EQ(m_Draws, 3);

  // An exhausted entry's interval is a miss; a table spent in full gives up at once.
  m_Bonuses.m_Taken = {2, 0};
  Script({0, Draw(0.1f), Draw(0.4f)});
  Request(kAhead);
  Frame();
  ASSERT_EQ(m_Bonuses.m_Carriers.size(), 2u);
  EXPECT_EQ(m_Bonuses.m_Carriers[1].type, HBONUS_LASER1);
  m_Bonuses.m_Taken = {2, 3};
  Script({0});
  Request(kAhead);
  Frame();
  EXPECT_EQ(m_Bonuses.m_Carriers.size(), 2u);
  // The two draws are the chance roll and a single choice draw.
  EXPECT_EQ(m_Draws, 2) << "one attempt";

  // Twenty misses and nothing drops.
  m_Bonuses.m_Taken = {0, 0};
  // The chance roll plus twenty choice draws, each 0.9 and past the total weight 0.7.
  Script(std::deque<int>(21, Draw(0.9f)));
  Request(kAhead);
  Frame();
  EXPECT_EQ(m_Bonuses.m_Carriers.size(), 2u);
  EXPECT_EQ(m_Draws, 21);
}

TEST_F(BonusesTest, AnUpgradeAtItsTopLevelIsNotDropped) {
  const struct {
    int32_t type;
    int word, value;
  } cases[] = {{HBONUS_LASER1, 8, 4}, {HBONUS_PLASMA, 10, 4}, {HBONUS_FORCEUP, 2, 2}};
  for (const auto& c : cases) {
    // A fresh CHBonuses per case keeps the tables apart; m_Draws still counts from the fixture's
    // Script.
    CHBonuses bonuses;
    ASSERT_EQ(bonuses.Load(), S_OK);
    bonuses.SetChance(1.0f);
    bonuses.AddTableEntry(c.type, 0.5f, 9);
    bonuses.AddTableEntry(HBONUS_LIFEUP, 0.5f, 9);
    for (int32_t& w : g_WeaponState) w = 0;
    // Each case sets the one weapon word the test treats as that upgrade's top level; the draw of
    // 0 picks the upgrade, and although LIFEUP holds the other half no second choice is drawn.
    g_WeaponState[c.word] = c.value;
    Script({0, 0});
    Request(kAhead);
    ASSERT_EQ(bonuses.Update(0.1f), S_OK);
    EndFrame();
    EXPECT_TRUE(bonuses.m_Carriers.empty()) << c.type;
    EXPECT_EQ(m_Draws, 2) << "no second choice";
  }
}

TEST_F(BonusesTest, CarriersAreCollectedAfterOneSecondAndTheCoolDown) {
  Place(HBONUS_LIFEUP, kAhead);
  // The level's first two seconds: shots pass through.
  for (int i = 0; i < 15; ++i) {
    ShootAt(kAhead, "1");
    Frame();
  }
  EXPECT_EQ(m_Bonuses.m_Carriers.size(), 1u);
  EXPECT_TRUE(Mail("fighter_hit0").empty());
  for (int i = 0; i < 6; ++i) Frame();
  ShootAt(kAhead, "7");
  // Updated without Frame so this frame's posts are still readable through Mail before EndFrame
  // runs.
  g_FrameDelta = 0.1f;
  ASSERT_EQ(m_Bonuses.Update(0.1f), S_OK);
  EXPECT_TRUE(m_Bonuses.m_Carriers.empty());
  ASSERT_EQ(Mail("fighter_hit0", "7").size(), 1u);
  // The hit reply is posted to live one extra frame.
  EXPECT_EQ(Mail("fighter_hit0", "7")[0].frames, 1);
  EXPECT_EQ(Mail("game_interface", "score")[0].argument, "5");
  ASSERT_EQ(Mail("f_exp", "pos").size(), 1u);
  EXPECT_EQ(enemytest::Numbers(Mail("f_exp", "pos")[0].argument)[0], 1.0f);
  EXPECT_EQ(Mail("bonus_active", "lifeup").size(), 1u);
  EXPECT_EQ(g_LevelStats[16], 1);
  EXPECT_EQ(m_Bonuses.m_Taken.back(), 1);
  EXPECT_EQ(m_Bonuses.m_Effects.size(), 1u);
  EndFrame();

  // A young carrier is not collected; after a hit the next needs two seconds.
  Script({0, 0});
  Request(kAhead);
  Frame();
  ShootAt(kAhead, "8");
  Frame();
  EXPECT_EQ(m_Bonuses.m_Carriers.size(), 1u);
  for (int i = 0; i < 12; ++i) Frame();
  ShootAt(kAhead, "9");
  Frame();
  EXPECT_EQ(m_Bonuses.m_Carriers.size(), 1u) << "the cool-down of the last hit still runs";
  for (int i = 0; i < 10; ++i) Frame();
  ShootAt(kAhead, "10");
  Frame();
  EXPECT_TRUE(m_Bonuses.m_Carriers.empty());
}

TEST_F(BonusesTest, CarriersExpireAfterFifteenSecondsInAWarpFlash) {
  Place(HBONUS_ROCKET1, kAhead);
  g_GamePaused = 1;
  // 200 paused frames are 20 s of wall steps, more than the fifteen-second life.
  for (int i = 0; i < 200; ++i) Frame();
  EXPECT_EQ(m_Bonuses.m_Carriers.size(), 1u) << "its age stands still in a paused game";
  g_GamePaused = 0;
  int frames = 1;
  for (; frames < 200 && !m_Bonuses.m_Carriers.empty(); ++frames) {
    g_FrameDelta = 0.1f;
    ASSERT_EQ(m_Bonuses.Update(0.1f), S_OK);
    // The loop leaves before EndFrame on the removal frame, so the removal's posts can be read
    // below.
    if (m_Bonuses.m_Carriers.empty()) break;
    EndFrame();
  }
  // About 150 frames of 0.1 s; the tolerance allows for the frame counted at start.
  EXPECT_NEAR(static_cast<float>(frames) * 0.1f, 15.0f, 0.25f);
  // Expiry posts a visual effect for one extra frame and no explosion request.
  ASSERT_EQ(Mail("set_vfx", "fighter").size(), 1u);
  EXPECT_EQ(Mail("set_vfx", "fighter")[0].frames, 1);
  EXPECT_TRUE(Mail("f_exp").empty());
}

TEST_F(BonusesTest, MarkersOnTheScreenAtItsEdgeOrNone) {
  const struct {
    D3DXVECTOR3 at;
    const char* command;
    const char* flag;
  } cases[] = {
      {{-60.0f, 0.0f, 2.0f}, "target_fighter3", nullptr},
      {{60.0f, 0.0f, 2.0f}, "b_i", "0"},    // behind the camera
      {{-20.0f, 80.0f, 2.0f}, "b_i", "1"},  // in front, off the screen
      {{-300.0f, 0.0f, 2.0f}, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    m_Bonuses.m_Carriers.clear();
    Place(HBONUS_LASER2, c.at);
    // A zero step draws the marker without ageing the carrier.
    ASSERT_EQ(m_Bonuses.Update(0.0f), S_OK);
    const size_t frames = Mail("game_interface", "target_fighter3").size();
    const std::vector<CHCommand> edges = Mail("game_interface", "b_i");
    if (!c.command) {
      EXPECT_EQ(frames + edges.size(), 0u);
    } else if (std::string(c.command) == "b_i") {
      ASSERT_EQ(edges.size(), 1u);
      // The last number of the "b_i" argument is the in-front flag: 0 behind the camera, 1 in
      // front.
      EXPECT_EQ(enemytest::Numbers(edges[0].argument).back(), std::atof(c.flag));
      EXPECT_EQ(frames, 0u);
    } else {
      EXPECT_EQ(frames, 1u);
      EXPECT_TRUE(edges.empty());
    }
    EndFrame();
  }
}

TEST_F(BonusesTest, EveryTypePostsItsPickUp) {
  const struct {
    int32_t type;
    // Each tuple is mailbox, command, argument and the extra frames the post lives.
    std::vector<std::tuple<const char*, const char*, const char*, int>> posts;
  } cases[] = {
      {HBONUS_TIMEDOWN, {{"game_interface", "small_message", "time_dec", 0}}},
      {HBONUS_TIMEUP, {{"game_interface", "small_message", "4", 0}}},
      {HBONUS_REPAIR, {{"bonus_active", "repair", "", 1}}},
      {HBONUS_FIELD1, {{"bonus_active", "field", "0", 1}}},
      {HBONUS_FIELD3, {{"bonus_active", "field", "2", 1}}},
      {HBONUS_LASER1, {{"weapon_upgrade", "laser1", "", 1}, {"game_interface", "small_message", "laser_upgr", 0}}},
      {HBONUS_LASER2, {{"weapon_upgrade", "laser2", "", 1}, {"game_interface", "small_message", "beam_upgr", 0}}},
      {HBONUS_ROCKET2, {{"weapon_upgrade", "rocket2", "", 1}, {"game_interface", "small_message", "rocket2_upgr", 0}}},
      {HBONUS_RATE, {{"weapon_upgrade", "rate", "", 1}}},
      {HBONUS_LIFEUP,
       {{"bonus_active", "lifeup", "", 1},
        {"game_interface", "enemy_hit", "-20", 0},
        {"game_interface", "small_message", "life_up", 0}}},
      {HBONUS_LIFEDOWN, {{"bonus_active", "lifedown", "", 1}, {"game_interface", "enemy_hit", "20", 0}}},
      {HBONUS_TARGETING, {{"weapon_upgrade", "targeting", "", 1}}},
      {HBONUS_FORCEUP, {{"bonus_active", "forceup", "", 1}, {"game_interface", "small_message", "shield_upgr", 0}}},
      {HBONUS_LIGHTNING,
       {{"weapon_upgrade", "lightning", "", 1}, {"game_interface", "small_message", "lightning_upgr", 0}}},
      {HBONUS_ROCKET2UP,
       {{"weapon_upgrade", "rocket2up", "", 1}, {"game_interface", "small_message", "rocket2_ammo", 0}}},
  };
  for (const auto& c : cases) {
    CHBonuses::PostPickUp(c.type);
    size_t total = 0;
    // The total over the three mailboxes must equal the listed posts, so any extra post fails the
    // case.
    for (const char* box : {"game_interface", "bonus_active", "weapon_upgrade"}) total += Mail(box).size();
    EXPECT_EQ(total, c.posts.size()) << c.type;
    for (const auto& [box, command, argument, frames] : c.posts) {
      const std::vector<CHCommand> got = Mail(box, command);
      ASSERT_EQ(got.size(), 1u) << c.type << " " << command;
      EXPECT_EQ(got[0].argument, argument);
      EXPECT_EQ(got[0].frames, frames);
    }
    // Clears the posts so the next type starts from empty mailboxes.
    Settle();
  }
}

TEST_F(BonusesTest, TimeEffectsRampTheGameSpeedForTenSeconds) {
  // An effect with 10 s left, placed directly instead of through a pick-up.
  m_Bonuses.m_Effects.push_back({10.0f, HBONUS_TIMEUP});
  std::vector<float> speed, blur;
  for (int i = 0; i < 110; ++i) {
    g_FrameDelta = 0.1f;
    ASSERT_EQ(m_Bonuses.Update(0.1f), S_OK);
    speed.push_back(g_GameSpeed);
    blur.push_back(g_Settings.MotionBlur);
  }
  // The speed ramps from 1 toward 2 (1.07 after the first 0.1 s), holds 2 by frame 20 with full
  // blur, and ramps back to 1 once the 10 s end.
  EXPECT_NEAR(speed[0], 1.07f, 0.01f);
  EXPECT_FLOAT_EQ(speed[20], 2.0f);
  EXPECT_FLOAT_EQ(blur[50], 1.0f);
  EXPECT_LT(speed[95], 1.5f);
  EXPECT_FLOAT_EQ(speed.back(), 1.0f);
  EXPECT_FLOAT_EQ(blur.back(), 0.0f);
  EXPECT_TRUE(m_Bonuses.m_Effects.empty());

  m_Bonuses.m_Effects.push_back({10.0f, HBONUS_TIMEDOWN});
  g_Settings.MotionBlur = 0.25f;
  for (int i = 0; i < 50; ++i) Frame();
  // Slow motion settles at half speed after 50 frames.
  EXPECT_FLOAT_EQ(g_GameSpeed, 0.5f);
  EXPECT_FLOAT_EQ(g_Settings.MotionBlur, 0.25f) << "slow motion leaves the blur alone";
  // Paused: the effect's clock stands still and the speed is not written.
  g_GamePaused = 1;
  g_GameSpeed = 0.0f;
  for (int i = 0; i < 100; ++i) Frame();
  EXPECT_FLOAT_EQ(g_GameSpeed, 0.0f);
  // 10 − 50 × 0.1 = 5 s, unchanged by the 100 paused frames.
  EXPECT_NEAR(m_Bonuses.m_Effects[0].timeLeft, 5.0f, 0.01f);
  g_GamePaused = 0;
  // Six more seconds pass the remaining five, so the effect ends and the speed returns to 1.
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_FLOAT_EQ(g_GameSpeed, 1.0f);
  EXPECT_TRUE(m_Bonuses.m_Effects.empty());
}

}  // namespace
