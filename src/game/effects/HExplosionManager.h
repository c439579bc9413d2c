// The explosion manager: owns every explosion of a level in pools made at
// level build, and once per frame starts explosions for the requests in the
// mailboxes "f_exp" (fighter-size) and "d_exp" (destroyer-size).
//
// Requests (fields separated by commas; numbers read like atoi/atof):
//   "f_exp" "pos"    kind, x, y, z, dx, dy, dz, start flag, sound flag
//   "f_exp" "object" kind, enemy handle, three unused numbers, start flag, sound flag
//   "d_exp" "pos"    kind, x, y, z, dx, dy, dz [, anything: leave a blast marker]
//   "d_exp" "object" kind, enemy handle, dx, dy, dz [, three unused numbers]
// A request with fewer fields than it uses, or naming an enemy that is gone,
// is dropped with a log line.
#pragma once
#include <string>
#include <vector>

#include "Halvo/core/HObject.h"
#include "platform/HMath.h"

class CHFighterExplosion;
class CHDestroyerExplosion;
class CHGameObject;

class CHExplosionManager : public CHObject {
 public:
  static constexpr int kFighterKinds = 8;
  static constexpr int kDestroyerKinds = 3;
  static constexpr int kPoolSize = 15;
  static constexpr int kMarkers = 15;

  CHExplosionManager();
  ~CHExplosionManager() override;
  CHExplosionManager(const CHExplosionManager&) = delete;
  CHExplosionManager& operator=(const CHExplosionManager&) = delete;

  // Fills the pools and the markers (a second call replaces the first set);
  // always succeeds.
  HRESULT Init() override;
  // Updates every explosion and marker, then serves this frame's requests.
  HRESULT Update(float dt) override;

  // The pool of a request kind; empty for a kind without one.
  const std::vector<CHFighterExplosion*>& GetFighterPool(int kind) const;
  const std::vector<CHDestroyerExplosion*>& GetDestroyerPool(int kind) const;
  // The first loaded explosion of the pool that is not running, or null.
  static CHFighterExplosion* FindIdleFighterExplosion(const std::vector<CHFighterExplosion*>& pool);
  static CHDestroyerExplosion* FindIdleDestroyerExplosion(const std::vector<CHDestroyerExplosion*>& pool);
  const std::vector<CHGameObject*>& Markers() const { return m_Markers; }

 private:
  void ServeFighter(const std::string& command, const std::string& argument);
  void ServeDestroyer(const std::string& command, const std::string& argument);
  void ShowMarker(const D3DXVECTOR3& position, const D3DXVECTOR3& direction);
  // Deletes every pooled explosion and marker.
  void Clear();

  std::vector<CHFighterExplosion*> m_FighterPools[kFighterKinds];
  std::vector<CHDestroyerExplosion*> m_DestroyerPools[kDestroyerKinds];
  std::vector<CHGameObject*> m_Markers;
};
