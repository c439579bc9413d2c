// What the ship asks of the sky box, the star field and the weapon system.
// Those classes live in other folders; the ship holds each through a small
// interface of its own, made by a factory that an adapter registers once in
// the game's parts. A factory left empty (or one that returns null) leaves the
// ship without that part: it then skips every call to it and the level still
// flies.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/HMath.h"
#include "platform/HResult.h"

class CHGameObject;

// The level's sky box.
class CHShipSky {
 public:
  virtual ~CHShipSky() = default;
  // Loads the sky of the level; a failure ends the ship's load with it.
  virtual HRESULT Init() = 0;
  // One frame with the ship's step; a failure ends the ship's update with it.
  virtual HRESULT Update(float dt) = 0;
  // Moves the two sets of layer objects (drifters, then clouds) by d1 and d2,
  // wrapping them in the small box when nearBox is set.
  virtual void DriftLayers(const D3DXVECTOR3* d1, const D3DXVECTOR3* d2, float dt, bool nearBox) = 0;
  // Places the sky at a point.
  virtual void SetPosition(const D3DXVECTOR3& position) = 0;
  // Recomputes the sun light (after a device reset).
  virtual void UpdateSunLight() = 0;
  // Fields of the sky file that the ship reads.
  virtual int32_t StarCount() const = 0;
  virtual float StarSpeed() const = 0;
  virtual float FirstScrollSpeed() const = 0;
  virtual float SecondScrollSpeed() const = 0;
};

// The star field of debris streaks around the camera.
class CHShipStars {
 public:
  virtual ~CHShipStars() = default;
  // Loads the particles; a failure ends the ship's load with it.
  virtual HRESULT Init() = 0;
  virtual HRESULT Update(float dt) = 0;
  // Set before Init: the particle box, the edge fade distance and the count.
  virtual void SetBox(const D3DXVECTOR3& minimum, const D3DXVECTOR3& maximum) = 0;
  virtual void SetEdgeFade(float distance) = 0;
  virtual void SetParticleCount(int32_t count) = 0;
  // The streak speed factor.
  virtual void SetSpeed(float factor) = 0;
  // A steady drift of the particles along a direction.
  virtual void SetDrift(bool on, const D3DXVECTOR3& direction) = 0;
};

// The weapon system with its guns.
class CHShipWeapons {
 public:
  virtual ~CHShipWeapons() = default;
  // Builds the guns on the ship model's mounts; the result is not examined.
  virtual HRESULT Load() = 0;
  // One frame with the ship's step, after the camera has been set.
  virtual HRESULT Update(float dt) = 0;
  // Reloads the group counts from g_WeaponState and selects the current group
  // again (on "first_frame").
  virtual void Refresh() = 0;
};

// The factories; each returns a new object owned by the ship, or null.
// The sky with the level index.
extern std::function<CHShipSky*(int levelIndex)> g_ShipSkyFactory;
// The star field with its definition name, a flag and the two particle sizes.
extern std::function<CHShipStars*(const std::string& definition, bool flag, float size1, float size2)>
    g_ShipStarsFactory;
// The weapon system on the ship model (not owned by the weapon system).
extern std::function<CHShipWeapons*(CHGameObject* shipModel)> g_ShipWeaponsFactory;
