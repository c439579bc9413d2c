// End to end: real X key and mouse events, sent with xdotool to a window of
// the SDL window system, arrive as commands through the SDL input backend and
// the action map. The test runs its own X server so that no other test's
// window can take the focus from it.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HGlobals.h"
#include "Halvo/input/HInput.h"
#include "Halvo/core/HSettings.h"
#include "e2e/GameDriver.h"
#include "support/TestUtil.h"
#include "platform/sdl/HSdlInput.h"
#include "platform/sdl/HSdlWindowSystem.h"

namespace {

using Clock = std::chrono::steady_clock;

using gamedriver::HaveProgram;
using gamedriver::PrivateDisplay;

class InputXEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("xdotool") || !HaveProgram("Xvfb")) GTEST_SKIP() << "xdotool or Xvfb missing";
    // SDL keeps one display connection per process. A render test run
    // earlier in this process leaves its video started on the outer
    // display; it is stopped here, so that this test's window opens on the
    // private server, and started again there when the fixture goes. (Run
    // one test to a process, as ctest does, this finds the video stopped.)
    for (int i = 0; i < 64 && SDL_WasInit(SDL_INIT_VIDEO); ++i) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      ++m_OuterVideo.stops;
    }
    ASSERT_TRUE(m_Display.Start("800x600x24"));
    // The test's own process talks to its private server, until TearDown
    // gives the display back: the tests after this one must not find a
    // server that is gone (SDL would fall back to its offscreen driver).
    const char* display = std::getenv("DISPLAY");
    m_SavedDisplay = display ? std::optional<std::string>(display) : std::nullopt;
    m_DisplaySet = true;
    setenv("DISPLAY", m_Display.Name().c_str(), 1);

    ResetSettings();
    g_Settings.ScreenWidth = 640;
    g_Settings.ScreenHeight = 480;
    g_Settings.Mouse = 0.5f;
    g_AppActive = 1;
    CreateEngineGlobals();
    SetWindowSystem(&m_Windows);
    HWindowDesc desc;
    desc.title = "Input events";
    desc.width = 640;
    desc.height = 480;
    m_Window = m_Windows.CreateMainWindow(desc);
    ASSERT_NE(m_Window, nullptr);
    SetInputBackend(&m_Backend);

    testutil::WriteFile("Halvo/halvo.act",
                        "fire;Fire;Space\nesc;Pause;Esc\nup;Up;Up\nlasers;Lasers;1\n");
    m_Input = std::make_unique<CHInput>();
    ASSERT_EQ(m_Input->Init(nullptr, m_Window), S_OK);
    ASSERT_EQ(m_Input->LoadActions("Halvo\\Halvo.act"), S_OK);

    // The only window on this server, found by its title; a window that
    // opened elsewhere fails the test instead of holding it forever.
    ASSERT_EQ(gamedriver::Run({"timeout", "20", "xdotool", "search", "--sync", "--name", "^Input events$",
                               "windowfocus", "--sync"}),
              0)
        << "the test's window did not show on its own X server";
    // Let the focus arrive.
    RunFrames(std::chrono::milliseconds(300));
    m_Seen.clear();
  }

  void TearDown() override {
    m_Input.reset();
    SetInputBackend(nullptr);
    SetWindowSystem(nullptr);
    DestroyEngineGlobals();
    if (!m_DisplaySet) return;
    if (m_SavedDisplay)
      setenv("DISPLAY", m_SavedDisplay->c_str(), 1);
    else
      unsetenv("DISPLAY");
  }

  // One frame as the game runs it: the ageing, SDL's queue drained, the
  // input update; what it posted is collected.
  void Frame() {
    g_CommandManager->Update();
    HMSG message;
    while (m_Windows.PeekMessage(&message)) {
    }
    m_Input->Update();
    for (const char* box : {"keyboard", "mouse"})
      if (const CHCommandList* list = g_CommandManager->GetMailbox(box))
        for (const auto& c : *list) m_Seen.push_back(std::string(box) + ":" + c.command + "=" + c.argument);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  void RunFrames(std::chrono::milliseconds time) {
    auto until = Clock::now() + time;
    while (Clock::now() < until) Frame();
  }

  // Runs frames until every expected command was seen in this order (other
  // commands may come between them), or five seconds pass.
  ::testing::AssertionResult SeesInOrder(const std::vector<std::string>& expected) {
    auto until = Clock::now() + std::chrono::seconds(5);
    for (;;) {
      size_t next = 0;
      for (const auto& seen : m_Seen)
        if (next < expected.size() && seen == expected[next]) ++next;
      if (next == expected.size()) {
        m_Seen.clear();
        return ::testing::AssertionSuccess();
      }
      if (Clock::now() > until) {
        std::string all;
        for (const auto& seen : m_Seen) all += " [" + seen + "]";
        return ::testing::AssertionFailure() << "missing " << expected[next] << "; seen:" << all;
      }
      Frame();
    }
  }

  void Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    ASSERT_EQ(gamedriver::Run(args), 0);
  }

  PrivateDisplay m_Display;
  std::optional<std::string> m_SavedDisplay;
  bool m_DisplaySet = false;
  // The video stopped in SetUp, started again on the outer display once
  // this test's window system (declared after it) has stopped its own and
  // TearDown has given DISPLAY back.
  struct OuterVideo {
    int stops = 0;
    ~OuterVideo() {
      for (; stops > 0; --stops) SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
  } m_OuterVideo;
  testutil::TempDir m_Dir;
  CHSdlWindowSystem m_Windows;
  CHSdlInputBackend m_Backend;
  HWND m_Window = nullptr;
  std::unique_ptr<CHInput> m_Input;
  std::vector<std::string> m_Seen;
};

TEST_F(InputXEvents, KeysPostTheirActions) {
  Xdotool({"keydown", "space"});
  EXPECT_TRUE(SeesInOrder({"keyboard:fire=1"}));
  Xdotool({"keyup", "space"});
  EXPECT_TRUE(SeesInOrder({"keyboard:fire=0"}));
  // A quick tap, pressed and released within one frame, is seen down and
  // then up.
  Xdotool({"key", "Escape"});
  EXPECT_TRUE(SeesInOrder({"keyboard:esc=1", "keyboard:esc=0"}));
  Xdotool({"key", "1"});
  EXPECT_TRUE(SeesInOrder({"keyboard:lasers=1", "keyboard:lasers=0"}));
  Xdotool({"key", "Up"});
  EXPECT_TRUE(SeesInOrder({"keyboard:up=1", "keyboard:up=0"}));
}

TEST_F(InputXEvents, MouseMovesClicksAndWheel) {
  // Relative motion, scaled by the sensitivity (0.5 + 1).
  Xdotool({"mousemove_relative", "--", "40", "20"});
  EXPECT_TRUE(SeesInOrder({"mouse:move=60,30"}));
  // Within a frame the collection lists "keyboard" before "mouse".
  Xdotool({"click", "1"});
  EXPECT_TRUE(SeesInOrder({"keyboard:fire=1", "mouse:down=0,60,30", "keyboard:fire=0", "mouse:up=0,60,30"}));
  Xdotool({"click", "3"});
  EXPECT_TRUE(SeesInOrder({"keyboard:shields=1", "mouse:down=1,60,30", "keyboard:shields=0", "mouse:up=1,60,30"}));
  Xdotool({"click", "4"});
  EXPECT_TRUE(SeesInOrder({"keyboard:weapons1=1", "mouse:wheel=120"}));
  Xdotool({"click", "5"});
  EXPECT_TRUE(SeesInOrder({"keyboard:weapons2=1", "mouse:wheel=-120"}));
}

// The backend's own rules, with events handed to it directly.
TEST_F(InputXEvents, FocusLossLosesTheDevicesUntilItComesBack) {
  Uint32 windowId = SDL_GetWindowID(static_cast<SDL_Window*>(m_Windows.NativeWindow()));
  auto windowEvent = [&](Uint8 which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId;
    e.window.event = which;
    m_Backend.HandleEvent(&e);
  };
  uint8_t keys[HKEY_COUNT] = {};
  ASSERT_EQ(m_Backend.Acquire(HInputDeviceKind::Keyboard), S_OK);
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_EQ(m_Backend.ReadKeyboard(keys), HINPUT_E_INPUTLOST);
  EXPECT_EQ(m_Backend.ReadKeyboard(keys), HINPUT_E_NOTACQUIRED);
  EXPECT_EQ(m_Backend.Acquire(HInputDeviceKind::Keyboard), HINPUT_E_OTHERAPPHASPRIO);
  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_EQ(m_Backend.Acquire(HInputDeviceKind::Keyboard), S_OK);
  EXPECT_EQ(m_Backend.ReadKeyboard(keys), S_OK);
  // No joystick here: none to acquire, and a removal event changes nothing.
  EXPECT_FALSE(m_Backend.HasJoystick());
  EXPECT_EQ(m_Backend.Acquire(HInputDeviceKind::Joystick), HINPUT_E_UNPLUGGED);
  SDL_Event removed{};
  removed.type = SDL_JOYDEVICEREMOVED;
  removed.jdevice.which = 0;
  m_Backend.HandleEvent(&removed);
  EXPECT_EQ(m_Backend.Acquire(HInputDeviceKind::Mouse), S_OK);
}

TEST_F(InputXEvents, SnapshotsKeepTapsAndScaleTheWheel) {
  ASSERT_EQ(m_Backend.Acquire(HInputDeviceKind::Keyboard), S_OK);
  ASSERT_EQ(m_Backend.Acquire(HInputDeviceKind::Mouse), S_OK);
  uint8_t keys[HKEY_COUNT] = {};
  ASSERT_EQ(m_Backend.ReadKeyboard(keys), S_OK);
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = SDL_SCANCODE_SPACE;
    m_Backend.HandleEvent(&e);
  }
  ASSERT_EQ(m_Backend.ReadKeyboard(keys), S_OK);
  EXPECT_EQ(keys[0x39], 0x80);  // pressed and released since the last read
  ASSERT_EQ(m_Backend.ReadKeyboard(keys), S_OK);
  EXPECT_EQ(keys[0x39], 0);

  struct Case {
    Sint32 notches;
    Uint32 direction;
    int32_t wheel;
  } cases[] = {{1, SDL_MOUSEWHEEL_NORMAL, 120}, {-2, SDL_MOUSEWHEEL_NORMAL, -240}, {1, SDL_MOUSEWHEEL_FLIPPED, -120}};
  for (const auto& c : cases) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = c.notches;
    e.wheel.direction = c.direction;
    m_Backend.HandleEvent(&e);
    HMouseState mouse;
    ASSERT_EQ(m_Backend.ReadMouse(&mouse), S_OK);
    EXPECT_EQ(mouse.wheel, c.wheel) << c.notches;
  }
}

TEST(InputSdlKeys, ScanCodesGiveTheKeyCodesOfTheNameTable) {
  struct Case {
    SDL_Scancode scancode;
    const char* name;
  } cases[] = {
      {SDL_SCANCODE_ESCAPE, "Esc"},       {SDL_SCANCODE_A, "A"},
      {SDL_SCANCODE_Q, "Q"},              {SDL_SCANCODE_Z, "Z"},
      {SDL_SCANCODE_M, "M"},              {SDL_SCANCODE_P, "P"},
      {SDL_SCANCODE_0, "0"},              {SDL_SCANCODE_SEMICOLON, ";"},
      {SDL_SCANCODE_GRAVE, "`"},          {SDL_SCANCODE_BACKSLASH, "\\"},
      {SDL_SCANCODE_SPACE, "Space"},      {SDL_SCANCODE_LSHIFT, "LShift"},
      {SDL_SCANCODE_RALT, "RAlt"},        {SDL_SCANCODE_KP_ENTER, "NumPad Enter"},
      {SDL_SCANCODE_KP_DIVIDE, "Numpad /"}, {SDL_SCANCODE_KP_EQUALS, "Numpad ="},
      {SDL_SCANCODE_KP_7, "NumPad 7"},    {SDL_SCANCODE_F15, "F15"},
      {SDL_SCANCODE_UP, "Up"},            {SDL_SCANCODE_PAGEDOWN, "PgDn"},
      {SDL_SCANCODE_DELETE, "Del"},       {SDL_SCANCODE_PAUSE, "Pause"},
  };
  for (const auto& c : cases) {
    int code = SdlScancodeToKeyCode(c.scancode);
    ASSERT_LT(code, HKEY_NAME_COUNT) << c.name;
    EXPECT_STREQ(KeyNames[code], c.name) << SDL_GetScancodeName(c.scancode);
  }
  // Distinct keys give distinct codes (the ISO hash key shares the
  // backslash position), and no key gives the code 0.
  std::vector<int> owner(HKEY_COUNT, -1);
  for (int sc = 1; sc < SDL_NUM_SCANCODES; ++sc) {
    int code = SdlScancodeToKeyCode(sc);
    if (code == 0 || sc == SDL_SCANCODE_NONUSHASH) continue;
    EXPECT_EQ(owner[code], -1) << SDL_GetScancodeName(static_cast<SDL_Scancode>(sc));
    owner[code] = sc;
  }
  EXPECT_EQ(SdlScancodeToKeyCode(SDL_SCANCODE_UNKNOWN), 0);
}

TEST(InputSdlKeys, AxesScaleToTheJoystickRange) {
  int cases[][2] = {{-32768, -1000}, {32767, 1000}, {0, 0}, {16384, 500}, {-16384, -500}};
  for (auto& c : cases) EXPECT_EQ(SdlAxisToRange(c[0]), c[1]) << c[0];
}

}  // namespace
