// One frame of the heads-up display's size on the null device: a screen of
// 300 elements (windows in a few texture runs, buttons, and text boxes
// without fonts) updated, its entries built into batches and the interface
// pass drawn.
#include <benchmark/benchmark.h>

#include <string>

#include "Halvo/interface/HButton.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/interface/HScreen.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/interface/HTextBox.h"
#include "Halvo/interface/HWindow.h"
#include "platform/null/HNullDevice.h"
#include "support/NullGraphicsSession.h"

namespace {

constexpr int kElements = 300;

void BM_InterfaceScreen300(benchmark::State& state) {
  testsupport::NullGraphicsSession session({"interface.fx"});
  if (!session.Ready()) {
    state.SkipWithError("no null device");
    return;
  }
  // Small textures for the runs (uncompressed 24-bit TGA, 4 x 4, grey).
  std::string tga(18, '\0');
  tga[2] = 2;
  tga[12] = 4;
  tga[14] = 4;
  tga[16] = 24;
  tga[17] = 0x20;
  tga += std::string(4 * 4 * 3, '\x80');
  for (int i = 0; i < kElements / 25; ++i) testutil::WriteFile("Halvo/textures/hud" + std::to_string(i) + ".tga", tga);
  CHGraphics& graphics = session.Graphics();
  CHCommandManager& commands = session.Commands();

  CHScreen screen;
  for (int i = 0; i < kElements; ++i) {
    CHWindow* w;
    if (i % 10 == 9) {
      w = new CHTextBox("t" + std::to_string(i), 100, 20, "hud", "", "", 0, false, false, 0.0f, 0xFFFFFFFFu,
                        0xFF000000u);
    } else if (i % 10 == 8) {
      w = new CHButton("b" + std::to_string(i), 64, 24, 0, 0, 0, 24, 0, 48, 64, 128);
    } else {
      w = new CHWindow("w" + std::to_string(i), 16, 16, 0, 0, 64, 64);
    }
    // Runs of a few elements share a texture, as the display's bars and digits do.
    w->m_TextureNames.push_back("hud" + std::to_string(i / 25) + ".tga");
    w->m_EffectName = "interface.fx";
    w->SetPosition(static_cast<float>((i * 37) % 1000), static_cast<float>((i * 13) % 740));
    screen.m_Controls.push_back(w);
  }
  screen.SetVisible(true);

  CHNullDevice* null = session.Device();
  // A benchmark measures the engine: the null device only counts its calls.
  null->m_Recording = false;
  for (auto _ : state) {
    commands.Post("mouse", "move", "500,300", 0);
    screen.Update(0.016f);
    null->BeginScene();
    graphics.BuildInterfaceBatches();
    graphics.DrawInterface();
    null->EndScene();
    benchmark::DoNotOptimize(graphics.m_InterfaceBatches.size());
    graphics.ClearInterfaceEntries();
    commands.Update();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_InterfaceScreen300)->Unit(benchmark::kMicrosecond);

}  // namespace
