// The framework and the game frame on the null backends: start-up order and
// its failures, the frame timer, the window messages and the ways out of the
// main loop.
#include <gtest/gtest.h>

#include "Halvo/core/HApplication.h"
#include "platform/HClock.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HGlobals.h"
#include "game/shell/HGame.h"
#include "platform/HInstanceLock.h"
#include "game/shell/HMain.h"
#include "Halvo/core/HObject.h"
#include "Halvo/audio/HMusic.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/audio/HSoundCasher.h"
#include "support/TestUtil.h"

namespace {

// A music player whose state a test can set.
class TestMusic : public CHMusic {
 public:
  // Sets the base player's loaded and playing flags directly, so a test gets a player that holds a
  // track, playing or stopped, without loading any track.
  void Load(bool playing) {
    m_Loaded = true;
    m_Playing = playing;
  }
};

// Each test gets the null window system, a manual clock, default settings, an active application,
// a zero frame delta and a fresh command manager, so nothing carries over from earlier tests
// through these globals.
class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    // TearDown sets both back to nullptr, so nothing keeps pointers to these members after the
    // fixture is destroyed.
    SetWindowSystem(&m_Windows);
    SetClock(&m_Clock);
    // A test that deactivates the window leaves this at 0; without the reset, later frames would
    // run as inactive.
    g_AppActive = 1;
    g_FrameDelta = 0.0f;
    // Mailboxes left from earlier tests would otherwise break exact counts such as the single
    // "key" command.
    delete g_CommandManager;
    g_CommandManager = new CHCommandManager();
    // The actions file holds one line; removing it is how the failure tests make CHGame start-up
    // fail.
    testutil::WriteFile("Halvo/Halvo.act", "fire;Fire;Space\n");
  }
  void TearDown() override {
    SetClock(nullptr);
    SetWindowSystem(nullptr);
    g_AppActive = 1;
    // The application initialises the engine's globals (the renderer gets a
    // device and loads effects): later tests in this process expect them as
    // the program starts, built but not initialised.
    DestroyEngineGlobals();
    CreateEngineGlobals();
  }

  testutil::TempDir m_Dir;
  CHNullWindowSystem m_Windows;
  // Time moves only when a test calls Advance, so frame deltas come out exactly as advanced.
  CHManualClock m_Clock;
};

// With no settings file, the defaults (640 by 480) size the window and are written out; rfind with
// position 0 is true only when the file starts with that line.
TEST_F(ApplicationTest, FirstStartWritesDefaultSettingsAndOpensTheWindow) {
  CHApplication app;
  ASSERT_EQ(app.Init(nullptr, "Torvik Ascent"), S_OK);
  EXPECT_EQ(m_Windows.m_WindowsCreated, 1);
  EXPECT_EQ(m_Windows.m_LastDesc.title, "Torvik Ascent");
  EXPECT_EQ(m_Windows.m_LastDesc.width, 640);
  EXPECT_EQ(m_Windows.m_LastDesc.height, 480);
  std::string written = testutil::ReadFile("Halvo.cfg");
  EXPECT_EQ(written.rfind("ScreenWidth 640\n", 0), 0u);
}

TEST_F(ApplicationTest, SettingsFileSizesTheWindow) {
  testutil::WriteFile("Halvo.cfg", "ScreenWidth 1024\nScreenHeight 768\n");
  CHApplication app;
  ASSERT_EQ(app.Init(nullptr, "t"), S_OK);
  EXPECT_EQ(m_Windows.m_LastDesc.width, 1024);
  EXPECT_EQ(m_Windows.m_LastDesc.height, 768);
  // A settings file that was read is not rewritten at start-up.
  EXPECT_EQ(testutil::ReadFile("Halvo.cfg"), "ScreenWidth 1024\nScreenHeight 768\n");
}

// Two start-up failures, each returning E_FAIL with its log line: window creation, and then a
// missing actions file, which CHGame reports with both its own line and the application's.
TEST_F(ApplicationTest, InitFailuresStopWithTheirLine) {
  {
    testutil::LogCapture log;
    m_Windows.m_FailCreate = true;
    CHApplication app;
    EXPECT_EQ(app.Init(nullptr, "t"), E_FAIL);
    EXPECT_TRUE(log.Contains("Can't create window\n"));
    // m_Windows outlives the block, so without this reset the second block's CHGame would fail at
    // window creation and never reach the actions check.
    m_Windows.m_FailCreate = false;
  }
  {
    std::filesystem::remove("Halvo/Halvo.act");
    testutil::LogCapture log;
    CHGame game;
    EXPECT_EQ(game.Init(nullptr, "t"), E_FAIL);
    EXPECT_TRUE(log.Contains("Can't load actions\n"));
    EXPECT_TRUE(log.Contains("Can't init application\n"));
  }
}

// Runs once with the high-resolution counter and once with the millisecond clock; a 3-second step
// shows up whole as the delta (no cap), and running time grows by 3 + 0.25 = 3.25.
TEST_F(ApplicationTest, FrameTimeIsMeasuredAndNotClamped) {
  for (bool counter : {true, false}) {
    SCOPED_TRACE(counter ? "counter" : "millisecond clock");
    m_Clock.SetHasCounter(counter);
    CHApplication app;
    ASSERT_EQ(app.Init(nullptr, "t"), S_OK);
    // Taken after Init, because g_RunningTime is global and keeps its value from earlier passes
    // and tests.
    const float before = g_RunningTime;
    m_Clock.Advance(3.0);
    ASSERT_EQ(app.Frame(), S_OK);
    EXPECT_FLOAT_EQ(g_FrameDelta, 3.0f);
    m_Clock.Advance(0.25);
    app.Frame();
    EXPECT_FLOAT_EQ(g_FrameDelta, 0.25f);
    EXPECT_FLOAT_EQ(g_RunningTime - before, 3.25f);
  }
}

// Activation, restore and maximise make the application active, hide the cursor, zero the frame
// delta and start both players again; deactivation, minimise and max-hide make it inactive, show
// the cursor, keep the delta and pause the first player.
TEST_F(ApplicationTest, ActivationMessages) {
  TestMusic music1, music2;
  // Restored at the end; only EXPECTs come in between, and they do not return early, so the
  // restore always runs.
  CHMusic* saved1 = g_Music1;
  CHMusic* saved2 = g_Music2;
  g_Music1 = &music1;
  g_Music2 = &music2;
  music1.Load(true);
  music2.Load(false);  // stopped, but keeps its track

  struct Case {
    uint32_t message;
    uintptr_t wParam;
    uint8_t active;
  };
  const Case cases[] = {
      {HWM_ACTIVATE, HWA_INACTIVE, 0}, {HWM_ACTIVATE, HWA_ACTIVE, 1},    {HWM_SIZE, HSIZE_MINIMIZED, 0},
      {HWM_SIZE, HSIZE_RESTORED, 1},   {HWM_SIZE, HSIZE_MAXHIDE, 0},     {HWM_SIZE, HSIZE_MAXIMIZED, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.message << "/" << c.wParam);
    // Set before each message so the check shows whether that message cleared the delta.
    g_FrameDelta = 0.5f;
    WindowProc(nullptr, c.message, c.wParam, 0);
    EXPECT_EQ(g_AppActive, c.active);
    EXPECT_EQ(m_Windows.m_CursorShown, c.active == 0);
    if (c.active) {
      EXPECT_EQ(g_FrameDelta, 0.0f);
      // Both players had a track: both play again.
      EXPECT_TRUE(music1.IsPlaying());
      EXPECT_TRUE(music2.IsPlaying());
    } else {
      EXPECT_EQ(g_FrameDelta, 0.5f);
      EXPECT_FALSE(music1.IsPlaying());
      EXPECT_TRUE(music1.IsPaused());
    }
  }
  g_Music1 = saved1;
  g_Music2 = saved2;
}

// 'a' reaches the interface mailbox as the decimal text 97, posted with 0 frames of life.
TEST_F(ApplicationTest, TypedCharacterIsPostedToTheInterface) {
  WindowProc(nullptr, HWM_CHAR, 'a', 0);
  const auto* box = g_CommandManager->GetMailbox("interface");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->size(), 1u);
  EXPECT_EQ(box->front().command, "key");
  EXPECT_EQ(box->front().argument, "97");
  EXPECT_EQ(box->front().frames, 0);
}

// The first frame handles the destroy message and posts quit, still returning S_OK; the second
// sees quit and returns E_FAIL. The settings file is left as written.
TEST_F(ApplicationTest, ClosingTheWindowEndsWithoutWritingSettings) {
  testutil::WriteFile("Halvo.cfg", "ScreenWidth 800\n");
  CHGame game;
  ASSERT_EQ(game.Init(nullptr, "t"), S_OK);
  m_Windows.PostMessage(HMSG{HWM_DESTROY, 0, 0});
  EXPECT_EQ(game.Frame(), S_OK);  // the destroy message posts the quit message
  EXPECT_EQ(game.Frame(), E_FAIL);
  EXPECT_EQ(testutil::ReadFile("Halvo.cfg"), "ScreenWidth 800\n");
}

// A command in the "exit" mailbox ends the frame with E_FAIL and saves g_Settings, so 1024
// replaces the 800 on disk.
TEST_F(ApplicationTest, ExitMailboxWritesSettingsAndEnds) {
  testutil::WriteFile("Halvo.cfg", "ScreenWidth 800\n");
  CHGame game;
  ASSERT_EQ(game.Init(nullptr, "t"), S_OK);
  g_Settings.ScreenWidth = 1024;
  g_CommandManager->Post("exit", "now", "", 0);
  testutil::LogCapture log;
  EXPECT_EQ(game.Frame(), E_FAIL);
  EXPECT_TRUE(log.Contains("app exit\n"));
  EXPECT_EQ(testutil::ReadFile("Halvo.cfg").rfind("ScreenWidth 1024\n", 0), 0u);
}

// A 0-frame command normally goes at the next update; three inactive frames keep it, and the first
// active frame removes it, so ageing runs only while active.
TEST_F(ApplicationTest, InactiveFramesDoNotAgeCommands) {
  CHGame game;
  ASSERT_EQ(game.Init(nullptr, "t"), S_OK);
  g_CommandManager->Post("somebody", "hello", "", 0);
  WindowProc(nullptr, HWM_ACTIVATE, HWA_INACTIVE, 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(game.Frame(), S_OK);
  EXPECT_EQ(g_CommandManager->GetMailbox("somebody")->size(), 1u);
  WindowProc(nullptr, HWM_ACTIVATE, HWA_ACTIVE, 0);
  ASSERT_EQ(game.Frame(), S_OK);
  EXPECT_TRUE(g_CommandManager->GetMailbox("somebody")->empty());
}

// Counts its updates and fails when told to.
class CountingObject : public CHObject {
 public:
  // The counter belongs to the test, so the count can still be read after Close has dealt with the
  // object.
  CountingObject(int* updates, HRESULT result) : m_Updates(updates), m_Result(result) {}
  HRESULT Update(float) override {
    ++*m_Updates;
    return m_Result;
  }

 private:
  int* m_Updates;
  HRESULT m_Result;
};

// Frame updates live objects in list order, stops at the first failing update, still returns S_OK
// and logs the failure; Close keeps all four slots but sets each one to nullptr.
TEST_F(ApplicationTest, LoopEntitiesUpdateInOrderAndStopAtAFailure) {
  CHGame game;
  ASSERT_EQ(game.Init(nullptr, "t"), S_OK);
  int first = 0, second = 0, third = 0;
  // The sound-event player is the first live object after start-up.
  ASSERT_EQ(game.LoopEntities().size(), 1u);
  EXPECT_NE(dynamic_cast<CHSoundCasher*>(game.LoopEntities()[0]), nullptr);
  for (CHObject* object : {new CountingObject(&first, S_OK), new CountingObject(&second, E_FAIL),
                           new CountingObject(&third, S_OK)})
    game.LoopEntities().push_back(object);
  testutil::LogCapture log;
  EXPECT_EQ(game.Frame(), S_OK);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(third, 0);
  EXPECT_TRUE(log.Contains("DXError if HGame"));
  game.Close();
  EXPECT_EQ(game.LoopEntities().size(), 4u);
  for (CHObject* object : game.LoopEntities()) EXPECT_EQ(object, nullptr);
}

// The test takes the same lock first, so GameMain returns 0 at once: no window is opened,
// "exiting" is logged and "game closing" is not.
TEST_F(ApplicationTest, SecondInstanceExitsAtOnceWithSuccess) {
  std::string lockFolder = m_Dir.Path().string();
  ASSERT_TRUE(AcquireInstanceLock("KESTRAVON_started", lockFolder));
  testutil::LogCapture log;
  EXPECT_EQ(GameMain(lockFolder), 0);
  EXPECT_EQ(m_Windows.m_WindowsCreated, 0);
  EXPECT_TRUE(log.Contains("exiting...\n"));
  EXPECT_FALSE(log.Contains("game closing"));
}

// The destroy message is queued before the loop starts, so GameMain opens one window and ends
// through the same quit path as a closed window.
TEST_F(ApplicationTest, GameMainRunsUntilTheWindowCloses) {
  m_Windows.PostMessage(HMSG{HWM_DESTROY, 0, 0});
  testutil::LogCapture log;
  EXPECT_EQ(GameMain(m_Dir.Path().string()), 0);
  EXPECT_EQ(m_Windows.m_WindowsCreated, 1);
  EXPECT_TRUE(log.Contains("app exit\n"));
  EXPECT_TRUE(log.Contains("game closing...\n"));
  EXPECT_TRUE(log.Contains("exiting...\n"));
}

// A failed start gives a non-zero return but still logs the exit line.
TEST_F(ApplicationTest, GameMainReportsAFailedStart) {
  std::filesystem::remove("Halvo/Halvo.act");
  testutil::LogCapture log;
  EXPECT_NE(GameMain(m_Dir.Path().string()), 0);
  EXPECT_TRUE(log.Contains("Can't load actions\n"));
  EXPECT_TRUE(log.Contains("exiting...\n"));
}

}  // namespace
