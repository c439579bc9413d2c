/*
 * Beam battery driven by a table of seven types: Load takes the beam and flash models of m_Type.
 * PrepareShot pushes the end point past the aim by the type's extension and shows the flash at the
 * muzzle. Each Update ages the shot, applies hit replies, publishes short beams, resizes the band
 * and hides everything once the lifetime is over. A new shot starts on the Update after Fire.
 */
#include "game/enemies/HEnemyBeamLasers.h"

#include "Halvo/core/HCommandManager.h"
#include "Halvo/scene/HAutoSprite.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "platform/HLog.h"

namespace {

struct BeamType {
  const char* beam;
  const char* flash;
  float extension;
  bool longBeam;
};
// Indexed by m_Type: beam model, flash model, extension beyond the aim, and whether the beam is
// long. Type 4 reuses type 0's models with only 10 units of extension.
constexpr BeamType kBeamTypes[] = {
    {"laz7.adf", "fire_laser2.adf", 300.0f, false},       {"laz5.adf", "fire_laser4.adf", 300.0f, false},
    {"laz6.adf", "fire_laser.adf", 300.0f, false},        {"laz6_big.adf", "fire_laser_big.adf", 0.0f, true},
    {"laz7.adf", "fire_laser2.adf", 10.0f, false},        {"laz6_big2.adf", "fire_laser_big2.adf", 0.0f, true},
    {"laz6_big3.adf", "fire_laser_big3.adf", 0.0f, true},
};

bool ValidType(int32_t type) { return type >= 0 && type < static_cast<int32_t>(std::size(kBeamTypes)); }

}  // namespace

CHEnemyBeamLasers::CHEnemyBeamLasers(int32_t type) : CHEnemyBattery("", type, HBATTERY_BEAM) {}

CHEnemyBeamLasers::~CHEnemyBeamLasers() = default;

// A type outside the table gets no extension, counts as short and so lives 0.5 s.
float CHEnemyBeamLasers::Extension() const { return ValidType(m_Type) ? kBeamTypes[m_Type].extension : 0.0f; }
bool CHEnemyBeamLasers::IsLong() const { return ValidType(m_Type) && kBeamTypes[m_Type].longBeam; }
float CHEnemyBeamLasers::Lifetime() const { return IsLong() ? 3.0f : 0.5f; }

float CHEnemyBeamLasers::Width(bool longBeam, float age) {
  // Short: 1.4 × 0.25 = 0.35 at the peak, falling back to 0 at 0.5 s. Long: it rises to 8.2 × 0.25
  // = 2.05 by 0.25 s, holds until 2.75 s, then falls to 0 at 3 s.
  if (!longBeam) return age <= 0.25f ? 1.4f * age : 1.4f * (0.5f - age);
  if (age <= 0.25f) return 8.2f * age;
  if (age < 2.75f) return 2.05f;
  return 8.2f * (3.0f - age);
}

HRESULT CHEnemyBeamLasers::Load() {
  if (!ValidType(m_Type)) {
    HLog("enemy beam lasers: no beam battery of type %d\n", m_Type);
    return E_INVALIDARG;
  }
  const BeamType& type = kBeamTypes[m_Type];
  HRESULT hr = LoadModel(type.beam, m_Shot);
  if (FAILED(hr)) return hr;
  // The band is checked only after the id and flash are taken. A model without it still keeps its
  // id, but m_Loaded stays false, so the slot never fires.
  m_Beam = dynamic_cast<CHAutoSprite*>(m_Shot->GetPart("autosprite0"));
  TakeId();
  hr = LoadFlash(type.flash);
  if (FAILED(hr)) return hr;
  if (!m_Beam) {
    HLog("enemy beam lasers: \"%s\" has no band \"autosprite0\"\n", type.beam);
    return E_FAIL;
  }
  m_Loaded = true;
  return hr;
}

void CHEnemyBeamLasers::PrepareShot() {
  // With an extension of 300 and an aim 100 units out, the end lies 400 units from the muzzle
  // along m_Dir.
  m_Aim += m_Dir * Extension();
  m_End = m_Aim;
  if (m_Beam) m_Beam->SetEndPoints(m_Start, m_End);
  ShowFlash(m_Start);
}

void CHEnemyBeamLasers::FollowMuzzle(const D3DXVECTOR3& muzzle) {
  m_Start = muzzle;
  PlaceModel(m_Flash.get(), muzzle);
  // The flash restarts on every follow, so it keeps playing while the beam tracks the muzzle.
  if (m_FlashAnim) m_FlashAnim->Restart();
}

HRESULT CHEnemyBeamLasers::Update(float dt) {
  if (!m_Loaded) return S_OK;
  if (m_InFlight) {
    // A hit moves m_End to the impact point and stops the beam from being published.
    if (ReadHitReplies(&m_End)) m_Alive = false;
    m_Age += dt;
    if (m_Shot->IsVisible()) {
      if (m_Age > Lifetime()) {
        m_Shot->SetVisible(false);
        m_Flash->SetVisible(false);
        m_InFlight = false;
      } else {
        // Only a short beam that has not hit anything can damage: 10 × dt per frame comes to about
        // 10 per second of contact.
        if (m_Alive && !IsLong()) {
          m_Aim = m_End;
          PostShotText(m_Start, m_End, 10.0f * dt);
        }
        // After a hit, the drawn end snaps to the impact point.
        if (!m_Alive) m_Aim = m_End;
        m_Beam->SetEndPoints(m_Start, m_Aim);
        m_Beam->m_HalfWidth = Width(IsLong(), m_Age);
      }
    }
  }
  // The request is handled after the flight step, so a new beam is not aged on the frame it
  // starts.
  if (m_FireRequest) {
    m_InFlight = true;
    m_FireRequest = false;
    m_Age = 0.0f;
    if (!m_Shot->IsVisible()) {
      g_CommandManager->AddSoundEvent("enemy_beam", m_Start, 1);
      m_Shot->SetVisible(true);
      m_Alive = true;
    }
  }
  // The shot model updates every frame, even when idle.
  HRESULT hr = m_Shot->Update(dt);
  if (FAILED(hr)) return hr;
  return UpdateFlash(dt);
}
