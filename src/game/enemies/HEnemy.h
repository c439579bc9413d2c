// The common base of the level's enemies (fighters, destroyers, bonus
// carriers): the flags and fields that the ship, the guns, the heads-up
// display and the effects read or set, and the handle by which commands name
// the enemy.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Halvo/scene/HGameObject.h"
#include "platform/HMath.h"

class CHSceneObject;
class CHSoundBuffer;
class CHTextureMove;

enum HEnemyKind : int32_t {
  HENEMY_FIGHTER = 1,
  HENEMY_DESTROYER = 2,
  HENEMY_BONUS = 3,
};

class CHEnemy : public CHGameObject {
 public:
  CHEnemy(const std::string& name, int32_t kind);
  // Leaves the registry: a handle of a deleted enemy finds nothing.
  ~CHEnemy() override;

  int32_t Kind() const { return m_Kind; }
  // The enemy's identity in command texts, never 0, unique for the process.
  int32_t Handle() const { return m_Handle; }

  // One contact with another ship (the player's ship passes its spark point,
  // the unit push direction and 0.1): the enemy shows a spark at `point`, is
  // pushed along `direction` and loses `factor` of its maximum shield or
  // life. Enemies that take no contacts ignore it.
  virtual void Destroy(const D3DXVECTOR3& point, const D3DXVECTOR3& direction, float factor) {}

  // The turn the enemy's parts carry inside its world matrix. Fighters and
  // destroyers steer by turning their parts and leave yaw, pitch and roll at
  // 0; an enemy turned by its angles alone has the identity here.
  virtual D3DXMATRIX PartsTurn() const;
  // Where the enemy's own +z axis points in the world, as it is drawn (its
  // parts' turn, then its world matrix), at unit length.
  D3DXVECTOR3 FacingZ() const;

  // The enemy's own engine sound buffer, null when it holds none.
  CHSoundBuffer* EngineSound() const { return FindSound("engine"); }

  // Destroyed (killed, possibly still exploding).
  uint8_t m_Destroyed = 0;
  // Destroyed and finished exploding, or departed.
  uint8_t m_Done = 0;
  // The wave time is over: fly away.
  uint8_t m_Leave = 0;
  // The batteries may fire.
  uint8_t m_Armed = 0;
  // Never released or hit.
  uint8_t m_Reserve = 0;
  // Set once the ship's contact test has handled this enemy.
  uint8_t m_Contact = 0;
  // Knock-back: while the timer runs down the enemy moves by
  // timer x vector x dt each frame; at its end vector and mark are cleared.
  D3DXVECTOR3 m_KnockBack{0.0f, 0.0f, 0.0f};
  float m_KnockTimer = 0.0f;
  // Set when the lightning gun has thrown this enemy.
  uint8_t m_LightningMark = 0;

 protected:
  // The steps a fighter and a destroyer share when they load. LoadObject
  // loads the definition `file` into `object`; a failure, or a definition
  // that makes no object, is logged and returned (`object` keeps what it
  // held).
  static HRESULT LoadObject(const std::string& file, std::unique_ptr<CHGameObject>& object);
  // LoadModel takes over the parts of the definition "<model>.adf" (with the
  // visual effects off, the animated ones are left out), scales the object
  // evenly by `scale` and hands back its hull: the part named as the enemy
  // ("fighter", "destroyer"), null with a log line when there is none.
  HRESULT LoadModel(const std::string& model, float scale, CHSceneObject** hull);
  // Loads the shield bubble "<model>_sh.adf" into `shield`, hidden. Given a
  // scale, the bubble takes it and its part named as the enemy is made ready
  // to fade in on hits: *fade is that part's fade, null when it has none
  // (and always null without a scale).
  HRESULT LoadShield(const std::string& model, const D3DXVECTOR3* scale, std::unique_ptr<CHGameObject>& shield,
                     CHTextureMove** fade);
  // Plays the looping engine sound `file` at the enemy's position moving at
  // `velocity`, taking a buffer from the sound store when the enemy holds
  // none; `on` false stops the held one.
  void PlayEngineSound(bool on, const char* file, const D3DXVECTOR3& velocity);
  // Stops the engine sound and gives its buffer back to the sound store.
  void ReleaseEngineSound();

  int32_t m_Kind;
  int32_t m_Handle;
};

// The direction of a player shot's hit-test ray: the shot's flight direction
// at unit length in space (w = 0), so the ray's parameter is a distance and a
// test out to "swept + reach" covers the whole stretch the shot swept this
// frame, however long the frame.
D3DXVECTOR4 ShotRayDirection(const D3DXVECTOR3& direction);
