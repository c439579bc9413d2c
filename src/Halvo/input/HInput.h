// The input reader: keyboard, mouse and joystick, turned into commands.
//
// Once per active frame CHInput::Update reads the devices of the platform's
// input backend and posts what changed, with 0 extra frames, to the mailboxes
// "keyboard" (named actions, "1" down / "0" up), "mouse" ("move", "down",
// "up", "wheel") and "joystick" ("move"). Keys become actions through the
// action table read from "Halvo.act". The mailbox "input" switches between
// mouse control and joystick control ("joystick_enabled" "1" / "0").
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/HInputDevice.h"
#include "platform/HResult.h"
#include "platform/HWindowSystem.h"

// Names of the key codes 0x00..0xD3, indexed by key code. Codes without a
// name hold "undefined key".
constexpr int HKEY_NAME_COUNT = 212;
extern const char* const KeyNames[HKEY_NAME_COUNT];

// Which device posts the "move" commands of the mailbox "joystick": 1 while
// an input reader has joystick control (the stick's axes), 0 while the mouse
// steers (the steering cursor and its pixel deltas). Kept by the input reader
// whenever its control changes, so that a reader of "move" can tell a stick's
// deflection from mouse motion whatever the numbers look like.
extern uint8_t g_JoystickSteers;

// The key code of a key name: the first index whose name equals it exactly,
// or -1 when no entry does ("undefined key" gives 0).
int FindKeyCode(const std::string& name);

// One binding of the action table.
struct CHActionBinding {
  uint8_t keyCode = 0;  // 0 binds no key
  std::string keyName;  // the line's key name as written
  std::string text;     // the line's label; read by nothing
};

// Map from action name to binding with a fixed iteration order, which decides
// which action a key bound twice posts: buckets chosen by a string hash over
// a prime bucket count (193 to start, grown along the prime list when the
// actions outnumber the buckets), visited from bucket 0 upward, newest entry
// first within a bucket. Replacing a binding keeps its place.
class CHActionTable {
 public:
  CHActionTable();

  // Inserts the action or replaces its binding.
  void Set(const std::string& action, const CHActionBinding& binding);
  // Null when the action isn't there.
  const CHActionBinding* Find(const std::string& action) const;
  void Clear();
  size_t Size() const { return m_Size; }
  size_t BucketCount() const { return m_Buckets.size(); }

  // The first action in iteration order bound to the key code, or null.
  const std::string* FirstActionForKey(uint8_t keyCode) const;

  // Visits every entry in iteration order.
  template <typename F>
  void ForEach(F&& visit) const {
    for (const auto& bucket : m_Buckets)
      for (auto entry = bucket.rbegin(); entry != bucket.rend(); ++entry) visit(entry->first, entry->second);
  }

  static uint32_t Hash(const std::string& name);

 private:
  using Entry = std::pair<std::string, CHActionBinding>;
  // Each bucket holds its newest entry last (and is visited from the back),
  // so that adding one costs no shift of the others.
  std::vector<std::vector<Entry>> m_Buckets;
  // Where each action lives (bucket, position), so that a table whose names
  // all fall into one bucket still loads in linear time.
  std::unordered_map<std::string, std::pair<size_t, size_t>> m_Where;
  size_t m_Size = 0;

  void Grow(size_t wanted);
};

class CHInput {
 public:
  // The steering cursor starts at the centre of the screen size the settings
  // hold at construction (the defaults: the settings file is read later).
  CHInput();
  virtual ~CHInput();

  CHInput(const CHInput&) = delete;
  CHInput& operator=(const CHInput&) = delete;

  // Opens the devices of the input backend for the window and centres the
  // steering cursor on the configured screen; negative when the keyboard or
  // the mouse can't be set up.
  HRESULT Init(HINSTANCE instance, HWND window);
  // Reads the action map at path; negative when the file can't be read (the
  // table then keeps what it held).
  HRESULT LoadActions(const std::string& path);
  // Once per frame: reads the devices and posts their commands.
  void Update();
  // Releases the devices; called by the destructor.
  void Release();

  const CHActionTable& Actions() const { return m_Actions; }
  bool MouseControl() const { return m_MouseControl != 0; }
  bool JoystickControl() const { return m_JoystickControl != 0; }
  float PointerX() const { return m_PointerX; }
  float PointerY() const { return m_PointerY; }

  // Steering cursor in screen pixels (mouse control).
  int m_CursorX = 0;
  int m_CursorY = 0;

 private:
  // How often step 3 acquires a joystick again at once while it answers
  // that input was lost.
  static constexpr int kMaxJoystickReacquire = 8;

  bool m_Opened = false;
  uint8_t m_MouseHeld[3] = {};
  float m_PointerX = 0.0f;
  float m_PointerY = 0.0f;
  uint8_t m_Keys[HKEY_COUNT] = {};
  uint8_t m_PrevKeys[HKEY_COUNT] = {};
  CHActionTable m_Actions;
  HJoystickState m_Joystick;
  HJoystickState m_PrevJoystick;
  std::string m_FoundAction;
  uint8_t m_MouseControl = 1;
  uint8_t m_JoystickControl = 0;

  // Hands steering to the joystick or to the mouse and centres the steering
  // cursor.
  void SetControl(bool joystick);
  void ReadModeCommands(bool hasJoystick);
  void AcquireDevices(bool hasJoystick);
  void DropLostJoystick();
  void UpdateJoystick();
  void UpdateMouse();
  void UpdateKeyboard();
  void MovePointer(float& pointer, int delta, int size);
  std::string PointerText() const;
};
