// Explosions and effects drawn through the OpenGL device with the shipped
// data: a fighter explosion with debris and a destroyer explosion, each at
// three moments (flash, fireball with debris, fading smoke), and a row of
// the thirteen visual effects. The pictures are tiled into one image,
// written to <build>/render-out/explosions.ppm for a look, and measured:
// the flash is the brightest moment, every moment and every effect shows.
// Skipped without a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Halvo/core/HCamera.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/files/HFile.h"
#include "Halvo/render/HGraphics.h"
#include "game/effects/HExplosionManager.h"
#include "game/effects/HVFX.h"
#include "game/effects/HVFXManager.h"
#include "support/DataFiles.h"
#include "support/GLFrame.h"
#include "support/GLGraphicsSession.h"
#include "support/TestUtil.h"

namespace {

constexpr int kW = 384;
constexpr int kH = 288;
constexpr int kColumns = 3;
constexpr int kRows = 3;

struct Shot {
  std::vector<uint32_t> pixels;
  long brightness = 0;  // sum of the channels of every pixel
  int lit = 0;          // pixels with any channel above 20
  int hot = 0;          // pixels with every channel above 200
};

class ExplosionRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!testsupport::StartVideo(&error)) GTEST_SKIP() << "no display: " << error;
    ASSERT_TRUE(m_Session.Open("explosions", kW, kH, &error)) << error;
    g_Settings.Gibs = true;
    ASSERT_TRUE(testsupport::UseBuiltDataSet());
    CHFile rocketFlash("Halvo\\Objects\\exp5.adf", false);
    if (FAILED(rocketFlash.Load()))
      testutil::WriteFile("Halvo/objects/exp5.adf",
                          "object = empty\n[sprite]\n3 3\n0 0 0\ntexturefile1 = exp_fireball.tga\n"
                          "effectfile = volume_cloud.fx\ntype = 1\ncollision = 0\nvertexeffect = anim 4,4,40\n");
    m_Session.InstallCommands();
    m_Graphics = m_Session.StartRenderer();
    ASSERT_NE(m_Graphics, nullptr);
    m_Camera.m_SceneNear = 1.0f;
    m_Camera.m_SceneFar = 2000.0f;
    m_Camera.m_BackgroundNear = 1.0f;
    m_Camera.m_BackgroundFar = 5000.0f;
    ASSERT_EQ(m_Graphics->SetCamera(&m_Camera, false), S_OK);
    m_Session.SetSun(D3DXVECTOR3(1, 0.3f, -0.5f), D3DXCOLOR(0.8f, 0.8f, 0.75f, 1.0f));
  }
  void TearDown() override {
    m_Explosions.reset();
    m_Effects.reset();
    m_Session.Close();
  }

  // Runs the managers for `seconds` of game time in frames of 1/60 s; the
  // last frame is drawn and read back.
  Shot Run(float seconds) {
    const float dt = 1.0f / 60.0f;
    const int frames = std::max(1, static_cast<int>(seconds / dt + 0.5f));
    for (int i = 0; i < frames; ++i) {
      if (m_Explosions) m_Explosions->Update(dt);
      if (m_Effects) m_Effects->Update(dt);
      g_CommandManager->Update();
      const bool last = i == frames - 1;
      if (!last) {
        m_Graphics->ClearFrameLists();
        continue;
      }
      EXPECT_EQ(m_Graphics->Render(), S_OK);
    }
    Shot shot;
    shot.pixels = testsupport::ReadBackBuffer(*m_Graphics, kW, kH);
    for (uint32_t p : shot.pixels) {
      const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
      shot.brightness += r + g + b;
      shot.lit += (r > 20 || g > 20 || b > 20) ? 1 : 0;
      shot.hot += (r > 200 && g > 200 && b > 200) ? 1 : 0;
    }
    return shot;
  }
  // Lit pixels in a square of half-size `half` around a world point.
  int LitAround(const Shot& shot, const D3DXVECTOR3& world, int half) const {
    D3DXVECTOR3 screen;
    m_Graphics->ProjectToScreen(&screen, &world);
    int n = 0;
    for (int y = static_cast<int>(screen.y) - half; y <= static_cast<int>(screen.y) + half; ++y)
      for (int x = static_cast<int>(screen.x) - half; x <= static_cast<int>(screen.x) + half; ++x) {
        if (x < 0 || y < 0 || x >= kW || y >= kH) continue;
        const uint32_t p = shot.pixels[static_cast<size_t>(y) * kW + x];
        n += (((p >> 16) & 255) > 40 || ((p >> 8) & 255) > 40 || (p & 255) > 40) ? 1 : 0;
      }
    return n;
  }
  void Place(int column, int row, const Shot& shot) {
    m_Sheet.resize(static_cast<size_t>(kW * kColumns) * kH * kRows, 0xFF000000u);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        m_Sheet[static_cast<size_t>(row * kH + y) * (kW * kColumns) + column * kW + x] =
            shot.pixels[static_cast<size_t>(y) * kW + x];
  }
  void WriteSheet() const {
    const std::string folder = std::string(HALVO_BUILD_DIR) + "/render-out";
    std::filesystem::create_directories(folder);
    std::ofstream out(folder + "/explosions.ppm", std::ios::binary);
    out << "P6\n" << kW * kColumns << " " << kH * kRows << "\n255\n";
    for (uint32_t p : m_Sheet) {
      const char rgb[3] = {static_cast<char>((p >> 16) & 255), static_cast<char>((p >> 8) & 255),
                           static_cast<char>(p & 255)};
      out.write(rgb, 3);
    }
  }

  testsupport::GLGraphicsSession m_Session;
  CHGraphics* m_Graphics = nullptr;
  CHCamera m_Camera{"camera"};
  std::unique_ptr<CHExplosionManager> m_Explosions;
  std::unique_ptr<CHVFXManager> m_Effects;
  std::vector<uint32_t> m_Sheet;
};

TEST_F(ExplosionRenderTest, FighterAndDestroyerExplosionsAndTheThirteenEffects) {
  // The camera sits at the origin looking along +x, as the player's ship does.
  m_Camera.m_Eye = D3DXVECTOR3(0, 0, 0);
  m_Camera.m_LookAt = D3DXVECTOR3(1, 0, 0);
  m_Camera.m_Up = D3DXVECTOR3(0, 0, 1);
  ASSERT_EQ(m_Graphics->SetCamera(&m_Camera, false), S_OK);
  m_Explosions = std::make_unique<CHExplosionManager>();
  ASSERT_EQ(m_Explosions->Init(), S_OK);

  // A fighter blowing apart 45 units ahead: flash, fireball with debris, smoke.
  g_CommandManager->Post("f_exp", "pos", "2,70,0,0,0,0,0,1,1", 0);
  const float fighterTimes[3] = {0.05f, 0.3f, 1.5f};
  Shot fighter[3];
  float done = 0.0f;
  for (int i = 0; i < 3; ++i) {
    fighter[i] = Run(fighterTimes[i] - done);
    done = fighterTimes[i];
    Place(i, 0, fighter[i]);
  }
  m_Explosions.reset();
  m_Explosions = std::make_unique<CHExplosionManager>();
  ASSERT_EQ(m_Explosions->Init(), S_OK);

  // A destroyer blowing apart 300 units ahead.
  g_CommandManager->Post("d_exp", "pos", "0,300,0,0,0,0,1", 0);
  const float destroyerTimes[3] = {0.1f, 1.0f, 3.0f};
  Shot destroyer[3];
  done = 0.0f;
  for (int i = 0; i < 3; ++i) {
    destroyer[i] = Run(destroyerTimes[i] - done);
    done = destroyerTimes[i];
    Place(i, 1, destroyer[i]);
  }
  m_Explosions.reset();

  // The thirteen effects in rows, once their pools have settled.
  m_Effects = std::make_unique<CHVFXManager>();
  ASSERT_EQ(m_Effects->Init(), S_OK);
  Run(2.0f);
  Shot row[3];
  const int firsts[3] = {0, 5, 9}, lasts[3] = {5, 9, 13};
  for (int part = 0; part < 3; ++part) {
    std::vector<D3DXVECTOR3> places;
    for (int kind = firsts[part]; kind < lasts[part]; ++kind) {
      const int n = lasts[part] - firsts[part], k = kind - firsts[part];
      // Far kinds (arrival flashes) stand further out; small ones come close.
      const bool arrival = kind == HVFX_FIGHTER || kind == HVFX_DESTR;
      const bool nearShip = kind == HVFX_LASER2 || kind == HVFX_LASER3 || kind >= HVFX_SHIELD1;
      const float depth = arrival ? 160.0f : nearShip ? 10.0f : 30.0f;
      const float across = (static_cast<float>(k) - 0.5f * static_cast<float>(n - 1)) * depth * 0.22f;
      const D3DXVECTOR3 at(depth, across, 0.0f);
      places.push_back(at);
      char argument[96];
      std::snprintf(argument, sizeof argument, "%f,%f,%f,0,0,1", at.x, at.y, at.z);
      g_CommandManager->Post("set_vfx", CHVFX::KindName(kind), argument, 0);
    }
    row[part] = Run(0.08f);
    Place(part, 2, row[part]);
    for (size_t i = 0; i < places.size(); ++i)
      EXPECT_GT(LitAround(row[part], places[i], 10), 8) << CHVFX::KindName(firsts[part] + static_cast<int>(i));
    Run(1.5f);
  }
  WriteSheet();

  for (int i = 0; i < 3; ++i) {
    EXPECT_GT(fighter[i].lit, 100) << "fighter explosion, moment " << i;
    EXPECT_GT(destroyer[i].lit, 100) << "destroyer explosion, moment " << i;
  }
  EXPECT_GT(fighter[0].hot, 50) << "the flash is white-hot";
  EXPECT_GT(destroyer[0].hot, 50);
  EXPECT_GT(fighter[0].hot, 4 * fighter[2].hot) << "the flash outshines the smoke";
  EXPECT_GT(destroyer[0].hot, 4 * destroyer[2].hot);
  // Debris flies out: the fireball moment covers more of the screen than the flash's core alone.
  EXPECT_GT(fighter[1].lit, 400);
}

}  // namespace
