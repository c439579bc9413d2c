// The visual-effect manager: twenty pooled effects of each of the thirteen
// kinds, made at level build. Once per frame it starts an effect for every
// request in the mailbox "set_vfx" (command: the kind's name, exact and
// case-sensitive; argument "x,y,z,dx,dy,dz", further fields ignored), then
// updates every effect.
#pragma once
#include <string>
#include <vector>

#include "Halvo/core/HObject.h"
#include "game/effects/HVFX.h"

class CHVFXManager : public CHObject {
 public:
  static constexpr int kPoolSize = 20;

  CHVFXManager();
  ~CHVFXManager() override;
  CHVFXManager(const CHVFXManager&) = delete;
  CHVFXManager& operator=(const CHVFXManager&) = delete;

  // Fills the pools; a second call replaces the first set.
  HRESULT Init() override;
  HRESULT Update(float dt) override;
  // Carries out one request: starts the first idle effect of the kind.
  void StartEffect(const std::string& command, const std::string& argument);
  void UpdatePool(int kind, float dt);

  const std::vector<CHVFX*>& Pool(int kind) const;

 private:
  // Deletes every pooled effect.
  void Clear();

  std::vector<CHVFX*> m_Pools[HVFX_KINDS];
};
