// The renderer's device lifecycle on the null device: the back-buffer format
// and multisampling choice, the aspect table, the default states, the loading
// screen's extent, the order of RestoreDevice, frame failures and shutdown.
#include <gtest/gtest.h>

#include <cstring>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/render/HEffectManager.h"
#include "Halvo/render/HGraphics.h"
#include "tools/HLoadingPicture.h"
#include "Halvo/render/HTextureManager.h"
#include "support/NullGraphicsFixture.h"

namespace {

using nullgfx::CountCalls;

class GraphicsTest : public nullgfx::Fixture {
 protected:
  // The renderer is destroyed before the live-object count is compared, because its destructor is
  // what releases its device objects. Checking first would report every one of them as left alive.
  void TearDown() override {
    m_Graphics.reset();
    EXPECT_EQ(HNullLiveObjects().total(), m_LiveBefore) << "the renderer left device objects alive";
    Fixture::TearDown();
  }
  // Each call builds a fresh renderer. Assigning it destroys any renderer left from an earlier
  // case, but only after the new one has been constructed.
  HRESULT Init() {
    m_Graphics = std::make_unique<CHGraphics>();
    return m_Graphics->Init(nullptr);
  }
  // The cast is valid only because the fixture installs the null backend. After a failed Init the
  // device can be null, so tests read m_pDevice directly in that case.
  CHNullDevice* Device() const { return static_cast<CHNullDevice*>(m_Graphics->m_pDevice); }
  const D3DPRESENT_PARAMETERS& Parameters() const { return Device()->m_Parameters; }
  // Reads the value the null device currently holds for a render state. It stays 0 if the getter
  // writes nothing.
  DWORD RenderState(D3DRENDERSTATETYPE state) const {
    DWORD value = 0;
    Device()->GetRenderState(state, &value);
    return value;
  }
  // Index of the first call at or after `from` that starts with `prefix`; -1 when none.
  int Find(const std::string& prefix, int from = 0) const {
    const auto& calls = Device()->m_Calls;
    // The start is clamped at zero, so the ordered searches below can pass at + 1 with at = -1.
    // The rfind at position 0 is a starts-with test, so a prefix without a value matches a call of
    // any value.
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < calls.size(); ++i)
      if (calls[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
  }
  // Counts only update_sun_light commands with an empty argument and a frame count of 1 in the
  // space_camera mailbox, and gives 0 when that mailbox does not exist. Tests compare it before
  // and after RestoreDevice to see whether exactly one sun update was posted.
  size_t SunCommands() const {
    const CHCommandList* box = g_CommandManager->GetMailbox("space_camera");
    if (!box) return 0;
    return static_cast<size_t>(std::count_if(box->begin(), box->end(), [](const CHCommand& c) {
      return c.command == "update_sun_light" && c.argument.empty() && c.frames == 1;
    }));
  }

  std::unique_ptr<CHGraphics> m_Graphics;
};

// FSAA is switched on here to show that a windowed device ignores it. The format stays
// D3DFMT_UNKNOWN, which Direct3D 9 reads as the desktop's format.
TEST_F(GraphicsTest, WindowedDeviceUsesTheDesktopFormatAndNeverMultisamples) {
  g_Settings.FullScreen = false;
  g_Settings.FSAA = true;
  g_Settings.ScreenWidth = 800;
  g_Settings.ScreenHeight = 600;
  ASSERT_EQ(Init(), S_OK);
  const D3DPRESENT_PARAMETERS& pp = Parameters();
  EXPECT_EQ(pp.BackBufferWidth, 800u);
  EXPECT_EQ(pp.BackBufferHeight, 600u);
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_UNKNOWN);
  EXPECT_EQ(pp.BackBufferCount, 1u);
  EXPECT_EQ(pp.MultiSampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(pp.MultiSampleQuality, 0u);
  EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
  EXPECT_EQ(pp.Windowed, 1);
  EXPECT_EQ(pp.EnableAutoDepthStencil, 1);
  EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D16);
  EXPECT_EQ(pp.Flags, 0u);
  EXPECT_EQ(pp.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
  EXPECT_EQ(Device()->m_BehaviorFlags, D3DCREATE_HARDWARE_VERTEXPROCESSING);
  EXPECT_FALSE(m_Graphics->m_Multisampling);
  // The search is by prefix with no value, so this proves the antialias state is never set at all,
  // not merely set to 0.
  EXPECT_EQ(Find("SetRenderState D3DRS_MULTISAMPLEANTIALIAS"), -1);
}

TEST_F(GraphicsTest, FullScreenFormatChoice) {
  const std::set<D3DFORMAT> all = {D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A8R8G8B8,
                                   D3DFMT_X8R8G8B8};
  // Each case pairs the formats the adapter accepts with the requested depth. 32 and 24 bits try
  // A8R8G8B8, then X8R8G8B8, then R5G6B5. 16 bits try X1R5G5B5, then A1R5G5B5, and finally a
  // 32-bit format if no 16-bit one is accepted.
  struct Case {
    const char* what;
    std::set<D3DFORMAT> accepted;
    int bits;
    D3DFORMAT expected;
  } cases[] = {
      {"32-bit, all formats", all, 32, D3DFMT_A8R8G8B8},
      {"32-bit, no alpha format", {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5}, 32, D3DFMT_X8R8G8B8},
      {"32-bit, only R5G6B5", {D3DFMT_R5G6B5}, 32, D3DFMT_R5G6B5},
      {"16-bit, all formats", all, 16, D3DFMT_X1R5G5B5},
      {"16-bit, no X1R5G5B5", {D3DFMT_A1R5G5B5, D3DFMT_R5G6B5}, 16, D3DFMT_A1R5G5B5},
      {"24 bits take the 32-bit choice", all, 24, D3DFMT_A8R8G8B8},
      {"16-bit, only 32-bit formats", {D3DFMT_X8R8G8B8}, 16, D3DFMT_X8R8G8B8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Settings are reset for each case so that one case's depth or format cannot leak into the
    // next Init.
    ResetSettings();
    g_Settings.FullScreen = true;
    g_Settings.BitsPerPixel = c.bits;
    // The null adapter answers CheckDeviceType with S_OK only for formats in this set, as the
    // null-device test shows.
    m_Config->displayFormats = c.accepted;
    ASSERT_EQ(Init(), S_OK);
    EXPECT_EQ(Parameters().BackBufferFormat, c.expected);
    EXPECT_EQ(Parameters().Windowed, 0);
    // Full screen adds the discard-depth-stencil flag, where the windowed device had no flags at
    // all.
    EXPECT_EQ(Parameters().Flags, D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL);
    m_Graphics.reset();
  }

  // No format at all: Init fails with its line.
  g_Settings.FullScreen = true;
  m_Config->displayFormats.clear();
  // With an empty set every format is refused, so Init stops before creating a device. It returns
  // E_FAIL, and the check below reads m_pDevice directly.
  EXPECT_EQ(Init(), E_FAIL);
  EXPECT_TRUE(m_Log.Contains("Can't find backbuffer format\n"));
  EXPECT_EQ(m_Graphics->m_pDevice, nullptr);
}

TEST_F(GraphicsTest, FullScreenMultisamplingChoice) {
  struct Case {
    const char* what;
    bool adapterMultisamples;
    DWORD levels;
    bool fsaa;
    int quality;
    D3DMULTISAMPLE_TYPE type;
    DWORD expectedQuality;
    const char* line;
  } cases[] = {
      {"quality above the levels is lowered", true, 4, true, 7, D3DMULTISAMPLE_NONMASKABLE, 3,
       "FSAA supported, 4 levels of quality\n"},
      {"quality within the levels is kept", true, 4, true, 2, D3DMULTISAMPLE_NONMASKABLE, 2,
       "FSAA supported, 4 levels of quality\n"},
      {"a negative quality compares as unsigned", true, 4, true, -1, D3DMULTISAMPLE_NONMASKABLE, 3,
       "FSAA supported, 4 levels of quality\n"},
      {"fsaa off still logs the levels", true, 4, false, 2, D3DMULTISAMPLE_NONE, 0,
       "FSAA supported, 4 levels of quality\n"},
      {"adapter without multisampling", false, 0, true, 2, D3DMULTISAMPLE_NONE, 0, "no FSAA supported\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetSettings();
    g_Settings.FullScreen = true;
    g_Settings.BitsPerPixel = 32;
    g_Settings.FSAA = c.fsaa;
    g_Settings.Quality = c.quality;
    m_Config->multisample = c.adapterMultisamples;
    m_Config->multisampleQualityLevels = c.levels;
    testutil::LogCapture log;
    ASSERT_EQ(Init(), S_OK);
    EXPECT_TRUE(log.Contains(c.line));
    EXPECT_EQ(Parameters().MultiSampleType, c.type);
    EXPECT_EQ(Parameters().MultiSampleQuality, c.expectedQuality);
    // Multisampling counts as active only for the nonmaskable type. In that case the renderer both
    // records m_Multisampling and sets the antialias render state to 1.
    bool active = c.type == D3DMULTISAMPLE_NONMASKABLE;
    EXPECT_EQ(m_Graphics->m_Multisampling, active);
    EXPECT_EQ(Find("SetRenderState D3DRS_MULTISAMPLEANTIALIAS 0x1") >= 0, active);
    m_Graphics.reset();
  }
}

TEST_F(GraphicsTest, AspectTable) {
  struct Case {
    int aspect, width, height;
    float expected;
  } cases[] = {
      {0, 800, 600, 1.3333334f}, {1, 800, 600, 1.25f},      {2, 800, 600, 1.7777778f},
      {3, 800, 600, 1.6f},       {4, 800, 600, 1.3333334f}, {4, 1280, 720, 1.7777778f},
      {-1, 1280, 1024, 1.25f},
  };
  // SetDefaultStates runs on a renderer that never ran Init, so the ratio here comes from
  // g_Settings alone.
  m_Graphics = std::make_unique<CHGraphics>();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "aspect " << c.aspect << " at " << c.width << "x" << c.height);
    g_Settings.Aspect = c.aspect;
    g_Settings.ScreenWidth = c.width;
    g_Settings.ScreenHeight = c.height;
    m_Graphics->SetDefaultStates();
    EXPECT_FLOAT_EQ(m_Graphics->m_AspectRatio, c.expected);
  }
}

TEST_F(GraphicsTest, DefaultStatesInOrder) {
  ASSERT_EQ(Init(), S_OK);
  // The record is cleared after Init so that the whole-vector comparison below sees only
  // SetDefaultStates. Any added, missing or reordered call therefore fails.
  Device()->m_Calls.clear();
  m_Graphics->SetDefaultStates();
  const std::vector<std::string> expected = {
      "SetRenderState D3DRS_LOCALVIEWER 0x1",
      "SetRenderState D3DRS_NORMALIZENORMALS 0x1",
      "SetRenderState D3DRS_LIGHTING 0x1",
      "SetRenderState D3DRS_SPECULARENABLE 0x0",
      "SetSamplerState 0 D3DSAMP_MAGFILTER 0x" + std::to_string(D3DTEXF_LINEAR),
      "SetSamplerState 0 D3DSAMP_MINFILTER 0x" + std::to_string(D3DTEXF_LINEAR),
      "SetSamplerState 0 D3DSAMP_MIPFILTER 0x" + std::to_string(D3DTEXF_LINEAR),
      "SetSamplerState 0 D3DSAMP_ADDRESSU 0x" + std::to_string(D3DTADDRESS_WRAP),
      "SetSamplerState 0 D3DSAMP_ADDRESSV 0x" + std::to_string(D3DTADDRESS_WRAP),
      "SetTextureStageState 0 D3DTSS_ALPHAOP 0x" + std::to_string(D3DTOP_DISABLE),
      "SetTextureStageState 0 D3DTSS_COLORARG1 0x" + std::to_string(D3DTA_TEXTURE),
      "SetTextureStageState 0 D3DTSS_COLORARG2 0x" + std::to_string(D3DTA_DIFFUSE),
      "SetTextureStageState 0 D3DTSS_ALPHAARG1 0x" + std::to_string(D3DTA_TEXTURE),
      "SetTextureStageState 0 D3DTSS_ALPHAARG2 0x" + std::to_string(D3DTA_CURRENT),
      "SetTextureStageState 0 D3DTSS_TEXCOORDINDEX 0x0",
      "SetRenderState D3DRS_DITHERENABLE 0x1",
      "SetRenderState D3DRS_CLIPPING 0x1",
      "SetRenderState D3DRS_CULLMODE 0x" + std::to_string(D3DCULL_CCW),
      "SetRenderState D3DRS_AMBIENT 0xFF808080",
      "SetSamplerState 1 D3DSAMP_MAGFILTER 0x" + std::to_string(D3DTEXF_LINEAR),
      "SetSamplerState 1 D3DSAMP_MINFILTER 0x" + std::to_string(D3DTEXF_LINEAR),
      "SetSamplerState 1 D3DSAMP_MIPFILTER 0x" + std::to_string(D3DTEXF_LINEAR),
      "SetTextureStageState 1 D3DTSS_ALPHAOP 0x" + std::to_string(D3DTOP_DISABLE),
      "SetTextureStageState 1 D3DTSS_COLOROP 0x" + std::to_string(D3DTOP_DISABLE),
      "SetTextureStageState 1 D3DTSS_COLORARG1 0x" + std::to_string(D3DTA_TEXTURE),
      "SetTextureStageState 1 D3DTSS_COLORARG2 0x" + std::to_string(D3DTA_CURRENT),
      "SetTextureStageState 1 D3DTSS_ALPHAARG1 0x" + std::to_string(D3DTA_TEXTURE),
      "SetTextureStageState 1 D3DTSS_ALPHAARG2 0x" + std::to_string(D3DTA_CURRENT),
      "SetRenderState D3DRS_BLENDOP 0x" + std::to_string(D3DBLENDOP_ADD),
      "SetRenderState D3DRS_DESTBLEND 0x" + std::to_string(D3DBLEND_ONE),
      "SetRenderState D3DRS_SRCBLEND 0x" + std::to_string(D3DBLEND_SRCALPHA),
      "SetMaterial",
      "SetRenderState D3DRS_DIFFUSEMATERIALSOURCE 0x" + std::to_string(D3DMCS_MATERIAL),
      "SetRenderState D3DRS_SPECULARMATERIALSOURCE 0x" + std::to_string(D3DMCS_MATERIAL),
      "SetRenderState D3DRS_AMBIENTMATERIALSOURCE 0x" + std::to_string(D3DMCS_MATERIAL),
      "SetRenderState D3DRS_NORMALIZENORMALS 0x1",
  };
  // The list sets NORMALIZENORMALS twice, first and last, so dropping either one changes the
  // recorded sequence.
  EXPECT_EQ(Device()->m_Calls, expected);
  D3DMATERIAL9 material;
  Device()->GetMaterial(&material);
  EXPECT_EQ(material.Ambient.r, 0.3f);
  EXPECT_EQ(material.Diffuse.a, 1.0f);
  EXPECT_EQ(material.Emissive.a, 0.0f);
  EXPECT_EQ(material.Power, 20.0f);
  // Stage 0 keeps the device's own colour operation.
  DWORD op = 0;
  Device()->GetTextureStageState(0, D3DTSS_COLOROP, &op);
  EXPECT_EQ(op, static_cast<DWORD>(D3DTOP_MODULATE));
}

TEST_F(GraphicsTest, LoadingScreenCoversTheScreenWithTheTopOfThePicture) {
  testutil::WriteFile("Halvo/textures/level.tga", nullgfx::MakeTga(16, 16));
  struct Case {
    int width, height;
    float bottomV;
  } cases[] = {
      {640, 480, 0.75f},
      {1024, 768, 0.75f},
      {1280, 1024, 1024.0f / (1024.0f * 4.0f / 3.0f)},  // extent (1280, 1365.3333): a 4:3 picture
      {1280, 720, 0.75f},  // extent (1280, 960): the same band on a wide screen
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    ResetSettings();
    g_Settings.ScreenWidth = c.width;
    g_Settings.ScreenHeight = c.height;
    ASSERT_EQ(Init(), S_OK);  // Init ends with the loading screen
    // The zoom target is set to 350 first, to show that DrawLoadingScreen sets both the zoom
    // target and the zoom value to 200.
    m_Graphics->m_ZoomTarget = 350.0f;
    Device()->m_Calls.clear();
    Device()->m_Draws.clear();
    m_Graphics->DrawLoadingScreen();
    EXPECT_EQ(m_Graphics->m_ZoomTarget, 200.0f);
    EXPECT_EQ(m_Graphics->m_ZoomValue, 200.0f);

    ASSERT_EQ(Device()->m_Draws.size(), 1u);
    const HNullDraw& draw = Device()->m_Draws[0];
    EXPECT_EQ(draw.call, "DrawIndexedPrimitiveUP");
    EXPECT_TRUE(draw.inScene);
    EXPECT_EQ(draw.fvf, HFVF_VERTEX28);
    EXPECT_EQ(draw.stride, 28u);
    EXPECT_EQ(draw.numVertices, 4u);
    EXPECT_EQ(draw.primitiveCount, 2u);
    // The two triangles share the 0–2 diagonal. Culling is off, as checked below, so their winding
    // does not matter.
    EXPECT_EQ(draw.indices, (std::vector<uint16_t>{0, 2, 1, 0, 3, 2}));
    // The textures are compared as pointers, so the check relies on GetTexture returning the
    // object the loading screen already drew with.
    EXPECT_EQ(draw.texture0, m_Graphics->m_pTextureManager->GetTexture("level.tga", true, true));
    ASSERT_EQ(draw.vertices.size(), 4 * sizeof(Vertex28));
    Vertex28 quad[4];
    std::memcpy(quad, draw.vertices.data(), sizeof quad);
    // Edges sit half a pixel out, so at 640 × 480 the quad spans −0.5 to 639.5. Texture u runs 0
    // to 1 across the screen and v runs 0 to bottomV down it.
    const float right = static_cast<float>(c.width) - 0.5f, bottom = static_cast<float>(c.height) - 0.5f;
    const float expected[4][4] = {
        {-0.5f, -0.5f, 0.0f, 0.0f}, {right, -0.5f, 1.0f, 0.0f}, {right, bottom, 1.0f, c.bottomV}, {-0.5f, bottom, 0.0f, c.bottomV}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(quad[i].x, expected[i][0]) << "vertex " << i;
      EXPECT_FLOAT_EQ(quad[i].y, expected[i][1]) << "vertex " << i;
      EXPECT_FLOAT_EQ(quad[i].u, expected[i][2]) << "vertex " << i;
      EXPECT_FLOAT_EQ(quad[i].v, expected[i][3]) << "vertex " << i;
      EXPECT_EQ(quad[i].z, 1.0f);
      EXPECT_EQ(quad[i].rhw, 1.0f);
      EXPECT_EQ(quad[i].diffuse, 0xFFFFFFFFu);
    }
    EXPECT_EQ(RenderState(D3DRS_ZENABLE), 0u);
    EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), 0u);
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), 0u);
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), 0u);
    int begin = Find("BeginScene"), end = Find("EndScene"), present = Find("Present");
    // Clear 0x3 is the target and depth flags together, filling black. It must come before
    // BeginScene, which comes before EndScene and then Present.
    EXPECT_TRUE(Find("Clear 0x3 0xFF000000 1 0") < begin && begin < end && end < present);
    m_Graphics.reset();
  }
}

TEST_F(GraphicsTest, LoadingScreenWithoutPictureDrawsUntextured) {
  ASSERT_EQ(Init(), S_OK);
  // No picture was written, so the texture lookup logs its backslash path. The single quad is
  // still drawn, untextured, and presented once.
  EXPECT_TRUE(m_Log.Contains("texture Halvo\\Textures\\level.tga not found\n"));
  ASSERT_EQ(Device()->m_Draws.size(), 1u);
  EXPECT_EQ(Device()->m_Draws[0].texture0, nullptr);
  EXPECT_EQ(Device()->m_Presents, 1);
}

TEST_F(GraphicsTest, RestoreDeviceRunsEveryStepInOrder) {
  g_Settings.Radial = true;
  // The effect file gives GetDrawEffect something to load, so there is an effect to lose and
  // reset.
  testutil::WriteFile("Halvo/effects/simple.fx", "texture tex0\ntechnique t\n pass p\n end\nend\n");
  ASSERT_EQ(Init(), S_OK);
  ASSERT_NE(m_Graphics->GetDrawEffect("simple.fx"), nullptr);
  // These components become 0xFF7F3FFF in the expected ambient state: 0.5 × 255 = 127.5 truncates
  // to 0x7F, 0.25 × 255 = 63.75 truncates to 0x3F, and 1.0 gives 0xFF.
  m_Graphics->m_SceneAmbient = D3DXCOLOR(0.5f, 0.25f, 1.0f, 1.0f);
  D3DXVECTOR3 sun(1.0f, -2.0f, 3.0f);
  D3DXCOLOR sunColour(1.0f, 0.5f, 0.0f, 1.0f);
  ASSERT_EQ(m_Graphics->SetSunLight(&sun, &sunColour), S_OK);
  // The interval is set to ONE first, to show that RestoreDevice writes IMMEDIATE back before the
  // reset.
  m_Graphics->m_PresentParameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
  Device()->m_Calls.clear();
  size_t postedBefore = SunCommands();

  m_Graphics->RestoreDevice();

  // The null device refuses a reset while default-pool resources live, so a
  // successful reset shows they were all released first.
  EXPECT_EQ(Device()->m_Resets, 1);
  EXPECT_EQ(Parameters().PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
  const std::vector<std::string> steps = {
      "Effect.OnLostDevice",
      "Reset",
      "Effect.OnResetDevice",
      "CreateVertexBuffer 917504",
      "CreateIndexBuffer 262144",
      "SetRenderState D3DRS_LOCALVIEWER 0x1",
      "SetRenderState D3DRS_NORMALIZENORMALS 0x1",
      "SetSamplerState 0 D3DSAMP_MAXANISOTROPY",
      "CreateTexture",
      "CreateVertexBuffer 1400",
      "CreateIndexBuffer 1000",
      "SetRenderState D3DRS_AMBIENT 0xFF7F3FFF",
      "SetLight 0",
      "LightEnable 0 1",
  };
  // EXPECT is used instead of ASSERT, and at moves only on a hit, so one missing step is reported
  // while the later steps are still searched after the last one found.
  int at = -1;
  for (const std::string& step : steps) {
    int next = Find(step, at + 1);
    EXPECT_GT(next, at) << step << " missing or out of order";
    if (next > at) at = next;
  }
  EXPECT_EQ(SunCommands(), postedBefore + 1);
  D3DLIGHT9 light;
  Device()->GetLight(0, &light);
  EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(light.Direction.y, -2.0f);
  // In both tests the light's ambient is a fifth of the sun colour's component: 0.5 gives 0.1 here
  // and 2.0 gives 0.4 below.
  EXPECT_FLOAT_EQ(light.Ambient.g, 0.1f);
  EXPECT_NE(m_Graphics->m_pInterfaceVB, nullptr);
  EXPECT_TRUE(m_Graphics->m_RadialGrid.Ready());
  EXPECT_TRUE(m_Graphics->m_FeedbackAvailable);

  // Activations without a lost device reset all the same, every time.
  m_Graphics->RestoreDevice();
  EXPECT_EQ(Device()->m_Resets, 2);
  EXPECT_EQ(SunCommands(), postedBefore + 2);
}

TEST_F(GraphicsTest, FailedResetRecreatesNothingAndTheNextActivationRecovers) {
  ASSERT_EQ(Init(), S_OK);
  size_t postedBefore = SunCommands();
  // The reset fails as if the device were lost. RestoreDevice then logs, recreates neither the
  // interface buffer nor the back-buffer surface, and posts no sun update.
  m_Config->failures["Reset"] = D3DERR_DEVICELOST;
  m_Graphics->RestoreDevice();
  EXPECT_TRUE(m_Log.Contains("DXError if HGraphics"));
  EXPECT_EQ(m_Graphics->m_pInterfaceVB, nullptr);
  EXPECT_EQ(m_Graphics->m_pBackBufferSurface, nullptr);
  EXPECT_EQ(SunCommands(), postedBefore);

  m_Config->failures.clear();
  m_Graphics->RestoreDevice();
  EXPECT_NE(m_Graphics->m_pInterfaceVB, nullptr);
  EXPECT_NE(m_Graphics->m_pBackBufferSurface, nullptr);
  EXPECT_EQ(SunCommands(), postedBefore + 1);

  // Without a device there is nothing to restore.
  CHGraphics idle;
  // A renderer that never made a device returns from RestoreDevice without posting anything.
  idle.RestoreDevice();
  EXPECT_EQ(SunCommands(), postedBefore + 1);
}

TEST_F(GraphicsTest, InitFailuresReturnTheirResult) {
  // With no backend, the Direct3D instance cannot be made, so Init returns E_FAIL and logs why.
  SetGraphicsBackend(nullptr);
  EXPECT_EQ(Init(), E_FAIL);
  EXPECT_TRUE(m_Log.Contains("Can't create Direct3D instance\n"));

  m_Config = InstallNullGraphicsBackend();
  m_Config->failures["CreateDevice"] = D3DERR_NOTAVAILABLE;
  // A failure from CreateDevice is returned unchanged, and the device pointer stays null.
  EXPECT_EQ(Init(), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(m_Graphics->m_pDevice, nullptr);

  m_Config->failures.clear();
  // Clear is the first call to fail here, in the loading screen that ends Init, and its result is
  // what Init returns.
  m_Config->failures["Clear"] = D3DERR_INVALIDCALL;
  EXPECT_EQ(Init(), D3DERR_INVALIDCALL);
  // What was made before the failure is released with the renderer (checked in TearDown).
}

TEST_F(GraphicsTest, FailedCreationsDisableWhatDependsOnThem) {
  g_Settings.Radial = true;
  m_Config->failures["CreateIndexBuffer"] = D3DERR_OUTOFVIDEOMEMORY;
  m_Config->failures["CreateTexture"] = D3DERR_OUTOFVIDEOMEMORY;
  // Failed index buffers and textures are logged as absent rather than returned. Each member built
  // from them stays null, and the feedback and the radial grid report themselves unavailable.
  ASSERT_EQ(Init(), S_OK) << "buffers and render targets do not make Init fail";
  EXPECT_EQ(m_Graphics->m_pInterfaceIB, nullptr);
  EXPECT_FALSE(m_Graphics->m_FeedbackAvailable);
  EXPECT_EQ(m_Graphics->m_pFeedbackTexture, nullptr);
  EXPECT_EQ(m_Graphics->m_pInterfaceTexture, nullptr);
  EXPECT_EQ(m_Graphics->m_pInterfaceSurface, nullptr);
  EXPECT_FALSE(m_Graphics->m_RadialGrid.Ready());
  EXPECT_EQ(m_Graphics->m_RadialGrid.vertexBuffer, nullptr) << "a half-made grid is released";

  // A grid index buffer that cannot be locked is not kept either.
  m_Graphics.reset();
  m_Config->failures.clear();
  // Every Lock now fails, so the grid's index buffer cannot be filled and the grid is not ready.
  m_Config->failures["Lock"] = E_FAIL;
  ASSERT_EQ(Init(), S_OK);
  EXPECT_FALSE(m_Graphics->m_RadialGrid.Ready());
}

TEST_F(GraphicsTest, RadialGridAt640x480) {
  g_Settings.Radial = true;
  g_Settings.ScreenWidth = 640;
  g_Settings.ScreenHeight = 480;
  ASSERT_EQ(Init(), S_OK);
  const auto& grid = m_Graphics->m_RadialGrid;
  ASSERT_EQ(grid.vertexCount, 9);
  ASSERT_TRUE(grid.Ready());
  // A 3 × 3 grid spans half-pixel edges and the exact screen centre.
  const float xs[3] = {-0.5f, 320.0f, 639.5f}, ys[3] = {-0.5f, 240.0f, 479.5f};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(grid.baseVertices[3 * r + c].x, xs[c]);
      EXPECT_EQ(grid.baseVertices[3 * r + c].y, ys[r]);
    }
  // The centre vertex has a zero direction, so it never moves, while a corner's direction has unit
  // length.
  EXPECT_EQ(grid.directions[4].x, 0.0f);
  EXPECT_EQ(grid.directions[4].y, 0.0f);
  EXPECT_NEAR(grid.directions[0].x * grid.directions[0].x + grid.directions[0].y * grid.directions[0].y, 1.0f, 1e-6);
  ASSERT_EQ(grid.indices.size(), 24u);
  // The first cell is split into triangles 0-1-3 and 3-1-4; four cells of six indices give 24.
  EXPECT_EQ(std::vector<uint16_t>(grid.indices.begin(), grid.indices.begin() + 6),
            (std::vector<uint16_t>{0, 1, 3, 3, 1, 4}));

  // Shutdown and the destructor both free the grid; the second time is harmless.
  m_Graphics->Shutdown();
  EXPECT_EQ(m_Graphics->m_RadialGrid.vertexCount, 0);
  EXPECT_EQ(m_Graphics->m_pDevice, nullptr);
}

TEST_F(GraphicsTest, FailureInsideTheSceneStillEndsIt) {
  ASSERT_EQ(Init(), S_OK);
  Device()->m_Calls.clear();
  // Clear fails inside the scene. Render returns that result, yet still calls EndScene and leaves
  // a scene depth of 0.
  m_Config->failures["Clear"] = D3DERR_INVALIDCALL;
  EXPECT_EQ(m_Graphics->Render(), D3DERR_INVALIDCALL);
  EXPECT_EQ(Device()->m_SceneDepth, 0) << "the failed frame ended its scene";
  EXPECT_GE(Find("EndScene"), 0);

  m_Config->failures.clear();
  Device()->m_Calls.clear();
  Device()->m_Draws.clear();
  EXPECT_EQ(m_Graphics->Render(), S_OK);
  EXPECT_GE(Find("BeginScene"), 0);
  EXPECT_GE(Find("Present"), Find("EndScene"));
  // Nothing has been registered for the frame, so even a successful frame records no draws.
  EXPECT_TRUE(Device()->m_Draws.empty()) << "nothing was registered";

  // A lost device drops the frame without drawing.
  m_Config->cooperativeLevel = D3DERR_DEVICELOST;
  Device()->m_Calls.clear();
  EXPECT_EQ(m_Graphics->Render(), S_OK);
  EXPECT_EQ(Find("BeginScene"), -1);
}

TEST_F(GraphicsTest, DrawEffectFallsBackToSimpleAndSkipsWhenNoneCompiles) {
  ASSERT_EQ(Init(), S_OK);
  // Neither ship.fx nor simple.fx can be opened, so both attempts are logged and the result is
  // null.
  EXPECT_EQ(m_Graphics->GetDrawEffect("ship.fx"), nullptr);
  EXPECT_TRUE(m_Log.Contains("can't open \"Halvo\\Effects\\ship.fx\" effect\n"));
  EXPECT_TRUE(m_Log.Contains("can't open \"Halvo\\Effects\\simple.fx\" effect\n"));

  testutil::WriteFile("Halvo/effects/simple.fx", "texture tex0\ntechnique t\n pass p\n end\nend\n");
  CHEffectRecord* simple = m_Graphics->m_pEffectManager->GetEffect("simple.fx", false);
  ASSERT_NE(simple, nullptr);
  // Once simple.fx compiles, the fallback for ship.fx is that same record.
  EXPECT_EQ(m_Graphics->GetDrawEffect("ship.fx"), simple);
}

TEST_F(GraphicsTest, SunLightByteForm) {
  struct Case {
    D3DXCOLOR colour;
    D3DCOLOR bytes;
  } cases[] = {
      {D3DXCOLOR(1.0f, 0.5f, 0.0f, 1.0f), 0xFF804000u},
      {D3DXCOLOR(2.0f, 0.25f, 1.5f, 1.0f), 0xFF0020C0u},  // 256 keeps only its low 8 bits
  };
  ASSERT_EQ(Init(), S_OK);
  D3DXVECTOR3 direction(0.0f, 0.0f, -1.0f);
  for (const Case& c : cases) {
    ASSERT_EQ(m_Graphics->SetSunLight(&direction, &c.colour), S_OK);
    EXPECT_EQ(m_Graphics->m_SunColorBytes, c.bytes);
  }
  D3DLIGHT9 light;
  Device()->GetLight(0, &light);
  EXPECT_FLOAT_EQ(light.Ambient.r, 0.4f);
  BOOL enabled = 0;
  Device()->GetLightEnable(0, &enabled);
  EXPECT_TRUE(enabled);
}

TEST_F(GraphicsTest, ShutdownReleasesEverythingOnce) {
  g_Settings.Radial = true;
  testutil::WriteFile("Halvo/textures/level.tga", nullgfx::MakeTga(8, 8));
  ASSERT_EQ(Init(), S_OK);
  // RestoreDevice runs first so that the objects made by a reset are alive too when Shutdown is
  // checked.
  m_Graphics->RestoreDevice();
  EXPECT_GT(HNullLiveObjects().total(), m_LiveBefore);
  m_Graphics->Shutdown();
  EXPECT_EQ(HNullLiveObjects().total(), m_LiveBefore);
  EXPECT_EQ(m_Graphics->m_pTextureManager, nullptr);
  EXPECT_EQ(m_Graphics->m_pD3D, nullptr);
  // The destructor's second Shutdown is the one expected to log the exiting line.
  m_Graphics.reset();  // the destructor runs Shutdown again without harm
  EXPECT_TRUE(m_Log.Contains("exiting CHGraphics...\n"));
}

}  // namespace

namespace {

// The two builds are compared byte for byte to check that the picture is built the same way each
// time. It is then loaded through D3DX on a null device, so it is decoded as a real texture would
// be.
TEST_F(GraphicsTest, GeneratedLoadingPictureIsSquareWithThePictureInTheTopThreeQuarters) {
  std::vector<uint8_t> file = MakeLoadingPicture();
  EXPECT_EQ(MakeLoadingPicture(), file) << "the build is deterministic";
  CHNullDevice* device = MakeDevice();
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), D3DX_DEFAULT,
                                                D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
            S_OK);
  D3DSURFACE_DESC desc;
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 512u);
  EXPECT_EQ(desc.Height, 512u);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
  auto pixel = [&](UINT x, UINT y) {
    // Pitch / 4 gives the texels per row, since a row can be wider than 512 × 4 bytes. The mask
    // drops alpha so that only colour counts.
    return static_cast<const uint32_t*>(locked.pBits)[y * (locked.Pitch / 4) + x] & 0xFFFFFFu;
  };
  int lit = 0, litBelow = 0;
  for (UINT y = 0; y < 512; ++y)
    for (UINT x = 0; x < 512; ++x)
      if (pixel(x, y) > 0x101010u) (y < 384 ? lit : litBelow)++;
  texture->UnlockRect(0);
  EXPECT_GT(lit, 384 * 512 / 4) << "the top band holds a picture";
  EXPECT_EQ(litBelow, 0) << "the bottom quarter is never shown";
  texture->Release();
  device->Release();
}

}  // namespace
