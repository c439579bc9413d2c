// One frame of the heads-up display's size on the null device: a screen of
// 300 elements (windows in a few texture runs, buttons, and text boxes
// without fonts) updated, its entries built into batches and the interface
// pass drawn.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Halvo/interface/HButton.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/interface/HScreen.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/interface/HTextBox.h"
#include "Halvo/interface/HWindow.h"
#include "platform/null/HNullDevice.h"

namespace {

constexpr int kElements = 300;

// A private folder with the interface effect, removed afterwards.
struct InterfaceFolder {
  InterfaceFolder() {
    m_Previous = std::filesystem::current_path();
    m_Path = std::filesystem::temp_directory_path() / ("halvo-interface-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_Path / "Halvo" / "effects");
    std::filesystem::current_path(m_Path);
    std::ofstream(m_Path / "Halvo" / "effects" / "interface.fx") << "texture tex0\ntechnique t\n pass p\n end\nend\n";
    // Small textures for the runs (uncompressed 24-bit TGA, 4 × 4, grey).
    std::filesystem::create_directories(m_Path / "Halvo" / "textures");
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 4;
    tga[14] = 4;
    tga[16] = 24;
    tga[17] = 0x20;
    tga += std::string(4 * 4 * 3, '\x80');
    for (int i = 0; i < kElements / 25; ++i)
      std::ofstream(m_Path / "Halvo" / "textures" / ("hud" + std::to_string(i) + ".tga"), std::ios::binary) << tga;
  }
  ~InterfaceFolder() {
    std::error_code ec;
    std::filesystem::current_path(m_Previous, ec);
    std::filesystem::remove_all(m_Path, ec);
  }
  std::filesystem::path m_Path, m_Previous;
};

void BM_InterfaceScreen300(benchmark::State& state) {
  InterfaceFolder folder;
  InstallNullGraphicsBackend();
  ResetSettings();
  CHGraphics graphics;
  if (FAILED(graphics.Init(nullptr))) {
    state.SkipWithError("no null device");
    return;
  }
  CHGraphics* savedGraphics = g_Graphics;
  CHCommandManager commands;
  CHCommandManager* savedCommands = g_CommandManager;
  g_Graphics = &graphics;
  g_CommandManager = &commands;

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

  IDirect3DDevice9* device = graphics.m_pDevice;
  // A benchmark measures the engine: the null device only counts its calls.
  static_cast<CHNullDevice*>(device)->m_Recording = false;
  for (auto _ : state) {
    commands.Post("mouse", "move", "500,300", 0);
    screen.Update(0.016f);
    device->BeginScene();
    graphics.BuildInterfaceBatches();
    graphics.DrawInterface();
    device->EndScene();
    benchmark::DoNotOptimize(graphics.m_InterfaceBatches.size());
    graphics.ClearInterfaceEntries();
    commands.Update();
  }
  state.SetItemsProcessed(state.iterations() * kElements);

  g_Graphics = savedGraphics;
  g_CommandManager = savedCommands;
}
BENCHMARK(BM_InterfaceScreen300)->Unit(benchmark::kMicrosecond);

}  // namespace
