// The mission file: positional lines, the bonus table and its walking order,
// destroyer courses, bracketed and missing lines, and broken files.
#include <gtest/gtest.h>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/scene/HBezierPath.h"
#include "unit/game/mission/MissionTestSupport.h"

namespace {

class MissionFileTest : public missiontest::Fixture {};

// The head of a file with the given bonus lines and no waves.
std::string Head(const std::string& chance, const std::vector<std::string>& bonuses) {
  std::string t = "chance: " + chance + "\nbonuses: " + std::to_string(bonuses.size()) + "\n";
  for (const std::string& b : bonuses) t += "bonus: " + b + "\n";
  return t;
}

TEST_F(MissionFileTest, BonusChanceIsCappedAtOneOnly) {
  const struct {
    const char* text;
    float chance;
  } cases[] = {{"2.5", 1.0f}, {"0.3", 0.3f}, {"-1", -1.0f}, {"abc", 0.0f}};
  for (const auto& c : cases) {
    WriteMission(Head(c.text, {}) + "waves: 0\n");
    CHArcadeMission mission(kLevel);
    mission.ParseMission("mission99.txt");
    EXPECT_FLOAT_EQ(mission.m_BonusChance, c.chance) << c.text;
  }
  EXPECT_TRUE(m_Log.Contains("\"abc\" is not a number"));
}

TEST_F(MissionFileTest, ADuplicatedBonusKeepsItsFirstPlaceAndItsLastValues) {
  WriteMission(Head("0.5", {"Laser2;1.9;0.25", "LifeUp;2;0.5", "Laser2;3;0.1", "laser2;1;1", "Bogus;1;0.1"}) +
               "waves: 0\n");
  CHArcadeMission mission(kLevel);
  mission.ParseMission("mission99.txt");
  ASSERT_EQ(mission.m_BonusTable.Size(), 4u);
  EXPECT_FLOAT_EQ(mission.m_BonusTable["Laser2"].m_Limit, 3.0f);
  EXPECT_FLOAT_EQ(mission.m_BonusTable["Laser2"].m_Weight, 0.1f);
  EXPECT_EQ(CHArcadeMission::BonusTypeFromName("Laser2"), HBONUS_LASER2);
  EXPECT_EQ(CHArcadeMission::BonusTypeFromName("laser2"), HBONUS_TIMEDOWN);
  EXPECT_TRUE(m_Log.Contains("unknown bonus \"Bogus\""));
}

// The walking order of the table decides the weighted roll: it is that of a
// hash table of 193 buckets, the later insertion first within a bucket.
TEST_F(MissionFileTest, TheBonusTableWalksInItsHashOrder) {
  CHBonusTable table;
  for (const char* name :
       {"TimeDown", "TimeUp", "Repair", "Field1", "Field2", "Field3", "Laser1", "Laser2", "Rocket1", "Rocket2", "Rate",
        "LifeUp", "LifeDown", "Targeting", "ForceUp", "Plasma", "Lightning", "Rocket1Up", "Rocket2Up"})
    table[name];
  std::vector<std::string> order;
  for (const auto& entry : table.Ordered()) order.push_back(entry.first);
  const std::vector<std::string> expected = {
      "Lightning", "Targeting", "Rocket1", "Plasma",   "Rocket2", "Rate",   "Repair", "TimeDown",  "Laser1",   "Laser2",
      "LifeUp",    "ForceUp",   "TimeUp",  "LifeDown", "Field1",  "Field2", "Field3", "Rocket1Up", "Rocket2Up"};
  EXPECT_EQ(order, expected);

  // Rocket2 and Plasma share a bucket: the later of the two in the file comes first.
  CHBonusTable swapped;
  swapped["Plasma"];
  swapped["Rocket2"];
  EXPECT_EQ(swapped.Ordered()[0].first, "Rocket2");

  // The mission hands the table over in that order.
  WriteMission(Head("1", {"LifeUp;2;0.5", "Laser1;3.9;0.5"}) + "waves: 0\n");
  auto mission = LoadMission();
  ASSERT_EQ(mission->m_Bonuses.m_Types.size(), 2u);
  EXPECT_EQ(mission->m_Bonuses.m_Types[0], HBONUS_LASER1);
  EXPECT_EQ(mission->m_Bonuses.m_Limits[0], 3);
  EXPECT_EQ(mission->m_Bonuses.m_Types[1], HBONUS_LIFEUP);
}

const char* kWave =
    "time: 30\nnumber: 1\nunused: 0 0\nfighter_groups: 1\nspline: run_0_l.spl\ninterval: 2.5\nspeed: 20\n"
    "arrival: 1\nships: 2\ntype: -1\ntype: 3\n"
    "destroyer_groups: 1\ncourse: 0 0 -300 0 0 2 50 30 0\ninterval: 1\nspeed: 12\narrival: 1\nships: 1\ntype: 0\n";

TEST_F(MissionFileTest, WavesGroupsAndADestroyerCourse) {
  WriteMission(Head("0.5", {}) + "waves: 1\n" + kWave);
  CHArcadeMission mission(kLevel);
  mission.ParseMission("mission99.txt");
  ASSERT_EQ(mission.m_Waves.size(), 1u);
  const CHMissionWave& wave = mission.m_Waves[0];
  EXPECT_FLOAT_EQ(wave.m_Duration, 30.0f);
  EXPECT_EQ(wave.m_LiveCount, 3);
  ASSERT_EQ(wave.m_FighterGroups.size(), 1u);
  const CHEnemyGroup& fighters = wave.m_FighterGroups[0];
  EXPECT_NE(fighters.m_Spline, nullptr);
  EXPECT_FLOAT_EQ(fighters.m_Interval, 2.5f);
  EXPECT_EQ(fighters.m_Types, (std::vector<int32_t>{-1, 3}));
  ASSERT_EQ(wave.m_DestroyerGroups.size(), 1u);
  const CHEnemyGroup& d = wave.m_DestroyerGroups[0];
  EXPECT_EQ(d.m_Position, D3DXVECTOR3(0.0f, 0.0f, -300.0f));
  EXPECT_EQ(d.m_Direction, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(d.m_Spread, D3DXVECTOR3(50.0f, 30.0f, 0.0f));
  EXPECT_FLOAT_EQ(d.m_Speed, 12.0f);
}

// A bracketed line is a value line without a colon: it becomes the wave
// time 0 and shifts every later line by one.
TEST_F(MissionFileTest, ABracketedLineTakesAPlace) {
  WriteMission(Head("0.5", {}) + "waves: 1\n[wave]\n" + kWave);
  CHArcadeMission mission(kLevel);
  mission.ParseMission("mission99.txt");
  ASSERT_EQ(mission.m_Waves.size(), 1u);
  EXPECT_FLOAT_EQ(mission.m_Waves[0].m_Duration, 0.0f);
  // "30" is now the unused number, "1" the unused pair and "0 0" the group count.
  EXPECT_TRUE(mission.m_Waves[0].m_FighterGroups.empty());
}

TEST_F(MissionFileTest, ATruncatedFileReadsItsMissingLinesAsEmpty) {
  WriteMission("chance: 0.5\nbonuses: 2\n");
  CHArcadeMission mission(kLevel);
  mission.ParseMission("mission99.txt");
  ASSERT_EQ(mission.m_BonusTable.Size(), 1u);
  EXPECT_FLOAT_EQ(mission.m_BonusTable[""].m_Weight, 0.0f);
  EXPECT_TRUE(mission.m_Waves.empty());
  EXPECT_TRUE(m_Log.Contains("ends early"));

  // A file cut inside a group's ship lines keeps the ships it has.
  WriteMission(Head("0.5", {}) +
               "waves: 1\ntime: 30\nn: 1\nu: 0 0\nfighter_groups: 1\nspline: run_0_l.spl\n"
               "interval: 1\nspeed: 20\narrival: 1\nships: 500000\ntype: 0\n");
  CHArcadeMission cut(kLevel);
  cut.ParseMission("mission99.txt");
  ASSERT_EQ(cut.m_Waves.size(), 1u);
  EXPECT_EQ(cut.m_Waves[0].m_LiveCount, 1);
}

// Broken missions load what they can, name every fault once, and still end.
TEST_F(MissionFileTest, BrokenMissionsLoadWhatTheyCanAndEnd) {
  const struct {
    const char* what;
    std::string text;
    const char* logged;
    int liveShips;
  } cases[] = {
      {"missing", "", "no mission file", 0},
      {"no waves", Head("0.5", {}) + "waves: 0\n", "has no waves", 0},
      {"missing spline",
       Head("0.5", {}) + "waves: 1\nt: 30\nn: 1\nu: 0 0\nf: 1\nspline: nowhere.spl\ni: 0\ns: 20\na: 1\nships: 2\n"
                         "type: 0\ntype: 0\nd: 0\n",
       "no spline \"nowhere.spl\"", 0},
      {"type beyond the data",
       Head("0.5", {}) + "waves: 1\nt: 30\nn: 1\nu: 0 0\nf: 1\nspline: run_0_l.spl\ni: 0\ns: 20\na: 1\nships: 2\n"
                         "type: 40\ntype: 0\nd: 1\nc: 0 0 -300 0 0 1 0 0 0\ni: 0\ns: 10\na: 1\nships: 1\ntype: 7\n",
       "beyond the data", 1},
  };
  for (const auto& c : cases) {
    std::filesystem::remove("Halvo/missions/mission99.txt");
    if (!c.text.empty()) WriteMission(c.text);
    auto mission = LoadMission();
    EXPECT_TRUE(m_Log.Contains(c.logged)) << c.what;
    int live = 0;
    for (const CHMissionWave& w : mission->m_Waves) live += w.m_LiveCount;
    EXPECT_EQ(live, c.liveShips) << c.what;
    bool complete = false;
    for (int frame = 0; frame < 400 && !complete; ++frame) {
      int shots = 0;
      ShootEverything(&shots);
      ASSERT_EQ(mission->Update(0.1f), S_OK);
      complete = !Mail("game_interface", "message").empty() && Mail("game_interface", "message").back().argument == "1";
      EndFrame();
    }
    EXPECT_TRUE(complete) << c.what;
  }
}

}  // namespace
