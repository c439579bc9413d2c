// The menu screens driven headless through their real layouts: scripted
// clicks in the "window" mailbox, the requests they post and the globals
// they set.
#include <gtest/gtest.h>

#include "Halvo/core/HSettings.h"
#include "game/shell/HAuthors.h"
#include "game/shell/HDifficultyLevel.h"
#include "game/shell/HFactories.h"
#include "game/shell/HLoading.h"
#include "game/shell/HMainMenu.h"
#include "game/shell/HOptions.h"
#include "game/shell/HResults.h"
#include "platform/HRandom.h"
#include "unit/game/shell/MenuTestSupport.h"

using Strings = std::vector<std::string>;

namespace {

// Every test here runs on the fixture's helpers, which are not defined in this file. Commands are
// read back with Posted, and the tests call m_Commands.Update() between batches so that each later
// Posted check sees only the commands of the batch after it.
class MenuScreensTest : public menutest::MenuFixture {};

// RegisterGameParts fills g_ScreenFactories. Each name the game interface asks for must be present
// and must build a CHMenuScreen.
TEST_F(MenuScreensTest, EveryMenuScreenIsRegisteredUnderItsManagerName) {
  RegisterGameParts();
  for (const char* name : {"main_menu", "credits", "options", "load_game", "authors", "results", "loading",
                           "select_level"}) {
    ASSERT_TRUE(g_ScreenFactories.count(name)) << name;
    // The factory returns a raw pointer that the caller owns, so each screen is deleted right
    // after the check.
    CHScreen* screen = g_ScreenFactories[name]();
    EXPECT_NE(dynamic_cast<CHMenuScreen*>(screen), nullptr) << name;
    delete screen;
  }
}

TEST_F(MenuScreensTest, MainMenuButtonsPostTheirRequestsWithTheMousePosition) {
  CHMainMenu menu;
  Open(menu, "main.int");
  EXPECT_EQ(Texture(menu, "back"), "level7.tga");
  for (const char* button : {"new_game", "load_game", "options", "credits", "authors", "exit"})
    EXPECT_NE(FindElement(&menu, button), nullptr) << button;

  // One frame after the move lets the menu take up the pointer at 12,34. Every request then
  // carries it as its argument after the "|".
  MoveMouse(12, 34);
  Frame(menu);
  // These values are set before the clicks so the test can see that new_game sets them back to 0.
  g_LevelIndex = 5;
  g_CarriedScore = 900;
  // Two clicks in one frame both act.
  Click("new_game");
  Click("new_game");
  menu.Update(0.016f);
  EXPECT_EQ(Posted("change_interface"), (Strings{"select_level|12,34", "select_level|12,34"}));
  EXPECT_EQ(g_LevelIndex, 0);
  EXPECT_EQ(g_CarriedScore, 0);
  EXPECT_EQ(g_LevelExists, 0);
  m_Commands.Update();

  // "load_game" keeps the level index: the selection opens at the current level.
  g_LevelIndex = 4;
  // g_LevelExists is set to 1 here so the check after this batch shows it back at 0.
  g_LevelExists = 1;
  for (const char* b : {"load_game", "options", "credits", "authors"}) Click(b);
  menu.Update(0.016f);
  EXPECT_EQ(Posted("change_interface"),
            (Strings{"load_game|12,34", "options|12,34", "credits|12,34", "authors|12,34"}));
  EXPECT_EQ(g_LevelIndex, 4);
  EXPECT_EQ(g_LevelExists, 0);
  m_Commands.Update();

  // exit goes to the game-mode mailbox, not the interface one, and has an empty argument.
  Click("exit");
  menu.Update(0.016f);
  EXPECT_EQ(Posted("change_game_mode"), Strings{"exit_game|"});
}

TEST_F(MenuScreensTest, MainMenuLeavesOnTheEscapeReleaseOnlyAndIgnoresClicksWhileHidden) {
  CHMainMenu menu;
  Open(menu, "main.int");
  // A press (argument "1") posts nothing. Only the release ("0") in the next update leaves the
  // menu.
  m_Commands.Post("keyboard", "esc", "1", 0);
  menu.Update(0.016f);
  EXPECT_TRUE(Posted("change_game_mode").empty());
  m_Commands.Update();
  m_Commands.Post("keyboard", "esc", "0", 0);
  menu.Update(0.016f);
  EXPECT_EQ(Posted("change_game_mode"), Strings{"exit_game|"});
  m_Commands.Update();

  // While the menu is hidden, neither a click nor an Esc release posts anything.
  menu.SetVisible(false);
  Click("options");
  m_Commands.Post("keyboard", "esc", "0", 0);
  menu.Update(0.016f);
  EXPECT_TRUE(Posted("change_interface").empty());
  EXPECT_TRUE(Posted("change_game_mode").empty());
}

TEST_F(MenuScreensTest, ARealMouseClickOnAButtonReachesTheScreen) {
  CHMainMenu menu;
  Open(menu, "main.int");
  CHWindow* button = FindElement(&menu, "credits");
  ASSERT_NE(button, nullptr);
  // The point lies 20 by 10 pixels inside the button's top-left corner. If the button sits at
  // 100,50, the click lands at 120,60, and the request carries those numbers.
  const int x = static_cast<int>(button->m_X) + 20, y = static_cast<int>(button->m_Y) + 10;
  MoveMouse(x, y);
  Frame(menu);
  EXPECT_EQ(menu.m_Hovered, button);
  // The down and the up arrive in separate updates. The request is checked only after the up.
  m_Commands.Post("mouse", "down", "0," + std::to_string(x) + "," + std::to_string(y), 0);
  Frame(menu);
  m_Commands.Post("mouse", "up", "0," + std::to_string(x) + "," + std::to_string(y), 0);
  menu.Update(0.016f);
  EXPECT_EQ(Posted("change_interface"), Strings{"credits|" + std::to_string(x) + "," + std::to_string(y)});
}

TEST_F(MenuScreensTest, DifficultyTheLaterClickWinsAndMenuKeepsTheValue) {
  CHDifficultyLevel screen;
  Open(screen, "select.int");
  EXPECT_EQ(Texture(screen, "back"), "level7.tga");
  // Two difficulty clicks in one update both post "loading", and the later one (superman, 4) stays
  // in g_Difficulty.
  Click("novice");
  Click("superman");
  screen.Update(0.016f);
  EXPECT_EQ(g_Difficulty, 4);
  EXPECT_EQ(Posted("change_interface"), (Strings{"loading|0,0", "loading|0,0"}));
  m_Commands.Update();

  Click("experienced");
  Frame(screen);
  EXPECT_EQ(g_Difficulty, 2);
  // menu returns to the earlier screen and leaves the chosen difficulty at 2.
  Click("menu");
  screen.Update(0.016f);
  EXPECT_EQ(g_Difficulty, 2);
  EXPECT_EQ(Posted("return_interface"), Strings{"|0,0"});
}

TEST_F(MenuScreensTest, ResultsTextShowsUsedWeaponsRatesAndAlwaysTheCounts) {
  g_StringTable = {{"e_pl_txt", "Laser"}, {"e_l_txt", "Lightning"}, {"e_hit", "Shield"}, {"e_fighters", "F"},
                   {"e_destroyers", "D"}, {"e_bonuses", "B"}, {"e_score", "S"}};
  // Nothing fired, never hit: only the four counts, also with 0.
  EXPECT_EQ(CHResults::StatisticsText(), "F: 0#D: 0##B: 0##S: 0##");

  // The counters work in pairs of shots and hits: 0 and 1 for the laser, 6 and 7 for lightning, 12
  // and 13 for the shield. Each rate is hits x 100 / shots, rounded down, so 1 of 3 gives 33 and 2
  // of 3 gives 66.
  g_LevelStats[0] = 3;  // laser: 1 of 3
  g_LevelStats[1] = 1;
  g_LevelStats[6] = 3;  // lightning: 2 of 3
  g_LevelStats[7] = 2;
  g_LevelStats[12] = 4;  // hits taken: 5 of 4 on the shield (over 100 is shown as is)
  g_LevelStats[13] = 5;
  // Index 14 is the fighter count and 17 the score, shown after the rate lines. "#" separates
  // lines, and "##" ends a block.
  g_LevelStats[14] = 12;
  g_LevelStats[17] = 100;
  // The beam laser (counter 2 at 0) shows no line; a missing label key shows empty.
  g_LevelStats[8] = 2;
  EXPECT_EQ(CHResults::StatisticsText(),
            "Laser: 33%#Lightning: 66%#: 0%#Shield: 125%##F: 12#D: 0##B: 0##S: 100##");

  // The rates are exact whole percentages, rounded down.
  const struct {
    int32_t hits, shots, percent;
  } rates[] = {{53, 100, 53}, {29, 100, 29}, {57, 100, 57}, {7, 7, 100}, {14, 50, 28},
               {1, 3, 33},    {2, 3, 66},    {0, 9, 0},     {2000000000, 2000000000, 100}};
  for (const auto& r : rates) {
    g_LevelStats[0] = r.shots;
    g_LevelStats[1] = r.hits;
    // rfind at position 0 tests only that the text starts with the laser line.
    EXPECT_EQ(CHResults::StatisticsText().rfind("Laser: " + std::to_string(r.percent) + "%#", 0), 0u)
        << r.hits << " of " << r.shots;
  }
}

TEST_F(MenuScreensTest, ResultsContinueLeadsToTheNextLevelOrTheFinalPicture) {
  CHResults screen;
  g_LevelIndex = 3;
  g_StringTable = {{"e_score", "Score"}};
  g_LevelStats[17] = 4200;
  Open(screen, "results.int");
  EXPECT_EQ(Texture(screen, "back"), "level3.tga");
  EXPECT_NE(Text(screen, "save1").find("Score: 4200"), std::string::npos);

  int draws = 0;
  // Both clicks draw from the source, and the second draw decides the picture.
  HSetRandomSource([&] { return 45 + draws++; });  // 45 % 20 + 1 = 6, then 7
  Click("continue");
  Click("continue");
  screen.Update(0.016f);
  EXPECT_EQ(g_RandomPicture, 7);
  EXPECT_EQ(draws, 2);
  EXPECT_EQ(Posted("change_interface"), (Strings{"loading|0,0", "loading|0,0"}));
  m_Commands.Update();

  // After the last level, continue opens the final picture instead of loading a level, and it
  // draws no picture number.
  g_LevelIndex = 20;  // the twentieth level is done
  Click("continue");
  screen.Update(0.016f);
  EXPECT_EQ(Posted("change_interface"), Strings{"final|0,0"});
  m_Commands.Update();
  // The source is reset so later tests get the normal random numbers again.
  HSetRandomSource(nullptr);

  Click("menu");
  screen.Update(0.016f);
  EXPECT_EQ(Posted("change_interface"), Strings{"main_menu|0,0"});
}

TEST_F(MenuScreensTest, OptionsSlidersStepByASixthAndShowTheirSegments) {
  g_Settings.SoundVolume = 0.5f;
  g_Settings.MusicVolume = 1.0f;
  g_Settings.Mouse = 0.05f;
  CHOptions screen;
  Open(screen, "options.int");
  // lit counts how many of a slider's six segments prefix1 to prefix6 are shown.
  auto lit = [&](const char* prefix) {
    int n = 0;
    for (int i = 1; i <= 6; ++i) n += Visible(screen, prefix + std::to_string(i)) ? 1 : 0;
    return n;
  };
  // 0.5 lights 3 of 6, 1.0 lights all 6, and 0.05 lights 1, since any value above zero shows at
  // least one.
  EXPECT_EQ(lit("ss"), 3);
  EXPECT_EQ(lit("m"), 6);
  EXPECT_EQ(lit("b"), 1);

  // One step is a sixth, so three steps take 0.5 = 3/6 to exactly 0. The fourth click shows the
  // value stops at 0.
  for (int i = 0; i < 3; ++i) {
    Click("min_sound");
    Frame(screen);
  }
  EXPECT_EQ(g_Settings.SoundVolume, 0.0f);
  EXPECT_EQ(lit("ss"), 0);
  Click("min_sound");
  Frame(screen);
  EXPECT_EQ(g_Settings.SoundVolume, 0.0f);

  Click("max_music");
  Frame(screen);
  EXPECT_EQ(g_Settings.MusicVolume, 1.0f);
  EXPECT_EQ(lit("m"), 6);
  // A single step takes 0.05 to 0, not below it.
  Click("min_blur");
  Frame(screen);
  EXPECT_EQ(g_Settings.Mouse, 0.0f);
  EXPECT_EQ(lit("b"), 0);

  // The segment count: 0 only at 0, at least one above, at most six.
  struct Case {
    float value;
    int segments;
  } cases[] = {{0.0f, 0}, {-0.2f, 0}, {0.01f, 1}, {1.0f / 6, 1}, {0.5f, 3}, {5.0f / 6, 5}, {1.0f, 6}, {3.0f, 6}};
  for (const Case& c : cases) EXPECT_EQ(CHOptions::SegmentCount(c.value), c.segments) << c.value;
}

TEST_F(MenuScreensTest, OptionsTogglesAndTheWayBackAndTheInGameLook) {
  g_Settings.Invert = true;
  g_Settings.SimpleControls = false;
  CHOptions screen;
  Open(screen, "options.int");
  EXPECT_TRUE(Visible(screen, "back"));
  EXPECT_TRUE(Visible(screen, "copyright"));
  // Both invert buttons clicked in one frame leave Invert true, and control turns SimpleControls
  // on.
  Click("invert_y");
  Click("invert_y2");
  Click("control");
  Frame(screen);
  EXPECT_TRUE(g_Settings.Invert);
  EXPECT_TRUE(g_Settings.SimpleControls);
  Click("menu");
  screen.Update(0.016f);
  EXPECT_EQ(Posted("return_interface"), Strings{"|0,0"});
  m_Commands.Update();

  screen.SetVisible(false);
  screen.m_InGame = 1;
  screen.SetVisible(true);
  EXPECT_FALSE(Visible(screen, "back"));
  EXPECT_FALSE(Visible(screen, "copyright"));
}

TEST_F(MenuScreensTest, AuthorsHelpPagesStayWithinOneToNine) {
  g_StringTable = {{"help_1", "Flying"}, {"help_9", "Scoring"}};
  CHAuthors screen;
  Open(screen, "authors.int");
  EXPECT_EQ(screen.GetPage(), 1);
  EXPECT_EQ(Texture(screen, "help_picture"), "help1.png");
  // The title comes from the help_N key with a line break after it. The page count stays between 1
  // and 9: prev on 1 and ten clicks of next both stop at the ends.
  EXPECT_EQ(Text(screen, "help_title"), "Flying\n");
  Click("prev");
  Frame(screen);
  EXPECT_EQ(screen.GetPage(), 1);
  for (int i = 0; i < 10; ++i) {
    Click("next");
    Frame(screen);
  }
  EXPECT_EQ(screen.GetPage(), 9);
  EXPECT_EQ(Texture(screen, "help_picture"), "help9.png");
  // A page without a title key shows an empty title and still turns the picture.
  Click("prev");
  Frame(screen);
  EXPECT_EQ(Texture(screen, "help_picture"), "help8.png");
  EXPECT_EQ(Text(screen, "help_title"), "");
  // The page last viewed stays between showings.
  screen.SetVisible(false);
  screen.SetVisible(true);
  EXPECT_EQ(screen.GetPage(), 8);
  Click("menu");
  screen.Update(0.016f);
  EXPECT_EQ(Posted("return_interface"), Strings{"|0,0"});
}

TEST_F(MenuScreensTest, LoadingScreenPreparesOnceThenWaitsBlinksAndStartsOnARelease) {
  CHLoading screen;
  // Init needs the layout in place, so UseLayout comes first.
  UseLayout("loading.int");
  ASSERT_EQ(screen.Init(), S_OK);
  EXPECT_TRUE(Visible(screen, "continue"));
  EXPECT_FALSE(Visible(screen, "loading"));
  screen.SetVisible(true);

  // The first update hides the buttons and shows the notice; "continue" is
  // still seen in that update and asks for the level build.
  Click("continue");
  screen.Update(0.016f);
  EXPECT_EQ(Posted("game_interface"), Strings{"start_load_game|"});
  EXPECT_FALSE(Visible(screen, "continue"));
  EXPECT_FALSE(Visible(screen, "exit"));
  EXPECT_TRUE(Visible(screen, "loading"));
  EXPECT_EQ(screen.m_Cursor, nullptr);
  m_Commands.Update();

  // Not waiting: keys and clicks do nothing.
  m_Commands.Post("keyboard", "fire", "0", 0);
  Frame(screen);
  EXPECT_TRUE(Posted("change_game_mode").empty());

  // The level is built: the manager shows the prompt and sets waiting.
  for (const char* e : {"press", "lb1", "lb2"}) FindElement(&screen, e)->m_Visible = 1;
  // The test plays the manager's part here: it shows the prompt elements itself and then sets
  // waiting.
  screen.SetWaiting(true);
  // The blink flips all three elements together once 0.4 s have passed. At 0.2 s they are still
  // shown.
  Frame(screen, 0.2f);
  EXPECT_TRUE(Visible(screen, "press"));
  Frame(screen, 0.2f);  // 0.4 s: all three flip together
  EXPECT_FALSE(Visible(screen, "press"));
  EXPECT_FALSE(Visible(screen, "lb1"));
  EXPECT_FALSE(Visible(screen, "lb2"));

  // A press alone does not start the game; the release does.
  m_Commands.Post("mouse", "down", "0,5,5", 0);
  Frame(screen);
  EXPECT_TRUE(screen.IsWaiting());
  m_Commands.Post("mouse", "up", "0,5,5", 0);
  screen.Update(0.016f);
  EXPECT_EQ(Posted("change_game_mode"), Strings{"start_game|"});
  EXPECT_FALSE(screen.IsWaiting());
  for (const char* e : {"press", "lb1", "lb2", "lb00", "lb01"}) EXPECT_FALSE(Visible(screen, e)) << e;
  m_Commands.Update();

  // Showing again clears waiting; a typed character then starts at once.
  screen.SetVisible(false);
  screen.SetVisible(true);
  EXPECT_FALSE(screen.IsWaiting());
  screen.SetWaiting(true);
  // A character typed through the interface mailbox also ends waiting at once, without a press and
  // release.
  m_Commands.Post("interface", "key", "65", 0);
  screen.Update(0.016f);
  EXPECT_EQ(Posted("change_game_mode"), Strings{"start_game|"});
}

TEST_F(MenuScreensTest, EveryLayoutHoldsTheElementsItsScreenNames) {
  struct Layout {
    const char* file;
    std::vector<std::string> elements;
  } layouts[] = {
      {"main.int", {"back", "new_game", "load_game", "options", "credits", "authors", "exit"}},
      {"select.int", {"back", "novice", "experienced", "professional", "superman", "menu"}},
      {"load.int", {"back", "level_picture", "txt", "mission_title", "red_active", "prev", "next", "menu"}},
      {"loading.int", {"continue", "exit", "loading", "press", "lb1", "lb2", "lb00", "lb01", "menu", "name", "table2",
                       "help1_5", "help2_6", "help3_4", "help4_3", "help5_3", "help6_3"}},
      {"results.int", {"back", "save1", "continue", "menu"}},
      {"credits.int", {"back", "menu", "save1", "save10", "rec1", "rec10"}},
      {"authors.int", {"back", "help_title", "help_picture", "prev", "next", "menu"}},
      {"options.int", {"back", "copyright", "menu", "invert_y", "invert_y2", "control", "control2", "min_sound",
                       "max_sound", "min_music", "max_music", "min_blur", "max_blur", "ss6", "m6", "b6"}},
  };
  for (const Layout& layout : layouts) {
    // A CHMainMenu is used only to load each layout file and look up names in it.
    CHMainMenu screen;  // any menu screen takes any layout
    UseLayout(layout.file);
    ASSERT_EQ(screen.LoadLayout(layout.file), S_OK);
    for (const std::string& e : layout.elements) EXPECT_NE(FindElement(&screen, e), nullptr) << layout.file << " " << e;
    // Buttons carry the hover and press pictures; the loading screen has no cursor.
    if (std::string(layout.file) != "loading.int") {
      EXPECT_NE(screen.m_Cursor, nullptr) << layout.file;
    }
  }
  // Loading the layouts must log nothing. The streamed message is evaluated only when the check
  // fails, so front() is never called on an empty list.
  EXPECT_TRUE(m_Log.Lines().empty()) << m_Log.Lines().front();
}

}  // namespace
