// The renderer on the OpenGL device: the loading picture fills the whole
// window with the top three quarters of level.tga, and is still drawn after
// the device has been restored on an activation. Skipped without a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Halvo/render/HEffectManager.h"
#include "Halvo/files/HFile.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/core/HSettings.h"
#include "support/GLGraphicsSession.h"
#include "support/TestUtil.h"
#include "platform/gl/HGLDevice.h"

namespace {

constexpr int kW = 256;
constexpr int kH = 192;

// A 256 × 256 TGA: red rows 0-63, green rows 64-191, blue rows 192-255 (the
// quarter the loading screen never shows).
std::string BandedPicture() {
  std::string bytes(18, '\0');
  bytes[2] = 2;
  bytes[12] = 0;
  bytes[13] = 1;
  bytes[14] = 0;
  bytes[15] = 1;
  bytes[16] = 24;
  bytes[17] = 0x20;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const char* bgr = y < 64 ? "\x00\x00\xFF" : (y < 192 ? "\x00\xFF\x00" : "\xFF\x00\x00");
      bytes.append(bgr, 3);
    }
  return bytes;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(ca - cb) > tolerance) return false;
  }
  return true;
}

class GraphicsLoadingScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!testsupport::StartVideo(&error)) GTEST_SKIP() << "no display: " << error;
    ASSERT_TRUE(m_Session.Open("loading screen", kW, kH, &error)) << error;
    testutil::WriteFile("Halvo/textures/level.tga", BandedPicture());
  }
  void TearDown() override {
    m_Graphics.reset();
    m_Session.Close();
  }

  // Draws the loading screen and reads the back buffer before the next frame begins.
  std::vector<uint32_t> Frame() {
    m_Graphics->DrawLoadingScreen();
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(m_Graphics->m_pDevice->GetRenderTarget(0, &back), S_OK);
    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_EQ(m_Graphics->m_pDevice->GetRenderTargetPixels(back, &pixels, &w, &h), S_OK);
    back->Release();
    EXPECT_EQ(w, static_cast<UINT>(kW));
    EXPECT_EQ(h, static_cast<UINT>(kH));
    return pixels;
  }

  void ExpectPicture(const std::vector<uint32_t>& pixels) {
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kW) * kH);
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // Screen row y shows texture row y; the rows next to a band edge may blend.
        if (y >= 62 && y <= 65) continue;
        uint32_t expected = y < 64 ? 0xFF0000u : 0x00FF00u;
        if (!Near(pixels[static_cast<size_t>(y) * kW + x], expected, 8)) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << "pixels outside the picture (black, blue or another band)";
  }

  testsupport::GLGraphicsSession m_Session;
  std::unique_ptr<CHGraphics> m_Graphics = std::make_unique<CHGraphics>();
};

TEST_F(GraphicsLoadingScreenTest, PictureCoversTheWindowBeforeAndAfterRestore) {
  ASSERT_EQ(m_Graphics->Init(nullptr), S_OK);
  ExpectPicture(Frame());
  m_Graphics->RestoreDevice();
  ExpectPicture(Frame());
}

// The effects the data set ships for the renderer compile on the real device
// and draw: one texture parameter, a technique whose passes begin and end.
TEST_F(GraphicsLoadingScreenTest, ShippedEffectsCompileAndDraw) {
  for (const char* name : {"simple.fx", "interface.fx"}) testsupport::CopyShippedEffect(name);
  ASSERT_EQ(m_Graphics->Init(nullptr), S_OK);
  for (const char* name : {"simple.fx", "interface.fx"}) {
    SCOPED_TRACE(name);
    CHEffectRecord* record = m_Graphics->m_pEffectManager->GetEffect(name, false);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->textureHandles.size(), 1u);
    IDirect3DDevice9* device = m_Graphics->m_pDevice;
    ASSERT_EQ(device->BeginScene(), S_OK);
    UINT passes = 0;
    ASSERT_EQ(record->effect->Begin(&passes, 0), S_OK);
    EXPECT_GE(passes, 1u);
    for (UINT pass = 0; pass < passes; ++pass) {
      EXPECT_EQ(record->effect->BeginPass(pass), S_OK);
      EXPECT_EQ(record->effect->EndPass(), S_OK);
    }
    EXPECT_EQ(record->effect->End(), S_OK);
    EXPECT_EQ(device->EndScene(), S_OK);
  }
}

}  // namespace
