#include "game/ship/HWeaponState.h"

#include <algorithm>
#include <cstdio>

#include "Halvo/files/HFile.h"
#include "game/shell/HGameState.h"
#include "platform/HLog.h"

namespace {

// Save-file order of the words: the shield and gun words first, the two
// ammunition counts last.
constexpr int kFileOrder[HSAVED_WEAPON_WORDS] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1};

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
  for (int i = 0; i < HSAVED_WEAPON_WORDS; ++i) g_WeaponState[i] = 0;
  g_WeaponState[HWS_SHIELD_LEVEL0] = 1;
  g_WeaponState[HWS_ROCKET_COUNT] = 1;
  g_WeaponState[HWS_LASER_COUNT] = 1;
}

bool ClampWeaponState() {
  bool changed = false;
  for (int i = 0; i < HWEAPON_STATE_WORDS; ++i) {
    const int32_t clamped = std::clamp<int32_t>(g_WeaponState[i], 0, MaxOf(i));
    if (clamped != g_WeaponState[i]) {
      g_WeaponState[i] = clamped;
      changed = true;
    }
  }
  return changed;
}

bool LoadWeaponState(int levelIndex) {
  bool fromFile = false;
  if (levelIndex > 0) {
    char path[64];
    std::snprintf(path, sizeof(path), "Halvo\\Saves\\save%d.sav", levelIndex + 1);
    CHFile file(path, true);
    if (SUCCEEDED(file.Load())) {
      if (file.Size() < HSAVED_WEAPON_WORDS * 4u) {
        HLog("save file %s is damaged: %u bytes, %d expected; the new-game weapons are used\n", path, file.Size(),
             HSAVED_WEAPON_WORDS * 4);
      } else {
        for (int i = 0; i < HSAVED_WEAPON_WORDS; ++i) g_WeaponState[kFileOrder[i]] = file.ReadInt();
        fromFile = true;
      }
    }
  }
  if (!fromFile) SetDefaultWeaponState();
  g_WeaponState[HWS_TARGETING] = 0;
  if (ClampWeaponState()) HLog("save file of level %d holds weapon values out of range; they were clamped\n",
                               levelIndex + 1);
  return fromFile;
}
