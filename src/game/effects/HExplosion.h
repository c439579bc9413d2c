// What every pooled explosion has: a main object whose "sprite0" part plays a
// flash once and whose "sprite1" part is a glare sprite that shrinks away, a
// fireball with a fading texture, a point light, the clock of a run and the
// blast hazards it sends toward the player's ship. The fighter and destroyer
// explosions add their own debris, timing and end of a run.
#pragma once
#include <string>
#include <vector>

#include "Halvo/core/HObject.h"
#include "game/effects/HEffectParts.h"
#include "platform/HMath.h"

class CHGameObject;
class CHSprite;
class CHTextureMove;

class CHExplosion : public CHObject {
 public:
  ~CHExplosion() override;
  CHExplosion(const CHExplosion&) = delete;
  CHExplosion& operator=(const CHExplosion&) = delete;

  bool IsActive() const { return m_Active; }
  // Whether Init succeeded; a pool never starts an explosion that did not load.
  bool IsLoaded() const { return m_Loaded; }
  int Style() const { return m_Style; }
  float Time() const { return m_Time; }
  int LightIndex() const { return m_Light.Index(); }
  const D3DXVECTOR3& Position() const { return m_Position; }

  // Parts, for tests and the render test.
  CHGameObject* Fire() const { return m_Fire; }
  CHGameObject* Main() const { return m_Main; }
  CHTextureMove* FireFade() const { return m_FireFade; }
  CHSprite* FlashSprite() const { return m_FlashSprite; }
  const CHFlashClock& Flash() const { return m_Flash; }

  // The first explosion of a pool, in pool order, that loaded and is not
  // running; null when there is none.
  template <class Explosion>
  static Explosion* FindIdle(const std::vector<Explosion*>& pool) {
    for (Explosion* e : pool)
      if (e->IsLoaded() && !e->IsActive()) return e;
    return nullptr;
  }

 protected:
  // Definitions come from `definitions` when given (shared by a pool), else
  // straight from the loader. `growth` is the fire's growth rate at a start.
  CHExplosion(const std::string& name, int style, float growth, CHDefinitionCache* definitions);

  HRESULT LoadDefinition(const std::string& file, CHGameObject** out);
  // Loads the fireball; its fade stands at 0 until a run starts it.
  HRESULT LoadFire(const std::string& file);
  // The last step of a load: hides the fire and the main object (`mainFile`)
  // and finds the flash sequence and the glare sprite in the latter.
  HRESULT FinishLoad(const std::string& mainFile);
  // Stops a run and deletes the fire and the main object.
  void UnloadFlashAndFire();

  // The first steps of Start: the growth rate back to its start value; a run
  // starts only when `start` is set and the explosion loaded, else the fire
  // is hidden. True when a run starts (its clock then stands at 0).
  bool Begin(bool start, float growth);
  // The fire shown at a uniform scale with its fade running from full at
  // `fadeRate` per second.
  void ShowFire(float scale, float fadeRate);
  // The main object shown, its flash from the first frame, the glare sprite
  // at `halfSize` and a white light of `lightRange` when one is free.
  void ShowFlash(float halfSize, float lightRange);
  // A blast hazard from the main object `length` units toward the camera.
  void AddBlast(float length) const;

  // Grows an object's uniform scale by growth x dt; its world matrix becomes
  // that scaling, turned so that +z faces `facing` (when given), at `at`.
  static void Grow(CHGameObject* object, float growth, float dt, const D3DXVECTOR3& at,
                   const D3DXVECTOR3* facing);
  // Shrinks the glare sprite by `amount` on each side, not below nothing.
  void ShrinkFlashSprite(float amount);
  // Once the flash has played the main object is hidden (also when no light
  // was free, so its last frame does not hang in the air) and the light is
  // given back; true then.
  bool EndFlash();
  // The last step of an update: the flash clock and the main object.
  void UpdateFlash(float dt);

  // A hazard record of a blast (or a piece grazing the ship) from `start` to
  // `end`, under the id no battery has.
  static void AddHazard(const D3DXVECTOR3& start, const D3DXVECTOR3& end);
  static void SetUniformScale(CHGameObject* object, float scale);
  // A texture fade from full (255, also its upper value) at `rate` per second.
  static void FadeFromFull(CHTextureMove* fade, float rate);
  static D3DXVECTOR3 CameraPosition();

  CHDefinitionCache* m_Definitions;
  CHEffectLight m_Light;
  CHGameObject* m_Fire = nullptr;
  CHTextureMove* m_FireFade = nullptr;
  float m_Growth;
  bool m_Active = false;
  float m_Time = 0.0f;
  CHGameObject* m_Main = nullptr;
  D3DXVECTOR3 m_Position{0.0f, 0.0f, 0.0f};
  int m_Style;
  CHFlashClock m_Flash;
  CHSprite* m_FlashSprite = nullptr;
  bool m_Loaded = false;
};
