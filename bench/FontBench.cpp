// Text drawing cost per frame: laying out and batching the texts of a
// heads-up display (40 texts of about 30 characters, wrapped and centred,
// with outlines) through the font on the null device, with its recording
// off. Argument 0: the null font service; 1: the real one (FreeType through
// fontconfig), as the game draws its texts.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Halvo/interface/HFont.h"
#include "platform/HFontService.h"
#include "platform/ft/HFTFontService.h"
#include "platform/null/HNullDevice.h"

namespace {

IDirect3DDevice9* MakeNullDevice() {
  InstallNullGraphicsBackend();
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp;
  pp.BackBufferWidth = 1024;
  pp.BackBufferHeight = 768;
  pp.Windowed = 1;
  IDirect3DDevice9* device = nullptr;
  d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, 0, &pp, &device);
  d3d->Release();
  return device;
}

void BM_HudTexts(benchmark::State& state) {
  const bool real = state.range(0) != 0;
  if (real) {
    auto service = CreateFreeTypeFontService();
    if (!service) {
      state.SkipWithError("no FreeType font service");
      return;
    }
    SetFontService(std::move(service));
  }
  {
    IDirect3DDevice9* device = MakeNullDevice();
    auto* nullDevice = static_cast<CHNullDevice*>(device);
    nullDevice->m_Recording = false;
    CHFont font("DejaVu Sans", 11, 1, CHFont::kStyleOutline);
    font.Create(device);
    const D3DXCOLOR white(1.0f, 1.0f, 1.0f, 1.0f), black(0.0f, 0.0f, 0.0f, 1.0f);
    const std::string text = "Shields 87%  Hull 64%  Target: frigate";
    for (auto _ : state) {
      for (int i = 0; i < 40; ++i)
        font.DrawText(10.0f, 10.0f + 18.0f * i, text, &white, &black, 200, 40, (i & 1) != 0);
    }
    state.counters["draws"] = benchmark::Counter(static_cast<double>(nullDevice->m_DrawCount),
                                                 benchmark::Counter::kAvgIterations);
    device->Release();
  }
  if (real) SetFontService(nullptr);
}
BENCHMARK(BM_HudTexts)->Arg(0)->Arg(1)->ArgName("freetype")->Unit(benchmark::kMicrosecond);

void BM_LayoutWrappedParagraph(benchmark::State& state) {
  auto face = CreateNullFontService()->OpenFace("any", 16, 400);
  std::string text;
  for (int i = 0; i < 20; ++i) text += "The quick brown fox jumps over the lazy dog. ";
  std::vector<HPlacedChar> placed;
  for (auto _ : state) {
    HLayoutText(*face, text, RECT{0, 0, 300, 400}, DT_WORDBREAK | DT_CENTER | DT_NOCLIP, 0, &placed);
    benchmark::DoNotOptimize(placed.data());
  }
}
BENCHMARK(BM_LayoutWrappedParagraph)->Unit(benchmark::kMicrosecond);

}  // namespace
