// The fighter's frame step: flight along the path, dodging and contacts,
// firing, the dying fall and the final explosion.
#include <cmath>
#include <cstdio>

#include "Halvo/audio/HAudio.h"
#include "Halvo/audio/HSound.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HUtil.h"
#include "Halvo/scene/HBezierPath.h"
#include "Halvo/scene/HParticleSystem.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/enemies/HFighter.h"
#include "game/shell/HGameState.h"
#include "platform/HLog.h"
#include "platform/HRandom.h"

namespace {

// Distance bands around the aim point for FollowPath's approach term. Beyond kFarBand, and roughly
// facing the aim point, the fighter is pulled toward it. Within kNearBand it is pulled along its
// up vector instead.
constexpr float kFarBand = 60.0f;
constexpr float kNearBand = 30.0f;
// Angle limits in radians, compared with m_ApproachAngle.
constexpr float kNarrowAngle = 0.5235988f;
constexpr float kWideAngle = 1.0471976f;
// FireMounts arms the batteries only when the approach angle is under kFireCone and the aim
// distance is under kFireRange.
constexpr float kFireCone = 0.15f;
constexpr float kFireRange = 200.0f;
// Squared distance from the origin at which a leaving fighter is done; 160000 is a radius of 400.
constexpr float kWarpOutSquared = 160000.0f;
// A knock timer of exactly this value cancels the fighter's own thrust, so only the knock-back
// moves it. HandleHit's lightning capture sets this value, and repeated contacts in Destroy can
// reach the same cap.
constexpr float kHoldStop = 2.5f;
constexpr int kDestroyedStat = 14;  // fighters the player destroyed
constexpr int kThrownStat = 7;      // contacts of thrown fighters
constexpr int kLightningLevel = 11;

// The shared random step. It divides HRand by 32767, so a result of 16383 gives about 0.5.
float RandomFraction() { return static_cast<float>(HRand()) / 32767.0f; }

D3DXVECTOR3 Unit(const D3DXVECTOR3& v) {
  D3DXVECTOR3 out;
  D3DXVec3Normalize(&out, &v);
  return out;
}

D3DXVECTOR3 Turn(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformNormal(&out, &v, &m);
  return out;
}

// A rotation about an axis; identity when the axis has no length (nothing to
// turn about).
D3DXMATRIX RotationAbout(const D3DXVECTOR3& axis, float angle) {
  D3DXMATRIX m;
  // Parallel vectors give a zero cross product. Returning the identity here keeps
  // D3DXMatrixRotationAxis from being handed a zero axis.
  if (D3DXVec3Length(&axis) < 1e-7f || angle == 0.0f) {
    D3DXMatrixIdentity(&m);
  } else {
    D3DXMatrixRotationAxis(&m, &axis, angle);
  }
  return m;
}

// Sets the emit limit of both named particle systems to 0, against the -1 that StartSmoke gives
// them. A null smoke object or a missing part is skipped.
void StopEmitting(CHGameObject* smoke) {
  if (!smoke) return;
  for (const char* name : {"particles", "particles2"})
    if (auto* p = dynamic_cast<CHParticleSystem*>(smoke->GetPart(name))) p->SetEmitLimit(0);
}

}  // namespace

// Fighters and destroyers use the bounds of their named hull part. A missing part, or any other
// kind of enemy, falls back to the enemy's own bounds.
const CHTransform& ContactShape(const CHEnemy& enemy) {
  const char* hull = enemy.Kind() == HENEMY_FIGHTER     ? "fighter"
                     : enemy.Kind() == HENEMY_DESTROYER ? "destroyer"
                                                        : nullptr;
  if (hull)
    if (const CHSceneObject* part = enemy.GetPart(hull)) return part->m_Bounds;
  return enemy.GetBounds();
}

// Flight, firing, hits and the feed run only for a visible fighter. The engines and the smoke are
// updated even when it is hidden.
HRESULT CHFighter::Update(float dt) {
  HRESULT result = S_OK;
  if (IsVisible()) {
    // Destroy sets the contact flag and resets the timer, and the flag clears half a second later.
    // Until then ContactWith skips Destroy for this fighter, so each side takes at most one
    // contact per half second.
    if (m_Contact) {
      m_ContactTimer += dt;
      if (m_ContactTimer > 0.5f) {
        m_ContactTimer = 0.0f;
        m_Contact = 0;
      }
    }
    // The aim values are computed before UpdateFlight moves the fighter, so FollowPath and
    // FireMounts both use the distance and angle from the start of the frame.
    D3DXVECTOR3 v = kAimPoint - m_Position;
    m_AimDistance = D3DXVec3Length(&v);
    m_AimVector = Unit(v);
    m_ApproachAngle = ClampedAcos(D3DXVec3Dot(&m_AimVector, &m_FlightDir));
    if (m_Path) m_PathDistance += dt * m_Speed;

    UpdateFlight(dt);
    FireMounts(dt);

    if (m_Done) SetVisible(false);
    // The shield regenerates only while it is still above zero, so a broken shield stays at zero.
    // It is capped at m_MaxShield.
    if (m_Life > 0.0f && m_Shield > 0.0f) m_Shield = std::min(m_Shield + dt * m_ShieldRegen, m_MaxShield);
    TestHits();

    result = CHGameObject::Update(dt);
    if (FAILED(result)) return HREPORT("HFighter", result);
    if (m_ShieldFade) {
      // Once the flash fade reaches alpha 0 the shield is hidden, though it keeps being updated.
      if (m_ShieldFade->m_Alpha == 0.0f) m_ShieldObject->SetVisible(false);
      result = m_ShieldObject->Update(dt);
      if (FAILED(result)) return HREPORT("HFighter", result);
    }
    TargetFeed();
  }
  UpdateEngines(dt);
  if (g_Settings.Smoke && m_SmokeObject) {
    result = m_SmokeObject->Update(dt);
    if (FAILED(result)) HREPORT("HFighter", result);
  }
  return result;
}

void CHFighter::FireMounts(float dt) {
  const bool gates = m_Armed && std::fabs(m_ApproachAngle) < kFireCone && m_AimDistance < kFireRange;
  for (CHWeaponMount& mount : m_Mounts) {
    D3DXVECTOR3 muzzle;
    D3DXVec3TransformCoord(&muzzle, &mount.position, &m_Rotation);
    muzzle += m_Position;
    // Lasers scatter each coordinate of their target by up to 2 either way around the aim point.
    // Other kinds aim at it exactly.
    mount.Update(dt, muzzle, gates, [](int32_t kind) {
      D3DXVECTOR3 aim = kAimPoint;
      if (kind == HMOUNT_LASERS) {
        aim.z += 4.0f * RandomFraction() - 2.0f;
        aim.y += 4.0f * RandomFraction() - 2.0f;
        aim.x += 4.0f * RandomFraction() - 2.0f;
      }
      return aim;
    });
  }
}

void CHFighter::UpdateFlight(float dt) {
  // A fighter with no life that is not yet done falls. Otherwise it follows its path unless it is
  // leaving, and flies straight when there is no path, when it is leaving or when it is done.
  if (m_Life <= 0.0f && !m_Done)
    DyingStep(dt);
  else if (m_Path && !m_Leave)
    FollowPath(dt);
  else
    FlyStraight(dt);
  CommonTail(dt);
}

void CHFighter::Move(const D3DXVECTOR3& step) {
  m_Position += step;
  m_Dirty = true;
  UpdateMatrix();
}

void CHFighter::FollowPath(float dt) {
  // Past the end of a path that does not loop the fighter flies straight on.
  D3DXVECTOR3 point = m_Position + m_FlightDir, heading = m_FlightDir;
  // When Evaluate fails, the target point is one step ahead along the current flight, so the
  // fighter holds its course.
  if (!m_Path->Evaluate(m_PathDistance, &point, &heading)) {
    point = m_Position + m_FlightDir;
    heading = m_FlightDir;
  }
  // The path's heading counts as a direction only: its length is the
  // curve's speed at that point.
  heading = Unit(heading);
  const D3DXVECTOR3 toPath = Unit(point - m_Position);
  // A jolt of exactly 1 marks the frame of a fresh hit, because HandleHit sets it only from 0. On
  // that frame the heading is replaced by a random vector inside the unit cube.
  if (m_HitJolt == 1.0f) {
    heading.z = 2.0f * RandomFraction() - 1.0f;
    heading.y = 2.0f * RandomFraction() - 1.0f;
    heading.x = 2.0f * RandomFraction() - 1.0f;
  }
  const D3DXVECTOR3 toAim = kAimPoint - m_Position;
  const float d = D3DXVec3Length(&toAim);
  D3DXVECTOR3 approach(0.0f, 0.0f, 0.0f);
  // The approach term is the full vector to the aim point when far away and facing it, twice the
  // up vector when close and within the wide angle, and zero otherwise.
  if (d > kFarBand && std::fabs(m_ApproachAngle) < kNarrowAngle)
    approach = toAim;
  else if (d <= kNearBand && std::fabs(m_ApproachAngle) < kWideAngle)
    approach = m_Up * 2.0f;
  const float j = m_HitJolt;
  D3DXVECTOR3 jitter;
  // Each jitter component lies in [-j, j], so the jitter shrinks as the jolt decays by dt each
  // frame.
  jitter.x = 2.0f * RandomFraction() * j - j;
  jitter.y = 2.0f * RandomFraction() * j - j;
  jitter.z = 2.0f * RandomFraction() * j - j;
  const D3DXVECTOR3 avoid = AvoidShips();
  // The path point weighs twice as much as the path heading. Dodge, jitter and approach are added
  // before normalising.
  const D3DXVECTOR3 want = Unit(toPath * 2.0f + heading + avoid + jitter + approach);

  const float theta = ClampedAcos(D3DXVec3Dot(&m_FlightDir, &want));
  D3DXVECTOR3 axis;
  D3DXVec3Cross(&axis, &m_FlightDir, &want);
  // The fighter turns toward want by 2·theta·dt. For example, theta 0.5 rad with dt 0.02 gives
  // 0.02 rad this frame, a fixed share of the remaining angle.
  const D3DXMATRIX q = RotationAbout(axis, 2.0f * theta * dt);
  m_FlightDir = Unit(Turn(m_FlightDir, q));
  m_Up = Unit(Turn(m_Up, q));
  D3DXMatrixMultiply(&m_Rotation, &m_Rotation, &q);

  m_HitJolt = std::max(m_HitJolt - dt, 0.0f);
  // A damped wobble with amplitude 0.25·jolt. It vanishes once the jolt has decayed to 0.
  const float roll = 0.25f * m_HitJolt * std::sin(10.0f * m_HitJolt);
  const D3DXMATRIX z = RotationAbout(m_FlightDir, roll);
  D3DXMatrixMultiply(&m_Rotation, &m_Rotation, &z);
  m_Up = Unit(Turn(m_Up, z));

  SetPartsLocalMatrix(m_Rotation);
  if (m_ShieldFade) m_ShieldObject->SetPartsLocalMatrix(m_Rotation);

  const float f = m_KnockTimer == kHoldStop ? 0.0f : 1.0f;
  // Turning costs speed: the thrust drops by a random share of up to half of theta. With theta 1
  // rad the fighter may fly at half speed. The knock-back is added on top, scaled by its timer.
  const float slow = 1.0f - 0.5f * RandomFraction() * std::fabs(theta);
  Move(m_FlightDir * (f * slow * m_Speed * dt) + m_KnockBack * (m_KnockTimer * dt));
}

void CHFighter::FlyStraight(float dt) {
  Move(m_FlightDir * (m_Speed * dt));
  if (!m_Leave) return;
  // A leaving fighter speeds up by 10 units per second every second.
  m_Speed += 10.0f * dt;
  // Past radius 400 the fighter is done. The engine sound is released and the fighter effect is
  // posted once, guarded by m_Done.
  if (D3DXVec3LengthSq(&m_Position) >= kWarpOutSquared && !m_Done) {
    m_Done = 1;
    ReleaseEngineSound();
    char text[512];
    std::snprintf(text, sizeof(text), "%f,%f,%f,%f,%f,%f", m_Position.x, m_Position.y, m_Position.z, 0.0, 0.0, 0.0);
    g_CommandManager->Post("set_vfx", "fighter", text, 3);
  }
}

void CHFighter::CommonTail(float dt) {
  if (m_ShieldFade) m_ShieldObject->SetPosition(m_Position);
  m_SoundTimer += dt;
  // The engine sound gets the fighter's position and velocity every half second, not every frame.
  if (m_SoundTimer >= 0.5f) {
    m_SoundTimer = 0.0f;
    auto found = m_Sounds.find("engine");
    if (found != m_Sounds.end() && found->second && g_Audio) {
      const D3DXVECTOR3 velocity = m_FlightDir * m_Speed;
      g_Audio->SetSoundPosition(found->second, &m_Position, &velocity);
    }
  }
  if (g_Settings.Smoke && m_SmokeObject) {
    D3DXVECTOR3 offset;
    D3DXVec3TransformCoord(&offset, &m_SmokeOffset, &m_Rotation);
    m_SmokeObject->SetPosition(m_Position + offset);
  }
  // When the knock timer runs out, the knock-back and the lightning mark are cleared together.
  if (m_KnockTimer > 0.0f) {
    m_KnockTimer -= dt;
    if (m_KnockTimer <= 0.0f) {
      m_KnockTimer = 0.0f;
      m_KnockBack = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
      m_LightningMark = 0;
    }
  }
}

// Returns the flight direction unless a ship within 50 lies on the forward ray. In that case it
// returns up or down, whichever points away from that ship, and the last such ship wins. Ships
// that already touch are handed to ContactWith and are not dodged.
D3DXVECTOR3 CHFighter::AvoidShips() {
  D3DXVECTOR3 k = m_FlightDir;
  const CHTransform& mine = ContactShape(*this);
  // A contact never adds to or removes from the list, but walk a copy all the same.
  const std::vector<CHEnemy*> others = g_Enemies;
  for (CHEnemy* e : others) {
    if (e == this || !e->IsVisible()) continue;
    const D3DXVECTOR3 n = e->GetPosition() - m_Position;
    if (ContactShape(*e).IntersectsTight(mine)) {
      ContactWith(e);
      continue;
    }
    if (D3DXVec3Length(&n) > 50.0f) continue;
    const D3DXVECTOR4 origin(m_Position.x, m_Position.y, m_Position.z, 1.0f);
    const D3DXVECTOR4 direction(m_FlightDir.x, m_FlightDir.y, m_FlightDir.z, 0.0f);
    D3DXVECTOR4 hit;
    D3DXPLANE plane;
    float distance = 50.0f;
    if (!ContactShape(*e).RayIntersect(origin, direction, &hit, &distance, &plane)) continue;
    const D3DXVECTOR3 u = Unit(n);
    const D3DXVECTOR3 down = -m_Up;
    const float a1 = ClampedAcos(D3DXVec3Dot(&u, &m_Up));
    const float a2 = ClampedAcos(D3DXVec3Dot(&u, &down));
    k = std::fabs(a2) < std::fabs(a1) ? m_Up : -m_Up;
  }
  return k;
}

// A destroyer contact damages only this fighter, by 0.1 of its maximum. A fighter contact damages
// both fighters, each pushed away from the other and blended with its own flight. A lightning mark
// on either fighter raises the damage to 0.2 per lightning level, so level 3 gives 0.6.
void CHFighter::ContactWith(CHEnemy* e) {
  const D3DXVECTOR3 u = Unit(e->GetPosition() - m_Position);
  if (e->Kind() == HENEMY_DESTROYER) {
    if (!m_Contact) Destroy(m_Position, Unit(-u + m_FlightDir), 0.1f);
    return;
  }
  if (e->Kind() != HENEMY_FIGHTER) return;
  auto* other = dynamic_cast<CHFighter*>(e);
  if (!other) return;
  const float damage =
      (other->m_LightningMark || m_LightningMark) ? 0.2f * static_cast<float>(g_WeaponState[kLightningLevel]) : 0.1f;
  if (!other->m_Contact) other->Destroy(other->m_Position, Unit(u + other->m_FlightDir), damage);
  if (!m_Contact) Destroy(m_Position, Unit(-u + m_FlightDir), damage);
}

void CHFighter::Destroy(const D3DXVECTOR3& point, const D3DXVECTOR3& direction, float damage) {
  m_Contact = 1;
  m_ContactTimer = 0.0f;
  m_SpinMode = 1;
  // Damage is a fraction of the maximum. It goes to the shield while any shield remains, and only
  // then to life.
  if (m_Shield > 0.0f)
    m_Shield -= damage * m_MaxShield;
  else
    m_Life -= damage * m_MaxLife;
  char text[512];
  // The first time life reaches zero, a bonus is posted once, guarded by m_Destroyed.
  if (m_Life <= 0.0f && !m_Destroyed) {
    m_Destroyed = 1;
    std::snprintf(text, sizeof(text), "%f,%f,%f", m_Position.x, m_Position.y, m_Position.z);
    g_CommandManager->Post("bonus", "new", text, 0);
  }
  // A killed fighter flies off along the contact direction.
  if (m_Life <= 0.0f) m_FlightDir = direction;
  std::snprintf(text, sizeof(text), "%f,%f,%f,%f,%f,%f", point.x, point.y, point.z, -direction.x, -direction.y,
                -direction.z);
  g_CommandManager->Post("set_vfx", "laser", text, 0);
  // The first kill, with dying time still 0, starts the explosion, the smoke and a fall lasting
  // between 0.5 and 3.5 seconds. A fighter that is still alive is knocked back instead.
  if (m_Life <= 0.0f && m_DyingTime == 0.0f) {
    std::snprintf(text, sizeof(text), "1,%f,%f,%f,0,0,0,1,1", m_Position.x, m_Position.y, m_Position.z);
    g_CommandManager->Post("f_exp", "pos", text, 0);
    m_DyingDuration = 0.5f + 3.0f * RandomFraction();
    StartSmoke();
  } else if (m_Life > 0.0f) {
    // The knock-back is always 20 long and turns toward the new direction. From rest it becomes 20
    // times the direction.
    m_KnockBack = Unit(m_KnockBack + direction * 20.0f) * 20.0f;
    // Each contact adds 2.25 s of knock time, capped at 2.5.
    m_KnockTimer = std::min(m_KnockTimer + 2.25f, 2.5f);
  }
  // A contact during the fall brings the explosion closer by half to all of the fall's duration.
  if (m_Life <= 0.0f && m_DyingTime != 0.0f) m_DyingTime += (RandomFraction() + 1.0f) * 0.5f * m_DyingDuration;
  if (m_LightningMark) {
    ++g_LevelStats[kThrownStat];
    m_LightningMark = 0;
  }
}

void CHFighter::StartSmoke() {
  // Smoke starts only when the setting is on, the type is below 8, life is below its maximum, and
  // the smoke object exists and is not already shown.
  if (!g_Settings.Smoke || m_TypeIndex >= 8 || m_Life >= m_MaxLife || !m_SmokeObject || m_SmokeObject->IsVisible())
    return;
  m_SmokeObject->SetVisible(true);
  for (const char* name : {"particles", "particles2"}) {
    auto* p = dynamic_cast<CHParticleSystem*>(m_SmokeObject->GetPart(name));
    if (!p) continue;
    p->Reset();
    const D3DXVECTOR3 emit = m_FlightDir * 0.1f;
    p->SetEmitDirection(&emit);
    p->SetEmitLimit(-1);
  }
  const float r = RandomFraction();
  const float h = m_Hull ? m_Hull->m_Bounds.m_HalfExtents.y : 0.0f;
  // The smoke sits at a random height within ±0.8 of the hull's y half-extent. For example, r 0.75
  // gives 0.4 times that half-extent.
  m_SmokeOffset = D3DXVECTOR3(0.0f, (1.6f * r - 0.8f) * h, 0.0f);
  D3DXVECTOR3 offset;
  D3DXVec3TransformCoord(&offset, &m_SmokeOffset, &m_Rotation);
  m_SmokeObject->SetPosition(m_Position + offset);
}

void CHFighter::DyingStep(float dt) {
  // A fighter released without life has drawn no fall yet.
  if (m_DyingDuration <= 0.0f) m_DyingDuration = 0.5f + 3.0f * RandomFraction();
  m_BlastTimer += dt;
  char text[512];
  // In the last 0.4 s of the fall, a small explosion is posted at most every 0.15 s.
  if (m_DyingTime > m_DyingDuration - 0.4f && m_BlastTimer >= 0.15f) {
    std::snprintf(text, sizeof(text), "1,%f,%f,%f,0,0,0,1,1", m_Position.x, m_Position.y, m_Position.z);
    g_CommandManager->Post("f_exp", "pos", text, 0);
    m_BlastTimer = 0.0f;
  }
  if (m_DyingTime > m_DyingDuration) FinalExplosion();
  m_DyingTime += dt;

  // Spin mode 0 spirals down. The target direction is bent 0.4 rad about up, twisted about the
  // flight with a growing angle and pulled down in z by half the dying time. The fighter then
  // turns toward it and rolls at 4 rad/s. Any contact through Destroy switches to a fixed tumble
  // of 2 rad/s per axis.
  if (m_SpinMode == 0) {
    const D3DXVECTOR3 dir = m_FlightDir;
    D3DXVECTOR3 v = Turn(dir, RotationAbout(m_Up, 0.4f));
    v = Turn(v, RotationAbout(dir, m_TumbleSigns[0] * m_DyingTime * 5.0f));
    v = Unit(D3DXVECTOR3(v.x + dir.x, v.y + dir.y, v.z - 0.5f * m_DyingTime));
    const float theta = ClampedAcos(D3DXVec3Dot(&v, &dir));
    D3DXVECTOR3 axis;
    D3DXVec3Cross(&axis, &dir, &v);
    const D3DXMATRIX q3 = RotationAbout(axis, 2.0f * theta * dt);
    const D3DXVECTOR3 turned = Unit(Turn(dir, q3));
    const D3DXMATRIX q4 = RotationAbout(turned, -4.0f * dt);
    m_FlightDir = Unit(Turn(turned, q4));
    m_Up = Unit(Turn(Turn(m_Up, q3), q4));
    D3DXMatrixMultiply(&m_Rotation, &m_Rotation, &q3);
    D3DXMatrixMultiply(&m_Rotation, &m_Rotation, &q4);
  } else {
    D3DXMATRIX tumble;
    D3DXMatrixRotationYawPitchRoll(&tumble, 2.0f * dt * m_TumbleSigns[0], 2.0f * dt * m_TumbleSigns[1],
                                   2.0f * dt * m_TumbleSigns[2]);
    D3DXMatrixMultiply(&m_Rotation, &m_Rotation, &tumble);
  }
  SetPartsLocalMatrix(m_Rotation);

  const CHTransform& mine = ContactShape(*this);
  const std::vector<CHEnemy*> others = g_Enemies;
  // A falling fighter still makes contacts, but it no longer dodges.
  for (CHEnemy* e : others)
    if (e != this && e->IsVisible() && ContactShape(*e).IntersectsTight(mine)) ContactWith(e);

  const float f = m_KnockTimer == kHoldStop ? 0.0f : 1.0f;
  // The fall speeds up by 5 units per second for each second of falling.
  Move(m_FlightDir * (f * (m_Speed + 5.0f * m_DyingTime) * dt) + m_KnockBack * (m_KnockTimer * dt));
}

void CHFighter::FinalExplosion() {
  if (m_Done) return;
  m_Done = 1;
  // Only a destroyed fighter falls and explodes; one that warps out or
  // leaves with the end of its wave is done without being counted.
  ++g_LevelStats[kDestroyedStat];
  const D3DXVECTOR3 d = m_FlightDir * 2.0f;
  char text[512];
  // The explosion depends on the type. Type 9 gives kind 6 with a push. Types 8, 10 and 11 give
  // kind 3 with no push. All other types first stop their smoke, then give kind 2 for types up to
  // 3 and kind 3 otherwise, both pushed by twice the flight direction.
  if (m_TypeIndex == 9) {
    std::snprintf(text, sizeof(text), "6,%d,%f,%f,%f,1,1", Handle(), d.x, d.y, d.z);
  } else if (m_TypeIndex == 8 || m_TypeIndex == 10 || m_TypeIndex == 11) {
    std::snprintf(text, sizeof(text), "%d,%d,0,0,0,1,1", 3, Handle());
  } else {
    StopEmitting(m_SmokeObject.get());
    const int kind = m_TypeIndex <= 3 ? 2 : 3;
    std::snprintf(text, sizeof(text), "%d,%d,%f,%f,%f,1,1", kind, Handle(), d.x, d.y, d.z);
  }
  g_CommandManager->Post("f_exp", "object", text, 0);
  ReleaseEngineSound();
}
