// Fighters on the null device, with the data the builder makes for them:
// one frame of 60 fighters in flight with their batteries firing, dodging
// each other and feeding the display (time per frame), and the load of a
// level's 50 fighters (time per level, and the resident memory it adds).
#include <benchmark/benchmark.h>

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
#include "support/DataFiles.h"
#include "support/NullGraphicsSession.h"
#include "support/TestUtil.h"
#include "tools/HDataBuilder.h"
#include "tools/HFighterData.h"
#include "tools/HSplineWriter.h"

namespace {

// A private working folder with the fighters' generated files as loose files
// and a straight path toward the ship, with the renderer and the command
// manager of the benchmark in place.
class FighterWorld {
 public:
  FighterWorld() {
    CHDataBuild build;
    std::string error;
    m_Ok = m_Session.Ready() && GenerateFighterData(build, &error) && testsupport::WriteBuildFiles(build);
    std::vector<uint8_t> spline;
    const D3DXVECTOR3 a(-400.0f, 0.0f, 0.0f), b(-200.0f, 0.0f, 0.0f), c(200.0f, 0.0f, 0.0f), d(400.0f, 0.0f, 0.0f);
    m_Ok = m_Ok && BuildSplineFile("line", true, {{a, b, c, d}}, &spline, &error);
    testutil::WriteFile("Halvo/splines/line.spl", std::string(spline.begin(), spline.end()));
    CHFile file("Halvo\\Splines\\line.spl", false);
    m_Ok = m_Ok && SUCCEEDED(file.Load()) && m_Line.Load(file);
  }
  ~FighterWorld() { g_Enemies.clear(); }
  bool Ok() const { return m_Ok; }

  testsupport::NullGraphicsSession m_Session;
  CHBezierPath m_Line;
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
