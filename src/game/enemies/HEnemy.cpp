/*
 * Common enemy base. The constructor takes a handle from g_EnemyRegistry, and the destructor gives
 * it back and drops the enemy from g_Enemies and from the lightning hold. The loading helpers put
 * definitions into owned objects, copy a model's parts into the enemy, and set up the shield
 * bubble and its fade. One looping engine sound is kept under "engine" in m_Sounds, where
 * EngineSound finds it. FacingZ goes through the virtual PartsTurn, so enemies that steer by their
 * parts report the facing they are drawn with.
 */
#include "game/enemies/HEnemy.h"

#include <algorithm>
#include <cmath>

#include "Halvo/audio/HAudio.h"
#include "Halvo/audio/HSound.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/shell/HGameState.h"
#include "platform/HLog.h"

CHEnemy::CHEnemy(const std::string& name, int32_t kind) : CHGameObject(name), m_Kind(kind) {
  m_Handle = g_EnemyRegistry.Add(this);
}

CHEnemy::~CHEnemy() {
  g_EnemyRegistry.Remove(m_Handle);
  // A deleted enemy never stays in the released list or in the lightning hold.
  g_Enemies.erase(std::remove(g_Enemies.begin(), g_Enemies.end(), this), g_Enemies.end());
  if (g_LightningTarget == m_Handle) g_LightningTarget = 0;
}

D3DXMATRIX CHEnemy::PartsTurn() const {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  return identity;
}

D3DXVECTOR3 CHEnemy::FacingZ() const {
  const D3DXVECTOR3 z(0.0f, 0.0f, 1.0f);
  const D3DXMATRIX turn = PartsTurn();
  D3DXVECTOR3 local, world;
  D3DXVec3TransformNormal(&local, &z, &turn);
  D3DXVec3TransformNormal(&world, &local, &m_World);
  const float length = D3DXVec3Length(&world);
  // A zero or non-finite length, as with a zero scale, falls back to +z.
  return length > 1e-12f && std::isfinite(length) ? world / length : z;
}

HRESULT CHEnemy::LoadObject(const std::string& file, std::unique_ptr<CHGameObject>& object) {
  CHLoader loader;
  CHGameObject* made = nullptr;
  const HRESULT hr = loader.LoadDefinition(file, &made, true);
  // The result is wrapped at once, so it is deleted on failure and `object` is replaced only on
  // success.
  std::unique_ptr<CHGameObject> loaded(made);
  // A loader success that makes no object is returned as E_FAIL.
  if (FAILED(hr) || !loaded) return HREPORT("HEnemy", FAILED(hr) ? hr : E_FAIL);
  object = std::move(loaded);
  return hr;
}

HRESULT CHEnemy::LoadModel(const std::string& model, float scale, CHSceneObject** hull) {
  std::unique_ptr<CHGameObject> loaded;
  const HRESULT hr = LoadObject(model + ".adf", loaded);
  if (FAILED(hr)) return hr;
  for (const auto& part : loaded->GetParts()) {
    if (g_Settings.NoVE && part.second->GetTextureAnimation()) continue;
    AdoptPartClone(*loaded, part.first, part.first);
  }
  // The definition is dropped once its parts are cloned, and the bounds are rebuilt from the
  // adopted parts before scaling.
  loaded.reset();
  UpdateBounds();

  m_Scale = D3DXVECTOR3(scale, scale, scale);
  m_Dirty = true;
  UpdateMatrix();
  *hull = GetPart(m_ObjectName);
  if (!*hull) HLog("%s: \"%s.adf\" has no part \"%s\"\n", m_ObjectName.c_str(), model.c_str(), m_ObjectName.c_str());
  return hr;
}

HRESULT CHEnemy::LoadShield(const std::string& model, const D3DXVECTOR3* scale, std::unique_ptr<CHGameObject>& shield,
                            CHTextureMove** fade) {
  const HRESULT hr = LoadObject(model + "_sh.adf", shield);
  if (FAILED(hr)) return hr;
  *fade = nullptr;
  // Without a scale, the bubble keeps the definition's scale and *fade stays null.
  if (scale) {
    shield->m_Scale = *scale;
    shield->m_Dirty = true;
    shield->UpdateMatrix();
    CHSceneObject* bubble = shield->GetPart(m_ObjectName);
    *fade = bubble ? dynamic_cast<CHTextureMove*>(bubble->GetTextureAnimation()) : nullptr;
    if (*fade) {
      (*fade)->SetFadeValue(0.0f);
      (*fade)->SetFadeMax(255.0f);
    }
  }
  shield->SetVisible(false);
  return hr;
}

void CHEnemy::PlayEngineSound(bool on, const char* file, const D3DXVECTOR3& velocity) {
  CHSoundBuffer* sound = EngineSound();
  if (!on) {
    if (sound) sound->Stop();
    return;
  }
  // A buffer is requested only when none is held, and it is stored under "engine" so later calls
  // and EngineSound reuse it.
  if (!sound && g_Audio) {
    sound = g_Audio->GetSound(file, 1, 1);
    if (sound) m_Sounds["engine"] = sound;
  }
  if (sound) {
    g_Audio->SetSoundPosition(sound, &m_Position, &velocity);
    sound->Play(0, DSBPLAY_LOOPING);
  }
}

void CHEnemy::ReleaseEngineSound() {
  auto found = m_Sounds.find("engine");
  if (found == m_Sounds.end()) return;
  if (CHSoundBuffer* sound = found->second) {
    sound->Stop();
    // Clearing m_InUse hands the buffer back to the store.
    sound->m_InUse = false;
  }
  // The buffer may now serve another enemy: this one never touches it again.
  m_Sounds.erase(found);
}

D3DXVECTOR4 ShotRayDirection(const D3DXVECTOR3& direction) {
  D3DXVECTOR3 unit(0.0f, 0.0f, 0.0f);
  // A zero direction gives a zero ray instead of normalising a zero vector.
  if (D3DXVec3LengthSq(&direction) > 0.0f) D3DXVec3Normalize(&unit, &direction);
  return D3DXVECTOR4(unit.x, unit.y, unit.z, 0.0f);
}
