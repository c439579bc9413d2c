// The player's ship's frame on the null device: steering input, the shield
// up, twenty enemy shots to test against bubble and hull, a few enemies near
// enough for the contact test, the feed to the heads-up display.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/files/HFile.h"
#include "Halvo/render/HGraphics.h"
#include "game/enemies/HEnemy.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/shell/HGameState.h"
#include "game/ship/HSpaceCamera.h"
#include "platform/null/HNullDevice.h"
#include "tools/HShipModels.h"

namespace {

// A private working folder holding the ship's generated files.
class ShipFolder {
 public:
  ShipFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "halvo-bench-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    m_Path = mkdtemp(buffer.data());
    m_Previous = std::filesystem::current_path();
    std::filesystem::current_path(m_Path);
    CHDataBuild build;
    std::string error;
    m_Ok = GenerateShipModels(build, &error);
    for (const auto& entry : build.Entries()) {
      const std::filesystem::path path = "Halvo/" + entry.second.path;
      std::filesystem::create_directories(path.parent_path());
      FILE* file = std::fopen(path.c_str(), "wb");
      if (!file) {
        m_Ok = false;
        continue;
      }
      std::fwrite(entry.second.bytes.data(), 1, entry.second.bytes.size(), file);
      std::fclose(file);
    }
  }
  ~ShipFolder() {
    std::error_code ec;
    std::filesystem::current_path(m_Previous, ec);
    std::filesystem::remove_all(m_Path, ec);
  }
  bool m_Ok = false;
  std::filesystem::path m_Path, m_Previous;
};

void BM_ShipFrame(benchmark::State& state) {
  ShipFolder folder;
  InstallNullGraphicsBackend();
  ResetSettings();
  CHArchive::Reset();
  CHGraphics graphics;
  if (!folder.m_Ok || FAILED(graphics.Init(nullptr))) {
    state.SkipWithError("no ship data or no null device");
    return;
  }
  CHGraphics* savedGraphics = g_Graphics;
  g_Graphics = &graphics;
  CHCommandManager commands;
  CHCommandManager* savedCommands = g_CommandManager;
  g_CommandManager = &commands;
  ResetLevelGlobals();
  g_Difficulty = 2;
  g_ControlEnabled = 1;
  g_FrameDelta = 1.0f / 60.0f;

  std::vector<std::unique_ptr<CHEnemy>> enemies;
  g_Enemies.clear();
  for (int i = 0; i < 8; ++i) {
    enemies.push_back(std::make_unique<CHEnemy>("fighter", HENEMY_FIGHTER));
    enemies.back()->SetPositionXYZ(-4.0f - static_cast<float>(i) * 3.0f, static_cast<float>(i % 3), -6.0f);
    g_Enemies.push_back(enemies.back().get());
  }
  {
    auto ship = std::make_unique<CHSpaceCamera>(0);
    ship->Init();
    commands.Post("keyboard", "shields", "1", 0);
    ship->Update(g_FrameDelta);
    commands.Update();
    for (auto _ : state) {
      commands.Post("joystick", "move", "0.25,-0.1,3,-1", 0);
      commands.Post("keyboard", "left", "1", 0);
      for (int i = 0; i < 20; ++i)
        commands.AddEnemyShot(D3DXVECTOR3(-30.0f, static_cast<float>(i % 5) - 2.0f, -6.0f),
                              D3DXVECTOR3(-28.0f + static_cast<float>(i), static_cast<float>(i % 5) - 2.0f, -6.0f),
                              0.2f, i, 1, "1", 0);
      ship->Update(g_FrameDelta);
      state.PauseTiming();
      commands.Update();
      graphics.Render();
      static_cast<CHNullDevice*>(graphics.m_pDevice)->m_Calls.clear();
      static_cast<CHNullDevice*>(graphics.m_pDevice)->m_Draws.clear();
      state.ResumeTiming();
    }
  }
  g_Enemies.clear();
  ResetLevelGlobals();
  g_CommandManager = savedCommands;
  g_Graphics = savedGraphics;
}
BENCHMARK(BM_ShipFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
