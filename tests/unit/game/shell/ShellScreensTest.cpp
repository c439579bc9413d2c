// The fade, splash and confirmation screens on their shipped layouts, and
// the same screens on layouts that lack their elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HStringTable.h"
#include "Halvo/files/HFile.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/interface/HTextBox.h"
#include "Halvo/interface/HWindow.h"
#include "game/shell/HFade.h"
#include "game/shell/HGameState.h"
#include "game/shell/HScreenLayout.h"
#include "game/shell/HSplash.h"
#include "game/shell/HSure.h"
#include "support/TestUtil.h"

namespace {

namespace fs = std::filesystem;

class ShellScreensTest : public ::testing::Test {
 protected:
  // The link to halvo.dat has to exist before the archive is reset and initialised. The string
  // table is cleared and reloaded only after that, so every test reads the same data.
  void SetUp() override {
    ResetSettings();
    g_GameSpeed = 1.0f;
    // Replacing the global manager drops every mailbox that an earlier test filled.
    delete g_CommandManager;
    g_CommandManager = new CHCommandManager();
    fs::create_directories("Halvo/interface/1024x768");
    fs::create_symlink(fs::path(HALVO_BUILD_DIR) / "run" / "Halvo" / "halvo.dat", "Halvo/halvo.dat");
    CHArchive::Reset();
    CHArchive::Init();
    g_StringTable.clear();
    CHLoader().LoadStringTable();
    // Tests count the logged "no element" lines, so the record of elements already reported starts
    // empty.
    ResetMissingElementLog();
  }
  void TearDown() override {
    CHArchive::Reset();
    g_GameSpeed = 1.0f;
  }

  // Commands of a mailbox as "command argument" lines.
  static std::vector<std::string> Posted(const char* mailbox) {
    // A mailbox that nobody posted to gives an empty list. An empty argument leaves a trailing
    // space, as in "fade_in ".
    std::vector<std::string> out;
    if (const CHCommandList* list = g_CommandManager->GetMailbox(mailbox))
      for (const CHCommand& c : *list) out.push_back(c.command + " " + c.argument);
    return out;
  }
  // A loose layout that overrides the shipped one.
  static void Layout(const std::string& file, const std::string& text) {
    // Written into the 1024x768 interface folder, the file is loaded in place of the shipped
    // layout of the same name.
    testutil::WriteFile("Halvo/interface/1024x768/" + file, text);
  }

  testutil::TempDir m_Dir;
  testutil::LogCapture m_Log;
};

// The value goes 70, 140, 210 and then 255, clamped there instead of 280. The fade_in report comes
// in the update after the end, and only once.
TEST_F(ShellScreensTest, FadeInRunsInFourStepsAndReportsOnceInTheNextUpdate) {
  CHFade fade;
  ASSERT_EQ(fade.Init(), S_OK);
  fade.SetVisible(true);
  EXPECT_EQ(fade.Value(), 255.0f);
  fade.StartFadeIn();
  std::vector<float> values;
  for (int i = 0; i < 4; ++i) {
    fade.Update(0.1f);
    values.push_back(fade.Value());
    EXPECT_TRUE(Posted("game_interface").empty());
  }
  EXPECT_EQ(values, (std::vector<float>{70.0f, 140.0f, 210.0f, 255.0f}));
  fade.Update(0.1f);
  EXPECT_EQ(Posted("game_interface"), (std::vector<std::string>{"fade_in "}));
  EXPECT_FALSE(fade.IsFading());
  fade.Update(0.1f);
  EXPECT_EQ(Posted("game_interface").size(), 1u);

  // A fade-out right after: the value jumps to covered and runs down.
  fade.StartFadeOut();
  EXPECT_EQ(fade.Value(), 255.0f);
  for (int i = 0; i < 4; ++i) fade.Update(0.1f);
  // Four steps of 70 down from 255 would reach -25, so the value stops at 0.
  EXPECT_EQ(fade.Value(), 0.0f);
  EXPECT_EQ(Posted("game_interface").size(), 1u);
  fade.Update(0.1f);
  EXPECT_EQ(Posted("game_interface").back(), "fade_out ");
  // The cleared fade is drawn clear, not as the covering picture.
  CHWindow* element = FindScreenElement(&fade, "fade");
  ASSERT_NE(element, nullptr);
  // The alpha is the top byte of each corner's diffuse colour.
  for (const Vertex28& corner : element->m_Quad) EXPECT_EQ(corner.diffuse >> 24, 0u);
}

// A hidden fade does not advance: ten updates create no mailbox, and it still counts as fading in.
TEST_F(ShellScreensTest, AHiddenFadePostsNothing) {
  CHFade fade;
  fade.Init();
  fade.SetVisible(false);
  fade.StartFadeIn();
  for (int i = 0; i < 10; ++i) fade.Update(0.1f);
  EXPECT_EQ(g_CommandManager->GetMailbox("game_interface"), nullptr);
  EXPECT_TRUE(fade.IsFadingIn());
}

// Without its element, the fade is logged as missing. Each fade still ends in its first update,
// and both completions are posted.
TEST_F(ShellScreensTest, AFadeLayoutWithoutItsElementStillFinishesEveryFade) {
  Layout("fade.int", "[window]\nname=other\nwidth=8\nheight=8\n[/window]\n");
  CHFade fade;
  ASSERT_EQ(fade.Init(), S_OK);
  EXPECT_TRUE(m_Log.Contains("fade.int has no element \"fade\""));
  fade.SetVisible(true);
  fade.StartFadeIn();
  fade.Update(0.1f);
  fade.StartFadeOut();
  fade.Update(0.1f);
  EXPECT_EQ(Posted("game_interface"), (std::vector<std::string>{"fade_in ", "fade_out "}));
}

// Blinking is switched on directly. The prompt and both lb elements start hidden and keep the same
// visibility through every update.
TEST_F(ShellScreensTest, SplashPromptBlinksEveryFourTenthsUntilShownAgain) {
  CHSplash splash;
  ASSERT_EQ(splash.Init(), S_OK);
  splash.SetVisible(true);
  CHWindow* press = FindScreenElement(&splash, "press");
  CHWindow* lb1 = FindScreenElement(&splash, "lb1");
  CHWindow* lb2 = FindScreenElement(&splash, "lb2");
  ASSERT_TRUE(press && lb1 && lb2);
  ASSERT_FALSE(press->m_Visible);
  splash.m_Blinking = 1;
  std::vector<int> shown;
  for (int i = 0; i < 8; ++i) {
    splash.Update(0.1f);
    shown.push_back(press->m_Visible);
    EXPECT_EQ(lb1->m_Visible, press->m_Visible);
    EXPECT_EQ(lb2->m_Visible, press->m_Visible);
  }
  // Toggles at 0.4 s and 0.8 s (the sums of 0.1 may land just below: one update late at most).
  EXPECT_EQ(shown.front(), 0);
  // Whether the first toggle falls on the fourth or the fifth update, the prompt is visible at
  // index 4 and for exactly four of the eight updates, because the next toggle comes four updates
  // later.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 1), 4);
  EXPECT_EQ(shown[4], 1);

  const uint8_t before = press->m_Visible;
  // Showing the screen again switches blinking off, so ten more updates leave the prompt as it
  // was.
  splash.SetVisible(true);
  EXPECT_EQ(splash.m_Blinking, 0);
  for (int i = 0; i < 10; ++i) splash.Update(0.1f);
  EXPECT_EQ(press->m_Visible, before);
}

TEST_F(ShellScreensTest, SplashTypesItsTextAndSkipsMissingElements) {
  CHSplash splash;
  splash.Init();
  splash.SetVisible(true);
  CHTextBox* text = splash.Text();
  ASSERT_NE(text, nullptr);
  text->m_Typing = 1;
  splash.SetTypedText("Twenty sectors.");
  EXPECT_TRUE(splash.IsTyping());
  EXPECT_EQ(text->m_Text, "");
  splash.Update(0.1f);  // 38 characters a second
  // 0.1 s at 38 characters a second is 3.8, which gives three characters.
  EXPECT_EQ(text->m_Text, "Twe");
  for (int i = 0; i < 10; ++i) splash.Update(0.1f);
  EXPECT_FALSE(splash.IsTyping());
  // Eleven updates allow about 41 characters, more than the 15 in the text, and the finished text
  // gets a newline.
  EXPECT_EQ(text->m_Text, "Twenty sectors.\n");
  // Switching the typing off shows the whole text at once.
  splash.SetTypedText("Again");
  text->m_Typing = 0;
  // With typing off, even an update of zero seconds applies the whole text.
  splash.Update(0.0f);
  EXPECT_EQ(text->m_Text, "Again\n");

  // A layout without the prompt and the text: blinking and texts are skipped,
  // and each missing element is logged once.
  Layout("splash.int", "[window]\nname=splash\nwidth=8\nheight=8\n[/window]\n");
  CHSplash bare;
  bare.Init();
  bare.SetVisible(true);
  bare.m_Blinking = 1;
  bare.SetTypedText("story");
  for (int i = 0; i < 20; ++i) bare.Update(0.1f);
  int lines = 0;
  // Twenty updates with blinking on and a typed text still log the missing prompt only once.
  for (const std::string& line : m_Log.Lines()) lines += line.find("no element press") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

// Each case releases buttons at speed 0.7. yes and no set the speed back to 1, and yes also posts
// end_game. options opens the options interface at the cursor, 12,34. Each release is answered, so
// two yes give two sets of posts. The rest leave the game paused at 0.
TEST_F(ShellScreensTest, SureAnswersItsButtonsAndHoldsThePause) {
  struct Case {
    std::vector<std::string> released;
    std::vector<std::string> modes;
    std::vector<std::string> interfaces;
    float speed;
  };
  const Case cases[] = {
      {{"no"}, {"game_on 1", "in_game 1"}, {}, 1.0f},
      {{"yes"}, {"end_game ", "game_on 1", "in_game 1"}, {}, 1.0f},
      {{"yes", "yes"}, {"end_game ", "game_on 1", "in_game 1", "end_game ", "game_on 1", "in_game 1"}, {}, 1.0f},
      {{"options"}, {}, {"options 12,34"}, 0.0f},
      {{"panel"}, {}, {}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.released.front());
    delete g_CommandManager;
    g_CommandManager = new CHCommandManager();
    CHSure sure;
    ASSERT_EQ(sure.Init(), S_OK);
    EXPECT_NE(sure.m_Cursor, nullptr);
    sure.SetVisible(true);
    sure.m_MouseX = 12;
    sure.m_MouseY = 34;
    g_GameSpeed = 0.7f;
    for (const std::string& name : c.released) g_CommandManager->Post("window", "mouse_up", name, 0);
    g_CommandManager->Post("window", "mouse_over", "yes", 0);
    // The commands are posted just before Update, with no manager step in between, and the results
    // are read from the mailboxes right after it.
    ASSERT_EQ(sure.Update(0.0f), S_OK);
    EXPECT_EQ(Posted("change_game_mode"), c.modes);
    EXPECT_EQ(Posted("change_interface"), c.interfaces);
    EXPECT_EQ(g_GameSpeed, c.speed);
  }
  g_GameSpeed = 1.0f;
}

// While the screen is hidden, yes changes neither the speed nor any mode. Once it is shown, level
// index 2 with 3 levels reached raises the count to 4, and index 0 leaves the 4 as it is.
TEST_F(ShellScreensTest, SureYesRaisesTheLevelsReachedAndAHiddenSureDoesNothing) {
  CHSure sure;
  sure.Init();
  sure.SetVisible(false);
  g_GameSpeed = 0.7f;
  g_CommandManager->Post("window", "mouse_up", "yes", 0);
  sure.Update(0.1f);
  EXPECT_EQ(g_GameSpeed, 0.7f);
  EXPECT_EQ(g_CommandManager->GetMailbox("change_game_mode"), nullptr);

  sure.SetVisible(true);
  g_LevelIndex = 2;
  g_LevelsReached = 3;
  sure.Update(0.1f);
  EXPECT_EQ(g_LevelsReached, 4);
  g_LevelIndex = 0;
  sure.Update(0.1f);
  EXPECT_EQ(g_LevelsReached, 4);
  g_LevelsReached = 2;
  g_LevelIndex = 0;
  g_GameSpeed = 1.0f;
}

// Loading a plain layout screen twice gives the same number of controls and a single cursor. The
// second load replaces what the first built instead of adding to it.
TEST_F(ShellScreensTest, APlainLayoutScreenLoadedAgainReplacesItsElements) {
  CHLayoutScreen screen("sure", "sure.int");
  ASSERT_EQ(screen.Init(), S_OK);
  const size_t controls = screen.m_Controls.size();
  EXPECT_GT(controls, 3u);
  EXPECT_NE(screen.m_Cursor, nullptr);
  ASSERT_EQ(screen.Init(), S_OK);
  EXPECT_EQ(screen.m_Controls.size(), controls);
  EXPECT_EQ(screen.m_Cursors.size(), 1u);
  EXPECT_NE(screen.m_Cursor, nullptr);
}

}  // namespace
