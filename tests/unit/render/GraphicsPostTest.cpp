// The renderer's render targets and whole-screen passes on the null device:
// target sizes and formats, the "aniso" clamp, which passes run for which
// settings, the radial blur's layers, the colour composite, missing or short
// post effects, and "radial" taken from start-up only.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "Halvo/render/HEffectManager.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/render/HPostEffects.h"
#include "support/NullGraphicsFixture.h"

namespace {

using nullgfx::CountCalls;

void CopyEffect(const char* name) {
  const std::filesystem::path source = std::filesystem::path(HALVO_SOURCE_DIR) / "data/Halvo/effects" / name;
  std::filesystem::create_directories("Halvo/effects");
  std::filesystem::copy_file(source, std::filesystem::path("Halvo/effects") / name,
                             std::filesystem::copy_options::overwrite_existing);
}

float VertexX(const HNullDraw& draw, int index) {
  float x = 0.0f;
  std::memcpy(&x, draw.vertices.data() + index * sizeof(Vertex28), sizeof x);
  return x;
}

class GraphicsPostTest : public nullgfx::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    for (const char* name : {"bloom2.fx", "bloom3.fx", "blur.fx", "simple.fx"}) CopyEffect(name);
    g_Settings.ScreenWidth = 800;
    g_Settings.ScreenHeight = 600;
    g_ExplosionBlur = D3DXVECTOR3(0.5f, 0.5f, 0.0f);
  }
  void TearDown() override {
    m_Graphics.reset();
    EXPECT_EQ(HNullLiveObjects().total(), m_LiveBefore) << "the renderer left device objects alive";
    g_ExplosionBlur = D3DXVECTOR3(0.5f, 0.5f, 0.0f);
    Fixture::TearDown();
  }
  HRESULT Init() {
    m_Graphics = std::make_unique<CHGraphics>();
    return m_Graphics->Init(nullptr);
  }
  CHNullDevice* Device() const { return static_cast<CHNullDevice*>(m_Graphics->m_pDevice); }
  void ClearRecord() {
    Device()->m_Calls.clear();
    Device()->m_Draws.clear();
  }
  // Runs one pass inside a scene, as Render does.
  template <class F>
  void InScene(F pass) {
    ClearRecord();
    Device()->BeginScene();
    pass();
    Device()->EndScene();
  }
  // Draws of full quads whose first vertex lies at x.
  int QuadDraws(float x) const {
    int n = 0;
    for (const HNullDraw& draw : Device()->m_Draws)
      if (draw.call == "DrawPrimitiveUP" && draw.numVertices == 4 && VertexX(draw, 0) == x) ++n;
    return n;
  }

  std::unique_ptr<CHGraphics> m_Graphics;
};

TEST_F(GraphicsPostTest, TargetSizesAndFormats) {
  g_Settings.Bloom = true;
  ASSERT_EQ(Init(), S_OK);
  const auto& calls = Device()->m_Calls;
  // Feedback and interface layer at the back buffer's size, then the post
  // effects, all small: tiny, small, the small work texture (with the
  // composite's cover in its alpha) and the blur target.
  const std::vector<std::string> expected = {
      "CreateTexture 800 600 1 0x1 D3DFMT_X8R8G8B8 0", "CreateTexture 800 600 1 0x1 D3DFMT_X8R8G8B8 0",
      "CreateTexture 3 3 1 0x1 D3DFMT_X8R8G8B8 0",     "CreateTexture 256 192 1 0x1 D3DFMT_X8R8G8B8 0",
      "CreateTexture 256 192 1 0x1 D3DFMT_A8R8G8B8 0", "CreateTexture 256 192 1 0x1 D3DFMT_A8R8G8B8 0",
  };
  std::vector<std::string> made;
  for (const std::string& call : calls)
    if (call.rfind("CreateTexture", 0) == 0) made.push_back(call);
  EXPECT_EQ(made, expected);

  const CHPostEffects& post = m_Graphics->m_PostEffects;
  EXPECT_TRUE(post.BloomReady());
  EXPECT_TRUE(post.BlurReady());
  EXPECT_NE(post.m_pSmallWorkTexture, post.m_pSmallTexture) << "the bright pass never renders into its input";
  EXPECT_EQ(post.m_Bloom3Textures.size(), 3u);
  // At 800 × 600 the screen quad ends at 799.5, 599.5; the others keep their sizes.
  EXPECT_EQ(post.m_ScreenQuad[0].x, 799.5f);
  EXPECT_EQ(post.m_ScreenQuad[1].y, 599.5f);
  EXPECT_EQ(post.m_ScreenQuad[2].x, -0.5f);
  EXPECT_EQ(post.m_SmallQuad[1].x, 255.5f);
  EXPECT_EQ(post.m_SmallQuad[1].y, 191.5f);
  EXPECT_EQ(post.m_BlurQuad[1].x, 255.5f);
  EXPECT_EQ(post.m_BlurQuad[1].y, 191.5f);
  EXPECT_EQ(post.m_ScreenQuad[1].u, 1.0f);
  EXPECT_EQ(post.m_ScreenQuad[1].v, 1.0f);

  // A reset releases all of it (the null device refuses to reset otherwise)
  // and makes it again.
  m_Graphics->RestoreDevice();
  EXPECT_EQ(Device()->m_Resets, 1);
  EXPECT_TRUE(m_Graphics->m_PostEffects.BloomReady());

  EXPECT_EQ(CHPostEffects().CreateBloom(nullptr, nullptr), E_FAIL);
}

TEST_F(GraphicsPostTest, AnisoIsLoweredToTheDevice) {
  struct Case {
    DWORD deviceMax;
    int32_t setting;
    int32_t kept;
  } cases[] = {{8, 16, 8}, {8, 4, 4}, {1, 16, 1}, {16, 16, 16}};
  for (const Case& c : cases) {
    m_Config->caps.MaxAnisotropy = c.deviceMax;
    g_Settings.Aniso = c.setting;
    ASSERT_EQ(Init(), S_OK);
    EXPECT_EQ(g_Settings.Aniso, c.kept) << c.deviceMax << " " << c.setting;
    DWORD value = 0;
    Device()->GetSamplerState(0, D3DSAMP_MAXANISOTROPY, &value);
    EXPECT_EQ(value, static_cast<DWORD>(c.kept));
    m_Graphics.reset();
  }
}

TEST_F(GraphicsPostTest, PassesForEachCombinationOfSettings) {
  struct Case {
    DWORD pixelShader;
    bool bloom;
    bool useMotionBlur;
    float strength;
    bool active;
    int smallDraws;   // quads over the small textures: blur, blur over the small scene, bright pass (2), composite
    int screenDraws;  // quads over the screen
  } cases[] = {
      {D3DPS_VERSION(2, 0), true, true, 0.5f, true, 5, 1},
      {D3DPS_VERSION(2, 0), true, true, 0.0f, true, 3, 1},   // explosion off screen: only the bloom
      {D3DPS_VERSION(2, 0), true, false, 0.5f, true, 3, 1},  // blur switched off
      {D3DPS_VERSION(2, 0), false, true, 0.5f, false, 0, 0},
      {D3DPS_VERSION(1, 4), true, true, 0.5f, false, 0, 0},  // no pixel shader 2.0: never
  };
  for (const Case& c : cases) {
    m_Config->caps.PixelShaderVersion = c.pixelShader;
    g_Settings.Bloom = c.bloom;
    g_Settings.UseMotionBlur = c.useMotionBlur;
    g_ExplosionBlur = D3DXVECTOR3(0.25f, 0.75f, c.strength);
    ASSERT_EQ(Init(), S_OK);
    EXPECT_EQ(m_Graphics->m_PostEffectActive, c.active);
    InScene([&] { m_Graphics->ApplyPostEffects(); });
    EXPECT_EQ(QuadDraws(255.5f), c.smallDraws) << c.bloom << c.useMotionBlur << c.strength;
    // Blur and bloom are laid over the screen together, once.
    EXPECT_EQ(QuadDraws(799.5f), c.screenDraws);
    if (c.active) {
      IDirect3DSurface9* target = nullptr;
      Device()->GetRenderTarget(0, &target);
      EXPECT_EQ(target, m_Graphics->m_pBackBufferSurface) << "the pass ends on the back buffer";
      target->Release();
    } else {
      EXPECT_EQ(m_Graphics->m_PostEffects.m_pDevice, nullptr) << "nothing made for an inactive pass";
    }
    m_Graphics.reset();
  }
}

TEST_F(GraphicsPostTest, BloomStepsInOrder) {
  g_Settings.Bloom = true;
  g_Settings.UseMotionBlur = true;
  g_ExplosionBlur = D3DXVECTOR3(0.25f, 0.75f, 0.5f);
  ASSERT_EQ(Init(), S_OK);
  CHPostEffects& post = m_Graphics->m_PostEffects;
  InScene([&] { m_Graphics->ApplyPostEffects(); });
  const std::vector<std::string> steps = {
      "SetRenderState D3DRS_FOGENABLE 0x0",
      "StretchRect 2",              // scene into small
      "SetRenderTarget 0 surface",  // blur target
      "DrawPrimitiveUP 4 2",        // blur quad
      "SetDepthStencilSurface",
      "SetRenderTarget 0 surface",  // small
      "SetRenderState D3DRS_ALPHABLENDENABLE 0x1",
      "DrawPrimitiveUP 4 2",  // blur laid over the small scene
      "SetRenderTarget 0 backbuffer",
      "StretchRect 2",              // small into tiny
      "SetRenderTarget 0 surface",  // work
      "DrawPrimitiveUP 4 2",        // bright pass across
      "SetRenderTarget 0 surface",  // small
      "DrawPrimitiveUP 4 2",        // bright pass down
      "SetRenderTarget 0 surface",  // work
      "DrawPrimitiveUP 4 2",        // composite
      "SetRenderTarget 0 backbuffer",
      "SetRenderState D3DRS_ALPHABLENDENABLE 0x1",
      "DrawPrimitiveUP 4 2",  // laid over the screen
  };
  int at = -1;
  for (const std::string& step : steps) {
    int next = Device()->FindCall(step, static_cast<size_t>(at + 1));
    ASSERT_GT(next, at) << step << " missing or out of order";
    at = next;
  }
  // Inputs of each draw: the blur reads the small scene, the bright pass
  // starts from it, the composite reads the glow, and the screen gets the
  // composite.
  const auto& draws = Device()->m_Draws;
  ASSERT_EQ(draws.size(), 6u);
  EXPECT_EQ(draws[0].texture0, post.m_pSmallTexture);
  EXPECT_EQ(draws[1].texture0, post.m_pBlurTargetTexture);
  EXPECT_EQ(draws[2].texture0, post.m_pSmallTexture);
  EXPECT_EQ(draws[4].texture0, post.m_pSmallTexture);
  EXPECT_EQ(draws[5].texture0, post.m_pSmallWorkTexture);
  EXPECT_EQ(draws[5].numVertices, 4u);
  ID3DXEffect* blur = post.m_pBlur->effect;
  float value = 0.0f;
  blur->GetFloat("SpeedRatio", &value);
  EXPECT_EQ(value, 1.0f);
  blur->GetFloat("fx", &value);
  EXPECT_EQ(value, 0.25f);
  blur->GetFloat("fy", &value);
  EXPECT_EQ(value, 0.75f);
}

TEST_F(GraphicsPostTest, MissingOrShortEffectsSkipTheirPass) {
  struct Case {
    const char* file;
    const char* text;  // null: the file is missing
    const char* logged;
    bool bloom;
    bool blur;
  } cases[] = {
      {"bloom2.fx", nullptr, "post effect bloom2.fx not available, its pass is skipped\n", false, true},
      {"bloom3.fx", "texture tex0\ntexture tex1\ntechnique t\n pass p\n end\nend\n",
       "post effect bloom3.fx has 2 texture parameters of 3, its pass is skipped\n", false, true},
      {"bloom3.fx", "texture tex0\ntechnique t\n pass p\n end\nend\nthis does not parse\n",
       "post effect bloom3.fx not available, its pass is skipped\n", false, true},
      {"blur.fx", "float SpeedRatio\ntechnique t\n pass p\n end\nend\n",
       "post effect blur.fx has 0 texture parameters of 1, its pass is skipped\n", true, false},
      {"blur.fx", "texture source\ntechnique t\n pass p\n end\nend\n",
       "post effect blur.fx has no tex0 parameter, its pass is skipped\n", true, false},
  };
  g_Settings.Bloom = true;
  g_Settings.UseMotionBlur = true;
  g_ExplosionBlur = D3DXVECTOR3(0.5f, 0.5f, 1.0f);
  for (const Case& c : cases) {
    for (const char* name : {"bloom2.fx", "bloom3.fx", "blur.fx"}) CopyEffect(name);
    if (c.text)
      testutil::WriteFile(std::string("Halvo/effects/") + c.file, c.text);
    else
      std::filesystem::remove(std::string("Halvo/effects/") + c.file);
    ASSERT_EQ(Init(), S_OK);
    EXPECT_TRUE(m_Log.Contains(c.logged)) << c.logged;
    EXPECT_EQ(m_Graphics->m_PostEffects.BloomReady(), c.bloom) << c.file;
    EXPECT_EQ(m_Graphics->m_PostEffects.BlurReady(), c.blur) << c.file;
    InScene([&] { m_Graphics->ApplyPostEffects(); });
    // Over the small textures: the blur effect (and, with the bloom, the blur
    // over the small scene), the bright pass twice and the composite; over
    // the screen: whatever there is, once.
    EXPECT_EQ(QuadDraws(255.5f), (c.blur ? (c.bloom ? 2 : 1) : 0) + (c.bloom ? 3 : 0)) << c.file;
    EXPECT_EQ(QuadDraws(799.5f), (c.bloom || c.blur) ? 1 : 0) << c.file;
    m_Graphics.reset();
  }
}

TEST_F(GraphicsPostTest, RadialBlurDrawsTenLayersPushedOutwards) {
  g_Settings.Radial = true;
  g_Settings.ScreenWidth = 640;
  g_Settings.ScreenHeight = 480;
  ASSERT_EQ(Init(), S_OK);
  // The zoom target at 200 never blurs.
  InScene([&] { m_Graphics->ApplyScreenFeedback(); });
  EXPECT_EQ(CountCalls(Device()->m_Calls, "DrawIndexedPrimitive "), 0);

  m_Graphics->m_ZoomTarget = 400.0f;
  m_Graphics->m_ZoomValue = 300.0f;  // strength (300 × 0.005 − 1) × 2 = 1
  InScene([&] { m_Graphics->ApplyScreenFeedback(); });
  const auto& grid = m_Graphics->m_RadialGrid;
  EXPECT_EQ(grid.strength, 1.0f);
  EXPECT_EQ(CountCalls(Device()->m_Calls, "DrawIndexedPrimitive 9 8"), 10);
  EXPECT_EQ(CountCalls(Device()->m_Calls, "StretchRect 1"), 1) << "one copy for the blur, no composite";
  EXPECT_EQ(Device()->FindCall("SetRenderState D3DRS_SRCBLEND 0x6") >= 0, true);  // inverse source alpha
  // The last layer: alpha 229, every vertex ten strengths along its direction.
  EXPECT_EQ(grid.workVertices[0].diffuse, 0xE5FFFFFFu);
  EXPECT_FLOAT_EQ(grid.workVertices[0].x, -0.5f + grid.directions[0].x * 10.0f);
  EXPECT_FLOAT_EQ(grid.workVertices[8].y, 479.5f + grid.directions[8].y * 10.0f);
  EXPECT_EQ(grid.workVertices[4].x, 320.0f) << "the centre stays";
  EXPECT_EQ(grid.baseVertices[0].x, -0.5f) << "the base grid is not moved";
  DWORD fvf = 0;
  Device()->GetFVF(&fvf);
  EXPECT_EQ(fvf, HFVF_VERTEX48);
}

TEST_F(GraphicsPostTest, RadialIsTakenFromStartUpOnly) {
  g_Settings.Radial = false;
  ASSERT_EQ(Init(), S_OK);
  // Switched on later: no grid was built, so no buffer is made or filled from it.
  g_Settings.Radial = true;
  m_Graphics->RestoreDevice();
  EXPECT_EQ(m_Graphics->m_RadialGrid.vertexBuffer, nullptr);
  EXPECT_EQ(CountCalls(Device()->m_Calls, "CreateIndexBuffer 1000"), 0);
  m_Graphics->m_ZoomTarget = m_Graphics->m_ZoomValue = 400.0f;
  EXPECT_FALSE(m_Graphics->RadialBlurRuns());
  InScene([&] { m_Graphics->ApplyScreenFeedback(); });
  EXPECT_TRUE(Device()->m_Draws.empty()) << "no feedback without the grid or the composite";
  EXPECT_EQ(CountCalls(Device()->m_Calls, "StretchRect"), 0);

  // Built at start-up, it stays on for the session.
  m_Graphics.reset();
  ASSERT_EQ(Init(), S_OK);
  g_Settings.Radial = false;
  m_Graphics->RestoreDevice();
  m_Graphics->m_ZoomTarget = m_Graphics->m_ZoomValue = 400.0f;
  EXPECT_TRUE(m_Graphics->RadialBlurRuns());
}

TEST_F(GraphicsPostTest, ColourComposite) {
  g_Settings.MotionBlur = 1.0f;
  ASSERT_EQ(Init(), S_OK);
  m_Graphics->SetCompositeColor(255, 155, 155);
  InScene([&] { m_Graphics->ApplyScreenFeedback(); });
  const auto& calls = Device()->m_Calls;
  EXPECT_EQ(CountCalls(calls, "StretchRect 1"), 2) << "the copy is taken, then taken again for the composite";
  const auto& draws = Device()->m_Draws;
  ASSERT_EQ(draws.size(), 2u);
  for (const HNullDraw& draw : draws) {
    EXPECT_EQ(draw.texture0, m_Graphics->m_pFeedbackTexture);
    Vertex28 v;
    std::memcpy(&v, draw.vertices.data(), sizeof v);
    EXPECT_EQ(v.diffuse, 0x7FFF9B9Bu);
    EXPECT_EQ(v.x, 799.5f);
  }
  // First the copy unchanged, then added by its own alpha.
  const int first = Device()->FindCall("SetTextureStageState 0 D3DTSS_COLOROP 0x2");  // select texture
  const int second = Device()->FindCall("SetRenderState D3DRS_SRCBLEND 0x2", static_cast<size_t>(first));  // one
  EXPECT_GE(first, 0);
  EXPECT_GT(second, first);
  EXPECT_GT(Device()->FindCall("SetRenderState D3DRS_DESTBLEND 0x5", static_cast<size_t>(first)), first);

  // Motion blur 0: no composite, and nothing else to draw.
  g_Settings.MotionBlur = 0.0f;
  InScene([&] { m_Graphics->ApplyScreenFeedback(); });
  EXPECT_TRUE(Device()->m_Draws.empty());
}

TEST_F(GraphicsPostTest, FeedbackNeedsItsTexture) {
  g_Settings.Radial = true;
  g_Settings.MotionBlur = 1.0f;
  m_Config->failures["CreateTexture"] = D3DERR_OUTOFVIDEOMEMORY;
  ASSERT_EQ(Init(), S_OK);
  m_Graphics->m_ZoomTarget = m_Graphics->m_ZoomValue = 400.0f;
  InScene([&] { m_Graphics->ApplyScreenFeedback(); });
  EXPECT_TRUE(Device()->m_Draws.empty()) << "nothing is drawn from a copy that does not exist";
}

TEST_F(GraphicsPostTest, OrderOfThePassesInAFrame) {
  g_Settings.Radial = true;
  g_Settings.MotionBlur = 1.0f;
  g_Settings.Bloom = true;
  g_Settings.UseMotionBlur = true;
  g_ExplosionBlur = D3DXVECTOR3(0.5f, 0.5f, 0.5f);
  ASSERT_EQ(Init(), S_OK);
  m_Graphics->m_ZoomTarget = m_Graphics->m_ZoomValue = 400.0f;
  ClearRecord();
  ASSERT_EQ(m_Graphics->Render(), S_OK);
  const std::vector<std::string> steps = {
      "BeginScene",
      "StretchRect 1",                    // feedback copy
      "DrawIndexedPrimitive 9 8",         // radial blur layers
      "StretchRect 1",                    // copy again for the composite
      "DrawPrimitiveUP 4 2",              // composite, unchanged copy
      "DrawPrimitiveUP 4 2",              // composite, added by alpha
      "SetFVF 0x2D2",                     // back to the lit vertex for the glow objects
      "SetRenderState D3DRS_ZENABLE 0x0",  // depth test off for the rest of the frame
      "SetRenderState D3DRS_FOGENABLE 0x0",  // the post-effect pass
      "StretchRect 2",
      "SetRenderTarget 0 backbuffer",
      "EndScene",
      "Present",
  };
  int at = -1;
  for (const std::string& step : steps) {
    int next = Device()->FindCall(step, static_cast<size_t>(at + 1));
    ASSERT_GT(next, at) << step << " missing or out of order";
    at = next;
  }
  EXPECT_EQ(CountCalls(Device()->m_Calls, "DrawIndexedPrimitive 9 8"), 10);
}

}  // namespace
