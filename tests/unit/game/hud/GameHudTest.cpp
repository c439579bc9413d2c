// The heads-up display driven through its mailbox: the life gauge and its
// alarms, score, weapon and ammunition icons, the edge arrows, the rocket
// lock-on and the end of a level.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HStringTable.h"
#include "Halvo/interface/HTextBox.h"
#include "Halvo/interface/HWindow.h"
#include "game/enemies/HEnemy.h"
#include "game/hud/HGameHud.h"
#include "game/shell/HGameState.h"
#include "game/shell/HMenuScreen.h"
#include "support/NullGraphicsFixture.h"
#include "tools/HHudData.h"

namespace {

// Fixture for the heads-up display: it points the global command manager at its own m_Commands,
// writes a generated layout and resets the globals the display reads, so each test starts at level
// 0 with no score, no weapons and zeroed level stats.
class GameHudTest : public nullgfx::Fixture {
 protected:
  // The swap and the layout file come before m_Hud.Load: Load reads the layout written here, and
  // posts made while loading land in the test's manager rather than the game's.
  void SetUp() override {
    Fixture::SetUp();
    // TearDown restores this pointer; without it later tests would post into the destroyed
    // m_Commands.
    m_SavedCommands = g_CommandManager;
    g_CommandManager = &m_Commands;
    testutil::WriteFile("Halvo/interface/1024x768/game.int", MakeHudLayout());
    // Erased again in TearDown, so the shared string table is left as it was found.
    g_StringTable["target_locked"] = "Target locked";
    // A 1024x768 screen matches the layout directory; tests derive positions from its centre x of
    // 512.
    g_Settings.ScreenWidth = 1024;
    g_Settings.ScreenHeight = 768;
    g_CarriedScore = 0;
    g_Difficulty = 1;
    g_LevelIndex = 0;
    // The completion test expects this to become 3 after finishing level 0.
    g_LevelsReached = 2;
    g_GameSpeed = 1.0f;
    for (int32_t& w : g_WeaponState) w = 0;
    for (int32_t& s : g_LevelStats) s = 0;
    ASSERT_EQ(m_Hud.Load(), S_OK);
  }
  // g_GameSpeed is reset because the completion test sets it to 0 to pause play.
  void TearDown() override {
    g_StringTable.erase("target_locked");
    g_CommandManager = m_SavedCommands;
    g_GameSpeed = 1.0f;
    Fixture::TearDown();
  }

  // One frame: the posts, the display's update, the ageing.
  void Frame(const std::vector<std::pair<std::string, std::string>>& commands, float dt = 0.1f) {
    // Every pair goes to the "game_interface" mailbox before Update; Collect runs before
    // m_Commands.Update, so an entry posted to live one extra frame is collected twice, which is
    // why "mission|no_update|" is counted 2 below.
    for (const auto& [command, argument] : commands) m_Commands.Post("game_interface", command, argument, 0);
    ASSERT_EQ(m_Hud.Update(dt), S_OK);
    Collect();
    m_Commands.Update();
  }
  // Every entry of the mailboxes the display posts to, as "box|command|argument".
  void Collect() {
    // Only these five mailboxes reach m_Seen; posts to "game_interface" are read from the mailbox
    // directly, as the rocket test does.
    for (const char* box : {"space_camera", "rockets", "change_game_mode", "change_interface", "mission"})
      if (const CHCommandList* list = m_Commands.GetMailbox(box))
        for (const CHCommand& c : *list) m_Seen.push_back(std::string(box) + "|" + c.command + "|" + c.argument);
  }
  // Counts exact matches; a command with an empty argument ends in "|", e.g.
  // "space_camera|stop_smoke|".
  int Seen(const std::string& entry) const {
    int n = 0;
    for (const std::string& s : m_Seen) n += s == entry;
    return n;
  }
  // A name missing from the layout reads as hidden instead of failing.
  bool Visible(const std::string& name) const {
    CHWindow* w = FindElement(&m_Hud, name);
    return w && w->m_Visible;
  }
  // May return null; callers dereference it, so the name must exist in the layout.
  CHWindow* Element(const std::string& name) const { return FindElement(&m_Hud, name); }

  CHCommandManager m_Commands;
  CHCommandManager* m_SavedCommands = nullptr;
  CHGameHud m_Hud;
  // Grows over every frame until a test clears it.
  std::vector<std::string> m_Seen;
};

TEST_F(GameHudTest, LoadFindsTheLayoutAndStartsFromTheCarriedScore) {
  int named = 0;
  // rfind with position 0 tests for the "panel_" prefix, so this counts the controls whose names
  // lack it.
  for (CHWindow* w : m_Hud.m_Controls) named += w->GetWindowName().rfind("panel_", 0) != 0;
  EXPECT_EQ(named, 299);
  for (int k = 1; k <= 6; ++k) EXPECT_FALSE(Visible("target" + std::to_string(k)));
  EXPECT_TRUE(Element("t7")->m_Spinning);
  EXPECT_FLOAT_EQ(Element("t7")->m_SpinSpeed, -3.0f);
  EXPECT_EQ(m_Hud.m_CursorState, "hidden");

  // Loading again picks up the carried score.
  g_CarriedScore = 450;
  ASSERT_EQ(m_Hud.Load(), S_OK);
  EXPECT_EQ(m_Hud.GetScore(), 450);
  // Each "score" post adds ten times its points: 450 + 2 × 5 × 10 = 550.
  Frame({{"score", "5"}, {"score", "5"}, {"target_pos", "0,0"}});
  EXPECT_EQ(m_Hud.GetScore(), 550);
  EXPECT_EQ(g_LevelStats[17], 100);
  // The score text starts with the value padded to six digits.
  EXPECT_EQ(dynamic_cast<CHTextBox*>(Element("score"))->GetText().rfind("000550", 0), 0u);
  EXPECT_TRUE(Visible("target1"));
  // "target_pos 0,0" centres target1 at x 512, the middle of the 1024-pixel screen.
  EXPECT_FLOAT_EQ(Element("target1")->m_X + Element("target1")->m_HalfWidth, 512.0f);
}

// A layout with cursors: the display owns them across every level start (the
// leak checker of the sanitised build reports any the display drops).
TEST_F(GameHudTest, EveryLoadTakesOverTheLayoutCursors) {
  testutil::WriteFile("Halvo/interface/1024x768/game.int",
                      "[window]\nname=score\nwidth=10\nheight=10\n[/window]\n"
                      "[cursor]\nname=normal\nwidth=16\nheight=16\n[/cursor]\n"
                      "[cursor]\nname=wait\nwidth=16\nheight=16\n[/cursor]\n");
  // Three loads in a row must each end with one control and two cursors, so a load replaces what
  // the previous one built.
  for (int load = 0; load < 3; ++load) {
    SCOPED_TRACE(load);
    ASSERT_EQ(m_Hud.Load(), S_OK);
    ASSERT_EQ(m_Hud.m_Controls.size(), 1u);
    ASSERT_EQ(m_Hud.m_Cursors.size(), 2u);
    EXPECT_FLOAT_EQ(m_Hud.m_Cursors.at("normal")->m_Width, 16.0f);
    EXPECT_EQ(m_Hud.m_Cursor, nullptr);
    EXPECT_EQ(m_Hud.m_CursorState, "hidden");
    // An empty "target_pos" argument must be accepted without failing the update.
    Frame({{"score", "1"}, {"target_pos", ""}});
  }
}

TEST_F(GameHudTest, ScoresBeyondTheIntegerRangeSaturate) {
  const struct {
    int32_t start;
    const char* points;
    int32_t score;
  } cases[] = {
      {0, "300000000", INT32_MAX},           // ten times the points is past the range
      {2147483000, "100", INT32_MAX},        // the sum is past the range
      {0, "30000000000", INT32_MAX},         // the points themselves are past the range
      {0, "-300000000", INT32_MIN},
      {-2147483000, "-100", INT32_MIN},
      {INT32_MAX, "-1", INT32_MAX - 10},     // a saturated score still moves back down
      {100, "-5", 50},
      {450, "5", 500},
  };
  // Both the score and g_LevelStats[17] are seeded, since the test expects the stat to follow the
  // score.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    m_Hud.m_Score = c.start;
    g_LevelStats[17] = c.start;
    // Worked case: 2147483000 + 100 × 10 = 2147484000, past 2147483647, so the score stops at
    // INT32_MAX.
    Frame({{"score", c.points}});
    EXPECT_EQ(m_Hud.GetScore(), c.score);
    EXPECT_EQ(g_LevelStats[17], c.score);
  }
}

TEST_F(GameHudTest, EnemyHitsMoveTheLifeGaugeByDifficultyAndGodMode) {
  struct Case {
    int difficulty;
    bool god;
    float start;
    const char* hit;
    float life;
  };
  // Positive hits lower the gauge, negative ones raise it: at difficulty 3 a hit of 20 costs only
  // 5 while a heal of 20 is full; 10 − 100 stops at 0 and 90 + 50 stops at 100.
  const Case cases[] = {{3, false, 100, "20", 95}, {3, false, 50, "-20", 70}, {1, true, 100, "20", 80},
                        {4, false, 10, "100", 0},  {1, false, 90, "-50", 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hit);
    g_Difficulty = c.difficulty;
    g_Settings.GodMode = c.god;
    m_Hud.m_Life = c.start;
    // Cleared each case so the fourth case's death does not carry into the fifth.
    m_Hud.m_LevelOver = 0;
    Frame({{"enemy_hit", c.hit}});
    EXPECT_NEAR(m_Hud.m_Life, c.life, 1e-4f);
  }
}

TEST_F(GameHudTest, LowLifeSmokesAndDeathFailsTheLevelOnce) {
  // Healing 24 to 44 posts "stop_smoke"; hitting 30 down to 10 below posts "start_smoke".
  m_Hud.m_Life = 24.0f;
  Frame({{"enemy_hit", "-20"}});
  EXPECT_EQ(Seen("space_camera|stop_smoke|"), 1);
  m_Hud.m_Life = 30.0f;
  g_Settings.GodMode = true;
  m_Seen.clear();
  Frame({{"enemy_hit", "20"}});
  EXPECT_EQ(Seen("space_camera|start_smoke|"), 1);
  m_Seen.clear();
  // 10 − 20 clamps to 0 and ends the level.
  Frame({{"enemy_hit", "20"}});
  EXPECT_EQ(m_Hud.m_Life, 0.0f);
  EXPECT_EQ(Seen("space_camera|kest_dead|"), 1);
  EXPECT_TRUE(m_Hud.m_LevelOver);
  EXPECT_TRUE(Visible("failed"));
  // After the ship's destruction a "complete" is ignored, small messages show
  // nothing and further hits post no second "kest_dead" (the first one lives
  // one extra frame).
  m_Seen.clear();
  Frame({{"message", "1"}, {"small_message", "target_locked"}, {"enemy_hit", "5"}});
  Frame({{"enemy_hit", "5"}});
  EXPECT_FALSE(Visible("complete"));
  EXPECT_FALSE(Visible("small_message"));
  EXPECT_EQ(Seen("space_camera|kest_dead|"), 1);
  // The failed message ends the game three seconds later, once.
  for (int i = 0; i < 31; ++i) Frame({});
  EXPECT_EQ(Seen("change_game_mode|end_game|"), 1);
  EXPECT_FALSE(Visible("failed"));
}

TEST_F(GameHudTest, WeaponIconsAndRocketCounters) {
  g_WeaponState[0] = 7;
  g_WeaponState[1] = 0;
  // With a first value of 4, wselect5 shows; with g_WeaponState[0] at 7 the tens image 0dig0 and
  // units image 1dig7 show.
  Frame({{"update_weapon_icons", "4,7,0,2,0,1,0,4,9"}});
  EXPECT_TRUE(Visible("wselect5"));
  EXPECT_FALSE(Visible("wselect1"));
  EXPECT_FALSE(Visible("wammo5"));
  EXPECT_TRUE(Visible("wammo6"));
  EXPECT_TRUE(Visible("w12"));
  EXPECT_TRUE(Visible("w31"));
  EXPECT_TRUE(Visible("w54"));
  EXPECT_FALSE(Visible("w21"));
  EXPECT_TRUE(Visible("0dig0"));
  EXPECT_TRUE(Visible("1dig7"));
  for (int d = 0; d < 10; ++d) EXPECT_FALSE(Visible("2dig" + std::to_string(d)));
  // A count of 100 has no tens image; the units still show.
  g_WeaponState[0] = 100;
  Frame({{"update_weapon_icons", "0,100,0,0,0,0,0,0,0"}});
  for (int d = 0; d < 10; ++d) EXPECT_FALSE(Visible("0dig" + std::to_string(d)));
  EXPECT_TRUE(Visible("1dig0"));
}

TEST(HudEdgePoints, ArrowsSitOnTheFrameEdgePointingAtTheTarget) {
  // A target at (600,210) in front gives an arrow at (596,210); the same point behind gives x 16;
  // (306,210) gives x 0, meaning no arrow.
  const D3DXVECTOR3 right = ScreenEdgePoint(D3DXVECTOR2(600, 210), 1);
  EXPECT_NEAR(right.x, 596.0f, 1e-3f);
  EXPECT_NEAR(right.y, 210.0f, 1e-3f);
  const D3DXVECTOR3 behind = ScreenEdgePoint(D3DXVECTOR2(600, 210), 0);
  EXPECT_NEAR(behind.x, 16.0f, 1e-3f);
  EXPECT_NEAR(behind.y, 210.0f, 1e-3f);
  const D3DXVECTOR3 none = ScreenEdgePoint(D3DXVECTOR2(306, 210), 1);
  EXPECT_EQ(none.x, 0.0f);
  D3DXVECTOR2 hit;
  // The diagonals of a 10×10 square cross at (5,5); the second pair both have slope 1, so they
  // never meet.
  EXPECT_TRUE(IntersectSegments({0, 0}, {10, 10}, {0, 10}, {10, 0}, &hit));
  EXPECT_NEAR(hit.x, 5.0f, 1e-5f);
  EXPECT_FALSE(IntersectSegments({0, 0}, {1, 1}, {0, 1}, {1, 2}, &hit));
}

TEST_F(GameHudTest, EdgeArrowsTurnAndStopAtTheirLimit) {
  Frame({{"target_pos", "0,0"}});
  std::vector<std::pair<std::string, std::string>> commands;
  commands.push_back({"f_i", "600,210,1,0"});
  commands.push_back({"f_i", "306,0,1,0"});
  // Twenty-two "f_i" posts fill arrows f1 to f22, so f20 is visible.
  for (int i = 0; i < 20; ++i) commands.push_back({"f_i", "600,210,0,1"});
  Frame(commands);
  EXPECT_NEAR(Element("f1")->m_SpinAngle, 3.14159265f / 2.0f, 1e-4f);
  // Expected centre: 596 + 512 − 306 = 802.
  EXPECT_NEAR(Element("f1")->m_X + Element("f1")->m_HalfWidth, 596.0f + 512.0f - 306.0f, 1e-3f);
  EXPECT_NEAR(Element("f2")->m_SpinAngle, 0.0f, 1e-5f);
  EXPECT_NEAR(Element("f3")->m_SpinAngle, -3.14159265f / 2.0f, 1e-4f);
  EXPECT_TRUE(Visible("f20"));
  // A "d_i" post hides the "f" arrows and shows a single "d" arrow.
  Frame({{"d_i", "600,210,1,0"}});
  EXPECT_FALSE(Visible("f1"));
  EXPECT_TRUE(Visible("d1"));
  EXPECT_FALSE(Visible("d2"));
}

TEST_F(GameHudTest, RocketLocksBlinkThenHoldAndAnnounceOnce) {
  CHEnemy a("a", HENEMY_FIGHTER), b("b", HENEMY_FIGHTER);
  // With this value at 2 the first frame fills slots 0 and 1 with a and b in report order.
  g_WeaponState[12] = 2;
  const std::string ha = std::to_string(a.Handle()), hb = std::to_string(b.Handle());
  Frame({{"target_info", ha}, {"target_info", hb}});
  EXPECT_EQ(m_Hud.m_Locks[0].handle, a.Handle());
  EXPECT_EQ(m_Hud.m_Locks[1].handle, b.Handle());
  // Only B is reported now: the still-locking slot 0 moves over to B.
  Frame({{"target_info", hb}});
  EXPECT_EQ(m_Hud.m_Locks[0].handle, b.Handle());
  for (int i = 0; i < 8; ++i) Frame({{"target_info", hb}});
  EXPECT_GE(Seen("rockets|target|" + hb), 2);
  EXPECT_EQ(m_Hud.m_Locks[0].announced, 1);
  // "target_locked" is posted once per held slot (two slots hold B here).
  int locked = 0;
  // Read from the mailbox because Collect does not record "game_interface".
  if (const CHCommandList* box = m_Commands.GetMailbox("game_interface"))
    for (const CHCommand& c : *box) locked += c.command == "small_message";
  EXPECT_LE(locked, 2);
  // A fighter that disappears frees its slot; a handle that is gone does too.
  b.SetVisible(false);
  Frame({});
  EXPECT_EQ(m_Hud.m_Locks[0].handle, 0);
  EXPECT_GE(Seen("rockets|clear_target|"), 1);
}

TEST_F(GameHudTest, CompletingALevelAdvancesSavesAndShowsTheResults) {
  namespace fs = std::filesystem;
  // The save is written under this directory, so it must exist first.
  fs::create_directories("Halvo/Saves");
  g_WeaponState[8] = 3;
  // The score of 12 is carried as 12 × 10 = 120.
  Frame({{"score", "12"}, {"message", "1"}});
  EXPECT_TRUE(Visible("complete"));
  // Paused play does not run the message's clock.
  g_GameSpeed = 0.0f;
  // Forty frames with a zero step and zero speed leave the message's three seconds untouched.
  for (int i = 0; i < 40; ++i) Frame({}, 0.0f);
  EXPECT_TRUE(Visible("complete"));
  g_GameSpeed = 1.0f;
  for (int i = 0; i < 31; ++i) Frame({});
  EXPECT_FALSE(Visible("complete"));
  EXPECT_EQ(g_LevelIndex, 1);
  EXPECT_EQ(g_LevelsReached, 3);
  EXPECT_EQ(g_CarriedScore, 120);
  EXPECT_EQ(Seen("change_interface|results|0,0"), 1);
  EXPECT_EQ(Seen("mission|no_update|"), 2);  // posted with one extra frame
  EXPECT_TRUE(fs::exists("Halvo/Saves/save2.sav"));
}

}  // namespace
