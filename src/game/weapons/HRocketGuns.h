// A rocket launcher of the ship: single launchers ("rockets", one rocket per
// shot) and salvo launchers ("rockets2", four per shot). Each owns 128 slots,
// each slot an unguided rocket with its exhaust streak and a homing rocket
// with its trail ribbon. Rockets home on the enemies the heads-up display has
// locked for the launcher (mailbox "rockets") and fly straight without one;
// every shot spends one unit of the kind's ammunition.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/weapons/HGunMount.h"
#include "game/weapons/HWeapon.h"
#include "platform/HMath.h"

class CHAutoSprite;
class CHSprite;
class CHGameObject;
class CHTail;
class CHWeaponModels;

constexpr int HROCKET_SLOTS = 128;

class CHRocketGuns : public CHWeapon {
 public:
  CHRocketGuns(CHGameObject* ship, const std::string& mountName, bool hasGunNode, const D3DXVECTOR3& muzzleOffset,
               int32_t shotIdBase, float maximumRecoil, const std::vector<D3DXVECTOR3>& salvoOffsets,
               int32_t salvoCount, CHWeaponModels* models = nullptr);
  // Destroys the homing rockets and trail ribbons; the base the rest.
  ~CHRocketGuns() override;

  // Finds the launcher's nodes and loads its 128 slots.
  HRESULT Init() override;
  // Targets, flights, launch, flash, recoil, aiming posts, then the base update.
  HRESULT Update(float dt) override;
  void SetActive(bool active) override;

  bool IsSalvo() const { return !m_SalvoOffsets.empty(); }
  int SlotCount() const { return static_cast<int>(m_Homing.size()); }
  CHGameObject* Unguided(int i) const { return m_Unguided[static_cast<size_t>(i)]; }
  CHGameObject* Streak(int i) const { return m_Streaks[static_cast<size_t>(i)]; }
  CHAutoSprite* StreakSprite(int i) const { return m_StreakSprites[static_cast<size_t>(i)]; }
  CHGameObject* Homing(int i) const { return m_Homing[static_cast<size_t>(i)]; }
  CHTail* Trail(int i) const { return m_Trails[static_cast<size_t>(i)]; }
  const D3DXVECTOR3& UnguidedDirection(int i) const { return m_UnguidedDirs[static_cast<size_t>(i)]; }
  const D3DXVECTOR3& HomingDirection(int i) const { return m_HomingDirs[static_cast<size_t>(i)]; }
  int32_t HomingTarget(int i) const { return m_HomingTargets[static_cast<size_t>(i)]; }
  float Age(int i) const { return m_Ages[static_cast<size_t>(i)]; }
  const std::vector<int32_t>& Targets() const { return m_Targets; }
  int32_t HomingLaunches() const { return m_HomingLaunches; }
  const CHGunMount& Mount() const { return m_Mount; }

  // Test hook: places unguided rocket i in flight as a launch would.
  void LaunchUnguided(int i, const D3DXVECTOR3& position, const D3DXVECTOR3& direction);
  // Test hook: places homing rocket j in flight at a target handle.
  void LaunchHoming(int j, const D3DXVECTOR3& position, const D3DXVECTOR3& direction, int32_t target);

 private:
  // Reads the "rockets" mailbox and drops the enemies that are gone.
  void UpdateTargets();
  // The rocket flights of every slot (unguided, then homing) and the drawing
  // of the homing rockets and their ribbons.
  void FlyUnguided(float dt, const D3DXVECTOR3& launchPoint);
  void FlyHoming(float dt, const D3DXVECTOR3& launchPoint);
  void DrawHoming(float dt);
  // Updates the unguided rockets and streaks in flight.
  void UpdateUnguidedModels(float dt);
  // Launches one shot when the launcher may fire.
  void Fire(float dt, const D3DXVECTOR3& launchPoint, const D3DXVECTOR3& forward);
  // The posts of a rocket that crosses an enemy rocket; true when one went down.
  bool Intercept(const D3DXVECTOR3& position, int32_t id);
  // Whether a reply in "fighter_hit1" names the id; counts the hit.
  bool HitReply(int32_t id);
  // The flame of a flying rocket flickers.
  static void Flicker(CHSprite* flame, float dt);
  // The launch point of a salvo rocket.
  D3DXVECTOR3 SalvoPoint(size_t offset) const;

  std::vector<CHGameObject*> m_Homing;  // owned
  std::vector<CHTail*> m_Trails;        // owned
  std::vector<D3DXMATRIX> m_HomingOrientations;
  std::vector<int32_t> m_HomingTargets;  // enemy handles
  std::vector<D3DXVECTOR3> m_UnguidedDirs;
  std::vector<D3DXVECTOR3> m_HomingDirs;
  std::vector<float> m_RangeFactors;
  std::vector<D3DXVECTOR3> m_StreakTails;
  std::vector<D3DXVECTOR3> m_LastPositions;
  std::vector<float> m_Ages;
  std::vector<CHGameObject*> m_Unguided;  // owned
  std::vector<CHGameObject*> m_Streaks;   // owned
  // Hidden rockets and streaks skip their updates (see SkipsUpdatesWhileHidden).
  bool m_SkipHidden = false;
  // One past the highest slot ever launched, unguided and homing: only a
  // launch shows a rocket, so every rocket (and streak) past it has stayed
  // hidden since Init and the flights need not look at it.
  size_t m_UnguidedUsed = 0;
  size_t m_HomingUsed = 0;
  std::vector<CHAutoSprite*> m_StreakSprites;
  std::vector<CHSprite*> m_UnguidedFlames;  // the rockets' parts "sprite0", or null
  std::vector<CHSprite*> m_HomingFlames;
  std::vector<int32_t> m_Targets;  // enemy handles in arrival order
  int32_t m_HomingLaunches = 0;
  CHWeaponModels* m_Models;
  CHGunMount m_Mount;
  int32_t m_ShotIdBase;
  std::vector<D3DXVECTOR3> m_SalvoOffsets;
  int32_t m_SalvoCount;
  bool m_BadMailLogged = false;
};
