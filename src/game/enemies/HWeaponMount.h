// The mount records of the ship description files, shared by fighters and
// destroyers: a weapon mount (eight batteries of one kind, a fire period and a
// point on the ship) and an engine mount (flame, trail, and for destroyers a
// life and a hit box).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Halvo/scene/HTransform.h"
#include "game/enemies/HEnemyBattery.h"
#include "platform/HMath.h"

class CHGameObject;
class CHSceneObject;
class CHTail;

// Mount kinds as the ship files number them (not the batteries' kind digits).
enum HMountKind : int32_t {
  HMOUNT_LASERS = 0,
  HMOUNT_BEAMLASERS = 1,
  HMOUNT_ROCKETS = 2,
  HMOUNT_NONE = -1,  // an unknown weapon word: no batteries, never fires
};

constexpr int HMOUNT_BATTERIES = 8;

struct CHWeaponMount {
  // The eight batteries of the mount's kind (empty for HMOUNT_NONE).
  std::array<std::unique_ptr<CHEnemyBattery>, HMOUNT_BATTERIES> batteries;
  float fireInterval = 0.0f;
  float fireTimer = 0.0f;
  // Mount point in the ship's frame, already multiplied by the ship's scale.
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
  int32_t kind = HMOUNT_NONE;

  // The mount kind of a weapon word of the ship files ("lasers",
  // "beamlasers", "rockets", exact case); HMOUNT_NONE for any other.
  static int32_t KindOfWord(const std::string& word);
  // Creates and loads the eight batteries of the kind with the battery type.
  void CreateBatteries(int32_t batteryType);

  // One frame of the mount, the owners' shared firing procedure: when the
  // owner's gates hold and the timer has reached the fire period, the first
  // ready battery fires from `muzzle` toward aim(kind) and the timer restarts
  // (with no ready battery the timer keeps running); then all batteries are
  // updated, in-flight beams follow the muzzle, and the timer grows by dt.
  void Update(float dt, const D3DXVECTOR3& muzzle, bool gatesHold, const std::function<D3DXVECTOR3(int32_t kind)>& aim);
};

struct CHEngineMount {
  // Engine point in model units (not scaled).
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
  std::string trailTexture;
  // Definition holding a part "burn"; empty for no flame.
  std::string flameDefinition;
  float trailPoints = 0.0f;
  float trailWidth = 0.0f;  // already multiplied by the ship's scale
  float trailInterval = 0.0f;
  std::unique_ptr<CHTail> trail;
  CHSceneObject* flame = nullptr;  // the ship's part "burn<i>", not owned
  D3DXVECTOR3 flameScale{1.0f, 1.0f, 1.0f};
  // Destroyers only: the engine's life and hit box.
  float life = 0.0f;
  CHTransform box;

  CHEngineMount();
  ~CHEngineMount();
  CHEngineMount(CHEngineMount&&) noexcept;
  CHEngineMount& operator=(CHEngineMount&&) noexcept;

  // Puts the engine on its ship as engine `index`: the flame definition's
  // part "burn" added as the ship's part "burn<index>" (none without a
  // definition), and a fresh trail with the engine's texture. Returns the
  // failure of adding the flame.
  HRESULT Attach(CHGameObject& ship, size_t index);
};
