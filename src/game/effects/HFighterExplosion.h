// One pooled fighter-size explosion: a growing fireball, a flash with a
// frame sequence and a shrinking glare sprite, a point light, the screen
// glare and the radial blur fed while it burns, a blast hazard to the
// player's ship, and, with debris, twenty tumbling pieces trailing smoke,
// sixty streaks flying outward, sparks and metal clangs when a piece grazes
// the ship. Everything is loaded once at level build and reused per run.
#pragma once
#include <cstdint>
#include <string>

#include "Halvo/core/HObject.h"
#include "game/effects/HEffectParts.h"
#include "platform/HMath.h"

class CHEnemy;
class CHGameObject;
class CHParticleSystem;
class CHSoundBuffer;
class CHSprite;
class CHTextureMove;
class CHAutoSprite;

class CHFighterExplosion : public CHObject {
 public:
  static constexpr int kPieces = 20;
  static constexpr float kRunTime = 7.0f;

  // style -1, 0, 4, 8 or 9 picks the definitions; silent explosions add no
  // sound event; debris needs the "gibs" setting as well. Definitions come
  // from `definitions` when given (shared by a pool), else straight from
  // the loader.
  CHFighterExplosion(int style, bool silent, bool debris, CHDefinitionCache* definitions = nullptr);
  ~CHFighterExplosion() override;
  CHFighterExplosion(const CHFighterExplosion&) = delete;
  CHFighterExplosion& operator=(const CHFighterExplosion&) = delete;

  // Loads every definition and sound of the style; the first failure code.
  // A second call stops the explosion and replaces what the first loaded.
  HRESULT Init() override;
  HRESULT Update(float dt) override;

  // Places an idle explosion at an enemy (the fire faces along the enemy's
  // own z axis as it is drawn) or at a point, and scatters its debris; a
  // running explosion ignores both.
  void AttachTo(const CHEnemy* enemy);
  void PlaceAt(float x, float y, float z, const D3DXVECTOR3* direction);
  // Starts the placed explosion, or (start false) stops it.
  void Start(bool start, bool sound);

  bool IsActive() const { return m_Active; }
  // Whether Load succeeded; a pool never starts an explosion that did not load.
  bool IsLoaded() const { return m_Loaded; }
  bool HasDebris() const { return m_Debris; }
  int Style() const { return m_Style; }
  float Time() const { return m_Time; }
  int LightIndex() const { return m_Light.Index(); }
  const D3DXVECTOR3& Position() const { return m_Position; }
  const D3DXVECTOR3& FireOrientation() const { return m_FireOrientation; }

  // Parts, for tests and the render test.
  CHGameObject* Fire() const { return m_Fire; }
  CHGameObject* Main() const { return m_Main; }
  CHGameObject* Piece(int i) const { return m_Pieces[i]; }
  CHGameObject* Spark(int i) const { return m_Sparks[i]; }
  CHGameObject* Smoke(int i) const { return m_Smoke[i]; }
  CHTextureMove* FireFade() const { return m_FireFade; }
  CHSprite* FlashSprite() const { return m_FlashSprite; }
  const CHFlashClock& Flash() const { return m_Flash; }
  const D3DXVECTOR3& PieceDirection(int i) const { return m_PieceDirection[i]; }
  bool Grazed(int i) const { return m_Grazed[i] != 0; }

 private:
  // Deletes every loaded object and forgets the parts found in them.
  void Unload();
  HRESULT LoadDefinition(const std::string& file, CHGameObject** out);
  void Scatter(const D3DXVECTOR3& position, const CHEnemy* enemy);
  void ScatterPieces(bool attached);
  void Graze(int i);
  void FeedScreenFlash();
  void SetStreak(CHAutoSprite* streak, const D3DXVECTOR3& a, const D3DXVECTOR3& b);

  CHDefinitionCache* m_Definitions;
  CHEffectLight m_Light;
  CHGameObject* m_Fire = nullptr;
  CHTextureMove* m_FireFade = nullptr;
  float m_FireGrowth = 3.0f;
  bool m_Active = false;
  float m_Time = 0.0f;
  CHGameObject* m_Main = nullptr;
  D3DXVECTOR3 m_Position{0.0f, 0.0f, 0.0f};
  int m_Style;
  CHFlashClock m_Flash;
  CHSprite* m_FlashSprite = nullptr;
  bool m_Silent;
  uint8_t m_Grazed[kPieces] = {};
  CHGameObject* m_Pieces[kPieces] = {};
  CHTextureMove* m_PieceFades[kPieces] = {};
  D3DXVECTOR3 m_PieceDirection[kPieces];
  D3DXVECTOR3 m_SpinAxis[kPieces];
  float m_Speed[kPieces] = {};
  float m_SpinRate[kPieces] = {};
  CHGameObject* m_Smoke[kPieces] = {};
  CHParticleSystem* m_SmokeTrail[kPieces] = {};
  CHParticleSystem* m_SmokePuffs[kPieces] = {};
  bool m_GrazingClosed = false;
  CHGameObject* m_Sparks[kPieces] = {};
  CHParticleSystem* m_SparkEmitters[kPieces] = {};
  bool m_Debris;
  CHSoundBuffer* m_Metal[3] = {};
  D3DXVECTOR3 m_FireOrientation{0.0f, 0.0f, 1.0f};
  bool m_FlashPending = false;
  CHGameObject* m_Streaks[3][kPieces] = {};
  CHAutoSprite* m_StreakParts[3][kPieces] = {};
  CHTextureMove* m_StreakFades[3][kPieces] = {};
  D3DXVECTOR3 m_StreakRandom[3][kPieces];
  bool m_Loaded = false;
};
