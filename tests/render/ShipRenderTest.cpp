// The player's ship on the OpenGL device as a level shows it: the generated
// kestravon seen from behind and above through the ship's own camera, with a
// gun group fitted, then with the shield raised. Writes the two pictures to
// the build folder (ship.ppm, ship_shield.ppm). Skipped without a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/files/HFile.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HSceneObject.h"
#include "game/shell/HGameState.h"
#include "game/ship/HSpaceCamera.h"
#include "platform/gl/HGLDevice.h"
#include "support/TestUtil.h"
#include "tools/HEffectTextures.h"
#include "tools/HShipModels.h"

namespace {

constexpr int kW = 320;
constexpr int kH = 240;

void WritePpm(const std::string& path, const std::vector<uint32_t>& pixels) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << kW << " " << kH << "\n255\n";
  for (uint32_t p : pixels) {
    const char rgb[3] = {static_cast<char>((p >> 16) & 255), static_cast<char>((p >> 8) & 255),
                         static_cast<char>(p & 255)};
    out.write(rgb, 3);
  }
}

int Brightness(uint32_t p) { return static_cast<int>(((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)); }

class ShipRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display: " << SDL_GetError();
    m_Window = SDL_CreateWindow("ship", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(m_Window, nullptr) << SDL_GetError();
    HGLOptions options;
    options.window = m_Window;
    options.pacing = false;
    HInstallGLGraphics(options);
    ResetSettings();
    CHArchive::Reset();
    g_Settings.ScreenWidth = kW;
    g_Settings.ScreenHeight = kH;
    for (const char* effect : {"simple.fx", "volume_cloud.fx", "kest_hull.fx"})
      testutil::WriteFile(std::string("Halvo/effects/") + effect,
                          testutil::ReadFile(std::string(HALVO_SOURCE_DIR) + "/data/Halvo/effects/" + effect));
    CHDataBuild build;
    std::string error;
    ASSERT_TRUE(GenerateShipModels(build, &error)) << error;
    ASSERT_TRUE(GenerateEffectTextures(build, &error)) << error;
    for (const auto& entry : build.Entries())
      testutil::WriteFile("Halvo/" + entry.second.path,
                          std::string(entry.second.bytes.begin(), entry.second.bytes.end()));
    m_SavedGraphics = g_Graphics;
    m_SavedCommands = g_CommandManager;
    g_CommandManager = &m_Commands;
    ASSERT_EQ(m_Graphics->Init(nullptr), S_OK);
    g_Graphics = m_Graphics.get();
    ResetLevelGlobals();
    g_FrameDelta = 1.0f / 60.0f;
  }
  void TearDown() override {
    m_Ship.reset();
    g_CommandManager = m_SavedCommands;
    g_Graphics = m_SavedGraphics;
    m_Graphics.reset();
    SetGraphicsBackend(nullptr);
    ResetSettings();
    ResetLevelGlobals();
    if (m_Window) SDL_DestroyWindow(m_Window);
  }

  std::vector<uint32_t> Frame() {
    EXPECT_EQ(m_Ship->Update(g_FrameDelta), S_OK);
    m_Commands.Update();
    EXPECT_EQ(m_Graphics->Render(), S_OK);
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(m_Graphics->m_pDevice->GetRenderTarget(0, &back), S_OK);
    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_EQ(m_Graphics->m_pDevice->GetRenderTargetPixels(back, &pixels, &w, &h), S_OK);
    back->Release();
    EXPECT_EQ(pixels.size(), static_cast<size_t>(kW) * kH);
    return pixels;
  }
  uint32_t At(const std::vector<uint32_t>& pixels, const D3DXVECTOR3& world) const {
    D3DXVECTOR3 screen;
    m_Graphics->ProjectToScreen(&screen, &world);
    const int x = static_cast<int>(screen.x), y = static_cast<int>(screen.y);
    EXPECT_TRUE(x >= 0 && x < kW && y >= 0 && y < kH) << x << "," << y;
    return pixels.at(static_cast<size_t>(y) * kW + x);
  }

  testutil::TempDir m_Dir;
  SDL_Window* m_Window = nullptr;
  std::unique_ptr<CHGraphics> m_Graphics = std::make_unique<CHGraphics>();
  CHGraphics* m_SavedGraphics = nullptr;
  CHCommandManager m_Commands;
  CHCommandManager* m_SavedCommands = nullptr;
  std::unique_ptr<CHSpaceCamera> m_Ship;
};

TEST_F(ShipRenderTest, KestravonSitsLowInTheViewWithItsGunsAndShield) {
  const D3DXVECTOR3 sunDirection(-0.5f, 0.3f, -0.8f);
  const D3DXCOLOR sun(1.0f, 0.95f, 0.9f, 1.0f);
  ASSERT_EQ(m_Graphics->SetSunLight(&sunDirection, &sun), S_OK);
  m_Ship = std::make_unique<CHSpaceCamera>(0);
  ASSERT_EQ(m_Ship->Init(), S_OK);
  // A fitted laser pair and lightning coils, as the guns show them.
  CHSceneObject* hull = m_Ship->m_Model->GetPart("kestravon");
  ASSERT_NE(hull, nullptr);
  for (const char* mount : {"pl_l", "pl_r", "l_l", "l_r", "bl_l", "bl_r"}) {
    CHSceneObject* node = hull->FindChild(mount);
    ASSERT_NE(node, nullptr);
    node->SetVisibleRecursive(true);
    const std::string burn = std::string(mount) + "_burn";
    CHSceneObject* gun = node->FindChild(std::string(mount) + "_gun");
    CHSceneObject* flash = gun ? gun->FindChild(burn) : node->FindChild(burn);
    if (flash) flash->SetVisibleRecursive(false);
  }
  // A little yaw so the model shows its trailing turn.
  m_Ship->m_Yaw = 0.25f;
  std::vector<uint32_t> pixels;
  for (int i = 0; i < 5; ++i) pixels = Frame();
  WritePpm(std::string(HALVO_BUILD_DIR) + "/ship.ppm", pixels);

  // The hull is lit where the model stands; the space above it stays black.
  EXPECT_GT(Brightness(At(pixels, m_Ship->m_Model->GetPosition())), 120);
  EXPECT_LT(Brightness(pixels[static_cast<size_t>(kW) * 20 + kW / 2]), 30);
  EXPECT_LT(Brightness(At(pixels, D3DXVECTOR3(0, 0, 0))), 30) << "the view's centre is free";

  // Raised, the bubble lights the space around the ship.
  auto total = [](const std::vector<uint32_t>& picture) {
    long sum = 0;
    for (uint32_t p : picture) sum += Brightness(p);
    return sum;
  };
  const long before = total(pixels);
  m_Commands.Post("keyboard", "shields", "1", 0);
  g_ControlEnabled = 1;
  for (int i = 0; i < 40; ++i) pixels = Frame();
  WritePpm(std::string(HALVO_BUILD_DIR) + "/ship_shield.ppm", pixels);
  EXPECT_GT(total(pixels), before + before / 2);
}

}  // namespace
