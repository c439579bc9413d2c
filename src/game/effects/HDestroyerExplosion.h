// One pooled destroyer-size explosion: a large flash with a frame sequence
// and a shrinking glare sprite, a fireball that grows ever faster, a strong
// point light that dims with the fire, ten particle clouds thrown outward and
// a blast hazard to the player's ship. Style 2 adds a shock wave turned along
// the request's direction; style 1 shows a standing cloud and no fire.
#pragma once
#include "game/effects/HExplosion.h"
#include "platform/HMath.h"

class CHGameObject;
class CHParticleSystem;
class CHTextureMove;

class CHDestroyerExplosion : public CHExplosion {
 public:
  static constexpr int kClouds = 10;

  explicit CHDestroyerExplosion(int style, CHDefinitionCache* definitions = nullptr);
  ~CHDestroyerExplosion() override;

  // Loads the style's definitions; the first failure code. A second call
  // stops the explosion and replaces what the first loaded.
  HRESULT Init() override;
  HRESULT Update(float dt) override;

  // Places an idle explosion; the clouds will emit `emitLimit` particles each.
  void Prepare(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, unsigned emitLimit);
  void Start(bool start);

  CHGameObject* Blast() const { return m_Blast; }
  CHGameObject* Cloud(int i) const { return m_Debris[i].cloud; }
  CHGameObject* StaticCloud() const { return m_StaticCloud; }
  const D3DXVECTOR3& CloudDirection(int i) const { return m_Debris[i].direction; }
  // The limit after which a run may end: 10 s for style 1, else 5 s.
  float RunTime() const { return m_Style == 1 ? 10.0f : 5.0f; }

 private:
  // Deletes every loaded object and forgets the parts found in them.
  void Unload();

  struct Debris {
    D3DXVECTOR3 direction{0.0f, 0.0f, 0.0f};
    float speed = 0.0f;
    CHGameObject* cloud = nullptr;
    CHParticleSystem* emitter = nullptr;
  };

  Debris m_Debris[kClouds];
  D3DXVECTOR3 m_Direction{0.0f, 0.0f, 1.0f};
  CHGameObject* m_Blast = nullptr;
  CHTextureMove* m_BlastFade = nullptr;
  CHGameObject* m_StaticCloud = nullptr;
};
