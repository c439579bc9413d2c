// The application framework: the main window, the frame timer and the
// message pump, and the fixed order in which the engine's devices start.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Halvo/input/HInput.h"
#include "platform/HResult.h"
#include "platform/HWindowSystem.h"

class CHObject;

// Length of the last frame in seconds; 0 at start and on every activation.
extern float g_FrameDelta;
// Sum of all frame lengths since start.
extern float g_RunningTime;
// 1 while the main window is active, 0 while inactive or minimised.
extern uint8_t g_AppActive;
// 1 while playing, 0 while paused; written by the game, scales the time the
// live objects get and the ageing of the lights.
extern float g_GameSpeed;

class CHApplication {
 public:
  CHApplication();
  virtual ~CHApplication();

  // Settings, window, renderer, input, action map, audio and timer, in this
  // order; 0x80004005 at the first step that fails.
  virtual HRESULT Init(HINSTANCE instance, const std::string& title);
  // The framework's step of a frame: the frame time, then one message.
  // Negative when the main loop must end.
  virtual HRESULT Frame();
  // Empty in the framework; the game closes its objects here.
  virtual void Close();

  HRESULT PumpMessages();
  HRESULT CreateMainWindow(HINSTANCE instance, const std::string& title);

  HWND Window() const { return m_Window; }
  CHInput& Input() { return m_Input; }

 protected:
  HMSG m_Message;
  int64_t m_CounterFrequency = 0;
  int64_t m_LastTimeStamp = 0;
  bool m_HasCounter = false;
  std::vector<CHObject*> m_Objects;
  HWND m_Window = nullptr;
  CHInput m_Input;
};

// The main window's message handler.
intptr_t WindowProc(HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam);
