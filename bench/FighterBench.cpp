// Fighters on the null device, with the data the builder makes for them:
// one frame of 60 fighters in flight with their batteries firing, dodging
// each other and feeding the display (time per frame), and the load of a
// level's 50 fighters (time per level, and the resident memory it adds).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/files/HFile.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HBezierPath.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/enemies/HFighter.h"
#include "game/shell/HGameState.h"
#include "platform/null/HNullDevice.h"
#include "tools/HDataBuilder.h"
#include "tools/HFighterData.h"
#include "tools/HSplineWriter.h"

namespace {

// A working folder with the fighters' generated files as loose files and a
// straight path toward the ship, with the renderer and the command manager
// of the benchmark in place.
class FighterWorld {
 public:
  FighterWorld() {
    m_Previous = std::filesystem::current_path();
    m_Path = std::filesystem::temp_directory_path() / "halvo-fighter-bench";
    std::filesystem::remove_all(m_Path);
    CHDataBuild build;
    std::string error;
    m_Ok = GenerateFighterData(build, &error);
    for (const auto& [key, entry] : build.Entries()) {
      const std::filesystem::path file = m_Path / "Halvo" / entry.path;
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary)
          .write(reinterpret_cast<const char*>(entry.bytes.data()), static_cast<std::streamsize>(entry.bytes.size()));
    }
    std::vector<uint8_t> spline;
    const D3DXVECTOR3 a(-400.0f, 0.0f, 0.0f), b(-200.0f, 0.0f, 0.0f), c(200.0f, 0.0f, 0.0f), d(400.0f, 0.0f, 0.0f);
    m_Ok = m_Ok && BuildSplineFile("line", true, {{a, b, c, d}}, &spline, &error);
    std::filesystem::create_directories(m_Path / "Halvo" / "splines");
    std::ofstream(m_Path / "Halvo" / "splines" / "line.spl", std::ios::binary)
        .write(reinterpret_cast<const char*>(spline.data()), static_cast<std::streamsize>(spline.size()));
    std::filesystem::current_path(m_Path);

    InstallNullGraphicsBackend();
    ResetSettings();
    CHArchive::Reset();
    m_Ok = m_Ok && SUCCEEDED(m_Graphics.Init(nullptr));
    m_SavedGraphics = g_Graphics;
    m_SavedCommands = g_CommandManager;
    g_Graphics = &m_Graphics;
    g_CommandManager = &m_Commands;
    CHFile file("Halvo\\Splines\\line.spl", false);
    m_Ok = m_Ok && SUCCEEDED(file.Load()) && m_Line.Load(file);
  }
  ~FighterWorld() {
    g_Enemies.clear();
    g_Graphics = m_SavedGraphics;
    g_CommandManager = m_SavedCommands;
    std::error_code ec;
    std::filesystem::current_path(m_Previous, ec);
    std::filesystem::remove_all(m_Path, ec);
  }
  bool Ok() const { return m_Ok; }

  std::filesystem::path m_Path, m_Previous;
  CHGraphics m_Graphics;
  CHCommandManager m_Commands;
  CHBezierPath m_Line;
  CHGraphics* m_SavedGraphics = nullptr;
  CHCommandManager* m_SavedCommands = nullptr;
  bool m_Ok = false;
};

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * 4096;
}

void BM_FighterFrame60(benchmark::State& state) {
  FighterWorld world;
  if (!world.Ok()) {
    state.SkipWithError("no fighter data");
    return;
  }
  std::vector<std::unique_ptr<CHFighter>> fighters;
  for (int i = 0; i < 60; ++i) {
    auto fighter = std::make_unique<CHFighter>(i % HFIGHTER_TYPES);
    fighter->Load();
    fighter->SetVisible(false);
    fighter->Release(&world.m_Line, 25.0f, 1.0f);
    fighter->m_PathDistance = static_cast<float>(i) * 12.0f;
    fighters.push_back(std::move(fighter));
  }
  for (auto _ : state) {
    for (auto& f : fighters) {
      f->Update(1.0f / 60.0f);
      // Keep the whole wave alive and near the ship.
      if (f->m_Life <= 0.0f || f->m_Done || D3DXVec3Length(&f->GetPosition()) > 450.0f) {
        f->m_Life = f->m_MaxLife;
        f->m_Destroyed = 0;
        f->m_Done = 0;
        f->m_DyingTime = 0.0f;
        f->SetVisible(true);
        f->SetPosition(D3DXVECTOR3(-300.0f, 0.0f, 0.0f));
      }
    }
    g_CommandManager->Update();
  }
  state.counters["fighters"] = 60;
}
BENCHMARK(BM_FighterFrame60)->Unit(benchmark::kMicrosecond);

void BM_LoadLevelFighters50(benchmark::State& state) {
  FighterWorld world;
  if (!world.Ok()) {
    state.SkipWithError("no fighter data");
    return;
  }
  long added = 0;
  for (auto _ : state) {
    const long before = ResidentBytes();
    std::vector<std::unique_ptr<CHFighter>> level;
    for (int i = 0; i < 50; ++i) {
      level.push_back(std::make_unique<CHFighter>(i < 40 ? i % HFIGHTER_TYPES : 9));
      level.back()->Load();
      level.back()->SetVisible(false);
      level.back()->SetEngineSound(0.0f, 0.0f, 0.0f);
    }
    added = std::max(added, ResidentBytes() - before);
    state.PauseTiming();
    level.clear();
    state.ResumeTiming();
  }
  state.counters["resident_bytes_added"] = static_cast<double>(added);
}
BENCHMARK(BM_LoadLevelFighters50)->Unit(benchmark::kMillisecond);

}  // namespace
