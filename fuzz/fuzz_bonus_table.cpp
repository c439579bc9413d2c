// The bonus table of a mission: the input is the head of the level's mission
// file (the bonus chance and the table's lines), followed by one empty wave.
// Bonuses are dropped in front of the player's ship, and the carriers are
// shot, so that the table picks the bonuses and the ship collects them.
#include <cstdio>
#include <string>

#include "fuzz/HFuzzGame.h"

constexpr unsigned kParts = kHFuzzMission | kHFuzzShip | kHFuzzEffects;

HFUZZ_LEVEL_FIRST(kParts)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CHFuzzLevel& level = HFuzzLevel(kParts);
  std::string mission(reinterpret_cast<const char*>(data), size);
  mission += "\nwaves: 1\nwave_time: 60\nwave_number: 1\nreserved: 0 0\nfighter_groups: 0\ndestroyer_groups: 0\n";
  HFuzzReplace("Halvo\\Missions\\mission1.txt", mission);
  level.Build(kHFuzzMission);
  // Carriers can be collected once they are a second old and two seconds
  // after the last collection: two rounds of drops, each shot two seconds on.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 8; ++i) {
      char at[64];
      std::snprintf(at, sizeof at, "%d,%d,%d", -40 - 10 * i, (i % 3 - 1) * 15, (i % 2) * 10);
      level.Post("bonus", "new", at);
    }
    level.Fly(21, 0.1f);
    level.ShootEverything();
    level.Fly(1, 0.1f);
  }
  return 0;
}
