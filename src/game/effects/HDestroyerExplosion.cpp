/*
 * An explosion in three styles. Styles 0 and 1 send debris clouds flying, style 1 adds a still
 * particle cloud and style 2 adds a growing blast shell. Init must load before Prepare, which only
 * places an explosion that is not running. Start shows it, and Update runs it until it ends
 * itself.
 */
#include "game/effects/HDestroyerExplosion.h"

#include <algorithm>

#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HParticleSystem.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "platform/HRandom.h"

CHDestroyerExplosion::CHDestroyerExplosion(int style, CHDefinitionCache* definitions)
    : CHExplosion("destroyerexplosion", style, 2.0f, definitions) {}

CHDestroyerExplosion::~CHDestroyerExplosion() { Unload(); }

// The emitters and the fade are found inside the deleted pieces, so they are only cleared.
void CHDestroyerExplosion::Unload() {
  UnloadFlashAndFire();
  delete m_Blast;
  m_Blast = nullptr;
  m_BlastFade = nullptr;
  delete m_StaticCloud;
  m_StaticCloud = nullptr;
  for (Debris& d : m_Debris) {
    delete d.cloud;
    d.cloud = nullptr;
    d.emitter = nullptr;
  }
}

HRESULT CHDestroyerExplosion::Init() {
  // Init can be called again: the light and all pieces are released first.
  m_Light.Release();
  Unload();
  HRESULT hr = S_OK;
  if (m_Style == 0 || m_Style == 1) {
    for (Debris& d : m_Debris) {
      // Speed 30 to 49.9 and components −5 to 4, so the directions are uneven.
      d.speed = 30.0f + 0.1f * static_cast<float>(HRand() % 200);
      const float x = static_cast<float>(HRand() % 10 - 5);
      const float y = static_cast<float>(HRand() % 10 - 5);
      const float z = static_cast<float>(HRand() % 10 - 5);
      // A direction drawn as (0, 0, 0) leaves its cloud where it starts.
      d.direction = SafeNormalize(D3DXVECTOR3(x, y, z), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
      // A failure returns at once, and what is already loaded is left for Unload.
      if (FAILED(hr = LoadDefinition("exp_particles2.adf", &d.cloud))) return hr;
      d.emitter = FindEmitter(d.cloud, "particles", "exp_particles2.adf");
      if (d.emitter) {
        const D3DXVECTOR3 back = -d.direction;
        d.emitter->Reset();
        // The emitter fires against the direction of travel, leaving a trail.
        d.emitter->SetEmitDirection(&back);
      }
    }
  }
  if (m_Style == 1 && FAILED(hr = LoadDefinition("destroyer_particles.adf", &m_StaticCloud))) return hr;
  if (m_Style == 2) {
    if (FAILED(hr = LoadDefinition("blast.adf", &m_Blast))) return hr;
    SetUniformScale(m_Blast, 5.0f);
    m_Blast->SetVisible(false);
    m_BlastFade = FindMovingTexture(m_Blast, "shield", "blast.adf");
  }
  if (FAILED(hr = LoadDefinition("exp6.adf", &m_Main))) return hr;
  if (FAILED(hr = LoadFire("fire6_.adf"))) return hr;
  return FinishLoad("exp6.adf");
}

void CHDestroyerExplosion::Prepare(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, unsigned emitLimit) {
  // Ignored while running or before a successful load.
  if (m_Active || !m_Loaded) return;
  m_Position = position;
  m_Fire->SetPosition(position);
  if (m_Blast) m_Blast->SetPosition(position);
  if (m_StaticCloud) m_StaticCloud->SetPosition(position);
  m_Main->SetPosition(position);
  m_Direction = direction;
  if (m_Style == 0 || m_Style == 1) {
    for (Debris& d : m_Debris) {
      d.cloud->SetPosition(position);
      // Emptying the emitter clears its direction: each cloud keeps leaving
      // its trail behind it.
      RestartEmitter(d.emitter, -d.direction, static_cast<int>(std::min<unsigned>(emitLimit, 0x7FFFFFFFu)));
    }
  }
  if (m_StaticCloud) {
    const D3DXVECTOR3 x(1.0f, 0.0f, 0.0f);
    for (const char* name : {"particles", "particles2"}) {
      RestartEmitter(FindEmitter(m_StaticCloud, name, "destroyer_particles.adf"), x, 100);
    }
  }
}

void CHDestroyerExplosion::Start(bool start) {
  // When Begin returns false the blast is hidden and nothing else starts.
  if (!Begin(start, 2.0f)) {
    if (m_Blast) m_Blast->SetVisible(false);
    return;
  }
  if (m_Style == 0 || m_Style == 2) ShowFire(1.0f, -100.0f);
  if (m_Blast) {
    SetUniformScale(m_Blast, 5.0f);
    m_Blast->SetVisible(true);
    if (m_BlastFade) {
      FadeFromFull(m_BlastFade, -150.0f);
      m_BlastFade->m_OffsetU = m_BlastFade->m_OffsetV = 0.0f;
    }
  }
  ShowFlash(200.0f, 40.0f);
  AddBlast(32.0f);
}

HRESULT CHDestroyerExplosion::Update(float dt) {
  if (!m_Active) return S_OK;
  if (m_Style == 0 || m_Style == 1) {
    for (Debris& d : m_Debris) {
      d.cloud->Update(dt);
      // A cloud whose particles have all died stays where it is.
      if (d.emitter && d.emitter->m_LiveCount > 0) d.cloud->SetPosition(d.cloud->GetPosition() + d.direction * d.speed * dt);
    }
  }
  m_Time += dt;
  // All three must hold: the run time is over, the fire has faded fully and the light is let go.
  if (m_Time > RunTime() && m_FireFade->m_Alpha == 0.0f && !m_Light.Held()) {
    Start(false);
    return S_OK;
  }
  m_Main->SetPosition(m_Position);
  m_Growth += 5.0f * dt;
  if (m_Style == 0 || m_Style == 2) Grow(m_Fire, m_Growth, dt, m_Position, nullptr);
  if (m_Blast) Grow(m_Blast, m_Growth, dt, m_Position, &m_Direction);
  ShrinkFlashSprite(200.0f * dt);
  // While the flash plays the light dims with the fire.
  if (!EndFlash() && m_Light.Held()) {
    // Fire alpha 32 gives intensity 0.5.
    const float f = m_FireFade->m_Alpha / 64.0f;
    m_Light.Set(m_Main->GetPosition(), D3DXCOLOR(f, f, f, 1.0f), 40.0f);
  }
  if (m_Style == 0 || m_Style == 2) m_Fire->Update(dt);
  if (m_Blast) m_Blast->Update(dt);
  if (m_StaticCloud) m_StaticCloud->Update(dt);
  UpdateFlash(dt);
  return S_OK;
}
