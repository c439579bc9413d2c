// The twelve fighter types drawn by the renderer from the shipped data: lit
// hulls in their own colours, with engine flames glowing behind them. The
// picture is written to the build folder (fighters.ppm) for a look by eye.
// Skipped without a display.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/enemies/HEnemyBeamLasers.h"
#include "game/enemies/HEnemyLasers.h"
#include "game/enemies/HEnemyRockets.h"
#include "game/enemies/HFighter.h"
#include "support/EnemyRenderFixture.h"

namespace {

class FighterRenderTest : public testsupport::EnemyRenderTest {
 protected:
  const char* Title() const override { return "fighters"; }
};

TEST_F(FighterRenderTest, TwelveFightersShowLitHullsAndGlowingFlames) {
  Look(D3DXVECTOR3(18.0f, -38.0f, 28.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0.9f, 300.0f, 1000.0f);
  LightBySun();

  // Four columns across y, three rows up z; every fighter turned a little
  // toward the camera.
  std::vector<D3DXVECTOR3> places;
  for (int type = 0; type < 12; ++type) {
    const D3DXVECTOR3 at(static_cast<float>(type / 4) * 6.0f - 6.0f, static_cast<float>(type % 4) * 11.0f - 16.5f,
                         static_cast<float>(1 - type / 4) * 9.0f);
    ASSERT_NE(AddFighter(type, at, 0.35f), nullptr);
    places.push_back(at);
  }
  std::vector<uint32_t> pixels = Frame();
  WritePpm(HALVO_BUILD_DIR "/fighters.ppm", pixels);

  std::vector<Rgb> hulls;
  for (size_t i = 0; i < m_Fighters.size(); ++i) {
    SCOPED_TRACE(i);
    int lit = 0;
    const Rgb hull = Around(pixels, places[i], 6, &lit);
    EXPECT_GT(lit, 40) << "the hull is drawn and lit";
    hulls.push_back(hull);
    // Behind its engines the flames glow bright (one may hide behind the hull).
    CHFighter& f = *m_Fighters[i];
    int flames = 0;
    for (const CHEngineMount& engine : f.m_Engines) {
      int glowing = 0;
      const Rgb flame = Around(pixels, FlameMiddle(engine, f.m_Rotation, f.GetWorldMatrix()), 2, &glowing);
      if (glowing > 0 && std::max({flame.r, flame.g, flame.b}) > 110) ++flames;
    }
    EXPECT_GT(flames, 0);
  }
  // Neighbours in the line-up differ in colour at a glance.
  for (size_t i = 1; i < hulls.size(); ++i) {
    const int difference = std::abs(hulls[i].r - hulls[i - 1].r) + std::abs(hulls[i].g - hulls[i - 1].g) +
                           std::abs(hulls[i].b - hulls[i - 1].b);
    EXPECT_GT(difference, 30) << "types " << i << " and " << i + 1;
  }
}

TEST_F(FighterRenderTest, BoltsBeamsRocketsAndBlastsAreBrightAndColoured) {
  Look(D3DXVECTOR3(-40.0f, 0.0f, 4.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), 1.0f, 300.0f, 1000.0f);

  // A red bolt crossing high, a violet beam through the middle, an orange
  // rocket low, and a blast to the right.
  CHEnemyLasers laser(0);
  CHEnemyBeamLasers beam(0);
  CHEnemyRockets rocket(0);
  CHEnemyRockets blast(1);
  for (CHEnemyBattery* b : std::initializer_list<CHEnemyBattery*>{&laser, &beam, &rocket, &blast})
    ASSERT_EQ(b->Load(), S_OK);
  laser.Fire(D3DXVECTOR3(0.0f, -16.0f, 9.0f), D3DXVECTOR3(0.0f, 30.0f, 9.0f));
  beam.Fire(D3DXVECTOR3(0.0f, -20.0f, 0.0f), D3DXVECTOR3(0.0f, 20.0f, 0.0f));
  rocket.Fire(D3DXVECTOR3(0.0f, -22.0f, -9.0f), D3DXVECTOR3(0.0f, 30.0f, -9.0f));
  blast.Fire(D3DXVECTOR3(0.0f, 10.0f, -4.0f), D3DXVECTOR3(0.0f, 30.0f, -4.0f));
  std::vector<uint32_t> pixels;
  for (int frame = 0; frame < 8; ++frame) {
    if (frame == 2) m_Commands.Post("cease_fire2", std::to_string(blast.Id()), "0,16,-5", 0);
    for (CHEnemyBattery* b : std::initializer_list<CHEnemyBattery*>{&laser, &beam, &rocket, &blast}) {
      ASSERT_EQ(b->Update(1.0f / 30.0f), S_OK);
      if (b->m_InFlight) b->FollowMuzzle(b->m_Start);
    }
    pixels = Frame();
    m_Commands.Update();
  }
  WritePpm(HALVO_BUILD_DIR "/enemy_shots.ppm", pixels);

  const struct {
    const char* name;
    D3DXVECTOR3 at;
    int channel;  // 0 red, 1 green: the one that must be strong
  } shots[] = {
      {"bolt", laser.m_Pos + laser.m_Dir * 5.0f, 0},
      {"beam", D3DXVECTOR3(0.0f, 0.0f, 0.0f), 1},
      {"rocket", rocket.m_Pos, 0},
      {"blast", D3DXVECTOR3(0.0f, 16.0f, -5.0f), 0},
  };
  for (const auto& shot : shots) {
    SCOPED_TRACE(shot.name);
    int lit = 0;
    const Rgb c = Around(pixels, shot.at, 3, &lit);
    EXPECT_GT(lit, 4);
    EXPECT_GT(shot.channel == 0 ? c.r : c.g, 150);
  }
}

}  // namespace
