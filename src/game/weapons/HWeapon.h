// The gun base of the player's ship: the fire trigger, the shot clock, the
// selected flag, the rate factor and the objects a gun owns (its bolts, its
// beam model). Every gun does its own work first and calls the base update as
// its very last step, so a "fire" read in frame k fires at the earliest in
// frame k + 1. Fire is automatic: the trigger stays on from the key press to
// the key release.
#pragma once
#include <vector>

#include "Halvo/core/HObject.h"

class CHWeapon : public CHObject {
 public:
  CHWeapon();
  // Deletes every owned object.
  ~CHWeapon() override;
  CHWeapon(const CHWeapon&) = delete;
  CHWeapon& operator=(const CHWeapon&) = delete;

  // Advances the shot clock, turns this frame's "fire" keys into the trigger
  // and updates the owned objects; the first failing object ends the update.
  HRESULT Update(float dt) override;
  // Switches the gun's weapon group on or off; the guns also show or hide
  // their mount and report the switch.
  virtual void SetActive(bool active) { m_Active = active; }

  bool IsActive() const { return m_Active; }
  bool Trigger() const { return m_Trigger; }
  float SinceShot() const { return m_SinceShot; }
  float RateFactor() const { return m_RateFactor; }
  void SetRateFactor(float factor) { m_RateFactor = factor; }

 protected:
  // Whether a gun with this fire period may fire now: active, trigger held
  // and period / rate factor strictly less than the time since the last shot.
  bool MayFire(float period) const { return m_Active && m_Trigger && period / m_RateFactor < m_SinceShot; }

  std::vector<CHObject*> m_Owned;
  bool m_Trigger = false;
  float m_SinceShot = 0.0f;
  bool m_Active = false;
  float m_RateFactor = 1.0f;
};
