/*
 * Sets up the global weapon state g_WeaponState for a level. LoadWeaponState fills the words from
 * the level's save record, or from SetDefaultWeaponState when there is no record. It then clears
 * the targeting word and runs ClampWeaponState, which uses MaxOf to keep every word in range.
 */
#include "game/ship/HWeaponState.h"

#include <algorithm>

#include "game/shell/HGameState.h"
#include "game/shell/HSaveFiles.h"
#include "platform/HLog.h"

namespace {

// The upper bound of each word: 99 for words 0 and 1, 2 for words 2 and 12, 5 for words 3..5, and
// 4 for every other word (the gun counts 6..11).
int MaxOf(int word) {
  switch (word) {
    case HWS_ROCKET_AMMO:
    case HWS_ROCKET2_AMMO:
      return HMAX_AMMO;
    case HWS_SHIELD_KIND:
    case HWS_TARGETING:
      return HMAX_SHIELD_KIND;
    case HWS_SHIELD_LEVEL0:
    case HWS_SHIELD_LEVEL0 + 1:
    case HWS_SHIELD_LEVEL0 + 2:
      return HMAX_SHIELD_LEVEL;
    default:
      return HMAX_GUN_COUNT;
  }
}

}  // namespace

void SetDefaultWeaponState() {
  // Only the 12 saved words are reset; word 12 (targeting) is left as it was, and LoadWeaponState
  // clears it afterwards.
  for (int i = 0; i < HSAVED_WEAPON_WORDS; ++i) g_WeaponState[i] = 0;
  g_WeaponState[HWS_SHIELD_LEVEL0] = 1;
  g_WeaponState[HWS_ROCKET_COUNT] = 1;
  g_WeaponState[HWS_LASER_COUNT] = 1;
}

bool ClampWeaponState() {
  bool changed = false;
  for (int i = 0; i < HWEAPON_STATE_WORDS; ++i) {
    // The lower bound is always 0. For example, a rocket ammo of 150 becomes 99 and a shield kind
    // of -1 becomes 0.
    const int32_t clamped = std::clamp<int32_t>(g_WeaponState[i], 0, MaxOf(i));
    if (clamped != g_WeaponState[i]) {
      g_WeaponState[i] = clamped;
      changed = true;
    }
  }
  return changed;
}

bool LoadWeaponState(int levelIndex) {
  // The same reader as the level selection: the ship starts a level with
  // what that screen showed for it.
  int32_t record[HSAVE_INTEGERS];
  // Level index 0 never reads a file and always starts from the defaults. Any other index reads
  // save number index + 1.
  const bool fromFile = levelIndex > 0 && SUCCEEDED(ReadSaveFile(levelIndex + 1, record));
  if (fromFile)
    WeaponStateFromSaveRecord(record, g_WeaponState);
  else
    SetDefaultWeaponState();
  // Targeting is cleared before the clamp, so a stale targeting value never causes the log line.
  g_WeaponState[HWS_TARGETING] = 0;
  if (ClampWeaponState()) HLog("save file of level %d holds weapon values out of range; they were clamped\n",
                               levelIndex + 1);
  return fromFile;
}
