/*
 * Runs the beam laser. Init finds the mount nodes and loads one hidden beam model. Each Update
 * reads the muzzle frame; while the beam is visible, it lights the muzzle, looks for a hit reply,
 * ages the beam, places its sprite, shoots down rockets on its line and posts a player shot. Once
 * the beam is hidden and MayFire allows, a new beam starts with a fresh random aim offset. Recoil,
 * flash fade and the base update close every frame on which the mount is ready.
 */
#include "game/weapons/HBeamGuns.h"

#include <cstdio>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HAutoSprite.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HTransform.h"
#include "game/shell/HGameState.h"
#include "game/weapons/HShotMail.h"
#include "game/weapons/HWeaponModels.h"
#include "platform/HLog.h"

namespace {

// Also the starting age, so a fresh gun has no running beam.
constexpr float kBeamLife = 0.2f;
constexpr float kBeamLength = 200.0f;
const D3DXCOLOR kBeamLight(245.0f / 255.0f, 129.0f / 255.0f, 2.0f / 255.0f, 1.0f);

}  // namespace

CHBeamGuns::CHBeamGuns(CHGameObject* ship, const std::string& mountName, bool hasGunNode,
                       const D3DXVECTOR3& muzzleOffset, int32_t shotId, float maximumRecoil, CHWeaponModels* models)
    : m_Models(models), m_Mount(ship, mountName, hasGunNode, muzzleOffset, maximumRecoil), m_ShotId(shotId) {}

HRESULT CHBeamGuns::Init() {
  // Without the mount m_Beam stays null, and Update runs only the base update.
  if (!m_Mount.Find("HBeamGuns")) return E_FAIL;
  CHGameObject* beam = nullptr;
  const HRESULT hr = MakeWeaponModel(m_Models, "laz3.adf", &beam);
  if (FAILED(hr) || !beam) return HReportError("HBeamGuns", __LINE__, FAILED(hr) ? hr : E_FAIL);
  beam->SetVisible(false);
  m_Owned.push_back(beam);
  m_Beam = beam;
  m_Age = kBeamLife;
  m_Sprite = dynamic_cast<CHAutoSprite*>(beam->GetPart("autosprite0"));
  // Without the sprite the beam still hits, drains energy and posts shots; PlaceBeam just draws
  // nothing.
  if (!m_Sprite) HLog("HBeamGuns: laz3.adf has no beam strip \"autosprite0\"; the beam is not drawn\n");
  return hr;
}

bool CHBeamGuns::BeamRunning() const { return m_Beam && m_Beam->IsVisible(); }

// The width rises 80 per second to 2.0 at 0.025 s, holds until 0.15 s, then falls 40 per second to
// 0 at 0.2 s. It is continuous at both joins: 0.025·80 = 2 and 0.05·40 = 2.
float CHBeamGuns::WidthAt(float age) {
  if (age < 0.025f) return 80.0f * age;
  if (age < 0.15f) return 2.0f;
  return (kBeamLife - age) * 40.0f;
}

void CHBeamGuns::PlaceBeam(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float width) {
  if (!m_Sprite) return;
  m_Sprite->m_HalfWidth = width;
  // The strip's own placement fits its volume and bounds to the two points
  // and refreshes the beam object's bounds.
  m_Sprite->SetPoints(&start, &end);
}

void CHBeamGuns::SetActive(bool active) {
  m_Active = active;
  m_Mount.Show(active);
  // The target globals are set on both activation and deactivation.
  g_TargetDistance = 1000.0f;
  g_TargetRange = 200.0f;
  if (g_CommandManager) g_CommandManager->Post("game_interface", "change_target", "1", 0);
}

HRESULT CHBeamGuns::Update(float dt) {
  if (!m_Mount.Ready() || !m_Beam) return CHWeapon::Update(dt);

  m_SoundTimer += dt;
  D3DXVECTOR3 muzzle, forward;
  m_Mount.Frame(nullptr, &muzzle, &forward);
  // The muzzle light is released every frame and taken again only while the beam shows.
  m_Mount.LightOff();

  if (m_Beam->IsVisible()) {
    const HRESULT lit = m_Mount.LightUp(muzzle, kBeamLight, 7.0f, "HBeamGuns");
    if (FAILED(lit)) return lit;
    // The aim offset drawn at firing stays fixed for the whole beam.
    D3DXVECTOR3 beam = forward + m_AimOffset;
    D3DXVec3Normalize(&beam, &beam);

    D3DXVECTOR3 hitPoint;
    // Beam hit replies come from mailbox 2; a hit ends the beam at the reported point.
    const bool hit = FindReply(g_ReplyMailbox[2], m_ShotId, &hitPoint, &m_BadMailLogged) != nullptr;
    if (hit) ++g_LevelStats[3];

    // A beam that reaches its life this frame is hidden and neither placed nor posted.
    m_Age += dt;
    if (m_Age >= kBeamLife) {
      m_Beam->SetVisible(false);
    } else {
      // beam is a unit vector, so the strip starts one unit behind the muzzle.
      const D3DXVECTOR3 start = muzzle - beam;
      D3DXVECTOR3 end = muzzle + beam * kBeamLength;
      float reach = kBeamLength;
      if (hit) {
        end = hitPoint;
        // Reach is measured from one unit ahead of the muzzle to the hit.
        const D3DXVECTOR3 span = hitPoint - (muzzle + beam);
        reach = D3DXVec3Length(&span);
      }
      PlaceBeam(start, end, WidthAt(m_Age));

      // Enemy rockets on the beam's line go down with it.
      ShootDownRocketOnRay(muzzle, beam, kBeamLength, m_ShotId, &m_BadMailLogged);

      if (g_CommandManager) {
        char tag[24];
        std::snprintf(tag, sizeof(tag), "%d", m_ShotId);
        // Damage is 80 per second of beam, about 16 over a full 0.2 s.
        CHPlayerShot shot{muzzle, beam, dt * 80.0f, reach, 2, muzzle, "laser", "", 0};
        g_CommandManager->AddPlayerShotCopy(shot, tag, 0);
      }
    }
  }

  // The drain is 0.05 at difficulty 1 and 0.07 at difficulty 3.
  if (m_Active && m_Trigger) g_EnergyRate -= 0.05f + 0.01f * static_cast<float>(g_Difficulty - 1);
  const float period = g_ShipEnergy == 0.0f ? 0.9f : 0.3f;

  // A new beam starts only after the previous one has been hidden.
  if (MayFire(period) && !m_Beam->IsVisible()) {
    ++g_LevelStats[2];
    const float oz = RandomIn(-0.025f, 0.025f);
    const float oy = RandomIn(-0.025f, 0.025f);
    const float ox = RandomIn(-0.025f, 0.025f);
    m_AimOffset = D3DXVECTOR3(ox, oy, oz);
    D3DXVECTOR3 beam = forward + m_AimOffset;
    D3DXVec3Normalize(&beam, &beam);
    m_Mount.Kick(dt);
    m_Mount.Flash();
    m_Beam->SetVisible(true);
    m_Age = 0.0f;
    // A new beam is laid at full length with width 0, since WidthAt(0) is 0.
    PlaceBeam(muzzle - beam, muzzle + beam * kBeamLength, WidthAt(0.0f));
    m_SinceShot = 0.0f;
    // The shot sound plays at most once per 0.05 s.
    if (m_SoundTimer >= 0.05f && g_CommandManager) {
      g_CommandManager->AddSoundEvent("beam_laser", D3DXVECTOR3(0.0f, 0.0f, 0.0f), 1);
      m_SoundTimer = 0.0f;
    }
  }

  m_Mount.ShowRecoil();
  m_Mount.SettleRecoil(dt);
  m_Mount.FadeFlash(dt, 0.2f);
  const HRESULT hr = CHWeapon::Update(dt);
  if (FAILED(hr)) return HReportError("HBeamGuns", __LINE__, hr);
  return hr;
}
