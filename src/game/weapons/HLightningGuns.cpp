/*
 * Runs the lightning projector's discharge once per frame: a charge value drives the strip's
 * length, a reply from the fighters' hit test ends the strip at the hit point, and a caught
 * fighter is steered through its knock-back fields. SetActive and Update share g_LightningTarget
 * and g_LightningDir with the rest of the game. Update needs Init to have succeeded; otherwise it
 * only runs the base weapon update. Each frame it aims, advances the charge, places the strip and
 * registers it as a player shot, starts a new discharge if fire is held, then handles the mount's
 * flash and recoil and finally the held fighter.
 */
#include "game/weapons/HLightningGuns.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Halvo/audio/HAudio.h"
#include "Halvo/audio/HSound.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HAutoSprite.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HTransform.h"
#include "game/enemies/HEnemy.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/shell/HGameState.h"
#include "game/ship/HWeaponState.h"
#include "game/weapons/HShotMail.h"
#include "game/weapons/HWeaponModels.h"
#include "platform/HLog.h"
#include "platform/HRandom.h"

namespace {

// While fire is held and energy lasts, the charge is clamped here, so the strip stays at 0.4 ×
// 1000 = 400 units.
constexpr float kHeldCharge = 0.4f;
// The charge at which a discharge ends. After release the strip is (0.8 − charge) × 1000 long,
// shrinking from 400 at charge 0.4 to nothing at 0.8.
constexpr float kEndCharge = 0.8f;
constexpr float kGrowth = 2.5f * 400.0f;  // units of beam per unit of charge
// The index in g_LevelStats raised once for each newly marked fighter and once for each ended
// discharge.
constexpr int kShotsCounter = 6;
const D3DXCOLOR kLightningLight(149.0f / 255.0f, 196.0f / 255.0f, 255.0f / 255.0f, 1.0f);

// The fighter the lightning holds, when it is still there.
CHEnemy* HeldEnemy() { return g_LightningTarget ? g_EnemyRegistry.Find(g_LightningTarget) : nullptr; }

// Scales both the throw and the pull of a held fighter, so two guns act twice as hard as one.
float GunCount() { return static_cast<float>(g_WeaponState[HWS_LIGHTNING_COUNT]); }

// The direction a caught fighter is held along: the beam, swayed across it
// towards the mount's side by up to half a unit at about 1.6 Hz, and of unit
// length, so the fighter wobbles sideways at its hold distance instead of
// being pumped in and out along the beam. The side comes from the mount's
// frame, which does not spin with the flash, so the sway keeps its rhythm.
D3DXVECTOR3 HoldingDirection(const D3DXVECTOR3& beam, const D3DXMATRIX& mountFrame, float clock) {
  static const D3DXVECTOR3 kSide(0.0f, 1.0f, 0.0f);
  D3DXVECTOR3 side;
  // The mount's y axis carried into world space, before it is made perpendicular to the beam.
  D3DXVec3TransformNormal(&side, &kSide, &mountFrame);
  // Removes the beam's component from the side axis, so the sway only ever moves across the beam.
  // This assumes the beam has unit length.
  side -= beam * D3DXVec3Dot(&side, &beam);
  const float across = D3DXVec3Length(&side);
  // When the mount's side axis lies along the beam there is no sideways direction, so the beam is
  // returned unswayed.
  if (across < 1e-6f) return beam;
  // Dividing by `across` makes the sideways offset exactly 0.5·sin(10·clock). For example, at a
  // clock of 0.157 s the offset is 0.5 units.
  D3DXVECTOR3 held = beam + side * (0.5f * std::sin(10.0f * clock) / across);
  D3DXVec3Normalize(&held, &held);
  return held;
}

}  // namespace

CHLightningGuns::CHLightningGuns(CHGameObject* ship, const std::string& mountName, bool hasGunNode,
                                 const D3DXVECTOR3& muzzleOffset, int32_t shotId, float maximumRecoil,
                                 CHWeaponModels* models)
    : m_Models(models), m_Mount(ship, mountName, hasGunNode, muzzleOffset, maximumRecoil), m_ShotId(shotId) {}

// Stops the looping "fire" sound so that it does not keep playing after the gun is gone.
CHLightningGuns::~CHLightningGuns() { StopSound(); }

HRESULT CHLightningGuns::Init() {
  // Without the mount's nodes the charge model is not loaded, and Update then only runs the base
  // update.
  if (!m_Mount.Find("HLightningGuns")) return E_FAIL;
  CHGameObject* charge = nullptr;
  const HRESULT hr = MakeWeaponModel(m_Models, "lightning_charge.adf", &charge);
  // A call that succeeds but yields no object is still reported, as E_FAIL.
  if (FAILED(hr) || !charge) return HReportError("HLightningGuns", __LINE__, FAILED(hr) ? hr : E_FAIL);
  charge->SetVisible(false);
  m_Owned.push_back(charge);
  m_ChargeObject = charge;
  // A charge of kEndCharge means no discharge is running.
  m_Charge = kEndCharge;
  m_Sprite = dynamic_cast<CHAutoSprite*>(charge->GetPart("autosprite0"));
  // A missing strip is only logged. PlaceBeam then does nothing, but the discharge still acts as a
  // shot.
  if (!m_Sprite) HLog("HLightningGuns: lightning_charge.adf has no strip \"autosprite0\"; the beam is not drawn\n");
  CHSoundBuffer* sound = g_Audio ? g_Audio->GetSound("plazma1.wav", 0, 0) : nullptr;
  // The entry is stored even when it is null (no audio), so every later use checks the pointer.
  m_Sounds["fire"] = sound;
  if (sound) sound->Rewind();
  return hr;
}

bool CHLightningGuns::Discharging() const { return m_ChargeObject && m_ChargeObject->IsVisible(); }

void CHLightningGuns::StopSound() {
  const auto found = m_Sounds.find("fire");
  if (found != m_Sounds.end() && found->second) found->second->Stop();
}

void CHLightningGuns::Mark(CHEnemy* enemy) {
  // The mark stays set, so each fighter is counted at most once.
  if (enemy->m_LightningMark) return;
  enemy->m_LightningMark = 1;
  ++g_LevelStats[kShotsCounter];
}

void CHLightningGuns::PlaceBeam(const D3DXVECTOR3& start, const D3DXVECTOR3& end) {
  if (!m_Sprite) return;
  m_Sprite->m_HalfWidth = 2.0f;
  m_Sprite->SetPoints(&start, &end);
}

void CHLightningGuns::SetActive(bool active) {
  m_Active = active;
  m_Mount.Show(active);
  if (active) {
    // Switching on sets the crosshair's range and distance and posts target style "3". Switching
    // off leaves these values as they are.
    g_TargetRange = 200.0f;
    g_TargetDistance = 1000.0f;
    if (g_CommandManager) g_CommandManager->Post("game_interface", "change_target", "3", 0);
    return;
  }
  m_BeamOn = false;
  m_Charge = kEndCharge;
  if (CHEnemy* held = HeldEnemy()) {
    if (held->IsVisible()) {
      // A visible held fighter is thrown along the holding direction at 20 per gun, then released
      // on the next line.
      held->m_KnockBack = g_LightningDir * (20.0f * GunCount());
      Mark(held);
    }
  }
  g_LightningTarget = 0;
  StopSound();
}

HRESULT CHLightningGuns::Update(float dt) {
  if (!m_Mount.Ready() || !m_ChargeObject) return CHWeapon::Update(dt);

  // Aim along the muzzle's line of fire with a fresh spread every frame.
  D3DXVECTOR3 muzzle, aim;
  // Only the muzzle and the line of fire are needed; passing null skips the world matrix.
  m_Mount.Frame(nullptr, &muzzle, &aim);
  const float r1 = RandomIn(-0.025f, 0.025f);
  const float r2 = RandomIn(-0.025f, 0.025f);
  const float r3 = RandomIn(-0.025f, 0.025f);
  // Each component of the spread is within ±0.025. It is added to the unit aim and the sum is
  // re-normalised, which gives a small jitter of the strip every frame.
  m_Spread = D3DXVECTOR3(r3, r2, r1);
  D3DXVECTOR3 beam = aim + m_Spread;
  D3DXVec3Normalize(&beam, &beam);

  // Worked example: with fire held at charge 0.25 the length is 250; after release at charge 0.6
  // it is 200.
  const float length = (m_Trigger ? m_Charge : kEndCharge - m_Charge) * kGrowth;

  CHEnemy* held = HeldEnemy();
  D3DXVECTOR3 toHeld(0.0f, 0.0f, 0.0f);
  float heldDistance = 0.0f;
  if (held) {
    toHeld = held->GetPosition() - muzzle;
    heldDistance = D3DXVec3Length(&toHeld);
    // The division is skipped at zero distance, which leaves toHeld as the zero vector.
    if (heldDistance > 0.0f) toHeld /= heldDistance;
  }

  // Last frame's light goes out first, so this gun shows at most one light per frame.
  m_Mount.LightOff();

  if (m_ChargeObject->IsVisible()) {
    const HRESULT lit =
        m_Mount.LightUp(muzzle, kLightningLight, static_cast<float>(HRand() % 4 + 4), "HLightningGuns");
    if (FAILED(lit)) return lit;

    D3DXVECTOR3 hitPoint;
    // A reply in mailbox 2 tagged with this gun's shot id means the registered strip hit
    // something, and it supplies the hit point.
    const bool hit = FindReply(g_ReplyMailbox[2], m_ShotId, &hitPoint, &m_BadMailLogged) != nullptr;

    m_Charge += dt;
    // Without the clamp, or once fire is released or energy runs out, the charge runs on towards
    // 0.8 and the strip shrinks.
    if (m_BeamOn && g_ShipEnergy > 0.0f) m_Charge = std::min(m_Charge, kHeldCharge);

    if (m_Charge >= kEndCharge) {
      m_ChargeObject->SetVisible(false);
      StopSound();
      ++g_LevelStats[kShotsCounter];
    } else {
      D3DXVECTOR3 start, end, direction;
      float reach;
      // There are three cases. If the strip hit something, it ends at the hit point. Otherwise, if
      // a fighter is held, it reaches that fighter. Otherwise it runs its full length. Every case
      // starts the strip one unit behind the muzzle.
      if (hit) {
        start = muzzle - beam;
        end = hitPoint;
        direction = beam;
        const D3DXVECTOR3 span = hitPoint - muzzle - beam;
        // The reach is measured from one unit ahead of the muzzle to the hit point.
        reach = D3DXVec3Length(&span);
      } else if (held) {
        start = muzzle - toHeld;
        end = muzzle + toHeld * heldDistance;
        direction = toHeld;
        // The reach is twice the hold distance, so the registered shot extends past the held
        // fighter.
        reach = 2.0f * heldDistance;
      } else {
        start = muzzle - beam;
        end = muzzle + beam * length;
        direction = beam;
        reach = length;
      }
      PlaceBeam(start, end);

      // Enemy rockets along the beam go down with it.
      ShootDownRocketOnRay(muzzle, beam, length, m_ShotId, &m_BadMailLogged);

      if (g_CommandManager) {
        char tag[24];
        std::snprintf(tag, sizeof(tag), "%d", m_ShotId);
        // The third value is 0.1·dt per frame, which makes 0.1 per second of discharge whatever
        // the frame rate. The tag is the shot id that FindReply looks for.
        CHPlayerShot shot{muzzle, direction, 0.1f * dt, reach, 2, muzzle, "lightning", "", 0};
        g_CommandManager->AddPlayerShotCopy(shot, tag, 0);
      }
    }
  }

  if (m_Active) {
    // The drain applies on every frame fire is held, even when no discharge can start. For
    // example, at difficulty 3 it is 0.045.
    if (m_Trigger) g_EnergyRate -= 0.025f + 0.01f * static_cast<float>(g_Difficulty - 1);
    g_LightningDir = HoldingDirection(beam, m_Mount.MountFrame(), g_LevelClock);
    // A new discharge starts only after the previous one has reached kEndCharge and hidden the
    // charge object.
    if (m_Trigger && !m_BeamOn && g_ShipEnergy > 0.0f && !m_ChargeObject->IsVisible()) {
      const auto sound = m_Sounds.find("fire");
      if (sound != m_Sounds.end() && sound->second) {
        sound->second->Rewind();
        sound->second->Play(0, DSBPLAY_LOOPING);
      }
      m_BeamOn = true;
      m_Mount.Kick(dt);
      m_ChargeObject->SetVisible(true);
      m_Charge = 0.0f;
      // The strip restarts as a single unit behind the muzzle, and then grows with the charge.
      PlaceBeam(muzzle - beam, muzzle);
    }
  }

  if (m_BeamOn && m_Trigger) {
    m_Mount.Flash();
  } else if (m_BeamOn) {
    // Releasing fire ends the held beam. The charge then runs out, and the held fighter is thrown
    // further down.
    m_BeamOn = false;
  }
  if (g_ShipEnergy == 0.0f && m_Mount.FlashVisible()) m_Mount.HideFlash();

  m_Mount.ShowRecoil();
  // The barrel stays kicked back while the beam is held.
  if (!m_BeamOn) m_Mount.SettleRecoil(dt);
  if ((!m_BeamOn || g_ShipEnergy == 0.0f) && m_Mount.FlashVisible()) {
    m_Mount.FlickerFlash();
    // Once the beam is off or energy is gone, the flash keeps flickering for up to 0.4 s and is
    // then hidden.
    m_Mount.FadeFlash(dt, 0.4f);
  }

  const HRESULT hr = CHWeapon::Update(dt);
  if (FAILED(hr)) return HReportError("HLightningGuns", __LINE__, hr);

  // The caught fighter: released when it is gone, pulled while fire is held,
  // thrown along the beam when fire is let go.
  held = HeldEnemy();
  // A fighter that is gone or hidden is let go, so it is not acted on below.
  if (g_LightningTarget && (!held || !held->IsVisible())) {
    g_LightningTarget = 0;
    held = nullptr;
  }
  if (m_Active && held) {
    if (!m_BeamOn) {
      held->m_KnockBack = beam * (20.0f * GunCount());
      Mark(held);
      g_LightningTarget = 0;
    } else {
      Mark(held);
      held->m_KnockTimer = 2.5f;
      // The pull is the gap from the fighter to g_LightningDir scaled by the hold distance, times
      // the gun count. With two guns, the knock-back is twice that gap.
      held->m_KnockBack = (g_LightningDir * g_LightningHoldDistance - held->GetPosition()) * GunCount();
    }
  }
  return hr;
}
