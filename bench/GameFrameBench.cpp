// One whole game frame on the null backends with the shipped data set: in
// the main menu after the intro, and in play on an empty level (the level's
// parts not registered: the shell's own share of a frame).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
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

namespace {

namespace fs = std::filesystem;

// A private working folder holding links to the built data set.
struct RunFolder {
  RunFolder() {
    m_Previous = fs::current_path();
    m_Path = fs::temp_directory_path() / ("halvo-frame-bench-" + std::to_string(::getpid()));
    fs::create_directories(m_Path / "Halvo");
    const fs::path run = fs::path(HALVO_BUILD_DIR) / "run" / "Halvo";
    std::error_code ec;
    fs::create_symlink(run / "halvo.dat", m_Path / "Halvo" / "halvo.dat", ec);
    fs::create_directory_symlink(run / "Music", m_Path / "Halvo" / "Music", ec);
    fs::create_directory_symlink(run / "Sounds", m_Path / "Halvo" / "Sounds", ec);
    fs::current_path(m_Path);
  }
  ~RunFolder() {
    std::error_code ec;
    fs::current_path(m_Previous, ec);
    fs::remove_all(m_Path, ec);
  }
  fs::path m_Path, m_Previous;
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
