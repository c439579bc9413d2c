// The definitions of the guns' shots: the input's first byte picks the file
// (one of the player's guns' or of the enemy batteries'), the rest is the
// file. The player's ship (loaded once) builds its weapon system again, gets
// every gun by upgrades, selects each group in turn and fires; a destroyer
// armed with every kind of enemy battery is loaded, flies in front of the
// ship, fires, and is shot.
#include <memory>
#include <string>

#include "fuzz/HFuzzShipTypes.h"
#include "game/ship/HSpaceCamera.h"

namespace {

const char* const kFiles[] = {
    // The player's guns.
    "laz.adf", "laz3.adf", "plasma.adf", "lightning_charge.adf", "rocket.adf", "rocket2.adf", "rocket_tail.adf",
    "rocket_tail2.adf",
    // The enemies' lasers, beams and rockets.
    "laz2.adf", "laz4.adf", "laz8.adf", "fire_laser.adf", "fire_laser2.adf", "fire_laser4.adf", "laz5.adf",
    "laz6.adf", "laz7.adf", "laz6_big.adf", "laz6_big2.adf", "laz6_big3.adf", "fire_laser_big.adf",
    "fire_laser_big2.adf", "fire_laser_big3.adf", "exp5.adf", "rocket3.adf", "rocket4.adf", "rocket_tail3.adf",
    "rocket_tail4.adf", "rocket_smoke3.adf", "rocket_smoke4.adf", "fire_rocket.adf"};
constexpr size_t kFileCount = sizeof kFiles / sizeof kFiles[0];
const char* const kGroups[] = {"lasers", "beamlasers", "plasma", "lightning", "rockets", "rockets2"};

// Destroyer type 1 with one mount of each laser battery (0..2), each beam
// battery (0..6) and each rocket set (0, 1), and no engines.
std::string ArmedDestroyer() {
  std::string text = "scale: 3\nlife: 100\nshield: 50\nshield_regeneration: 0\nspeed: 14\nmounts: 12\n";
  int n = 0;
  auto mount = [&](const char* kind, int battery) {
    text += std::string("weapon: ") + kind + "\nbattery: " + std::to_string(battery) + "\nfire_interval: 0.2\n" +
            "position: -4 " + std::to_string(n % 4 - 2) + " " + std::to_string(n / 4) + "\n";
    ++n;
  };
  for (int b = 0; b < 3; ++b) mount("lasers", b);
  for (int b = 0; b < 7; ++b) mount("beamlasers", b);
  for (int b = 0; b < 2; ++b) mount("rockets", b);
  return text + "engines: 0\n";
}

}  // namespace

constexpr unsigned kParts = kHFuzzShip | kHFuzzShipWeapons | kHFuzzEffects;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  HFuzzLevel(kParts);
  HFuzzReplace("Halvo\\Info\\destroyer1.txt", ArmedDestroyer());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CHFuzzLevel& level = HFuzzLevel(kParts);

  CHFuzzInput input(data, size);
  const std::string path = std::string("Halvo\\Objects\\") + kFiles[input.Byte() % kFileCount];
  HFuzzReplaceOnly(path, input.Rest());

  level.Build(0);
  CHSpaceCamera* ship = level.Ship();
  if (!ship) return 0;
  ship->LoadWeapons();
  for (const char* upgrade : {"laser1", "laser2", "plasma", "lightning", "rocket1", "rocket2", "rocket1up", "rocket2up"})
    level.Post("weapon_upgrade", upgrade);

  auto destroyer = std::make_unique<CHDestroyer>(0);
  if (SUCCEEDED(destroyer->Load())) HFuzzReleaseDestroyer(*destroyer, D3DXVECTOR3(-60.0f, 20.0f, 10.0f), 10.0f);
  level.Fly(1, 0.1f, {destroyer.get()});
  for (const char* group : kGroups) {
    level.Post("keyboard", group, "1");
    level.Post("keyboard", "fire", "1");
    level.Fly(2, 0.1f, {destroyer.get()});
    level.Post("keyboard", "fire", "0");
    level.ShootEverything();
    level.Fly(1, 0.1f, {destroyer.get()});
  }
  return 0;
}
