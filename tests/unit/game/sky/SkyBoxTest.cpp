// The sky box on the null backends: reading the sky file, the facing of its
// objects, the sun light, the lens-flare report, the drift of drifters and
// clouds, and a sky whose file or definitions are missing or broken.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HVolumeCloud.h"
#include "game/sky/HSkyBox.h"
#include "platform/HRandom.h"
#include "support/NullGraphicsFixture.h"
#include "support/TestUtil.h"

namespace {

// D3DXVec3TransformNormal ignores the translation row, so this gives only where the matrix's
// rotation and scale send a direction, which is what the facing checks compare.
D3DXVECTOR3 Transform(const D3DXMATRIX& m, const D3DXVECTOR3& v) {
  D3DXVECTOR3 out;
  D3DXVec3TransformNormal(&out, &v, &m);
  return out;
}

// Compares each component within the tolerance; a failure carries the label so the loops can tell
// which case broke.
void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const char* what, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Checks all sixteen entries, and a failure names the row and column.
void ExpectMatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b, const char* what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-4f) << what << " [" << r << "][" << c << "]";
}

// CHSkyBox::Init and Update write globals (the command manager's mailboxes, the graphics sun,
// ambient, view and camera values, and g_SunLight), so SetUp saves them and TearDown puts them
// back; otherwise one test's sky would light the next.
class SkyBoxTest : public nullgfx::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    ASSERT_NE(g_Graphics, nullptr);
    // Posts from the sky go to the fixture's own manager, so Lensflare() sees only what this test
    // caused.
    m_SavedCommands = g_CommandManager;
    g_CommandManager = &m_Commands;
    m_SavedSunDirection = g_Graphics->m_SunDirection;
    m_SavedSunColour = g_Graphics->m_SunColor;
    m_SavedAmbient = g_Graphics->m_SceneAmbient;
    m_SavedViewProjection = g_Graphics->m_ViewProjection;
    m_SavedEye = g_Graphics->m_CameraEye;
    m_SavedLookAt = g_Graphics->m_CameraLookAt;
    // Empty object definitions for the names the sky files use; "my sun.adf" has a blank so the
    // quoted-name parsing is exercised.
    testutil::WriteFile("Halvo/objects/e.adf", "object = empty\n");
    testutil::WriteFile("Halvo/objects/my sun.adf", "object = empty\n");
  }
  void TearDown() override {
    g_CommandManager = m_SavedCommands;
    g_Graphics->m_SunDirection = m_SavedSunDirection;
    g_Graphics->m_SunColor = m_SavedSunColour;
    g_Graphics->m_SceneAmbient = m_SavedAmbient;
    g_Graphics->m_ViewProjection = m_SavedViewProjection;
    g_Graphics->m_CameraEye = m_SavedEye;
    g_Graphics->m_CameraLookAt = m_SavedLookAt;
    // g_SunLight is a global array filled by Init; zeroing it stops a later test passing on
    // leftover values.
    for (auto& v : g_SunLight) v = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // Drops the fixed random source that the tumble test installs, so it does not carry over into
    // other tests.
    HSetRandomSource({});
    Fixture::TearDown();
  }

  // The header of a sky file with the given scale and colours.
  static std::string Header(const std::string& scale = "1", const std::string& sunColour = "255 200 100",
                            const std::string& ambient = "40 50 60") {
    // The header lines in the order the reader expects them. With the default scale 1 the sun sits
    // at (0, 100, 0), giving the light values checked in the colour test.
    return "scale " + scale + "\nsky e.adf\nsun \"my sun.adf\"\nsun_position 0 100 0\nsun_size 5\nsun_colour " +
           sunColour + "\nambient " + ambient + "\nrock_count 150\nrock_speed 9.5\ndrifter_speed 12\n" +
           "cloud_speed 3\ntumbling 1\n";
  }
  // The file number is the level index plus one: CHSkyBox(2) reads skybox3.txt, and CHSkyBox(6)
  // reports skybox7.txt as missing.
  static void WriteSky(int number, const std::string& text) {
    testutil::WriteFile("Halvo/skybox/skybox" + std::to_string(number) + ".txt", text);
  }
  // Returns the command and argument of every post in the "lensflare" mailbox, or an empty list
  // when nothing was ever posted there.
  std::vector<std::pair<std::string, std::string>> Lensflare() const {
    std::vector<std::pair<std::string, std::string>> out;
    if (const CHCommandList* box = m_Commands.GetMailbox("lensflare"))
      for (const CHCommand& c : *box) out.emplace_back(c.command, c.argument);
    return out;
  }

  CHCommandManager m_Commands;
  CHCommandManager* m_SavedCommands = nullptr;
  D3DXVECTOR3 m_SavedSunDirection, m_SavedEye, m_SavedLookAt;
  D3DXCOLOR m_SavedSunColour, m_SavedAmbient;
  D3DXMATRIX m_SavedViewProjection;
};

// With scale 2, positions and sizes double while angles do not: backdrop (0, 0, 50) size 4 becomes
// (0, 0, 100) size 8, and the sun (0, 100, 0) size 5 becomes (0, 200, 0) size 10.
TEST_F(SkyBoxTest, SkyFileFillsTheSkyAndTheScaleMultipliesPositionsAndSizes) {
  // A cloud count of 0 goes straight on to the drifter count.
  WriteSky(3, Header("2") +
                  "backdrops 1\nbackdrop e.adf\nposition 0 0 50\nsize 4\nspin 0.5\n"
                  "scenery 1\nobject e.adf\nposition 10 0 0\nsize 3\nspin 0\nz_rotation 0.25\ny_rotation 0.5\n"
                  "clouds 0\n"
                  "drifters 2\ndrifter e.adf\nposition 1 2 3\nsize 1\nspin 0\nz_rotation 0\ny_rotation 0\n"
                  "drifter e.adf\nposition -1 0 0\nsize 2\nspin 0\nz_rotation 0\ny_rotation 0\n");
  CHSkyBox sky(2);
  EXPECT_EQ(sky.GetName(), "skybox");
  ASSERT_EQ(sky.Init(), S_OK);
  EXPECT_FLOAT_EQ(sky.m_Scale, 2.0f);
  EXPECT_EQ(sky.m_SkyModelName, "e.adf");
  ASSERT_NE(sky.m_SkyModel, nullptr);
  EXPECT_FLOAT_EQ(sky.m_SkyModel->m_Scale.x, 2.0f);
  ExpectMatrixNear(sky.m_SkyModel->GetWorldMatrix(), sky.m_SkyBaseMatrix, "sky model at the origin, scaled 6");
  EXPECT_EQ(sky.m_Sun.m_Name, "my sun.adf") << "a quoted name with a blank";
  ASSERT_NE(sky.m_Sun.m_Object, nullptr);
  ExpectNear(sky.m_Sun.m_Position, D3DXVECTOR3(0, 200, 0), "sun position x scale");
  EXPECT_FLOAT_EQ(sky.m_Sun.m_Size, 10.0f);
  EXPECT_EQ(sky.m_DebrisCount, 150);
  EXPECT_FLOAT_EQ(sky.m_DebrisSpeed, 9.5f);
  EXPECT_FLOAT_EQ(sky.m_DrifterSpeed, 12.0f);
  EXPECT_FLOAT_EQ(sky.m_CloudSpeed, 3.0f);
  EXPECT_EQ(sky.m_Tumbling, 1);

  ASSERT_EQ(sky.m_Backdrops.size(), 1u);
  ExpectNear(sky.m_Backdrops[0].m_Position, D3DXVECTOR3(0, 0, 100), "backdrop");
  EXPECT_FLOAT_EQ(sky.m_Backdrops[0].m_Size, 8.0f);
  EXPECT_FLOAT_EQ(sky.m_Backdrops[0].m_Spin, 0.5f) << "angles are not scaled";
  ASSERT_EQ(sky.m_Scenery.size(), 1u);
  EXPECT_FLOAT_EQ(sky.m_Scenery[0].m_ZRotation, 0.25f);
  EXPECT_FLOAT_EQ(sky.m_Scenery[0].m_YRotation, 0.5f);
  // Scenery is placed during Init, before any SetPosition: (10, 0, 0) times 2 gives (20, 0, 0).
  ExpectNear(sky.m_Scenery[0].m_Object->GetPosition(), D3DXVECTOR3(20, 0, 0), "scenery placed at its position");
  EXPECT_TRUE(sky.m_Clouds.empty());
  ASSERT_EQ(sky.m_Drifters.size(), 2u);
  ExpectNear(sky.m_Drifters[0].m_Position, D3DXVECTOR3(2, 4, 6), "first drifter");
  EXPECT_FLOAT_EQ(sky.m_Drifters[1].m_Size, 4.0f);

  // The sun light comes from the scaled sun position.
  ExpectNear(g_Graphics->m_SunDirection, D3DXVECTOR3(0, -2000, 0), "sun light direction");
  // The ambient bytes become graphics colours divided by 255: 40 gives about 0.157. The sun
  // direction above is the scaled sun position times -10, here (0, 200, 0) giving (0, -2000, 0).
  EXPECT_NEAR(g_Graphics->m_SceneAmbient.r, 40.0f / 255.0f, 1e-6f);
  EXPECT_NEAR(g_Graphics->m_SceneAmbient.b, 60.0f / 255.0f, 1e-6f);

  // Placing the sky moves everything by the place.
  const D3DXVECTOR3 at(5, -5, 1);
  // SetPosition adds the place to each scaled position: sun (0, 200, 0) + (5, -5, 1) = (5, 195,
  // 1), and drifter (2, 4, 6) + (5, -5, 1) = (7, -1, 7).
  sky.SetPosition(&at);
  ExpectNear(sky.m_Sun.m_Object->GetPosition(), D3DXVECTOR3(5, 195, 1), "sun follows the sky");
  ExpectNear(sky.m_Drifters[0].m_Object->GetPosition(), D3DXVECTOR3(7, -1, 7), "drifter follows the sky");
  EXPECT_EQ(sky.Update(0.016f), S_OK);
  // Loading again replaces the sky rather than adding to it.
  ASSERT_EQ(sky.Init(), S_OK);
  // Two drifters rather than four show that Init clears its lists before reading the file again.
  EXPECT_EQ(sky.m_Drifters.size(), 2u);
  EXPECT_EQ(sky.m_Backdrops.size(), 1u);
}

// Each case checks the three g_SunLight entries (colour bytes, ambient times 0.8, sun position
// times 10) and the graphics colours (bytes over 255, alpha 1). For example, ambient 100 gives 80
// in g_SunLight[1] and 100/255 in m_SceneAmbient.
TEST_F(SkyBoxTest, SunLightValuesAndColoursHeldToTheirRange) {
  struct Case {
    std::string sun, ambient;
    D3DXVECTOR3 sunExpected, ambientExpected;
  };
  const Case cases[] = {
      {"255 128 0", "100 50 25", {255, 128, 0}, {100, 50, 25}},
      // Outside 0..255: held at the ends, never wrapped (256 is not 0).
      {"300 -1 128", "256 512 -20", {255, 0, 128}, {255, 255, 0}},
  };
  for (const Case& c : cases) {
    WriteSky(1, Header("1", c.sun, c.ambient) + "backdrops 0\nscenery 0\nclouds 0\ndrifters 0\n");
    CHSkyBox sky(0);
    ASSERT_EQ(sky.Init(), S_OK);
    ExpectNear(g_SunLight[0], c.sunExpected, "g_SunLight sun colour");
    // From the first case, ambient (100, 50, 25) is stored as (80, 40, 20).
    ExpectNear(g_SunLight[1], c.ambientExpected * 0.8f, "g_SunLight ambient x 0.8");
    ExpectNear(g_SunLight[2], D3DXVECTOR3(0, 1000, 0), "g_SunLight 10 x sun position");
    EXPECT_NEAR(g_Graphics->m_SunColor.r, c.sunExpected.x / 255.0f, 1e-6f);
    EXPECT_NEAR(g_Graphics->m_SunColor.g, c.sunExpected.y / 255.0f, 1e-6f);
    EXPECT_NEAR(g_Graphics->m_SunColor.b, c.sunExpected.z / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(g_Graphics->m_SunColor.a, 1.0f);
    EXPECT_NEAR(g_Graphics->m_SceneAmbient.r, c.ambientExpected.x / 255.0f, 1e-6f);
    EXPECT_NEAR(g_Graphics->m_SceneAmbient.g, c.ambientExpected.y / 255.0f, 1e-6f);
    ExpectNear(g_Graphics->m_SunDirection, D3DXVECTOR3(0, -1000, 0), "light 0 direction");
  }
  // The ambient render state, on a device, takes the held bytes.
  CHNullDevice* device = MakeDevice();
  // A null device is swapped in so that Init has somewhere to set D3DRS_AMBIENT; the previous
  // device pointer is restored before the test's device is released.
  IDirect3DDevice9* saved = g_Graphics->m_pDevice;
  g_Graphics->m_pDevice = device;
  WriteSky(1, Header("1", "1 2 3", "256 128 300") + "backdrops 0\nscenery 0\nclouds 0\ndrifters 0\n");
  {
    // The sky is scoped to this block, so the render state read afterwards is what Init left on
    // the device.
    CHSkyBox sky(0);
    sky.Init();
  }
  DWORD ambient = 0;
  device->GetRenderState(D3DRS_AMBIENT, &ambient);
  g_Graphics->m_pDevice = saved;
  device->Release();
  // Ambient 256 128 300 is clamped to 255 128 255, which packs as ARGB FF FF 80 FF; wrapping
  // instead would have given 00 for the red and a different byte for the blue.
  EXPECT_EQ(ambient, 0xFFFF80FFu);
}

// FacingZ turns +z from the position toward the centre and FacingX turns +x; both multiply by the
// scale. The spin 0.7 and FacingX's fifth argument 1.1 still leave the facing axis exactly on d,
// so they must turn about that axis.
TEST_F(SkyBoxTest, FacingTurnsTheRightAxisTowardTheCentre) {
  // Sun and backdrops: +z toward the centre; the others: +x.
  const D3DXVECTOR3 places[] = {{100, 0, 0}, {0, -30, 40}, {3, 4, 12}, {0, 0, 50}, {0, 0, -50}, {-7, 0, 0}, {9, 0, 0}};
  for (const D3DXVECTOR3& p : places) {
    // d is the unit direction from the object's position to the centre.
    D3DXVECTOR3 d = -p;
    D3DXVec3Normalize(&d, &d);
    D3DXMATRIX m;
    CHSkyBox::FacingZ(&m, p, 2.0f, 0.7f);
    ExpectNear(Transform(m, D3DXVECTOR3(0, 0, 1)), d * 2.0f, "z axis of sun and backdrops");
    CHSkyBox::FacingX(&m, p, 3.0f, 0.0f, 0.0f, 0.0f, 1.1f, 0.0f, 0.0f);
    ExpectNear(Transform(m, D3DXVECTOR3(1, 0, 0)), d * 3.0f, "x axis of scenery, clouds and drifters");
  }
  // The z- and y-rotations turn about the fixed z and y axes after the facing.
  D3DXMATRIX m;
  // From (-10, 0, 0) the facing sends +x to (1, 0, 0). A z-rotation of 0.5 then gives (cos 0.5,
  // -sin 0.5, 0), and a y-rotation gives (cos 0.5, 0, sin 0.5).
  CHSkyBox::FacingX(&m, D3DXVECTOR3(-10, 0, 0), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f);
  ExpectNear(Transform(m, D3DXVECTOR3(1, 0, 0)), D3DXVECTOR3(std::cos(0.5f), -std::sin(0.5f), 0), "z-rotation");
  CHSkyBox::FacingX(&m, D3DXVECTOR3(-10, 0, 0), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f);
  ExpectNear(Transform(m, D3DXVECTOR3(1, 0, 0)), D3DXVECTOR3(std::cos(0.5f), 0, std::sin(0.5f)), "y-rotation");
  // A position at the centre has no direction: the orientation is the scale alone.
  CHSkyBox::FacingZ(&m, D3DXVECTOR3(0, 0, 0), 2.0f, 0.0f);
  // A zero position can't be normalised, so the matrix is the plain scale: +z maps to (0, 0, 2).
  ExpectNear(Transform(m, D3DXVECTOR3(0, 0, 1)), D3DXVECTOR3(0, 0, 2), "centre, z");
  CHSkyBox::FacingX(&m, D3DXVECTOR3(0, 0, 0), 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  ExpectNear(Transform(m, D3DXVECTOR3(1, 0, 0)), D3DXVECTOR3(2, 0, 0), "centre, x");
}

// With an identity view-projection and a 1000 by 800 screen, a sun at (0.5, 0.5, 1) maps to sx =
// (0.5 + 1) / 2 × 1000 = 750 and sy = (1 - 0.5) / 2 × 800 = 200, giving "750,200".
TEST_F(SkyBoxTest, LensFlareReport) {
  g_Graphics->m_ViewProjection = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  g_Graphics->m_CameraEye = D3DXVECTOR3(0, 0, 0);
  g_Graphics->m_CameraLookAt = D3DXVECTOR3(0, 0, 1);
  g_Settings.ScreenWidth = 1000;
  g_Settings.ScreenHeight = 800;
  struct Case {
    D3DXVECTOR3 sun;
    bool lens;
    std::string command, argument;
  };
  // The second case lands at sx 0.5 and sy 799.6, which are reported as "0,799", so both
  // coordinates are truncated and stay inside the screen.
  const Case cases[] = {
      {{0.5f, 0.5f, 1.0f}, true, "position", "750,200"},
      {{-0.999f, -0.999f, 1.0f}, true, "position", "0,799"},
      {{1.0f, 0.0f, 1.0f}, true, "inactive", ""},   // sx = width is off the screen
      {{0.0f, 1.5f, 1.0f}, true, "inactive", ""},   // above the screen
      {{0.2f, 0.1f, -1.0f}, true, "inactive", ""},  // on the screen's place, but behind the viewer
      {{0.5f, 0.5f, 1.0f}, false, "", ""},           // "lens" off: nothing is posted
  };
  for (const Case& c : cases) {
    g_Settings.Lens = c.lens;
    CHSkyBox sky(0);
    // LoadSun sets up only the sun, at scale 1, without reading a sky file.
    sky.LoadSun("e.adf", &c.sun, 1.0f);
    const D3DXVECTOR3 origin(0, 0, 0);
    sky.SetPosition(&origin);
    ASSERT_EQ(sky.Update(0.0f), S_OK);
    const auto posted = Lensflare();
    if (c.command.empty()) {
      EXPECT_TRUE(posted.empty());
    } else {
      ASSERT_EQ(posted.size(), 1u) << c.command;
      EXPECT_EQ(posted[0].first, c.command);
      EXPECT_EQ(posted[0].second, c.argument);
    }
    // Delivering the mailbox empties it, which the next case relies on when it expects exactly one
    // post.
    m_Commands.Update();
  }
}

// With the true flag, drifters wrap at ±600 on x and y and at ±300 on z, taking a step of twice
// the limit. So 590 + 20 = 610 becomes -590, and 290 + 20 = 310 becomes -290. Clouds wrap at ±225
// on z even though their move is zero: 226 becomes 226 - 450 = -224.
TEST_F(SkyBoxTest, DriftAndScrollWrapOneStepPerCall) {
  CHSkyBox sky(0);
  auto addDrifter = [&](const D3DXVECTOR3& p) {
    CHSkyLayer layer;
    layer.m_Object = new CHGameObject("d");
    layer.m_Position = p;
    sky.m_Drifters.push_back(layer);
  };
  auto addCloud = [&](const D3DXVECTOR3& p) {
    CHSkyLayer layer;
    layer.m_Object = new CHGameObject("c");
    layer.m_Position = p;
    sky.m_Clouds.push_back(layer);
  };
  addDrifter(D3DXVECTOR3(590, -590, 290));
  addDrifter(D3DXVECTOR3(0, 0, 0));
  addCloud(D3DXVECTOR3(0, 0, 226));
  addCloud(D3DXVECTOR3(-220, 100, -230));
  const D3DXVECTOR3 move(20, -20, 20), far(2500, 0, 0), none(0, 0, 0);
  sky.DriftLayers(&move, &none, 0.1f, true);
  ExpectNear(sky.m_Drifters[0].m_Position, D3DXVECTOR3(-590, 590, -290), "x, y past 600 and z past 300");
  ExpectNear(sky.m_Drifters[1].m_Position, D3DXVECTOR3(20, -20, 20), "inside the box");
  ExpectNear(sky.m_Clouds[0].m_Position, D3DXVECTOR3(0, 0, -224), "cloud at z 226 moves to -224");
  ExpectNear(sky.m_Clouds[1].m_Position, D3DXVECTOR3(-220, 100, 220), "cloud below -225");
  ExpectNear(sky.m_Drifters[0].m_Object->GetPosition(), D3DXVECTOR3(-590, 590, -290), "drifter placed");
  ExpectNear(sky.m_Clouds[0].m_Object->GetPosition(), D3DXVECTOR3(0, 0, -224), "cloud placed");
  // One step per call, whatever the overshoot; the ship's scroll is the same operation.
  sky.ScrollLayers(&far, &none, 0.1f, true);
  // The drifter at x 20 moves to 2520 and takes a single 1200 step down to 1320. That is still
  // outside the box, because only one step is taken per call.
  EXPECT_NEAR(sky.m_Drifters[1].m_Position.x, 1320.0f, 1e-3f);
  // The large box: 1000 on every axis, clouds wrap at 750 by 1500.
  const D3DXVECTOR3 step(0, 0, 720), cloudStep(0, 0, 980);
  // With false, the drifter at z 20 + 720 = 740 stays under 1000. The cloud at -224 + 980 = 756 is
  // past 750, so it becomes 756 - 1500 = -744.
  sky.ScrollLayers(&step, &cloudStep, 0.1f, false);
  EXPECT_NEAR(sky.m_Drifters[1].m_Position.z, 740.0f, 1e-3f);
  EXPECT_NEAR(sky.m_Clouds[0].m_Position.z, -744.0f, 1e-3f);
}

TEST_F(SkyBoxTest, DriftersTumbleWhateverTheOrderOfTheFrameCalls) {
  // The same value is drawn three times, giving an equal tumble axis on every component.
  HSetRandomSource([] { return 32767; });  // tumble axis (1, 1, 1)
  WriteSky(1, Header() + "backdrops 0\nscenery 0\nclouds 0\n"
                         "drifters 1\ndrifter e.adf\nposition 100 0 0\nsize 2\nspin 0\nz_rotation 0\ny_rotation 0\n");
  CHSkyBox sky(0);
  ASSERT_EQ(sky.Init(), S_OK);
  ASSERT_EQ(sky.m_Drifters.size(), 1u);
  CHSkyLayer& drifter = sky.m_Drifters[0];
  ExpectNear(drifter.m_TumbleAxis, D3DXVECTOR3(1, 1, 1), "tumble axis from three draws");
  const D3DXVECTOR3 none(0, 0, 0), origin(0, 0, 0);
  // dt 2 gives angles of 1 × 2 × 0.08 = 0.16 on each axis. The world matrix, with D3DX row
  // vectors, is orientation, then the yaw-pitch-roll tumble, then the translation to (100, 0, 0).
  sky.DriftLayers(&none, &none, 2.0f, true);
  ExpectNear(drifter.m_TumbleAngles, D3DXVECTOR3(0.16f, 0.16f, 0.16f), "angles += axis x dt x 0.08");
  D3DXMATRIX tumble, translation, expected;
  D3DXMatrixRotationYawPitchRoll(&tumble, 0.16f, 0.16f, 0.16f);
  D3DXMatrixTranslation(&translation, 100, 0, 0);
  D3DXMatrixMultiply(&expected, &drifter.m_Orientation, &tumble);
  D3DXMatrixMultiply(&expected, &expected, &translation);
  ExpectMatrixNear(drifter.m_Object->GetWorldMatrix(), expected, "orientation x tumble x translation");
  // Drift, then placement at the camera, then update (the ship's order): the
  // placement keeps the tumble, so the drawn drifter turns from frame to frame.
  sky.SetPosition(&origin);
  ExpectMatrixNear(drifter.m_Object->GetWorldMatrix(), expected, "placement keeps the tumble");
  const D3DXMATRIX before = drifter.m_Object->GetWorldMatrix();
  sky.DriftLayers(&none, &none, 2.0f, true);
  sky.SetPosition(&origin);
  // After the second drift the angles are 0.32, so the first matrix entry must have moved.
  EXPECT_GT(std::fabs(drifter.m_Object->GetWorldMatrix()._11 - before._11), 1e-3f) << "the drifter turned";
  // With the switch off the angles stay and the world is orientation x translation.
  sky.m_Tumbling = 0;
  const D3DXVECTOR3 angles = drifter.m_TumbleAngles;
  sky.DriftLayers(&none, &none, 2.0f, true);
  ExpectNear(drifter.m_TumbleAngles, angles, "no tumbling");
  D3DXMatrixMultiply(&expected, &drifter.m_Orientation, &translation);
  ExpectMatrixNear(drifter.m_Object->GetWorldMatrix(), expected, "orientation x translation");
}

TEST_F(SkyBoxTest, MissingOrBrokenSkiesShowWhatTheyHave) {
  // No file: nothing loaded, every operation safe, one log line.
  {
    // Level index 6 looks for skybox7.txt. With nothing loaded, every call below must still return
    // without touching a null object, and no flare is posted even with the lens setting on.
    CHSkyBox sky(6);
    EXPECT_EQ(sky.Init(), S_OK);
    EXPECT_TRUE(m_Log.Contains("skybox7.txt not found"));
    EXPECT_EQ(sky.m_SkyModel, nullptr);
    EXPECT_EQ(sky.m_Sun.m_Object, nullptr);
    const D3DXVECTOR3 p(1, 2, 3), move(5, 5, 5);
    sky.SetPosition(&p);
    sky.DriftLayers(&move, &move, 0.1f, true);
    sky.UpdateSunLight();
    g_Settings.Lens = true;
    EXPECT_EQ(sky.Update(0.1f), S_OK);
    EXPECT_TRUE(Lensflare().empty());
  }
  // Missing definitions and a cloud file that fails: the layers stay, with
  // no object (or an empty cloud), and are skipped when placed and updated.
  WriteSky(2, Header() + "backdrops 1\nbackdrop gone.adf\nposition 0 0 50\nsize 4\nspin 0\n"
                         "scenery 0\nclouds 1\ncloud nocloud.txt\nposition 0 0 -100\nsize 1\nspin 0\n"
                         "z_rotation 0\ny_rotation 0\ndrifters 3\ndrifter gone.adf\nposition 1 2 3\nsize 1\nspin 0\n"
                         "z_rotation 0\ny_rotation 0\ndrifter e.adf\nposition 4 5 6\n");
  {
    // A definition that fails leaves a layer with a null object, and a cloud file without puffs
    // still leaves its layer. Of the three drifters declared, the complete gone.adf record is
    // kept; the e.adf record cut off after its position, and the third that never appears, are
    // left out.
    CHSkyBox sky(1);
    EXPECT_EQ(sky.Init(), S_OK);
    EXPECT_TRUE(m_Log.Contains("gone.adf"));
    EXPECT_TRUE(m_Log.Contains("nocloud.txt has no puffs"));
    EXPECT_TRUE(m_Log.Contains("ends after"));
    ASSERT_EQ(sky.m_Backdrops.size(), 1u);
    EXPECT_EQ(sky.m_Backdrops[0].m_Object, nullptr);
    ASSERT_EQ(sky.m_Clouds.size(), 1u);
    ASSERT_EQ(sky.m_Drifters.size(), 1u) << "the record cut off by the end of the file is left out";
    const D3DXVECTOR3 move(1, 1, 1);
    sky.DriftLayers(&move, &move, 0.1f, true);
    sky.SetPosition(&move);
    EXPECT_EQ(sky.Update(0.1f), S_OK);
  }
  // A file that ends inside the header keeps what it gave.
  WriteSky(3, "scale 1\nsky e.adf\nsun e.adf\nsun_position 0 0 10\nsun_size 1\nsun_colour 10 20 30\n");
  {
    // The header stops after sun_colour. The sky model and colours are kept, but the sun is not
    // created, because its block of lines is incomplete.
    CHSkyBox sky(2);
    EXPECT_EQ(sky.Init(), S_OK);
    EXPECT_NE(sky.m_SkyModel, nullptr);
    EXPECT_EQ(sky.m_Sun.m_Object, nullptr) << "the sun needs its whole block of lines";
    EXPECT_FLOAT_EQ(sky.m_SunColor[1], 20.0f);
    EXPECT_EQ(sky.Update(0.1f), S_OK);
  }
}

// A section count beyond what a sky holds: every record of the section is
// read (so the next section starts where it should) and the first
// kMaxLayers are added.
TEST_F(SkyBoxTest, SectionCountsAreCutAndTheRestOfTheFileStillReads) {
  // A huge count with only kMaxLayers + 3 records present: the reader stops at the end of the file
  // with the cap applied.
  std::string text = Header() + "backdrops 2000000000\n";
  for (int i = 0; i < CHSkyBox::kMaxLayers + 3; ++i) text += "backdrop e.adf\nposition 0 0 50\nsize 1\nspin 0\n";
  WriteSky(5, text);
  {
    CHSkyBox sky(4);
    ASSERT_EQ(sky.Init(), S_OK);
    EXPECT_EQ(sky.m_Backdrops.size(), static_cast<size_t>(CHSkyBox::kMaxLayers));
    EXPECT_TRUE(sky.m_Scenery.empty());
  }
  // The same number of records under its true count: the sections after it
  // still read in place.
  text = Header() + "backdrops " + std::to_string(CHSkyBox::kMaxLayers + 3) + "\n";
  // The three extra records must still be consumed, or the scenery section that follows would be
  // read from inside a backdrop record.
  for (int i = 0; i < CHSkyBox::kMaxLayers + 3; ++i) text += "backdrop e.adf\nposition 0 0 50\nsize 1\nspin 0\n";
  text += "scenery 1\nobject e.adf\nposition 0 50 0\nsize 2\nspin 0\nz_rotation 0\ny_rotation 0\n";
  WriteSky(5, text);
  CHSkyBox sky(4);
  ASSERT_EQ(sky.Init(), S_OK);
  EXPECT_EQ(sky.m_Backdrops.size(), static_cast<size_t>(CHSkyBox::kMaxLayers));
  ASSERT_EQ(sky.m_Scenery.size(), 1u);
  // Size 2 at scale 1 proves the scenery record was read from its own lines rather than from a
  // leftover backdrop.
  EXPECT_FLOAT_EQ(sky.m_Scenery[0].m_Size, 2.0f);
  // The log line gives the cap as a number, so the cap and the message have to be changed
  // together.
  EXPECT_TRUE(m_Log.Contains("the first 256 are used"));
}

}  // namespace
