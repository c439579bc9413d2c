/*
 * Rocket battery: Load builds the explosion, the rocket body, its tail band, optional smoke and
 * the flash. PrepareShot turns the rocket onto m_Dir and lays the tail behind the muzzle. Each
 * Update flies the rocket and publishes it until a hit reply or range ends it; a hit starts an
 * explosion with a borrowed point light. The tail end then chases the rocket, and the slot is
 * freed only once the tail has closed. The explosion light goes back when its animation finishes,
 * or in the destructor.
 */
#include "game/enemies/HEnemyRockets.h"

#include <cmath>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HUtil.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HAutoSprite.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HParticleSystem.h"
#include "Halvo/scene/HSprite.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "platform/HLog.h"
#include "platform/HRandom.h"

namespace {

CHParticleSystem* Particles(CHGameObject* object) {
  return object ? dynamic_cast<CHParticleSystem*>(object->GetPart("particles")) : nullptr;
}

// The rotation that turns +x onto the unit vector `dir`.
D3DXMATRIX TurnXOnto(const D3DXVECTOR3& dir) {
  D3DXMATRIX m;
  const D3DXVECTOR3 x(1.0f, 0.0f, 0.0f);
  D3DXVECTOR3 axis;
  D3DXVec3Cross(&axis, &x, &dir);
  if (D3DXVec3Length(&axis) < 1e-6f) {
    // Along the x axis already: nothing to turn, or a half turn about z.
    if (dir.x >= 0.0f)
      D3DXMatrixIdentity(&m);
    else
      D3DXMatrixRotationZ(&m, 3.14159265f);
    return m;
  }
  // The dot product of +x with a unit dir is dir.x, so the angle is acos(dir.x) about the cross
  // product. For dir (0,1,0) the axis is (0,0,1) and the angle is π/2.
  D3DXMatrixRotationAxis(&m, &axis, ClampedAcos(dir.x));
  return m;
}

}  // namespace

CHEnemyRockets::CHEnemyRockets(int32_t type) : CHEnemyBattery("", type, HBATTERY_ROCKET) {}

CHEnemyRockets::~CHEnemyRockets() {
  // An explosion light still held when the battery goes is switched off here.
  if (m_Light != -1 && g_Graphics) g_Graphics->DisableLight(static_cast<DWORD>(m_Light));
}

HRESULT CHEnemyRockets::Load() {
  // Every type loads the same explosion; only type 0 uses the "3" rocket, tail and smoke models.
  const bool first = m_Type == 0;
  HRESULT hr = LoadModel("exp5.adf", m_Explosion);
  if (FAILED(hr)) return hr;
  m_ExplosionAnim = FindFrameAnimation(m_Explosion.get(), "sprite0");
  if (m_ExplosionAnim) m_ExplosionAnim->m_PlayOnce = 1;

  std::unique_ptr<CHGameObject> model;
  hr = LoadModel(first ? "rocket3.adf" : "rocket4.adf", model);
  if (FAILED(hr)) return hr;
  m_Models.push_back(std::move(model));
  // The id is taken once the rocket body has loaded.
  TakeId();
  // `model` was moved into m_Models, which leaves it null, so it is reused here for the tail.
  hr = LoadModel(first ? "rocket_tail3.adf" : "rocket_tail4.adf", model);
  if (FAILED(hr)) return hr;
  m_Tail = dynamic_cast<CHAutoSprite*>(model->GetPart("autosprite0"));
  m_Models.push_back(std::move(model));
  // Without the setting, m_Smoke stays null, and every later use checks it.
  if (g_Settings.Rocket) {
    hr = LoadModel(first ? "rocket_smoke3.adf" : "rocket_smoke4.adf", m_Smoke);
    if (FAILED(hr)) return hr;
  }
  hr = LoadFlash("fire_rocket.adf");
  if (FAILED(hr)) return hr;
  if (!m_Tail) {
    HLog("enemy rockets: the tail has no band \"autosprite0\"\n");
    return E_FAIL;
  }
  m_Loaded = true;
  return hr;
}

void CHEnemyRockets::PrepareShot() {
  const D3DXMATRIX turn = TurnXOnto(m_Dir);
  Rocket()->SetPartsLocalMatrix(turn);
  PlaceModel(Rocket(), m_Start);
  // The tail starts as the 30-unit band ending at the muzzle; its model stays hidden until Update
  // shows it.
  m_TailEnd = m_Start - m_Dir * kTailLength;
  TailModel()->SetVisible(false);
  m_Tail->SetEndPoints(m_TailEnd, m_Start);
  PlaceModel(m_Flash.get(), m_Start);
}

void CHEnemyRockets::StartExplosion() {
  PlaceModel(m_Explosion.get(), m_HitPoint);
  m_Explosion->SetVisible(true);
  if (m_ExplosionAnim) m_ExplosionAnim->Restart();
  g_CommandManager->AddSoundEvent("enemy_rocket_exp", m_HitPoint, 1);
  if (!g_Graphics) return;
  // The first light from 1 to 7 that is not enabled is taken. The loop stops there even if
  // SetPointLight fails, and no light is taken when all seven are in use.
  for (DWORD light = 1; light <= 7; ++light) {
    if (g_Graphics->IsLightEnabled(light)) continue;
    const D3DXCOLOR white(1.0f, 1.0f, 1.0f, 1.0f);
    if (SUCCEEDED(g_Graphics->SetPointLight(light, &m_HitPoint, &white, 6.0f, 1.0f)))
      m_Light = static_cast<int32_t>(light);
    break;
  }
}

HRESULT CHEnemyRockets::Update(float dt) {
  if (!m_Loaded) return S_OK;
  CHGameObject* rocket = Rocket();
  CHGameObject* tail = TailModel();
  if (m_InFlight) {
    if (ReadHitReplies(&m_HitPoint)) m_Alive = false;
    // Each frame the rocket would move 50 × dt; the step only counts while the rocket is alive and
    // in range.
    const D3DXVECTOR3 next = m_Pos + m_Dir * (kSpeed * dt);
    bool shown = false;
    if (rocket->IsVisible()) {
      shown = true;
      if (D3DXVec3Length(&next) <= kRange && m_Alive) {
        PlaceModel(rocket, next);
        if (m_Smoke) PlaceModel(m_Smoke.get(), next);
        if (!g_Settings.NoVE) {
          // The glow flickers between 0.61 and 0.9 of size 2, and stays at full size when dt is
          // zero or less.
          const float s = dt <= 0.0f ? 1.0f : 0.9f - static_cast<float>(HRand() % 30) * 0.01f;
          if (auto* glow = dynamic_cast<CHSprite*>(rocket->GetPart("sprite0"))) glow->SetSize(2.0f * s, 2.0f * s);
        }
        m_Pos = next;
        // The published segment is the rocket and a point 3 units ahead, at damage 1.
        PostShotText(m_Pos, m_Pos + m_Dir * kTipAhead, 1.0f);
      } else {
        rocket->SetVisible(false);
        if (CHParticleSystem* smoke = Particles(m_Smoke.get())) smoke->SetEmitLimit(0);
        m_Flash->SetVisible(false);
        m_Pos = next;
        // Only a rocket that was shot down explodes; one leaving range just vanishes. The
        // visibility test keeps a running explosion from restarting.
        if (!m_Alive && !m_Explosion->IsVisible()) StartExplosion();
      }
    }
    if (tail->IsVisible()) {
      // With smoke, the tail end moves at 50 units a second; without it, at 12.5. Either speed
      // doubles once the rocket is hidden, e.g. 25 without smoke.
      const float f = shown ? 1.0f : 2.0f;
      const float d = m_Smoke ? 1.0f : 4.0f;
      m_TailEnd += m_Dir * (kSpeed / d * dt * f);
      D3DXVECTOR3 along = m_Pos - m_TailEnd;
      D3DXVec3Normalize(&along, &along);
      // Once the tail end passes the rocket, the band's direction turns against m_Dir, its angle
      // goes well over 0.2 rad, and the slot is freed.
      if (ClampedAcos(D3DXVec3Dot(&along, &m_Dir)) > kTailAngle) {
        tail->SetVisible(false);
        m_InFlight = false;
      } else {
        m_Tail->SetEndPoints(m_TailEnd, m_Pos);
      }
    }
  }
  if (m_FireRequest) {
    m_FireRequest = false;
    // Both rocket and tail must be hidden, so a slot whose tail is still closing drops the
    // request.
    if (!rocket->IsVisible() && !tail->IsVisible()) {
      g_CommandManager->AddSoundEvent("enemy_rocket", m_Start, 1);
      rocket->SetVisible(true);
      if (m_Smoke) {
        PlaceModel(m_Smoke.get(), m_Start);
        m_Smoke->SetVisible(true);
        if (CHParticleSystem* smoke = Particles(m_Smoke.get())) {
          smoke->Reset();
          // Emission restarts from a reset, replacing the limit of 0 that stopped the smoke when
          // the last rocket ended.
          smoke->SetEmitLimit(-1);
        }
      }
      tail->SetVisible(true);
      m_Alive = true;
      m_Pos = m_Start;
      ShowFlash(m_Start);
      m_InFlight = true;
    }
  }
  for (auto& model : m_Models) {
    const HRESULT hr = model->Update(dt);
    if (FAILED(hr)) return hr;
  }
  if (m_Smoke) {
    const HRESULT hr = m_Smoke->Update(dt);
    if (FAILED(hr)) return hr;
  }
  HRESULT hr = UpdateFlash(dt);
  if (FAILED(hr)) return hr;
  if (m_Explosion->IsVisible()) {
    // The explosion hides when its play-once animation ends, or at once if it has none, and only
    // then is its light given back.
    if (!m_ExplosionAnim || m_ExplosionAnim->m_Finished) {
      m_Explosion->SetVisible(false);
      if (m_Light != -1) {
        if (g_Graphics) g_Graphics->DisableLight(static_cast<DWORD>(m_Light));
        m_Light = -1;
      }
    }
    hr = m_Explosion->Update(dt);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}
