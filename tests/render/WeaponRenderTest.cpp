// The player's guns on the OpenGL device as a level shows them: the
// generated kestravon with a full set of each gun kind firing straight ahead
// through the ship's own camera. Writes one picture per kind to the build
// folder (weapons_<kind>.ppm) and checks that the shots light up the space
// ahead of the ship. Skipped without a display.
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
#include "game/enemies/HEnemy.h"
#include "game/shell/HGameState.h"
#include "game/ship/HShipLinks.h"
#include "game/ship/HSpaceCamera.h"
#include "game/ship/HWeaponState.h"
#include "game/weapons/HWeaponSystem.h"
#include "platform/gl/HGLDevice.h"
#include "support/TestUtil.h"
#include "tools/HEffectTextures.h"
#include "tools/HShipModels.h"
#include "tools/HWeaponData.h"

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

class WeaponRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display: " << SDL_GetError();
    m_Window = SDL_CreateWindow("weapons", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(m_Window, nullptr) << SDL_GetError();
    HGLOptions options;
    options.window = m_Window;
    options.pacing = false;
    HInstallGLGraphics(options);
    ResetSettings();
    CHArchive::Reset();
    g_Settings.ScreenWidth = kW;
    g_Settings.ScreenHeight = kH;
    for (const char* effect : {"simple.fx", "volume_cloud.fx", "kest_hull.fx", "transparent_nocull.fx"})
      testutil::WriteFile(std::string("Halvo/effects/") + effect,
                          testutil::ReadFile(std::string(HALVO_SOURCE_DIR) + "/data/Halvo/effects/" + effect));
    CHDataBuild build;
    std::string error;
    ASSERT_TRUE(GenerateShipModels(build, &error)) << error;
    ASSERT_TRUE(GenerateEffectTextures(build, &error)) << error;
    ASSERT_TRUE(GenerateWeaponData(build, &error)) << error;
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
    g_ShipWeaponsFactory = MakeWeaponSystem;
    const D3DXVECTOR3 sunDirection(-0.5f, 0.3f, -0.8f);
    const D3DXCOLOR sun(1.0f, 0.95f, 0.9f, 1.0f);
    ASSERT_EQ(m_Graphics->SetSunLight(&sunDirection, &sun), S_OK);
  }
  void TearDown() override {
    m_Ship.reset();
    m_Enemies.clear();
    g_ShipWeaponsFactory = nullptr;
    g_CommandManager = m_SavedCommands;
    g_Graphics = m_SavedGraphics;
    m_Graphics.reset();
    SetGraphicsBackend(nullptr);
    ResetSettings();
    ResetLevelGlobals();
    if (m_Window) SDL_DestroyWindow(m_Window);
  }

  // A ship with four guns of every kind and rockets, its weapons selected
  // by `key`.
  void MakeShip(const char* key) {
    m_Ship = std::make_unique<CHSpaceCamera>(0);
    ASSERT_EQ(m_Ship->Init(), S_OK);
    for (int word : {HWS_LASER_COUNT, HWS_BEAM_COUNT, HWS_PLASMA_COUNT, HWS_LIGHTNING_COUNT, HWS_ROCKET_COUNT,
                     HWS_ROCKET2_COUNT})
      g_WeaponState[word] = 4;
    g_WeaponState[HWS_ROCKET_AMMO] = 99;
    g_WeaponState[HWS_ROCKET2_AMMO] = 99;
    g_ControlEnabled = 1;
    m_Commands.Post("space_camera", "first_frame", "", 0);
    m_Commands.Post("keyboard", key, "1", 0);
    Frame();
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

  // Fire held for `frames` frames; the last picture.
  std::vector<uint32_t> Fire(int frames) {
    m_Commands.Post("keyboard", "fire", "1", 0);
    std::vector<uint32_t> pixels;
    for (int i = 0; i < frames; ++i) pixels = Frame();
    return pixels;
  }

  // Brightness summed over the picture's upper two thirds, where the shots
  // fly toward the crosshair and the ship is not.
  static long Ahead(const std::vector<uint32_t>& pixels) {
    long sum = 0;
    for (int y = 0; y < kH * 2 / 3; ++y)
      for (int x = 0; x < kW; ++x) sum += Brightness(pixels[static_cast<size_t>(y) * kW + x]);
    return sum;
  }

  testutil::TempDir m_Dir;
  SDL_Window* m_Window = nullptr;
  std::unique_ptr<CHGraphics> m_Graphics = std::make_unique<CHGraphics>();
  CHGraphics* m_SavedGraphics = nullptr;
  CHCommandManager m_Commands;
  CHCommandManager* m_SavedCommands = nullptr;
  std::unique_ptr<CHSpaceCamera> m_Ship;
  std::vector<std::unique_ptr<CHEnemy>> m_Enemies;
};

TEST_F(WeaponRenderTest, EveryGunLightsUpTheSpaceAhead) {
  const struct {
    const char* key;
    const char* picture;
    int frames;
  } kinds[] = {{"lasers", "lasers", 26},     {"beamlasers", "beams", 20}, {"plasma", "plasma", 30},
               {"lightning", "lightning", 30}, {"rockets", "rockets", 40}, {"rockets2", "rockets2", 40}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.key);
    MakeShip(kind.key);
    const long idle = Ahead(Frame());
    const std::vector<uint32_t> pixels = Fire(kind.frames);
    WritePpm(std::string(HALVO_BUILD_DIR) + "/weapons_" + kind.picture + ".ppm", pixels);
    EXPECT_GT(Ahead(pixels), idle + 2000) << "the shots are seen";
    m_Ship.reset();
    m_Commands.Update();
  }
}

TEST_F(WeaponRenderTest, HomingRocketsDrawTrailsTowardTheirTargets) {
  MakeShip("rockets2");
  // Three fighters ahead, to the sides; the heads-up display has locked them.
  for (const D3DXVECTOR3& at : {D3DXVECTOR3(-70.0f, 30.0f, 5.0f), D3DXVECTOR3(-80.0f, -35.0f, 0.0f),
                                D3DXVECTOR3(-60.0f, 0.0f, 20.0f)}) {
    m_Enemies.push_back(std::make_unique<CHEnemy>("fighter", HENEMY_FIGHTER));
    m_Enemies.back()->SetPosition(at);
    m_Enemies.back()->SetVisible(true);
    m_Commands.Post("rockets", "target", std::to_string(m_Enemies.back()->Handle()), 0);
  }
  const long idle = Ahead(Frame());
  for (const auto& enemy : m_Enemies)
    m_Commands.Post("rockets", "target", std::to_string(enemy->Handle()), 0);
  const std::vector<uint32_t> pixels = Fire(50);
  WritePpm(std::string(HALVO_BUILD_DIR) + "/weapons_homing.ppm", pixels);
  EXPECT_GT(Ahead(pixels), idle + 2000);
}

}  // namespace
