// The bolt guns of the ship: laser and plasma cannons. Both are one gun with
// the constants of its kind in a table: a pool of 32 bolts fired from the
// muzzle at a fixed period while the trigger is held, each flying straight
// until it is out of range or a fighter replies that it was hit. A bolt that
// passes within 1.0 of an enemy rocket shoots it down.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/weapons/HGunMount.h"
#include "game/weapons/HWeapon.h"
#include "platform/HMath.h"

class CHGameObject;
class CHWeaponModels;

// What tells a laser gun from a plasma gun.
struct HBoltKind {
  const char* source;      // the name in log lines
  const char* definition;  // the bolt's object definition
  float speed;             // units per second
  float range;             // units from the muzzle, times the bolt's range factor
  float damage;
  float reach;
  const char* shotKind;    // kind of the player-shot record
  bool orientParts;        // the bolt's parts take the muzzle's orientation
  float period;            // seconds between shots (x3 at zero energy)
  float drain;             // energy per second at difficulty 1 (+0.01 per level)
  const char* sound;       // sound event of a shot
  float soundSpacing;      // least seconds between two sound events
  D3DXCOLOR light;         // muzzle light colour
  int shotsCounter;        // g_LevelStats counters
  int hitsCounter;
  float targetDistance;    // g_TargetDistance while selected
  const char* crosshair;   // argument of "change_target"
};

extern const HBoltKind g_LaserKind;
extern const HBoltKind g_PlasmaKind;

constexpr int HBOLT_POOL = 32;

class CHBoltGuns : public CHWeapon {
 public:
  CHBoltGuns(const HBoltKind& kind, CHGameObject* ship, const std::string& mountName, bool hasGunNode,
             const D3DXVECTOR3& muzzleOffset, int32_t shotIdBase, float maximumRecoil,
             CHWeaponModels* models = nullptr);

  ~CHBoltGuns() override;

  // Finds the gun's nodes and loads the bolt pool.
  HRESULT Init() override;
  // Bolts, firing, light, recoil and flash, then the base update.
  HRESULT Update(float dt) override;
  // Shows or hides the mount and reports the crosshair to the heads-up display.
  void SetActive(bool active) override;

  const HBoltKind& Kind() const { return m_Kind; }
  int BoltCount() const { return static_cast<int>(m_Bolts.size()); }
  CHGameObject* Bolt(int i) const { return m_Bolts[static_cast<size_t>(i)]; }
  const D3DXVECTOR3& BoltDirection(int i) const { return m_Directions[static_cast<size_t>(i)]; }
  int FlyingBolts() const;
  const CHGunMount& Mount() const { return m_Mount; }

 private:
  const HBoltKind& m_Kind;
  CHWeaponModels* m_Models;
  // Updates the bolts (the hidden ones only when they must).
  void UpdateBolts(float dt);

  std::vector<CHGameObject*> m_Bolts;  // owned
  // Hidden bolts skip their updates (see SkipsUpdatesWhileHidden).
  bool m_SkipHidden = false;
  std::vector<D3DXVECTOR3> m_Directions;
  std::vector<float> m_RangeFactors;
  float m_SoundTimer = 0.0f;
  CHGunMount m_Mount;
  int32_t m_ShotIdBase;
  bool m_BadMailLogged = false;
};

class CHLaserGuns : public CHBoltGuns {
 public:
  CHLaserGuns(CHGameObject* ship, const std::string& mountName, bool hasGunNode, const D3DXVECTOR3& muzzleOffset,
              int32_t shotIdBase, float maximumRecoil, CHWeaponModels* models = nullptr)
      : CHBoltGuns(g_LaserKind, ship, mountName, hasGunNode, muzzleOffset, shotIdBase, maximumRecoil, models) {}
};

class CHPlasmaGuns : public CHBoltGuns {
 public:
  CHPlasmaGuns(CHGameObject* ship, const std::string& mountName, bool hasGunNode, const D3DXVECTOR3& muzzleOffset,
               int32_t shotIdBase, float maximumRecoil, CHWeaponModels* models = nullptr)
      : CHBoltGuns(g_PlasmaKind, ship, mountName, hasGunNode, muzzleOffset, shotIdBase, maximumRecoil, models) {}
};
