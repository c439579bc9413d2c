// The enemy batteries with the shipped models: ids, the laser bolt's flight
// and hazard records, beams with their end points and widths, rockets with
// their flight, shoot-down and tails, and the mount's firing procedure.
#include <gtest/gtest.h>

#include <cmath>

#include "Halvo/scene/HAutoSprite.h"
#include "Halvo/scene/HGameObject.h"
#include "game/enemies/HEnemyBeamLasers.h"
#include "game/enemies/HEnemyLasers.h"
#include "game/enemies/HEnemyRockets.h"
#include "game/enemies/HWeaponMount.h"
#include "unit/game/enemies/EnemyFixture.h"

namespace {

using enemytest::Numbers;

class BatteryTest : public enemytest::Fixture {};

// A power-of-two step keeps products exact, so 120 × kDt = 1.875 and -100 + 1.875 = -98.125 can be
// compared with EXPECT_FLOAT_EQ.
constexpr float kDt = 1.0f / 64.0f;  // exact in binary

// The point the fighters aim at.
D3DXVECTOR3 CHFighterAim() { return D3DXVECTOR3(0.0f, 0.0f, -3.0f); }

TEST_F(BatteryTest, IdsComeFromOneCounterForEveryKindAndAreNeverReset) {
  // g_BatteryCount is global and not reset between tests, so ids are checked relative to its value
  // here rather than against fixed numbers.
  const int32_t first = g_BatteryCount;
  CHEnemyLasers laser(0);
  CHEnemyBeamLasers beam(2);
  CHEnemyRockets rocket(0);
  // Lasers, beams and rockets draw from that one counter in load order: three loads give first,
  // first + 1 and first + 2.
  ASSERT_EQ(laser.Load(), S_OK);
  ASSERT_EQ(beam.Load(), S_OK);
  ASSERT_EQ(rocket.Load(), S_OK);
  EXPECT_EQ(laser.Id(), first);
  EXPECT_EQ(beam.Id(), first + 1);
  EXPECT_EQ(rocket.Id(), first + 2);
  EXPECT_EQ(g_BatteryCount, first + 3);
  // A battery of an unknown type has no models, takes no id and never fires.
  CHEnemyLasers bad(7);
  // Type 7 fails to load, and the counter stays at first + 3 because only a successful load takes
  // an id.
  EXPECT_TRUE(FAILED(bad.Load()));
  EXPECT_FALSE(bad.IsReady());
  EXPECT_EQ(g_BatteryCount, first + 3);
  bad.Fire(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0));
  EXPECT_EQ(bad.Update(kDt), S_OK);
  EXPECT_FALSE(bad.m_InFlight);
}

TEST_F(BatteryTest, LaserBoltStartsNextUpdateFliesAndPublishesItsHazard) {
  CHEnemyLasers laser(1);
  ASSERT_EQ(laser.Load(), S_OK);
  const D3DXVECTOR3 start(-100.0f, 0.0f, 0.0f);
  // Fire only records the request and lays out the bolt; the launch waits for the next Update.
  laser.Fire(start, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  EXPECT_TRUE(laser.m_FireRequest);
  // The bolt lies from the muzzle 10 units along its way.
  EXPECT_FLOAT_EQ(laser.m_Bolt->m_End.x, -90.0f);

  // The launch update shows shot and flash and posts the "enemy_laser" sound, but leaves the bolt
  // at the muzzle and publishes no hazard yet.
  ASSERT_EQ(laser.Update(kDt), S_OK);
  EXPECT_TRUE(laser.m_InFlight);
  EXPECT_TRUE(laser.m_Alive);
  EXPECT_TRUE(laser.m_Shot->IsVisible());
  EXPECT_TRUE(laser.m_Flash->IsVisible());
  EXPECT_EQ(laser.m_Pos, start) << "the bolt moves from the next update on";
  ASSERT_EQ(m_Commands.GetSoundEvents().size(), 1u);
  EXPECT_EQ(m_Commands.GetSoundEvents().front().name, "enemy_laser");
  EXPECT_TRUE(m_Commands.GetEnemyShots().empty());
  EndFrame();

  // From the second update the bolt moves 120 units a second, to -98.125. It publishes one record
  // spanning its 10-unit length, with 1.5 damage, its id as number and reply channel 1, which is
  // why the replies below arrive on "cease_fire1".
  ASSERT_EQ(laser.Update(kDt), S_OK);
  EXPECT_FLOAT_EQ(laser.m_Pos.x, -100.0f + 120.0f * kDt);
  ASSERT_EQ(m_Commands.GetEnemyShots().size(), 1u);
  const CHEnemyShot& record = m_Commands.GetEnemyShots().front();
  EXPECT_EQ(record.start, laser.m_Pos);
  EXPECT_FLOAT_EQ(record.end.x, laser.m_Pos.x + 10.0f);
  EXPECT_FLOAT_EQ(record.damage, 1.5f);
  EXPECT_EQ(record.number, laser.Id());
  EXPECT_EQ(record.replyChannel, 1);
  EXPECT_EQ(record.tag, "1");
  EXPECT_EQ(record.frames, 1);
  EndFrame();

  // A reply naming another battery, a blast or no number at all changes
  // nothing; the bolt's own id ends it in the same update.
  for (const char* other : {"-1", "abc", ""}) m_Commands.Post("cease_fire1", other, "1,2,3", 0);
  m_Commands.Post("cease_fire1", std::to_string(laser.Id() + 1), "1,2,3", 0);
  ASSERT_EQ(laser.Update(kDt), S_OK);
  EXPECT_TRUE(laser.m_InFlight);
  EndFrame();
  m_Commands.Post("cease_fire1", std::to_string(laser.Id()), "-5.5,0,0", 0);
  ASSERT_EQ(laser.Update(kDt), S_OK);
  EXPECT_FALSE(laser.m_InFlight);
  EXPECT_FALSE(laser.m_Shot->IsVisible());
  EXPECT_FALSE(laser.m_Flash->IsVisible());
  EXPECT_FLOAT_EQ(laser.m_HitPoint.x, -5.5f);
}

TEST_F(BatteryTest, LaserBoltThatMissesEndsBeyond220Units) {
  CHEnemyLasers laser(0);
  ASSERT_EQ(laser.Load(), S_OK);
  laser.Fire(D3DXVECTOR3(-100.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  int updates = 0;
  float last = 0.0f;
  // m_InFlight is still false before the first update, since launch happens inside Update, so
  // updates == 0 lets the first pass through; the 1000 cap bounds a bolt that never ends.
  for (; updates < 1000 && (updates == 0 || laser.m_InFlight); ++updates) {
    last = laser.m_Pos.x;
    // Each 0.25 s update moves the bolt 30 units: -70, -40, …, 200, 230. last holds the position
    // seen before the ending update, so it lies past 220 but within one step of it.
    ASSERT_EQ(laser.Update(0.25f), S_OK);
    EndFrame();
  }
  EXPECT_FALSE(laser.m_InFlight);
  EXPECT_GT(last, 220.0f) << "ended in the first update that found it out of range";
  EXPECT_LE(last, 250.0f);
  EXPECT_FALSE(laser.m_Shot->IsVisible());
}

TEST_F(BatteryTest, MountFiresTheFirstFreeSlotAndKeepsItsTimerWhenAllEightFly) {
  CHWeaponMount mount;
  mount.kind = HMOUNT_LASERS;
  // A zero interval lets every update fire, so eight updates launch one battery each.
  mount.fireInterval = 0.0f;
  mount.CreateBatteries(0);
  const auto aim = [](int32_t) { return D3DXVECTOR3(0.0f, 0.0f, 0.0f); };
  const D3DXVECTOR3 muzzle(-150.0f, 0.0f, 0.0f);
  for (int i = 0; i < 8; ++i) {
    mount.Update(kDt, muzzle, true, aim);
    EndFrame();
  }
  for (auto& battery : mount.batteries) EXPECT_TRUE(battery->m_InFlight);
  // A ninth attempt fires nothing; the timer runs on.
  mount.fireInterval = 0.05f;
  // With every slot busy the timer is not reset and keeps growing: 0.05 + 0.015625 = 0.065625.
  mount.fireTimer = 0.05f;
  mount.Update(kDt, muzzle, true, aim);
  EXPECT_FLOAT_EQ(mount.fireTimer, 0.05f + kDt);
  // Closed gates fire nothing either.
  mount.batteries[3]->m_InFlight = false;
  static_cast<CHEnemyLasers*>(mount.batteries[3].get())->m_Shot->SetVisible(false);
  mount.Update(kDt, muzzle, false, aim);
  EXPECT_FALSE(mount.batteries[3]->m_FireRequest);
  // The first frame a slot is free, it fires at once.
  mount.Update(kDt, muzzle, true, aim);
  EXPECT_TRUE(mount.batteries[3]->m_InFlight);
  EXPECT_FLOAT_EQ(mount.fireTimer, kDt);
}

TEST_F(BatteryTest, BeamEndsBeyondItsAimByTheTypesExtension) {
  const struct {
    int type;
    float endZ;
  } cases[] = {{0, 297.0f}, {1, 297.0f}, {2, 297.0f}, {3, -3.0f}, {4, 7.0f}, {5, -3.0f}, {6, -3.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    CHEnemyBeamLasers beam(c.type);
    ASSERT_EQ(beam.Load(), S_OK);
    beam.Fire(D3DXVECTOR3(0.0f, 0.0f, -200.0f), CHFighterAim());
    EXPECT_NEAR(beam.m_End.z, c.endZ, 1e-3f);
    ASSERT_EQ(beam.Update(kDt), S_OK);
    EndFrame();
    // The first update only launched; this second one is the first that can publish.
    ASSERT_EQ(beam.Update(kDt), S_OK);
    const auto posts = Mail("enemy_lasers");
    if (beam.IsLong()) {
      EXPECT_TRUE(posts.empty()) << "a long beam is never published";
    } else {
      ASSERT_EQ(posts.size(), 1u);
      // A short beam's post holds nine numbers: the sixth is the end z, the seventh 10 × kDt =
      // 0.15625, the eighth the battery id and the ninth 0, with argument "1".
      const std::vector<float> f = Numbers(posts[0].command);
      ASSERT_EQ(f.size(), 9u);
      EXPECT_NEAR(f[5], c.endZ, 1e-3f);
      EXPECT_FLOAT_EQ(f[6], 10.0f * kDt);
      EXPECT_EQ(static_cast<int>(f[7]), beam.Id());
      EXPECT_EQ(f[8], 0.0f);
      EXPECT_EQ(posts[0].argument, "1");
      EXPECT_EQ(posts[0].frames, 1);
    }
    EndFrame();
  }
}

TEST_F(BatteryTest, BeamWidthFollowsItsProfile) {
  const struct {
    bool longBeam;
    float age, width;
  } cases[] = {{false, 0.0f, 0.0f},  {false, 0.25f, 0.35f}, {false, 0.4f, 0.14f}, {false, 0.5f, 0.0f},
               {true, 0.25f, 2.05f}, {true, 2.7f, 2.05f},   {true, 2.95f, 0.41f}, {true, 0.1f, 0.82f}};
  // The cases fit straight ramps: a short beam peaks at 0.35 at age 0.25 and falls to 0 at 0.5, so
  // 0.35 × (0.5 − 0.4) / 0.25 = 0.14; a long beam holds 2.05, so 2.05 × 0.1 / 0.25 = 0.82 rising
  // and 2.05 × (3.0 − 2.95) / 0.25 = 0.41 falling.
  for (const auto& c : cases)
    EXPECT_NEAR(CHEnemyBeamLasers::Width(c.longBeam, c.age), c.width, 1e-5f) << c.longBeam << " " << c.age;
}

TEST_F(BatteryTest, ShortBeamIsPublishedEveryFrameUntilCutAndEndsAfterHalfASecond) {
  CHEnemyBeamLasers beam(0);
  ASSERT_EQ(beam.Load(), S_OK);
  beam.Fire(D3DXVECTOR3(0.0f, 0.0f, -200.0f), CHFighterAim());
  int posts = 0;
  // Twelve updates give eleven posts because the first update only launches.
  const float dt = 1.0f / 60.0f;
  for (int frame = 0; frame < 12; ++frame) {
    ASSERT_EQ(beam.Update(dt), S_OK);
    beam.FollowMuzzle(D3DXVECTOR3(0.0f, 1.0f, -200.0f));
    // Only posts with frames == 1 count as this frame's; after the cut, posts still on the channel
    // must carry frames 0.
    for (const CHCommand& post : Mail("enemy_lasers")) posts += post.frames == 1 ? 1 : 0;
    EndFrame();
  }
  EXPECT_EQ(posts, 11) << "published from the frame after the request";
  EXPECT_FLOAT_EQ(beam.m_Beam->m_Start.y, 1.0f) << "the start follows the muzzle";
  // An explosion blast's reply (id -1) cuts nothing; this beam's id does.
  m_Commands.Post("cease_fire0", "-1", "0,0,0", 0);
  ASSERT_EQ(beam.Update(dt), S_OK);
  EXPECT_TRUE(beam.m_Alive);
  EndFrame();
  // The own-id reply clears m_Alive and draws the end to the reply point z -50, but the beam stays
  // in flight while it fades; the loop below expects it to end near age 0.5, where the short width
  // reaches zero.
  m_Commands.Post("cease_fire0", std::to_string(beam.Id()), "0,0,-50", 0);
  ASSERT_EQ(beam.Update(dt), S_OK);
  EXPECT_FALSE(beam.m_Alive);
  for (const CHCommand& post : Mail("enemy_lasers")) EXPECT_EQ(post.frames, 0) << "no new post";
  EXPECT_FLOAT_EQ(beam.m_Beam->m_End.z, -50.0f) << "drawn to the impact point";
  EndFrame();
  for (int frame = 0; frame < 40 && beam.m_InFlight; ++frame) {
    ASSERT_EQ(beam.Update(dt), S_OK);
    for (const CHCommand& post : Mail("enemy_lasers")) EXPECT_EQ(post.frames, 0) << "no new post";
    EndFrame();
  }
  EXPECT_FALSE(beam.m_InFlight);
  EXPECT_FALSE(beam.m_Shot->IsVisible());
  EXPECT_NEAR(beam.m_Age, 0.5f, 2.0f * dt);
}

TEST_F(BatteryTest, RocketFliesToSixHundredUnitsPublishedWithoutExplosion) {
  CHEnemyRockets rocket(0);
  ASSERT_EQ(rocket.Load(), S_OK);
  rocket.Fire(D3DXVECTOR3(0.0f, 0.0f, -300.0f), CHFighterAim());
  // After the launch update, a 0.5 s step moves the rocket from -300 to -275, so it flies 50 units
  // a second.
  ASSERT_EQ(rocket.Update(kDt), S_OK);
  EndFrame();
  ASSERT_EQ(rocket.Update(0.5f), S_OK);
  EXPECT_FLOAT_EQ(rocket.m_Pos.z, -275.0f);
  const auto posts = Mail("enemy_lasers");
  ASSERT_EQ(posts.size(), 1u);
  // The rocket's post has its position z third, an end 3 units ahead (-272) sixth, 1.0 for this
  // 0.5 s step seventh, and 2 in the ninth place where a beam has 0.
  const std::vector<float> f = Numbers(posts[0].command);
  EXPECT_FLOAT_EQ(f[2], -275.0f);
  EXPECT_FLOAT_EQ(f[5], -272.0f);
  EXPECT_FLOAT_EQ(f[6], 1.0f);
  EXPECT_EQ(f[8], 2.0f);
  EndFrame();
  float flown = 0.5f;
  bool rocketShown = true;
  // In 0.5 s steps the rocket model hides after about 18 s, having flown from z -300 to 600, that
  // is 900 units; the 30 s cap bounds the loop.
  while (rocketShown && flown < 30.0f) {
    ASSERT_EQ(rocket.Update(0.5f), S_OK);
    flown += 0.5f;
    rocketShown = rocket.m_Models[0]->IsVisible();
    EndFrame();
  }
  EXPECT_NEAR(flown, 18.0f, 0.6f) << "900 units at 50 a second";
  EXPECT_FALSE(rocket.m_Explosion->IsVisible());
  EXPECT_EQ(rocket.m_Light, -1);
}

TEST_F(BatteryTest, RocketShotDownExplodesWithLightAndSoundAndFreesTheLight) {
  // The lights are set through the graphics device, so a null device is swapped in and the saved
  // one restored at the end.
  CHNullDevice* device = MakeDevice();
  IDirect3DDevice9* savedDevice = g_Graphics->m_pDevice;
  g_Graphics->m_pDevice = device;
  // The first pass leaves lights 1 to 7 free; the second takes all seven before the rocket is shot
  // down.
  for (bool allLightsTaken : {false, true}) {
    SCOPED_TRACE(allLightsTaken);
    for (DWORD light = 1; light <= 7; ++light) g_Graphics->DisableLight(light);
    const D3DXVECTOR3 white(1, 1, 1);
    if (allLightsTaken)
      for (DWORD light = 1; light <= 7; ++light) {
        const D3DXCOLOR c(1, 1, 1, 1);
        g_Graphics->SetPointLight(light, &white, &c, 1.0f, 1.0f);
      }
    CHEnemyRockets rocket(1);
    ASSERT_EQ(rocket.Load(), S_OK);
    rocket.Fire(D3DXVECTOR3(0.0f, 0.0f, -100.0f), CHFighterAim());
    ASSERT_EQ(rocket.Update(kDt), S_OK);
    EndFrame();
    // The reply carries this rocket's id on "cease_fire2"; its numbers place the explosion at z
    // -90.
    m_Commands.Post("cease_fire2", std::to_string(rocket.Id()), "0,0,-90", 0);
    ASSERT_EQ(rocket.Update(kDt), S_OK);
    EXPECT_FALSE(rocket.m_Models[0]->IsVisible());
    EXPECT_TRUE(rocket.m_Explosion->IsVisible());
    EXPECT_FLOAT_EQ(rocket.m_Explosion->GetPosition().z, -90.0f);
    bool sound = false;
    for (const CHSoundEvent& e : m_Commands.GetSoundEvents()) sound |= e.name == "enemy_rocket_exp";
    EXPECT_TRUE(sound);
    if (allLightsTaken) {
      // With all seven lights taken the explosion still shows and sounds, but goes without a
      // light.
      EXPECT_EQ(rocket.m_Light, -1);
    } else {
      EXPECT_EQ(rocket.m_Light, 1);
      EXPECT_TRUE(g_Graphics->IsLightEnabled(1));
    }
    EndFrame();
    for (int i = 0; i < 200 && rocket.m_Explosion->IsVisible(); ++i) {
      ASSERT_EQ(rocket.Update(kDt), S_OK);
      EndFrame();
    }
    EXPECT_FALSE(rocket.m_Explosion->IsVisible());
    // When the explosion ends the light is given back: m_Light returns to -1 and, in the first
    // pass, light 1 is disabled again.
    EXPECT_EQ(rocket.m_Light, -1);
    if (!allLightsTaken) {
      EXPECT_FALSE(g_Graphics->IsLightEnabled(1));
    }
  }
  for (DWORD light = 1; light <= 7; ++light) g_Graphics->DisableLight(light);
  g_Graphics->m_pDevice = savedDevice;
  device->Release();
}

TEST_F(BatteryTest, RocketTailGrowsWithoutSmokeAndClosesBehindTheRocket) {
  // With the Rocket setting off, loading creates no smoke model.
  g_Settings.Rocket = false;
  CHEnemyRockets rocket(0);
  ASSERT_EQ(rocket.Load(), S_OK);
  EXPECT_EQ(rocket.m_Smoke, nullptr);
  rocket.Fire(D3DXVECTOR3(0.0f, 0.0f, -300.0f), CHFighterAim());
  // The tail's rear end starts 30 units behind the muzzle, at -330.
  EXPECT_FLOAT_EQ(rocket.m_TailEnd.z, -330.0f);
  ASSERT_EQ(rocket.Update(kDt), S_OK);
  EndFrame();
  ASSERT_EQ(rocket.Update(1.0f), S_OK);
  EndFrame();
  // One second: the rocket went 50, the rear end 12.5, so the tail grew by 37.5.
  EXPECT_FLOAT_EQ(rocket.m_Pos.z - rocket.m_TailEnd.z, 30.0f + 37.5f);
  // Shot down, the tail closes at twice the speed and frees the slot.
  m_Commands.Post("cease_fire2", std::to_string(rocket.Id()), "0,0,-250", 0);
  ASSERT_EQ(rocket.Update(kDt), S_OK);
  EndFrame();
  EXPECT_TRUE(rocket.m_InFlight) << "busy while the tail closes";
  // A request set by hand while the tail closes must not launch a new rocket.
  rocket.m_FireRequest = true;
  ASSERT_EQ(rocket.Update(kDt), S_OK);
  EXPECT_FALSE(rocket.m_Models[0]->IsVisible()) << "a request while the tail closes is dropped";
  EndFrame();
  int frames = 0;
  for (; frames < 400 && rocket.m_InFlight; ++frames) {
    ASSERT_EQ(rocket.Update(0.1f), S_OK);
    EndFrame();
  }
  EXPECT_FALSE(rocket.m_InFlight);
  EXPECT_FALSE(rocket.m_Models[1]->IsVisible());
  // The 67.5-unit tail closes at 25 units a second, about 2.7 s or 27 updates of 0.1 s; the
  // 400-update cap bounds the loop.
  EXPECT_NEAR(frames * 0.1f, 67.5f / 25.0f, 0.25f);
}

}  // namespace
