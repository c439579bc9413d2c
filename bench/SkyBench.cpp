// One frame of the sky on the null device, as the player's ship runs it: the
// drift of drifters and clouds, the placement at the camera, the update of
// every sky object (clouds rebuild their puffs), and the field of passing
// rocks. The skies are the generated ones of the densest levels. Reported as
// time per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Halvo/core/HSettings.h"
#include "Halvo/render/HGraphics.h"
#include "game/sky/HSkyBox.h"
#include "game/sky/HStarField.h"
#include "platform/null/HNullDevice.h"
#include "support/DataFiles.h"
#include "support/NullGraphicsSession.h"
#include "tools/HSkyData.h"

namespace {

// The generated sky data, made once for the process.
const CHDataBuild* SkyData() {
  static CHDataBuild build;
  static const bool ready = [] {
    std::string error;
    return GenerateSkyData(build, &error);
  }();
  return ready ? &build : nullptr;
}

void BM_SkyFrame(benchmark::State& state) {
  const CHDataBuild* data = SkyData();
  if (!data) {
    state.SkipWithError("sky data could not be made");
    return;
  }
  testsupport::NullGraphicsSession session;
  if (!session.Ready() || !testsupport::WriteBuildFiles(*data)) {
    state.SkipWithError("no null device");
    return;
  }
  g_Settings.Lens = true;
  CHGraphics& graphics = session.Graphics();
  {
    CHSkyBox sky(static_cast<int>(state.range(0)) - 1);
    sky.Init();
    CHStarField stars("stone.adf", false, 0.1f, 0.3f);
    stars.m_BoxMin = D3DXVECTOR3(-100.0f, -100.0f, -100.0f);
    stars.m_BoxMax = D3DXVECTOR3(100.0f, 100.0f, 100.0f);
    stars.m_Count = sky.m_DebrisCount;
    stars.Init();
    const D3DXVECTOR3 drift(-1.0f, 0.0f, 0.0f), eye(0.0f, 0.0f, 0.0f);
    stars.SetDrift(true, &drift);
    const float dt = 1.0f / 60.0f;
    for (auto _ : state) {
      const D3DXVECTOR3 drifters(0.0f, 0.0f, -sky.m_DrifterSpeed * dt);
      const D3DXVECTOR3 clouds(0.0f, 0.0f, -sky.m_CloudSpeed * dt);
      sky.SetPosition(&eye);
      sky.DriftLayers(&drifters, &clouds, dt, true);
      sky.Update(dt);
      stars.SetSpeed(sky.m_DebrisSpeed);
      stars.Update(dt);
      graphics.ClearFrameLists();
    }
    state.counters["objects"] = static_cast<double>(sky.m_Backdrops.size() + sky.m_Scenery.size() +
                                                    sky.m_Clouds.size() + sky.m_Drifters.size() + 2);
    state.counters["rocks"] = static_cast<double>(stars.Pieces().size());
  }
  graphics.Shutdown();
}
// Level 19 has the most drifters and rocks, level 20 the most backdrops and clouds.
BENCHMARK(BM_SkyFrame)->Arg(19)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace
