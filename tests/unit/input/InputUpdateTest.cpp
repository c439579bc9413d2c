// The per-frame input update against scripted device snapshots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/input/HInput.h"
#include "platform/HInputDevice.h"
#include "Halvo/core/HSettings.h"
#include "support/TestUtil.h"

namespace {

using testutil::TempDir;
using testutil::WriteFile;

constexpr int kSpace = 0x39;
constexpr int kLShift = 0x2A;
constexpr int kEsc = 0x01;

class InputUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    g_Settings.ScreenWidth = 1024;
    g_Settings.ScreenHeight = 768;
    g_Settings.Mouse = 0.5f;
    g_AppActive = 1;
    SetInputBackend(&m_Backend);
    Age();
  }
  void TearDown() override {
    m_Input.reset();
    SetInputBackend(nullptr);
    Age();
    ResetSettings();
    g_AppActive = 1;
  }

  // Drops whatever earlier frames left in the mailboxes.
  static void Age() {
    for (int i = 0; i < 4; ++i) g_CommandManager->Update();
  }

  // Builds and opens the reader; the action map binds fire to Space, shields
  // to LShift and two actions to Esc.
  void Start(const std::string& actions = "fire;Fire;Space\nshields;Shields;LShift\nesc;Esc;Esc\n") {
    TempDir dir;
    WriteFile("Halvo/halvo.act", actions);
    m_Input = std::make_unique<CHInput>();
    ASSERT_EQ(m_Input->Init(nullptr, nullptr), S_OK);
    ASSERT_EQ(m_Input->LoadActions("Halvo\\Halvo.act"), S_OK);
  }

  // One frame: the ageing of the previous frame's commands, then the update.
  void Frame() {
    g_CommandManager->Update();
    m_Input->Update();
  }

  // This frame's entries of a mailbox as "command=argument".
  static std::vector<std::string> Mail(const char* mailbox) {
    std::vector<std::string> out;
    if (const CHCommandList* list = g_CommandManager->GetMailbox(mailbox))
      for (const auto& c : *list) out.push_back(c.command + "=" + c.argument);
    return out;
  }

  void EnableJoystick(bool on) {
    // Posted during a frame with one extra frame, as the ship does, so the
    // next frame's update reads it.
    g_CommandManager->Post("input", "joystick_enabled", on ? "1" : "0", 1);
  }

  CHNullInputBackend m_Backend;
  std::unique_ptr<CHInput> m_Input;
};

using Mails = std::vector<std::string>;

TEST_F(InputUpdate, HeldKeyPostsOnceDownAndOnceUp) {
  Start();
  m_Backend.SetKey(kSpace, true);
  Frame();
  EXPECT_EQ(Mail("keyboard"), Mails{"fire=1"});
  for (int i = 0; i < 5; ++i) {
    Frame();
    EXPECT_EQ(Mail("keyboard"), Mails{}) << "frame " << i;
  }
  m_Backend.SetKey(kSpace, false);
  Frame();
  EXPECT_EQ(Mail("keyboard"), Mails{"fire=0"});
  Frame();
  EXPECT_EQ(Mail("keyboard"), Mails{});
}

TEST_F(InputUpdate, SharedKeyPostsFirstActionInTableOrder) {
  // "rockets" (bucket 26) comes before "fire" (bucket 27) whatever the file
  // order.
  Start("fire;Fire;Space\nrockets;Rockets;Space\n");
  m_Backend.SetKey(kSpace, true);
  Frame();
  EXPECT_EQ(Mail("keyboard"), Mails{"rockets=1"});
}

TEST_F(InputUpdate, UnboundKeysPostNothing) {
  // An empty action name is never posted; an unknown key name binds no key,
  // not even the code 0.
  Start(";Empty;Space\nghost;Ghost;NoSuchKey\n");
  m_Backend.SetKey(kSpace, true);
  m_Backend.SetKey(0, true);
  m_Backend.SetKey(kLShift, true);
  Frame();
  EXPECT_EQ(Mail("keyboard"), Mails{});
}

TEST_F(InputUpdate, InactiveWindowReadsNothing) {
  Start();
  g_AppActive = 0;
  m_Backend.SetKey(kLShift, true);
  m_Backend.m_Mouse.dx = 40;
  m_Backend.m_Mouse.buttons[0] = 0x80;
  Frame();
  EXPECT_EQ(m_Backend.m_ReadCalls[0] + m_Backend.m_ReadCalls[1] + m_Backend.m_AcquireCalls[0], 0);
  EXPECT_EQ(Mail("keyboard"), Mails{});
  EXPECT_EQ(Mail("mouse"), Mails{});
  // A key held while inactive is a change once the window is active again.
  g_AppActive = 1;
  Frame();
  EXPECT_EQ(Mail("keyboard"), (Mails{"fire=1", "shields=1"}));  // the mouse first, then the keys
}

TEST_F(InputUpdate, PointerStaysOnScreen) {
  Start();
  struct Step {
    int dx, dy;
    bool moves;
    const char* at;
  } steps[] = {
      {100, 50, true, "150,75"},     // scaled by mouse sensitivity + 1
      {2000, 2000, true, "1023,767"},
      {30, 30, false, "1023,767"},   // further out: no move
      {-5000, -5000, true, "0,0"},
      {-1, -1, false, "0,0"},
  };
  for (const auto& s : steps) {
    m_Backend.m_Mouse.dx = s.dx;
    m_Backend.m_Mouse.dy = s.dy;
    Frame();
    Mails mouse = Mail("mouse");
    if (s.moves) {
      EXPECT_EQ(mouse, Mails{std::string("move=") + s.at}) << s.dx;
    } else {
      EXPECT_EQ(mouse, Mails{}) << s.dx;
      EXPECT_EQ(Mail("joystick"), Mails{}) << s.dx;
    }
  }
}

TEST_F(InputUpdate, MouseControlSteersWithinTheMiddleOfTheScreen) {
  Start();
  EXPECT_TRUE(m_Input->MouseControl());
  EXPECT_EQ(m_Input->m_CursorX, 512);
  EXPECT_EQ(m_Input->m_CursorY, 384);
  // Small steps first: the cursor follows, the axes are (cursor - centre) /
  // quarter screen, and the scaled deltas follow them.
  m_Backend.m_Mouse.dx = 20;
  m_Backend.m_Mouse.dy = -10;
  Frame();
  EXPECT_EQ(Mail("joystick"), Mails{"move=0.117188,-0.078125,30,-15"});
  EXPECT_EQ(m_Input->m_CursorX, 542);
  EXPECT_EQ(m_Input->m_CursorY, 369);
  // Far out in every direction: clamped to 256..768 by 192..576.
  int pushes[][2] = {{4000, 4000}, {-9000, -9000}, {9000, -9000}, {-9000, 9000}};
  for (auto& p : pushes) {
    m_Backend.m_Mouse.dx = p[0];
    m_Backend.m_Mouse.dy = p[1];
    Frame();
    EXPECT_GE(m_Input->m_CursorX, 256);
    EXPECT_LE(m_Input->m_CursorX, 768);
    EXPECT_GE(m_Input->m_CursorY, 192);
    EXPECT_LE(m_Input->m_CursorY, 576);
    Mails joystick = Mail("joystick");
    ASSERT_EQ(joystick.size(), 1u);
    float x = 0, y = 0;
    ASSERT_EQ(std::sscanf(joystick[0].c_str(), "move=%f,%f", &x, &y), 2);
    EXPECT_LE(std::abs(x), 1.0f);
    EXPECT_LE(std::abs(y), 1.0f);
  }
  EXPECT_EQ(m_Input->m_CursorX, 256);
  EXPECT_EQ(m_Input->m_CursorY, 576);
}

TEST_F(InputUpdate, MouseButtons) {
  Start();
  m_Backend.m_Mouse.dx = 10;  // pointer at 15,0
  Frame();
  struct Step {
    int button;
    bool down;
    Mails mouse;
    Mails keyboard;
  } steps[] = {
      {0, true, {"down=0,15,0"}, {"fire=1"}},
      {0, false, {"up=0,15,0"}, {"fire=0"}},
      {1, true, {"down=1,15,0"}, {"shields=1"}},
      {1, false, {"up=1,15,0"}, {"shields=0"}},
      {2, true, {"down=2,15,0"}, {}},
      {2, false, {"up=2,15,0"}, {}},
      {3, true, {}, {}},  // the side button is not read
  };
  for (const auto& s : steps) {
    m_Backend.m_Mouse.buttons[s.button] = s.down ? 0x80 : 0;
    Frame();
    EXPECT_EQ(Mail("mouse"), s.mouse) << s.button << s.down;
    EXPECT_EQ(Mail("keyboard"), s.keyboard) << s.button << s.down;
  }
}

TEST_F(InputUpdate, WheelPostsAStepAndAGroupChange) {
  Start();
  struct Step {
    int wheel;
    Mails mouse;
    Mails keyboard;
  } steps[] = {
      {120, {"wheel=120"}, {"weapons1=1"}},
      {0, {}, {}},  // no "0" follows
      {-240, {"wheel=-240"}, {"weapons2=1"}},
  };
  for (const auto& s : steps) {
    m_Backend.m_Mouse.wheel = s.wheel;
    Frame();
    EXPECT_EQ(Mail("mouse"), s.mouse) << s.wheel;
    EXPECT_EQ(Mail("keyboard"), s.keyboard) << s.wheel;
  }
}

TEST_F(InputUpdate, JoystickEnabledWithoutJoystickChangesNothing) {
  Start();
  m_Backend.m_Mouse.dx = 20;
  Frame();
  int cursorX = m_Input->m_CursorX;
  EnableJoystick(true);
  Frame();
  EXPECT_TRUE(m_Input->MouseControl());
  EXPECT_FALSE(m_Input->JoystickControl());
  EXPECT_EQ(m_Input->m_CursorX, cursorX);
  EXPECT_EQ(m_Backend.m_ReadCalls[static_cast<int>(HInputDeviceKind::Joystick)], 0);
}

class InputJoystick : public InputUpdate {
 protected:
  void SetUp() override {
    InputUpdate::SetUp();
    m_Backend.m_JoystickAttached = true;
    Start();
    Frame();  // a joystick found stays idle until it is enabled
    EXPECT_EQ(Mail("joystick"), Mails{});
    EnableJoystick(true);
  }
};

TEST_F(InputJoystick, PostsEveryFrameAndMovesThePointer) {
  Frame();
  EXPECT_TRUE(m_Input->JoystickControl());
  EXPECT_FALSE(m_Input->MouseControl());
  EXPECT_EQ(g_JoystickSteers, 1) << "the stick's moves say so";
  EXPECT_EQ(Mail("joystick"), Mails{"move=0.000000,0.000000,0,0"});  // at rest
  m_Backend.m_Joystick.x = 1000;
  m_Backend.m_Joystick.y = -500;
  Frame();
  // The pointer moves by axis x 0.005: 5 right, and stays at 0 upward.
  EXPECT_EQ(Mail("joystick"), Mails{"move=1.000000,-0.500000,1000,-500"});
  EXPECT_EQ(Mail("mouse"), Mails{"move=5,0"});
  for (int i = 0; i < 300; ++i) Frame();
  EXPECT_EQ(m_Input->PointerX(), 1023.0f);
  EXPECT_EQ(Mail("mouse"), Mails{});  // at the edge: no move
}

TEST_F(InputJoystick, ButtonsAndMouseUnderJoystickControl) {
  struct Step {
    int button;  // -1: the mouse's right button
    bool down;
    Mails keyboard;
    Mails mouse;
  } steps[] = {
      {0, true, {"fire=1"}, {}},
      {0, false, {"fire=0"}, {"up=0,0,0"}},
      {1, true, {"fire2=1"}, {}},
      {3, true, {"shields=1"}, {}},
      {2, true, {}, {}},
      {-1, true, {}, {"down=1,0,0"}},  // no shields from the mouse now
      {-1, false, {}, {"up=1,0,0"}},
  };
  for (const auto& s : steps) {
    if (s.button < 0)
      m_Backend.m_Mouse.buttons[1] = s.down ? 0x80 : 0;
    else
      m_Backend.m_Joystick.buttons[s.button] = s.down ? 0x80 : 0;
    Frame();
    EXPECT_EQ(Mail("keyboard"), s.keyboard) << s.button << s.down;
    EXPECT_EQ(Mail("mouse"), s.mouse) << s.button << s.down;
  }
  // The wheel selects no group under joystick control.
  m_Backend.m_Mouse.wheel = 120;
  Frame();
  EXPECT_EQ(Mail("keyboard"), Mails{});
  EXPECT_EQ(Mail("mouse"), Mails{"wheel=120"});
}

TEST_F(InputJoystick, BackToMouseControlRecentresTheCursor) {
  Frame();
  EnableJoystick(false);
  Frame();
  EXPECT_TRUE(m_Input->MouseControl());
  EXPECT_EQ(g_JoystickSteers, 0);
  EXPECT_EQ(m_Input->m_CursorX, 512);
  EXPECT_EQ(Mail("joystick"), Mails{});
}

TEST_F(InputJoystick, UnpluggedJoystickLetsGoAndTheMouseSteers) {
  m_Backend.m_Joystick.buttons[0] = 0x80;
  m_Backend.m_Joystick.x = 800;
  Frame();
  EXPECT_EQ(Mail("keyboard"), Mails{"fire=1"});
  m_Backend.m_JoystickAttached = false;
  Frame();
  EXPECT_EQ(Mail("keyboard"), Mails{"fire=0"});
  EXPECT_TRUE(m_Input->MouseControl());
  EXPECT_FALSE(m_Input->JoystickControl());
  EXPECT_EQ(g_JoystickSteers, 0);
  EXPECT_EQ(Mail("joystick"), Mails{});
  m_Backend.m_Mouse.dx = 10;
  Frame();
  EXPECT_EQ(Mail("joystick").size(), 1u);
  // Enabling it again needs a joystick.
  EnableJoystick(true);
  Frame();
  EXPECT_TRUE(m_Input->MouseControl());
}

TEST_F(InputJoystick, ReacquisitionIsBounded) {
  int joystick = static_cast<int>(HInputDeviceKind::Joystick);
  m_Backend.m_LostAcquires[joystick] = 1000000;
  int before = m_Backend.m_AcquireCalls[joystick];
  Frame();
  int acquires = m_Backend.m_AcquireCalls[joystick] - before;
  EXPECT_GT(acquires, 1);
  EXPECT_LE(acquires, 16);
  // Input goes on meanwhile.
  EXPECT_EQ(Mail("joystick").size(), 1u);
}

TEST_F(InputUpdate, LostInputIsReacquired) {
  Start();
  int mouse = static_cast<int>(HInputDeviceKind::Mouse);
  int keyboard = static_cast<int>(HInputDeviceKind::Keyboard);
  // A lost mouse: all devices acquired again, the mouse read once more.
  m_Backend.m_LostReads[mouse] = 1;
  m_Backend.m_Mouse.buttons[0] = 0x80;
  int acquiresBefore = m_Backend.m_AcquireCalls[keyboard];
  Frame();
  EXPECT_EQ(Mail("mouse"), Mails{"down=0,0,0"});
  EXPECT_EQ(m_Backend.m_AcquireCalls[keyboard] - acquiresBefore, 2);
  // A lost keyboard: nothing this frame, the key is seen in the next.
  m_Backend.m_LostReads[keyboard] = 1;
  m_Backend.SetKey(kEsc, true);
  Frame();
  EXPECT_EQ(Mail("keyboard"), Mails{});
  Frame();
  EXPECT_EQ(Mail("keyboard"), Mails{"esc=1"});
  // Both mouse reads lost: the button stays as it was, no spurious release.
  m_Backend.m_LostReads[mouse] = 2;
  Frame();
  EXPECT_EQ(Mail("mouse"), Mails{});
}

TEST_F(InputUpdate, InitUsesSettingsAndBackend) {
  CHInput input;  // built before the settings file is read
  g_Settings.ScreenWidth = 800;
  g_Settings.ScreenHeight = 600;
  g_Settings.Joystick = 0;
  m_Backend.m_JoystickAttached = true;
  ASSERT_EQ(input.Init(nullptr, nullptr), S_OK);
  EXPECT_EQ(input.m_CursorX, 400);
  EXPECT_EQ(input.m_CursorY, 300);
  EXPECT_FALSE(m_Backend.HasJoystick());  // not looked for
  input.Release();
  EXPECT_EQ(m_Backend.m_CloseCalls, 1);

  testutil::LogCapture log;
  m_Backend.m_OpenResult = E_FAIL;
  CHInput failing;
  EXPECT_TRUE(FAILED(failing.Init(nullptr, nullptr)));
  EXPECT_TRUE(log.Contains("HInput"));
}

}  // namespace
