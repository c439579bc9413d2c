// The common base of the level's enemies (fighters, destroyers, bonus
// carriers): the flags and fields that the ship, the guns, the heads-up
// display and the effects read or set, and the handle by which commands name
// the enemy.
#pragma once
#include <cstdint>
#include <string>

#include "Halvo/scene/HGameObject.h"
#include "platform/HMath.h"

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
  int32_t m_Kind;
  int32_t m_Handle;
};

// The direction of a player shot's hit-test ray: the shot's flight direction
// at unit length in space (w = 0), so the ray's parameter is a distance and a
// test out to "swept + reach" covers the whole stretch the shot swept this
// frame, however long the frame.
D3DXVECTOR4 ShotRayDirection(const D3DXVECTOR3& direction);
