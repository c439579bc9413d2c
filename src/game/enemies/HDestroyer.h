// The enemy capital ship. A destroyer is not worn down as a whole: it is
// beaten by shooting out its engines one after another, in the order of its
// ship file "Info\destroyer<type + 1>.txt"; each engine carries its own life
// and hit box. The class is the same for all types.
//
// The mission makes every destroyer of a level at load (hidden, without
// life), releases it near its group's position onto the group's course, and
// updates it every frame: it crosses the scene slowly, engages and fires once
// its engines come within targeting range, runs off when its wave's fighters
// are gone before it engaged, leaves when the wave time is over, and dies in
// a string of blasts after its last engine is lost.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/enemies/HEnemy.h"
#include "game/enemies/HWeaponMount.h"
#include "platform/HMath.h"

class CHSceneObject;
class CHTextureMove;
class CHSoundBuffer;

class CHDestroyer : public CHEnemy {
 public:
  // The point every destroyer aims at: the player's ship.
  static const D3DXVECTOR3 kAimPoint;
  // Engines beyond this many in a ship file are left out (one smoke model each).
  static constexpr int kMaxEngines = 8;
  static constexpr int kMaxMounts = 16;

  // typeIndex is 0-based (file names use typeIndex + 1); callers replace a
  // negative type before the call.
  explicit CHDestroyer(int typeIndex);
  ~CHDestroyer() override;

  // Reads the ship file and builds the hull, shield, flames, trails and
  // smoke. Returns the failure of the first model that fails to load.
  HRESULT Load();
  HRESULT Init() override { return Load(); }
  HRESULT Update(float dt) override;

  // Life and shield, and the engine sound: a first argument above 0 gives
  // the ship file's life and shield and starts the looping engine sound;
  // otherwise life and shield take the arguments and the sound stops.
  void SetEngineSound(float life, float shield, float ignored);
  // Turns the ship from its model heading (-x) onto the unit direction and
  // places its target engine on it.
  void SetDirection(const D3DXVECTOR3& direction);
  // The destroyer is turned through its parts: its rotation is their turn.
  D3DXMATRIX PartsTurn() const override { return m_Rotation; }

  // The flight step, the engines with the display marks and engagement, and
  // the player's shots against the target engine.
  void Move(float dt);
  void UpdateEngines(float dt);
  // The turn itself.
  void TurnTo(const D3DXVECTOR3& direction);
  // Places the target engine's hit box on the ship as it stands now.
  void PlaceTargetEngine();
  void TestHits();

  // The engine's starting life for this type at the current difficulty.
  float FullEngineLife() const;
  // The first engine with life left, or -1.
  int TargetEngine() const;
  static std::string InfoFileName(int typeIndex);

  // --- Fields (the mission and tests use them) ---
  int m_TypeIndex;
  float m_Life = 0.0f;
  float m_MaxLife = 1.0f;
  float m_Shield = 0.0f;
  float m_MaxShield = 0.0f;
  float m_ShieldRegen = 0.0f;
  std::unique_ptr<CHGameObject> m_ShieldObject;
  CHTextureMove* m_ShieldFade = nullptr;  // inside m_ShieldObject
  bool m_Dying = false;
  float m_DyingTime = 0.0f;
  float m_BurstTimer = 0.0f;
  float m_InfoSpeed = 10.0f;
  std::string m_ModelName;
  CHSceneObject* m_Hull = nullptr;
  std::array<std::unique_ptr<CHGameObject>, kMaxEngines> m_SmokeModels;
  std::array<D3DXVECTOR3, kMaxEngines> m_SmokeOffsets{};
  float m_ScaleFactor = 1.0f;
  std::vector<CHWeaponMount> m_Mounts;
  std::vector<CHEngineMount> m_Engines;
  D3DXVECTOR3 m_Heading{-1.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_Course{-1.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_Sway{-1.0f, 0.0f, 0.0f};
  bool m_FightersGone = false;
  D3DXMATRIX m_Rotation;
  D3DXVECTOR3 m_Forward{-1.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_Up{0.0f, 0.0f, 1.0f};
  float m_Speed = 10.0f;
  bool m_Engaged = false;
  float m_SoundTimer = 0.0f;
  // Set once the departure's warp flash has been requested.
  bool m_WarpPosted = false;
  // m_Leave, m_Done and m_Armed are the CHEnemy flags.

 private:
  void ReadInfo();
  void DyingStep(float dt);
  void FinalExplosion();
  void FireMounts(float dt, float distance);
  HRESULT UpdateSmoke(float dt);
};
