// The player's weapon state (g_WeaponState): names of its words, the state of
// a new game, and the reading of a level's save file into it.
#pragma once
#include <cstdint>

enum HWeaponWord : int {
  HWS_ROCKET_AMMO = 0,    // ammunition of the "rockets" launchers, 0..99
  HWS_ROCKET2_AMMO = 1,   // ammunition of the "rockets2" launchers, 0..99
  HWS_SHIELD_KIND = 2,    // 0..2
  HWS_SHIELD_LEVEL0 = 3,  // shield levels of kinds 0, 1, 2 (words 3..5), 0..5
  HWS_ROCKET_COUNT = 6,   // "rl" launchers in use, 0..4
  HWS_ROCKET2_COUNT = 7,  // "crl" launchers in use
  HWS_LASER_COUNT = 8,    // "pl"
  HWS_BEAM_COUNT = 9,     // "bl"
  HWS_PLASMA_COUNT = 10,  // "p"
  HWS_LIGHTNING_COUNT = 11,  // "l"
  HWS_TARGETING = 12,     // 0 none, 1 "rl", 2 "crl" selected; never saved
};

// Number of words a save file holds (words 2..11, then 0 and 1).
constexpr int HSAVED_WEAPON_WORDS = 12;
constexpr int HMAX_SHIELD_KIND = 2;
constexpr int HMAX_SHIELD_LEVEL = 5;
constexpr int HMAX_GUN_COUNT = 4;
constexpr int HMAX_AMMO = 99;

// Words 0..11 as a new game starts: one laser gun, one rocket launcher
// without rockets, shield kind 0 at level 1.
void SetDefaultWeaponState();

// Brings each of words 0..12 into its range; true when any word changed.
bool ClampWeaponState();

// The weapon state a level starts with: for a level index above 0 the words
// of "Halvo\Saves\save<index + 1>.sav" when that file reads (ReadSaveFile:
// exactly 12 words), else the defaults; word 12 becomes 0. Words out of
// range are clamped, with one log line. True when the save file was used.
bool LoadWeaponState(int levelIndex);
