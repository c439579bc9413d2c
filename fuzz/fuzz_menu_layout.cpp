// The menu screens' layouts: the first byte of the input picks a screen, the
// rest is its layout file. The screen is made by the game's own factory,
// loaded, shown, updated and every control clicked, then hidden and deleted.
#include <memory>

#include "fuzz/HFuzzShell.h"

namespace {

struct MenuScreen {
  const char* name;
  const char* layout;
};

// The screens the interface manager makes from their layouts (the heads-up
// display has a harness of its own).
const MenuScreen kScreens[] = {
    {"main_menu", "main.int"}, {"credits", "credits.int"}, {"options", "options.int"},
    {"load_game", "load.int"}, {"authors", "authors.int"}, {"results", "results.int"},
    {"loading", "loading.int"}, {"select_level", "select.int"}, {"sure", "sure.int"},
    {"fade", "fade.int"},      {"splash", "splash.int"},
};
constexpr size_t kScreenCount = sizeof kScreens / sizeof kScreens[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HFuzzShellSetUp();
  if (size == 0) return 0;
  const MenuScreen& entry = kScreens[data[0] % kScreenCount];
  HFuzzWrite(std::string("Halvo/interface/1024x768/") + entry.layout, data + 1, size - 1);
  HFuzzShellSettings();
  std::unique_ptr<CHScreen> screen(g_ScreenFactories.at(entry.name)());
  screen->Init();
  screen->SetVisible(true);
  HFuzzFrame(screen.get());
  HFuzzClickControls(screen.get(), 48);
  screen->SetVisible(false);
  HFuzzFrame(screen.get());
  screen.reset();
  HFuzzClearCommands();
  return 0;
}
