// The heads-up display's layout "game.int": loaded into the display as every
// level start does (the same display again for every input), then shown and
// updated for some frames with the commands a level sends it.
#include "Halvo/core/HCommandManager.h"
#include "fuzz/HFuzzShell.h"
#include "game/hud/HGameHud.h"
#include "game/shell/HGameState.h"

namespace {

// What a level posts to the display in one frame.
const std::pair<const char*, const char*> kCommands[] = {
    {"player_pos", ""},
    {"update_weapon_icons", "2,0,1,1,2,3,4,1,2"},
    {"shields", "on"},
    {"energy", "0.5"},
    {"f_i", "100,100,1,1"},
    {"d_i", "900,40,0,1"},
    {"b_i", "10,700,1,0"},
    {"small_message", "target_locked"},
    {"message", "0"},
    {"enemy_hit", "30"},
    {"score", "5"},
    {"target_info", "7"},
    {"change_target", "2"},
    {"target_fighter3", "300,200,0,0,0,50,30,1,100,100,200,200"},
    {"target_fighter3", "300,200,0,0,0,50,0,-2,400,300,420,330"},
    {"target_fighter3", "300,200,0,0,0,50,0,-1,500,500,520,530"},
    {"target_pos", ""},
    {"rockets_send", ""},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HFuzzShellSetUp();
  static CHGameHud* hud = new CHGameHud();
  HFuzzWrite("Halvo/interface/1024x768/game.int", data, size);
  g_CarriedScore = 120;
  const int32_t weapons[HWEAPON_STATE_WORDS] = {37, 5, 1, 2, 3, 1, 2, 1, 1, 1, 0, 0, 2};
  for (int i = 0; i < HWEAPON_STATE_WORDS; ++i) g_WeaponState[i] = weapons[i];
  hud->Load();
  hud->SetVisible(true);
  for (int frame = 0; frame < 3; ++frame) {
    for (const auto& [command, argument] : kCommands) g_CommandManager->Post("game_interface", command, argument, 0);
    HFuzzFrame(hud);
  }
  hud->SetVisible(false);
  HFuzzClearCommands();
  return 0;
}
