// Three skies of the default data set drawn by the renderer at 1024 x 768 as
// the player's ship sees them: the sky box loaded from its sky file and placed
// at the camera, its sun lighting a test ship, the field of passing rocks,
// and the lens flare when the "lens" setting is on. Each picture is written
// next to the build as sky_level<n>.ppm for a look, and checked for a sun at
// its projected place, the sky's own colour, a lit ship and the flare row.
// Skipped without a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Halvo/core/HCamera.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/files/HFile.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/interface/HFont.h"
#include "Halvo/interface/HLensFlare.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HVolumeCloud.h"
#include "game/sky/HSkyBox.h"
#include "game/sky/HStarField.h"
#include "support/GLFrame.h"
#include "support/GLGraphicsSession.h"
#include "support/TestUtil.h"

namespace {


constexpr int kW = 1024;
constexpr int kH = 768;

struct Rgb {
  int r = 0, g = 0, b = 0;
  int Sum() const { return r + g + b; }
};

class SkyRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!testsupport::StartVideo(&error)) GTEST_SKIP() << "no display: " << error;
    ASSERT_TRUE(m_Session.Open("sky", kW, kH, &error)) << error;
    ASSERT_TRUE(testsupport::UseBuiltArchive());
    m_Session.InstallCommands();
    m_Graphics = m_Session.StartRenderer();
    ASSERT_NE(m_Graphics, nullptr);
  }
  void TearDown() override {
    m_Flare.reset();
    m_Ship.reset();
    m_Stars.reset();
    m_Sky.reset();
    m_Session.Close();
    for (auto& v : g_SunLight) v = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  }

  // The level's sky, a test ship and the rock field; the camera looks
  // toward the sun (a little to its side).
  void Build(int level) {
    m_Sky = std::make_unique<CHSkyBox>(level - 1);
    ASSERT_EQ(m_Sky->Init(), S_OK);
    ASSERT_NE(m_Sky->m_SkyModel, nullptr);
    ASSERT_NE(m_Sky->m_Sun.m_Object, nullptr);
    m_Camera = std::make_unique<CHCamera>("spacecamera");
    m_Camera->m_Fov = 1.3659099f;
    m_Camera->m_SceneNear = 0.5f;
    m_Camera->m_SceneFar = 900.0f;
    m_Camera->m_BackgroundNear = 10.0f;
    m_Camera->m_BackgroundFar = 1200.0f;
    const D3DXVECTOR3 sun = m_Sky->m_Sun.m_Position;
    Look(std::atan2(sun.y, sun.x) + 0.55f);

    CHLoader loader;
    CHGameObject* ship = nullptr;
    ASSERT_EQ(loader.LoadDefinition("testship.adf", &ship, false), S_OK);
    m_Ship.reset(ship);
    m_Ship->SetScale(1.2f);
    m_Ship->AddAngles(0.0f, 2.2f, 0.0f);
    m_Ship->SetPosition(m_ShipAt);
    m_Ship->UpdateMatrix();

    m_Stars = std::make_unique<CHStarField>("stone.adf", false, 0.1f, 0.3f);
    m_Stars->m_BoxMin = D3DXVECTOR3(-100.0f, -100.0f, -100.0f);
    m_Stars->m_BoxMax = D3DXVECTOR3(100.0f, 100.0f, 100.0f);
    m_Stars->m_Count = m_Sky->m_DebrisCount;
    ASSERT_EQ(m_Stars->Init(), S_OK);
    const D3DXVECTOR3 drift(-1.0f, 0.0f, 0.0f);
    m_Stars->SetDrift(true, &drift);
  }

  // Turns the camera to the azimuth (radians about z), a little upward, and
  // puts the ship 14 units ahead, below the line of sight.
  void Look(float azimuth) {
    const float elevation = 0.15f;
    m_Camera->m_Eye = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_Camera->m_LookAt = D3DXVECTOR3(std::cos(elevation) * std::cos(azimuth), std::cos(elevation) * std::sin(azimuth),
                                     std::sin(elevation));
    m_Camera->m_Up = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    ASSERT_EQ(m_Graphics->SetCamera(m_Camera.get(), false), S_OK);
    m_ShipAt = m_Camera->m_LookAt * 14.0f - D3DXVECTOR3(0.0f, 0.0f, 3.0f);
    if (m_Ship) {
      m_Ship->SetPosition(m_ShipAt);
      m_Ship->UpdateMatrix();
    }
  }

  // One frame as the ship runs it: drift, place, update the sky, the rocks,
  // the ship and (with "lens") the flare, then render and read back.
  std::vector<uint32_t> Frame() {
    const float dt = 1.0f / 60.0f;
    const D3DXVECTOR3 drifters(0.0f, 0.0f, -m_Sky->m_DrifterSpeed * dt);
    const D3DXVECTOR3 clouds(0.0f, 0.0f, -m_Sky->m_CloudSpeed * dt);
    m_Sky->DriftLayers(&drifters, &clouds, dt, true);
    m_Sky->SetPosition(&m_Camera->m_Eye);
    EXPECT_EQ(m_Sky->Update(dt), S_OK);
    m_Stars->SetSpeed(m_Sky->m_DebrisSpeed);
    m_Stars->Update(dt);
    m_Ship->Update(dt);
    if (m_Flare) m_Flare->Update(dt);
    EXPECT_EQ(m_Graphics->Render(), S_OK);
    m_Commands.Update();
    return testsupport::ReadBackBuffer(*m_Graphics, kW, kH);
  }

  static Rgb At(const std::vector<uint32_t>& pixels, int x, int y) {
    if (x < 0 || y < 0 || x >= kW || y >= kH) return Rgb{};
    const uint32_t p = pixels[static_cast<size_t>(y) * kW + x];
    return Rgb{static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)};
  }
  static Rgb Mean(const std::vector<uint32_t>& pixels) {
    long long r = 0, g = 0, b = 0;
    for (uint32_t p : pixels) {
      r += (p >> 16) & 255;
      g += (p >> 8) & 255;
      b += p & 255;
    }
    const long long n = static_cast<long long>(pixels.size());
    return Rgb{static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
  }
  D3DXVECTOR3 Screen(const D3DXVECTOR3& world) const {
    D3DXVECTOR3 s;
    m_Graphics->ProjectToScreen(&s, &world);
    return s;
  }
  static void Save(const std::vector<uint32_t>& pixels, const std::string& name) {
    const std::string path = std::string(HALVO_BUILD_DIR) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", kW, kH);
    for (uint32_t p : pixels) {
      const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                    static_cast<unsigned char>(p)};
      std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
  }

  // The sun and the lit ship in the level's picture; returns the frame.
  std::vector<uint32_t> CheckLevel(int level) {
    Build(level);
    if (HasFatalFailure()) return {};
    const std::vector<uint32_t> pixels = Frame();
    Save(pixels, "sky_level" + std::to_string(level) + ".ppm");
    const D3DXVECTOR3 sun = Screen(m_Sky->m_Sun.m_Object->GetPosition());
    EXPECT_TRUE(sun.x >= 0 && sun.x < kW && sun.y >= 0 && sun.y < kH) << sun.x << "," << sun.y;
    const Rgb core = At(pixels, static_cast<int>(sun.x), static_cast<int>(sun.y));
    EXPECT_GT(core.Sum(), 600) << "the sun's disc, level " << level;
    // The glow of the corona reaches well beyond the disc.
    const Rgb corona = At(pixels, static_cast<int>(sun.x) + 30, static_cast<int>(sun.y));
    EXPECT_GT(corona.Sum(), 90) << "corona, level " << level;
    // With the sun behind the camera the ship shows its lit side.
    const D3DXVECTOR3 toSun = m_Sky->m_Sun.m_Position;
    Look(std::atan2(toSun.y, toSun.x) + 3.14159265f + 0.3f);
    const std::vector<uint32_t> away = Frame();
    Save(away, "sky_level" + std::to_string(level) + "_away.ppm");
    const D3DXVECTOR3 ship = Screen(m_ShipAt);
    int brightest = 0;
    for (int y = -60; y <= 60; ++y)
      for (int x = -60; x <= 60; ++x)
        brightest = std::max(brightest, At(away, static_cast<int>(ship.x) + x, static_cast<int>(ship.y) + y).Sum());
    EXPECT_GT(brightest, 240) << "lit ship, level " << level << " at " << ship.x << "," << ship.y;
    const D3DXVECTOR3 back = Screen(m_Sky->m_Sun.m_Object->GetPosition());
    EXPECT_FALSE(back.z > 0.0f && back.x >= 0 && back.x < kW && back.y >= 0 && back.y < kH) << "sun behind";
    Look(std::atan2(toSun.y, toSun.x) + 0.55f);
    return pixels;
  }

  testsupport::GLGraphicsSession m_Session;
  CHGraphics* m_Graphics = nullptr;
  CHCommandManager& m_Commands = m_Session.Commands();
  std::unique_ptr<CHCamera> m_Camera;
  std::unique_ptr<CHSkyBox> m_Sky;
  std::unique_ptr<CHStarField> m_Stars;
  std::unique_ptr<CHGameObject> m_Ship;
  std::unique_ptr<CHLensFlare> m_Flare;
  D3DXVECTOR3 m_ShipAt{0.0f, 0.0f, 0.0f};
};

TEST_F(SkyRenderTest, BlueHomeWorldSky) {
  const std::vector<uint32_t> pixels = CheckLevel(1);
  if (pixels.empty()) return;
  const Rgb mean = Mean(pixels);
  EXPECT_GT(mean.b, mean.r) << "a blue sky";
}

TEST_F(SkyRenderTest, VioletReachSky) {
  const std::vector<uint32_t> pixels = CheckLevel(7);
  if (pixels.empty()) return;
  const Rgb mean = Mean(pixels);
  EXPECT_GT(mean.r + mean.b, 2 * mean.g) << "a violet sky";
}

TEST_F(SkyRenderTest, CrimsonFrontWithLensFlare) {
  g_Settings.Lens = true;
  const std::vector<uint32_t> plain = CheckLevel(19);
  if (plain.empty()) return;
  const Rgb mean = Mean(plain);
  EXPECT_GT(mean.r, mean.b) << "a red sky";

  // The flare reads the sun's place that the sky box posts in the same frame.
  m_Flare = std::make_unique<CHLensFlare>();
  ASSERT_EQ(m_Flare->Init(), S_OK);
  Frame();
  const std::vector<uint32_t> flared = Frame();
  Save(flared, "sky_level19_lens.ppm");
  const D3DXVECTOR3 sun = Screen(m_Sky->m_Sun.m_Object->GetPosition());
  // Along the line from the sun through the centre the flare adds light.
  long long added = 0;
  for (int i = 1; i <= 40; ++i) {
    const float t = 0.5f + 1.0f * static_cast<float>(i) / 40.0f;
    const int x = static_cast<int>(sun.x + (kW * 0.5f - sun.x) * t);
    const int y = static_cast<int>(sun.y + (kH * 0.5f - sun.y) * t);
    added += At(flared, x, y).Sum() - At(plain, x, y).Sum();
  }
  EXPECT_GT(added, 400) << "the flare row along the line through the centre";
}

}  // namespace
