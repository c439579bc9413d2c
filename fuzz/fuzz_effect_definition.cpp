// The definitions of the explosions and visual effects: the input's first
// byte picks the file, the rest is the file. The explosion manager and the
// visual-effect manager are built (their pools load every definition), then
// every kind of explosion and effect is started near the player's ship and
// run for some frames.
#include <cstdio>
#include <string>

#include "fuzz/HFuzzGame.h"

namespace {

const char* const kFiles[] = {
    "blast.adf", "destroyer_particles.adf", "exp2.adf", "exp2222.adf", "exp2_2.adf", "exp2_bonus.adf", "exp5.adf",
    "exp5_blue.adf", "exp6.adf", "exp_particles2.adf", "exp_smoke2.adf", "fire6.adf", "fire6_.adf",
    "fire6_blue.adf", "iskry.adf", "iskry_player.adf", "iskry_player_2.adf", "laser_exp3.adf",
    "laser_exp3_blue.adf", "laser_exp3_player.adf", "laser_exp3_player_2.adf", "laser_exp3_sh1.adf",
    "laser_exp3_sh2.adf", "laser_exp3_sh3.adf", "laser_exp4_blue.adf", "laser_exp4_blue_fighter_appear.adf",
    "laser_exp4_blue_player.adf", "light1.adf", "light2.adf", "light1_2.adf", "light2_2.adf", "light3.adf",
    "light3_blue.adf", "light3_sh1.adf", "light3_sh2.adf", "light3_sh3.adf", "light4_blue.adf", "light4_blue2.adf",
    "light4_blue2_fighter_appear.adf", "light4_blue2_player.adf", "light4_blue_fighter_appear.adf",
    "light4_blue_player.adf", "stone_fire.adf", "xplode.adf", "gib1.adf", "gib2.adf", "gib3.adf", "gib4.adf",
    "gib5.adf", "gib6.adf"};
constexpr size_t kFileCount = sizeof kFiles / sizeof kFiles[0];
const char* const kEffects[] = {"laser",   "plasma",  "lightning", "rocket", "rocket2", "fighter", "destr",
                                "shield1", "shield2", "shield3",   "player", "laser2",  "laser3"};

}  // namespace

constexpr unsigned kParts = kHFuzzShip | kHFuzzEffects;

HFUZZ_LEVEL_FIRST(kParts)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CHFuzzLevel& level = HFuzzLevel(kParts);
  CHFuzzInput input(data, size);
  const std::string path = std::string("Halvo\\Objects\\") + kFiles[input.Byte() % kFileCount];
  HFuzzReplaceOnly(path, input.Rest());

  level.Build(kHFuzzEffects);
  const char* at = "-40.000000,5.000000,2.000000,1.000000,0.000000,0.000000";
  for (int kind = 0; kind < 8; ++kind) {
    char request[160];
    std::snprintf(request, sizeof request, "%d,%s,1,1", kind, at);
    level.Post("f_exp", "pos", request);
  }
  for (int kind = 0; kind < 3; ++kind) {
    char request[160];
    std::snprintf(request, sizeof request, "%d,%s,blast", kind, at);
    level.Post("d_exp", "pos", request);
  }
  for (const char* effect : kEffects) level.Post("set_vfx", effect, at);
  level.Fly(8, 0.1f);
  return 0;
}
