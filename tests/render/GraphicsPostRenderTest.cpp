// The whole-screen passes on the OpenGL device with the shipped effects: a
// bright square gains a glow with "bloom" on and none with it off; the
// explosion blur smears away from its centre; the radial zoom blur smears
// outwards once the zoom target is above 200; the colour composite tints and
// brightens the picture as its formula says. Skipped without a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Halvo/files/HFile.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/render/HPostEffects.h"
#include "Halvo/core/HSettings.h"
#include "support/GLGraphicsSession.h"
#include "support/TestUtil.h"
#include "platform/gl/HGLDevice.h"

namespace {

constexpr int kW = 512;
constexpr int kH = 384;

int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }
int Green(uint32_t pixel) { return Channel(pixel, 8); }

class GraphicsPostRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!testsupport::StartVideo(&error)) GTEST_SKIP() << "no display: " << error;
    ASSERT_TRUE(m_Session.Open("post effects", kW, kH, &error)) << error;
    for (const char* name : {"bloom2.fx", "bloom3.fx", "blur.fx", "simple.fx"}) testsupport::CopyShippedEffect(name);
    g_ExplosionBlur = D3DXVECTOR3(0.5f, 0.5f, 0.0f);
  }
  void TearDown() override {
    m_Graphics.reset();
    m_Session.Close();
    g_ExplosionBlur = D3DXVECTOR3(0.5f, 0.5f, 0.0f);
  }

  void Init() {
    m_Graphics = std::make_unique<CHGraphics>();
    ASSERT_EQ(m_Graphics->Init(nullptr), S_OK);
  }

  // Black screen with an untextured square of `colour` from (x0, y0) to (x1, y1).
  void DrawSquare(int x0, int y0, int x1, int y1, D3DCOLOR colour, D3DCOLOR background = 0xFF000000u) {
    IDirect3DDevice9* d = m_Graphics->m_pDevice;
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetTexture(0, nullptr);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    const float l = x0 - 0.5f, t = y0 - 0.5f, r = x1 - 0.5f, b = y1 - 0.5f;
    const Vertex28 quad[4] = {{r, t, 1.0f, 1.0f, colour, 1.0f, 0.0f},
                              {r, b, 1.0f, 1.0f, colour, 1.0f, 1.0f},
                              {l, t, 1.0f, 1.0f, colour, 0.0f, 0.0f},
                              {l, b, 1.0f, 1.0f, colour, 0.0f, 1.0f}};
    d->SetFVF(HFVF_VERTEX28);
    d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex28));
  }

  // One frame: the square, then `pass`, read back before presenting.
  template <class F>
  std::vector<uint32_t> Frame(int x0, int y0, int x1, int y1, D3DCOLOR colour, F pass,
                              D3DCOLOR background = 0xFF000000u) {
    IDirect3DDevice9* d = m_Graphics->m_pDevice;
    EXPECT_EQ(d->BeginScene(), S_OK);
    DrawSquare(x0, y0, x1, y1, colour, background);
    pass();
    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_EQ(d->GetRenderTargetPixels(m_Graphics->m_pBackBufferSurface, &pixels, &w, &h), S_OK);
    EXPECT_EQ(d->EndScene(), S_OK);
    d->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(w, static_cast<UINT>(kW));
    EXPECT_EQ(h, static_cast<UINT>(kH));
    return pixels;
  }
  static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[static_cast<size_t>(y) * kW + x]; }

  testsupport::GLGraphicsSession m_Session;
  std::unique_ptr<CHGraphics> m_Graphics;
};

TEST_F(GraphicsPostRenderTest, BloomGivesABrightSquareAGlow) {
  for (bool bloom : {true, false}) {
    SCOPED_TRACE(bloom ? "bloom on" : "bloom off");
    g_Settings.Bloom = bloom;
    Init();
    ASSERT_EQ(m_Graphics->m_PostEffectActive, bloom);
    if (bloom) {
      ASSERT_TRUE(m_Graphics->m_PostEffects.BloomReady());
    }
    // White square 216..296 × 152..232 in the middle.
    auto p = Frame(216, 152, 296, 232, 0xFFFFFFFFu, [&] { m_Graphics->ApplyPostEffects(); });
    EXPECT_GE(Green(At(p, 256, 192)), 250) << "the square itself stays white";
    const int nearGlow = Green(At(p, 299, 192));  // 3 pixels right of the square
    const int farAway = Green(At(p, 20, 20));
    EXPECT_LE(farAway, 3) << "far from the square the screen stays black";
    if (bloom) {
      EXPECT_GE(nearGlow, 25) << "a glow around the square";
      EXPECT_GT(nearGlow, Green(At(p, 310, 192))) << "fading with distance";
      EXPECT_GE(Green(At(p, 256, 235)), 25) << "below the square too";
    } else {
      EXPECT_LE(nearGlow, 3) << "no glow with bloom off";
    }
    m_Graphics.reset();
  }
}

TEST_F(GraphicsPostRenderTest, ExplosionBlurSmearsAwayFromItsCentre) {
  g_Settings.Bloom = true;
  g_Settings.UseMotionBlur = true;
  Init();
  ASSERT_TRUE(m_Graphics->m_PostEffects.BlurReady());
  // The explosion at a quarter of the height on the vertical centre line; the
  // square sits right of it, so the smear runs to the right along y 96.
  g_ExplosionBlur = D3DXVECTOR3(0.5f, 0.25f, 1.0f);
  auto p = Frame(360, 88, 376, 104, 0xFFFFFFFFu, [&] { m_Graphics->ApplyPostEffects(); });
  const int along = Green(At(p, 388, 96));   // 12 pixels further out on the line from the centre
  const int across = Green(At(p, 368, 116));  // 12 pixels off the line, beside the square
  EXPECT_GE(along, 20) << "the square is smeared outwards";
  EXPECT_LE(across, 12) << "not sideways";
  EXPECT_GT(along, across + 10);

  // Strength 0: nothing moves.
  g_ExplosionBlur.z = 0.0f;
  p = Frame(360, 88, 376, 104, 0xFFFFFFFFu, [&] { m_Graphics->ApplyPostEffects(); });
  EXPECT_LE(Green(At(p, 388, 96)), 3);
}

TEST_F(GraphicsPostRenderTest, RadialZoomBlurAboveTwoHundred) {
  g_Settings.Radial = true;
  Init();
  ASSERT_TRUE(m_Graphics->m_RadialGrid.Ready());
  // The zoom target at 200: no blur.
  auto p = Frame(400, 180, 416, 204, 0xFFFFFFFFu, [&] { m_Graphics->ApplyScreenFeedback(); });
  EXPECT_LE(Green(At(p, 422, 192)), 3);
  // At 400 the layers reach up to 20 pixels out from the centre.
  m_Graphics->m_ZoomTarget = m_Graphics->m_ZoomValue = 400.0f;
  p = Frame(400, 180, 416, 204, 0xFFFFFFFFu, [&] { m_Graphics->ApplyScreenFeedback(); });
  EXPECT_GE(Green(At(p, 422, 192)), 20) << "a trail outwards, away from the screen centre";
  EXPECT_LE(Green(At(p, 392, 192)), 3) << "none towards the centre";
}

TEST_F(GraphicsPostRenderTest, ColourCompositeTintsAndBrightens) {
  g_Settings.MotionBlur = 1.0f;
  Init();
  m_Graphics->SetCompositeColor(255, 155, 155);
  // Grey 100 everywhere: copy × (1, 155/255, 155/255) + copy × 127/255.
  auto p = Frame(0, 0, kW, kH, 0xFF646464u, [&] { m_Graphics->ApplyScreenFeedback(); });
  const uint32_t pixel = At(p, 100, 100);
  EXPECT_NEAR(Channel(pixel, 16), 150, 3);
  EXPECT_NEAR(Channel(pixel, 8), 111, 3);
  EXPECT_NEAR(Channel(pixel, 0), 111, 3);
}

}  // namespace
