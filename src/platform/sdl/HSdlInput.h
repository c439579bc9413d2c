// The SDL2 input backend: keyboard, mouse and the first joystick, built into
// one snapshot per frame from the raw events that the SDL window system hands
// to its listeners.
#pragma once
#include <memory>

#include "platform/HInputDevice.h"

// The engine key code (0 when none) of an SDL scan code. Scan codes name
// physical key positions, so a binding stays on the same key whatever the
// keyboard layout.
uint8_t SdlScancodeToKeyCode(int scancode);
// An SDL joystick axis value (-32768..32767) scaled to -1000..1000.
int32_t SdlAxisToRange(int value);

class CHSdlInputBackend : public IInputBackend {
 public:
  CHSdlInputBackend();
  ~CHSdlInputBackend() override;

  HRESULT Open(HWND window, bool findJoystick) override;
  void Close() override;
  bool HasJoystick() override;
  HRESULT Acquire(HInputDeviceKind device) override;
  HRESULT PollJoystick() override;
  HRESULT ReadKeyboard(uint8_t keys[HKEY_COUNT]) override;
  HRESULT ReadMouse(HMouseState* state) override;
  HRESULT ReadJoystick(HJoystickState* state) override;

  // The event handler; the window system's listener forwards every raw
  // event here (public so that a test can feed events directly).
  void HandleEvent(const void* sdlEvent);

 private:
  struct State;
  std::shared_ptr<State> m_State;
  bool m_Listening = false;

  static void HandleEventOn(State& state, const void* sdlEvent);
};
