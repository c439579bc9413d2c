// The scene on the OpenGL device: generated meshes loaded through the loader,
// placed as game objects, seen by a camera, lit by the sun and by a point
// light, and drawn by Render through the background, scene (opaque and
// additive) and glow queues. Skipped without a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Halvo/core/HCamera.h"
#include "Halvo/files/HFile.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/files/HLoader.h"
#include "tools/HMeshBuilder.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/core/HSettings.h"
#include "support/GLFrame.h"
#include "support/GLGraphicsSession.h"
#include "support/NullGraphicsFixture.h"
#include "support/TestUtil.h"
#include "platform/gl/HGLDevice.h"

namespace {

constexpr int kW = 256;
constexpr int kH = 192;

// A 4 × 4 uncompressed TGA of one colour (0xRRGGBB).
std::string SolidTga(uint32_t rgb) { return nullgfx::MakeTga(4, 4, rgb); }

void WriteMesh(const std::string& name, const D3DXVECTOR3& halfExtents) {
  HMeshModel model;
  model.AddPart("body").Box(D3DXVECTOR3(0, 0, 0), halfExtents, 0xFFFFFFFFu);
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(BuildMeshFile(model, &bytes, &error)) << error;
  testutil::WriteFile("Halvo/objects/" + name, std::string(bytes.begin(), bytes.end()));
}

struct Rgb {
  int r, g, b;
};

class SceneRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!testsupport::StartVideo(&error)) GTEST_SKIP() << "no display: " << error;
    ASSERT_TRUE(m_Session.Open("scene", kW, kH, &error)) << error;
    testsupport::CopyShippedEffect("simple.fx");
    testutil::WriteFile("Halvo/textures/white.tga", SolidTga(0xFFFFFF));
    testutil::WriteFile("Halvo/textures/green.tga", SolidTga(0x00FF00));
    testutil::WriteFile("Halvo/textures/blue.tga", SolidTga(0x0000FF));
    testutil::WriteFile("Halvo/textures/yellow.tga", SolidTga(0xFFFF00));
    WriteMesh("cube.a3d", D3DXVECTOR3(1, 1, 1));
    WriteMesh("wall.a3d", D3DXVECTOR3(0.05f, 30, 30));
    m_Saved = g_Graphics;
  }
  void TearDown() override {
    m_Objects.clear();
    g_Graphics = m_Saved;
    m_Graphics.reset();
    m_Session.Close();
  }

  // A loaded mesh placed at `at`, its part drawn with `texture`, of render
  // kind `kind` and blend flag `blend`.
  CHGameObject* Place(const std::string& mesh, const D3DXVECTOR3& at, const std::string& texture, int kind,
                      int blend) {
    CHLoader loader;
    CHGameObject* object = loader.LoadMesh(mesh);
    EXPECT_NE(object, nullptr);
    if (!object) return nullptr;
    m_Objects.emplace_back(object);
    CHSceneObject* body = object->GetPart("body");
    EXPECT_NE(body, nullptr);
    body->m_TextureNames = {texture};
    body->m_TextureSlots = {CHTextureSlot{HTextureHandle{}, texture}};
    body->m_EffectName = "simple.fx";
    body->SetRenderKind(kind);
    body->m_Type = static_cast<uint8_t>(blend);
    object->SetPosition(at);
    return object;
  }

  std::vector<uint32_t> Frame() {
    for (auto& object : m_Objects) object->Update(0.0f);
    EXPECT_EQ(m_Graphics->Render(), S_OK);
    return testsupport::ReadBackBuffer(*m_Graphics, kW, kH);
  }
  Rgb At(const std::vector<uint32_t>& pixels, const D3DXVECTOR3& world) const {
    const uint32_t p = testsupport::PixelAt(*m_Graphics, pixels, world, kW, kH);
    return Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
  }

  testsupport::GLGraphicsSession m_Session;
  std::unique_ptr<CHGraphics> m_Graphics = std::make_unique<CHGraphics>();
  CHGraphics* m_Saved = nullptr;
  std::vector<std::unique_ptr<CHGameObject>> m_Objects;
};

TEST_F(SceneRenderTest, QueuesAndLightsShowWhatTheyShould) {
  ASSERT_EQ(m_Graphics->Init(nullptr), S_OK);
  g_Graphics = m_Graphics.get();
  CHCamera camera("camera");
  camera.m_SceneNear = 1.0f;
  camera.m_SceneFar = 100.0f;
  camera.m_BackgroundNear = 1.0f;
  camera.m_BackgroundFar = 1000.0f;
  ASSERT_EQ(m_Graphics->SetCamera(&camera, false), S_OK);

  // The background wall stands in front of the scene: the depth buffer is
  // cleared after it, so it hides nothing.
  Place("wall.a3d", D3DXVECTOR3(5, 0, 0), "green.tga", 1, 0);
  Place("cube.a3d", D3DXVECTOR3(10, 0, 0), "white.tga", 0, 0);
  Place("cube.a3d", D3DXVECTOR3(10, -4, 0), "blue.tga", 0, 1);
  Place("cube.a3d", D3DXVECTOR3(10, 4, 0), "yellow.tga", 2, 0);
  Place("cube.a3d", D3DXVECTOR3(-10, 0, 0), "white.tga", 0, 0);  // behind the camera

  const D3DXVECTOR3 sunDirection(1, 0, 0);
  const D3DXCOLOR sun(1.0f, 1.0f, 1.0f, 1.0f);
  ASSERT_EQ(m_Graphics->SetSunLight(&sunDirection, &sun), S_OK);
  std::vector<uint32_t> pixels = Frame();

  const Rgb wall = At(pixels, D3DXVECTOR3(5, 0, 3));
  EXPECT_LT(wall.r, 60);
  EXPECT_GT(wall.g, 200) << "background (lit green)";
  EXPECT_LT(wall.b, 60);
  const Rgb cube = At(pixels, D3DXVECTOR3(9, 0, 0));
  EXPECT_GT(cube.r, 200) << "opaque scene cube, lit white by the sun, over the nearer background";
  EXPECT_GT(cube.g, 200);
  EXPECT_GT(cube.b, 200);
  const Rgb additive = At(pixels, D3DXVECTOR3(9, -4, 0));
  EXPECT_LT(additive.r, 60);
  EXPECT_GT(additive.g, 200) << "additive blue over the green background";
  EXPECT_GT(additive.b, 200);
  const Rgb glow = At(pixels, D3DXVECTOR3(9, 4, 0));
  EXPECT_GT(glow.r, 200) << "glow (lit yellow)";
  EXPECT_GT(glow.g, 200);
  EXPECT_LT(glow.b, 60);

  // The sun goes dark and a red point light shines on the cube's front.
  const D3DXCOLOR black(0.0f, 0.0f, 0.0f, 1.0f);
  ASSERT_EQ(m_Graphics->SetSunLight(&sunDirection, &black), S_OK);
  const D3DXVECTOR3 lamp(8, 0, 0);
  const D3DXCOLOR red(1.0f, 0.0f, 0.0f, 1.0f);
  ASSERT_EQ(m_Graphics->SetPointLight(1, &lamp, &red, 50.0f, 0.1f), S_OK);
  pixels = Frame();
  const Rgb lit = At(pixels, D3DXVECTOR3(9, 0, 0));
  EXPECT_GT(lit.r, 200) << "red point light on the cube";
  EXPECT_LT(lit.g, 80);
  EXPECT_LT(lit.b, 80);
  const Rgb darkWall = At(pixels, D3DXVECTOR3(5, 0, 3));
  EXPECT_LT(darkWall.g, 100) << "the sun is out and the lamp is behind the wall's face";
}

TEST_F(SceneRenderTest, TestShipDrawsLitWithEveryPartInPlace) {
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
