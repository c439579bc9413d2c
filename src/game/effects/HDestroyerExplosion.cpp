#include "game/effects/HDestroyerExplosion.h"

#include <algorithm>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HParticleSystem.h"
#include "Halvo/scene/HSprite.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "game/enemies/HEnemyBattery.h"
#include "platform/HRandom.h"

namespace {

void Uniform(CHGameObject* object, float s) {
  object->m_Scale = D3DXVECTOR3(s, s, s);
  object->m_Dirty = true;
  object->UpdateMatrix();
}

}  // namespace

CHDestroyerExplosion::CHDestroyerExplosion(int style, CHDefinitionCache* definitions)
    : CHObject("destroyerexplosion"), m_Definitions(definitions), m_Style(style) {}

CHDestroyerExplosion::~CHDestroyerExplosion() { Unload(); }

void CHDestroyerExplosion::Unload() {
  m_Active = false;
  m_Loaded = false;
  delete m_Main;
  m_Main = nullptr;
  m_Flash.Attach(nullptr);
  m_FlashSprite = nullptr;
  delete m_Fire;
  m_Fire = nullptr;
  m_FireFade = nullptr;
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

HRESULT CHDestroyerExplosion::LoadDefinition(const std::string& file, CHGameObject** out) {
  if (m_Definitions) return m_Definitions->Make(file, out);
  CHDefinitionCache own;
  return own.Make(file, out);
}

HRESULT CHDestroyerExplosion::Init() {
  m_Light.Release();
  Unload();
  HRESULT hr = S_OK;
  if (m_Style == 0 || m_Style == 1) {
    for (Debris& d : m_Debris) {
      d.speed = 30.0f + 0.1f * static_cast<float>(HRand() % 200);
      const float x = static_cast<float>(HRand() % 10 - 5);
      const float y = static_cast<float>(HRand() % 10 - 5);
      const float z = static_cast<float>(HRand() % 10 - 5);
      // A direction drawn as (0, 0, 0) leaves its cloud where it starts.
      d.direction = SafeNormalize(D3DXVECTOR3(x, y, z), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
      if (FAILED(hr = LoadDefinition("exp_particles2.adf", &d.cloud))) return hr;
      d.emitter = FindEmitter(d.cloud, "particles", "exp_particles2.adf");
      if (d.emitter) {
        const D3DXVECTOR3 back = -d.direction;
        d.emitter->Reset();
        d.emitter->SetEmitDirection(&back);
      }
    }
  }
  if (m_Style == 1 && FAILED(hr = LoadDefinition("destroyer_particles.adf", &m_StaticCloud))) return hr;
  if (m_Style == 2) {
    if (FAILED(hr = LoadDefinition("blast.adf", &m_Blast))) return hr;
    Uniform(m_Blast, 5.0f);
    m_Blast->SetVisible(false);
    m_BlastFade = FindMovingTexture(m_Blast, "shield", "blast.adf");
  }
  if (FAILED(hr = LoadDefinition("exp6.adf", &m_Main))) return hr;
  if (FAILED(hr = LoadDefinition("fire6_.adf", &m_Fire))) return hr;
  m_FireFade = FindMovingTexture(m_Fire, "surf", "fire6_.adf");
  if (!m_FireFade) return E_FAIL;
  m_FireFade->SetFadeValue(0.0f);
  m_Main->SetVisible(false);
  m_Fire->SetVisible(false);
  m_Flash.Attach(FindFrameAnimation(m_Main, "sprite0", "exp6.adf"));
  m_FlashSprite = dynamic_cast<CHSprite*>(m_Main->GetPart("sprite1"));
  if (!m_Flash.Attached()) return E_FAIL;
  m_Loaded = true;
  return S_OK;
}

void CHDestroyerExplosion::Prepare(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, unsigned emitLimit) {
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
  m_Growth = 2.0f;
  if (!m_Loaded) start = false;
  m_Active = start;
  if (!start) {
    if (m_Fire) m_Fire->SetVisible(false);
    if (m_Blast) m_Blast->SetVisible(false);
    return;
  }
  if (m_Style == 0 || m_Style == 2) {
    Uniform(m_Fire, 1.0f);
    m_Fire->SetVisible(true);
    m_FireFade->SetFadeMax(255.0f);
    m_FireFade->SetFadeValue(255.0f);
    m_FireFade->StartFade(true, -100.0f);
  }
  if (m_Blast) {
    Uniform(m_Blast, 5.0f);
    m_Blast->SetVisible(true);
    if (m_BlastFade) {
      m_BlastFade->SetFadeMax(255.0f);
      m_BlastFade->SetFadeValue(255.0f);
      m_BlastFade->StartFade(true, -150.0f);
      m_BlastFade->m_OffsetU = m_BlastFade->m_OffsetV = 0.0f;
    }
  }
  m_Main->SetVisible(true);
  m_Flash.Restart();
  if (m_FlashSprite) m_FlashSprite->SetSize(200.0f, 200.0f);
  m_Light.Take(m_Main->GetPosition(), D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f), 40.0f);
  if (g_CommandManager) {
    const D3DXVECTOR3 p = m_Main->GetPosition();
    const D3DXVECTOR3 eye = g_Graphics ? *g_Graphics->GetCameraPosition() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 q = p + 32.0f * SafeNormalize(eye - p);
    g_CommandManager->AddEnemyShot(p, q, 0.1f, HBLAST_SHOT_ID, HBATTERY_BEAM, "0", 1);
  }
  m_Time = 0.0f;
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
  if (m_Time > RunTime() && m_FireFade->m_Alpha == 0.0f && !m_Light.Held()) {
    Start(false);
    return S_OK;
  }
  m_Main->SetPosition(m_Position);
  m_Growth += 5.0f * dt;
  if (m_Style == 0 || m_Style == 2) {
    const float s = m_Fire->m_Scale.x + m_Growth * dt;
    m_Fire->m_Scale = D3DXVECTOR3(s, s, s);
    D3DXMATRIX scaling, translation, world;
    D3DXMatrixScaling(&scaling, s, s, s);
    D3DXMatrixTranslation(&translation, m_Position.x, m_Position.y, m_Position.z);
    D3DXMatrixMultiply(&world, &scaling, &translation);
    m_Fire->SetWorldMatrix(world);
  }
  if (m_Blast) {
    const float s = m_Blast->m_Scale.x + m_Growth * dt;
    m_Blast->m_Scale = D3DXVECTOR3(s, s, s);
    D3DXMATRIX scaling, translation, world;
    D3DXMatrixScaling(&scaling, s, s, s);
    D3DXMatrixTranslation(&translation, m_Position.x, m_Position.y, m_Position.z);
    const D3DXMATRIX rotation = RotationOntoDirection(m_Direction);
    D3DXMatrixMultiply(&world, &scaling, &rotation);
    D3DXMatrixMultiply(&world, &world, &translation);
    m_Blast->SetWorldMatrix(world);
  }
  if (m_FlashSprite) {
    const float size = std::max(0.0f, m_FlashSprite->m_HalfWidth - 200.0f * dt);
    m_FlashSprite->SetSize(size, size);
  }
  if (m_Flash.Finished()) {
    // Hidden once played, also when no light was free.
    m_Main->SetVisible(false);
    m_Light.Release();
  } else if (m_Light.Held()) {
    const float f = m_FireFade->m_Alpha / 64.0f;
    m_Light.Set(m_Main->GetPosition(), D3DXCOLOR(f, f, f, 1.0f), 40.0f);
  }
  if (m_Style == 0 || m_Style == 2) m_Fire->Update(dt);
  if (m_Blast) m_Blast->Update(dt);
  if (m_StaticCloud) m_StaticCloud->Update(dt);
  m_Flash.Advance(dt);
  m_Main->Update(dt);
  return S_OK;
}
