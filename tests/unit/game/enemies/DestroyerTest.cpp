// The destroyer: its ship file and engines, turning onto a course, flight,
// run-off and departure, engagement and firing gates, the hits on its target
// engine, and the death with its one score, explosion and reward.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Halvo/core/HCommandManager.h"
#include "game/enemies/HDestroyer.h"
#include "platform/HRandom.h"
#include "support/TestUtil.h"
#include "unit/game/enemies/EnemyFixture.h"

namespace {

class DestroyerTest : public enemytest::Fixture {
 protected:
  // A loaded destroyer of the type released at `at` onto the direction.
  std::unique_ptr<CHDestroyer> Release(int type, const D3DXVECTOR3& at, const D3DXVECTOR3& direction,
                                       float speed = 10.0f) {
    auto d = std::make_unique<CHDestroyer>(type);
    EXPECT_EQ(d->Load(), S_OK);
    d->SetVisible(false);
    d->SetEngineSound(0.0f, 0.0f, 0.0f);
    d->SetPosition(at);
    d->SetVisible(true);
    d->SetEngineSound(1.0f, 0.0f, 0.0f);
    d->SetDirection(direction);
    d->m_Speed = speed;
    g_Enemies.push_back(d.get());
    return d;
  }
  // A laser shot of this frame through the centre of the target engine's box.
  void ShootEngine(const CHDestroyer& d, float damage, const std::string& tag) {
    const int i = d.TargetEngine();
    ASSERT_GE(i, 0);
    ShootAt(d.m_Engines[static_cast<size_t>(i)].box, damage, tag);
  }
  // A laser shot of this frame from the player's side through the centre of a box.
  void ShootAt(const CHTransform& box, float damage, const std::string& tag) {
    const D3DXVECTOR3 target = (box.m_WorldMin + box.m_WorldMax) * 0.5f;
    D3DXVECTOR3 dir;
    D3DXVec3Normalize(&dir, &target);
    const D3DXVECTOR3 tail = target - dir * 12.0f;
    m_Commands.AddPlayerShot(tail + dir * 4.0f, dir, damage, 20.0f, 0, tail, "laser", tag, 0);
  }
};

TEST_F(DestroyerTest, EnginesTakeTheirLifeFromTypeAndDifficulty) {
  const struct {
    int type, difficulty;
    float life;
  } cases[] = {{0, 1, 15.0f}, {0, 4, 24.0f}, {1, 1, 25.0f}, {1, 4, 34.0f}, {2, 3, 41.0f}};
  for (const auto& c : cases) {
    g_Difficulty = c.difficulty;
    CHDestroyer d(c.type);
    ASSERT_EQ(d.Load(), S_OK);
    EXPECT_EQ(d.m_ModelName, "destroyer" + std::to_string(c.type + 1));
    EXPECT_EQ(d.Kind(), HENEMY_DESTROYER);
    ASSERT_FALSE(d.m_Engines.empty());
    for (const CHEngineMount& e : d.m_Engines) {
      EXPECT_FLOAT_EQ(e.life, c.life) << "type " << c.type << " difficulty " << c.difficulty;
      // The hit box: 3 x 1.6 x 1.6 model units, centred 1.5 before the nozzle.
      EXPECT_FLOAT_EQ(e.box.m_Centre.x, e.position.x - 1.5f);
      EXPECT_FLOAT_EQ(e.box.m_Centre.y, e.position.y);
      EXPECT_EQ(D3DXVECTOR3(e.box.m_HalfExtents.x, e.box.m_HalfExtents.y, e.box.m_HalfExtents.z),
                D3DXVECTOR3(1.5f, 0.8f, 0.8f));
      EXPECT_NE(e.flame, nullptr);
    }
    EXPECT_FALSE(d.m_Mounts.empty());
    EXPECT_NE(d.m_Hull, nullptr);
  }
}

TEST_F(DestroyerTest, ASecondEngineFlameKeepsItsOwnIndexAndMoreThanEightEnginesAreCut) {
  std::string text =
      "scale: 2\nlife: 10\nshield: 0\nregen: 0\nspeed: 5\nmounts: 1\nweapon: lasers\nbattery: 0\n"
      "interval: 1\nposition: 1 0 0\nengines: 9\n";
  for (int i = 0; i < 9; ++i)
    text += "position: 10 " + std::to_string(i) + " 0\nflame: " + std::string(i == 0 ? "" : "flame_orange.adf") +
            "\ntrail: trail_orange.tga\nwidth: 1\npoints: 10\ninterval: 0.05\nflame_scale: 1 1 1\n";
  testutil::WriteFile("Halvo/info/destroyer1.txt", text);
  CHDestroyer d(0);
  ASSERT_EQ(d.Load(), S_OK);
  ASSERT_EQ(d.m_Engines.size(), 8u);
  EXPECT_TRUE(m_Log.Contains("gives 9 engines; the first 8 are used"));
  EXPECT_EQ(d.m_Engines[0].flame, nullptr);
  EXPECT_EQ(d.m_Engines[1].flame, d.GetPart("burn1"));
  // A mount is scaled, an engine is not.
  EXPECT_EQ(d.m_Mounts[0].position, D3DXVECTOR3(2.0f, 0.0f, 0.0f));
  EXPECT_EQ(d.m_Engines[0].position, D3DXVECTOR3(10.0f, 0.0f, 0.0f));
}

TEST_F(DestroyerTest, TurningOntoACourse) {
  CHDestroyer d(0);
  ASSERT_EQ(d.Load(), S_OK);
  d.SetDirection(D3DXVECTOR3(-1.0f, 0.0f, 0.0f));
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  EXPECT_EQ(d.m_Rotation, identity);
  EXPECT_EQ(d.m_Forward, D3DXVECTOR3(-1.0f, 0.0f, 0.0f));
  EXPECT_EQ(d.m_Up, D3DXVECTOR3(0.0f, 0.0f, 1.0f));

  for (const D3DXVECTOR3& course : {D3DXVECTOR3(0.0f, 1.0f, 0.0f), D3DXVECTOR3(1.0f, 0.0f, 0.0f)}) {
    CHDestroyer e(0);
    ASSERT_EQ(e.Load(), S_OK);
    e.SetDirection(course);
    EXPECT_NEAR(D3DXVec3Dot(&e.m_Forward, &course), 1.0f, 1e-5f);
    EXPECT_EQ(e.m_Course, course);
    EXPECT_NEAR(e.m_Up.z * e.m_Up.z, 1.0f, 1e-4f) << "the ship stays level";
  }
}

TEST_F(DestroyerTest, FlightRunOffAndDeparture) {
  auto d = Release(0, D3DXVECTOR3(-600.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f), 10.0f);
  ASSERT_EQ(d->Update(1.0f), S_OK);
  EXPECT_NEAR(d->GetPosition().y, 5.0f, 1e-3f) << "half its speed along the course";
  EXPECT_FALSE(d->m_Engaged) << "its engines are out of targeting range";

  // Its wave's fighters are gone before it engaged: it runs off at twenty
  // times its speed, sets the leave flag 700 out and is done beyond 400.
  d->m_FightersGone = true;
  int frames = 0;
  while (!d->m_Leave && frames++ < 100) ASSERT_EQ(d->Update(0.1f), S_OK);
  ASSERT_TRUE(d->m_Leave);
  EXPECT_GE(D3DXVec3LengthSq(&d->GetPosition()), 490000.0f);
  ASSERT_EQ(d->Update(0.1f), S_OK);
  EXPECT_TRUE(d->m_Done);
  EXPECT_EQ(Mail("set_vfx", "destr").size(), 1u);
  EXPECT_EQ(d->EngineSound(), nullptr) << "the engine falls silent as it leaves";
  for (int i = 0; i < 6; ++i) {
    EndFrame();
    ASSERT_EQ(d->Update(0.1f), S_OK);
  }
  EXPECT_TRUE(d->IsVisible()) << "it keeps flying outward";
  EXPECT_TRUE(Mail("set_vfx", "destr").empty()) << "the warp flash is requested once";
}

TEST_F(DestroyerTest, AnEngagedDestroyerFiresAndNeverRunsOff) {
  auto d = Release(0, D3DXVECTOR3(-120.0f, -20.0f, 10.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f), 10.0f);
  ASSERT_EQ(d->Update(0.1f), S_OK);
  EXPECT_TRUE(d->m_Engaged);
  EXPECT_EQ(Mail("game_interface", "message").size(), 1u);
  EXPECT_EQ(Mail("game_interface", "message")[0].argument, "3");
  d->m_FightersGone = true;
  int hazards = 0;
  for (int i = 0; i < 50; ++i) {
    EndFrame();
    ASSERT_EQ(d->Update(0.1f), S_OK);
    hazards += static_cast<int>(m_Commands.GetEnemyShots().size());
    EXPECT_TRUE(Mail("game_interface", "message").empty()) << "engagement is announced once";
  }
  EXPECT_FALSE(d->m_FightersGone);
  EXPECT_FALSE(d->m_Leave);
  EXPECT_GT(hazards, 0) << "its guns fire at the ship";
}

TEST_F(DestroyerTest, EnginesAreShotOutInOrderAndTheDeathFollows) {
  g_Difficulty = 1;
  auto d = Release(0, D3DXVECTOR3(-120.0f, -20.0f, 10.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f), 10.0f);
  ASSERT_EQ(d->Update(0.1f), S_OK);
  EndFrame();
  ASSERT_EQ(d->m_Engines.size(), 2u);
  int tag = 0;
  // The first engine takes every hit until it is lost.
  while (d->m_Engines[0].life > 0.0f) {
    ShootEngine(*d, 5.0f, std::to_string(++tag));
    ASSERT_EQ(d->Update(0.1f), S_OK);
    EXPECT_EQ(Mail("fighter_hit0", std::to_string(tag)).size(), 1u) << "the gun is answered";
    EXPECT_FLOAT_EQ(d->m_Engines[1].life, 15.0f);
    EndFrame();
    ASSERT_LT(tag, 50);
  }
  EXPECT_FALSE(d->m_Dying);
  const D3DXVECTOR3 sway = d->m_Sway;
  EXPECT_GT(std::fabs(sway.x) + std::fabs(sway.z), 0.0f) << "the loss swings the ship";
  while (!d->m_Dying) {
    ShootEngine(*d, 5.0f, std::to_string(++tag));
    ASSERT_EQ(d->Update(0.1f), S_OK);
    EndFrame();
    ASSERT_LT(tag, 100);
  }
  // 1.5 s of blasts, then one explosion, one score, one reward.
  int blasts = 0, scores = 0, explosions = 0, rewards = 0, heals = 0;
  float dying = 0.0f;
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(d->Update(0.05f), S_OK);
    if (!d->m_Done) dying += 0.05f;
    for (const CHCommand& c : Mail("f_exp", "pos")) blasts += c.argument.rfind("4,", 0) == 0 ? 1 : 0;
    for (const CHCommand& c : Mail("game_interface", "score")) {
      ++scores;
      EXPECT_EQ(c.argument, "100");
    }
    explosions += static_cast<int>(Mail("d_exp", "object").size());
    rewards += static_cast<int>(Mail("game_interface", "small_message").size());
    for (const CHCommand& c : Mail("game_interface", "enemy_hit")) {
      ++heals;
      EXPECT_EQ(c.argument, "-25");
    }
    if (!Mail("d_exp", "object").empty()) {
      const std::vector<float> f = enemytest::Numbers(Mail("d_exp", "object")[0].argument);
      ASSERT_GE(f.size(), 2u);
      EXPECT_EQ(g_EnemyRegistry.Find(static_cast<int32_t>(f[1])), d.get()) << "named by its handle";
    }
    EndFrame();
  }
  EXPECT_NEAR(dying, 1.45f, 0.051f);
  EXPECT_GE(blasts, 6);
  EXPECT_EQ(scores, 1);
  EXPECT_EQ(explosions, 1);
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(heals, 1);
  EXPECT_TRUE(d->m_Done);
  EXPECT_FALSE(d->IsVisible());
  EXPECT_EQ(g_LevelStats[15], 1);
}

// The shot that takes out an engine makes the next one the target at once:
// a later shot of the same frame meets that engine where it sits on the
// ship, and nothing answers at its model coordinates around the player.
TEST_F(DestroyerTest, TheNextEngineStandsOnTheShipInTheFrameThePreviousOneIsLost) {
  g_Difficulty = 1;
  // Every hit takes the usual 0.9 of its damage.
  HSetRandomSource([] { return 0; });
  // Standing still, the ship is placed the same all through the next frame.
  auto d = Release(0, D3DXVECTOR3(-120.0f, -20.0f, 10.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f), 0.0f);
  ASSERT_EQ(d->Update(0.1f), S_OK);
  EndFrame();
  ASSERT_EQ(d->m_Engines.size(), 2u);
  const CHTransform unplaced = d->m_Engines[1].box;
  CHTransform onShip = unplaced;
  D3DXMATRIX world;
  D3DXMatrixMultiply(&world, &d->m_Rotation, &d->GetWorldMatrix());
  onShip.SetParentMatrix(world);

  ShootEngine(*d, 1000.0f, "kill");
  ShootAt(unplaced, 5.0f, "model");
  ShootAt(onShip, 5.0f, "ship");
  ASSERT_EQ(d->Update(0.1f), S_OK);
  ASSERT_LE(d->m_Engines[0].life, 0.0f);
  EXPECT_EQ(Mail("fighter_hit0", "kill").size(), 1u);
  EXPECT_TRUE(Mail("fighter_hit0", "model").empty()) << "no engine sits at the player";
  EXPECT_EQ(Mail("fighter_hit0", "ship").size(), 1u) << "the new target is hit where it is";
  EXPECT_FLOAT_EQ(d->m_Engines[1].life, 15.0f - 5.0f * 0.9f);
}

// In the frame a destroyer is released, its first target engine already
// stands on the ship: its box is not left at model coordinates near the player.
TEST_F(DestroyerTest, TheFirstEngineStandsOnTheShipInTheFrameTheDestroyerIsReleased) {
  g_Difficulty = 1;
  HSetRandomSource([] { return 0; });
  CHDestroyer unplacedShip(0);
  ASSERT_EQ(unplacedShip.Load(), S_OK);
  ASSERT_FALSE(unplacedShip.m_Engines.empty());
  const CHTransform unplaced = unplacedShip.m_Engines[0].box;

  auto d = Release(0, D3DXVECTOR3(-120.0f, -20.0f, 10.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f), 0.0f);
  CHTransform onShip = unplaced;
  d->UpdateMatrix();
  D3DXMATRIX world;
  D3DXMatrixMultiply(&world, &d->m_Rotation, &d->GetWorldMatrix());
  onShip.SetParentMatrix(world);

  ShootAt(unplaced, 5.0f, "model");
  ShootAt(onShip, 5.0f, "ship");
  ASSERT_EQ(d->Update(0.1f), S_OK);
  EXPECT_TRUE(Mail("fighter_hit0", "model").empty()) << "no engine sits at the player";
  EXPECT_EQ(Mail("fighter_hit0", "ship").size(), 1u) << "the first target is hit where it is";
  EXPECT_FLOAT_EQ(d->m_Engines[0].life, 15.0f - 5.0f * 0.9f);
}

// With the smoke setting on, a lost engine smokes until the explosion.
TEST_F(DestroyerTest, LostEnginesSmokeUntilTheExplosion) {
  g_Settings.Smoke = true;
  auto d = Release(1, D3DXVECTOR3(-120.0f, -20.0f, 10.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f), 10.0f);
  for (const auto& smoke : d->m_SmokeModels) {
    ASSERT_NE(smoke, nullptr);
    EXPECT_FALSE(smoke->IsVisible());
  }
  ASSERT_EQ(d->Update(0.1f), S_OK);
  EndFrame();
  int tag = 0;
  while (d->m_Engines[0].life > 0.0f && tag < 50) {
    ShootEngine(*d, 8.0f, std::to_string(++tag));
    ASSERT_EQ(d->Update(0.1f), S_OK);
    EndFrame();
  }
  EXPECT_TRUE(d->m_SmokeModels[0]->IsVisible());
  EXPECT_FALSE(d->m_SmokeModels[1]->IsVisible());
  while (!d->m_Done && tag < 200) {
    if (!d->m_Dying) ShootEngine(*d, 8.0f, std::to_string(++tag));
    ASSERT_EQ(d->Update(0.1f), S_OK);
    EndFrame();
  }
  ASSERT_TRUE(d->m_Done);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(d->Update(0.1f), S_OK);
  g_Settings.Smoke = false;
}

}  // namespace
