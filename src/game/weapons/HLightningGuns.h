// A lightning projector of the ship. It fires no bolts: while fire is held it
// runs a discharge, one strip from the muzzle that grows to 400 units, stays
// while fire is held and shrinks back after release. The first fighter the
// discharge hits is caught (the fighters' hit test names it in
// g_LightningTarget); the gun pulls it along the holding direction and throws
// it along the beam when fire is released.
#pragma once
#include <cstdint>
#include <string>

#include "game/weapons/HGunMount.h"
#include "game/weapons/HWeapon.h"
#include "platform/HMath.h"

class CHAutoSprite;
class CHEnemy;
class CHGameObject;
class CHWeaponModels;

class CHLightningGuns : public CHWeapon {
 public:
  CHLightningGuns(CHGameObject* ship, const std::string& mountName, bool hasGunNode, const D3DXVECTOR3& muzzleOffset,
                  int32_t shotId, float maximumRecoil, CHWeaponModels* models = nullptr);
  ~CHLightningGuns() override;

  // Finds the gun's nodes, loads "lightning_charge.adf" and the looping sound.
  HRESULT Init() override;
  HRESULT Update(float dt) override;
  // On: reports the crosshair. Off: ends the discharge and throws a held fighter.
  void SetActive(bool active) override;

  float Charge() const { return m_Charge; }
  bool BeamOn() const { return m_BeamOn; }
  bool Discharging() const;
  CHAutoSprite* BeamSprite() const { return m_Sprite; }
  const CHGunMount& Mount() const { return m_Mount; }

 private:
  // Places the strip between two points with the discharge's width.
  void PlaceBeam(const D3DXVECTOR3& start, const D3DXVECTOR3& end);
  // Sets the lightning mark of a fighter the first time and counts it.
  static void Mark(CHEnemy* enemy);
  void StopSound();

  CHWeaponModels* m_Models;
  CHGameObject* m_ChargeObject = nullptr;  // also the one owned object
  CHAutoSprite* m_Sprite = nullptr;
  float m_Charge = 0.8f;
  D3DXVECTOR3 m_Spread{0.0f, 0.0f, 0.0f};
  CHGunMount m_Mount;
  int32_t m_ShotId;
  bool m_BeamOn = false;
  bool m_BadMailLogged = false;
};
