// The fighters' feed of the heads-up display: markers, edge indicators, the
// lead point, lock answers and the targeting system's locks.
#include <gtest/gtest.h>

#include <cmath>

#include "Halvo/core/HStringTable.h"
#include "unit/game/enemies/FighterTestSupport.h"

namespace {

using enemytest::Numbers;

// Runs the fighter feed tests with a known display name: the string table is saved, given "Dart"
// for the key "fighter1" and restored afterwards, so the name field of a marker can be checked
// against a fixed word.
class FighterFeedTest : public enemytest::FighterFixture {
 protected:
  void SetUp() override {
    FighterFixture::SetUp();
    m_SavedNames = g_StringTable;
    g_StringTable["fighter1"] = "Dart";
  }
  void TearDown() override {
    g_StringTable = m_SavedNames;
    FighterFixture::TearDown();
  }
  // One frame of a still fighter: its feed, read back.
  std::unique_ptr<CHFighter> Feed(int type, const D3DXVECTOR3& at) {
    // Each call launches a new fighter, so two calls in one test give two fighters with their own
    // handles and their own markers.
    auto fighter = Launch(type, at, 0.0f);
    // Disarmed, so the fighter fires no mount during the frame.
    fighter->m_Armed = 0;
    // A zero time step leaves the fighter where it was launched, so the feed describes the launch
    // position.
    EXPECT_EQ(fighter->Update(0.0f), S_OK);
    return fighter;
  }
  // Every post in the interface mailbox, whatever its command, so an empty result means the
  // fighter sent nothing at all.
  std::vector<CHCommand> Feeds() const { return Mail("game_interface"); }

  std::unordered_map<std::string, std::string> m_SavedNames;
};

TEST_F(FighterFeedTest, MarkerCarriesNameLifeShieldAndRectangle) {
  g_TargetDistance = 1000.0f;  // an instant weapon: the lead is the centre
  auto fighter = Feed(0, D3DXVECTOR3(-100.0f, 0.0f, -3.0f));
  const auto markers = Mail("game_interface", "target_fighter3");
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0].frames, 0);
  std::vector<std::string> fields;
  SplitString(markers[0].argument, fields);
  // Twelve fields are checked: 0-1 the lead point, 2-3 the centre on screen, 4 the name, 5 the
  // life percent, 6 the shield percent, 7 a flag, and 8-11 a rectangle given as a min corner then
  // a max corner that holds the centre.
  ASSERT_EQ(fields.size(), 12u);
  const std::vector<float> n = Numbers(markers[0].argument);
  EXPECT_EQ(n[0], n[2]);
  EXPECT_EQ(n[1], n[3]);
  // 512 is half of the 1024-pixel screen width: the fighter lies on the camera's view axis (-x),
  // and the z of -3 moves it only up or down on the screen.
  EXPECT_NEAR(n[2], 512.0f, 1.0f);
  EXPECT_EQ(fields[4], "Dart");
  EXPECT_EQ(fields[5], "100");
  EXPECT_EQ(fields[6], "0") << "a type without shield shows 0 percent";
  EXPECT_EQ(fields[7], "1");
  EXPECT_LT(n[8], n[10]);
  EXPECT_LT(n[9], n[11]);
  EXPECT_LE(n[8], n[2]);
  EXPECT_GE(n[10], n[2]);
  // A fighter that gets a marker gets no edge indicator in the same frame.
  EXPECT_TRUE(Mail("game_interface", "f_i").empty());

  // A slower weapon leads the marker along the flight.
  Settle();
  g_TargetDistance = 100.0f;
  fighter->m_Speed = 20.0f;
  fighter->m_FlightDir = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  // With a target distance of 100 and a speed of 20 across the view, the lead point moves away
  // from the centre.
  ASSERT_EQ(fighter->Update(0.0f), S_OK);
  const std::vector<float> led = Numbers(Mail("game_interface", "target_fighter3")[0].argument);
  EXPECT_NE(led[0], led[2]);
}

TEST_F(FighterFeedTest, RangeScreenEdgeAndCameraSideDecideBetweenMarkerIndicatorAndNothing) {
  const struct {
    const char* name;
    int type;
    D3DXVECTOR3 at;
    const char* expect;  // "", "marker", or the "f_i" tail
  } cases[] = {
      {"beyond 1.2 x range", 0, {-250.0f, 0.0f, -3.0f}, ""},
      {"in range, on screen", 0, {-230.0f, 0.0f, -3.0f}, "marker"},
      {"behind the camera", 0, {100.0f, 0.0f, -3.0f}, "0,0"},
      {"close special type behind", 8, {30.0f, 0.0f, -3.0f}, "0,1"},
      {"close ordinary type behind", 7, {30.0f, 0.0f, -3.0f}, "0,0"},
  };
  // Range is 200, so the cut-off at 1.2 times range is 240: the fighter at -250 sends nothing and
  // the one at -230 gets a marker. Behind the camera (+x) only an indicator is sent, and its last
  // two fields are "0,1" for type 8 close behind and "0,0" for type 7 at the same spot.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fighter = Feed(c.type, c.at);
    const std::string expect = c.expect;
    const auto markers = Mail("game_interface", "target_fighter3");
    const auto edges = Mail("game_interface", "f_i");
    if (expect.empty()) {
      EXPECT_TRUE(Feeds().empty());
    } else if (expect == "marker") {
      EXPECT_EQ(markers.size(), 1u);
      EXPECT_TRUE(edges.empty());
    } else {
      EXPECT_TRUE(markers.empty());
      ASSERT_EQ(edges.size(), 1u);
      const std::string& a = edges[0].argument;
      // Only the tail of the indicator argument is compared; the fields before it are not checked
      // here.
      EXPECT_EQ(a.substr(a.size() - expect.size()), expect);
    }
    // The fighter is released and its posts are aged out, so the next case reads only its own
    // mail.
    fighter.reset();
    Settle();
  }
}

TEST_F(FighterFeedTest, ACentreOnePixelOffTheScreenGetsAnIndicatorInstead) {
  // The point across the view whose centre lands at screen x = target.
  auto screenX = [](float y) {
    D3DXVECTOR3 screen;
    const D3DXVECTOR3 p(-100.0f, y, -3.0f);
    g_Graphics->ProjectToScreen(&screen, &p);
    return screen.x;
  };
  // The sign of y that moves a point right on the screen is measured, not assumed, so the search
  // below works whichever way the projection runs.
  const float side = screenX(50.0f) > screenX(0.0f) ? 1.0f : -1.0f;
  auto across = [&](float target) {
    // A bisection over y in [0, 100]: 60 halvings shrink the interval far below float precision,
    // which puts the centre within a fraction of a pixel of the target x.
    float lo = 0.0f, hi = 100.0f;
    for (int i = 0; i < 60; ++i) {
      const float mid = 0.5f * (lo + hi);
      (screenX(side * mid) < target ? lo : hi) = mid;
    }
    return D3DXVECTOR3(-100.0f, side * 0.5f * (lo + hi), -3.0f);
  };
  // 1023.5 lies just inside the 1024-pixel width and 1024.5 just outside it, so the two cases sit
  // on either side of the right edge.
  for (float x : {1023.5f, 1024.5f}) {
    SCOPED_TRACE(x);
    const bool on = x < 1024.0f;
    auto fighter = Feed(0, across(x));
    EXPECT_EQ(Mail("game_interface", "target_fighter3").size(), on ? 1u : 0u);
    const auto edges = Mail("game_interface", "f_i");
    ASSERT_EQ(edges.size(), on ? 0u : 1u);
    if (!on) {
      EXPECT_EQ(edges[0].argument.substr(edges[0].argument.size() - 4), ",1,0") << "in front, off the screen";
    }
    fighter.reset();
    Settle();
  }
}

TEST_F(FighterFeedTest, TargetingLevelsLockTheCentreSquareOrTheWholeScreen) {
  const struct {
    int level;
    bool centreLocked, sideLocked;
  } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    // Index 12 of the weapon state holds the targeting level that each case sets.
    g_WeaponState[12] = c.level;
    // The targeting request is posted before the fighters update, so each fighter finds it during
    // its frame.
    m_Commands.Post("fighter_targeting", "", "", 0);
    auto centre = Feed(0, D3DXVECTOR3(-100.0f, 0.0f, 0.0f));
    // Forty units off the axis at a distance of 100 is still on the screen but outside the centre
    // square: level 1 locks only the centre fighter, and level 2 also locks this one.
    auto side = Feed(0, D3DXVECTOR3(-100.0f, 40.0f, 0.0f));
    std::vector<std::string> locked;
    // Each lock posts the fighter's handle as decimal text; the order follows the order of the
    // updates, centre first.
    for (const CHCommand& lock : Mail("game_interface", "target_info")) locked.push_back(lock.argument);
    std::vector<std::string> expected;
    if (c.centreLocked) expected.push_back(std::to_string(centre->Handle()));
    if (c.sideLocked) expected.push_back(std::to_string(side->Handle()));
    EXPECT_EQ(locked, expected);
    // Every handle that is sent must lead back to a live fighter through the registry.
    for (const std::string& handle : locked) EXPECT_NE(g_EnemyRegistry.Find(handle.c_str()), nullptr);
    centre.reset();
    side.reset();
    Settle();
  }
}

TEST_F(FighterFeedTest, OneLockRayThroughTwoFightersIsAnsweredByBoth) {
  // The ray starts at (0,0,-3) and runs along -x, through the fighters at -60 and -120 but not
  // through the one 30 units aside.
  m_Commands.Post("fighter_target2", "0,0,-3,-1,0,0,200", "", 0);
  m_Commands.Post("fighter_target2", "1,2,3", "", 0);  // short: not read
  auto near = Feed(0, D3DXVECTOR3(-60.0f, 0.0f, -3.0f));
  auto far = Feed(0, D3DXVECTOR3(-120.0f, 0.0f, -3.0f));
  auto aside = Feed(0, D3DXVECTOR3(-90.0f, 30.0f, -3.0f));
  const auto answers = Mail("game_interface", "target_fighter2");
  ASSERT_EQ(answers.size(), 2u);
  // A lock answer lives one extra frame, unlike a marker, which has frames 0.
  for (const CHCommand& a : answers) EXPECT_EQ(a.frames, 1);
  const auto markers = Mail("game_interface", "target_fighter3");
  ASSERT_EQ(markers.size(), 3u);
  // An answer carries the same text as the marker of the same fighter, and both keep the update
  // order, near before far.
  EXPECT_EQ(answers[0].argument, markers[0].argument);
  EXPECT_EQ(answers[1].argument, markers[1].argument);
}

}  // namespace
