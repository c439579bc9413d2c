// The heaviest mission on the null device, with the data the builder makes:
// the build of the last level's mission with every enemy it makes (time, and
// the resident memory it adds), and one frame of its busiest wave with every
// ship of that wave released (time per frame).
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/core/HUtil.h"
#include "Halvo/files/HFile.h"
#include "Halvo/render/HGraphics.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/mission/HArcadeMission.h"
#include "game/shell/HGameState.h"
#include "platform/null/HNullDevice.h"
#include "support/DataFiles.h"
#include "support/NullGraphicsSession.h"
#include "tools/HDataBuilder.h"
#include "tools/HFighterData.h"
#include "tools/HMissionData.h"

namespace {

constexpr int kHeaviest = HMISSION_COUNT - 1;

// A private working folder with the fighters' and the missions' generated
// files as loose files, with the renderer and the command manager of the
// benchmark in place.
class MissionWorld {
 public:
  MissionWorld() {
    CHDataBuild build;
    std::string error;
    m_Ok = m_Session.Ready() && GenerateFighterData(build, &error) && GenerateMissionData(build, &error) &&
           testsupport::WriteBuildFiles(build);
    g_ControlEnabled = 1;
    g_Difficulty = 2;
    g_SectorEdge1 = D3DXVECTOR3(-0.7071068f, 0.0f, 0.7071068f - 3.0f);
    g_SectorEdge2 = D3DXVECTOR3(-0.9848078f, 0.0f, -0.1736482f - 3.0f);
  }
  ~MissionWorld() { g_Enemies.clear(); }
  bool Ok() const { return m_Ok; }

  testsupport::NullGraphicsSession m_Session;
  bool m_Ok = false;
};

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * 4096;
}

void BM_BuildHeaviestMission(benchmark::State& state) {
  MissionWorld world;
  if (!world.Ok()) {
    state.SkipWithError("no mission data");
    return;
  }
  long added = 0;
  size_t enemies = 0;
  for (auto _ : state) {
    const long before = ResidentBytes();
    auto mission = std::make_unique<CHArcadeMission>(kHeaviest);
    mission->Load();
    added = std::max(added, ResidentBytes() - before);
    enemies = g_EnemyRegistry.Count();
    state.PauseTiming();
    mission.reset();
    state.ResumeTiming();
  }
  state.counters["enemies"] = static_cast<double>(enemies);
  state.counters["resident_bytes_added"] = static_cast<double>(added);
}
BENCHMARK(BM_BuildHeaviestMission)->Unit(benchmark::kMillisecond);

void BM_BusiestWaveFrame(benchmark::State& state) {
  MissionWorld world;
  if (!world.Ok()) {
    state.SkipWithError("no mission data");
    return;
  }
  CHArcadeMission mission(kHeaviest);
  mission.Load();
  size_t busiest = 0;
  for (size_t i = 0; i < mission.m_Waves.size(); ++i)
    if (mission.m_Waves[i].m_LiveCount > mission.m_Waves[busiest].m_LiveCount) busiest = i;
  // Straight into that wave, and on until every one of its ships is out.
  mission.m_StartDelay = CHArcadeMission::kStartDelay;
  mission.m_ReadyPosted = true;
  mission.m_WaveIndex = static_cast<int32_t>(busiest);
  CHMissionWave& wave = mission.m_Waves[busiest];
  auto allOut = [&wave] {
    for (auto* groups : {&wave.m_FighterGroups, &wave.m_DestroyerGroups})
      for (const CHEnemyGroup& g : *groups)
        for (const auto& e : g.m_Enemies)
          if (!e->IsVisible()) return false;
    return true;
  };
  for (int i = 0; i < 2000 && !allOut(); ++i) {
    mission.Update(0.1f);
    g_CommandManager->Update();
  }
  for (auto _ : state) {
    mission.m_WaveTimer = 0.0f;  // nobody leaves
    mission.Update(1.0f / 60.0f);
    g_CommandManager->Update();
  }
  state.counters["ships"] = static_cast<double>(wave.m_LiveCount);
}
BENCHMARK(BM_BusiestWaveFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
