// One pooled visual effect of a fixed kind: a flash that plays once (every
// kind), with sparks (laser kinds), rays fading out from the flash (plasma,
// lightning, arrivals, shields, player) or a growing, fading fire that faces
// the ship (rocket kinds); starting it also takes a free point light and
// adds the kind's sound event.
#pragma once
#include <string>

#include "Halvo/core/HObject.h"
#include "game/effects/HEffectParts.h"
#include "platform/HMath.h"

class CHAutoSprite;
class CHGameObject;
class CHParticleSystem;
class CHTextureMove;

// The kinds, by index; the names are the commands of "set_vfx".
enum HVFXKind : int {
  HVFX_LASER = 0,
  HVFX_PLASMA,
  HVFX_LIGHTNING,
  HVFX_ROCKET,
  HVFX_ROCKET2,
  HVFX_FIGHTER,
  HVFX_DESTR,
  HVFX_SHIELD1,
  HVFX_SHIELD2,
  HVFX_SHIELD3,
  HVFX_PLAYER,
  HVFX_LASER2,
  HVFX_LASER3,
  HVFX_KINDS
};

class CHVFX : public CHObject {
 public:
  static constexpr int kMaxRays = 20;

  explicit CHVFX(int kind, CHDefinitionCache* definitions = nullptr);
  ~CHVFX() override;
  CHVFX(const CHVFX&) = delete;
  CHVFX& operator=(const CHVFX&) = delete;

  // The command name of a kind ("laser" ... "laser3"), empty outside 0 to 12.
  static const char* KindName(int kind);
  // The kind of a command name (exact, case-sensitive), or -1.
  static int KindOf(const std::string& name);

  // Loads the kind's definitions; a second call replaces what the first loaded.
  HRESULT Init() override;
  HRESULT Update(float dt) override;
  void Start(const D3DXVECTOR3& position, const D3DXVECTOR3& direction);
  // Busy until its flash has played once (spark kinds also while sparks fly);
  // an effect that failed to load never runs.
  bool IsRunning() const;

  int Kind() const { return m_Kind; }
  bool IsLoaded() const { return m_Loaded; }
  int LightIndex() const { return m_Light.Index(); }
  const D3DXCOLOR& LightColour() const { return m_LightColour; }
  int RayCount() const { return m_RayCount; }
  CHGameObject* FlashObject() const { return m_Flash; }
  CHGameObject* FireObject() const { return m_Fire; }
  CHGameObject* SparksObject() const { return m_Sparks; }
  CHParticleSystem* Emitter() const { return m_Emitter; }
  CHTextureMove* FireFade() const { return m_FireFade; }
  CHAutoSprite* RayPart(int i) const { return m_RayParts[i]; }
  CHTextureMove* RayFade(int i) const { return m_RayFades[i]; }
  CHGameObject* RayObject(int i) const { return m_Rays[i]; }
  const CHFlashClock& Flash() const { return m_FlashClock; }

 private:
  HRESULT LoadDefinition(const std::string& file, CHGameObject** out);
  // Deletes every loaded object and forgets the parts found in them.
  void Unload();
  bool SparkKind() const;
  bool RocketKind() const;

  CHDefinitionCache* m_Definitions;
  int m_Kind;
  CHGameObject* m_Flash = nullptr;
  CHGameObject* m_Fire = nullptr;
  CHFlashClock m_FlashClock;
  CHTextureMove* m_FireFade = nullptr;
  CHGameObject* m_Sparks = nullptr;
  CHParticleSystem* m_Emitter = nullptr;
  CHEffectLight m_Light;
  D3DXCOLOR m_LightColour{1.0f, 1.0f, 1.0f, 1.0f};
  int m_RayCount = 0;
  CHGameObject* m_Rays[kMaxRays] = {};
  D3DXVECTOR3 m_RaySpread[kMaxRays];
  CHAutoSprite* m_RayParts[kMaxRays] = {};
  CHTextureMove* m_RayFades[kMaxRays] = {};
  bool m_Loaded = false;
};
