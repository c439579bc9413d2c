/*
 * Laser battery firing straight bolts: Load takes one of three bolt and flash model pairs by
 * m_Type. PrepareShot lays the bolt at the muzzle. Update starts the requested shot, then on each
 * later frame moves it, records it as a hazard segment with AddEnemyShot, and ends it at range or
 * on a hit reply.
 */
#include "game/enemies/HEnemyLasers.h"

#include "Halvo/core/HCommandManager.h"
#include "Halvo/scene/HAutoSprite.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "platform/HLog.h"

namespace {

struct LaserModels {
  const char* bolt;
  const char* flash;
};
// Indexed by m_Type: bolt model, then flash model.
constexpr LaserModels kLaserModels[] = {
    {"laz2.adf", "fire_laser.adf"}, {"laz4.adf", "fire_laser2.adf"}, {"laz8.adf", "fire_laser4.adf"}};

}  // namespace

CHEnemyLasers::CHEnemyLasers(int32_t type) : CHEnemyBattery("enemylasers", type, HBATTERY_LASER) {}

CHEnemyLasers::~CHEnemyLasers() = default;

HRESULT CHEnemyLasers::Load() {
  if (m_Type < 0 || m_Type >= static_cast<int32_t>(std::size(kLaserModels))) {
    HLog("enemy lasers: no laser battery of type %d\n", m_Type);
    return E_INVALIDARG;
  }
  const LaserModels& models = kLaserModels[m_Type];
  HRESULT hr = LoadModel(models.bolt, m_Shot);
  if (FAILED(hr)) return hr;
  m_Bolt = dynamic_cast<CHAutoSprite*>(m_Shot->GetPart("autosprite0"));
  // The id is taken before the flash and band checks, so a battery that fails after this point
  // still uses up an id.
  TakeId();
  hr = LoadFlash(models.flash);
  if (FAILED(hr)) return hr;
  if (!m_Bolt) {
    HLog("enemy lasers: \"%s\" has no band \"autosprite0\"\n", models.bolt);
    return E_FAIL;
  }
  m_Loaded = true;
  return S_OK;
}

void CHEnemyLasers::PrepareShot() {
  const D3DXVECTOR3 tip = m_Start + m_Dir * kLength;
  if (m_Bolt) m_Bolt->SetEndPoints(m_Start, tip);
  // The flash is only placed here; ShowFlash in Update makes it visible once the shot really
  // starts.
  PlaceModel(m_Flash.get(), m_Start);
}

HRESULT CHEnemyLasers::Update(float dt) {
  if (!m_Loaded) return S_OK;
  if (m_InFlight) {
    if (ReadHitReplies(&m_HitPoint)) m_Alive = false;
    // Range is the length of m_Pos from the origin. A bolt starting at the origin ends after about
    // 220 / 120 ≈ 1.8 s.
    if (D3DXVec3Length(&m_Pos) > kRange || !m_Alive) {
      m_Shot->SetVisible(false);
      m_Flash->SetVisible(false);
      m_InFlight = false;
    } else {
      // At 120 units a second, a 0.02 s frame moves the bolt 2.4 units.
      m_Pos += m_Dir * (kSpeed * dt);
      const D3DXVECTOR3 tip = m_Pos + m_Dir * kLength;
      m_Bolt->SetEndPoints(m_Pos, tip);
      // The hazard segment runs from the bolt to 10 units ahead. Type 2 deals (2 + 1) × 0.75 =
      // 2.25.
      g_CommandManager->AddEnemyShot(m_Pos, tip, Damage(), m_Id, HBATTERY_LASER, "1", 1);
    }
  }
  // A request is dropped without starting anything while the bolt model is still visible.
  if (m_FireRequest) {
    m_FireRequest = false;
    if (!m_Shot->IsVisible()) {
      g_CommandManager->AddSoundEvent("enemy_laser", m_Start, 1);
      m_Shot->SetVisible(true);
      m_Alive = true;
      m_InFlight = true;
      m_Pos = m_Start;
      ShowFlash(m_Start);
    }
  }
  HRESULT hr = m_Shot->Update(dt);
  if (FAILED(hr)) return hr;
  return UpdateFlash(dt);
}
