// The explosions and visual effects of a level:
//   BM_BuildEffectPools   building the explosion manager (105 fighter and 45
//                         destroyer explosions, debris on) and the effect
//                         manager (260 effects): time, and the resident
//                         memory they add ("resident_mb");
//   BM_EffectsFrameNull   one frame with fifteen fighter explosions with
//                         debris and twenty effects running, updated and
//                         drawn on the null device (time per frame);
//   BM_EffectsFrameGL     the same frame on the OpenGL device at 1024 × 768
//                         with bloom, against the frame without them: the
//                         counters "off_ms", "on_ms" and "ratio" (needs a display).
// The data set is built once from the source tree into a temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "Halvo/core/HCamera.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/files/HFile.h"
#include "Halvo/render/HGraphics.h"
#include "game/effects/HExplosionManager.h"
#include "game/effects/HFighterExplosion.h"
#include "game/effects/HVFX.h"
#include "game/effects/HVFXManager.h"
#include "platform/null/HNullDevice.h"
#include "support/GLGraphicsSession.h"
#include "support/NullGraphicsSession.h"
#include "tools/HDataBuilder.h"

namespace {

namespace fs = std::filesystem;

// The built data set, made once per run; the working folder moves into it.
class DataFolder {
 public:
  static bool Enter() {
    static DataFolder folder;
    if (!folder.m_Ready) return false;
    fs::current_path(folder.m_Path);
    CHArchive::Reset();
    return SUCCEEDED(CHArchive::Init());
  }

 private:
  DataFolder() {
    m_Path = fs::temp_directory_path() / "halvo-effects-bench";
    HDataBuildOptions options;
    options.dataFolder = std::string(HALVO_SOURCE_DIR) + "/data";
    options.outFolder = m_Path.string();
    std::string error;
    m_Ready = BuildDataSet(options, &error);
  }
  fs::path m_Path;
  bool m_Ready = false;
};

// The renderer's camera one benchmark runs with: at the origin, looking along +x.
struct Scene {
  CHCamera camera{"camera"};
  void Look(CHGraphics& graphics) {
    camera.m_Eye = D3DXVECTOR3(0, 0, 0);
    camera.m_LookAt = D3DXVECTOR3(1, 0, 0);
    camera.m_Up = D3DXVECTOR3(0, 0, 1);
    camera.m_SceneNear = 1.0f;
    camera.m_SceneFar = 2000.0f;
    camera.m_BackgroundNear = 1.0f;
    camera.m_BackgroundFar = 5000.0f;
    graphics.SetCamera(&camera, false);
  }
};

// The null renderer on the built data set, with debris on, looking through
// the scene's camera.
struct NullScene : Scene {
  testsupport::NullGraphicsSession session;
  // False (the benchmark skipped with the reason) without the data or the device.
  bool Start(benchmark::State& state) {
    g_Settings.Gibs = true;
    if (!DataFolder::Enter()) {
      state.SkipWithError("no data set");
      return false;
    }
    if (!session.Ready()) {
      state.SkipWithError("no null device");
      return false;
    }
    Look(session.Graphics());
    return true;
  }
};

// Resident memory of the process in bytes (also right under a sanitizer's
// own allocator, which the C library's heap figures do not see).
size_t Resident() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

void BM_BuildEffectPools(benchmark::State& state) {
  NullScene scene;
  if (!scene.Start(state)) return;
  double heap = 0.0;
  for (auto _ : state) {
    const size_t before = Resident();
    auto explosions = std::make_unique<CHExplosionManager>();
    explosions->Init();
    auto effects = std::make_unique<CHVFXManager>();
    effects->Init();
    const size_t after = Resident();
    // The first build takes its memory from the system; later ones reuse it.
    heap = std::max(heap, static_cast<double>(after > before ? after - before : 0) / (1024.0 * 1024.0));
    state.PauseTiming();
    explosions.reset();
    effects.reset();
    state.ResumeTiming();
  }
  state.counters["resident_mb"] = heap;
  ResetSettings();
}
BENCHMARK(BM_BuildEffectPools)->Unit(benchmark::kMillisecond)->Iterations(3);

// Keeps fifteen fighter explosions with debris and twenty effects running.
void Feed(const CHExplosionManager& explosions, const CHVFXManager& effects) {
  int running = 0;
  for (CHFighterExplosion* e : explosions.GetFighterPool(2)) running += e->IsActive() ? 1 : 0;
  for (int i = running; i < 15; ++i) {
    const std::string at = std::to_string(40 + 4 * i) + "," + std::to_string(i % 5 * 8 - 16) + ",0";
    g_CommandManager->Post("f_exp", "pos", "2," + at + ",0,0,0,1,1", 0);
  }
  const char* kinds[4] = {"laser", "plasma", "rocket", "fighter"};
  for (int k = 0; k < 4; ++k) {
    const int kind = CHVFX::KindOf(kinds[k]);
    int busy = 0;
    for (CHVFX* e : effects.Pool(kind)) busy += e->IsRunning() ? 1 : 0;
    for (int i = busy; i < 5; ++i)
      g_CommandManager->Post("set_vfx", kinds[k], std::to_string(50 + 3 * i) + "," + std::to_string(k * 6 - 9) + ",4,0,0,1",
                             0);
  }
}

// Runs the managers and the renderer for one frame; the feeding is not timed.
template <typename Frame>
void RunFrames(benchmark::State& state, CHExplosionManager& explosions, CHVFXManager& effects, Frame frame) {
  for (int i = 0; i < 60; ++i) {  // past the effects' first, hidden flash
    Feed(explosions, effects);
    frame();
  }
  for (auto _ : state) {
    state.PauseTiming();
    Feed(explosions, effects);
    state.ResumeTiming();
    frame();
  }
}

void BM_EffectsFrameNull(benchmark::State& state) {
  NullScene scene;
  if (!scene.Start(state)) return;
  CHGraphics& graphics = scene.session.Graphics();
  CHExplosionManager explosions;
  explosions.Init();
  CHVFXManager effects;
  effects.Init();
  CHNullDevice* device = scene.session.Device();
  using Clock = std::chrono::steady_clock;
  double updates = 0.0;
  RunFrames(state, explosions, effects, [&] {
    const auto start = Clock::now();
    explosions.Update(1.0f / 60.0f);
    effects.Update(1.0f / 60.0f);
    updates += std::chrono::duration<double>(Clock::now() - start).count();
    graphics.Render();
    g_CommandManager->Update();
    device->m_Calls.clear();
    device->m_Draws.clear();
  });
  // The managers' own share of the frame (the rest is the null device's recording).
  state.counters["update_us"] = updates * 1e6 / (static_cast<double>(state.iterations()) + 60.0);
  ResetSettings();
}
BENCHMARK(BM_EffectsFrameNull)->Unit(benchmark::kMicrosecond);

void BM_EffectsFrameGL(benchmark::State& state) {
  constexpr int kW = 1024, kH = 768;
  Scene scene;  // outlives the renderer that looks through its camera
  testsupport::GLGraphicsSession session;
  std::string error;
  if (!session.Open("effects bench", kW, kH, &error)) {
    state.SkipWithError(("no display: " + error).c_str());
    return;
  }
  if (!DataFolder::Enter()) {
    state.SkipWithError("no data set");
    return;
  }
  g_Settings.Bloom = true;
  g_Settings.UseMotionBlur = true;
  g_Settings.Gibs = true;
  session.InstallCommands();
  CHGraphics* graphics = session.StartRenderer();
  if (!graphics) {
    state.SkipWithError("no device");
    return;
  }
  scene.Look(*graphics);
  CHExplosionManager explosions;
  explosions.Init();
  CHVFXManager effects;
  effects.Init();
  using Clock = std::chrono::steady_clock;
  double off = 0.0, on = 0.0;
  auto render = [&](bool withEffects) {
    const auto start = Clock::now();
    if (withEffects) {
      explosions.Update(1.0f / 60.0f);
      effects.Update(1.0f / 60.0f);
    }
    graphics->Render();
    g_CommandManager->Update();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  // The managers read the requests in the frame they are posted, before
  // the end of the frame drops them.
  RunFrames(state, explosions, effects, [&] {
    on += render(true);
    off += render(false);
  });
  const double n = static_cast<double>(state.iterations());
  state.counters["off_ms"] = off * 1000.0 / (n + 60.0);
  state.counters["on_ms"] = on * 1000.0 / (n + 60.0);
  state.counters["ratio"] = off > 0.0 ? on / off : 0.0;
}
BENCHMARK(BM_EffectsFrameGL)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
