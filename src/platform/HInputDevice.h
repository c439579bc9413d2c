// The input devices as the engine reads them: the keyboard, the mouse and the
// first joystick, each read once per frame as a snapshot.
//
// Keyboard snapshots are indexed by the engine's key codes (the classic
// scan-code numbering of a standard keyboard, 0x01 Esc .. 0xD3 Del; code 0 is
// never sent by any key). A byte with bit 7 set means the key is down.
//
// A device must be acquired before it can be read, and only the window that
// has the input focus can acquire. When the focus goes away every device is
// unacquired and its next read reports HINPUT_E_INPUTLOST; the reader then
// acquires it again. A failed read leaves the caller's buffer as it was.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/HResult.h"
#include "platform/HWindowSystem.h"

// The device lost its acquisition (the focus went away): acquire again.
constexpr HRESULT HINPUT_E_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
// The device is not acquired.
constexpr HRESULT HINPUT_E_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
// The window does not have the input focus, so the device can't be acquired.
constexpr HRESULT HINPUT_E_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005u);
// The device is gone (a joystick was unplugged) or there is none.
constexpr HRESULT HINPUT_E_UNPLUGGED = static_cast<HRESULT>(0x80040209u);

enum class HInputDeviceKind : int { Keyboard = 0, Mouse = 1, Joystick = 2 };
constexpr int HINPUT_DEVICE_COUNT = 3;

constexpr int HKEY_COUNT = 256;
constexpr int HMOUSE_BUTTON_COUNT = 4;
constexpr int HJOYSTICK_BUTTON_COUNT = 32;
// Joystick axes are scaled to -HJOYSTICK_AXIS_RANGE .. HJOYSTICK_AXIS_RANGE.
constexpr int32_t HJOYSTICK_AXIS_RANGE = 1000;
// One notch of the mouse wheel.
constexpr int32_t HWHEEL_DELTA = 120;

// The mouse since the previous read: relative motion in pixels (mickeys),
// wheel in steps of HWHEEL_DELTA per notch (positive: turned away from the
// player), buttons 0 left, 1 right, 2 middle, 3 the first side button
// (bit 7 set = down).
struct HMouseState {
  int32_t dx = 0;
  int32_t dy = 0;
  int32_t wheel = 0;
  uint8_t buttons[HMOUSE_BUTTON_COUNT] = {};
};

// The first joystick: axes within -1000..1000 (x right, y down), buttons
// with bit 7 set while down.
struct HJoystickState {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
  int32_t rx = 0;
  int32_t ry = 0;
  int32_t rz = 0;
  uint8_t buttons[HJOYSTICK_BUTTON_COUNT] = {};
};

class IInputBackend {
 public:
  virtual ~IInputBackend() = default;
  // Sets up keyboard and mouse for the window; with findJoystick also looks
  // for the first joystick (finding none is no error). Negative when the
  // keyboard or the mouse can't be set up.
  virtual HRESULT Open(HWND window, bool findJoystick) = 0;
  // Unacquires and releases every device. Safe to call when not open.
  virtual void Close() = 0;
  // True while a joystick is open (false after it was unplugged).
  virtual bool HasJoystick() = 0;
  // S_OK, or HINPUT_E_OTHERAPPHASPRIO without the focus, or
  // HINPUT_E_UNPLUGGED for a joystick that isn't there. A joystick may also
  // answer HINPUT_E_INPUTLOST; acquiring again is then worth a try.
  virtual HRESULT Acquire(HInputDeviceKind device) = 0;
  // Brings the joystick's state up to date before it is read.
  virtual HRESULT PollJoystick() = 0;
  // The reads fill the caller's buffer only on success.
  virtual HRESULT ReadKeyboard(uint8_t keys[HKEY_COUNT]) = 0;
  // Motion and wheel are what accumulated since the previous successful read.
  virtual HRESULT ReadMouse(HMouseState* state) = 0;
  virtual HRESULT ReadJoystick(HJoystickState* state) = 0;
};

// The input backend in use. The entry point installs the real one; tests use
// the null one (the default).
IInputBackend& InputBackend();
void SetInputBackend(IInputBackend* backend);

// The null backend: devices whose snapshots a test scripts by hand. Reads
// copy the public fields; a mouse read consumes the motion and the wheel.
class CHNullInputBackend : public IInputBackend {
 public:
  HRESULT Open(HWND window, bool findJoystick) override;
  void Close() override;
  bool HasJoystick() override;
  HRESULT Acquire(HInputDeviceKind device) override;
  HRESULT PollJoystick() override;
  HRESULT ReadKeyboard(uint8_t keys[HKEY_COUNT]) override;
  HRESULT ReadMouse(HMouseState* state) override;
  HRESULT ReadJoystick(HJoystickState* state) override;

  // Presses or releases a key of the scripted keyboard.
  void SetKey(int code, bool down) { m_Keys[code & 0xFF] = down ? 0x80 : 0; }
  // Puts every scripted field and counter back to its start value.
  void Reset();

  // Scripted state.
  uint8_t m_Keys[HKEY_COUNT] = {};
  HMouseState m_Mouse;
  HJoystickState m_Joystick;
  bool m_JoystickAttached = false;  // a joystick is plugged in
  bool m_Focus = true;              // the window has the input focus
  HRESULT m_OpenResult = S_OK;

  // Failures to script, per device (index by HInputDeviceKind): the next n
  // reads report HINPUT_E_INPUTLOST, the next n acquisitions report it.
  int m_LostReads[HINPUT_DEVICE_COUNT] = {};
  int m_LostAcquires[HINPUT_DEVICE_COUNT] = {};

  // What happened.
  bool m_Open = false;
  bool m_JoystickOpen = false;
  int m_OpenCalls = 0;
  int m_CloseCalls = 0;
  int m_AcquireCalls[HINPUT_DEVICE_COUNT] = {};
  int m_ReadCalls[HINPUT_DEVICE_COUNT] = {};
  int m_PollCalls = 0;
};
