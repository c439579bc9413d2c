/*
 * Runs the laser and plasma bolt guns from one body and a kind table. Init fills a pool of 32
 * hidden bolts, with a direction and a range factor per bolt, all kept at the same index. Each
 * Update first checks the flying bolts for hit replies, range and rockets and moves them, then may
 * fire the first hidden bolt along the muzzle with spread. Recoil, flash, bolt updates and the
 * base update follow.
 */
#include "game/weapons/HBoltGuns.h"

#include <cstdio>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HGameObject.h"
#include "game/shell/HGameState.h"
#include "game/weapons/HShotMail.h"
#include "game/weapons/HWeaponModels.h"
#include "platform/HLog.h"

// Laser: speed 200, range 200, damage 2, period 0.1 s, drain 0.025, counters 0 and 1, crosshair
// "0"; its parts take the muzzle's orientation.
const HBoltKind g_LaserKind = {
    "HLaserGuns", "laz.adf", 200.0f, 200.0f, 2.0f, 3.0f, "laser", true, 0.1f, 0.025f, "laser", 0.05f,
    D3DXCOLOR(245.0f / 255.0f, 129.0f / 255.0f, 2.0f / 255.0f, 1.0f), 0, 1, 200.0f, "0"};

// Plasma: speed 100, range 200, damage 4, period 0.15 s, drain 0.02, counters 4 and 5, crosshair
// "2"; its parts keep their own orientation.
const HBoltKind g_PlasmaKind = {
    "HPlasmaGuns", "plasma.adf", 100.0f, 200.0f, 4.0f, 3.0f, "plasma", false, 0.15f, 0.02f, "plasma", 0.075f,
    D3DXCOLOR(149.0f / 255.0f, 196.0f / 255.0f, 255.0f / 255.0f, 1.0f), 4, 5, 100.0f, "2"};

CHBoltGuns::CHBoltGuns(const HBoltKind& kind, CHGameObject* ship, const std::string& mountName, bool hasGunNode,
                       const D3DXVECTOR3& muzzleOffset, int32_t shotIdBase, float maximumRecoil,
                       CHWeaponModels* models)
    : m_Kind(kind),
      m_Models(models),
      m_Mount(ship, mountName, hasGunNode, muzzleOffset, maximumRecoil),
      m_ShotIdBase(shotIdBase) {}

CHBoltGuns::~CHBoltGuns() {
  for (CHGameObject* bolt : m_Bolts) delete bolt;
}

HRESULT CHBoltGuns::Init() {
  if (!m_Mount.Find(m_Kind.source)) return E_FAIL;
  HRESULT hr = S_OK;
  // A failed load returns at once; the bolts loaded so far stay in the pool, and the destructor
  // deletes them.
  for (int i = 0; i < HBOLT_POOL; ++i) {
    CHGameObject* bolt = nullptr;
    hr = MakeWeaponModel(m_Models, m_Kind.definition, &bolt);
    if (FAILED(hr) || !bolt) return HReportError(m_Kind.source, __LINE__, FAILED(hr) ? hr : E_FAIL);
    bolt->SetVisible(false);
    // Only the first bolt is tested; the answer holds for the whole pool.
    if (i == 0) m_SkipHidden = SkipsUpdatesWhileHidden(bolt);
    m_Bolts.push_back(bolt);
    m_Directions.emplace_back(0.0f, 0.0f, 0.0f);
    m_RangeFactors.push_back(1.0f);
  }
  return hr;
}

void CHBoltGuns::SetActive(bool active) {
  m_Active = active;
  m_Mount.Show(active);
  g_TargetRange = 200.0f;
  g_TargetDistance = m_Kind.targetDistance;
  if (g_CommandManager) g_CommandManager->Post("game_interface", "change_target", m_Kind.crosshair, 0);
}

int CHBoltGuns::FlyingBolts() const {
  int n = 0;
  for (const CHGameObject* bolt : m_Bolts) n += bolt->IsVisible() ? 1 : 0;
  return n;
}

void CHBoltGuns::UpdateBolts(float dt) {
  for (CHGameObject* bolt : m_Bolts)
    if (bolt->IsVisible() || !m_SkipHidden) bolt->Update(dt);
}

HRESULT CHBoltGuns::Update(float dt) {
  // Off a ready mount the flying bolts are neither moved nor checked, only updated.
  if (!m_Mount.Ready()) {
    UpdateBolts(dt);
    return CHWeapon::Update(dt);
  }

  m_SoundTimer += dt;
  D3DXMATRIX w;
  D3DXVECTOR3 muzzle, forward;
  m_Mount.Frame(&w, &muzzle, &forward);

  // The bolts in flight.
  char tag[24];
  for (size_t i = 0; i < m_Bolts.size(); ++i) {
    CHGameObject* bolt = m_Bolts[i];
    if (!bolt->IsVisible()) continue;
    // A bolt's shot id is the base plus its pool index, and this id matches replies in mailbox 0
    // to the bolt.
    const int32_t id = m_ShotIdBase + static_cast<int32_t>(i);
    const bool hit = FindReply(g_ReplyMailbox[0], id, nullptr, &m_BadMailLogged) != nullptr;
    if (hit) ++g_LevelStats[m_Kind.hitsCounter];
    const D3DXVECTOR3 position = bolt->GetPosition();
    const D3DXVECTOR3 fromMuzzle = position - muzzle;
    // The range test uses the position before this frame's move; every shown shot resets the
    // factor to 1.0, so the laser's limit is 200.
    if (hit || D3DXVec3Length(&fromMuzzle) > m_Kind.range * m_RangeFactors[i]) {
      bolt->SetVisible(false);
      continue;
    }
    // Every rocket within 1.0 of the bolt is posted as shot down; the callback returns true only
    // for such a rocket.
    ForEachEnemyRocket(
        [&](const HEnemyRocket& rocket) {
          const D3DXVECTOR3 gap = rocket.position - position;
          if (D3DXVec3Length(&gap) >= 1.0f) return false;
          PostRocketDown(rocket, "fighter_hit0", id, false);
          return true;
        },
        &m_BadMailLogged);
    const D3DXVECTOR3 moved = position + m_Directions[i] * (m_Kind.speed * dt);
    bolt->SetPosition(moved);
    std::snprintf(tag, sizeof(tag), "%d", id);
    // The shot record carries both the new and the previous position.
    if (g_CommandManager)
      g_CommandManager->AddPlayerShot(moved, m_Directions[i], m_Kind.damage, m_Kind.reach, 0, position,
                                      m_Kind.shotKind, tag, 0);
  }

  // Aim along the muzzle with a little spread.
  D3DXVECTOR3 aim = forward;
  // The spread is drawn every frame, fired or not: each axis gets up to ±0.025 before normalising.
  const float rz = RandomIn(-0.025f, 0.025f);
  const float ry = RandomIn(-0.025f, 0.025f);
  const float rx = RandomIn(-0.025f, 0.025f);
  aim += D3DXVECTOR3(rx, ry, rz);
  D3DXVECTOR3 direction;
  D3DXVec3Normalize(&direction, &aim);

  // A laser at difficulty 2 drains 0.025 + 0.01 = 0.035.
  if (m_Active && m_Trigger) g_EnergyRate -= m_Kind.drain + 0.01f * static_cast<float>(g_Difficulty - 1);
  // A laser fires every 0.1 s, or every 0.3 s at zero energy.
  const float period = m_Kind.period * (g_ShipEnergy == 0.0f ? 3.0f : 1.0f);
  // Released every frame and taken only on a shot, the muzzle light lasts one frame per bolt.
  m_Mount.LightOff();

  if (MayFire(period)) {
    CHGameObject* bolt = nullptr;
    size_t index = 0;
    // When all 32 bolts are flying there is no shot, no stat, no sound and no light.
    for (; index < m_Bolts.size(); ++index)
      if (!m_Bolts[index]->IsVisible()) {
        bolt = m_Bolts[index];
        break;
      }
    if (bolt) {
      ++g_LevelStats[m_Kind.shotsCounter];
      m_Mount.Kick(dt);
      m_Mount.Flash();
      bolt->SetPosition(muzzle);
      bolt->SetVisible(true);
      m_Directions[index] = direction;
      m_RangeFactors[index] = 1.0f;
      if (m_Kind.orientParts) {
        D3DXMATRIX turn = w;
        // The translation is cleared so the parts take only the muzzle's rotation.
        turn._41 = turn._42 = turn._43 = 0.0f;
        bolt->SetPartsLocalMatrix(turn);
      }
      m_SinceShot = 0.0f;
      if (m_SoundTimer >= m_Kind.soundSpacing && g_CommandManager) {
        g_CommandManager->AddSoundEvent(m_Kind.sound, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 1);
        m_SoundTimer = 0.0f;
      }
      const HRESULT hr = m_Mount.LightUp(muzzle, m_Kind.light, 7.0f, m_Kind.source);
      // A light failure returns before recoil, flash fade and bolt updates.
      if (FAILED(hr)) return hr;
    }
  }

  m_Mount.ShowRecoil();
  m_Mount.SettleRecoil(dt);
  m_Mount.FadeFlash(dt, 0.1f);
  // Bolt updates come after firing, so a new bolt gets its update in the frame it is fired.
  UpdateBolts(dt);
  const HRESULT hr = CHWeapon::Update(dt);
  if (FAILED(hr)) return HReportError(m_Kind.source, __LINE__, hr);
  return hr;
}
