// The player's ship on the OpenGL device as a level shows it: the generated
// kestravon seen from behind and above through the ship's own camera, with a
// gun group fitted, then with the shield raised. Writes the two pictures to
// the build folder (ship.ppm, ship_shield.ppm). Skipped without a display.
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
#include "Halvo/scene/HSceneObject.h"
#include "game/shell/HGameState.h"
#include "game/ship/HSpaceCamera.h"
#include "support/GLFrame.h"
#include "support/ShipViewFixture.h"

namespace {

using testsupport::Brightness;

class ShipRenderTest : public testsupport::ShipViewTest {
 protected:
  const char* Title() const override { return "ship"; }

  uint32_t At(const std::vector<uint32_t>& pixels, const D3DXVECTOR3& world) const {
    return testsupport::PixelAt(*m_Graphics, pixels, world, kW, kH);
  }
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
