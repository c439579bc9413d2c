// The cost of the whole-screen passes: a 1024 × 768 frame with the bloom and
// the explosion blur against the same frame without them, on the OpenGL
// device (Mesa's software renderer under Xvfb). The figure is the counter
// "ratio": the time of a frame with the passes over the time of one without
// (off_ms, on_ms); "cpu_ratio" is the same for the CPU time of all threads.
// Needs a display and the shipped effects (read from the source tree).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Halvo/files/HFile.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/render/HPostEffects.h"
#include "Halvo/core/HSettings.h"
#include "platform/gl/HGLDevice.h"
#include "support/GLGraphicsSession.h"

namespace {

constexpr int kW = 1024;
constexpr int kH = 768;

// Some bright and dark squares, so the passes work on a picture.
void DrawScene(IDirect3DDevice9* d) {
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101830u, 1.0f, 0);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetTexture(0, nullptr);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetFVF(HFVF_VERTEX28);
  for (int i = 0; i < 12; ++i) {
    const float l = static_cast<float>(60 + (i % 4) * 240), t = static_cast<float>(80 + (i / 4) * 220);
    const float r = l + 90.0f, b = t + 90.0f;
    const D3DCOLOR c = (i % 3 == 0) ? 0xFFFFFFFFu : 0xFF406080u;
    const Vertex28 quad[4] = {{r, t, 1, 1, c, 1, 0}, {r, b, 1, 1, c, 1, 1}, {l, t, 1, 1, c, 0, 0}, {l, b, 1, 1, c, 0, 1}};
    d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex28));
  }
}

void BM_PostEffectCost(benchmark::State& state) {
  testsupport::GLGraphicsSession session;
  std::string error;
  if (!session.Open("post bench", kW, kH, &error)) {
    state.SkipWithError(("no display: " + error).c_str());
    return;
  }
  {
    for (const char* name : {"bloom2.fx", "bloom3.fx", "blur.fx", "simple.fx"}) testsupport::CopyShippedEffect(name);
    g_Settings.Bloom = true;
    g_Settings.UseMotionBlur = true;
    auto graphics = std::make_unique<CHGraphics>();
    if (FAILED(graphics->Init(nullptr)) || !graphics->m_PostEffects.BloomReady() ||
        !graphics->m_PostEffects.BlurReady()) {
      state.SkipWithError("no device or no post effects");
    } else {
      IDirect3DDevice9* d = graphics->m_pDevice;
      using Clock = std::chrono::steady_clock;
      double off = 0.0, on = 0.0, offCpu = 0.0, onCpu = 0.0;
      // CPU time of every thread (the renderer's included): steadier than
      // wall time on a busy machine.
      auto cpuNow = [] {
        timespec t;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
      };
      auto frame = [&](bool effects) {
        const auto start = Clock::now();
        graphics->m_PostEffectActive = effects;
        g_ExplosionBlur = D3DXVECTOR3(0.4f, 0.6f, effects ? 0.8f : 0.0f);
        d->BeginScene();
        DrawScene(d);
        graphics->ApplyPostEffects();
        d->EndScene();
        d->Present(nullptr, nullptr, nullptr, nullptr);
        return std::chrono::duration<double>(Clock::now() - start).count();
      };
      frame(true);  // compiles the shaders
      frame(false);
      for (auto _ : state) {
        double cpu = cpuNow();
        off += frame(false);
        offCpu += cpuNow() - cpu;
        cpu = cpuNow();
        on += frame(true);
        onCpu += cpuNow() - cpu;
      }
      state.counters["off_ms"] = benchmark::Counter(off * 1000.0 / static_cast<double>(state.iterations()));
      state.counters["on_ms"] = benchmark::Counter(on * 1000.0 / static_cast<double>(state.iterations()));
      state.counters["ratio"] = benchmark::Counter(off > 0.0 ? on / off : 0.0);
      state.counters["cpu_ratio"] = benchmark::Counter(offCpu > 0.0 ? onCpu / offCpu : 0.0);
    }
    graphics.reset();
    g_ExplosionBlur = D3DXVECTOR3(0.5f, 0.5f, 0.0f);
  }
}
BENCHMARK(BM_PostEffectCost)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
