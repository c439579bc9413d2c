/*
 * Fighter enemy: Load resets the combat state, draws random tumble signs and a spin mode, reads
 * the ship file for speed and engine mounts, then loads hull, shield, optional smoke and attaches
 * each engine. Release places the fighter at its path's start, sets speed and life, and appends it
 * to g_Enemies. UpdateEngines sizes the engine flames and moves their trails while the fighter
 * flies; after that it keeps drawing the trails that remain.
 */
#include "game/enemies/HFighter.h"

#include <cmath>
#include <cstdio>

#include "Halvo/core/HSettings.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HBezierPath.h"
#include "Halvo/scene/HTail.h"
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
  // Type index 0 reads "Halvo\Info\fighter1.txt".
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
  for (auto& engine : ReadShipFile(*this, "fighter")) m_Engines.push_back(std::move(engine));
  // On the novice level shields never come back.
  if (g_Difficulty == 1) m_ShieldRegen = 0.0f;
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
  // One draw in five gives spin mode 1.
  m_SpinMode = HRand() % 5 == 0 ? 1 : 0;
  m_ModelName = "fighter" + std::to_string(m_TypeIndex + 1);

  ReadInfo();
  // The speed comes from the info file, so ReadInfo must run before this line.
  m_Speed = m_InfoSpeed;

  HRESULT hr = LoadModel(m_ModelName, m_ScaleFactor, &m_Hull);
  if (FAILED(hr)) return hr;
  // The shield gets the scale only when the fighter has a shield.
  hr = LoadShield(m_ModelName, m_MaxShield > 0.0f ? &m_Scale : nullptr, m_ShieldObject, &m_ShieldFade);
  if (FAILED(hr)) return hr;
  if (m_MaxShield > 0.0f && !m_ShieldFade)
    HLog("fighter: \"%s_sh.adf\" has no fading part \"fighter\"\n", m_ModelName.c_str());

  if (g_Settings.Smoke) {
    hr = LoadObject("met_particles.adf", m_SmokeObject);
    if (FAILED(hr)) return hr;
    // The smoke is initialised once and then kept hidden until shown.
    m_SmokeObject->Init();
    m_SmokeObject->SetVisible(false);
  }

  for (size_t i = 0; i < m_Engines.size(); ++i) {
    // Engines attach after the hull has loaded, each with its index in m_Engines.
    hr = m_Engines[i].Attach(*this, i);
    if (FAILED(hr)) return HREPORT("HFighter", hr);
  }
  return hr;
}

void CHFighter::SetEngineSound(float life, float shield, float /*ignored*/) {
  // A positive life restores full life and shield; otherwise the given life and shield are used.
  // The engine sound plays only while life is above zero.
  m_Life = life > 0.0f ? m_MaxLife : life;
  m_Shield = life > 0.0f ? m_MaxShield : shield;
  PlayEngineSound(m_Life > 0.0f, "small_engine.wav", m_FlightDir * m_Speed);
}

void CHFighter::Release(CHBezierPath* path, float speed, float arrivalLife) {
  D3DXVECTOR3 start = m_Position, heading = m_FlightDir;
  // With a path, position and heading come from its start. Without one, the fighter keeps its
  // current position.
  if (path) path->Evaluate(0.0f, &start, &heading);
  m_Position = start;
  // The matrix is marked dirty first, so UpdateMatrix rebuilds it at the new position.
  m_Dirty = true;
  UpdateMatrix();
  SetVisible(true);
  m_Speed = speed;
  SetEngineSound(arrivalLife, 0.0f, 0.0f);
  m_Path = path;
  m_PathDistance = 0.0f;
  m_Armed = 1;
  // Each call appends the fighter to the level's enemy list.
  g_Enemies.push_back(this);
}

void CHFighter::UpdateEngines(float dt) {
  if (IsVisible() && m_DyingTime == 0.0f) {
    // Flames flicker between 0.61 and 0.9 of their size, and stay full when dt is zero or less.
    const float k = dt <= 0.0f ? 1.0f : 0.9f - 0.01f * static_cast<float>(HRand() % 30);
    D3DXMATRIX m;
    // Engine positions go through the fighter's rotation, then its world matrix, so the trails
    // start at the engines in world space.
    D3DXMatrixMultiply(&m, &m_Rotation, &m_World);
    for (CHEngineMount& engine : m_Engines) {
      // The flame is stretched 1.5 times in x, squeezed to 0.75 in z and set 0.2 back along x.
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
  // Hidden or dying: only trails holding more than one point keep updating and being drawn.
  for (CHEngineMount& engine : m_Engines) {
    if (!engine.trail || engine.trail->GetPointCount() <= 1) continue;
    engine.trail->Update(dt);
    if (g_Graphics) g_Graphics->AddObject(engine.trail.get());
  }
}
