// Sky files: the level's sky read from the input by the player's ship (its
// load's sky step, then its star field, whose rock count the sky gives), and
// the ship flown for some frames. The rest of the ship is loaded once.
#include "fuzz/HFuzzGame.h"
#include "game/ship/HSpaceCamera.h"

constexpr unsigned kParts = kHFuzzShip;

HFUZZ_LEVEL_FIRST(kParts)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CHFuzzLevel& level = HFuzzLevel(kParts);
  HFuzzReplace("Halvo\\Skybox\\skybox1.txt", data, size);
  level.Build(0);
  CHSpaceCamera* ship = level.Ship();
  if (!ship) return 0;
  if (FAILED(ship->LoadSky()) || FAILED(ship->LoadStars())) return 0;
  level.Fly(6, 0.1f);
  return 0;
}
