// The destroyer's frame step: flight along its course with a heading that
// lags behind and swings when an engine is lost, run-off and departure, the
// firing of its mounts, the heads-up marks of its target engine, engagement,
// the player's shots against the engines, and the death after the last one.
#include <algorithm>
#include <cstdio>

#include "Halvo/audio/HAudio.h"
#include "Halvo/audio/HSound.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HUtil.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HParticleSystem.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/scene/HTail.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "game/enemies/HDestroyer.h"
#include "game/hud/HScreenRect.h"
#include "game/shell/HGameState.h"
#include "platform/HLog.h"
#include "platform/HRandom.h"

namespace {

// The mounts fire only while the ship's centre is nearer than this to the origin (distance is the
// length of m_Position).
constexpr float kFireRange = 200.0f;
// 490000 is 700 squared: the distance from the origin past which an unengaged destroyer whose
// fighters are gone starts to leave.
constexpr float kRunOffSquared = 490000.0f;
// 400 squared: a leaving destroyer counts as done beyond this distance from the origin.
constexpr float kGoneSquared = 160000.0f;
constexpr float kDyingSeconds = 1.5f;
// A blast is posted once the burst timer exceeds this, so a 1.5 s death shows at most about ten
// blasts.
constexpr float kBlastSpacing = 0.15f;
// The index in g_LevelStats that counts destroyed destroyers.
constexpr int kDestroyedStat = 15;

// HRand is divided by 32767, so values from 0 to 32767 map to 0 to 1.
float RandomFraction() { return static_cast<float>(HRand()) / 32767.0f; }

D3DXMATRIX RotationAbout(const D3DXVECTOR3& axis, float angle) {
  D3DXMATRIX m;
  // A near-zero axis, as when the two vectors are parallel, or a zero angle gives the identity
  // instead of a turn about a degenerate axis.
  if (D3DXVec3Length(&axis) < 1e-7f || angle == 0.0f)
    D3DXMatrixIdentity(&m);
  else
    D3DXMatrixRotationAxis(&m, &axis, angle);
  return m;
}

}  // namespace

// Update calls this even while the ship is hidden, so the smoke of a destroyed ship keeps playing.
HRESULT CHDestroyer::UpdateSmoke(float dt) {
  if (!g_Settings.Smoke) return S_OK;
  for (auto& smoke : m_SmokeModels) {
    if (!smoke) continue;
    const HRESULT hr = smoke->Update(dt);
    if (FAILED(hr)) return HREPORT("HDestroyer", hr);
  }
  return S_OK;
}

HRESULT CHDestroyer::Update(float dt) {
  // A hidden destroyer only advances its smoke and the fading trails: it does not move, fire or
  // take hits.
  if (!IsVisible()) {
    const HRESULT hr = UpdateSmoke(dt);
    if (FAILED(hr)) return hr;
    UpdateEngines(dt);
    return S_OK;
  }
  // The distance is taken before Move, so firing uses the position at the start of the frame.
  const float distance = D3DXVec3Length(&m_Position);
  Move(dt);
  if (m_ShieldObject) m_ShieldObject->SetPosition(m_Position);

  if (m_Dying)
    DyingStep(dt);
  else
    FireMounts(dt, distance);

  // FinalExplosion inside DyingStep may have hidden the ship this frame, which skips the hit
  // tests.
  if (m_Life > 0.0f && IsVisible()) TestHits();

  HRESULT hr = CHGameObject::Update(dt);
  if (FAILED(hr)) return HREPORT("HDestroyer", hr);
  if (m_ShieldObject) {
    // Once the fade alpha is zero the bubble is hidden, and it is still updated.
    if (m_ShieldFade && m_ShieldFade->m_Alpha == 0.0f) m_ShieldObject->SetVisible(false);
    hr = m_ShieldObject->Update(dt);
    if (FAILED(hr)) return HREPORT("HDestroyer", hr);
  }
  hr = UpdateSmoke(dt);
  if (FAILED(hr)) return hr;
  UpdateEngines(dt);
  return S_OK;
}

void CHDestroyer::FireMounts(float dt, float distance) {
  for (CHWeaponMount& mount : m_Mounts) {
    D3DXVECTOR3 muzzle;
    // The mount position is ship-local: it is turned by m_Rotation and shifted by m_Position,
    // without the world matrix.
    D3DXVec3TransformCoord(&muzzle, &mount.position, &m_Rotation);
    muzzle += m_Position;
    const D3DXVECTOR3 toAim = kAimPoint - muzzle;
    const D3DXVECTOR3 fromCentre = kAimPoint - m_Position;
    // The mount faces the ship when its muzzle is nearer to it than the centre.
    const bool facing = D3DXVec3LengthSq(&toAim) < D3DXVec3LengthSq(&fromCentre);
    D3DXVECTOR3 u;
    D3DXVec3Normalize(&u, &toAim);
    // The target lies along the line from the muzzle toward the aim point, at a length equal to
    // the ship's distance from the origin, not on the aim point itself.
    const D3DXVECTOR3 target = muzzle + u * distance;
    // Facing, armed, in range and engaged must all hold for the mount's gate to open.
    const bool gates = facing && m_Armed && distance < kFireRange && m_Engaged;
    // Each shot's target is scattered by up to 2.5 either way on each axis; the lambda ignores its
    // int argument.
    mount.Update(dt, muzzle, gates, [&target](int32_t) {
      const float r1 = RandomFraction() * 5.0f - 2.5f;
      const float r2 = RandomFraction() * 5.0f - 2.5f;
      const float r3 = RandomFraction() * 5.0f - 2.5f;
      return D3DXVECTOR3(target.x + r3, target.y + r2, target.z + r1);
    });
  }
}

void CHDestroyer::DyingStep(float dt) {
  m_DyingTime += dt;
  m_BurstTimer += dt;
  // At 1.5 s the final explosion replaces the blasts and clears m_Dying, so DyingStep does not run
  // again.
  if (m_DyingTime >= kDyingSeconds) {
    FinalExplosion();
    return;
  }
  // Example: with dt 0.1 the timer reads 0.1 and then 0.2, so a blast is posted every second
  // frame.
  if (m_BurstTimer <= kBlastSpacing) return;
  D3DXVECTOR3 extent(0.0f, 0.0f, 0.0f);
  if (m_Hull)
    extent = D3DXVECTOR3(m_Hull->m_Bounds.m_HalfExtents.x, m_Hull->m_Bounds.m_HalfExtents.y,
                         m_Hull->m_Bounds.m_HalfExtents.z);
  float r[3];
  const float e[3] = {extent.x, extent.y, extent.z};
  for (int a = 0; a < 3; ++a) {
    // Per axis, the half extent in hundredths is capped at 1e9 to fit an int. Example: a half
    // extent of 2 gives 200, so r is 0 to 1.99 minus 1, between -1 and 0.99.
    const float span = std::min(e[a] * 100.0f, 1.0e9f);
    const int whole = static_cast<int>(span);
    // A hull too thin on an axis for a spread keeps the blast on its centre there.
    r[a] = whole > 0 ? static_cast<float>(HRand() % whole) * 0.01f - e[a] * 0.5f : 0.0f;
  }
  D3DXVECTOR3 offset;
  const D3DXVECTOR3 local(r[0], r[1], r[2]);
  D3DXVec3TransformCoord(&offset, &local, &m_Rotation);
  const D3DXVECTOR3 at = m_Position + offset;
  char text[256];
  // The point and twice the forward vector are written between fixed fields of the "f_exp" text.
  std::snprintf(text, sizeof(text), "4,%f,%f,%f,%f,%f,%f,1,1", at.x, at.y, at.z, 2.0f * m_Forward.x, 2.0f * m_Forward.y,
                2.0f * m_Forward.z);
  g_CommandManager->Post("f_exp", "pos", text, 0);
  m_BurstTimer = 0.0f;
}

void CHDestroyer::FinalExplosion() {
  HLog("destroyer %d: explodes\n", Handle());
  g_CommandManager->Post("game_interface", "score", "100", 0);
  m_Dying = false;
  SetVisible(false);
  char text[256];
  std::snprintf(text, sizeof(text), "0,%u,%f,%f,%f,%f,%f,%f", static_cast<unsigned>(Handle()), 0.0f, 0.0f, 1.0f,
                2.0f * m_Heading.x, 2.0f * m_Heading.y, 2.0f * m_Heading.z);
  g_CommandManager->Post("d_exp", "object", text, 0);
  ReleaseEngineSound();
  // Example: difficulty 2 posts 3*2 - 28 = -22.
  g_CommandManager->Post("game_interface", "enemy_hit", std::to_string(3 * g_Difficulty - 28), 0);
  g_CommandManager->Post("game_interface", "small_message", "life_up", 0);
  // Each smoke emitter is set to an emit limit of 0, against the -1 it gets when its engine is
  // lost.
  if (g_Settings.Smoke)
    for (auto& smoke : m_SmokeModels)
      if (smoke)
        if (auto* particles = dynamic_cast<CHParticleSystem*>(smoke->GetPart("particles"))) particles->SetEmitLimit(0);
  m_Done = 1;
  // Each explosion adds one to the level's destroyed-destroyer count.
  ++g_LevelStats[kDestroyedStat];
}

void CHDestroyer::Move(float dt) {
  // A leaving ship flies along m_Forward, not along its course, and gains 10 units/s of speed each
  // second.
  if (m_Leave) {
    m_Position += m_Forward * (dt * m_Speed);
    m_Dirty = true;
    UpdateMatrix();
    m_Speed += dt * 10.0f;
    // m_Done stays set while the ship is still visible and moving, so m_WarpPosted keeps the flash
    // and the sound release to one time.
    if (D3DXVec3LengthSq(&m_Position) >= kGoneSquared) {
      m_Done = 1;
      // One warp flash at the departure, and the engine falls silent.
      if (!m_WarpPosted) {
        m_WarpPosted = true;
        char text[256];
        std::snprintf(text, sizeof(text), "%f,%f,%f,%f,%f,%f", m_Position.x, m_Position.y, m_Position.z, 0.0f, 0.0f,
                      0.0f);
        g_CommandManager->Post("set_vfx", "destr", text, 5);
        ReleaseEngineSound();
      }
    }
  } else {
    // Fighters gone: an engaged ship clears the flag and stays to fight; an unengaged one runs at
    // 20 times the normal rate until it is past 700, where it starts to leave.
    if (m_FightersGone) {
      if (m_Engaged)
        m_FightersGone = false;
      else if (D3DXVec3LengthSq(&m_Position) >= kRunOffSquared)
        m_Leave = 1;
    }
    D3DXVECTOR3 axis;
    D3DXVec3Cross(&axis, &m_Heading, &m_Sway);
    // The heading turns toward the sway by half the angle between them per second. Example: 0.4
    // rad apart and dt 0.1 give a turn of 0.02 rad.
    const D3DXMATRIX turn = RotationAbout(axis, ClampedAcos(D3DXVec3Dot(&m_Heading, &m_Sway)) * dt * 0.5f);
    D3DXVec3TransformCoord(&m_Heading, &m_Heading, &turn);
    // The same turn goes into m_Rotation, so the drawn parts follow the heading.
    D3DXMatrixMultiply(&m_Rotation, &m_Rotation, &turn);
    SetPartsLocalMatrix(m_Rotation);

    // Example: at speed 10 the ship moves 5 units/s normally and 200 units/s while running off.
    const float factor = m_FightersGone ? 20.0f : 0.5f;
    m_Position += m_Course * (dt * m_Speed * factor);
    m_Dirty = true;
    UpdateMatrix();

    D3DXVec3Cross(&axis, &m_Sway, &m_Course);
    // The sway eases back toward the course at a tenth of the angle per second, so the swing after
    // an engine loss dies away.
    const D3DXMATRIX ease = RotationAbout(axis, ClampedAcos(D3DXVec3Dot(&m_Sway, &m_Course)) * dt * 0.1f);
    D3DXVec3TransformCoord(&m_Sway, &m_Sway, &ease);
  }

  if (m_ShieldFade && m_ShieldObject) m_ShieldObject->SetPosition(m_Position);
  m_SoundTimer += dt;
  // The sound position is refreshed every half second, not every frame.
  if (m_SoundTimer >= 0.5f) {
    m_SoundTimer = 0.0f;
    if (CHSoundBuffer* sound = EngineSound(); sound && g_Audio) {
      const D3DXVECTOR3 velocity = m_Forward * m_Speed;
      g_Audio->SetSoundPosition(sound, &m_Position, &velocity);
    }
  }
  if (g_Settings.Smoke) {
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &m_Rotation, &m_World);
    for (int i = 0; i < kMaxEngines; ++i) {
      if (!m_SmokeModels[static_cast<size_t>(i)]) continue;
      D3DXVECTOR3 p;
      // The offsets are set when an engine dies, so each model stays on its engine as the ship
      // turns and moves.
      D3DXVec3TransformCoord(&p, &m_SmokeOffsets[static_cast<size_t>(i)], &m);
      m_SmokeModels[static_cast<size_t>(i)]->SetPosition(p);
    }
  }
}

void CHDestroyer::UpdateEngines(float dt) {
  // While the ship is hidden, only trails with more than one point are advanced and drawn, letting
  // them fade out.
  if (!IsVisible()) {
    for (CHEngineMount& engine : m_Engines) {
      if (!engine.trail || engine.trail->GetPointCount() <= 1) continue;
      engine.trail->Update(dt);
      if (g_Graphics) g_Graphics->AddObject(engine.trail.get());
    }
    return;
  }
  // Example: HRand % 30 = 10 gives 0.8, so the range is 0.61 to 0.9; a frame with no time gives 1.
  const float flicker = dt <= 0.0f ? 1.0f : 0.9f - static_cast<float>(HRand() % 30) * 0.01f;
  D3DXMATRIX w;
  D3DXMatrixMultiply(&w, &m_Rotation, &m_World);
  const int target = TargetEngine();
  for (int i = 0; i < static_cast<int>(m_Engines.size()); ++i) {
    CHEngineMount& engine = m_Engines[static_cast<size_t>(i)];
    // Engines before the target are lost; with target -1 every engine is lost and every trail
    // fades.
    if (i < target || target < 0) {
      // A lost engine: its trail fades out.
      if (engine.trail) {
        engine.trail->Update(dt);
        if (g_Graphics) g_Graphics->AddObject(engine.trail.get());
      }
      continue;
    }
    // Only the target engine gets its flame, trail, box and marks; the engines after it are left
    // as they are until PlaceTargetEngine moves their boxes when they become the target.
    if (i > target) break;
    // The flame is scaled by 1.5, 1 and 0.75 times the flicker on x, y and z, and placed 0.2
    // behind the engine.
    if (engine.flame)
      SetPartTransform(engine.flame, 1.5f * flicker * engine.flameScale.x, flicker * engine.flameScale.y,
                       0.75f * flicker * engine.flameScale.z, 0.0f, engine.position.x - 0.2f, engine.position.y,
                       engine.position.z, m_Rotation);
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, &engine.position, &w);
    if (engine.trail) engine.trail->SetPosition(p);
    engine.box.SetParentMatrix(w);
    if (!g_Graphics) continue;

    const float width = static_cast<float>(g_Settings.ScreenWidth);
    const float height = static_cast<float>(g_Settings.ScreenHeight);
    const D3DXVECTOR2 s = ScreenPoint(p);
    const D3DXVECTOR2 c = ScreenPoint(m_Position);
    const D3DXVECTOR3 eye = *g_Graphics->GetCameraPosition();
    const D3DXVECTOR3 toEngine = p - eye;
    const float d = D3DXVec3Length(&toEngine);
    D3DXVECTOR3 unit;
    D3DXVec3Normalize(&unit, &toEngine);
    D3DXVECTOR3 view = *g_Graphics->GetCameraTarget() - eye;
    D3DXVec3Normalize(&view, &view);
    const float facing = D3DXVec3Dot(&view, &unit);
    const float reach = 1.2f * g_TargetRange;
    char text[512];
    // Within 1.2 times the target range, "d_i" gets the ship centre's screen point with 0 when the
    // engine is behind the camera, or 1 when the centre is off screen.
    if (d <= reach) {
      const bool centreOff = c.x < 0.0f || c.x >= width || c.y < 0.0f || c.y >= height;
      if (facing < 0.0f || centreOff) {
        std::snprintf(text, sizeof(text), facing < 0.0f ? "%f,%f,0,%d" : "%f,%f,1,%d", c.x, c.y, 0);
        g_CommandManager->Post("game_interface", "d_i", text, 0);
      }
    }
    const float hw = static_cast<float>(g_Settings.ScreenWidth / 2);
    const float hh = static_cast<float>(g_Settings.ScreenHeight / 2);
    // The target mark is posted only when the engine is in front, in reach, and within 50 pixels
    // of the screen centre on both axes.
    if (facing >= 0.0f && d <= reach && s.x >= hw - 50.0f && s.x < hw + 50.0f && s.y >= hh - 50.0f &&
        s.y < hh + 50.0f) {
      const CHScreenRect mark = MarkerRect(ProjectedExtent(engine.box));
      const float full = FullEngineLife();
      // Example: 14 life left of 28 gives 50.
      const int percent = full > 0.0f ? Pixel(engine.life / full * 100.0f) : 0;
      char info[256];
      std::snprintf(info, sizeof(info), "%s,%d,%d,-2,%d,%d,%d,%d", "engine", percent, 0, Pixel(mark.left),
                    Pixel(mark.top), Pixel(mark.right), Pixel(mark.bottom));
      std::snprintf(text, sizeof(text), "%f,%f,%f,%f,%s", s.x, s.y, s.x, s.y, info);
      g_CommandManager->Post("game_interface", "target_fighter3", text, 0);
    }
  }

  // Engagement is checked every frame until every engine is within g_TargetRange of the camera (of
  // the origin without graphics); the message is then posted once. A ship with no engines engages
  // at once, since 0 equals 0.
  if (m_Engaged) return;
  size_t inRange = 0;
  const D3DXVECTOR3 eye = g_Graphics ? *g_Graphics->GetCameraPosition() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  for (const CHEngineMount& engine : m_Engines) {
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, &engine.position, &w);
    const D3DXVECTOR3 v = p - eye;
    if (D3DXVec3Length(&v) <= g_TargetRange) ++inRange;
  }
  if (inRange == m_Engines.size()) {
    m_Engaged = true;
    g_CommandManager->Post("game_interface", "message", "3", 0);
  }
}

void CHDestroyer::TestHits() {
  // Each shot tests only the first living engine, because test is cleared there; sum still totals
  // the life of every engine.
  for (const CHPlayerShot& shot : g_CommandManager->GetPlayerShots()) {
    const D3DXVECTOR4 origin(shot.tail.x, shot.tail.y, shot.tail.z, 1.0f);
    const D3DXVECTOR4 direction = ShotRayDirection(shot.direction);
    const D3DXVECTOR3 swept = shot.tail - shot.head;
    // The ray is tested out to the swept length plus the shot's reach.
    const float limit = D3DXVec3Length(&swept) + shot.reach;
    float sum = 0.0f;
    bool test = true;
    for (size_t i = 0; i < m_Engines.size(); ++i) {
      CHEngineMount& engine = m_Engines[i];
      if (engine.life > 0.0f && test) {
        test = false;
        D3DXVECTOR4 hit;
        D3DXPLANE plane;
        float distance = limit;
        if (engine.box.RayIntersect(origin, direction, &hit, &distance, &plane)) {
          char text[256];
          std::snprintf(text, sizeof(text), "%f,%f,%f", hit.x, hit.y, hit.z);
          g_CommandManager->Post("fighter_hit" + std::to_string(shot.replyChannel), shot.tag, text, 1);
          float spread = 0.9f;
          // The spread is 0.9, except on roughly one hit in ten, where it is a fresh random
          // fraction. Example: a plasma shot of damage 4 takes 0.25*4*0.9 = 0.9.
          if (RandomFraction() > 0.9f) spread = RandomFraction();
          engine.life -= (shot.kind == "plasma" ? 0.25f : 1.0f) * shot.damage * spread;
          if (engine.life <= 0.0f) {
            // The smoke sits 0.5 behind the lost engine along model x.
            m_SmokeOffsets[i] = D3DXVECTOR3(engine.position.x - 0.5f, engine.position.y, engine.position.z);
            D3DXMATRIX m;
            D3DXMatrixMultiply(&m, &m_Rotation, &m_World);
            D3DXVECTOR3 p;
            D3DXVec3TransformCoord(&p, &m_SmokeOffsets[i], &m);
            // The next engine is the target from now on: its box takes its
            // place on the ship at once, so the frame's later shots meet it
            // there and not at its model coordinates.
            PlaceTargetEngine();
            if (g_Settings.Smoke && m_SmokeModels[i]) {
              CHGameObject* smoke = m_SmokeModels[i].get();
              smoke->SetVisible(true);
              if (auto* particles = dynamic_cast<CHParticleSystem*>(smoke->GetPart("particles"))) {
                particles->Reset();
                const D3DXVECTOR3 back = -m_Forward;
                particles->SetEmitDirection(&back);
                particles->SetEmitLimit(-1);
              }
              smoke->SetPosition(p);
            }
            std::snprintf(text, sizeof(text), "4,%f,%f,%f,%f,%f,%f,1,1", p.x, p.y, p.z, 0.0f, 0.0f, 0.0f);
            g_CommandManager->Post("f_exp", "pos", text, 0);
            // The ship swings toward the side of the lost engine.
            D3DXVECTOR3 v = p - m_Position;
            // z is flattened so the swing stays in the xy plane, and the sway is pulled halfway
            // toward that side and normalised again.
            v.z = 0.0f;
            D3DXVec3Normalize(&v, &v);
            m_Sway += 0.5f * v;
            D3DXVec3Normalize(&m_Sway, &m_Sway);
          }
        }
      }
      sum += std::max(engine.life, 0.0f);
    }
    // A zero sum means every engine is out: dying starts, and the frame's remaining shots are not
    // tested.
    if (sum == 0.0f && !m_Dying) {
      m_BurstTimer = 0.0f;
      m_Dying = true;
      m_DyingTime = 0.0f;
      g_CommandManager->AddSoundEvent("destroyer_exp", m_Position, 1);
      return;
    }
  }
}
