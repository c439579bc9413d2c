// Mission files: the level's mission read from the input, with the fighters
// and destroyers it names (and the flight paths it names from the data set),
// flown beside the player's ship; then every enemy in sight is shot, so that
// hits, kills and explosions run as well. The ship and the effect managers
// are loaded once.
#include "fuzz/HFuzzGame.h"

constexpr unsigned kParts = kHFuzzMission | kHFuzzShip | kHFuzzEffects;

HFUZZ_LEVEL_FIRST(kParts)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CHFuzzLevel& level = HFuzzLevel(kParts);
  HFuzzReplace("Halvo\\Missions\\mission1.txt", data, size);
  level.Build(kHFuzzMission);
  level.Fly(8, 0.1f);
  level.ShootEverything();
  level.Fly(4, 0.1f);
  return 0;
}
