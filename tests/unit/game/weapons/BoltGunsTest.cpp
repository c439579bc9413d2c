// The gun base's trigger and the laser and plasma guns, which share one
// implementation with the constants of their kind.
#include <cmath>
#include <memory>

#include "game/weapons/HBoltGuns.h"
#include "game/weapons/HWeapon.h"
#include "WeaponFixture.h"

namespace weapontest {
namespace {

// Builds one bolt gun on a ship mount and advances it through the fixture's Frame. Each step
// records what the gun posted and which shots it entered, then ages the commands.
class BoltGunsTest : public WeaponFixture {
 protected:
  // The muzzle comes from ShipMuzzle for the same mount name, so the gun starts its bolts where
  // the ship model puts that mount. The trailing m_Commands.Update() ages whatever was posted
  // while setting up, before the test's first Step runs.
  std::unique_ptr<CHBoltGuns> MakeGun(const HBoltKind& kind, const char* mount = "pl_l") {
    auto gun = std::make_unique<CHBoltGuns>(kind, m_Ship.get(), mount, true, ShipMuzzle(mount), 0, 0.35f);
    EXPECT_EQ(gun->Init(), S_OK);
    gun->SetActive(true);
    m_Commands.Update();
    return gun;
  }
  // Any Update result other than S_OK fails the test. The default step is one sixtieth of a
  // second.
  void Step(CHWeapon& gun, float dt = kFrame) {
    Frame([&] { EXPECT_EQ(gun.Update(dt), S_OK); });
  }
};

// Each case builds a fresh gun. When before is set, the trigger is held for one frame first. The
// cases show three rules: a press and a release in one frame end released, so the last key wins;
// fire2 leaves this trigger alone; and a release is ignored while the game speed is 0 or control
// is off.
TEST_F(BoltGunsTest, TriggerFollowsTheFrameKeys) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> keys;
    float speed;
    uint8_t control;
    bool before, after;
  } cases[] = {
      {"press", {{"fire", "1"}}, 1.0f, 1, false, true},
      {"press and release in one frame", {{"fire", "1"}, {"fire", "0"}}, 1.0f, 1, false, false},
      {"fire2 alone", {{"fire2", "1"}}, 1.0f, 1, false, false},
      {"release while paused", {{"fire", "0"}}, 0.0f, 1, true, true},
      {"release without control", {{"fire", "0"}}, 1.0f, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto gun = MakeGun(g_LaserKind);
    if (c.before) {
      Press();
      Step(*gun);
    }
    g_GameSpeed = c.speed;
    g_ControlEnabled = c.control;
    for (const auto& key : c.keys) Post("keyboard", key.first, key.second);
    Step(*gun);
    EXPECT_EQ(gun->Trigger(), c.after);
    g_GameSpeed = 1.0f;
    g_ControlEnabled = 1;
  }
}

TEST_F(BoltGunsTest, APressFiresInTheNextFrameAlongTheMuzzle) {
  auto gun = MakeGun(g_LaserKind);
  // The press is read in this one-second frame, yet no bolt leaves until the frame after it.
  Press();
  Step(*gun, 1.0f);
  EXPECT_EQ(gun->FlyingBolts(), 0);
  Step(*gun);
  ASSERT_EQ(gun->FlyingBolts(), 1);
  // Index 0 is the laser's shot counter. The later tests read index 1 as its hit counter.
  EXPECT_EQ(g_LevelStats[0], 1);
  // The ship faces -x: the bolt leaves straight ahead, not toward a point
  // below the ship.
  const D3DXVECTOR3 d = gun->BoltDirection(0);
  EXPECT_NEAR(d.x, -1.0f, 1e-3f);
  EXPECT_NEAR(d.z, 0.0f, 1e-3f);
  // While the bolt leaves, the mount shows its flash and holds a light slot. A slot of -1 means
  // none.
  EXPECT_TRUE(gun->Mount().FlashVisible());
  EXPECT_NE(gun->Mount().LightSlot(), -1);
  // The next frame enters the flying bolt into the shot list.
  Release();
  // In the shot list, tag "0" is the bolt's index in the pool, and reply channel 0 matches the
  // fighter_hit0 mailbox the tests use for replies. The light slot is given back one frame after
  // the shot.
  Step(*gun);
  ASSERT_EQ(m_Shots.size(), 1u);
  EXPECT_EQ(m_Shots[0].kind, "laser");
  EXPECT_EQ(m_Shots[0].tag, "0");
  EXPECT_EQ(m_Shots[0].replyChannel, 0);
  EXPECT_FLOAT_EQ(m_Shots[0].damage, 2.0f);
  EXPECT_EQ(gun->Mount().LightSlot(), -1);
}

// Both kinds through one table: the period is strict, energy 0 triples it.
TEST_F(BoltGunsTest, PeriodIsStrictAndTriplesAtZeroEnergy) {
  struct Case {
    const HBoltKind* kind;
    float energy;
    float frame;
    int frames;
    int shots;
  } cases[] = {
      {&g_LaserKind, 1.0f, 0.1f, 10, 5},   // every second frame of exactly the period
      {&g_LaserKind, 0.0f, 0.1f, 12, 3},   // 0.3 s: every fourth frame
      {&g_PlasmaKind, 1.0f, 0.15f, 10, 5},
      {&g_PlasmaKind, 0.0f, 0.15f, 12, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind->shotKind);
    // The counters persist across cases, so each case starts them from zero.
    for (int32_t& counter : g_LevelStats) counter = 0;
    auto gun = MakeGun(*c.kind);
    Press();
    // The press frame runs at full energy. Energy is lowered only for the counted frames.
    Step(*gun, c.frame);
    g_ShipEnergy = c.energy;
    for (int i = 0; i < c.frames; ++i) Step(*gun, c.frame);
    EXPECT_EQ(g_LevelStats[c.kind->shotsCounter], c.shots);
    g_ShipEnergy = 1.0f;
  }
}

// Frames of 0.16 s are longer than both periods (0.1 s for the laser, 0.15 s for the plasma), so
// each gun fires one bolt per frame.
TEST_F(BoltGunsTest, ReplyRetiresTheBoltOfBothKindsWithThatId) {
  auto laser = MakeGun(g_LaserKind);
  auto plasma = MakeGun(g_PlasmaKind, "p_l");
  Press();
  Frame([&] {
    laser->Update(1.0f);
    plasma->Update(1.0f);
  });
  // Six frames of 0.16 s: bolts 0 to 5 of both guns fly.
  for (int i = 0; i < 6; ++i)
    Frame([&] {
      laser->Update(0.16f);
      plasma->Update(0.16f);
    });
  ASSERT_TRUE(laser->Bolt(5)->IsVisible());
  ASSERT_TRUE(plasma->Bolt(5)->IsVisible());
  Release();
  Frame([&] {
    // The zero-length frame releases the trigger without moving the bolts, so none of them retires
    // by range before the reply arrives.
    laser->Update(0.0f);
    plasma->Update(0.0f);
  });
  Post("fighter_hit0", "5", "1,2,3");
  Frame([&] {
    laser->Update(0.0f);
    plasma->Update(0.0f);
  });
  EXPECT_FALSE(laser->Bolt(5)->IsVisible());
  EXPECT_FALSE(plasma->Bolt(5)->IsVisible());
  EXPECT_TRUE(laser->Bolt(4)->IsVisible());
  // Counter 1 is the laser's hits and counter 5 is the plasma's hits: exactly one hit is counted
  // per kind.
  EXPECT_EQ(g_LevelStats[1], 1);
  EXPECT_EQ(g_LevelStats[5], 1);
}

TEST_F(BoltGunsTest, OutOfRangeAndHitInOneFrameCountsOneHit) {
  auto gun = MakeGun(g_LaserKind);
  Press();
  Step(*gun, 1.0f);
  Release();
  Step(*gun);
  ASSERT_EQ(gun->FlyingBolts(), 1);
  // The bolt leaves range and receives its hit reply in the same frame, and the gun must count
  // that as one hit, not two.
  Step(*gun, 1.2f);  // 240 units out
  Post("fighter_hit0", "0", "0,0,0");
  Step(*gun);
  EXPECT_EQ(gun->FlyingBolts(), 0);
  EXPECT_EQ(g_LevelStats[1], 1);
}

TEST_F(BoltGunsTest, AllBoltsFlyingFiresNothing) {
  auto gun = MakeGun(g_LaserKind);
  // One press frame plus 40 shot frames of 0.001 s asks for more bolts than the pool holds. The
  // shot counter stops at HBOLT_POOL, which shows that a shot with no free bolt is not counted.
  gun->SetRateFactor(1000.0f);  // a bolt every frame, none far enough to retire
  Press();
  Step(*gun, 0.001f);
  for (int i = 0; i < 40; ++i) Step(*gun, 0.001f);
  EXPECT_EQ(gun->FlyingBolts(), HBOLT_POOL);
  EXPECT_EQ(g_LevelStats[0], HBOLT_POOL);
}

TEST_F(BoltGunsTest, WithoutAFreeLightTheGunFiresDark) {
  // Point lights 1 to 7 are taken before the gun is made. The gun still fires, but it holds no
  // light.
  for (DWORD i = 1; i <= 7; ++i) {
    const D3DXVECTOR3 p(0.0f, 0.0f, 0.0f);
    const D3DXCOLOR c(1.0f, 1.0f, 1.0f, 1.0f);
    ASSERT_EQ(g_Graphics->SetPointLight(i, &p, &c, 1.0f, 1.0f), S_OK);
  }
  auto gun = MakeGun(g_LaserKind);
  Press();
  Step(*gun, 1.0f);
  Step(*gun);
  EXPECT_EQ(gun->FlyingBolts(), 1);
  EXPECT_EQ(gun->Mount().LightSlot(), -1);
}

TEST_F(BoltGunsTest, ABoltShootsDownAnEnemyRocketOnce) {
  auto gun = MakeGun(g_LaserKind);
  Press();
  Step(*gun, 1.0f);
  Release();
  Step(*gun);
  const D3DXVECTOR3 at = gun->Bolt(0)->GetPosition();
  // The enemy rocket lies 0.9 from bolt 0, and id 7 comes back as the cease_fire2 command. The
  // bolt reports its own hit on fighter_hit0 under tag "0".
  PostEnemyRocket(at + D3DXVECTOR3(0.0f, 0.9f, 0.0f), 7);
  Step(*gun, 0.0f);
  EXPECT_EQ(Arguments("cease_fire2", "7").size(), 1u);
  EXPECT_EQ(Count("fighter_hit0", "0"), 1);
  EXPECT_EQ(Arguments("game_interface", "score"), std::vector<std::string>{"5"});
  // Its own reply retires it in the next frame, counted as a hit.
  Step(*gun, 0.0f);
  EXPECT_EQ(gun->FlyingBolts(), 0);
  EXPECT_EQ(g_LevelStats[1], 1);
}

TEST_F(BoltGunsTest, MalformedMailIsPassedOverWithOneLogLine) {
  auto gun = MakeGun(g_LaserKind);
  Press();
  Step(*gun, 1.0f);
  Release();
  Step(*gun);
  const D3DXVECTOR3 at = gun->Bolt(0)->GetPosition();
  // The fields are placed at the bolt itself, so only the parsing can keep this mail from hitting
  // it.
  char near[96];
  std::snprintf(near, sizeof(near), "%f,%f,%f", at.x, at.y, at.z);
  for (int i = 0; i < 3; ++i) {
    Post("enemy_lasers", std::string(near) + ",1,2", "1");              // too few fields
    Post("enemy_lasers", std::string(near) + ",0,0,0,1,x,2", "1");      // an id that is no number
    Post("fighter_hit0", "zero", "0,0,0");                              // not a shot id
    Step(*gun, 0.0f);
  }
  EXPECT_EQ(gun->FlyingBolts(), 1);
  EXPECT_EQ(Count("cease_fire2", "7"), 0);
  int lines = 0;
  // The whole log is searched: three frames of three bad messages each still produce one
  // "malformed" line.
  for (const std::string& line : m_Log.Lines()) lines += line.find("malformed") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST_F(BoltGunsTest, MissingBoltsOrMountLeaveTheGunSilent) {
  // Init fails with a negative result both when the bolt file is missing and when the mount pl_x
  // is absent, and in the second case it names the mount in the log. Update still returns S_OK
  // afterwards, and nothing is fired.
  std::remove("Halvo/objects/laz.adf");
  auto noBolts = std::make_unique<CHLaserGuns>(m_Ship.get(), "pl_l", true, D3DXVECTOR3(0, 0, 0), 0, 0.35f);
  EXPECT_LT(noBolts->Init(), 0);
  auto noMount = std::make_unique<CHLaserGuns>(m_Ship.get(), "pl_x", true, D3DXVECTOR3(0, 0, 0), 0, 0.35f);
  EXPECT_LT(noMount->Init(), 0);
  EXPECT_TRUE(m_Log.Contains("pl_x"));
  for (CHLaserGuns* gun : {noBolts.get(), noMount.get()}) {
    gun->SetActive(true);
    Press();
    Step(*gun, 1.0f);
    Step(*gun);
    EXPECT_EQ(gun->FlyingBolts(), 0);
  }
}

}  // namespace
}  // namespace weapontest
