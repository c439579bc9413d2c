// A scripted pilot for tests. Each step it picks the live enemy (a fighter,
// or the engine a destroyer loses next) that is cheapest to bring into the
// sights, leads it by the flight time of the selected gun's shots, steers
// towards that point with a joystick deflection proportional to the angle
// still to turn, holds fire while the point is in the sights and within the
// gun's range, and picks the strongest gun group the ship carries. It plays
// through the devices a player has (a joystick and the keyboard) and reads
// what a player sees on the screen: where the enemies and their engines are.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "Halvo/core/HSettings.h"
#include "Halvo/input/HInput.h"
#include "Halvo/render/HGraphics.h"
#include "game/enemies/HDestroyer.h"
#include "game/enemies/HEnemy.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/shell/HGameState.h"
#include "game/ship/HSpaceCamera.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HSceneObject.h"
#include "game/ship/HWeaponState.h"
#include "platform/HInputDevice.h"

namespace pilottest {

// The gun groups the pilot uses, strongest first: the beam lasers hit at
// once, the plasma breaks shields, the lasers are always there.
struct PilotGun {
  int word;         // g_WeaponState word of its count
  const char* mount;  // the ship's mounts of its first two guns: mount + "_l", "_r"
  const char* key;  // its selection key
  float speed;      // shot speed (0: hits at once)
  float range;      // reach from the ship
};
constexpr PilotGun kPilotGuns[] = {
    {HWS_BEAM_COUNT, "bl", "2", 0.0f, 190.0f},
    {HWS_PLASMA_COUNT, "p", "3", 100.0f, 190.0f},
    {HWS_LASER_COUNT, "pl", "1", 200.0f, 190.0f},
};

class MissionPilot {
 public:
  explicit MissionPilot(CHNullInputBackend& input) : m_Input(input) {
    m_Fire = FindKeyCode("Space");
    for (const PilotGun& gun : kPilotGuns) m_GunKeys.push_back(FindKeyCode(gun.key));
  }

  // Sets the devices for the next frame; dt is the time since the last step.
  void Step(CHSpaceCamera* ship, float dt) {
    Release();
    if (!ship) return;
    const PilotGun& gun = kPilotGuns[SelectGun()];
    // The guns sit on the hull below the eye and fire along the hull, which
    // trails the view: the pilot aims the hull from the first gun's muzzle.
    // Two or more guns fire from both sides: the pilot aims from between them.
    const std::string left = std::string(gun.mount) + "_l";
    const D3DXVECTOR3 origin = g_WeaponState[gun.word] >= 2
                                   ? (Muzzle(ship, left) + Muzzle(ship, std::string(gun.mount) + "_r")) * 0.5f
                                   : Muzzle(ship, left);

    // The target: the smallest turn of the hull to its lead point, targets
    // out of range counted as a half turn further.
    std::map<int32_t, D3DXVECTOR3> seen;
    const D3DXVECTOR3 hull = Forward(ship->m_LaggedPitch, ship->m_LaggedYaw);
    float best = 1e9f, bestDistance = 0.0f;
    D3DXVECTOR3 bestLead(0.0f, 0.0f, 0.0f);
    for (CHEnemy* enemy : g_Enemies) {
      if (!enemy || enemy->m_Done || enemy->m_Destroyed || !enemy->IsVisible()) continue;
      D3DXVECTOR3 point;
      if (!AimPoint(enemy, &point)) continue;
      seen[enemy->Handle()] = point;
      const auto last = m_LastPoints.find(enemy->Handle());
      D3DXVECTOR3 velocity(0.0f, 0.0f, 0.0f);
      if (last != m_LastPoints.end() && dt > 0.0f) velocity = (point - last->second) / dt;
      // The shot leaves with the next frame and flies distance / speed.
      D3DXVECTOR3 lead = point + velocity * dt;
      if (gun.speed > 0.0f)
        for (int i = 0; i < 3; ++i) {
          const D3DXVECTOR3 d = lead - origin;
          lead = point + velocity * (D3DXVec3Length(&d) / gun.speed + dt);
        }
      const D3DXVECTOR3 d = lead - origin;
      const float distance = D3DXVec3Length(&d);
      if (distance <= 0.0f) continue;
      const float cost = Angle(hull, d) + (distance > gun.range ? 3.0f : 0.0f);
      if (cost < best) {
        best = cost;
        bestLead = lead;
        bestDistance = distance;
      }
    }
    m_LastPoints.swap(seen);
    if (best > 1e8f) return;
    m_HasTarget = true;
    m_LastDistance = bestDistance;

    // The hull's pitch and yaw that point at the lead, and the turn of the
    // view that brings the trailing hull there by the next frame.
    D3DXVECTOR3 d = bestLead - origin;
    D3DXVec3Normalize(&d, &d);
    const float wantPitch = std::asin(std::clamp(-d.z, -1.0f, 1.0f));
    const float wantYaw = ship->m_LaggedYaw + Wrap(std::atan2(d.y, -d.x) - ship->m_LaggedYaw);
    const float half = g_TargetRange > 200.0f ? 0.5f : 1.0f;
    const float most = half * kFullTurn;
    const float kYaw = std::min(1.0f, 6.0f * dt), kPitch = std::min(1.0f, 4.0f * dt);
    const float dYaw = std::clamp((wantYaw - ship->m_LaggedYaw) / kYaw - (ship->m_Yaw - ship->m_LaggedYaw), -most, most);
    const float dPitch =
        std::clamp((wantPitch - ship->m_LaggedPitch) / kPitch - (ship->m_Pitch - ship->m_LaggedPitch), -most, most);
    // A deflection of raw / 1000 turns the yaw by -raw / 1000 x most and the
    // pitch by raw / 1000 x most x inv.
    const float inv = g_Settings.Invert ? 1.0f : -1.0f;
    m_Input.m_Joystick.x = static_cast<int32_t>(std::lround(-dYaw / most * 1000.0f));
    m_Input.m_Joystick.y = static_cast<int32_t>(std::lround(-dPitch / (most * inv) * 1000.0f));

    // Where the hull will point when the shot leaves.
    const float nextYaw = ship->m_LaggedYaw + kYaw * (ship->m_Yaw + dYaw - ship->m_LaggedYaw);
    const float nextPitch = ship->m_LaggedPitch + kPitch * (ship->m_Pitch + dPitch - ship->m_LaggedPitch);
    m_LastError = Angle(Forward(nextPitch, nextYaw), d);
    m_Aimed = m_LastError < kFireCone && bestDistance < gun.range;
    if (m_Aimed) m_Input.SetKey(m_Fire, true);
  }

  // The hull's forward direction at a pitch and yaw.
  static D3DXVECTOR3 Forward(float pitch, float yaw) {
    return D3DXVECTOR3(-std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), -std::sin(pitch));
  }

  void Trace() const {
    int live = 0, destroyed = 0;
    for (CHEnemy* e : g_Enemies)
      if (e) {
        live += e->IsVisible() && !e->m_Done && !e->m_Destroyed;
        destroyed += e->m_Destroyed;
      }
    std::printf("energy %.2f target %d error %.3f at %.0f aimed %d live %d destroyed %d shots %d hits %d\n",
                static_cast<double>(g_ShipEnergy), m_HasTarget, static_cast<double>(m_LastError),
                static_cast<double>(m_LastDistance), m_Aimed, live, destroyed, g_LevelStats[0], g_LevelStats[1]);
  }

 private:
  // A held arrow key's turn a frame, which a full joystick deflection matches.
  static constexpr float kFullTurn = 0.075f;
  static constexpr float kFireCone = 0.03f;

  static float Angle(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const float la = D3DXVec3Length(&a), lb = D3DXVec3Length(&b);
    if (la <= 0.0f || lb <= 0.0f) return 10.0f;
    return std::acos(std::clamp(D3DXVec3Dot(&a, &b) / (la * lb), -1.0f, 1.0f));
  }
  static float Wrap(float a) {
    while (a > 3.14159265f) a -= 6.2831853f;
    while (a < -3.14159265f) a += 6.2831853f;
    return a;
  }

  // The muzzle of a mount's gun, or the ship's centre.
  static D3DXVECTOR3 Muzzle(CHSpaceCamera* ship, const std::string& mount) {
    CHSceneObject* node = ship->m_Model ? ship->m_Model->GetPart("kestravon") : nullptr;
    for (const std::string& name : {mount, mount + "_gun", mount + "_burn"})
      if (node) node = node->FindChild(name);
    if (!node) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    const D3DXMATRIX& w = *node->GetMatrix();
    return D3DXVECTOR3(w._41, w._42, w._43);
  }

  // Where to shoot an enemy: a fighter's centre; a destroyer's engine that
  // takes hits now (the first with life left).
  static bool AimPoint(CHEnemy* enemy, D3DXVECTOR3* point) {
    auto* destroyer = dynamic_cast<CHDestroyer*>(enemy);
    if (!destroyer) {
      *point = enemy->GetPosition();
      return true;
    }
    for (const CHEngineMount& engine : destroyer->m_Engines) {
      if (engine.life <= 0.0f) continue;
      const D3DXVECTOR4* corners = engine.box.GetCorners();
      D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
      for (int i = 0; i < 8; ++i) sum += D3DXVECTOR3(corners[i].x, corners[i].y, corners[i].z);
      *point = sum / 8.0f;
      return true;
    }
    return false;
  }

  void Release() {
    m_Input.SetKey(m_Fire, false);
    for (int key : m_GunKeys) m_Input.SetKey(key, false);
    m_Input.m_Joystick.x = m_Input.m_Joystick.y = 0;
    m_Aimed = false;
    m_HasTarget = false;
  }

  // The strongest group carried; its key is pressed when the choice changes
  // (and released by the next step).
  size_t SelectGun() {
    size_t want = std::size(kPilotGuns) - 1;
    for (size_t g = 0; g < std::size(kPilotGuns); ++g)
      if (g_WeaponState[kPilotGuns[g].word] > 0) {
        want = g;
        break;
      }
    if (want != m_Selected) {
      m_Input.SetKey(m_GunKeys[want], true);
      m_Selected = want;
    }
    return want;
  }

  CHNullInputBackend& m_Input;
  int m_Fire;
  std::vector<int> m_GunKeys;
  size_t m_Selected = std::size(kPilotGuns);
  std::map<int32_t, D3DXVECTOR3> m_LastPoints;
  bool m_Aimed = false;
  bool m_HasTarget = false;
  float m_LastError = 0.0f, m_LastDistance = 0.0f;
};

}  // namespace pilottest
