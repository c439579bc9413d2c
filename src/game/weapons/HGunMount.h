// What every gun of the ship has on its mount, written once for all of them:
// the mount node with its optional barrel ("<mount>_gun") and its muzzle
// flash ("<mount>_burn", whose world matrix is the muzzle frame), the barrel's
// recoil, the flickering flash and the muzzle's point light.
#pragma once
#include <cstdint>
#include <string>

#include "platform/HMath.h"
#include "platform/HResult.h"

class CHGameObject;
class CHSceneObject;

// r(a, b): a draw of the runtime generator spread over a..b.
float RandomIn(float a, float b);

class CHGunMount {
 public:
  CHGunMount(CHGameObject* ship, const std::string& mountName, bool hasGunNode, const D3DXVECTOR3& muzzleOffset,
             float maximumRecoil);

  // Finds the mount, barrel and flash nodes under the ship's part
  // "kestravon" and hides mount and flash. False, with one log line naming
  // `source`, when the mount or its flash node is missing: the gun cannot aim.
  bool Find(const char* source);
  bool Ready() const { return m_Burn != nullptr; }

  // Shows or hides the mount with its children; the flash goes out.
  void Show(bool shown);

  // The muzzle frame: the flash node's world matrix, the muzzle point in it
  // and the muzzle's forward axis (-x) carried by the matrix's rotation and
  // scale only, so that shots leave along the gun's line of fire.
  void Frame(D3DXMATRIX* world, D3DXVECTOR3* muzzle, D3DXVECTOR3* forward) const;
  // The flash node's world matrix with its translation removed.
  D3DXMATRIX Rotation() const;
  // The mount node's world matrix: the gun's frame without the flash's
  // random roll about the barrel, steady from frame to frame.
  D3DXMATRIX MountFrame() const;

  // Raises the recoil by one shot's kick.
  void Kick(float dt);
  // Shows the barrel at the current recoil (when there is a barrel).
  void ShowRecoil();
  // Lets the recoil settle by the factor (1 - 10 dt).
  void SettleRecoil(float dt);

  // Shows the flash with a fresh random roll and stretch; restarts its timer.
  void Flash();
  // A fresh random roll and stretch of the flash, the flash left as it is.
  void FlickerFlash();
  void HideFlash();
  // Ages a shown flash and hides it once its timer exceeds `limit` seconds.
  void FadeFlash(float dt, float limit);
  bool FlashVisible() const { return m_FlashVisible; }

  // Switches off the light lit in the previous frame.
  void LightOff();
  // Lights the first of the lights 1..7 that is off at the point; with all
  // seven in use nothing is lit. The renderer's failure is returned.
  HRESULT LightUp(const D3DXVECTOR3& at, const D3DXCOLOR& colour, float range, const char* source);
  int32_t LightSlot() const { return m_LightSlot; }

  const std::string& Name() const { return m_MountName; }
  const D3DXVECTOR3& MuzzleOffset() const { return m_MuzzleOffset; }
  CHSceneObject* MountNode() const { return m_Mount; }
  CHSceneObject* GunNode() const { return m_Gun; }
  CHSceneObject* BurnNode() const { return m_Burn; }
  float Recoil() const { return m_Recoil; }

 private:
  CHGameObject* m_Ship;
  std::string m_MountName;
  bool m_HasGunNode;
  D3DXVECTOR3 m_MuzzleOffset;
  float m_MaximumRecoil;
  CHSceneObject* m_Mount = nullptr;
  CHSceneObject* m_Gun = nullptr;
  CHSceneObject* m_Burn = nullptr;
  float m_Recoil = 0.0f;
  float m_FlashTimer = 0.0f;
  bool m_FlashVisible = false;
  int32_t m_LightSlot = -1;
};
