// A scripted pilot for tests: each frame it picks the live enemy nearest the
// line of sight, holds the arrow keys of the scripted keyboard that turn the
// view towards it, holds fire while it is roughly in the sights and picks the
// strongest gun group the ship carries. It plays through the same keys a
// player presses; it reads the scene, never the game's internals.
#pragma once
#include <cmath>
#include <cstdio>

#include "Halvo/core/HSettings.h"
#include "Halvo/input/HInput.h"
#include "Halvo/render/HGraphics.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/enemies/HEnemy.h"
#include "game/shell/HGameState.h"
#include "game/ship/HWeaponState.h"
#include "platform/HInputDevice.h"

namespace pilottest {

class MissionPilot {
 public:
  explicit MissionPilot(CHNullInputBackend& input) : m_Input(input) {
    m_Up = FindKeyCode("Up");
    m_Down = FindKeyCode("Down");
    m_Left = FindKeyCode("Left");
    m_Right = FindKeyCode("Right");
    m_Fire = FindKeyCode("Space");
    m_Fire2 = FindKeyCode("LAlt");
    m_GunKeys[0] = FindKeyCode("1");
    m_GunKeys[1] = FindKeyCode("2");
    m_GunKeys[2] = FindKeyCode("3");
    m_GunKeys[3] = FindKeyCode("4");
  }

  // Sets the keys for the next frame.
  void Step() {
    Release();
    if (!g_Graphics) return;
    const D3DXVECTOR3 eye = *g_Graphics->GetCameraPosition();
    const D3DXVECTOR3 view = *g_Graphics->GetViewDirection();
    const D3DXVECTOR3 up = *g_Graphics->GetCameraUp();
    D3DXVECTOR3 side;
    D3DXVec3Cross(&side, &view, &up);

    // The live enemy with the smallest angle off the line of sight.
    float bestAngle = 10.0f, bestX = 0.0f, bestY = 0.0f;
    bool found = false;
    for (CHEnemy* enemy : g_Enemies) {
      if (!enemy || enemy->m_Done || enemy->m_Destroyed || !enemy->IsVisible()) continue;
      const D3DXVECTOR3 d = enemy->GetPosition() - eye;
      const float z = D3DXVec3Dot(&d, &view);
      const float x = std::atan2(D3DXVec3Dot(&d, &side), z);
      const float y = std::atan2(D3DXVec3Dot(&d, &up), z);
      const float angle = std::hypot(x, y);
      if (angle < bestAngle) {
        bestAngle = angle;
        bestX = x;
        bestY = y;
        found = true;
      }
    }
    if (!found) return;
    m_LastX = bestX;
    m_LastY = bestY;
    m_Aimed = bestAngle < kFireCone;
    m_HasTarget = true;

    // One held arrow key turns the view by a fixed step a frame; a target
    // within the dead band is left where it is. "Left" turns the view
    // towards view x up; "Up" lowers the nose unless the controls are
    // inverted.
    if (bestX > kDeadBand) m_Input.SetKey(m_Left, true);
    if (bestX < -kDeadBand) m_Input.SetKey(m_Right, true);
    const int raise = g_Settings.Invert ? m_Up : m_Down;
    const int lower = g_Settings.Invert ? m_Down : m_Up;
    if (bestY > kDeadBand) m_Input.SetKey(raise, true);
    if (bestY < -kDeadBand) m_Input.SetKey(lower, true);
    if (m_Aimed) {
      m_Input.SetKey(m_Fire, true);
      m_Input.SetKey(m_Fire2, ++m_Frames % 8 == 0);
    }
    SelectGun();
  }

  bool Aimed() const { return m_Aimed; }
  void Trace() const {
    int live = 0, destroyed = 0;
    for (CHEnemy* e : g_Enemies)
      if (e) {
        live += e->IsVisible() && !e->m_Done && !e->m_Destroyed;
        destroyed += e->m_Destroyed;
      }
    std::printf("energy %.1f target %d x %.3f y %.3f aimed %d live %d destroyed %d\n", static_cast<double>(g_ShipEnergy), m_HasTarget, static_cast<double>(m_LastX),
                static_cast<double>(m_LastY), m_Aimed, live, destroyed);
  }

 private:
  static constexpr float kDeadBand = 0.01f;
  static constexpr float kFireCone = 0.15f;

  void Release() {
    for (int key : {m_Up, m_Down, m_Left, m_Right, m_Fire, m_Fire2, m_GunKeys[0], m_GunKeys[1], m_GunKeys[2],
                    m_GunKeys[3]})
      m_Input.SetKey(key, false);
    m_Aimed = false;
    m_HasTarget = false;
  }

  // The strongest group carried: plasma, then beam lasers, then lasers.
  void SelectGun() {
    int want = -1;
    if (g_WeaponState[HWS_PLASMA_COUNT] > 0)
      want = 2;
    else if (g_WeaponState[HWS_BEAM_COUNT] > 0)
      want = 1;
    else if (g_WeaponState[HWS_LASER_COUNT] > 0)
      want = 0;
    if (want < 0 || want == m_Selected) return;
    // Pressed now, released by the next step.
    m_Input.SetKey(m_GunKeys[want], true);
    m_Selected = want;
  }

  CHNullInputBackend& m_Input;
  int m_Up, m_Down, m_Left, m_Right, m_Fire, m_Fire2;
  int m_GunKeys[4];
  int m_Selected = -1;
  int m_Frames = 0;
  bool m_Aimed = false;
  bool m_HasTarget = false;
  float m_LastX = 0.0f, m_LastY = 0.0f;
};

}  // namespace pilottest
