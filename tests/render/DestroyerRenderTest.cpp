// The three destroyers and the eleven bonus carriers drawn by the renderer
// from the shipped data: lit hulls with burning engines, and carriers in
// their own colours. The pictures are written to the build folder
// (destroyers.ppm, carriers.ppm) for a look by eye. Skipped without a display.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/EnemyRenderFixture.h"

namespace {

class DestroyerRenderTest : public testsupport::EnemyRenderTest {
 protected:
  const char* Title() const override { return "destroyers"; }

  // The camera as the destroyers are seen, lit by the sun.
  using EnemyRenderTest::Look;
  void Look(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, float far) {
    EnemyRenderTest::Look(eye, at, 0.9f, far, 2000.0f);
    LightBySun();
  }
};

TEST_F(DestroyerRenderTest, ThreeDestroyersShowLitHullsAndBurningEngines) {
  Look(D3DXVECTOR3(170.0f, -330.0f, 160.0f), D3DXVECTOR3(0.0f, 0.0f, 30.0f), 1000.0f);
  std::vector<D3DXVECTOR3> places;
  for (int type = 0; type < 3; ++type) {
    const D3DXVECTOR3 at(static_cast<float>(type) * -20.0f, static_cast<float>(type) * 90.0f - 90.0f,
                         static_cast<float>(type) * 30.0f);
    ASSERT_NE(AddDestroyer(type, at, D3DXVECTOR3(-0.94f, -0.34f, 0.0f) / 1.0003f), nullptr);
    places.push_back(at);
  }
  const std::vector<uint32_t> pixels = Frame();
  WritePpm(HALVO_BUILD_DIR "/destroyers.ppm", pixels);
  for (size_t i = 0; i < m_Ships.size(); ++i) {
    SCOPED_TRACE(i);
    int lit = 0;
    Around(pixels, places[i], 10, &lit);
    EXPECT_GT(lit, 200) << "the hull is drawn and lit";
    // The target engine's flame burns behind its nozzle.
    CHDestroyer& d = *m_Ships[i];
    int glowing = 0;
    const Rgb colour = Around(pixels, FlameMiddle(d.m_Engines[0], d.m_Rotation, d.GetWorldMatrix()), 2, &glowing);
    EXPECT_GT(std::max({colour.r, colour.g, colour.b}), 110) << "the flame glows";
  }
}

TEST_F(DestroyerRenderTest, ElevenCarriersInTheirOwnColours) {
  Look(D3DXVECTOR3(0.0f, -32.0f, 6.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), 300.0f);
  m_Bonuses = std::make_unique<CHBonuses>();
  ASSERT_EQ(m_Bonuses->Load(), S_OK);
  std::vector<D3DXVECTOR3> places;
  int slot = 0;
  for (int type = 0; type < HBONUS_TYPES; ++type) {
    if (!m_Bonuses->m_Models[static_cast<size_t>(type)]) continue;
    const D3DXVECTOR3 at(static_cast<float>(slot % 6) * 7.0f - 17.5f, 0.0f, slot < 6 ? 4.0f : -4.0f);
    auto carrier = std::make_unique<CHBonusCarrierObject>(*m_Bonuses->m_Models[static_cast<size_t>(type)]);
    carrier->m_Scale = D3DXVECTOR3(0.2f, 0.2f, 0.2f);
    carrier->SetRoll(0.4f);
    carrier->SetPosition(at);
    m_Bonuses->m_Carriers.push_back(CHBonusCarrier{std::move(carrier), 0.0f, type});
    places.push_back(at);
    ++slot;
  }
  ASSERT_EQ(places.size(), 11u);
  const std::vector<uint32_t> pixels = Frame();
  WritePpm(HALVO_BUILD_DIR "/carriers.ppm", pixels);
  for (size_t i = 0; i < places.size(); ++i) {
    int lit = 0;
    Around(pixels, places[i], 12, &lit);
    EXPECT_GT(lit, 60) << "carrier " << i << " is drawn";
  }
}

// As the player sees a destroyer of the later levels pass with its escort:
// a capital ship that fills a good part of the view, fighters small beside it.
TEST_F(DestroyerRenderTest, ADestroyerCrossesTheViewWithItsEscort) {
  Look(D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(-100.0f, 0.0f, 12.0f), 1000.0f);
  ASSERT_NE(AddDestroyer(2, D3DXVECTOR3(-110.0f, 30.0f, 25.0f), D3DXVECTOR3(0.0f, -1.0f, 0.0f)), nullptr);
  const D3DXVECTOR3 escort[] = {{-50.0f, -14.0f, 4.0f}, {-60.0f, 10.0f, -2.0f}, {-45.0f, 22.0f, 8.0f}};
  for (int i = 0; i < 3; ++i) ASSERT_NE(AddFighter(i + 1, escort[i], 1.2f + 0.3f * static_cast<float>(i)), nullptr);
  const std::vector<uint32_t> pixels = Frame();
  WritePpm(HALVO_BUILD_DIR "/crossing.ppm", pixels);
  int lit = 0;
  for (uint32_t p : pixels) lit += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 60 ? 1 : 0;
  EXPECT_GT(lit, kW * kH / 10) << "the destroyer fills a good part of the view";
}

}  // namespace
