#include "game/enemies/HFighter.h"

#include <cmath>
#include <cstdio>

#include "Halvo/audio/HAudio.h"
#include "Halvo/audio/HSound.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HBezierPath.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/scene/HTail.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/enemies/HShipFile.h"
#include "game/shell/HGameState.h"
#include "platform/HLog.h"
#include "platform/HRandom.h"

const D3DXVECTOR3 CHFighter::kAimPoint(0.0f, 0.0f, -3.0f);

namespace {

float RandomFraction() { return static_cast<float>(HRand()) / 32767.0f; }

}  // namespace

std::string CHFighter::InfoFileName(int typeIndex) {
  return "Halvo\\Info\\fighter" + std::to_string(typeIndex + 1) + ".txt";
}

CHFighter::CHFighter(int typeIndex) : CHEnemy("fighter", HENEMY_FIGHTER), m_TypeIndex(typeIndex) {
  D3DXMatrixIdentity(&m_Rotation);
  m_Armed = 1;
}

CHFighter::~CHFighter() {
  // Trails, batteries, shield and smoke go with their owners; the engine
  // sound is the store's and goes back to it, whatever the type.
  ReleaseEngineSound();
}

void CHFighter::ReadInfo() {
  CHShipFile ship;
  ship.speed = m_InfoSpeed;
  if (!ship.Read(InfoFileName(m_TypeIndex), "fighter", m_TypeIndex, kMaxMounts, kMaxEngines)) return;
  m_ScaleFactor = ship.scaleFactor;
  m_MaxLife = ship.maxLife;
  m_MaxShield = ship.maxShield;
  // On the novice level shields never come back.
  m_ShieldRegen = g_Difficulty == 1 ? 0.0f : ship.shieldRegen;
  m_InfoSpeed = ship.speed;
  for (auto& mount : ship.mounts) m_Mounts.push_back(std::move(mount));
  for (auto& engine : ship.engines) m_Engines.push_back(std::move(engine));
}

HRESULT CHFighter::Load() {
  m_KnockBack = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  m_KnockTimer = 0.0f;
  m_LightningMark = 0;
  m_Destroyed = 0;
  // Three random signs: the third draw becomes the first sign.
  float draws[3];
  for (float& d : draws) d = 2.0f * RandomFraction() - 1.0f;
  for (int i = 0; i < 3; ++i) m_TumbleSigns[i] = draws[2 - i] <= 0.0f ? -1.0f : 1.0f;
  m_ContactTimer = m_BlastTimer = m_DyingTime = m_SoundTimer = 0.0f;
  m_SpinMode = HRand() % 5 == 0 ? 1 : 0;
  m_ModelName = "fighter" + std::to_string(m_TypeIndex + 1);

  ReadInfo();
  m_Speed = m_InfoSpeed;

  CHLoader loader;
  CHGameObject* model = nullptr;
  HRESULT hr = loader.LoadDefinition(m_ModelName + ".adf", &model, true);
  if (FAILED(hr) || !model) {
    delete model;
    return HREPORT("HFighter", FAILED(hr) ? hr : E_FAIL);
  }
  for (const auto& part : model->GetParts()) {
    if (g_Settings.NoVE && part.second->GetTextureAnimation()) continue;
    AdoptPartClone(*model, part.first, part.first);
  }
  delete model;
  UpdateBounds();

  m_Scale = D3DXVECTOR3(m_ScaleFactor, m_ScaleFactor, m_ScaleFactor);
  m_Dirty = true;
  UpdateMatrix();
  m_Hull = GetPart("fighter");
  if (!m_Hull) HLog("fighter: \"%s.adf\" has no part \"fighter\"\n", m_ModelName.c_str());

  CHGameObject* shield = nullptr;
  hr = loader.LoadDefinition(m_ModelName + "_sh.adf", &shield, true);
  if (FAILED(hr) || !shield) {
    delete shield;
    return HREPORT("HFighter", FAILED(hr) ? hr : E_FAIL);
  }
  m_ShieldObject.reset(shield);
  if (m_MaxShield > 0.0f) {
    m_ShieldObject->m_Scale = m_Scale;
    m_ShieldObject->m_Dirty = true;
    m_ShieldObject->UpdateMatrix();
    CHSceneObject* bubble = m_ShieldObject->GetPart("fighter");
    m_ShieldFade = bubble ? dynamic_cast<CHTextureMove*>(bubble->GetTextureAnimation()) : nullptr;
    if (m_ShieldFade) {
      m_ShieldFade->SetFadeValue(0.0f);
      m_ShieldFade->SetFadeMax(255.0f);
    } else {
      HLog("fighter: \"%s_sh.adf\" has no fading part \"fighter\"\n", m_ModelName.c_str());
    }
  }
  m_ShieldObject->SetVisible(false);

  if (g_Settings.Smoke) {
    CHGameObject* smoke = nullptr;
    hr = loader.LoadDefinition("met_particles.adf", &smoke, true);
    if (FAILED(hr) || !smoke) {
      delete smoke;
      return HREPORT("HFighter", FAILED(hr) ? hr : E_FAIL);
    }
    m_SmokeObject.reset(smoke);
    m_SmokeObject->Init();
    m_SmokeObject->SetVisible(false);
  }

  for (size_t i = 0; i < m_Engines.size(); ++i) {
    hr = m_Engines[i].Attach(*this, i);
    if (FAILED(hr)) return HREPORT("HFighter", hr);
  }
  return hr;
}

void CHFighter::SetEngineSound(float life, float shield, float /*ignored*/) {
  if (life > 0.0f) {
    m_Life = m_MaxLife;
    m_Shield = m_MaxShield;
  } else {
    m_Life = life;
    m_Shield = shield;
  }
  auto found = m_Sounds.find("engine");
  if (m_Life > 0.0f) {
    CHSoundBuffer* sound = found != m_Sounds.end() ? found->second : nullptr;
    if (!sound && g_Audio) {
      sound = g_Audio->GetSound("small_engine.wav", 1, 1);
      if (sound) m_Sounds["engine"] = sound;
    }
    if (sound) {
      const D3DXVECTOR3 velocity = m_FlightDir * m_Speed;
      g_Audio->SetSoundPosition(sound, &m_Position, &velocity);
      sound->Play(0, DSBPLAY_LOOPING);
    }
  } else if (found != m_Sounds.end() && found->second) {
    found->second->Stop();
  }
}

void CHFighter::ReleaseEngineSound() {
  auto found = m_Sounds.find("engine");
  if (found == m_Sounds.end()) return;
  if (CHSoundBuffer* sound = found->second) {
    sound->Stop();
    sound->m_InUse = false;
  }
  // The buffer may now serve another enemy: this fighter never touches it again.
  m_Sounds.erase(found);
}

void CHFighter::Release(CHBezierPath* path, float speed, float arrivalLife) {
  D3DXVECTOR3 start = m_Position, heading = m_FlightDir;
  if (path) path->Evaluate(0.0f, &start, &heading);
  m_Position = start;
  m_Dirty = true;
  UpdateMatrix();
  SetVisible(true);
  m_Speed = speed;
  SetEngineSound(arrivalLife, 0.0f, 0.0f);
  m_Path = path;
  m_PathDistance = 0.0f;
  m_Armed = 1;
  g_Enemies.push_back(this);
}

void CHFighter::UpdateEngines(float dt) {
  if (IsVisible() && m_DyingTime == 0.0f) {
    const float k = dt <= 0.0f ? 1.0f : 0.9f - 0.01f * static_cast<float>(HRand() % 30);
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &m_Rotation, &m_World);
    for (CHEngineMount& engine : m_Engines) {
      if (engine.flame)
        SetPartTransform(engine.flame, k * engine.flameScale.x * 1.5f, k * engine.flameScale.y,
                         k * engine.flameScale.z * 0.75f, 0.0f, engine.position.x - 0.2f, engine.position.y,
                         engine.position.z, m_Rotation);
      if (!engine.trail) continue;
      D3DXVECTOR3 p;
      D3DXVec3TransformCoord(&p, &engine.position, &m);
      engine.trail->SetPosition(p);
      engine.trail->Update(dt);
      if (g_Graphics) g_Graphics->AddObject(engine.trail.get());
    }
    return;
  }
  for (CHEngineMount& engine : m_Engines) {
    if (!engine.trail || engine.trail->GetPointCount() <= 1) continue;
    engine.trail->Update(dt);
    if (g_Graphics) g_Graphics->AddObject(engine.trail.get());
  }
}
