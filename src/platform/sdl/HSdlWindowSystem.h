// The SDL2 window system: one window, its events turned into the engine's
// messages. SDL's own queue is drained on every PeekMessage; raw events go to
// the registered listeners (the input backend builds its snapshot from them).
#pragma once
#include <memory>

#include "platform/HWindowSystem.h"

class CHSdlWindowSystem : public IWindowSystem {
 public:
  CHSdlWindowSystem();
  ~CHSdlWindowSystem() override;

  HWND CreateMainWindow(const HWindowDesc& desc) override;
  bool PeekMessage(HMSG* out) override;
  void PostMessage(const HMSG& message) override;
  void ShowCursor(bool show) override;
  void* NativeWindow() override;
  void AddEventListener(std::function<void(const void* nativeEvent)> listener) override;

 private:
  struct State;
  std::unique_ptr<State> m_State;
};
