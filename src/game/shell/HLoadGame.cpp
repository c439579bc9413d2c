/*
 * Builds the level selection screen. Record 0 holds the start equipment for level 1, and FindSaves
 * fills and offers every later level whose save file reads, holding each record within range. The
 * shown level follows g_LevelIndex, falling back to the nearest offered level below it. "prev" and
 * "next" page through only the offered levels. A click on the picture writes g_LevelIndex and
 * moves on to "select_level".
 */
#include "game/shell/HLoadGame.h"

#include <algorithm>

#include "Halvo/core/HCommandManager.h"
#include "game/shell/HGameState.h"
#include "platform/HLog.h"

namespace {

// The equipment of a new game in file order.
constexpr int32_t kStartEquipment[HSAVE_INTEGERS] = {0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0};

}  // namespace

// Level 1's record is the start equipment; it is copied again each time the screen is shown.
CHLoadGame::CHLoadGame() { std::copy(kStartEquipment, kStartEquipment + HSAVE_INTEGERS, m_Records[0]); }

// For example, index 20 (after the last level) gives 21, clamped to 20; index -1 gives 0, clamped
// to 1.
int32_t CHLoadGame::LevelOfIndex() { return std::clamp(g_LevelIndex + 1, 1, kLevels); }

HRESULT CHLoadGame::Init() {
  // A failed layout load is still returned, after the saves are read.
  const HRESULT result = LoadLayout("load.int");
  FindSaves();
  m_ShownLevel = OfferedAtOrBelow(LevelOfIndex());
  return result;
}

// The loop stops above 1, so level 1 is returned without checking its flag. With levels 1 and 3
// offered, 5 checks 5 and 4, then returns 3; 2 returns 1.
int32_t CHLoadGame::OfferedAtOrBelow(int32_t level) const {
  for (int32_t n = std::min(level, kLevels); n > 1; --n)
    if (m_Offered[n - 1]) return n;
  return 1;
}

void CHLoadGame::FindSaves() {
  for (int n = HSAVE_FIRST_NUMBER; n <= kLevels; ++n) {
    // Rereading clears the flag of a level whose file no longer reads.
    m_Offered[n - 1] = SUCCEEDED(ReadSaveFile(n, m_Records[n - 1]));
    if (m_Offered[n - 1] && ClampSaveRecord(m_Records[n - 1]))
      HLog("%s holds values out of range: shown within range\n", SaveFilePath(n).c_str());
  }
}

void CHLoadGame::SetVisible(bool visible) {
  CHMenuScreen::SetVisible(visible);
  if (!visible) return;
  ShowBackground();
  std::copy(kStartEquipment, kStartEquipment + HSAVE_INTEGERS, m_Records[0]);
  FindSaves();
  m_ShownLevel = OfferedAtOrBelow(LevelOfIndex());
  ShowLevelInfo();
}

std::string CHLoadGame::EquipmentText(const int32_t* r) {
  std::string text;
  static const struct {
    int index;
    const char* key;
  } kGuns[] = {{6, "pl_txt"}, {7, "bl_txt"}, {8, "p_txt"}, {9, "l_txt"}};
  for (const auto& gun : kGuns)
    if (r[gun.index] != 0) text += FormatText("%s: %d/4#", StringText(gun.key).c_str(), r[gun.index]);
  // The two launchers show their level out of 4 and, in brackets, the counts held in words 10 and
  // 11.
  if (r[4] != 0) text += FormatText("%s: %d/4 (%d)#", StringText("rl_txt").c_str(), r[4], r[10]);
  if (r[5] != 0) text += FormatText("%s: %d/4 (%d)#", StringText("crl_txt").c_str(), r[5], r[11]);
  // The shield kind picks its own level; a kind out of range (only from a
  // damaged record) shows as kind I.
  static const char* const kNumerals[] = {"I", "II", "III"};
  const int kind = std::clamp(r[0], 0, 2);
  // Kind 2 has a maximum of 1, the other kinds 4. For example, r[0] = 1 and r[2] = 3 give "3/4
  // (II)".
  text += FormatText("%s: %d/%d (%s)#", StringText("f_txt").c_str(), r[1 + kind], kind == 2 ? 1 : 4, kNumerals[kind]);
  return text;
}

void CHLoadGame::ShowLevelInfo() {
  // The clamp keeps the record index inside the table.
  m_ShownLevel = std::clamp(m_ShownLevel, 1, kLevels);
  const int n = m_ShownLevel;
  SetElementVisible("level_picture", true);
  SetElementTexture("level_picture", FormatText("level%d_.tga", n));
  SetElementVisible("txt", true);
  SetElementText("txt", EquipmentText(m_Records[n - 1]));
  SetElementText("mission_title", StringText(FormatText("level_cap%d", n)));
}

void CHLoadGame::OnWindowCommand(const std::string& command, const std::string& element) {
  if (command == "mouse_over") {
    if (element == "level_picture") SetElementVisible("red_active", true);
    return;
  }
  if (command == "mouse_out") {
    SetElementVisible("red_active", false);
    return;
  }
  if (command != "mouse_up" || !g_CommandManager) return;
  if (element == "menu") {
    g_CommandManager->Post("return_interface", "", MousePosition(), 0);
  } else if (element == "prev") {
    // At level 1 this asks for level 0; the loop is skipped and level 1 stays shown.
    m_ShownLevel = OfferedAtOrBelow(m_ShownLevel - 1);
    ShowLevelInfo();
  } else if (element == "next") {
    // The next offered level, if there is one.
    int32_t next = m_ShownLevel + 1;
    while (next <= kLevels && !IsOffered(next)) ++next;
    // With no offered level above, the shown level stays and only its info is refreshed.
    if (next <= kLevels) m_ShownLevel = next;
    ShowLevelInfo();
  } else if (element == "level_picture") {
    // Converts to the 0-based index, and the chosen level starts with no carried score.
    g_LevelIndex = m_ShownLevel - 1;
    g_CommandManager->Post("change_interface", "select_level", MousePosition(), 0);
    g_CarriedScore = 0;
  }
}
