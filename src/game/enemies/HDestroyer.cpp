#include "game/enemies/HDestroyer.h"

#include <cmath>

#include "Halvo/audio/HAudio.h"
#include "Halvo/audio/HSound.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HUtil.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/scene/HTail.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "game/enemies/HShipFile.h"
#include "game/shell/HGameState.h"
#include "platform/HLog.h"

const D3DXVECTOR3 CHDestroyer::kAimPoint(0.0f, 0.0f, -3.0f);

std::string CHDestroyer::InfoFileName(int typeIndex) {
  return "Halvo\\Info\\destroyer" + std::to_string(typeIndex + 1) + ".txt";
}

CHDestroyer::CHDestroyer(int typeIndex) : CHEnemy("destroyer", HENEMY_DESTROYER), m_TypeIndex(typeIndex) {
  D3DXMatrixIdentity(&m_Rotation);
  m_Armed = 1;
}

CHDestroyer::~CHDestroyer() { ReleaseEngineSound(); }

float CHDestroyer::FullEngineLife() const {
  return static_cast<float>(g_Difficulty - 1) * 3.0f + static_cast<float>(m_TypeIndex) * 10.0f + 15.0f;
}

int CHDestroyer::TargetEngine() const {
  for (size_t i = 0; i < m_Engines.size(); ++i)
    if (m_Engines[i].life > 0.0f) return static_cast<int>(i);
  return -1;
}

CHSoundBuffer* CHDestroyer::EngineSound() const {
  auto found = m_Sounds.find("engine");
  return found == m_Sounds.end() ? nullptr : found->second;
}

void CHDestroyer::ReadInfo() {
  CHShipFile ship;
  ship.speed = m_InfoSpeed;
  // Each engine owns one of the eight smoke models: more are cut off.
  if (!ship.Read(InfoFileName(m_TypeIndex), "destroyer", m_TypeIndex, kMaxMounts, kMaxEngines)) return;
  m_ScaleFactor = ship.scaleFactor;
  m_MaxLife = ship.maxLife;
  m_MaxShield = ship.maxShield;
  m_ShieldRegen = ship.shieldRegen;
  m_InfoSpeed = ship.speed;
  for (auto& mount : ship.mounts) m_Mounts.push_back(std::move(mount));
  const float life = FullEngineLife();
  for (auto& engine : ship.engines) {
    engine.life = life;
    const D3DXVECTOR3& p = engine.position;
    engine.box.Set(D3DXVECTOR4(p.x - 1.5f, p.y, p.z, 1.0f), D3DXVECTOR4(1.5f, 0.8f, 0.8f, 1.0f));
    m_Engines.push_back(std::move(engine));
  }
}

HRESULT CHDestroyer::Load() {
  m_Engaged = false;
  m_FightersGone = false;
  m_SoundTimer = 0.0f;
  m_ModelName = "destroyer" + std::to_string(m_TypeIndex + 1);

  ReadInfo();
  m_Speed = m_InfoSpeed;

  CHLoader loader;
  CHGameObject* model = nullptr;
  HRESULT hr = loader.LoadDefinition(m_ModelName + ".adf", &model, true);
  if (FAILED(hr) || !model) {
    delete model;
    return HREPORT("HDestroyer", FAILED(hr) ? hr : E_FAIL);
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
  m_Hull = GetPart("destroyer");
  if (!m_Hull) HLog("destroyer: \"%s.adf\" has no part \"destroyer\"\n", m_ModelName.c_str());

  CHGameObject* shield = nullptr;
  hr = loader.LoadDefinition(m_ModelName + "_sh.adf", &shield, true);
  if (FAILED(hr) || !shield) {
    delete shield;
    return HREPORT("HDestroyer", FAILED(hr) ? hr : E_FAIL);
  }
  m_ShieldObject.reset(shield);
  const float shieldScale = 1.1f * m_ScaleFactor;
  m_ShieldObject->m_Scale = D3DXVECTOR3(shieldScale, shieldScale, shieldScale);
  m_ShieldObject->m_Dirty = true;
  m_ShieldObject->UpdateMatrix();
  CHSceneObject* bubble = m_ShieldObject->GetPart("destroyer");
  m_ShieldFade = bubble ? dynamic_cast<CHTextureMove*>(bubble->GetTextureAnimation()) : nullptr;
  if (m_ShieldFade) {
    m_ShieldFade->SetFadeValue(0.0f);
    m_ShieldFade->SetFadeMax(255.0f);
  }
  m_ShieldObject->SetVisible(false);

  for (size_t i = 0; i < m_Engines.size(); ++i) {
    hr = m_Engines[i].Attach(*this, i);
    if (FAILED(hr)) return HREPORT("HDestroyer", hr);
  }

  if (g_Settings.Smoke) {
    for (auto& smoke : m_SmokeModels) {
      CHGameObject* loaded = nullptr;
      hr = loader.LoadDefinition("destroyer_smoke.adf", &loaded, true);
      if (FAILED(hr) || !loaded) {
        delete loaded;
        return HREPORT("HDestroyer", FAILED(hr) ? hr : E_FAIL);
      }
      smoke.reset(loaded);
      smoke->Init();
      smoke->SetVisible(false);
    }
  }
  return S_OK;
}

void CHDestroyer::SetEngineSound(float life, float shield, float /*ignored*/) {
  if (life > 0.0f) {
    m_Life = m_MaxLife;
    m_Shield = m_MaxShield;
  } else {
    m_Life = life;
    m_Shield = shield;
  }
  CHSoundBuffer* sound = EngineSound();
  if (m_Life > 0.0f) {
    if (!sound && g_Audio) {
      sound = g_Audio->GetSound("destroyer_engine.wav", 1, 1);
      if (sound) m_Sounds["engine"] = sound;
    }
    if (sound) {
      const D3DXVECTOR3 velocity = m_Forward * m_Speed;
      g_Audio->SetSoundPosition(sound, &m_Position, &velocity);
      sound->Play(0, DSBPLAY_LOOPING);
    }
  } else if (sound) {
    sound->Stop();
  }
}

void CHDestroyer::ReleaseEngineSound() {
  auto found = m_Sounds.find("engine");
  if (found == m_Sounds.end()) return;
  if (CHSoundBuffer* sound = found->second) {
    sound->Stop();
    sound->m_InUse = false;
  }
  // The buffer may now serve another enemy: this ship never touches it again.
  m_Sounds.erase(found);
}

void CHDestroyer::SetDirection(const D3DXVECTOR3& direction) {
  m_Heading = m_Course = m_Sway = direction;
  D3DXVECTOR3 axis;
  D3DXVec3Cross(&axis, &m_Forward, &direction);
  const float angle = ClampedAcos(D3DXVec3Dot(&m_Forward, &direction));
  if (D3DXVec3Length(&axis) < 1e-6f) {
    // Parallel: nothing to turn; opposite: any axis across forward will do.
    if (D3DXVec3Dot(&m_Forward, &direction) > 0.0f) return;
    axis = std::fabs(m_Forward.z) < 0.9f ? D3DXVECTOR3(0.0f, 0.0f, 1.0f) : D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    D3DXVECTOR3 across;
    D3DXVec3Cross(&across, &m_Forward, &axis);
    D3DXVec3Cross(&axis, &across, &m_Forward);
  }
  D3DXMATRIX r;
  D3DXMatrixRotationAxis(&r, &axis, angle);
  D3DXVec3TransformCoord(&m_Forward, &m_Forward, &r);
  D3DXVec3TransformCoord(&m_Up, &m_Up, &r);
  D3DXMatrixMultiply(&m_Rotation, &m_Rotation, &r);
  SetPartsLocalMatrix(m_Rotation);
  if (m_ShieldFade && m_ShieldObject) m_ShieldObject->SetPartsLocalMatrix(m_Rotation);
}
