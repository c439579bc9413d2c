// The flight half of the rocket launcher: unguided rockets fly straight and
// draw a growing exhaust streak, homing rockets turn toward their target and
// leave a trail ribbon; every flying rocket enters the player-shot list.
#include <cstdio>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HUtil.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HAutoSprite.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HSprite.h"
#include "Halvo/scene/HTail.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "game/enemies/HEnemy.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/shell/HGameState.h"
#include "game/weapons/HRocketGuns.h"
#include "game/weapons/HShotMail.h"
#include "platform/HRandom.h"

namespace {

constexpr float kSpeed = 100.0f;
constexpr float kRange = 200.0f;
constexpr float kLife = 10.0f;
constexpr float kDamage = 30.0f;
constexpr float kReach = 3.0f;

}  // namespace

bool CHRocketGuns::HitReply(int32_t id) {
  if (!FindReply(g_ReplyMailbox[1], id, nullptr, &m_BadMailLogged)) return false;
  ++g_LevelStats[IsSalvo() ? 11 : 9];
  return true;
}

bool CHRocketGuns::Intercept(const D3DXVECTOR3& position, int32_t id) {
  return ForEachEnemyRocket(
      [&](const HEnemyRocket& rocket) {
        const D3DXVECTOR3 gap = rocket.position - position;
        if (D3DXVec3Length(&gap) >= 1.0f) return false;
        PostRocketDown(rocket, "fighter_hit1", id, false);
        return true;
      },
      &m_BadMailLogged);
}

void CHRocketGuns::Flicker(CHSprite* flame, float dt) {
  if (g_Settings.NoVE) return;
  float s = 0.9f - static_cast<float>(HRand() % 30) * 0.01f;
  if (dt <= 0.0f) s = 1.0f;
  if (flame) flame->SetSize(2.0f * s, 2.0f * s);
}

void CHRocketGuns::FlyUnguided(float dt, const D3DXVECTOR3& launchPoint) {
  const char* kind = IsSalvo() ? "rocket2" : "rocket";
  char tag[24];
  // Slots never launched only age.
  for (size_t i = m_UnguidedUsed; i < m_Unguided.size(); ++i) m_Ages[i] += dt;
  for (size_t i = 0; i < m_UnguidedUsed; ++i) {
    CHGameObject* rocket = m_Unguided[i];
    const bool wasFlying = rocket->IsVisible();
    if (wasFlying) {
      const int32_t id = m_ShotIdBase + static_cast<int32_t>(i);
      const bool hit = HitReply(id);
      const D3DXVECTOR3 position = rocket->GetPosition();
      const D3DXVECTOR3 out = position - launchPoint;
      if (D3DXVec3Length(&out) > kRange * m_RangeFactors[i] || hit || m_Ages[i] > kLife) {
        m_LastPositions[i] = position;
        rocket->SetVisible(false);
      } else {
        Intercept(position, id);
        const D3DXVECTOR3 moved = position + m_UnguidedDirs[i] * (kSpeed * dt);
        rocket->SetPosition(moved);
        Flicker(m_UnguidedFlames[i], dt);
        m_LastPositions[i] = position;
        std::snprintf(tag, sizeof(tag), "%d", id);
        if (g_CommandManager)
          g_CommandManager->AddPlayerShot(moved, m_UnguidedDirs[i], kDamage, kReach, 1, position, kind, tag, 0);
      }
    }
    m_Ages[i] += dt;

    if (m_Streaks[i]->IsVisible()) {
      // The streak's rear end follows at a tenth of the rocket's speed while
      // the rocket flies, drifting up; then it catches up with the rocket's
      // last position and the streak goes once it is short.
      const float s = wasFlying ? 10.0f : 1.0f;
      const float e = wasFlying ? dt : 0.0f;
      m_StreakTails[i] += D3DXVECTOR3(0.0f, 0.0f, e) + m_UnguidedDirs[i] * (kSpeed * dt / s);
      const D3DXVECTOR3 length = m_LastPositions[i] - m_StreakTails[i];
      if (D3DXVec3Length(&length) < 20.0f) {
        m_Streaks[i]->SetVisible(false);
      } else if (m_StreakSprites[i]) {
        m_StreakSprites[i]->SetPoints(&m_StreakTails[i], &m_LastPositions[i]);
      }
    }
  }
}

void CHRocketGuns::FlyHoming(float dt, const D3DXVECTOR3& launchPoint) {
  const char* kind = IsSalvo() ? "rocket2" : "rocket";
  char tag[24];
  for (size_t j = 0; j < m_HomingUsed; ++j) {
    CHGameObject* rocket = m_Homing[j];
    if (!rocket->IsVisible()) continue;
    const int32_t id = m_ShotIdBase + 1000 + static_cast<int32_t>(j);
    const bool hit = HitReply(id);
    const D3DXVECTOR3 position = rocket->GetPosition();
    const D3DXVECTOR3 out = position - launchPoint;
    const float distance = D3DXVec3Length(&out);
    const CHEnemy* target = g_EnemyRegistry.Find(m_HomingTargets[j]);
    if (hit || !target || !target->IsVisible() || m_Ages[j] > kLife) {
      rocket->SetVisible(false);
      continue;
    }
    Intercept(position, id);

    // Turn toward the target, the faster the farther out; slow down while
    // the turn is sharp.
    D3DXVECTOR3& direction = m_HomingDirs[j];
    D3DXVECTOR3 toTarget = target->GetPosition() - position;
    D3DXVec3Normalize(&toTarget, &toTarget);
    const float theta = ClampedAcos(D3DXVec3Dot(&toTarget, &direction));
    D3DXVECTOR3 axis;
    D3DXVec3Cross(&axis, &direction, &toTarget);
    float speedFactor = (1.57f - theta) * 0.3184713f + 0.5f;
    if (speedFactor > 1.0f) speedFactor = 1.0f;
    if (D3DXVec3LengthSq(&axis) > 0.0f) {
      D3DXMATRIX turn;
      D3DXMatrixRotationAxis(&turn, &axis, distance * dt * 0.02f);
      D3DXVec3TransformCoord(&direction, &direction, &turn);
      D3DXMatrixMultiply(&m_HomingOrientations[j], &m_HomingOrientations[j], &turn);
      rocket->SetPartsLocalMatrix(m_HomingOrientations[j]);
    }
    m_Ages[j] += dt;

    const D3DXVECTOR3 moved = position + direction * (kSpeed * speedFactor * dt);
    rocket->SetPosition(moved);
    Flicker(m_HomingFlames[j], dt);
    std::snprintf(tag, sizeof(tag), "%d", id);
    if (g_CommandManager)
      g_CommandManager->AddPlayerShot(moved, direction, kDamage, kReach, 1, position, kind, tag, 0);
    m_Trails[j]->SetPosition(moved + direction);
  }
}

void CHRocketGuns::DrawHoming(float dt) {
  // A hidden rocket is neither drawn nor read: a launch places it and sets
  // its parts' orientation before its next update.
  for (size_t j = 0; j < m_Homing.size(); ++j) {
    const auto flying = [&] { return j < m_HomingUsed && m_Homing[j]->IsVisible(); };
    if (flying() || !m_SkipHidden) m_Homing[j]->Update(dt);
    CHTail* trail = m_Trails[j];
    // A spent trail (no rocket, at most its last point, nothing to draw and
    // nothing to emit) only keeps its texture animation going: its next use
    // starts with Prefill, which sets the rest afresh.
    if (!flying() && m_SkipHidden && trail->GetPointCount() <= 1 && !trail->HasPendingPoint() &&
        trail->GetIndexCount() == 0 && trail->m_Children.empty()) {
      if (g_Settings.Tails && trail->GetTextureAnimation()) trail->GetTextureAnimation()->Update(dt);
      continue;
    }
    trail->Update(dt);
    if (g_Graphics) g_Graphics->AddObject(trail);
  }
}

void CHRocketGuns::UpdateUnguidedModels(float dt) {
  // Slot by slot, rocket then streak; hidden ones are skipped (see DrawHoming).
  const size_t slots = m_SkipHidden ? m_UnguidedUsed : m_Unguided.size();
  for (size_t i = 0; i < slots; ++i) {
    if (m_Unguided[i]->IsVisible() || !m_SkipHidden) m_Unguided[i]->Update(dt);
    if (m_Streaks[i]->IsVisible() || !m_SkipHidden) m_Streaks[i]->Update(dt);
  }
}
