// The rocket battery: one slot fires one unguided rocket that flies straight
// at 50 units a second with a glowing body, a tail band and (with the "rocket"
// setting) a smoke trail. It is published to the player's guns every frame,
// which may shoot it down ("cease_fire2"): it then explodes with a flash, a
// point light and a sound. A rocket not shot down flies on to 600 units from
// the ship. The slot stays busy until the tail has closed behind it.
#pragma once
#include <memory>
#include <vector>

#include "game/enemies/HEnemyBattery.h"

class CHAutoSprite;

class CHEnemyRockets : public CHEnemyBattery {
 public:
  static constexpr float kSpeed = 50.0f;
  static constexpr float kRange = 600.0f;
  static constexpr float kTipAhead = 3.0f;
  static constexpr float kTailLength = 30.0f;
  static constexpr float kTailAngle = 0.2f;

  // Type 0 uses the "3" models, every other type the "4" models.
  explicit CHEnemyRockets(int32_t type);
  ~CHEnemyRockets() override;

  HRESULT Load() override;
  HRESULT Update(float dt) override;

  // [0] the rocket (its "sprite0" is the glow), [1] the tail.
  std::vector<std::unique_ptr<CHGameObject>> m_Models;
  CHAutoSprite* m_Tail = nullptr;  // the tail's "autosprite0"
  D3DXVECTOR3 m_Pos{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_TailEnd{0.0f, 0.0f, 0.0f};
  std::unique_ptr<CHGameObject> m_Smoke;
  std::unique_ptr<CHGameObject> m_Explosion;
  CHTextureAnim* m_ExplosionAnim = nullptr;
  int32_t m_Light = -1;

 protected:
  void PrepareShot() override;

 private:
  CHGameObject* Rocket() const { return m_Models.size() > 0 ? m_Models[0].get() : nullptr; }
  CHGameObject* TailModel() const { return m_Models.size() > 1 ? m_Models[1].get() : nullptr; }
  void StartExplosion();
};
