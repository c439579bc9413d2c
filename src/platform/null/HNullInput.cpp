/*
 * Stands in for the input devices. Open, Acquire and the Read calls answer from fields a test sets
 * (open result, focus, attached joystick, key, mouse and joystick state) and count calls per
 * device. Scripted lost-input failures are used up one per call before calls succeed again.
 * Keyboard and mouse reads need the backend open and focused; joystick reads also need the
 * joystick found at Open and still attached.
 */
#include <cstring>

#include "platform/HInputDevice.h"

namespace {
int Index(HInputDeviceKind device) { return static_cast<int>(device); }

// Counts down a scripted failure; true while one is pending.
bool TakeScripted(int& count) {
  if (count <= 0) return false;
  --count;
  return true;
}
}  // namespace

HRESULT CHNullInputBackend::Open(HWND, bool findJoystick) {
  ++m_OpenCalls;
  // A failing open result still counts the call and leaves m_Open as it was.
  if (FAILED(m_OpenResult)) return m_OpenResult;
  m_Open = true;
  // The joystick opens only when asked for and attached right now; attaching it later needs
  // another Open.
  m_JoystickOpen = findJoystick && m_JoystickAttached;
  return S_OK;
}

void CHNullInputBackend::Close() {
  // A second Close without an Open in between is not counted.
  if (m_Open) ++m_CloseCalls;
  m_Open = false;
  m_JoystickOpen = false;
}

bool CHNullInputBackend::HasJoystick() { return m_Open && m_JoystickOpen && m_JoystickAttached; }

HRESULT CHNullInputBackend::Acquire(HInputDeviceKind device) {
  ++m_AcquireCalls[Index(device)];
  if (!m_Open) return HINPUT_E_NOTACQUIRED;
  if (device == HInputDeviceKind::Joystick && !HasJoystick()) return HINPUT_E_UNPLUGGED;
  // The scripted loss is taken only after the open and plug checks pass, so calls rejected earlier
  // don't use it up.
  if (TakeScripted(m_LostAcquires[Index(device)])) return HINPUT_E_INPUTLOST;
  return m_Focus ? S_OK : HINPUT_E_OTHERAPPHASPRIO;
}

HRESULT CHNullInputBackend::PollJoystick() {
  ++m_PollCalls;
  return HasJoystick() ? S_OK : HINPUT_E_UNPLUGGED;
}

HRESULT CHNullInputBackend::ReadKeyboard(uint8_t keys[HKEY_COUNT]) {
  ++m_ReadCalls[Index(HInputDeviceKind::Keyboard)];
  if (!m_Open || !m_Focus) return HINPUT_E_NOTACQUIRED;
  if (TakeScripted(m_LostReads[Index(HInputDeviceKind::Keyboard)])) return HINPUT_E_INPUTLOST;
  std::memcpy(keys, m_Keys, HKEY_COUNT);
  return S_OK;
}

HRESULT CHNullInputBackend::ReadMouse(HMouseState* state) {
  ++m_ReadCalls[Index(HInputDeviceKind::Mouse)];
  if (!m_Open || !m_Focus) return HINPUT_E_NOTACQUIRED;
  if (TakeScripted(m_LostReads[Index(HInputDeviceKind::Mouse)])) return HINPUT_E_INPUTLOST;
  *state = m_Mouse;
  // Relative motion and wheel are handed out once; the next read sees zero unless the test sets
  // new values.
  m_Mouse.dx = m_Mouse.dy = m_Mouse.wheel = 0;
  return S_OK;
}

HRESULT CHNullInputBackend::ReadJoystick(HJoystickState* state) {
  ++m_ReadCalls[Index(HInputDeviceKind::Joystick)];
  // Unlike keyboard and mouse, an unplugged joystick is reported before lost focus.
  if (!HasJoystick()) return HINPUT_E_UNPLUGGED;
  if (!m_Focus) return HINPUT_E_NOTACQUIRED;
  if (TakeScripted(m_LostReads[Index(HInputDeviceKind::Joystick)])) return HINPUT_E_INPUTLOST;
  *state = m_Joystick;
  return S_OK;
}

// Replaces every field with a default-constructed backend's, clearing counters, scripted failures
// and state alike.
void CHNullInputBackend::Reset() { *this = CHNullInputBackend(); }
