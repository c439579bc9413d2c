/*
 * Names key codes, maps action names to key bindings and turns each frame's device readings into
 * mailbox commands. FindKeyCode turns names into codes for LoadActions, which fills a
 * CHActionTable whose visiting order decides which action a key bound twice posts. Update runs a
 * fixed sequence: lost-joystick handling, mode commands, acquisition, joystick, mouse, then
 * keyboard, and keeps the previous states so that only changes are posted. SetControl switches
 * steering and keeps g_JoystickSteers in step.
 */
#include "Halvo/input/HInput.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/files/HFile.h"
#include "Halvo/files/HLineReader.h"
#include "platform/HLog.h"
#include "Halvo/core/HSettings.h"

uint8_t g_JoystickSteers = 0;

// ---------------------------------------------------------------------------
// Key names

namespace {
constexpr const char* U = "undefined key";
}  // namespace

// clang-format off
const char* const KeyNames[HKEY_NAME_COUNT] = {
  // 0x00
  U, "Esc", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", "Backspace", "Tab",
  // 0x10
  "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "[", "]", "Enter", "LCtrl", "A", "S",
  // 0x20
  "D", "F", "G", "H", "J", "K", "L", ";", "'", "`", "LShift", "\\", "Z", "X", "C", "V",
  // 0x30
  "B", "N", "M", ",", ".", "/", "RShift", "*", "LAlt", "Space", "CapsLock", "F1", "F2", "F3", "F4", "F5",
  // 0x40
  "F6", "F7", "F8", "F9", "F10", "NumLock", "ScrollLock", "NumPad 7",
  "NumPad 8", "NumPad 9", "NumPad -", "NumPad 4", "NumPad 5", "NumPad 6", "NumPad +", "NumPad 1",
  // 0x50
  "NumPad 2", "NumPad 3", "NumPad 0", "NumPad .", U, U, U, "F11", "F12", U, U, U, U, U, U, U,
  // 0x60
  U, U, U, U, "F13", "F14", "F15", U, U, U, U, U, U, U, U, U,
  // 0x70
  "Kana", U, U, U, U, U, U, U, U, "Convert", U, "NoConvert", U, "Yen", U, U,
  // 0x80
  U, U, U, U, U, U, U, U, U, U, U, U, U, "Numpad =", U, U,
  // 0x90
  "CircumFlex", "@", ":", "_", "Kanji", "Stop", "Ax", "Unlabeled", U, U, U, U, "NumPad Enter", "RCtrl", U, U,
  // 0xA0
  U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U,
  // 0xB0
  U, U, U, "Numpad ,", U, "Numpad /", U, "SysRq", "RAlt", U, U, U, U, U, U, U,
  // 0xC0
  U, U, U, U, U, "Pause", U, "Home", "Up", "PgUp", U, "Left", U, "Right", U, "End",
  // 0xD0
  "Down", "PgDn", "Ins", "Del",
};
// clang-format on

int FindKeyCode(const std::string& name) {
  // A linear search means the first equal name wins: "undefined key" gives 0, and a name found
  // nowhere, including an empty one, gives -1.
  for (int code = 0; code < HKEY_NAME_COUNT; ++code)
    if (name == KeyNames[code]) return code;
  return -1;
}

// ---------------------------------------------------------------------------
// Action table

namespace {
// Bucket counts the table takes, each the first prime at or above roughly
// twice the previous one.
constexpr size_t kPrimes[] = {53ul,       97ul,        193ul,       389ul,       769ul,       1543ul,
                              3079ul,     6151ul,      12289ul,     24593ul,     49157ul,     98317ul,
                              196613ul,   393241ul,    786433ul,    1572869ul,   3145739ul,   6291469ul,
                              12582917ul, 25165843ul,  50331653ul,  100663319ul, 201326611ul, 402653189ul,
                              805306457ul, 1610612741ul, 3221225473ul, 4294967291ul};

// Returns the smallest listed prime not below n, or the largest listed one when n exceeds them
// all; 100 gives 193 and 53 gives 53.
size_t NextPrime(size_t n) {
  for (size_t prime : kPrimes)
    if (prime >= n) return prime;
  return kPrimes[sizeof(kPrimes) / sizeof(kPrimes[0]) - 1];
}

// The action table asks for room for 100 actions at construction.
constexpr size_t kInitialActionRoom = 100;
}  // namespace

CHActionTable::CHActionTable() { m_Buckets.resize(NextPrime(kInitialActionRoom)); }

// Each character is taken as a signed char, so bytes above 0x7F add a negative amount that wraps
// modulo 2^32; for "ab" the value is 5 * 97 + 98 = 583.
uint32_t CHActionTable::Hash(const std::string& name) {
  uint32_t h = 0;
  for (char c : name) h = 5u * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
  return h;
}

void CHActionTable::Grow(size_t wanted) {
  size_t oldCount = m_Buckets.size();
  if (wanted <= oldCount) return;
  // Past the last prime, NextPrime may return a count no larger than the current one, and the
  // table then stops growing.
  size_t newCount = NextPrime(wanted);
  if (newCount <= oldCount) return;
  // Entries move bucket by bucket, each taken from the front of its old
  // bucket and put in front of its new one (fronts are the vectors' backs).
  std::vector<std::vector<Entry>> buckets(newCount);
  for (auto& bucket : m_Buckets)
    for (auto entry = bucket.rbegin(); entry != bucket.rend(); ++entry) {
      const size_t b = Hash(entry->first) % newCount;
      m_Where[entry->first] = {b, buckets[b].size()};
      buckets[b].push_back(std::move(*entry));
    }
  m_Buckets.swap(buckets);
}

void CHActionTable::Set(const std::string& action, const CHActionBinding& binding) {
  auto found = m_Where.find(action);
  if (found != m_Where.end()) {
    m_Buckets[found->second.first][found->second.second].second = binding;
    return;
  }
  // Grows when the new action would outnumber the buckets: with 193 buckets, the 194th distinct
  // action moves every entry into 389 buckets.
  Grow(m_Size + 1);
  const size_t b = Hash(action) % m_Buckets.size();
  // The index is the bucket's current length, so the new entry is the bucket's newest and is
  // visited first.
  m_Where.emplace(action, std::make_pair(b, m_Buckets[b].size()));
  m_Buckets[b].emplace_back(action, binding);
  ++m_Size;
}

const CHActionBinding* CHActionTable::Find(const std::string& action) const {
  auto found = m_Where.find(action);
  if (found == m_Where.end()) return nullptr;
  return &m_Buckets[found->second.first][found->second.second].second;
}

void CHActionTable::Clear() {
  for (auto& bucket : m_Buckets) bucket.clear();
  m_Where.clear();
  m_Size = 0;
}

const std::string* CHActionTable::FirstActionForKey(uint8_t keyCode) const {
  // Scans every bucket in visiting order, so the cost grows with the bucket count as well as with
  // the actions; code 0 also matches every binding that has no key.
  for (const auto& bucket : m_Buckets)
    for (auto entry = bucket.rbegin(); entry != bucket.rend(); ++entry)
      if (entry->second.keyCode == keyCode) return &entry->first;
  return nullptr;
}

// ---------------------------------------------------------------------------
// CHInput

namespace {
const char* const kKeyboard = "keyboard";
const char* const kMouse = "mouse";
const char* const kJoystick = "joystick";

bool Down(uint8_t state) { return (state & 0x80) != 0; }

void Post(const char* mailbox, const std::string& command, const std::string& argument) {
  g_CommandManager->Post(mailbox, command, argument, 0);
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  return buffer;
}
}  // namespace

CHInput::CHInput() {
  m_CursorX = g_Settings.ScreenWidth / 2;
  m_CursorY = g_Settings.ScreenHeight / 2;
}

CHInput::~CHInput() {
  Release();
  // A reader that is gone steers nothing.
  if (m_JoystickControl) g_JoystickSteers = 0;
}

HRESULT CHInput::Init(HINSTANCE, HWND window) {
  // The settings file has been read by now.
  m_CursorX = g_Settings.ScreenWidth / 2;
  m_CursorY = g_Settings.ScreenHeight / 2;
  HRESULT hr = InputBackend().Open(window, g_Settings.Joystick != 0);
  if (FAILED(hr)) return HREPORT("HInput", hr);
  m_Opened = true;
  // Without a joystick the mouse steers; a joystick found stays idle until
  // the first "joystick_enabled" "1".
  if (!InputBackend().HasJoystick()) m_JoystickControl = 0;
  return S_OK;
}

void CHInput::Release() {
  if (!m_Opened) return;
  InputBackend().Close();
  m_Opened = false;
}

HRESULT CHInput::LoadActions(const std::string& path) {
  CHFile file(path, false);
  HRESULT hr = file.Load();
  if (FAILED(hr)) return hr;

  // The table is cleared only after the file has loaded, which is what keeps the old table when
  // loading fails.
  m_Actions.Clear();
  CHLineReader reader(reinterpret_cast<const char*>(file.Data()), file.Size());
  std::string line;
  while (reader.NextLine(line)) {
    CHTokenizer tokenizer(line, ";", true);
    std::string action, text, keyName;
    // Missing fields stay empty; fields after the third are ignored.
    if (tokenizer.NextToken(action) && tokenizer.NextToken(text)) tokenizer.NextToken(keyName);
    CHActionBinding binding;
    // Both -1 (an unknown name) and 0 ("undefined key") end up as key code 0 below.
    int code = FindKeyCode(keyName);
    // A name that isn't in the table binds no key (code 0, which no key sends).
    binding.keyCode = code > 0 ? static_cast<uint8_t>(code) : 0;
    binding.keyName = keyName;
    binding.text = text;
    // A later line with the same action name replaces the earlier binding but keeps the earlier
    // line's visiting position.
    m_Actions.Set(action, binding);
  }
  return hr;
}

std::string CHInput::PointerText() const {
  return Format("%d,%d", static_cast<int>(m_PointerX), static_cast<int>(m_PointerY));
}

void CHInput::Update() {
  if (!g_AppActive || !m_Opened || !g_CommandManager) return;
  IInputBackend& backend = InputBackend();

  bool hasJoystick = backend.HasJoystick();
  // This is handled first, so the released joystick buttons are posted before this frame's mouse
  // and keyboard commands.
  if (!hasJoystick && m_JoystickControl) DropLostJoystick();

  ReadModeCommands(hasJoystick);
  AcquireDevices(hasJoystick);

  // The start is captured before the joystick moves the pointer, so joystick motion also triggers
  // the mouse "move" posted near the end.
  float startX = m_PointerX;
  float startY = m_PointerY;

  if (hasJoystick && m_JoystickControl) UpdateJoystick();

  // The mouse (its step 7 compares the pointer with where it started).
  // Without a successful read the mouse did not move and its buttons stay
  // as they were last seen.
  HMouseState mouse;
  for (int b = 0; b < 3; ++b) mouse.buttons[b] = m_MouseHeld[b] ? 0x80 : 0;
  // On lost input the devices are acquired again and the mouse is read once more; a second failure
  // is not retried this frame.
  if (backend.ReadMouse(&mouse) == HINPUT_E_INPUTLOST) {
    AcquireDevices(backend.HasJoystick());
    backend.ReadMouse(&mouse);
  }

  // The motion is scaled by the Mouse setting plus one and truncated toward zero: with Mouse 0.5,
  // a dx of 3 becomes 4.5 and then 4.
  int scaledX = static_cast<int>(static_cast<float>(mouse.dx) * (g_Settings.Mouse + 1.0f));
  int scaledY = static_cast<int>(static_cast<float>(mouse.dy) * (g_Settings.Mouse + 1.0f));

  if (mouse.wheel != 0) {
    Post(kMouse, "wheel", Format("%d", mouse.wheel));
    if (m_MouseControl) Post(kKeyboard, mouse.wheel > 0 ? "weapons1" : "weapons2", "1");
  }

  MovePointer(m_PointerX, scaledX, g_Settings.ScreenWidth);
  MovePointer(m_PointerY, scaledY, g_Settings.ScreenHeight);

  if (m_MouseControl) {
    // Keeps the steering cursor in the middle half of the screen, clamping only toward the side it
    // moves. With width 800 the band is 200..600, so 590 plus 20 stops at 600, and a zero delta at
    // or below 200 snaps to 200.
    auto steer = [](int& cursor, int delta, int size) {
      int next = cursor + delta;
      float high = 0.75f * static_cast<float>(size);
      float low = 0.25f * static_cast<float>(size);
      if (delta > 0)
        cursor = static_cast<float>(next) < high ? next : static_cast<int>(high);
      else
        cursor = static_cast<float>(next) > low ? next : static_cast<int>(low);
    };
    steer(m_CursorX, scaledX, g_Settings.ScreenWidth);
    steer(m_CursorY, scaledY, g_Settings.ScreenHeight);
  }

  for (int button = 0; button < 3; ++button) {
    bool down = Down(mouse.buttons[button]);
    // Only transitions are posted; the argument is the button number followed by the truncated
    // pointer, for example "0,319,10".
    if (down == (m_MouseHeld[button] != 0)) continue;
    std::string argument = Format("%d,", button) + PointerText();
    Post(kMouse, down ? "down" : "up", argument);
    if (m_MouseControl) {
      if (button == 0) Post(kKeyboard, "fire", down ? "1" : "0");
      if (button == 1) Post(kKeyboard, "shields", down ? "1" : "0");
    }
    m_MouseHeld[button] = down ? 1 : 0;
  }

  if (m_PointerX != startX || m_PointerY != startY) {
    Post(kMouse, "move", PointerText());
    if (m_MouseControl) {
      float width = static_cast<float>(g_Settings.ScreenWidth);
      float height = static_cast<float>(g_Settings.ScreenHeight);
      // Maps the cursor to quarter-screen units from the centre: with width 800, a cursor at 600
      // gives (600 - 400) / 200 = 1.
      float axisX = (static_cast<float>(m_CursorX) - 0.5f * width) / (0.25f * width);
      float axisY = (static_cast<float>(m_CursorY) - 0.5f * height) / (0.25f * height);
      Post(kJoystick, "move",
           Format("%f,%f,%d,%d", static_cast<double>(axisX), static_cast<double>(axisY), scaledX, scaledY));
    }
  }

  UpdateKeyboard();
}

void CHInput::ReadModeCommands(bool hasJoystick) {
  const auto* mailbox = g_CommandManager->GetMailbox("input");
  if (!mailbox) return;
  for (const auto& command : *mailbox) {
    // Every joystick_enabled command is applied in order, so the last one wins; any argument other
    // than "1" hands steering to the mouse.
    if (command.command != "joystick_enabled") continue;
    if (!hasJoystick) continue;
    SetControl(command.argument == "1");
  }
}

void CHInput::SetControl(bool joystick) {
  m_JoystickControl = joystick ? 1 : 0;
  m_MouseControl = joystick ? 0 : 1;
  g_JoystickSteers = m_JoystickControl;
  m_CursorX = g_Settings.ScreenWidth / 2;
  m_CursorY = g_Settings.ScreenHeight / 2;
}

void CHInput::AcquireDevices(bool hasJoystick) {
  IInputBackend& backend = InputBackend();
  backend.Acquire(HInputDeviceKind::Mouse);
  backend.Acquire(HInputDeviceKind::Keyboard);
  if (!hasJoystick) return;
  backend.PollJoystick();
  // A joystick that keeps answering "input lost" is left for the next frame.
  for (int attempt = 0; attempt < kMaxJoystickReacquire; ++attempt)
    if (backend.Acquire(HInputDeviceKind::Joystick) != HINPUT_E_INPUTLOST) break;
}

void CHInput::DropLostJoystick() {
  // The joystick went away while it steered: its held buttons are let go and
  // the mouse steers again, so play goes on without it.
  HLog("Joystick lost, mouse control\n");
  // The last state read becomes the previous one, so the releases below are judged from the
  // buttons held when the joystick vanished.
  m_PrevJoystick = m_Joystick;
  m_Joystick = HJoystickState();
  static const struct {
    int button;
    const char* action;
  } kButtons[] = {{0, "fire"}, {1, "fire2"}, {3, "shields"}};
  for (const auto& b : kButtons)
    if (Down(m_PrevJoystick.buttons[b.button])) Post(kKeyboard, b.action, "0");
  // Setting the previous state equal to the current one afterwards stops the next UpdateJoystick
  // from posting the same releases again.
  m_PrevJoystick = m_Joystick;
  SetControl(false);
}

void CHInput::UpdateJoystick() {
  m_PrevJoystick = m_Joystick;
  InputBackend().ReadJoystick(&m_Joystick);

  static const struct {
    int button;
    const char* action;
  } kButtons[] = {{0, "fire"}, {1, "fire2"}, {3, "shields"}};
  for (const auto& b : kButtons) {
    bool was = Down(m_PrevJoystick.buttons[b.button]);
    bool now = Down(m_Joystick.buttons[b.button]);
    if (was == now) continue;
    Post(kKeyboard, b.action, now ? "1" : "0");
    if (!now && b.button == 0) Post(kMouse, "up", "0," + PointerText());
  }

  // The axes are posted scaled by 0.001, so an axis reading of 1000 becomes 1.0; the raw values
  // follow.
  Post(kJoystick, "move",
       Format("%f,%f,%d,%d", static_cast<double>(static_cast<float>(m_Joystick.x) * 0.001f),
              static_cast<double>(static_cast<float>(m_Joystick.y) * 0.001f), m_Joystick.x, m_Joystick.y));

  // The pointer moves by 0.005 times the axis, truncated: 1000 moves it 5 pixels and 150 moves it
  // none.
  MovePointer(m_PointerX, static_cast<int>(static_cast<float>(m_Joystick.x) * 0.005f), g_Settings.ScreenWidth);
  MovePointer(m_PointerY, static_cast<int>(static_cast<float>(m_Joystick.y) * 0.005f), g_Settings.ScreenHeight);
}

// Clamps only toward the side the pointer moves: with size 640, 635 plus 10 becomes 639, while a
// zero or negative delta lifts anything at or below 0 to 0.
void CHInput::MovePointer(float& pointer, int delta, int size) {
  pointer += static_cast<float>(delta);
  if (delta > 0) {
    float limit = static_cast<float>(size - 1);
    if (pointer > limit) pointer = limit;
  } else if (pointer <= 0.0f) {
    pointer = 0.0f;
  }
}

void CHInput::UpdateKeyboard() {
  IInputBackend& backend = InputBackend();
  std::memcpy(m_PrevKeys, m_Keys, sizeof(m_Keys));
  if (backend.ReadKeyboard(m_Keys) == HINPUT_E_INPUTLOST) backend.Acquire(HInputDeviceKind::Keyboard);

  for (int code = 0; code < HKEY_COUNT; ++code) {
    bool was = Down(m_PrevKeys[code]);
    bool now = Down(m_Keys[code]);
    if (was == now) continue;
    // m_FoundAction is reset for each change, so an unbound key posts nothing rather than the
    // previous key's action.
    m_FoundAction.clear();
    // Code 0 stands for "no key": bindings without a key never match it.
    if (code != 0)
      if (const std::string* action = m_Actions.FirstActionForKey(static_cast<uint8_t>(code))) m_FoundAction = *action;
    if (!m_FoundAction.empty()) Post(kKeyboard, m_FoundAction, now ? "1" : "0");
  }
}
