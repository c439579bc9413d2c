/*
 * Maps ship-file weapon words to mount kinds and fills a mount's eight slots with loaded batteries
 * of that kind. Runs one frame of a weapon mount: firing on its period, then moving every battery.
 * Attaches an engine to its ship as a numbered flame part and a new trail.
 */
#include "game/enemies/HWeaponMount.h"

#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HTail.h"
#include "game/enemies/HEnemyBeamLasers.h"
#include "game/enemies/HEnemyLasers.h"
#include "game/enemies/HEnemyRockets.h"

int32_t CHWeaponMount::KindOfWord(const std::string& word) {
  if (word == "lasers") return HMOUNT_LASERS;
  if (word == "beamlasers") return HMOUNT_BEAMLASERS;
  if (word == "rockets") return HMOUNT_ROCKETS;
  return HMOUNT_NONE;
}

// Each slot gets a battery of its own. For HMOUNT_NONE, or any kind not listed, the loop returns
// at the first slot and leaves every slot null; Update skips null slots, so such a mount never
// fires.
void CHWeaponMount::CreateBatteries(int32_t batteryType) {
  for (auto& battery : batteries) {
    switch (kind) {
      case HMOUNT_LASERS:
        battery = std::make_unique<CHEnemyLasers>(batteryType);
        break;
      case HMOUNT_BEAMLASERS:
        battery = std::make_unique<CHEnemyBeamLasers>(batteryType);
        break;
      case HMOUNT_ROCKETS:
        battery = std::make_unique<CHEnemyRockets>(batteryType);
        break;
      default:
        return;
    }
    // A battery that fails to load stays in its mount and never fires.
    (void)battery->Load();
  }
}

void CHWeaponMount::Update(float dt, const D3DXVECTOR3& muzzle, bool gatesHold,
                           const std::function<D3DXVECTOR3(int32_t kind)>& aim) {
  // The timer restarts only when a battery actually fires. If every battery is busy, the timer
  // stays past the period, and the mount fires on the first frame a battery reports ready.
  if (gatesHold && fireTimer >= fireInterval) {
    for (auto& battery : batteries) {
      if (!battery || !battery->IsReady()) continue;
      battery->Fire(muzzle, aim(kind));
      fireTimer = 0.0f;
      break;
    }
  }
  // Every battery advances each frame, whether or not it fired. Those marked in flight are moved
  // to this frame's muzzle, so they follow a moving ship.
  for (auto& battery : batteries) {
    if (!battery) continue;
    (void)battery->Update(dt);
    if (battery->m_InFlight) battery->FollowMuzzle(muzzle);
  }
  // The timer grows after the fire check. A battery fired this frame leaves the timer at dt, not
  // zero, when the next frame begins.
  fireTimer += dt;
}

CHEngineMount::CHEngineMount() = default;
CHEngineMount::~CHEngineMount() = default;
CHEngineMount::CHEngineMount(CHEngineMount&&) noexcept = default;
CHEngineMount& CHEngineMount::operator=(CHEngineMount&&) noexcept = default;

HRESULT CHEngineMount::Attach(CHGameObject& ship, size_t index) {
  // Cleared first, so a failed add, or an engine without a flame, keeps no pointer from an earlier
  // attach.
  flame = nullptr;
  if (!flameDefinition.empty()) {
    // Engine 2 gets the part "burn2", so several engines on one ship never share a part name.
    const std::string name = "burn" + std::to_string(index);
    const HRESULT hr = ship.AddPartFromDefinition(flameDefinition, "burn", name);
    if (FAILED(hr)) return hr;
    flame = ship.GetPart(name);
  }
  // A new trail replaces any earlier one, and its points are cleared before use.
  trail = std::make_unique<CHTail>(trailPoints, trailInterval, trailWidth, 10);
  trail->Reset();
  // The engine's texture takes slot 0: it is appended when the new trail has no texture, and
  // overwrites the first entry otherwise.
  if (trail->m_TextureNames.empty()) {
    trail->m_TextureNames.push_back(trailTexture);
    trail->m_TextureSlots.push_back(CHTextureSlot{HTextureHandle{}, trailTexture});
  } else {
    trail->m_TextureNames[0] = trailTexture;
    if (!trail->m_TextureSlots.empty()) trail->m_TextureSlots[0] = CHTextureSlot{HTextureHandle{}, trailTexture};
  }
  trail->m_EffectName = "transparent_nocull.fx";
  trail->m_Type = 1;
  return S_OK;
}
