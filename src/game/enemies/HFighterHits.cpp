// The player's shots against a fighter: damage by kind and shield, the reply
// to the gun, the kill, the shield flash, the hit effect and the lightning
// gun's capture.
#include <cstdio>
#include <string>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "game/enemies/HFighter.h"
#include "game/shell/HGameState.h"
#include "platform/HRandom.h"

namespace {

constexpr int kLightningLevel = 11;

float RandomFraction() { return static_cast<float>(HRand()) / 32767.0f; }

}  // namespace

// A reserve fighter takes no shots, and testing stops as soon as the fighter becomes inactive.
// Each shot hits at most one part, the first that GetParts yields.
void CHFighter::TestHits() {
  if (m_Reserve) return;
  for (const CHPlayerShot& shot : g_CommandManager->GetPlayerShots()) {
    if (!m_Active) break;
    // The shot ray: from the shot's previous point along its flight, as
    // long as the shot swept plus its reach.
    const D3DXVECTOR4 origin(shot.tail.x, shot.tail.y, shot.tail.z, 1.0f);
    const D3DXVECTOR4 direction = ShotRayDirection(shot.direction);
    const D3DXVECTOR3 swept = shot.tail - shot.head;
    // The ray is as long as the shot's sweep plus its reach; a sweep of 12 with a reach of 3 tests
    // 15.
    const float limit = D3DXVec3Length(&swept) + shot.reach;
    for (const auto& entry : GetParts()) {
      CHSceneObject* part = entry.second;
      if (!part->m_Collision || !part->m_Visible) continue;
      D3DXVECTOR4 hit;
      float distance = limit;
      D3DXPLANE plane;
      if (!part->RayHit(&origin, &direction, &hit, &distance, &plane)) continue;
      HandleHit(shot, hit);
      break;
    }
  }
}

void CHFighter::HandleHit(const CHPlayerShot& shot, const D3DXVECTOR4& hitPoint) {
  const D3DXVECTOR3 h(hitPoint.x, hitPoint.y, hitPoint.z);
  const bool lightning = shot.kind == "lightning";
  // A hit during the fall brings the final explosion 0.1 s nearer.
  if (m_DyingTime != 0.0f) m_DyingTime += 0.1f;
  // The jolt starts only from rest, so a hit during a jolt does not restart the wobble.
  if (!lightning && m_HitJolt == 0.0f) m_HitJolt = 1.0f;

  if (!lightning) {
    const bool plasma = shot.kind == "plasma";
    const bool rocket = shot.kind == "rocket" || shot.kind == "rocket2";
    if (m_Shield > 0.0f) {
      // Plasma and rockets do full damage to the shield and other shots 30%. The shield stops at
      // 0, and any excess does not carry over into life.
      m_Shield -= (plasma || rocket) ? shot.damage : 0.3f * shot.damage;
      if (m_Shield < 0.0f) m_Shield = 0.0f;
    } else {
      float spread = 1.0f;
      // For types below 8, half the hits are scaled down: to 0.9 in nine cases of ten, and
      // otherwise to a random fraction.
      if (m_TypeIndex < 8 && HRand() % 2 == 1) {
        const float r1 = RandomFraction();
        spread = r1 > 0.9f ? RandomFraction() : 0.9f;
      }
      // Plasma does only a quarter of its damage to life.
      m_Life -= (plasma ? 0.25f : 1.0f) * shot.damage * spread;
    }
  }

  char text[512];
  std::snprintf(text, sizeof(text), "%f,%f,%f", h.x, h.y, h.z);
  // The reply to the shot's channel is posted for every hit, lightning included.
  g_CommandManager->Post("fighter_hit" + std::to_string(shot.replyChannel), shot.tag, text, 1);

  if (m_Life <= 0.0f && m_DyingTime == 0.0f && !m_Destroyed) KillSequence();

  if (m_Shield > 0.0f && m_TypeIndex < 8 && m_ShieldFade) {
    m_ShieldObject->SetVisible(true);
    m_ShieldFade->SetFadeValue(255.0f);
    m_ShieldFade->SetFadeMax(255.0f);
    m_ShieldFade->StartFade(true, -125.0f);
  }

  D3DXVECTOR3 n = h - m_Position;
  D3DXVec3Normalize(&n, &n);
  std::snprintf(text, sizeof(text), "%f,%f,%f,%f,%f,%f", h.x, h.y, h.z, n.x, n.y, n.z);
  g_CommandManager->Post("set_vfx", shot.kind, text, 0);

  if (!lightning) return;
  // Only one fighter at a time is held by the lightning; hits on any other fighter change nothing
  // further. The hold distance is taken from the origin at capture. The knock-back pulls toward
  // that distance along g_LightningDir, scaled by the lightning level, and a timer of 2.5 cancels
  // the fighter's thrust.
  if (g_LightningTarget == 0) {
    g_LightningTarget = Handle();
    g_LightningHoldDistance = D3DXVec3Length(&m_Position);
  } else if (g_LightningTarget != Handle()) {
    return;
  }
  m_KnockTimer = 2.5f;
  m_KnockBack =
      (g_LightningDir * g_LightningHoldDistance - m_Position) * static_cast<float>(g_WeaponState[kLightningLevel]);
}

void CHFighter::KillSequence() {
  m_Destroyed = 1;
  char text[512];
  std::snprintf(text, sizeof(text), "1,%f,%f,%f,0,0,0,1,1", m_Position.x, m_Position.y, m_Position.z);
  g_CommandManager->Post("f_exp", "pos", text, 0);
  m_DyingDuration = 0.5f + 3.0f * RandomFraction();
  g_CommandManager->Post("game_interface", "score", "25", 0);
  std::snprintf(text, sizeof(text), "%f,%f,%f", m_Position.x, m_Position.y, m_Position.z);
  g_CommandManager->Post("bonus", "new", text, 0);
  StartSmoke();
}
