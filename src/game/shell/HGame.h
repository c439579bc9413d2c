// The game application: the frame of the game on top of the framework.
#pragma once
#include <string>

#include "Halvo/core/HApplication.h"

class CHGame : public CHApplication {
 public:
  CHGame();
  ~CHGame() override;

  HRESULT Init(HINSTANCE instance, const std::string& title) override;
  HRESULT Frame() override;
  void Close() override;

  // Updates every live object in list order; stops at the first failure.
  HRESULT UpdateLoopEntities(float dt);
  // The live objects, first to last.
  std::vector<CHObject*>& LoopEntities() { return m_Objects; }
};
