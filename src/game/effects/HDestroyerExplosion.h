// One pooled destroyer-size explosion: a large flash with a frame sequence
// and a shrinking glare sprite, a fireball that grows ever faster, a strong
// point light that dims with the fire, ten particle clouds thrown outward and
// a blast hazard to the player's ship. Style 2 adds a shock wave turned along
// the request's direction; style 1 shows a standing cloud and no fire.
#pragma once
#include "Halvo/core/HObject.h"
#include "game/effects/HEffectParts.h"
#include "platform/HMath.h"

class CHGameObject;
class CHParticleSystem;
class CHSprite;
class CHTextureMove;

class CHDestroyerExplosion : public CHObject {
 public:
  static constexpr int kClouds = 10;

  explicit CHDestroyerExplosion(int style, CHDefinitionCache* definitions = nullptr);
  ~CHDestroyerExplosion() override;
  CHDestroyerExplosion(const CHDestroyerExplosion&) = delete;
  CHDestroyerExplosion& operator=(const CHDestroyerExplosion&) = delete;

  // Loads the style's definitions; the first failure code. A second call
  // stops the explosion and replaces what the first loaded.
  HRESULT Init() override;
  HRESULT Update(float dt) override;

  // Places an idle explosion; the clouds will emit `emitLimit` particles each.
  void Prepare(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, unsigned emitLimit);
  void Start(bool start);

  bool IsActive() const { return m_Active; }
  bool IsLoaded() const { return m_Loaded; }
  int Style() const { return m_Style; }
  float Time() const { return m_Time; }
  int LightIndex() const { return m_Light.Index(); }
  CHGameObject* Fire() const { return m_Fire; }
  CHGameObject* Main() const { return m_Main; }
  CHGameObject* Blast() const { return m_Blast; }
  CHGameObject* Cloud(int i) const { return m_Debris[i].cloud; }
  CHGameObject* StaticCloud() const { return m_StaticCloud; }
  const D3DXVECTOR3& CloudDirection(int i) const { return m_Debris[i].direction; }
  CHTextureMove* FireFade() const { return m_FireFade; }
  const CHFlashClock& Flash() const { return m_Flash; }
  // The limit after which a run may end: 10 s for style 1, else 5 s.
  float RunTime() const { return m_Style == 1 ? 10.0f : 5.0f; }

 private:
  HRESULT LoadDefinition(const std::string& file, CHGameObject** out);
  // Deletes every loaded object and forgets the parts found in them.
  void Unload();

  struct Debris {
    D3DXVECTOR3 direction{0.0f, 0.0f, 0.0f};
    float speed = 0.0f;
    CHGameObject* cloud = nullptr;
    CHParticleSystem* emitter = nullptr;
  };

  CHDefinitionCache* m_Definitions;
  CHEffectLight m_Light;
  CHGameObject* m_Fire = nullptr;
  float m_Growth = 2.0f;
  bool m_Active = false;
  float m_Time = 0.0f;
  CHGameObject* m_Main = nullptr;
  D3DXVECTOR3 m_Position{0.0f, 0.0f, 0.0f};
  int m_Style;
  CHFlashClock m_Flash;
  CHSprite* m_FlashSprite = nullptr;
  Debris m_Debris[kClouds];
  CHTextureMove* m_FireFade = nullptr;
  D3DXVECTOR3 m_Direction{0.0f, 0.0f, 1.0f};
  CHGameObject* m_Blast = nullptr;
  CHTextureMove* m_BlastFade = nullptr;
  CHGameObject* m_StaticCloud = nullptr;
  bool m_Loaded = false;
};
