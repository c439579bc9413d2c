// The generated test ship on the OpenGL device: loaded through the loader
// from the data builder's model, lit by the sun from the camera's side, its
// parts drawn where the model puts them. Skipped without a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "HCamera.h"
#include "HFile.h"
#include "HGameObject.h"
#include "HGraphics.h"
#include "HLoader.h"
#include "HMeshBuilder.h"
#include "HSceneObject.h"
#include "HSettings.h"
#include "TestUtil.h"
#include "gl/HGLDevice.h"

namespace {

constexpr int kW = 256;
constexpr int kH = 192;

// A 4 × 4 uncompressed TGA of one colour (0xRRGGBB).
std::string SolidTga(uint32_t rgb) {
  std::string bytes(18, '\0');
  bytes[2] = 2;
  bytes[12] = 4;
  bytes[14] = 4;
  bytes[16] = 24;
  bytes[17] = 0x20;
  for (int i = 0; i < 16; ++i) {
    bytes += static_cast<char>(rgb & 0xFF);
    bytes += static_cast<char>((rgb >> 8) & 0xFF);
    bytes += static_cast<char>((rgb >> 16) & 0xFF);
  }
  return bytes;
}

struct Rgb {
  int r, g, b;
};

class ShipRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display: " << SDL_GetError();
    m_Window = SDL_CreateWindow("scene", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(m_Window, nullptr) << SDL_GetError();
    HGLOptions options;
    options.window = m_Window;
    options.pacing = false;
    HInstallGLGraphics(options);
    ResetSettings();
    CHArchive::Reset();
    g_Settings.ScreenWidth = kW;
    g_Settings.ScreenHeight = kH;
    testutil::WriteFile("Halvo/effects/simple.fx",
                        testutil::ReadFile(std::string(HALVO_SOURCE_DIR) + "/data/Halvo/effects/simple.fx"));
    testutil::WriteFile("Halvo/textures/white.tga", SolidTga(0xFFFFFF));
    m_Saved = g_Graphics;
  }
  void TearDown() override {
    m_Objects.clear();
    g_Graphics = m_Saved;
    m_Graphics.reset();
    SetGraphicsBackend(nullptr);
    ResetSettings();
    if (m_Window) SDL_DestroyWindow(m_Window);
  }

  std::vector<uint32_t> Frame() {
    for (auto& object : m_Objects) object->Update(0.0f);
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
  Rgb At(const std::vector<uint32_t>& pixels, const D3DXVECTOR3& world) const {
    D3DXVECTOR3 screen;
    m_Graphics->ProjectToScreen(&screen, &world);
    const int x = static_cast<int>(screen.x), y = static_cast<int>(screen.y);
    EXPECT_TRUE(x >= 0 && x < kW && y >= 0 && y < kH) << x << "," << y;
    const uint32_t p = pixels.at(static_cast<size_t>(y) * kW + x);
    return Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
  }

  testutil::TempDir m_Dir;
  SDL_Window* m_Window = nullptr;
  std::unique_ptr<CHGraphics> m_Graphics = std::make_unique<CHGraphics>();
  CHGraphics* m_Saved = nullptr;
  std::vector<std::unique_ptr<CHGameObject>> m_Objects;
};

TEST_F(ShipRenderTest, TestShipDrawsLitWithEveryPartInPlace) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(BuildMeshFile(MakeTestShip(), &bytes, &error)) << error;
  testutil::WriteFile("Halvo/objects/testship.a3d", std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(m_Graphics->Init(nullptr), S_OK);
  g_Graphics = m_Graphics.get();
  CHCamera camera("camera");
  camera.m_SceneNear = 1.0f;
  camera.m_SceneFar = 100.0f;
  camera.m_BackgroundNear = 1.0f;
  camera.m_BackgroundFar = 1000.0f;
  ASSERT_EQ(m_Graphics->SetCamera(&camera, false), S_OK);

  CHLoader loader;
  CHGameObject* ship = loader.LoadMesh("testship.a3d");
  ASSERT_NE(ship, nullptr);
  m_Objects.emplace_back(ship);
  // Every part and child drawn with the white texture, so the vertex colours show.
  std::vector<CHSceneObject*> parts;
  for (const auto& entry : ship->GetParts()) parts.push_back(entry.second);
  for (size_t i = 0; i < parts.size(); ++i) {
    for (CHSceneObject* child : parts[i]->m_Children) parts.push_back(child);
    parts[i]->m_TextureNames = {"white.tga"};
    parts[i]->m_TextureSlots = {CHTextureSlot{HTextureHandle{}, "white.tga"}};
    parts[i]->m_EffectName = "simple.fx";
  }
  ASSERT_EQ(parts.size(), 10u);
  ship->SetPosition(D3DXVECTOR3(14, 0, 0));
  const D3DXVECTOR3 sunDirection(1, 0, 0);
  const D3DXCOLOR sun(1.0f, 1.0f, 1.0f, 1.0f);
  ASSERT_EQ(m_Graphics->SetSunLight(&sunDirection, &sun), S_OK);
  const std::vector<uint32_t> pixels = Frame();

  auto bright = [](const Rgb& c) { return c.r + c.g + c.b > 200; };
  // The hull's side above the left wing.
  const Rgb hull = At(pixels, D3DXVECTOR3(14 - 0.8f, 0.35f, 0));
  EXPECT_TRUE(bright(hull)) << hull.r << " " << hull.g << " " << hull.b;
  // The nose cone ahead of the hull, the cockpit above it, the turret's
  // barrel and the exhaust cone behind the left engine.
  EXPECT_TRUE(bright(At(pixels, D3DXVECTOR3(14 - 0.3f, 0, 3.0f)))) << "nose";
  EXPECT_TRUE(bright(At(pixels, D3DXVECTOR3(14 - 0.4f, 0.75f, 1.0f)))) << "cockpit";
  EXPECT_TRUE(bright(At(pixels, D3DXVECTOR3(14 - 0.08f, 0.75f, 0.3f)))) << "barrel";
  EXPECT_TRUE(bright(At(pixels, D3DXVECTOR3(14 - 1.2f - 0.25f, -0.2f, -2.95f)))) << "exhaust";
  // Empty space beside the ship stays the cleared black.
  const Rgb space = At(pixels, D3DXVECTOR3(14, 3.5f, 0));
  EXPECT_FALSE(bright(space));
}

}  // namespace
