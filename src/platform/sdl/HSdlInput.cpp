/*
 * Turns raw SDL events into snapshots of the keyboard, the mouse and one joystick, taken on each
 * read. Open registers a listener with the window system, and that listener feeds every event
 * through HandleEventOn into a shared State. Key and button flags, mouse motion and wheel notches
 * build up there until the matching Read call reports them and resets them. Keyboard focus
 * controls relative mouse mode and acquisition: losing it drops every acquired device, so Acquire
 * has to succeed again before reads work. Close returns State to its defaults.
 */
#include "platform/sdl/HSdlInput.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/HLog.h"
#include "platform/HWindowSystem.h"

// Any non-zero result is used directly as an index into the key arrays in HandleEventOn.
uint8_t SdlScancodeToKeyCode(int scancode) {
  // Letters, digits and the main block follow the USB usage order of SDL's
  // scan codes; the table gives each its classic scan-code number.
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_1: return 0x02;
    case SDL_SCANCODE_2: return 0x03;
    case SDL_SCANCODE_3: return 0x04;
    case SDL_SCANCODE_4: return 0x05;
    case SDL_SCANCODE_5: return 0x06;
    case SDL_SCANCODE_6: return 0x07;
    case SDL_SCANCODE_7: return 0x08;
    case SDL_SCANCODE_8: return 0x09;
    case SDL_SCANCODE_9: return 0x0A;
    case SDL_SCANCODE_0: return 0x0B;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_Q: return 0x10;
    case SDL_SCANCODE_W: return 0x11;
    case SDL_SCANCODE_E: return 0x12;
    case SDL_SCANCODE_R: return 0x13;
    case SDL_SCANCODE_T: return 0x14;
    case SDL_SCANCODE_Y: return 0x15;
    case SDL_SCANCODE_U: return 0x16;
    case SDL_SCANCODE_I: return 0x17;
    case SDL_SCANCODE_O: return 0x18;
    case SDL_SCANCODE_P: return 0x19;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_RETURN: return 0x1C;
    case SDL_SCANCODE_LCTRL: return 0x1D;
    case SDL_SCANCODE_A: return 0x1E;
    case SDL_SCANCODE_S: return 0x1F;
    case SDL_SCANCODE_D: return 0x20;
    case SDL_SCANCODE_F: return 0x21;
    case SDL_SCANCODE_G: return 0x22;
    case SDL_SCANCODE_H: return 0x23;
    case SDL_SCANCODE_J: return 0x24;
    case SDL_SCANCODE_K: return 0x25;
    case SDL_SCANCODE_L: return 0x26;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_BACKSLASH: return 0x2B;
    case SDL_SCANCODE_NONUSHASH: return 0x2B;  // the same key position on ISO boards
    case SDL_SCANCODE_Z: return 0x2C;
    case SDL_SCANCODE_X: return 0x2D;
    case SDL_SCANCODE_C: return 0x2E;
    case SDL_SCANCODE_V: return 0x2F;
    case SDL_SCANCODE_B: return 0x30;
    case SDL_SCANCODE_N: return 0x31;
    case SDL_SCANCODE_M: return 0x32;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_LALT: return 0x38;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_CAPSLOCK: return 0x3A;
    case SDL_SCANCODE_F1: return 0x3B;
    case SDL_SCANCODE_F2: return 0x3C;
    case SDL_SCANCODE_F3: return 0x3D;
    case SDL_SCANCODE_F4: return 0x3E;
    case SDL_SCANCODE_F5: return 0x3F;
    case SDL_SCANCODE_F6: return 0x40;
    case SDL_SCANCODE_F7: return 0x41;
    case SDL_SCANCODE_F8: return 0x42;
    case SDL_SCANCODE_F9: return 0x43;
    case SDL_SCANCODE_F10: return 0x44;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x45;
    case SDL_SCANCODE_SCROLLLOCK: return 0x46;
    case SDL_SCANCODE_KP_7: return 0x47;
    case SDL_SCANCODE_KP_8: return 0x48;
    case SDL_SCANCODE_KP_9: return 0x49;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_KP_4: return 0x4B;
    case SDL_SCANCODE_KP_5: return 0x4C;
    case SDL_SCANCODE_KP_6: return 0x4D;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_KP_1: return 0x4F;
    case SDL_SCANCODE_KP_2: return 0x50;
    case SDL_SCANCODE_KP_3: return 0x51;
    case SDL_SCANCODE_KP_0: return 0x52;
    case SDL_SCANCODE_KP_PERIOD: return 0x53;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
    case SDL_SCANCODE_F11: return 0x57;
    case SDL_SCANCODE_F12: return 0x58;
    case SDL_SCANCODE_F13: return 0x64;
    case SDL_SCANCODE_F14: return 0x65;
    case SDL_SCANCODE_F15: return 0x66;
    case SDL_SCANCODE_INTERNATIONAL2: return 0x70;  // Kana
    case SDL_SCANCODE_INTERNATIONAL1: return 0x73;  // Ro
    case SDL_SCANCODE_INTERNATIONAL4: return 0x79;  // Convert
    case SDL_SCANCODE_INTERNATIONAL5: return 0x7B;  // NoConvert
    case SDL_SCANCODE_INTERNATIONAL3: return 0x7D;  // Yen
    case SDL_SCANCODE_KP_EQUALS: return 0x8D;
    case SDL_SCANCODE_KP_ENTER: return 0x9C;
    case SDL_SCANCODE_RCTRL: return 0x9D;
    case SDL_SCANCODE_KP_COMMA: return 0xB3;
    case SDL_SCANCODE_KP_DIVIDE: return 0xB5;
    case SDL_SCANCODE_PRINTSCREEN: return 0xB7;
    case SDL_SCANCODE_RALT: return 0xB8;
    case SDL_SCANCODE_PAUSE: return 0xC5;
    case SDL_SCANCODE_HOME: return 0xC7;
    case SDL_SCANCODE_UP: return 0xC8;
    case SDL_SCANCODE_PAGEUP: return 0xC9;
    case SDL_SCANCODE_LEFT: return 0xCB;
    case SDL_SCANCODE_RIGHT: return 0xCD;
    case SDL_SCANCODE_END: return 0xCF;
    case SDL_SCANCODE_DOWN: return 0xD0;
    case SDL_SCANCODE_PAGEDOWN: return 0xD1;
    case SDL_SCANCODE_INSERT: return 0xD2;
    case SDL_SCANCODE_DELETE: return 0xD3;
    case SDL_SCANCODE_LGUI: return 0xDB;
    case SDL_SCANCODE_RGUI: return 0xDC;
    case SDL_SCANCODE_APPLICATION: return 0xDD;
    // Scan codes not listed give 0, which HandleEventOn drops, so those keys never appear in a
    // read.
    default: return 0;
  }
}

// Positive values are divided by 32767 and negative values by 32768, so both ends of SDL's range
// land exactly on the limits. With a range of 1000, 32767 gives 1000, -32768 gives -1000 and 16384
// gives 500.
int32_t SdlAxisToRange(int value) {
  int32_t scaled = value >= 0 ? value * HJOYSTICK_AXIS_RANGE / 32767 : value * HJOYSTICK_AXIS_RANGE / 32768;
  // The clamp bounds inputs outside SDL's span: with a range of 1000, 40000 would scale to 1220
  // and is cut to 1000.
  return std::clamp(scaled, -HJOYSTICK_AXIS_RANGE, HJOYSTICK_AXIS_RANGE);
}

namespace {
// The device kind's value indexes the acquired and lost arrays.
int Index(HInputDeviceKind device) { return static_cast<int>(device); }

// Maps four SDL buttons to slots 0 to 3; any other button gives -1, which HandleEventOn ignores.
int MouseButtonIndex(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
  }
}
}  // namespace

// What the event listener gathers between two reads. Shared with the
// listener, which lives as long as the window system.
struct CHSdlInputBackend::State {
  // Set by Open and cleared by Close's reset; HandleEventOn and the reads check it before touching
  // anything.
  bool open = false;
  // Kept so that a joystick plugged in later is opened on SDL_JOYDEVICEADDED.
  bool findJoystick = false;
  // Its ID filters window events, and Open compares it with SDL's keyboard focus.
  SDL_Window* window = nullptr;
  bool focus = false;
  // A device that was acquired when the focus went is marked lost, and only its next read reports
  // that.
  bool acquired[HINPUT_DEVICE_COUNT] = {};
  bool lost[HINPUT_DEVICE_COUNT] = {};

  // Keys and buttons: whether they are down now, and whether they went down
  // since the last read. A press released again before the read is still
  // seen down once, so a quick tap is never missed.
  bool keyDown[HKEY_COUNT] = {};
  bool keyPressed[HKEY_COUNT] = {};
  bool buttonDown[HMOUSE_BUTTON_COUNT] = {};
  bool buttonPressed[HMOUSE_BUTTON_COUNT] = {};
  // Summed between reads; ReadMouse and a loss of focus set them back to zero.
  int32_t dx = 0, dy = 0, wheel = 0;

  SDL_Joystick* joystick = nullptr;
  // Matched against removal events; -1 while no joystick is open.
  SDL_JoystickID joystickId = -1;
  // True only when this backend initialised SDL's joystick subsystem, so Close quits it only in
  // that case.
  bool joystickSubsystem = false;

  // Tries the devices in order and stops at the first that opens; the loop does nothing if a
  // joystick is already open.
  void OpenFirstJoystick() {
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count && !joystick; ++i) {
      joystick = SDL_JoystickOpen(i);
      if (joystick) {
        joystickId = SDL_JoystickInstanceID(joystick);
        HLog("Joystick: %s\n", SDL_JoystickName(joystick) ? SDL_JoystickName(joystick) : "unnamed");
      }
    }
  }

  // Also drops the joystick's acquisition, so a pad plugged in again must be acquired again. Until
  // then ReadJoystick reports it as unplugged.
  void CloseJoystick() {
    if (joystick) SDL_JoystickClose(joystick);
    joystick = nullptr;
    joystickId = -1;
    acquired[Index(HInputDeviceKind::Joystick)] = false;
  }

  // Clears both button arrays as well, so a button held when the focus goes does not stay down.
  void ClearMouse() {
    dx = dy = wheel = 0;
    std::fill(std::begin(buttonDown), std::end(buttonDown), false);
    std::fill(std::begin(buttonPressed), std::end(buttonPressed), false);
  }

  // Does nothing when the focus is unchanged, so repeated focus events neither toggle relative
  // mode nor mark devices lost twice.
  void SetFocus(bool hasFocus) {
    if (hasFocus == focus) return;
    focus = hasFocus;
    if (hasFocus) {
      // The game owns the pointer while it has the focus: relative motion,
      // no cursor, no edge.
      SDL_SetRelativeMouseMode(SDL_TRUE);
    } else {
      SDL_SetRelativeMouseMode(SDL_FALSE);
      // After this, each device's next read returns HINPUT_E_INPUTLOST once, then
      // HINPUT_E_NOTACQUIRED until Acquire succeeds.
      for (int d = 0; d < HINPUT_DEVICE_COUNT; ++d) {
        if (acquired[d]) lost[d] = true;
        acquired[d] = false;
      }
      ClearMouse();
    }
  }
};

// The State is shared so that the listener can hold it weakly.
CHSdlInputBackend::CHSdlInputBackend() : m_State(std::make_shared<State>()) {}

// Releases the joystick and leaves relative mouse mode if the backend is still open.
CHSdlInputBackend::~CHSdlInputBackend() { Close(); }

// The window argument is unused; the SDL window comes from the window system. Calling Close first
// ends any earlier session.
HRESULT CHSdlInputBackend::Open(HWND, bool findJoystick) {
  Close();
  State& s = *m_State;
  s.window = static_cast<SDL_Window*>(WindowSystem().NativeWindow());
  // Fails before a listener is registered, so a later Open can still register one.
  if (!s.window) {
    HLog("Input: no SDL window\n");
    return E_FAIL;
  }
  if (!m_Listening) {
    // One listener per backend for the life of the window system. It holds
    // the state weakly, so it does nothing once the backend is gone.
    std::weak_ptr<State> weak = m_State;
    WindowSystem().AddEventListener([weak](const void* event) {
      if (auto state = weak.lock()) HandleEventOn(*state, event);
    });
    m_Listening = true;
  }
  s.open = true;
  s.findJoystick = findJoystick;
  // Cleared so that SetFocus acts when the window already has the focus and turns relative mode
  // on. Without the focus, the call returns at once.
  s.focus = false;
  s.SetFocus(SDL_GetKeyboardFocus() == s.window);
  // A joystick subsystem that fails to start is only logged; Open still succeeds and HasJoystick
  // stays false.
  if (findJoystick) {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
      s.joystickSubsystem = true;
      s.OpenFirstJoystick();
    } else {
      HLog("Input: no joystick support: %s\n", SDL_GetError());
    }
  }
  return S_OK;
}

void CHSdlInputBackend::Close() {
  State& s = *m_State;
  // Returns at once when not open, so a Close followed by the destructor's Close is harmless.
  if (!s.open) return;
  s.CloseJoystick();
  if (s.joystickSubsystem) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  s.joystickSubsystem = false;
  if (s.focus) SDL_SetRelativeMouseMode(SDL_FALSE);
  // The fresh values are assigned into the existing State rather than replacing it, so the
  // listener's weak pointer keeps reaching the object a later Open uses.
  State fresh;
  s = fresh;
}

bool CHSdlInputBackend::HasJoystick() { return m_State->open && m_State->joystick != nullptr; }

// The checks run in order: not open, then a missing joystick, then no focus. Success clears any
// pending loss, so a stale HINPUT_E_INPUTLOST is not reported after reacquiring.
HRESULT CHSdlInputBackend::Acquire(HInputDeviceKind device) {
  State& s = *m_State;
  if (!s.open) return HINPUT_E_NOTACQUIRED;
  if (device == HInputDeviceKind::Joystick && !s.joystick) return HINPUT_E_UNPLUGGED;
  if (!s.focus) return HINPUT_E_OTHERAPPHASPRIO;
  s.acquired[Index(device)] = true;
  s.lost[Index(device)] = false;
  return S_OK;
}

// Refreshes SDL's joystick state, which ReadJoystick then reads.
HRESULT CHSdlInputBackend::PollJoystick() {
  State& s = *m_State;
  if (!s.open || !s.joystick) return HINPUT_E_UNPLUGGED;
  SDL_JoystickUpdate();
  return S_OK;
}

namespace {
// Checks that a device may be read; S_OK or the read's failure code.
HRESULT ReadCheck(bool* lost, bool acquired) {
  // A loss takes precedence and is reported once. Because SetFocus also cleared acquired, the
  // following read returns HINPUT_E_NOTACQUIRED.
  if (*lost) {
    *lost = false;
    return HINPUT_E_INPUTLOST;
  }
  return acquired ? S_OK : HINPUT_E_NOTACQUIRED;
}
}  // namespace

// Each key reads 0x80 if it is down now or went down since the last read. Pressed flags are
// cleared, so a key pressed and released between two reads gives 0x80 once and 0 on the next read.
HRESULT CHSdlInputBackend::ReadKeyboard(uint8_t keys[HKEY_COUNT]) {
  State& s = *m_State;
  int d = Index(HInputDeviceKind::Keyboard);
  HRESULT hr = ReadCheck(&s.lost[d], s.acquired[d]);
  if (FAILED(hr)) return hr;
  for (int k = 0; k < HKEY_COUNT; ++k) {
    keys[k] = (s.keyDown[k] || s.keyPressed[k]) ? 0x80 : 0;
    s.keyPressed[k] = false;
  }
  return S_OK;
}

// Reports motion and wheel summed since the last read, then zeroes them. Buttons follow the same
// down-or-pressed rule as keys.
HRESULT CHSdlInputBackend::ReadMouse(HMouseState* state) {
  State& s = *m_State;
  int d = Index(HInputDeviceKind::Mouse);
  HRESULT hr = ReadCheck(&s.lost[d], s.acquired[d]);
  if (FAILED(hr)) return hr;
  state->dx = s.dx;
  state->dy = s.dy;
  state->wheel = s.wheel;
  for (int b = 0; b < HMOUSE_BUTTON_COUNT; ++b) {
    state->buttons[b] = (s.buttonDown[b] || s.buttonPressed[b]) ? 0x80 : 0;
    s.buttonPressed[b] = false;
  }
  s.dx = s.dy = s.wheel = 0;
  return S_OK;
}

HRESULT CHSdlInputBackend::ReadJoystick(HJoystickState* state) {
  State& s = *m_State;
  // Checked before ReadCheck, so an unplugged pad reports HINPUT_E_UNPLUGGED even while a loss is
  // pending.
  if (!s.open || !s.joystick) return HINPUT_E_UNPLUGGED;
  int d = Index(HInputDeviceKind::Joystick);
  HRESULT hr = ReadCheck(&s.lost[d], s.acquired[d]);
  if (FAILED(hr)) return hr;
  SDL_Joystick* j = s.joystick;
  int axes = SDL_JoystickNumAxes(j);
  int32_t* fields[] = {&state->x, &state->y, &state->z, &state->rx, &state->ry, &state->rz};
  // The first six SDL axes fill x, y, z, rx, ry and rz in that order; axes the device lacks read
  // 0.
  for (int a = 0; a < 6; ++a) *fields[a] = a < axes ? SdlAxisToRange(SDL_JoystickGetAxis(j, a)) : 0;
  int buttons = SDL_JoystickNumButtons(j);
  for (int b = 0; b < HJOYSTICK_BUTTON_COUNT; ++b)
    state->buttons[b] = (b < buttons && SDL_JoystickGetButton(j, b)) ? 0x80 : 0;
  return S_OK;
}

void CHSdlInputBackend::HandleEvent(const void* sdlEvent) { HandleEventOn(*m_State, sdlEvent); }

// Static and working on a State, so the listener can call it through its weak pointer without the
// backend object.
void CHSdlInputBackend::HandleEventOn(State& s, const void* sdlEvent) {
  if (!s.open || !sdlEvent) return;
  const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
  // Window events are compared with this ID; it is 0 when there is no window.
  Uint32 windowId = s.window ? SDL_GetWindowID(s.window) : 0;
  switch (e.type) {
    case SDL_WINDOWEVENT:
      if (e.window.windowID != windowId) break;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) s.SetFocus(true);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) s.SetFocus(false);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Key repeats are skipped, so pressed is set only by real presses.
      if (e.key.repeat) break;
      uint8_t code = SdlScancodeToKeyCode(e.key.keysym.scancode);
      if (code == 0) break;
      // Key events are recorded whether or not the window has the focus, unlike mouse motion,
      // wheel and button presses.
      bool down = e.type == SDL_KEYDOWN;
      s.keyDown[code] = down;
      if (down) s.keyPressed[code] = true;
      break;
    }
    case SDL_MOUSEMOTION:
      // Motion counts only with the focus, which is when relative mode is on.
      if (!s.focus) break;
      s.dx += e.motion.xrel;
      s.dy += e.motion.yrel;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int b = MouseButtonIndex(e.button.button);
      if (b < 0) break;
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      // A press without the focus is ignored, but a release is always applied so that a button
      // cannot stay down.
      if (down && !s.focus) break;
      s.buttonDown[b] = down;
      if (down) s.buttonPressed[b] = true;
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (!s.focus) break;
      int notches = e.wheel.y;
      // Flipped wheels are negated so that a sign always means the same physical direction; two
      // notches add 2 × HWHEEL_DELTA.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      s.wheel += notches * HWHEEL_DELTA;
      break;
    }
    case SDL_JOYDEVICEADDED:
      // Opens a newly plugged pad only if a joystick was requested, the subsystem started, and no
      // pad is open.
      if (s.findJoystick && s.joystickSubsystem && !s.joystick) s.OpenFirstJoystick();
      break;
    case SDL_JOYDEVICEREMOVED:
      // Compares instance IDs, so removing some other pad leaves the open one alone.
      if (s.joystick && e.jdevice.which == s.joystickId) {
        HLog("Joystick unplugged\n");
        s.CloseJoystick();
      }
      break;
    default:
      break;
  }
}
