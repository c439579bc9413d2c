// One pooled fighter-size explosion: a growing fireball, a flash with a
// frame sequence and a shrinking glare sprite, a point light, the screen
// glare and the radial blur fed while it burns, a blast hazard to the
// player's ship, and, with debris, twenty tumbling pieces trailing smoke,
// sixty streaks flying outward, sparks and metal clangs when a piece grazes
// the ship. Everything is loaded once at level build and reused per run.
#pragma once
#include <cstdint>
#include <string>

#include "game/effects/HExplosion.h"
#include "platform/HMath.h"

class CHEnemy;
class CHGameObject;
class CHParticleSystem;
class CHSoundBuffer;
class CHTextureMove;
class CHAutoSprite;

class CHFighterExplosion : public CHExplosion {
 public:
  static constexpr int kPieces = 20;
  static constexpr float kRunTime = 7.0f;

  // style -1, 0, 4, 8 or 9 picks the definitions; silent explosions add no
  // sound event; debris needs the "gibs" setting as well. Definitions come
  // from `definitions` when given (shared by a pool), else straight from
  // the loader.
  CHFighterExplosion(int style, bool silent, bool debris, CHDefinitionCache* definitions = nullptr);
  ~CHFighterExplosion() override;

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

  bool HasDebris() const { return m_Debris; }
  const D3DXVECTOR3& FireOrientation() const { return m_FireOrientation; }

  // Parts, for tests and the render test.
  CHGameObject* Piece(int i) const { return m_Pieces[i]; }
  CHGameObject* Spark(int i) const { return m_Sparks[i]; }
  CHGameObject* Smoke(int i) const { return m_Smoke[i]; }
  const D3DXVECTOR3& PieceDirection(int i) const { return m_PieceDirection[i]; }
  bool Grazed(int i) const { return m_Grazed[i] != 0; }

 private:
  // Deletes every loaded object and forgets the parts found in them.
  void Unload();
  void Scatter(const D3DXVECTOR3& position, const CHEnemy* enemy);
  void ScatterPieces(bool attached);
  void Graze(int i);
  void FeedScreenFlash();
  void SetStreak(CHAutoSprite* streak, const D3DXVECTOR3& a, const D3DXVECTOR3& b);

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
};
