/*
 * Sets up and drives the rocket launcher, either single or salvo according to IsSalvo. Init builds
 * HROCKET_SLOTS pooled slots: each has an unguided rocket, its exhaust streak, a homing rocket and
 * its trail, plus per-slot state vectors of the same length, all indexed by slot. Each frame,
 * Update reads the "rockets" target mailbox, flies the launched rockets, fires into free slots,
 * updates the mount's recoil and flash, posts the aiming ray while active, and updates the models.
 * Fire launches homing rockets whenever targets are listed and unguided ones otherwise.
 */
#include "game/weapons/HRocketGuns.h"

#include <algorithm>
#include <cstdio>

#include "Halvo/core/HCommandManager.h"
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
#include "game/ship/HWeaponState.h"
#include "game/weapons/HShotMail.h"
#include "game/weapons/HWeaponModels.h"
#include "platform/HLog.h"
#include "platform/HRandom.h"

namespace {

// The period passed to MayFire, which gates every Fire call.
constexpr float kPeriod = 0.4f;
// A launched streak starts this many units behind the launch point.
constexpr float kStreakLength = 30.0f;

// The rotation that turns a model's +x axis toward f. Along the x axis
// itself there is no turning axis: straight back is a half turn about z.
D3DXMATRIX TurnToward(const D3DXVECTOR3& f) {
  D3DXMATRIX o;
  // This is x × f, the axis that turns +x toward f. Example: f = (0,1,0) gives the axis (0,0,1)
  // and an angle of acos(0) = π/2, which turns x onto y. f must have unit length for acos(f.x) to
  // be the angle.
  const D3DXVECTOR3 axis(0.0f, -f.z, f.y);
  if (D3DXVec3LengthSq(&axis) > 1e-12f) {
    D3DXMatrixRotationAxis(&o, &axis, ClampedAcos(f.x));
  } else if (f.x < 0.0f) {
    D3DXMatrixRotationZ(&o, 3.14159265f);
  } else {
    D3DXMatrixIdentity(&o);
  }
  return o;
}

}  // namespace

CHRocketGuns::CHRocketGuns(CHGameObject* ship, const std::string& mountName, bool hasGunNode,
                           const D3DXVECTOR3& muzzleOffset, int32_t shotIdBase, float maximumRecoil,
                           const std::vector<D3DXVECTOR3>& salvoOffsets, int32_t salvoCount, CHWeaponModels* models)
    : m_Models(models),
      m_Mount(ship, mountName, hasGunNode, muzzleOffset, maximumRecoil),
      m_ShotIdBase(shotIdBase),
      m_SalvoOffsets(salvoOffsets),
      m_SalvoCount(salvoCount) {}

CHRocketGuns::~CHRocketGuns() {
  // Only the pooled objects are deleted. The sprite and flame pointers are parts of these objects.
  for (CHGameObject* rocket : m_Unguided) delete rocket;
  for (CHGameObject* streak : m_Streaks) delete streak;
  for (CHGameObject* rocket : m_Homing) delete rocket;
  for (CHTail* trail : m_Trails) delete trail;
}

HRESULT CHRocketGuns::Init() {
  // Without the mount's nodes no models are built, and Update then only updates models and the
  // base weapon.
  if (!m_Mount.Find("HRocketGuns")) return E_FAIL;
  const bool salvo = IsSalvo();
  const char* rocketFile = salvo ? "rocket2.adf" : "rocket.adf";
  const char* streakFile = salvo ? "rocket_tail2.adf" : "rocket_tail.adf";
  const char* trailTexture = salvo ? "tail2.tga" : "tail.tga";
  m_Homing.reserve(HROCKET_SLOTS);
  m_Trails.reserve(HROCKET_SLOTS);
  m_Unguided.reserve(HROCKET_SLOTS);
  m_Streaks.reserve(HROCKET_SLOTS);
  HRESULT hr = S_OK;
  for (int i = 0; i < HROCKET_SLOTS; ++i) {
    CHGameObject* unguided = nullptr;
    CHGameObject* homing = nullptr;
    CHGameObject* streak = nullptr;
    hr = MakeWeaponModel(m_Models, rocketFile, &unguided);
    if (SUCCEEDED(hr)) hr = MakeWeaponModel(m_Models, rocketFile, &homing);
    if (SUCCEEDED(hr)) hr = MakeWeaponModel(m_Models, streakFile, &streak);
    // On failure only this slot's objects are deleted here. Slots already pushed are deleted by
    // the destructor.
    if (FAILED(hr) || !unguided || !homing || !streak) {
      delete unguided;
      delete homing;
      delete streak;
      return HReportError("HRocketGuns", __LINE__, FAILED(hr) ? hr : E_FAIL);
    }
    unguided->SetVisible(false);
    homing->SetVisible(false);
    streak->SetVisible(false);
    m_Unguided.push_back(unguided);
    m_Streaks.push_back(streak);
    m_Homing.push_back(homing);
    // Whether hidden models skip their updates is decided from slot 0 alone, and only if all three
    // of its models skip.
    if (i == 0)
      m_SkipHidden =
          SkipsUpdatesWhileHidden(unguided) && SkipsUpdatesWhileHidden(homing) && SkipsUpdatesWhileHidden(streak);
    // Missing parts are kept as null entries so that the indices still match the slot numbers.
    m_StreakSprites.push_back(dynamic_cast<CHAutoSprite*>(streak->GetPart("autosprite0")));
    m_UnguidedFlames.push_back(dynamic_cast<CHSprite*>(unguided->GetPart("sprite0")));
    m_HomingFlames.push_back(dynamic_cast<CHSprite*>(homing->GetPart("sprite0")));

    auto* trail = new CHTail(100.0f, 0.1f, 0.5f, 100);
    trail->Reset();
    // The trail gets exactly one texture, either by creating the single slot or by replacing the
    // first one.
    if (trail->m_TextureNames.empty() || trail->m_TextureSlots.empty()) {
      trail->m_TextureNames.assign(1, trailTexture);
      trail->m_TextureSlots.assign(1, CHTextureSlot{HTextureHandle{}, trailTexture});
    } else {
      trail->m_TextureNames[0] = trailTexture;
      trail->m_TextureSlots[0] = CHTextureSlot{HTextureHandle{}, trailTexture};
    }
    trail->m_EffectName = "transparent_nocull.fx";
    trail->m_Type = 1;
    trail->SetTextureAnimation(CreateTextureAnimation("anim", {"8", "1", "8", "1"}));
    m_Trails.push_back(trail);

    // The per-slot state vectors grow together with the models, so one index serves all of them.
    m_UnguidedDirs.emplace_back(0.0f, 0.0f, 0.0f);
    m_StreakTails.emplace_back(0.0f, 0.0f, 0.0f);
    m_LastPositions.emplace_back(0.0f, 0.0f, 0.0f);
    m_HomingDirs.emplace_back(0.0f, 0.0f, 0.0f);
    m_RangeFactors.push_back(1.0f);
    m_HomingTargets.push_back(0);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    m_HomingOrientations.push_back(identity);
    m_Ages.push_back(0.0f);
  }
  // Only slot 0's streak is checked, and the message is logged once at most.
  if (!m_StreakSprites.empty() && !m_StreakSprites[0])
    HLog("HRocketGuns: %s has no streak \"autosprite0\"; the exhausts are not drawn\n", streakFile);
  return hr;
}

void CHRocketGuns::SetActive(bool active) {
  m_Active = active;
  m_Mount.Show(active);
  // Unlike the lightning gun, these values and the target-style post ("4" single, "5" salvo) are
  // sent whether the gun is switched on or off.
  g_TargetRange = 200.0f;
  g_TargetDistance = 100.0f;
  if (g_CommandManager) g_CommandManager->Post("game_interface", "change_target", IsSalvo() ? "5" : "4", 0);
}

void CHRocketGuns::UpdateTargets() {
  if (const CHCommandList* list = g_CommandManager ? g_CommandManager->GetMailbox("rockets") : nullptr) {
    for (const CHCommand& c : *list) {
      // Commands are handled in mailbox order, so a clear followed by a target keeps only the new
      // target.
      if (c.command == "clear_target") {
        m_Targets.clear();
      } else if (c.command == "target") {
        int32_t handle = 0;
        if (!ParseWholeInt(c.argument, &handle)) {
          if (!m_BadMailLogged) {
            m_BadMailLogged = true;
            HLog("HRocketGuns: ignored a target that is no handle (\"%s\")\n", c.argument.c_str());
          }
          continue;
        }
        // Handles that are no longer registered are ignored.
        if (!g_EnemyRegistry.Find(handle)) continue;
        const bool listed = std::find(m_Targets.begin(), m_Targets.end(), handle) != m_Targets.end();
        if (!IsSalvo()) {
          // A single launcher keeps only the latest target, even if it was already listed. A salvo
          // launcher adds each new handle once. Either way a new target restarts the count of
          // homing launches.
          m_Targets.assign(1, handle);
          m_HomingLaunches = 0;
        } else if (!listed) {
          m_Targets.push_back(handle);
          m_HomingLaunches = 0;
        }
      }
    }
  }
  // Targets that are gone or hidden are pruned every frame, including targets received before this
  // frame.
  m_Targets.erase(std::remove_if(m_Targets.begin(), m_Targets.end(),
                                 [](int32_t handle) {
                                   const CHEnemy* enemy = g_EnemyRegistry.Find(handle);
                                   return !enemy || !enemy->IsVisible();
                                 }),
                  m_Targets.end());
}

D3DXVECTOR3 CHRocketGuns::SalvoPoint(size_t offset) const {
  // The offset index wraps, so m_SalvoOffsets must not be empty. Example: with 3 offsets, offset 4
  // uses entry 1.
  const D3DXVECTOR3 local = m_SalvoOffsets[offset % m_SalvoOffsets.size()] + m_Mount.MuzzleOffset();
  D3DXMATRIX mount;
  D3DXMatrixIdentity(&mount);
  // Without a mount node the point is the untransformed local offset.
  if (m_Mount.MountNode()) mount = *m_Mount.MountNode()->GetMatrix();
  D3DXVECTOR3 p;
  D3DXVec3TransformCoord(&p, &local, &mount);
  return p;
}

void CHRocketGuns::LaunchUnguided(int i, const D3DXVECTOR3& position, const D3DXVECTOR3& direction) {
  const size_t s = static_cast<size_t>(i);
  CHGameObject* rocket = m_Unguided[s];
  // The flight loop only visits slots below m_UnguidedUsed, which grows to the highest slot
  // launched plus one.
  m_UnguidedUsed = std::max(m_UnguidedUsed, s + 1);
  rocket->SetPosition(position);
  rocket->SetVisible(true);
  m_Streaks[s]->SetVisible(true);
  // The streak starts as the segment from the launch point to 30 units behind it along the flight
  // direction.
  const D3DXVECTOR3 back = position - direction * kStreakLength;
  if (m_StreakSprites[s]) m_StreakSprites[s]->SetPoints(&position, &back);
  m_LastPositions[s] = position;
  m_StreakTails[s] = back;
  m_UnguidedDirs[s] = direction;
  m_RangeFactors[s] = 1.0f;
  rocket->SetPartsLocalMatrix(TurnToward(direction));
  m_SinceShot = 0.0f;
  m_Ages[s] = 0.0f;
}

void CHRocketGuns::LaunchHoming(int j, const D3DXVECTOR3& position, const D3DXVECTOR3& direction, int32_t target) {
  const size_t s = static_cast<size_t>(j);
  CHGameObject* rocket = m_Homing[s];
  m_HomingUsed = std::max(m_HomingUsed, s + 1);
  rocket->SetPosition(position);
  rocket->SetVisible(true);
  m_Trails[s]->Prefill(1.0f, 30.000002f, &position, &direction);
  m_Ages[s] = 0.0f;
  m_HomingDirs[s] = direction;
  m_HomingTargets[s] = target;
  // The rocket keeps the launch orientation it is shown with; its turns in
  // flight are added to it.
  m_HomingOrientations[s] = TurnToward(direction);
  rocket->SetPartsLocalMatrix(m_HomingOrientations[s]);
  m_SinceShot = 0.0f;
}

void CHRocketGuns::Fire(float dt, const D3DXVECTOR3& launchPoint, const D3DXVECTOR3& forward) {
  int32_t& ammunition = g_WeaponState[IsSalvo() ? HWS_ROCKET2_AMMO : HWS_ROCKET_AMMO];
  if (!MayFire(kPeriod) || ammunition <= 0) return;
  // One round of ammunition is spent per Fire call, even when a salvo launches several rockets or
  // when no slot is free.
  ammunition = std::max(0, ammunition - 1);
  if (g_CommandManager) {
    char argument[32];
    if (IsSalvo())
      std::snprintf(argument, sizeof(argument), "crl,%d", g_WeaponState[HWS_ROCKET2_COUNT]);
    else
      std::snprintf(argument, sizeof(argument), "rl,%d", g_WeaponState[HWS_ROCKET_COUNT]);
    g_CommandManager->Post("game_interface", "activate_weapon", argument, 0);
  }

  const int firedCounter = IsSalvo() ? 10 : 8;
  // A salvo's first rocket leaves from offset 0. After each of the m_SalvoCount rounds, the point
  // moves to the next offset, whether or not that round launched anything.
  D3DXVECTOR3 point = IsSalvo() ? SalvoPoint(0) : launchPoint;
  bool launched = false;
  const size_t slots = m_Homing.size();
  for (int32_t k = 0; k < m_SalvoCount; ++k) {
    if (!m_Targets.empty()) {
      size_t j = 0;
      while (j < slots && (m_Homing[j]->IsVisible() || m_Trails[j]->GetPointCount() > 1)) ++j;
      if (j < slots) {
        ++g_LevelStats[firedCounter];
        // Each homing rocket picks one of the listed targets at random.
        const int32_t target = m_Targets[static_cast<size_t>(HRand()) % m_Targets.size()];
        LaunchHoming(static_cast<int>(j), point, forward, target);
        ++m_HomingLaunches;
        // After m_SalvoCount homing launches since the last target change, "rockets_send" is
        // posted. A single launcher also drops its target then, and later shots fly unguided.
        if (m_HomingLaunches >= m_SalvoCount) {
          if (!IsSalvo()) m_Targets.clear();
          if (g_CommandManager) g_CommandManager->Post("game_interface", "rockets_send", "", 0);
        }
        if (g_CommandManager) g_CommandManager->AddSoundEvent("enemy_rocket", D3DXVECTOR3(0.0f, 0.0f, 0.0f), 1);
        launched = true;
      }
    } else {
      size_t i = 0;
      while (i < slots && (m_Unguided[i]->IsVisible() || m_Streaks[i]->IsVisible())) ++i;
      if (i < slots) {
        ++g_LevelStats[firedCounter];
        LaunchUnguided(static_cast<int>(i), point, forward);
        if (g_CommandManager) g_CommandManager->AddSoundEvent("enemy_rocket", D3DXVECTOR3(0.0f, 0.0f, 0.0f), 1);
        launched = true;
      }
    }
    if (IsSalvo()) point = SalvoPoint(static_cast<size_t>(k) + 1);
  }
  // Recoil and flash happen only when at least one rocket left. A round with every slot busy gives
  // no kick.
  if (launched) {
    m_Mount.Kick(dt);
    m_Mount.Flash();
  }
}

HRESULT CHRocketGuns::Update(float dt) {
  if (!m_Mount.Ready()) {
    // Rockets are not flown here, but their models are still updated.
    UpdateUnguidedModels(dt);
    return CHWeapon::Update(dt);
  }

  D3DXVECTOR3 launchPoint, forward;
  m_Mount.Frame(nullptr, &launchPoint, &forward);

  // Targets are read before flying and firing, so a target received this frame is already used by
  // this frame's Fire.
  UpdateTargets();
  FlyUnguided(dt, launchPoint);
  FlyHoming(dt, launchPoint);
  // Fire runs after the flights. A rocket launched now first moves on the next frame, and slots
  // freed by this frame's flights can already be chosen.
  Fire(dt, launchPoint, forward);

  m_Mount.ShowRecoil();
  m_Mount.SettleRecoil(dt);
  // The muzzle flash is hidden 0.1 s after it was shown.
  m_Mount.FadeFlash(dt, 0.1f);

  if (m_Active && g_CommandManager) {
    char ray[256];
    // The ray is the launch point, the forward axis and a length of 200, which matches the
    // g_TargetRange set by SetActive.
    std::snprintf(ray, sizeof(ray), "%f,%f,%f,%f,%f,%f,%f", launchPoint.x, launchPoint.y, launchPoint.z, forward.x,
                  forward.y, forward.z, 200.0f);
    g_CommandManager->Post("fighter_target2", ray, "", 0);
    g_CommandManager->Post("fighter_targeting", "", "", 0);
  }

  // Models and trails are updated after firing, so new launches are included in this frame's
  // update.
  DrawHoming(dt);
  UpdateUnguidedModels(dt);

  const HRESULT hr = CHWeapon::Update(dt);
  if (FAILED(hr)) return HReportError("HRocketGuns", __LINE__, hr);
  return hr;
}
