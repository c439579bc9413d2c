/*
 * Builds a destroyer and turns it. Load reads the ship file into engines that share one starting
 * life, set by difficulty and type, and then loads the hull, the shield, the engine attachments
 * and, when smoke is on, one hidden smoke model per slot. SetDirection turns the ship through
 * TurnTo and places the hit box of the first living engine. The orientation is accumulated in
 * m_Rotation, which the parts carry, and m_Forward and m_Up are turned along with it.
 */
#include "game/enemies/HDestroyer.h"

#include <cmath>

#include "Halvo/core/HSettings.h"
#include "Halvo/core/HUtil.h"
#include "Halvo/scene/HTail.h"
#include "game/enemies/HShipFile.h"
#include "game/shell/HGameState.h"
#include "platform/HLog.h"

const D3DXVECTOR3 CHDestroyer::kAimPoint(0.0f, 0.0f, -3.0f);

std::string CHDestroyer::InfoFileName(int typeIndex) {
  // Example: typeIndex 0 gives "Halvo\Info\destroyer1.txt".
  return "Halvo\\Info\\destroyer" + std::to_string(typeIndex + 1) + ".txt";
}

CHDestroyer::CHDestroyer(int typeIndex) : CHEnemy("destroyer", HENEMY_DESTROYER), m_TypeIndex(typeIndex) {
  D3DXMatrixIdentity(&m_Rotation);
  m_Armed = 1;
}

CHDestroyer::~CHDestroyer() { ReleaseEngineSound(); }

float CHDestroyer::FullEngineLife() const {
  // Example: difficulty 2 and type 1 give 1*3 + 10 + 15 = 28; difficulty 1 and type 0 give 15.
  return static_cast<float>(g_Difficulty - 1) * 3.0f + static_cast<float>(m_TypeIndex) * 10.0f + 15.0f;
}

int CHDestroyer::TargetEngine() const {
  // Engines are shot out in file order, so the target is the lowest index that still has life.
  for (size_t i = 0; i < m_Engines.size(); ++i)
    if (m_Engines[i].life > 0.0f) return static_cast<int>(i);
  return -1;
}

void CHDestroyer::ReadInfo() {
  // Each engine owns one of the eight smoke models: more are cut off.
  const float life = FullEngineLife();
  for (auto& engine : ReadShipFile(*this, "destroyer")) {
    // Every engine starts at the same full life, which is computed once before the loop.
    engine.life = life;
    const D3DXVECTOR3& p = engine.position;
    // The box is set from a point 1.5 behind the engine along model x, with the sizes (1.5, 0.8,
    // 0.8).
    engine.box.Set(D3DXVECTOR4(p.x - 1.5f, p.y, p.z, 1.0f), D3DXVECTOR4(1.5f, 0.8f, 0.8f, 1.0f));
    m_Engines.push_back(std::move(engine));
  }
}

HRESULT CHDestroyer::Load() {
  // Engagement, run-off and the sound timer are reset, so a reloaded destroyer starts unengaged.
  m_Engaged = false;
  m_FightersGone = false;
  m_SoundTimer = 0.0f;
  m_ModelName = "destroyer" + std::to_string(m_TypeIndex + 1);

  ReadInfo();
  m_Speed = m_InfoSpeed;

  HRESULT hr = LoadModel(m_ModelName, m_ScaleFactor, &m_Hull);
  if (FAILED(hr)) return hr;
  // The bubble is a tenth larger than the hull.
  const float shieldScale = 1.1f * m_ScaleFactor;
  const D3DXVECTOR3 bubble(shieldScale, shieldScale, shieldScale);
  hr = LoadShield(m_ModelName, &bubble, m_ShieldObject, &m_ShieldFade);
  if (FAILED(hr)) return hr;

  for (size_t i = 0; i < m_Engines.size(); ++i) {
    // Each engine is given its index, and the first failure is returned, leaving the later engines
    // unattached.
    hr = m_Engines[i].Attach(*this, i);
    if (FAILED(hr)) return HREPORT("HDestroyer", hr);
  }

  // With smoke off, m_SmokeModels stays empty and every smoke step in the frame code skips it.
  if (g_Settings.Smoke) {
    for (auto& smoke : m_SmokeModels) {
      hr = LoadObject("destroyer_smoke.adf", smoke);
      if (FAILED(hr)) return hr;
      smoke->Init();
      // A smoke model stays hidden until its engine is lost.
      smoke->SetVisible(false);
    }
  }
  return S_OK;
}

void CHDestroyer::SetEngineSound(float life, float shield, float /*ignored*/) {
  m_Life = life > 0.0f ? m_MaxLife : life;
  m_Shield = life > 0.0f ? m_MaxShield : shield;
  // The sound runs only when the full life was given, with the velocity forward times speed.
  PlayEngineSound(m_Life > 0.0f, "destroyer_engine.wav", m_Forward * m_Speed);
}

void CHDestroyer::SetDirection(const D3DXVECTOR3& direction) {
  TurnTo(direction);
  // The destroyer enters play here: its target engine takes its place on the
  // ship at once, so the first frame's shots meet it there.
  PlaceTargetEngine();
}

void CHDestroyer::PlaceTargetEngine() {
  const int target = TargetEngine();
  // With every engine lost, TargetEngine is -1 and no box is moved.
  if (target < 0 || target >= static_cast<int>(m_Engines.size())) return;
  UpdateMatrix();
  D3DXMATRIX w;
  // Rotation followed by the world matrix is the same transform UpdateEngines uses, so the box
  // sits where the engine is drawn.
  D3DXMatrixMultiply(&w, &m_Rotation, &m_World);
  m_Engines[static_cast<size_t>(target)].box.SetParentMatrix(w);
}

void CHDestroyer::TurnTo(const D3DXVECTOR3& direction) {
  // Heading, course and sway all take the new direction, so Move has no lag or swing left to work
  // off.
  m_Heading = m_Course = m_Sway = direction;
  D3DXVECTOR3 axis;
  D3DXVec3Cross(&axis, &m_Forward, &direction);
  const float angle = ClampedAcos(D3DXVec3Dot(&m_Forward, &direction));
  if (D3DXVec3Length(&axis) < 1e-6f) {
    // Parallel: nothing to turn; opposite: any axis across forward will do.
    if (D3DXVec3Dot(&m_Forward, &direction) > 0.0f) return;
    // Example: forward (-1,0,0) and direction (1,0,0) have a zero cross product and a dot of -1;
    // the axis starts as z, the two crosses give (0,1,0) and then (0,0,1), and a turn of pi about
    // it takes forward to (1,0,0).
    axis = std::fabs(m_Forward.z) < 0.9f ? D3DXVECTOR3(0.0f, 0.0f, 1.0f) : D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    D3DXVECTOR3 across;
    D3DXVec3Cross(&across, &m_Forward, &axis);
    D3DXVec3Cross(&axis, &across, &m_Forward);
  }
  D3DXMATRIX r;
  D3DXMatrixRotationAxis(&r, &axis, angle);
  D3DXVec3TransformCoord(&m_Forward, &m_Forward, &r);
  D3DXVec3TransformCoord(&m_Up, &m_Up, &r);
  // The turn is multiplied after the existing rotation, so successive turns add up.
  D3DXMatrixMultiply(&m_Rotation, &m_Rotation, &r);
  SetPartsLocalMatrix(m_Rotation);
  // The shield bubble is turned only when it has a fade part.
  if (m_ShieldFade && m_ShieldObject) m_ShieldObject->SetPartsLocalMatrix(m_Rotation);
}
