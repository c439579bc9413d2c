// The player's guns on the OpenGL device as a level shows them: the
// generated kestravon with a full set of each gun kind firing straight ahead
// through the ship's own camera. Writes one picture per kind to the build
// folder (weapons_<kind>.ppm) and checks that the shots light up the space
// ahead of the ship. Skipped without a display.
#include <gtest/gtest.h>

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
#include "support/GLFrame.h"
#include "support/ShipViewFixture.h"
#include "tools/HWeaponData.h"

namespace {

using testsupport::Brightness;

class WeaponRenderTest : public testsupport::ShipViewTest {
 protected:
  const char* Title() const override { return "weapons"; }

  void SetUp() override {
    ShipViewTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    testsupport::CopyShippedEffect("transparent_nocull.fx");
    CHDataBuild build;
    std::string error;
    ASSERT_TRUE(GenerateWeaponData(build, &error)) << error;
    ASSERT_TRUE(testsupport::WriteBuildFiles(build));
    g_ShipWeaponsFactory = MakeWeaponSystem;
    ASSERT_TRUE(m_Session.SetSun(D3DXVECTOR3(-0.5f, 0.3f, -0.8f), D3DXCOLOR(1.0f, 0.95f, 0.9f, 1.0f)));
  }
  void TearDown() override {
    m_Ship.reset();
    m_Enemies.clear();
    g_ShipWeaponsFactory = nullptr;
    ShipViewTest::TearDown();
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
