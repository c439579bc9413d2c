// The ship's weapon system: 24 guns, six kinds on four mounts each, in six
// weapon groups. One group is selected at a time and only its guns on the
// mounts in use (the group's count in g_WeaponState) are switched on. Keys
// select groups, bonuses raise counts and ammunition through "weapon_upgrade",
// and every selection is reported to the heads-up display. All 24 guns are
// updated every frame, so a switched-off gun keeps moving its shots.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Halvo/core/HObject.h"
#include "game/ship/HShipLinks.h"
#include "game/weapons/HWeaponModels.h"
#include "platform/HMath.h"

class CHGameObject;
class CHSceneObject;
class CHSoundBuffer;
class CHWeapon;

constexpr int HWEAPON_KINDS = 6;
constexpr int HWEAPON_SLOTS = 4;

// One weapon group: its name and its count (mounts in use).
struct HWeaponGroup {
  std::string name;
  int32_t count;
};

class CHWeaponSystem : public CHObject, public CHShipWeapons {
 public:
  explicit CHWeaponSystem(CHGameObject* shipModel);
  // Deletes the guns; a fighter held by the lightning is let go.
  ~CHWeaponSystem() override;

  // Builds the guns on the ship model's mounts and selects group 0.
  HRESULT Load() override;
  HRESULT Init() override { return Load(); }
  // Selection keys, upgrades, then every gun.
  HRESULT Update(float dt) override;
  void Refresh() override;

  // Group counts := the six count words of g_WeaponState.
  void CopyCounts();
  // Switches every gun and marker off, then the group's first `count` guns
  // and markers on, and reports the selection.
  void SelectGroup(int group, int32_t count);

  int CurrentGroup() const { return m_CurrentGroup; }
  const std::vector<HWeaponGroup>& Groups() const { return m_Groups; }
  // The gun of a kind (group index) and slot, or null before Load.
  CHWeapon* Gun(int kind, int slot) const { return m_Guns[kind][slot]; }
  CHSceneObject* Marker(int slot) const { return m_Markers[slot]; }

  // The mount names, group by group, slots 0 to 3.
  static const char* const kMountNames[HWEAPON_KINDS][HWEAPON_SLOTS];

 private:
  // Steps from the current group in `step` (+1 or -1) to the next group
  // with guns; false when no group has any.
  bool StepGroup(int step);
  void ApplyUpgrade(const std::string& command, const std::string& argument);
  void PostIcons() const;

  CHGameObject* m_ShipModel;
  CHSoundBuffer* m_SelectSound = nullptr;
  CHWeaponModels m_Models;
  CHWeapon* m_Guns[HWEAPON_KINDS][HWEAPON_SLOTS] = {};
  CHSceneObject* m_Markers[HWEAPON_SLOTS] = {};
  std::vector<HWeaponGroup> m_Groups;
  int m_CurrentGroup = 0;
};

// The factory the ship builds its weapon system with.
CHShipWeapons* MakeWeaponSystem(CHGameObject* shipModel);
