// The laser battery: one slot fires one bolt that flies straight at 120 units
// a second, is tested against the player's ship every frame as the 10-unit
// segment ahead of it (a hazard record) and ends 220 units from the ship or
// when the ship reports the hit on "cease_fire1".
#pragma once
#include <memory>

#include "game/enemies/HEnemyBattery.h"

class CHAutoSprite;

class CHEnemyLasers : public CHEnemyBattery {
 public:
  static constexpr float kSpeed = 120.0f;
  static constexpr float kRange = 220.0f;
  static constexpr float kLength = 10.0f;

  // Types 0 to 2: bolts "laz2", "laz4", "laz8".
  explicit CHEnemyLasers(int32_t type);
  ~CHEnemyLasers() override;

  HRESULT Load() override;
  HRESULT Update(float dt) override;

  // Damage of the hazard records of a type: (type + 1) x 0.75.
  float Damage() const { return static_cast<float>(m_Type + 1) * 0.75f; }

  std::unique_ptr<CHGameObject> m_Shot;
  CHAutoSprite* m_Bolt = nullptr;  // the bolt's "autosprite0", inside m_Shot
  D3DXVECTOR3 m_Pos{0.0f, 0.0f, 0.0f};

 protected:
  void PrepareShot() override;
};
