/*
 * Implements the steps every pooled explosion shares: loading the fire and main object through the
 * definition cache, starting a run, growing and fading parts, ending the flash and sending blast
 * hazards. FinishLoad, ShowFlash, AddBlast, EndFlash and UpdateFlash use m_Main without a null
 * test, and ShowFire uses m_Fire and m_FireFade, so these need the matching object already loaded.
 */
#include "game/effects/HExplosion.h"

#include <algorithm>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HSprite.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "game/enemies/HEnemyBattery.h"

CHExplosion::CHExplosion(const std::string& name, int style, float growth, CHDefinitionCache* definitions)
    : CHObject(name), m_Definitions(definitions), m_Growth(growth), m_Style(style) {}

CHExplosion::~CHExplosion() { UnloadFlashAndFire(); }

HRESULT CHExplosion::LoadDefinition(const std::string& file, CHGameObject** out) {
  return CHDefinitionCache::MakeFrom(m_Definitions, file, out);
}

HRESULT CHExplosion::LoadFire(const std::string& file) {
  HRESULT hr = S_OK;
  // A failed load leaves m_Fire null. A fire loaded without a "surf" fading texture fails with
  // E_FAIL, yet stays loaded until UnloadFlashAndFire.
  if (FAILED(hr = LoadDefinition(file, &m_Fire))) return hr;
  m_FireFade = FindMovingTexture(m_Fire, "surf", file);
  if (!m_FireFade) return E_FAIL;
  m_FireFade->SetFadeValue(0.0f);
  return S_OK;
}

HRESULT CHExplosion::FinishLoad(const std::string& mainFile) {
  if (m_Fire) m_Fire->SetVisible(false);
  m_Main->SetVisible(false);
  m_Flash.Attach(FindFrameAnimation(m_Main, "sprite0", mainFile));
  m_FlashSprite = dynamic_cast<CHSprite*>(m_Main->GetPart("sprite1"));
  // Only a missing flash sequence fails the load; a missing glare sprite leaves m_FlashSprite
  // null, which ShowFlash and ShrinkFlashSprite skip.
  if (!m_Flash.Attached()) return E_FAIL;
  m_Loaded = true;
  return S_OK;
}

void CHExplosion::UnloadFlashAndFire() {
  m_Active = false;
  m_Loaded = false;
  delete m_Fire;
  m_Fire = nullptr;
  m_FireFade = nullptr;
  delete m_Main;
  m_Main = nullptr;
  m_Flash.Attach(nullptr);
  m_FlashSprite = nullptr;
}

bool CHExplosion::Begin(bool start, float growth) {
  m_Growth = growth;
  // A start on an explosion that did not load leaves it idle and returns false.
  m_Active = start && m_Loaded;
  if (!m_Active) {
    if (m_Fire) m_Fire->SetVisible(false);
    return false;
  }
  m_Time = 0.0f;
  return true;
}

void CHExplosion::ShowFire(float scale, float fadeRate) {
  SetUniformScale(m_Fire, scale);
  m_Fire->SetVisible(true);
  FadeFromFull(m_FireFade, fadeRate);
}

void CHExplosion::ShowFlash(float halfSize, float lightRange) {
  m_Main->SetVisible(true);
  m_Flash.Restart();
  if (m_FlashSprite) m_FlashSprite->SetSize(halfSize, halfSize);
  // When lights 1 to 7 are all on, Take fails and the flash runs without a light.
  m_Light.Take(m_Main->GetPosition(), D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f), lightRange);
}

void CHExplosion::AddBlast(float length) const {
  const D3DXVECTOR3 p = m_Main->GetPosition();
  // Example: main at the origin, camera at (0, 0, 10) and length 3 give a hazard from the origin
  // to (0, 0, 3); a camera on the explosion falls back to +z.
  AddHazard(p, p + length * SafeNormalize(CameraPosition() - p));
}

void CHExplosion::Grow(CHGameObject* object, float growth, float dt, const D3DXVECTOR3& at,
                       const D3DXVECTOR3* facing) {
  // Example: scale 1, growth 2 and dt 0.5 give scale 2.
  const float s = object->m_Scale.x + growth * dt;
  object->m_Scale = D3DXVECTOR3(s, s, s);
  D3DXMATRIX scaling, translation, world;
  D3DXMatrixScaling(&scaling, s, s, s);
  D3DXMatrixTranslation(&translation, at.x, at.y, at.z);
  if (facing) {
    const D3DXMATRIX rotation = RotationOntoDirection(*facing);
    // Row-vector order: scale, then turn, then move to `at`.
    D3DXMatrixMultiply(&world, &scaling, &rotation);
    D3DXMatrixMultiply(&world, &world, &translation);
  } else {
    D3DXMatrixMultiply(&world, &scaling, &translation);
  }
  object->SetWorldMatrix(world);
}

void CHExplosion::ShrinkFlashSprite(float amount) {
  if (!m_FlashSprite) return;
  // Example: half width 5 shrunk by 2 gives 3, and by 7 gives 0.
  const float size = std::max(0.0f, m_FlashSprite->m_HalfWidth - amount);
  m_FlashSprite->SetSize(size, size);
}

bool CHExplosion::EndFlash() {
  if (!m_Flash.Finished()) return false;
  m_Main->SetVisible(false);
  m_Light.Release();
  return true;
}

void CHExplosion::UpdateFlash(float dt) {
  m_Flash.Advance(dt);
  m_Main->Update(dt);
}

void CHExplosion::AddHazard(const D3DXVECTOR3& start, const D3DXVECTOR3& end) {
  // The ship answers a hit on "cease_fire" and the reply digit with the id;
  // no battery has this id, so the answer cuts no battery's shot.
  if (g_CommandManager) g_CommandManager->AddEnemyShot(start, end, 0.1f, HBLAST_SHOT_ID, HBATTERY_BEAM, "0", 1);
}

void CHExplosion::SetUniformScale(CHGameObject* object, float scale) {
  object->m_Scale = D3DXVECTOR3(scale, scale, scale);
  object->m_Dirty = true;
  object->UpdateMatrix();
}

void CHExplosion::FadeFromFull(CHTextureMove* fade, float rate) {
  fade->SetFadeMax(255.0f);
  fade->SetFadeValue(255.0f);
  fade->StartFade(true, rate);
}

D3DXVECTOR3 CHExplosion::CameraPosition() {
  // Without graphics the camera counts as standing at the origin.
  return g_Graphics ? *g_Graphics->GetCameraPosition() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}
