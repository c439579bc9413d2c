// The player's ship's frame on the null device: steering input, the shield
// up, twenty enemy shots to test against bubble and hull, a few enemies near
// enough for the contact test, the feed to the heads-up display.
#include <benchmark/benchmark.h>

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
#include "support/DataFiles.h"
#include "support/NullGraphicsSession.h"
#include "tools/HShipModels.h"

namespace {

// Each iteration posts the frame's steering input and twenty enemy shots and times only the ship's
// Update. The command ageing, the render and the clearing of the null device's call and draw
// records run with the timer paused, so those records do not grow from one iteration to the next.
void BM_ShipFrame(benchmark::State& state) {
  testsupport::NullGraphicsSession session;
  CHDataBuild build;
  std::string error;
  if (!session.Ready() || !GenerateShipModels(build, &error) || !testsupport::WriteBuildFiles(build)) {
    state.SkipWithError("no ship data or no null device");
    return;
  }
  CHGraphics& graphics = session.Graphics();
  CHCommandManager& commands = session.Commands();
  ResetLevelGlobals();
  g_Difficulty = 2;
  g_ControlEnabled = 1;
  g_FrameDelta = 1.0f / 60.0f;

  // The vector owns the enemies and g_Enemies holds only raw pointers; g_Enemies is emptied before
  // the vector is destroyed on return. The eight sit at z = -6 with x from -4 down to -25 in steps
  // of 3, and y cycles through 0, 1, 2.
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
    // The shields are posted once and aged by one Update before timing starts, so every timed
    // frame runs with the shield up.
    commands.Post("keyboard", "shields", "1", 0);
    ship->Update(g_FrameDelta);
    commands.Update();
    for (auto _ : state) {
      commands.Post("joystick", "move", "0.25,-0.1,3,-1", 0);
      commands.Post("keyboard", "left", "1", 0);
      // Shot i runs along x at z = -6 from -30 to -28 + i, so the shots end between -28 and -9,
      // with y cycling through -2 to 2.
      for (int i = 0; i < 20; ++i)
        commands.AddEnemyShot(D3DXVECTOR3(-30.0f, static_cast<float>(i % 5) - 2.0f, -6.0f),
                              D3DXVECTOR3(-28.0f + static_cast<float>(i), static_cast<float>(i % 5) - 2.0f, -6.0f),
                              0.2f, i, 1, "1", 0);
      ship->Update(g_FrameDelta);
      state.PauseTiming();
      commands.Update();
      graphics.Render();
      session.Device()->m_Calls.clear();
      session.Device()->m_Draws.clear();
      state.ResumeTiming();
    }
  }
  // Empties the registry before the enemies vector frees the objects, then resets the level
  // globals for the next benchmark.
  g_Enemies.clear();
  ResetLevelGlobals();
}
BENCHMARK(BM_ShipFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
