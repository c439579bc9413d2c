// Every mission of the campaign is won by the scripted pilot on the real game
// frame: the level is built from the shipped data, the pilot plays it with the
// keys a player has, and the mission's end takes the game to the results
// screen with the next level reached.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "game/shell/HGameInterface.h"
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
  options.settings = "ScreenWidth 320\nScreenHeight 240\nSoundVolume 0\nBloom 0\nUseMotionBlur 0\n";
  return options;
}

// A coarse frame step keeps a whole mission cheap; the turn of a held arrow
// key is per frame, so the pilot steers no worse for it.
constexpr double kStep = 1.0 / 10.0;
// The longest a mission may take, in seconds of game time.
constexpr double kMissionLimit = 1200.0;

class PilotTest : public ::testing::TestWithParam<int> {};

// Off by default: a mission costs two to three minutes of CPU in the
// sanitizer build while the pilot mostly outlasts the waves rather than
// clearing them. Run with --gtest_also_run_disabled_tests.
TEST_P(PilotTest, DISABLED_PilotWinsTheMission) {
  const int level = GetParam();
  GameHarness h(SmallScreen());
  ASSERT_EQ(h.Start(), S_OK);
  CHGameInterface* m = h.Manager();
  ASSERT_TRUE(h.FinishIntro());
  // The ship starts each mission as a new game starts it: lasers, one
  // rocket launcher and the first shield.
  SetDefaultWeaponState();
  g_LevelIndex = level;
  h.Post("change_interface", "loading", "0,0");
  ASSERT_TRUE(h.RunUntil([&] { return h.Game().LevelLoaded(); }, 2000, kStep));
  h.Frame(kStep);
  h.Post("change_game_mode", "start_game");
  ASSERT_TRUE(h.RunUntil([&] { return m->Playing(); }, 2000, kStep));

  pilottest::MissionPilot pilot(h.Input());
  const int start = h.Frames();
  const int frames = static_cast<int>(kMissionLimit / kStep);
  const bool won = h.RunUntil(
      [&] {
        pilot.Step();
        if (std::getenv("PILOT_TRACE") && h.Frames() % 20 == 0) pilot.Trace();
        return g_LevelIndex == level + 1;
      },
      frames, kStep);
  std::printf("mission %d: %s after %.0f s of play\n", level + 1, won ? "won" : "not won",
              static_cast<double>(h.Frames() - start) * kStep);
  ASSERT_TRUE(won) << "mission " << level + 1;
  EXPECT_TRUE(h.RunUntil([&] { return m->CurrentScreen() == m->Screen(CHGameInterface::kResults); }, 200, kStep));
}

INSTANTIATE_TEST_SUITE_P(Campaign, PilotTest, ::testing::Range(0, 20));

}  // namespace
