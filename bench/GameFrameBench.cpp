// One whole game frame on the null backends with the shipped data set: in
// the main menu after the intro, and in play on an empty level (the level's
// parts not registered: the shell's own share of a frame).
#include <benchmark/benchmark.h>

#include <memory>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HGlobals.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HStringTable.h"
#include "Halvo/files/HFile.h"
#include "Halvo/files/HLoader.h"
#include "game/shell/HFactories.h"
#include "game/shell/HGame.h"
#include "game/shell/HGameInterface.h"
#include "platform/HClock.h"
#include "platform/HWindowSystem.h"
#include "platform/null/HNullDevice.h"
#include "support/DataFiles.h"
#include "support/GamePartsScope.h"
#include "support/TestUtil.h"

namespace {

// A private working folder holding links to the built data set.
struct RunFolder {
  RunFolder() { testsupport::LinkBuiltData({"halvo.dat", "Music", "Sounds"}); }
  testutil::TempDir m_Dir;
};

// The game started and brought past its intro into the menus.
struct StartedGame {
  StartedGame() {
    SetWindowSystem(&windows);
    SetClock(&clock);
    InstallNullGraphicsBackend();
    CreateEngineGlobals();
    CHArchive::Reset();
    CHArchive::Init();
    CHLoader().LoadStringTable();
    RegisterGameParts();
    game = std::make_unique<CHGame>();
    ok = SUCCEEDED(game->Init(nullptr, "bench"));
    for (int i = 0; ok && i < 3000 && game->Interface()->IntroStateValue() != CHGameInterface::kIntroDone; ++i) {
      g_CommandManager->Post("keyboard", "fire", "1", 0);
      Frame();
    }
    for (int i = 0; ok && i < 60; ++i) Frame();
  }
  ~StartedGame() {
    game.reset();
    DestroyEngineGlobals();
    CHArchive::Reset();
    SetClock(nullptr);
    SetWindowSystem(nullptr);
  }
  void Frame() {
    clock.Advance(1.0 / 60.0);
    game->Frame();
  }
  RunFolder folder;
  testsupport::GamePartsScope parts;
  CHNullWindowSystem windows;
  CHManualClock clock;
  std::unique_ptr<CHGame> game;
  bool ok = false;
};

void BM_GameFrameMainMenu(benchmark::State& state) {
  StartedGame started;
  if (!started.ok) {
    state.SkipWithError("the game did not start");
    return;
  }
  for (auto _ : state) started.Frame();
}
BENCHMARK(BM_GameFrameMainMenu)->Unit(benchmark::kMicrosecond);

void BM_GameFrameEmptyLevel(benchmark::State& state) {
  StartedGame started;
  if (!started.ok) {
    state.SkipWithError("the game did not start");
    return;
  }
  g_CommandManager->Post("change_game_mode", "in_game", "1", 0);
  g_CommandManager->Post("change_game_mode", "in_game2", "1", 0);
  g_CommandManager->Post("change_game_mode", "game_on", "1", 0);
  for (int i = 0; i < 60; ++i) started.Frame();
  for (auto _ : state) started.Frame();
}
BENCHMARK(BM_GameFrameEmptyLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
