// The weapon state a level starts with: the save file of the level or the
// new-game defaults, with every word kept in its range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Halvo/files/HFile.h"
#include "game/shell/HGameState.h"
#include "game/ship/HWeaponState.h"
#include "support/TestUtil.h"

namespace {

const std::vector<int32_t> kDefaults = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0};

void WriteSave(int number, const std::vector<int32_t>& ints) {
  std::filesystem::create_directories("Halvo/Saves");
  CHFileWriter writer("Halvo\\Saves\\save" + std::to_string(number) + ".sav", true);
  for (int32_t v : ints) writer.WriteInt(v);
  ASSERT_EQ(writer.Save(), S_OK);
}

std::vector<int32_t> State() { return std::vector<int32_t>(g_WeaponState, g_WeaponState + HWEAPON_STATE_WORDS); }

class WeaponStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CHArchive::Reset();
    for (int32_t& w : g_WeaponState) w = 7;  // whatever the last level left
  }
  testutil::TempDir m_Dir;
  testutil::LogCapture m_Log;
};

TEST_F(WeaponStateTest, LevelStartReadsItsOwnSaveFileOrStartsANewGame) {
  // A file in the save order: words 2..11, then 0 and 1.
  WriteSave(1, {2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 50, 60});
  WriteSave(4, {1, 5, 2, 0, 2, 1, 3, 1, 0, 2, 40, 20});

  EXPECT_FALSE(LoadWeaponState(0)) << "a new game never reads save1.sav";
  EXPECT_EQ(State(), kDefaults);

  for (int32_t& w : g_WeaponState) w = 7;
  EXPECT_TRUE(LoadWeaponState(3));
  EXPECT_EQ(State(), (std::vector<int32_t>{40, 20, 1, 5, 2, 0, 2, 1, 3, 1, 0, 2, 0}));

  EXPECT_FALSE(LoadWeaponState(5)) << "no save6.sav";
  EXPECT_EQ(State(), kDefaults);
  EXPECT_TRUE(m_Log.Lines().empty());
}

TEST_F(WeaponStateTest, DamagedSaveFilesNeverGiveWordsOutOfRange) {
  // Too short: the new-game weapons, with a log line.
  WriteSave(3, {2, 5, 5});
  EXPECT_FALSE(LoadWeaponState(2));
  EXPECT_EQ(State(), kDefaults);
  EXPECT_TRUE(m_Log.Contains("damaged"));

  // Every word out of range: each clamped to its limit, one log line.
  WriteSave(5, {7, -1, 9, 6, -3, 12, 5, 4, 100, 0, 250, -20});
  const size_t before = m_Log.Lines().size();
  EXPECT_TRUE(LoadWeaponState(4));
  EXPECT_EQ(State(), (std::vector<int32_t>{99, 0, 2, 0, 5, 5, 0, 4, 4, 4, 4, 0, 0}));
  EXPECT_EQ(m_Log.Lines().size(), before + 1);
}

}  // namespace
