// A save file: the first byte of the input picks the level number (2 to 20),
// the rest is the content of "save<n>.sav" as its readers see it (the file is
// stored scrambled as the game's writer stores it). It is read by the level
// selection screen (shown, paged and chosen) and by the ship's load of that
// level: the ship (built once) reads its weapons from the file as its load
// does, starts the level's first frame and steps through its weapon groups,
// with the heads-up display showing what the ship sends it.
#include <filesystem>
#include <string>

#include "fuzz/HFuzzShell.h"
#include "game/hud/HGameHud.h"
#include "game/shell/HLoadGame.h"
#include "game/shell/HSaveFiles.h"
#include "game/ship/HShipLinks.h"
#include "game/ship/HSpaceCamera.h"
#include "game/ship/HWeaponState.h"

namespace {

struct Level {
  CHLoadGame selection;
  CHSpaceCamera ship{1};
  CHGameHud hud;
  Level() {
    selection.Init();
    // The ship without its sky and star field: neither reads the save file.
    g_ShipSkyFactory = nullptr;
    g_ShipStarsFactory = nullptr;
    ship.Init();
    hud.Load();
    hud.SetVisible(true);
    HFuzzClearCommands();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HFuzzShellSetUp();
  static Level* level = new Level();
  static std::string last;
  if (!last.empty()) std::filesystem::remove(last);
  if (size == 0) return 0;
  const int number = HSAVE_FIRST_NUMBER + data[0] % (HSAVE_LAST_NUMBER - HSAVE_FIRST_NUMBER + 1);
  last = "Halvo/Saves/save" + std::to_string(number) + ".sav";
  HFuzzWriteScrambled(last, data + 1, size - 1);

  // The level selection screen at that level.
  g_LevelIndex = number - 1;
  level->selection.FindSaves();
  level->selection.SetVisible(true);
  HFuzzFrame(&level->selection);
  for (const char* element : {"prev", "next", "next", "level_picture"}) {
    g_CommandManager->Post("window", "mouse_up", element, 0);
    HFuzzFrame(&level->selection);
  }
  level->selection.SetVisible(false);
  HFuzzClearCommands();

  // The ship's load of that level: its weapons from the save file, the shield
  // they name; then the level's first frame and a step through every group.
  level->ship.m_LevelIndex = number - 1;
  LoadWeaponState(number - 1);
  level->ship.SelectShield(g_WeaponState[HWS_SHIELD_KIND] + 1);
  g_ControlEnabled = 1;
  g_CommandManager->Post("space_camera", "first_frame", "", 0);
  for (int frame = 0; frame < 8; ++frame) {
    if (frame > 0) g_CommandManager->Post("keyboard", "weapons1", "1", 0);
    level->ship.Update(g_FrameDelta * g_GameSpeed);
    HFuzzFrame(&level->hud);
  }
  HFuzzClearCommands();
  return 0;
}
