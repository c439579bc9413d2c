/*
 * Finds a gun's nodes under the ship's hull part "kestravon" (mount, optional gun, muzzle "burn")
 * and serves the weapons from them. The burn node's world matrix gives the muzzle point and
 * forward direction. The gun node carries the recoil, the burn node the flickering muzzle flash,
 * and one point light slot is held per mount. The weapons call Find once, then each frame Frame
 * and LightOff, Kick, Flash and LightUp on a shot, and ShowRecoil, SettleRecoil and FadeFlash.
 */
#include "game/weapons/HGunMount.h"

#include <algorithm>

#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HSceneObject.h"
#include "platform/HLog.h"
#include "platform/HRandom.h"

// HRand() / 32767 is mapped linearly to [a, b], and reaches b only when HRand returns 32767.
float RandomIn(float a, float b) { return static_cast<float>(HRand()) / 32767.0f * (b - a) + a; }

namespace {

// A node's world matrix; the identity without a node.
D3DXMATRIX WorldOf(const CHSceneObject* node) {
  D3DXMATRIX m;
  // Without a node, Frame yields the raw muzzle offset and forward (-1, 0, 0).
  D3DXMatrixIdentity(&m);
  if (node) m = *node->GetMatrix();
  return m;
}

void ShowNode(CHSceneObject* node, bool shown) {
  if (!node) return;
  // The node's own flag is set directly, its children recursively.
  node->m_Visible = shown ? 1 : 0;
  for (CHSceneObject* child : node->m_Children) child->SetVisibleRecursive(shown);
}

}  // namespace

CHGunMount::CHGunMount(CHGameObject* ship, const std::string& mountName, bool hasGunNode,
                       const D3DXVECTOR3& muzzleOffset, float maximumRecoil)
    : m_Ship(ship),
      m_MountName(mountName),
      m_HasGunNode(hasGunNode),
      m_MuzzleOffset(muzzleOffset),
      m_MaximumRecoil(maximumRecoil) {}

bool CHGunMount::Find(const char* source) {
  CHSceneObject* hull = m_Ship ? m_Ship->GetPart("kestravon") : nullptr;
  m_Mount = hull ? hull->FindChild(m_MountName) : nullptr;
  // The mount is hidden until Show is called.
  ShowNode(m_Mount, false);
  if (m_Mount) {
    // With a gun node, the burn sits under the gun, so the recoil also moves the flash.
    if (m_HasGunNode) {
      m_Gun = m_Mount->FindChild(m_MountName + "_gun");
      m_Burn = m_Gun ? m_Gun->FindChild(m_MountName + "_burn") : nullptr;
    } else {
      m_Burn = m_Mount->FindChild(m_MountName + "_burn");
    }
  }
  ShowNode(m_Burn, false);
  // Only a burn node is required; the gun node is optional.
  if (!m_Burn) {
    HLog("%s: the ship model has no mount \"%s\" with its muzzle node; the gun stays silent\n", source,
         m_MountName.c_str());
    return false;
  }
  return true;
}

void CHGunMount::Show(bool shown) {
  ShowNode(m_Mount, shown);
  // Both showing and hiding the mount clear any flash.
  HideFlash();
}

void CHGunMount::Frame(D3DXMATRIX* world, D3DXVECTOR3* muzzle, D3DXVECTOR3* forward) const {
  const D3DXMATRIX w = WorldOf(m_Burn);
  if (world) *world = w;
  if (muzzle) D3DXVec3TransformCoord(muzzle, &m_MuzzleOffset, &w);
  if (forward) {
    // Forward is the burn node's -x axis.
    static const D3DXVECTOR3 kBack(-1.0f, 0.0f, 0.0f);
    D3DXVec3TransformNormal(forward, &kBack, &w);
  }
}

D3DXMATRIX CHGunMount::Rotation() const {
  D3DXMATRIX r = WorldOf(m_Burn);
  r._41 = r._42 = r._43 = 0.0f;
  return r;
}

D3DXMATRIX CHGunMount::MountFrame() const { return WorldOf(m_Mount); }

// Each kick adds 30·dt of the maximum: with maximum 0.5 and dt 0.02 it adds 0.3, capped at 0.5.
void CHGunMount::Kick(float dt) { m_Recoil = std::min(m_MaximumRecoil, m_Recoil + dt * m_MaximumRecoil * 30.0f); }

void CHGunMount::ShowRecoil() {
  if (!m_Gun) return;
  D3DXMATRIX t;
  // The translation is along +x, opposite the forward -x, and it replaces the gun's whole local
  // matrix.
  D3DXMatrixTranslation(&t, m_Recoil, 0.0f, 0.0f);
  m_Gun->SetLocalMatrix(&t);
}

// Recoil loses 10·dt of itself each frame, 20% at dt 0.02, and reaches 0 at once when dt is 0.1 or
// more.
void CHGunMount::SettleRecoil(float dt) { m_Recoil = std::max(0.0f, m_Recoil - dt * m_Recoil * 10.0f); }

void CHGunMount::FlickerFlash() {
  if (!m_Burn) return;
  const float angle = RandomIn(0.0f, 6.2831855f);
  const float s = RandomIn(1.0f, 1.2f);
  const float sx = RandomIn(0.8f, 1.0f);
  D3DXMATRIX to, roll, stretch, back, m;
  // The flash is moved to the muzzle point, rolled about x by a random angle, scaled 0.8 to 1.0
  // along x and 1.0 to 1.2 across, then moved back, so it pivots at the muzzle.
  D3DXMatrixTranslation(&to, -m_MuzzleOffset.x, -m_MuzzleOffset.y, -m_MuzzleOffset.z);
  D3DXMatrixRotationX(&roll, angle);
  D3DXMatrixScaling(&stretch, sx, s, s);
  D3DXMatrixTranslation(&back, m_MuzzleOffset.x, m_MuzzleOffset.y, m_MuzzleOffset.z);
  D3DXMatrixMultiply(&m, &to, &roll);
  D3DXMatrixMultiply(&m, &m, &stretch);
  D3DXMatrixMultiply(&m, &m, &back);
  m_Burn->SetLocalMatrix(&m);
}

void CHGunMount::Flash() {
  if (!m_Burn) return;
  ShowNode(m_Burn, true);
  FlickerFlash();
  m_FlashTimer = 0.0f;
  m_FlashVisible = true;
}

void CHGunMount::HideFlash() {
  ShowNode(m_Burn, false);
  m_FlashVisible = false;
}

// The limit is 0.2 s for the beam and 0.1 s for the bolts.
void CHGunMount::FadeFlash(float dt, float limit) {
  if (!m_FlashVisible) return;
  m_FlashTimer += dt;
  if (m_FlashTimer > limit) HideFlash();
}

void CHGunMount::LightOff() {
  // A slot of -1 means the mount holds no light.
  if (m_LightSlot == -1) return;
  if (g_Graphics) g_Graphics->DisableLight(static_cast<DWORD>(m_LightSlot));
  m_LightSlot = -1;
}

HRESULT CHGunMount::LightUp(const D3DXVECTOR3& at, const D3DXCOLOR& colour, float range, const char* source) {
  if (!g_Graphics) return S_OK;
  // Slots 1 to 7 are searched for the first free one; when all are busy, no light is set and S_OK
  // is returned.
  for (DWORD i = 1; i <= 7; ++i) {
    if (g_Graphics->IsLightEnabled(i)) continue;
    const HRESULT hr = g_Graphics->SetPointLight(i, &at, &colour, range, 1.0f);
    if (FAILED(hr)) return HReportError(source, __LINE__, hr);
    m_LightSlot = static_cast<int32_t>(i);
    return hr;
  }
  return S_OK;
}
