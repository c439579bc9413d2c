// A beam laser of the ship: a straight beam of 0.2 s that reaches 200 units
// from the muzzle or ends at the first fighter that reports a hit. While it
// runs it is entered into the player-shot list every frame with a damage
// proportional to the frame time, and it shoots down enemy rockets it crosses.
#pragma once
#include <cstdint>
#include <string>

#include "game/weapons/HGunMount.h"
#include "game/weapons/HWeapon.h"
#include "platform/HMath.h"

class CHAutoSprite;
class CHGameObject;
class CHWeaponModels;

class CHBeamGuns : public CHWeapon {
 public:
  CHBeamGuns(CHGameObject* ship, const std::string& mountName, bool hasGunNode, const D3DXVECTOR3& muzzleOffset,
             int32_t shotId, float maximumRecoil, CHWeaponModels* models = nullptr);

  // Finds the gun's nodes and loads the beam model "laz3.adf".
  HRESULT Init() override;
  HRESULT Update(float dt) override;
  void SetActive(bool active) override;

  bool BeamRunning() const;
  float Age() const { return m_Age; }
  CHAutoSprite* BeamSprite() const { return m_Sprite; }
  const CHGunMount& Mount() const { return m_Mount; }

  // Half-width of the beam at an age: it opens in 0.025 s and closes over
  // its last 0.05 s.
  static float WidthAt(float age);

 private:
  // Places the beam sprite between two points and fits its bounds to them.
  void PlaceBeam(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float width);

  CHWeaponModels* m_Models;
  CHGameObject* m_Beam = nullptr;  // also the one owned object
  CHAutoSprite* m_Sprite = nullptr;
  float m_Age = 0.2f;
  float m_SoundTimer = 0.0f;
  D3DXVECTOR3 m_AimOffset{0.0f, 0.0f, 0.0f};
  CHGunMount m_Mount;
  int32_t m_ShotId;
  bool m_BadMailLogged = false;
};
