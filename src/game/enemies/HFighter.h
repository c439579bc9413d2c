// The enemy fighter: a loaded 3-D object with a hull, an optional shield, engine
// flames with trails, optional damage smoke and weapon mounts of eight
// batteries each. Everything that tells one fighter type from another comes
// from its ship file "Info\fighter<type + 1>.txt" and its models; the class is
// the same for all twelve types.
//
// The mission makes every fighter of a level at load (hidden, without life),
// releases it onto its group's path (Release), and updates it every frame:
// it steers along the path toward the player's ship, dodges other ships, fires
// when it points at the ship, feeds the heads-up display, takes the player's
// shots, tumbles when killed and asks for its explosion.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/enemies/HEnemy.h"
#include "game/enemies/HWeaponMount.h"
#include "platform/HMath.h"

class CHBezierPath;
class CHSceneObject;
class CHTextureMove;
struct CHPlayerShot;

class CHFighter : public CHEnemy {
 public:
  // The point every fighter approaches and aims at: the player's ship.
  static const D3DXVECTOR3 kAimPoint;
  // The most mounts and engines a ship file may give; more are left out.
  static constexpr int kMaxMounts = 8;
  static constexpr int kMaxEngines = 8;

  // typeIndex is 0-based (file names use typeIndex + 1); callers replace a
  // negative type before the call.
  explicit CHFighter(int typeIndex);
  ~CHFighter() override;

  // Reads the ship file and builds the models, the batteries, flames and
  // trails. Returns the failure of the first model that fails to load.
  HRESULT Load();
  HRESULT Init() override { return Load(); }
  // The frame step.
  HRESULT Update(float dt) override;

  // Life and shield, and the engine sound: a first argument above 0 gives
  // full life and shield and starts the looping engine sound; otherwise life
  // and shield take the two arguments and the sound stops.
  void SetEngineSound(float life, float shield, float ignored);
  // The mission's release: placed at the start of `path` (may be null),
  // shown, life as SetEngineSound(arrivalLife, 0, 0), speed and path set,
  // armed, appended to the released enemies.
  void Release(CHBezierPath* path, float speed, float arrivalLife);

  // One contact: the spark is shown at `point`, the fighter is pushed along
  // the unit `direction` and loses `damage` of its maximum shield or life.
  void Destroy(const D3DXVECTOR3& point, const D3DXVECTOR3& direction, float damage) override;
  // The fighter steers by turning its parts: its rotation is their turn.
  D3DXMATRIX PartsTurn() const override { return m_Rotation; }
  // Dodge vector of the path following; carries out contacts on the way.
  D3DXVECTOR3 AvoidShips();
  // Tests the player's shots of this frame against the fighter.
  void TestHits();
  // Engine flames and trails.
  void UpdateEngines(float dt);

  int TypeIndex() const { return m_TypeIndex; }
  const std::string& ModelName() const { return m_ModelName; }
  // "Info\fighter<n>.txt" of a type.
  static std::string InfoFileName(int typeIndex);

  // --- Fields (the mission, the ship's contact test and tests use them) ---
  float m_PathDistance = 0.0f;
  CHBezierPath* m_Path = nullptr;  // not owned
  int m_TypeIndex;
  float m_Life = 0.0f;
  float m_Shield = 0.0f;
  float m_MaxLife = 1.0f;
  float m_MaxShield = 0.0f;
  float m_ShieldRegen = 0.0f;
  std::unique_ptr<CHGameObject> m_ShieldObject;
  CHTextureMove* m_ShieldFade = nullptr;  // null for a type without shield
  float m_InfoSpeed = 15.0f;
  std::string m_ModelName;
  CHSceneObject* m_Hull = nullptr;
  std::unique_ptr<CHGameObject> m_SmokeObject;
  D3DXVECTOR3 m_SmokeOffset{0.0f, 0.0f, 0.0f};
  float m_ScaleFactor = 1.0f;
  std::vector<CHWeaponMount> m_Mounts;
  std::vector<CHEngineMount> m_Engines;
  float m_DyingTime = 0.0f;
  int32_t m_SpinMode = 0;
  float m_DyingDuration = 0.0f;
  float m_BlastTimer = 0.0f;
  float m_ContactTimer = 0.0f;
  float m_TumbleSigns[3] = {1.0f, 1.0f, 1.0f};
  float m_ApproachAngle = 0.0f;
  float m_AimDistance = 0.0f;
  D3DXVECTOR3 m_AimVector{0.0f, 0.0f, 0.0f};
  float m_HitJolt = 0.0f;
  D3DXMATRIX m_Rotation;
  D3DXVECTOR3 m_FlightDir{-1.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_Up{0.0f, 0.0f, 1.0f};
  float m_Speed = 15.0f;
  float m_SoundTimer = 0.0f;
  // m_Destroyed is the killed flag, m_KnockTimer the hold time, m_KnockBack
  // the pull velocity, m_LightningMark the thrown flag, m_Contact the
  // contact flag (all in CHEnemy).

 private:
  void ReadInfo();
  void UpdateFlight(float dt);
  void FollowPath(float dt);
  void FlyStraight(float dt);
  void DyingStep(float dt);
  void CommonTail(float dt);
  void FireMounts(float dt);
  void HandleHit(const CHPlayerShot& shot, const D3DXVECTOR4& hit);
  void KillSequence();
  void StartSmoke();
  void TargetFeed();
  // Contact of this fighter with enemy e (shapes touching).
  void ContactWith(CHEnemy* e);
  void FinalExplosion();
  void Move(const D3DXVECTOR3& step);
};

// The shape other ships touch: a fighter's hull, a destroyer's hull, or the
// enemy's own bounds.
const CHTransform& ContactShape(const CHEnemy& enemy);
