// The beam battery: one slot fires one straight beam from the ship's muzzle
// to a fixed end point beyond the aim point. A short beam lives 0.5 s and is
// published to the player's guns every frame while it can hit; a long beam
// lives 3 s and is only drawn. The width grows and shrinks with the beam's
// age. A hit reported on "cease_fire0" cuts the beam at the impact point.
#pragma once
#include <memory>

#include "game/enemies/HEnemyBattery.h"

class CHAutoSprite;

class CHEnemyBeamLasers : public CHEnemyBattery {
 public:
  // Types 0 to 6.
  explicit CHEnemyBeamLasers(int32_t type);
  ~CHEnemyBeamLasers() override;

  HRESULT Load() override;
  HRESULT Update(float dt) override;
  void FollowMuzzle(const D3DXVECTOR3& muzzle) override;

  // Of the battery's type: the length added beyond the aim point, the
  // lifetime, and whether it is a long beam (never published).
  float Extension() const;
  float Lifetime() const;
  bool IsLong() const;
  // The strip's width at an age, by the short or long profile.
  static float Width(bool longBeam, float age);

  std::unique_ptr<CHGameObject> m_Shot;
  CHAutoSprite* m_Beam = nullptr;  // the beam's "autosprite0", inside m_Shot
  D3DXVECTOR3 m_End{0.0f, 0.0f, 0.0f};
  float m_Age = 0.0f;

 protected:
  void PrepareShot() override;
};
