// The rocket launchers: ammunition, slots, period, targets, and the flight of
// unguided and homing rockets.
#include <cmath>
#include <memory>
#include <string>

#include "Halvo/scene/HTail.h"
#include "game/weapons/HRocketGuns.h"
#include "game/weapons/HWeaponSystem.h"
#include "WeaponFixture.h"

namespace weapontest {
namespace {

// Builds rocket launchers on the weapon system's mount names and steps them one frame at a time,
// as the bolt tests do.
class RocketGunsTest : public WeaponFixture {
 protected:
  // Row 5 of kMountNames holds the salvo mounts and row 4 the single ones. A salvo gets four tube
  // offsets 0.1 apart along y and launches four rockets per shot; a single launcher has no offsets
  // and launches one. The value 200 + 50 * slot for the first single launcher reappears as 200,
  // the base of its unguided shot tags.
  std::unique_ptr<CHRocketGuns> MakeLauncher(bool salvo, int slot = 0) {
    const char* mount = CHWeaponSystem::kMountNames[salvo ? 5 : 4][slot];
    std::vector<D3DXVECTOR3> offsets;
    if (salvo)
      for (float y : {-0.15f, -0.05f, 0.05f, 0.15f}) offsets.emplace_back(0.0f, y, 0.0f);
    auto gun = std::make_unique<CHRocketGuns>(m_Ship.get(), mount, !salvo, ShipMuzzle(mount),
                                              (salvo ? 400 : 200) + 50 * slot, 0.35f, offsets, salvo ? 4 : 1);
    EXPECT_EQ(gun->Init(), S_OK);
    gun->SetActive(true);
    m_Commands.Update();
    return gun;
  }
  void Step(CHWeapon& gun, float dt = kFrame) {
    Frame([&] { EXPECT_EQ(gun.Update(dt), S_OK); });
  }
  // Counts the homing or the unguided rockets of all slots that are visible.
  static int Flying(const CHRocketGuns& gun, bool homing) {
    int n = 0;
    for (int i = 0; i < gun.SlotCount(); ++i) n += (homing ? gun.Homing(i) : gun.Unguided(i))->IsVisible() ? 1 : 0;
    return n;
  }
  // The enemy's handle is sent as the argument of a "target" command.
  void Target(const CHEnemy* enemy) { Post("rockets", "target", std::to_string(enemy->Handle())); }
};

TEST_F(RocketGunsTest, AmmunitionGoesToTheFirstLauncherOnly) {
  g_WeaponState[HWS_ROCKET_AMMO] = 1;
  auto first = MakeLauncher(false, 0);
  auto second = MakeLauncher(false, 1);
  Press();
  Frame([&] {
    first->Update(1.0f);
    second->Update(1.0f);
  });
  Frame([&] {
    first->Update(kFrame);
    second->Update(kFrame);
  });
  EXPECT_EQ(Flying(*first, false), 1);
  EXPECT_EQ(Flying(*second, false), 0);
  EXPECT_EQ(g_WeaponState[HWS_ROCKET_AMMO], 0);
  EXPECT_EQ(Arguments("game_interface", "activate_weapon"), std::vector<std::string>{"rl,1"});
  // Counter 8 counts the single launchers' unguided launches.
  EXPECT_EQ(g_LevelStats[8], 1);
  // Without ammunition nothing is posted or launched, but both keep aiming.
  Frame([&] {
    first->Update(1.0f);
    second->Update(1.0f);
  });
  EXPECT_EQ(Count("game_interface", "activate_weapon"), 0);
  EXPECT_EQ(Count("fighter_target2", ""), 0);
  EXPECT_EQ(m_Posted.size() >= 4, true);
  // Each launcher posts one empty fighter_targeting command per frame, even with no ammunition.
  EXPECT_EQ(Count("fighter_targeting", ""), 2);
}

TEST_F(RocketGunsTest, AimingRayRunsFromTheMuzzleAlongTheLineOfFire) {
  auto gun = MakeLauncher(false);
  Step(*gun);
  std::vector<std::string> rays;
  for (const Posted& p : m_Posted)
    if (p.mailbox == "fighter_target2") rays.push_back(p.command);
  ASSERT_EQ(rays.size(), 1u);
  float v[7];
  // The ray holds seven numbers. Values 3 to 5 are the direction, which runs along -x, and value 6
  // is the length, 200.
  ASSERT_EQ(std::sscanf(rays[0].c_str(), "%f,%f,%f,%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]),
            7);
  EXPECT_NEAR(v[3], -1.0f, 1e-4f);
  EXPECT_NEAR(v[5], 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(v[6], 200.0f);
  gun->SetActive(false);
  Step(*gun);
  // Once the launcher is inactive, it stops posting fighter_targeting.
  EXPECT_EQ(Count("fighter_targeting", ""), 0);
}

TEST_F(RocketGunsTest, PeriodIsStrictAndAFullPoolStillSpendsAmmunition) {
  g_WeaponState[HWS_ROCKET_AMMO] = 50;
  auto gun = MakeLauncher(false);
  Press();
  Step(*gun, 0.4f);
  for (int i = 0; i < 6; ++i) Step(*gun, 0.4f);
  // The press frame plus six frames of 0.4 s give three launches.
  EXPECT_EQ(g_LevelStats[8], 3);  // every second frame of exactly 0.4 s
  Release();
  Step(*gun, 0.0f);
  // Zero directions leave these rockets in place, so they stay within range and hold every slot.
  for (int i = 0; i < gun->SlotCount(); ++i)
    if (!gun->Unguided(i)->IsVisible()) gun->LaunchUnguided(i, D3DXVECTOR3(0, 0, -6), D3DXVECTOR3(0, 0, 0));
  const int ammunition = g_WeaponState[HWS_ROCKET_AMMO];
  const int fired = g_LevelStats[8];
  Press();
  Step(*gun, 1.0f);
  Step(*gun, 0.0f);
  // With no free slot, the shot still spends one round and posts activate_weapon, but it counts no
  // launch.
  EXPECT_EQ(g_WeaponState[HWS_ROCKET_AMMO], ammunition - 1);
  EXPECT_EQ(Count("game_interface", "activate_weapon"), 1);
  EXPECT_EQ(g_LevelStats[8], fired);
  // The shot clock was not reset: the next frame tries again.
  Step(*gun, 0.0f);
  EXPECT_EQ(g_WeaponState[HWS_ROCKET_AMMO], ammunition - 2);
}

TEST_F(RocketGunsTest, SingleLauncherTakesTheLastTargetForOneHomingRocket) {
  g_WeaponState[HWS_ROCKET_AMMO] = 10;
  auto gun = MakeLauncher(false);
  CHEnemy* a = MakeEnemy(D3DXVECTOR3(-80.0f, 0.0f, -6.0f));
  CHEnemy* b = MakeEnemy(D3DXVECTOR3(-80.0f, 10.0f, -6.0f));
  Target(a);
  Target(b);
  Post("rockets", "target", "not-a-handle");
  Post("rockets", "target", "424242");  // no such enemy
  // Only valid, known handles are kept, and a single launcher keeps only the last of them.
  Step(*gun, 0.0f);
  EXPECT_EQ(gun->Targets(), std::vector<int32_t>{b->Handle()});
  Press();
  Step(*gun, 1.0f);
  Step(*gun, 0.0f);
  EXPECT_EQ(Flying(*gun, true), 1);
  EXPECT_EQ(gun->HomingTarget(0), b->Handle());
  EXPECT_EQ(Count("game_interface", "rockets_send"), 1);
  // The homing launch uses up the target list, so the next shot, 0.5 s later (more than the 0.4 s
  // period), flies unguided.
  EXPECT_TRUE(gun->Targets().empty());
  // The next shot flies unguided.
  Step(*gun, 0.5f);
  Step(*gun, 0.0f);
  EXPECT_EQ(Flying(*gun, false), 1);
}

TEST_F(RocketGunsTest, SalvoLauncherKeepsItsTargetsAndAimsFourRockets) {
  g_WeaponState[HWS_ROCKET2_AMMO] = 10;
  auto gun = MakeLauncher(true);
  CHEnemy* enemies[3] = {MakeEnemy(D3DXVECTOR3(-80, 0, -6)), MakeEnemy(D3DXVECTOR3(-80, 10, -6)),
                         MakeEnemy(D3DXVECTOR3(-80, -10, -6))};
  for (CHEnemy* e : enemies) Target(e);
  // A target that is already in the list is not entered twice.
  Target(enemies[0]);  // met again: entered once
  Step(*gun, 0.0f);
  EXPECT_EQ(gun->Targets().size(), 3u);
  int draws = 0;
  // The random source returns 0, 1, 2 and so on, which keeps the salvo's draws repeatable.
  HSetRandomSource([&draws] { return draws++; });
  Press();
  Step(*gun, 1.0f);
  Step(*gun, 0.0f);
  EXPECT_EQ(Flying(*gun, true), 4);
  EXPECT_EQ(g_WeaponState[HWS_ROCKET2_AMMO], 9);
  // One salvo costs one round of ammunition, while counter 10 counts each of its four rockets.
  EXPECT_EQ(g_LevelStats[10], 4);
  EXPECT_EQ(Count("game_interface", "rockets_send"), 1);  // at the fourth
  EXPECT_EQ(gun->Targets().size(), 3u);
  // The four rockets leave from the pod's four tubes.
  const D3DXVECTOR3 p0 = gun->Homing(0)->GetPosition(), p3 = gun->Homing(3)->GetPosition();
  // The outer tubes sit at y = -0.15 and y = +0.15, which gives the 0.3 gap.
  EXPECT_NEAR(std::fabs(p0.y - p3.y), 0.3f, 1e-3f);
  // A target that becomes hidden leaves the list before the next launch.
  enemies[1]->SetVisible(false);
  Step(*gun, 0.0f);
  EXPECT_EQ(gun->Targets().size(), 2u);
}

TEST_F(RocketGunsTest, UnguidedRocketFliesTwoHundredUnitsInTwoSeconds) {
  auto gun = MakeLauncher(false);
  const D3DXVECTOR3 start(-1.0f, 1.2f, -6.15f);
  gun->LaunchUnguided(0, start, D3DXVECTOR3(-1.0f, 0.0f, 0.0f));
  int frames = 0;
  // The 400-frame cap ends the loop if the rocket never retires.
  while (gun->Unguided(0)->IsVisible() && frames < 400) {
    Step(*gun, 0.05f);
    ++frames;
    if (frames == 1) {
      ASSERT_EQ(m_Shots.size(), 1u);
      EXPECT_EQ(m_Shots[0].kind, "rocket");
      EXPECT_EQ(m_Shots[0].tag, "200");
      // Reply channel 1 matches fighter_hit1. The tag is the launcher's base, 200, plus slot 0.
      EXPECT_EQ(m_Shots[0].replyChannel, 1);
      EXPECT_FLOAT_EQ(m_Shots[0].damage, 30.0f);
    }
  }
  // Two hundred units in two seconds means 100 units a second, or about 40 frames of 0.05 s.
  EXPECT_NEAR(frames * 0.05f, 2.0f, 0.11f);
  // The streak catches up with the rocket's last position and goes.
  int streakFrames = 0;
  while (gun->Streak(0)->IsVisible() && streakFrames < 100) {
    Step(*gun, 0.05f);
    ++streakFrames;
  }
  EXPECT_FALSE(gun->Streak(0)->IsVisible());
  EXPECT_LT(streakFrames, 100);
}

TEST_F(RocketGunsTest, HomingRocketTurnsSlowsAndEndsAfterFiveSeconds) {
  auto gun = MakeLauncher(false);
  // A target far to the side, out of the rocket's reach in five seconds.
  CHEnemy* target = MakeEnemy(D3DXVECTOR3(0.0f, 2000.0f, -6.0f));
  gun->LaunchHoming(0, D3DXVECTOR3(-1.0f, 1.2f, -6.15f), D3DXVECTOR3(-1.0f, 0.0f, 0.0f), target->Handle());
  Step(*gun, 0.05f);
  // Right after launch it hardly turns; pointing away it crawls.
  const D3DXVECTOR3 d = gun->HomingDirection(0);
  EXPECT_NEAR(d.x, -1.0f, 1e-3f);
  int frames = 1;
  while (gun->Homing(0)->IsVisible() && frames < 400) {
    Step(*gun, 0.05f);
    ++frames;
  }
  // The target is far out of reach, so the flight ends on age alone, at about 100 frames.
  EXPECT_NEAR(frames * 0.05f, 5.0f, 0.11f);
  EXPECT_GT(gun->Trail(0)->GetPointCount(), 1);
}

TEST_F(RocketGunsTest, HomingRocketTurnRateGrowsWithDistanceAndSharpTurnsSlowIt) {
  auto gun = MakeLauncher(false);
  D3DXVECTOR3 launch;
  // Only the mount's position is filled in.
  gun->Mount().Frame(nullptr, &launch, nullptr);
  // 100 units out with its target square to the side: it turns at 2 radians
  // a second and flies at half speed.
  const D3DXVECTOR3 out = launch + D3DXVECTOR3(-100.0f, 0.0f, 0.0f);
  CHEnemy* side = MakeEnemy(out + D3DXVECTOR3(0.0f, 50.0f, 0.0f));
  gun->LaunchHoming(0, out, D3DXVECTOR3(-1.0f, 0.0f, 0.0f), side->Handle());
  Step(*gun, 0.01f);
  const D3DXVECTOR3 d = gun->HomingDirection(0);
  // At 2 radians a second, a 0.01 s step turns the rocket 0.02 radians. Its 0.5-unit move in 0.01
  // s is 50 units a second, half the unguided rocket's 100.
  EXPECT_NEAR(std::atan2(d.y, -d.x), 0.02f, 1e-4f);
  const D3DXVECTOR3 moved = gun->Homing(0)->GetPosition() - out;
  EXPECT_NEAR(D3DXVec3Length(&moved), 0.5f, 0.01f);
  // Pointing straight away from its target it crawls.
  CHEnemy* behind = MakeEnemy(launch + D3DXVECTOR3(-50.0f, 0.0f, 0.0f));
  // Slot 1 points along +x while its target lies 50 units along -x.
  gun->LaunchHoming(1, launch, D3DXVECTOR3(1.0f, 0.0f, 0.0f), behind->Handle());
  Step(*gun, 0.05f);
  const D3DXVECTOR3 crawl = gun->Homing(1)->GetPosition() - launch;
  EXPECT_LT(D3DXVec3Length(&crawl), 0.01f);
}

TEST_F(RocketGunsTest, HomingRocketEndsWhenItsTargetIsHidden) {
  auto gun = MakeLauncher(false);
  CHEnemy* target = MakeEnemy(D3DXVECTOR3(-100.0f, 0.0f, -6.0f));
  gun->LaunchHoming(3, D3DXVECTOR3(-1.0f, 1.2f, -6.15f), D3DXVECTOR3(-1.0f, 0.0f, 0.0f), target->Handle());
  Step(*gun, 0.05f);
  ASSERT_EQ(m_Shots.size(), 1u);
  // The homing tag is 1200 plus the slot: slot 3 gives 1203.
  EXPECT_EQ(m_Shots[0].tag, "1203");
  target->SetVisible(false);
  Step(*gun, 0.05f);
  EXPECT_FALSE(gun->Homing(3)->IsVisible());
}

// Rockets in the last slots fly as the first ones do, and slots that never
// held a rocket keep their age counting.
TEST_F(RocketGunsTest, TheLastSlotsFlyAndUnusedSlotsKeepAgeing) {
  auto gun = MakeLauncher(false);
  const int last = gun->SlotCount() - 1;
  Step(*gun, 0.25f);
  // A slot that has never held a rocket still ages with every frame.
  EXPECT_FLOAT_EQ(gun->Age(last), 0.25f);
  CHEnemy* target = MakeEnemy(D3DXVECTOR3(-100.0f, 0.0f, -6.0f));
  const D3DXVECTOR3 start(-1.0f, 1.2f, -6.15f);
  gun->LaunchUnguided(last - 1, start, D3DXVECTOR3(-1.0f, 0.0f, 0.0f));
  gun->LaunchHoming(last, start, D3DXVECTOR3(-1.0f, 0.0f, 0.0f), target->Handle());
  Step(*gun, 0.05f);
  ASSERT_EQ(m_Shots.size(), 2u);
  // The tags follow the same rule in the last slots: 200 plus the slot for unguided rockets and
  // 1200 plus the slot for homing ones.
  EXPECT_EQ(m_Shots[0].tag, std::to_string(200 + last - 1));
  EXPECT_EQ(m_Shots[1].tag, std::to_string(1200 + last));
  // At 100 units a second, 0.05 s moves the rocket 5 units, from x = -1 to x = -6.
  EXPECT_NEAR(gun->Unguided(last - 1)->GetPosition().x, -6.0f, 1e-3f);
  EXPECT_LT(gun->Homing(last)->GetPosition().x, -3.0f);
  // Slot last/2 is unused, so its age is 0.25 s plus 0.05 s.
  EXPECT_FLOAT_EQ(gun->Age(last / 2), 0.3f);
  EXPECT_EQ(Flying(*gun, false), 1);
  EXPECT_EQ(Flying(*gun, true), 1);
  target->SetVisible(false);
  // Sixty frames of 0.05 s cover three seconds, longer than the unguided rocket's two-second
  // range.
  for (int i = 0; i < 60 && (Flying(*gun, false) || Flying(*gun, true)); ++i) Step(*gun, 0.05f);
  EXPECT_EQ(Flying(*gun, false), 0) << "out of range after two seconds";
  EXPECT_EQ(Flying(*gun, true), 0) << "its target is gone";
}

TEST_F(RocketGunsTest, RocketsInterceptEnemyRocketsCloserThanOne) {
  const struct {
    float gap;
    int downs;
  } cases[] = {{0.9f, 1}, {1.0f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gap);
    // Counter 9 counts the rocket hits, so it is reset for each case.
    g_LevelStats[9] = 0;
    auto gun = MakeLauncher(false);
    const D3DXVECTOR3 start(-10.0f, 0.0f, -6.0f);
    gun->LaunchUnguided(2, start, D3DXVECTOR3(-1.0f, 0.0f, 0.0f));
    PostEnemyRocket(start + D3DXVECTOR3(0.0f, 0.0f, c.gap), 31);
    Step(*gun, 0.0f);
    EXPECT_EQ(Count("cease_fire2", "31"), c.downs);
    // The reply tag 202 is the base 200 plus slot 2.
    EXPECT_EQ(Count("fighter_hit1", "202"), c.downs);
    // Its own reply ends it in the next update, as a hit.
    Step(*gun, 0.0f);
    EXPECT_EQ(gun->Unguided(2)->IsVisible(), c.downs == 0);
    EXPECT_EQ(g_LevelStats[9], c.downs);
  }
}

}  // namespace
}  // namespace weapontest
