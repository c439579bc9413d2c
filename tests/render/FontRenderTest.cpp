// Render test of the fonts: FreeType glyphs from the installed faces drawn
// through the OpenGL device, word-wrapped and centred, in two faces with the
// shadow and the outline style. The picture is compared with a stored one
// (tests/render/expected/fonts.ppm) with a tolerance; HALVO_UPDATE_EXPECTED=1
// writes the stored picture again.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/HD3DXFont.h"
#include "Halvo/interface/HFont.h"
#include "platform/HFontService.h"
#include "platform/HGraphicsDevice.h"
#include "support/TestUtil.h"
#include "platform/ft/HFTFontService.h"
#include "support/GLTestDevice.h"
#include "platform/gl/HGLDevice.h"

namespace {

constexpr UINT kW = 320;
constexpr UINT kH = 160;
constexpr D3DCOLOR kBackground = 0xFF405060u;

std::string ExpectedPath() { return std::string(HALVO_SOURCE_DIR) + "/tests/render/expected/fonts.ppm"; }

void WritePpm(const std::string& path, const std::vector<uint32_t>& pixels) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << kW << " " << kH << "\n255\n";
  for (uint32_t p : pixels) {
    char rgb[3] = {static_cast<char>((p >> 16) & 255), static_cast<char>((p >> 8) & 255), static_cast<char>(p & 255)};
    out.write(rgb, 3);
  }
}

bool ReadPpm(const std::string& path, std::vector<uint32_t>* pixels) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  unsigned w = 0, h = 0, max = 0;
  if (!(in >> magic >> w >> h >> max) || magic != "P6" || w != kW || h != kH || max != 255) return false;
  in.get();
  std::vector<unsigned char> bytes(static_cast<size_t>(w) * h * 3);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) return false;
  pixels->resize(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < pixels->size(); ++i)
    (*pixels)[i] = 0xFF000000u | (bytes[i * 3] << 16) | (bytes[i * 3 + 1] << 8) | bytes[i * 3 + 2];
  return true;
}

int Diff(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int s = 0; s < 24; s += 8)
    worst = std::max(worst, std::abs(static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255)));
  return worst;
}

class FontRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool video = SDL_Init(SDL_INIT_VIDEO) == 0;
    if (!video) GTEST_SKIP() << "no display: " << SDL_GetError();
    auto service = CreateFreeTypeFontService();
    ASSERT_NE(service, nullptr);
    SetFontService(std::move(service));
    std::string error;
    ASSERT_TRUE(OpenGLTestDevice("font test", kW, kH, &m_Window, &m_D3D, &m_Device, &m_BackBuffer, &error)) << error;
  }
  void TearDown() override {
    if (m_BackBuffer) m_BackBuffer->Release();
    if (m_Device) m_Device->Release();
    if (m_D3D) m_D3D->Release();
    if (m_Window) SDL_DestroyWindow(m_Window);
    SetFontService(nullptr);
  }
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_EQ(m_Device->GetRenderTargetPixels(m_BackBuffer, &pixels, &w, &h), S_OK);
    return pixels;
  }

  SDL_Window* m_Window = nullptr;
  IDirect3D9* m_D3D = nullptr;
  IDirect3DDevice9* m_Device = nullptr;
  IDirect3DSurface9* m_BackBuffer = nullptr;
};

TEST_F(FontRenderTest, WrappedCentredTextInTwoFacesWithShadowAndOutline) {
  CHFont sans("DejaVu Sans", 12, 0, CHFont::kStyleOutline);
  CHFont serif("DejaVu Serif", 16, 3, CHFont::kStyleShadow);
  ASSERT_EQ(sans.Create(m_Device), S_OK);
  ASSERT_EQ(serif.Create(m_Device), S_OK);
  ASSERT_NE(sans.GetTextFont(), nullptr);
  ASSERT_NE(serif.GetTextFont(), nullptr);

  const D3DXCOLOR white(1.0f, 1.0f, 1.0f, 1.0f), black(0.0f, 0.0f, 0.0f, 1.0f);
  const D3DXCOLOR yellow(1.0f, 0.9f, 0.2f, 1.0f);
  ASSERT_EQ(m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), S_OK);
  ASSERT_EQ(m_Device->BeginScene(), S_OK);
  // A title centred in the whole width, then a paragraph wrapped in a 200-pixel box.
  serif.DrawText(0.0f, 8.0f, "Torvik Ascent\n", &yellow, &black, 320, 40, true);
  sans.DrawText(60.0f, 56.0f, "The quick brown fox jumps over the lazy dog\tand keeps on running.\n", &white,
                &black, 200, 80, true);
  // Unwrapped text at a point (width and height 0).
  sans.DrawText(4.0f, 140.0f, "x=10  y=20 \x80 caf\xE9", &white, &black, 0, 0, false);
  ASSERT_EQ(m_Device->EndScene(), S_OK);
  std::vector<uint32_t> pixels = Pixels();
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kW) * kH);

  // The wrapped paragraph stays inside its box (one pixel of outline aside)
  // and takes more than one line; its ink is centred in the box.
  int minX = kW, maxX = -1, minY = kH, maxY = -1;
  for (int y = 50; y < 136; ++y)
    for (int x = 0; x < static_cast<int>(kW); ++x)
      if (pixels[static_cast<size_t>(y) * kW + x] != kBackground) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  EXPECT_GE(minX, 59);
  EXPECT_LE(maxX, 261);
  EXPECT_GT(maxY - minY, 30) << "the paragraph was not wrapped";
  EXPECT_NEAR((minX + maxX) / 2.0, 160.0, 6.0);
  // White text and black outline are both there.
  auto count = [&](auto pred) {
    return std::count_if(pixels.begin(), pixels.end(), pred);
  };
  EXPECT_GT(count([](uint32_t p) { return Diff(p, 0xFFFFFFFFu) < 16; }), 100);
  EXPECT_GT(count([](uint32_t p) { return Diff(p, 0xFF000000u) < 16; }), 100);
  EXPECT_GT(count([](uint32_t p) { return Diff(p, 0xFFFFE633u) < 16; }), 50);

  if (std::getenv("HALVO_UPDATE_EXPECTED")) WritePpm(ExpectedPath(), pixels);
  std::vector<uint32_t> expected;
  ASSERT_TRUE(ReadPpm(ExpectedPath(), &expected)) << "no stored picture " << ExpectedPath();
  // Anti-aliasing may differ a little between rasterisers: few pixels may
  // differ, and none by much over a large area.
  size_t off = 0;
  for (size_t i = 0; i < pixels.size(); ++i)
    if (Diff(pixels[i], expected[i]) > 48) ++off;
  EXPECT_LT(off, pixels.size() / 100) << off << " pixels differ from the stored picture";
}

TEST_F(FontRenderTest, AFaceThatIsNotInstalledFallsBackWithALogLine) {
  testutil::LogCapture log;
  CHFont font("No Such Face Anywhere", 12, 0, 0);
  ASSERT_EQ(font.Create(m_Device), S_OK);
  EXPECT_NE(font.GetTextFont(), nullptr);
  EXPECT_TRUE(log.Contains("is not installed")) << "no fallback line";
}

}  // namespace
