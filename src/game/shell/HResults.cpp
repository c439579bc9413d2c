/*
 * Runs the results screen that follows a completed level. On showing, it picks the level picture
 * and builds the statistics text from g_LevelStats through the string table. On "continue", it
 * picks a random picture for the next screen and moves on to loading or to the final screen. On
 * "menu", it returns to the main menu.
 */
#include "game/shell/HResults.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "Halvo/core/HCommandManager.h"
#include "game/shell/HGameState.h"
#include "platform/HRandom.h"

HRESULT CHResults::Init() { return LoadLayout("results.int"); }

int CHResults::Rate(int32_t n, int32_t d) {
  if (d <= 0) return 0;
  // In whole numbers: a float quotient puts 53 of 100 just below 53 %.
  const int64_t percent = static_cast<int64_t>(n) * 100 / d;
  return static_cast<int>(std::clamp<int64_t>(percent, INT32_MIN, INT32_MAX));
}

std::string CHResults::StatisticsText() {
  static const char* const kWeapons[] = {"e_pl_txt", "e_bl_txt", "e_p_txt", "e_l_txt", "e_rl_txt", "e_crl_txt"};
  // Slots 0..11 hold one pair per weapon, a count and then the number of hits. Slots 12 and 13
  // hold the overall pair, and slots 14..17 hold the four plain counts.
  const int32_t* s = g_LevelStats;
  std::string text;
  // A weapon whose count is not above 0 gets no line at all.
  for (int i = 0; i < 6; ++i)
    if (s[2 * i] > 0)
      text += FormatText("%s: %d%%#", StringText(kWeapons[i]).c_str(), Rate(s[2 * i + 1], s[2 * i]));
  if (s[12] > 0) text += FormatText("%s: %d%%##", StringText("e_hit").c_str(), Rate(s[13], s[12]));
  text += FormatText("%s: %d#", StringText("e_fighters").c_str(), s[14]);
  text += FormatText("%s: %d##", StringText("e_destroyers").c_str(), s[15]);
  text += FormatText("%s: %d##", StringText("e_bonuses").c_str(), s[16]);
  text += FormatText("%s: %d##", StringText("e_score").c_str(), s[17]);
  return text;
}

void CHResults::SetVisible(bool visible) {
  CHMenuScreen::SetVisible(visible);
  if (!visible) return;
  // The level index has already moved on: it is the number of the level just completed.
  int level = g_LevelIndex;
  // The index is held within the twenty pictures "level1.tga" to "level20.tga".
  if (level < 1) level = 1;
  if (level > 20) level = 20;
  SetElementTexture("back", FormatText("level%d.tga", level));
  SetElementText("save1", StatisticsText());
}

void CHResults::OnWindowCommand(const std::string& command, const std::string& element) {
  if (command != "mouse_up" || !g_CommandManager) return;
  if (element == "continue") {
    // HRand() % 20 + 1 always lies in 1..20.
    g_RandomPicture = HRand() % 20 + 1;
    // From level index 20 onward the final screen is shown instead of the next level's loading
    // screen.
    if (g_LevelIndex >= 20)
      g_CommandManager->Post("change_interface", "final", "0,0", 0);
    else
      g_CommandManager->Post("change_interface", "loading", "0,0", 0);
  } else if (element == "menu") {
    g_CommandManager->Post("change_interface", "main_menu", MousePosition(), 0);
  }
}
