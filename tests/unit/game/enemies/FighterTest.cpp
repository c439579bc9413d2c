// The fighter: its ship file and models, flight and firing gates, contacts,
// dying and the explosion request, and the hit tests of the player's shots.
#include <gtest/gtest.h>

#include <cmath>

#include "Halvo/core/HUtil.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/scene/HTail.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "game/enemies/HEnemyLasers.h"
#include "unit/game/enemies/FighterTestSupport.h"

namespace {

using enemytest::Numbers;

class FighterTest : public enemytest::FighterFixture {};

TEST_F(FighterTest, EveryShippedTypeLoadsFromItsOwnFiles) {
  // Types count from 0 while file numbers count from 1, so type 9 reads fighter10.txt.
  EXPECT_EQ(CHFighter::InfoFileName(0), "Halvo\\Info\\fighter1.txt");
  EXPECT_EQ(CHFighter::InfoFileName(9), "Halvo\\Info\\fighter10.txt");
  // All twelve shipped types, 0 to 11, are checked.
  for (int type = 0; type < 12; ++type) {
    SCOPED_TRACE(type);
    CHFighter fighter(type);
    ASSERT_EQ(fighter.Load(), S_OK);
    EXPECT_EQ(fighter.ModelName(), "fighter" + std::to_string(type + 1));
    EXPECT_EQ(fighter.Kind(), HENEMY_FIGHTER);
    ASSERT_NE(fighter.m_Hull, nullptr);
    EXPECT_FALSE(fighter.m_Hull->m_Volumes.empty());
    EXPECT_GT(fighter.m_MaxLife, 0.0f);
    EXPECT_EQ(fighter.m_Speed, fighter.m_InfoSpeed);
    // The shield fade exists exactly when the type has a maximum shield above zero.
    EXPECT_EQ(fighter.m_ShieldFade != nullptr, fighter.m_MaxShield > 0.0f);
    ASSERT_FALSE(fighter.m_Mounts.empty());
    for (const CHWeaponMount& mount : fighter.m_Mounts) {
      EXPECT_NE(mount.kind, HMOUNT_NONE);
      for (const auto& battery : mount.batteries) {
        ASSERT_NE(battery, nullptr);
        EXPECT_TRUE(battery->IsLoaded());
      }
    }
    ASSERT_FALSE(fighter.m_Engines.empty());
    for (size_t i = 0; i < fighter.m_Engines.size(); ++i) {
      // The flame of engine i is the model part named "burn" followed by i.
      EXPECT_EQ(fighter.m_Engines[i].flame, fighter.GetPart("burn" + std::to_string(i)));
      EXPECT_NE(fighter.m_Engines[i].flame, nullptr);
      ASSERT_NE(fighter.m_Engines[i].trail, nullptr);
      EXPECT_EQ(fighter.m_Engines[i].trail->m_EffectName, "transparent_nocull.fx");
    }
  }
}

TEST_F(FighterTest, ShipFileScalesMountsButNotEnginesAndNoviceShieldsNeverRegenerate) {
  // The written file replaces the archive's fighter1 data for type 0. Scale 2 doubles the mount at
  // (1,0,0.5) to (2,0,1) and the trail width from 0.25 to 0.5, but the engine position (1,0,0)
  // stays as written.
  testutil::WriteFile("Halvo/info/fighter1.txt",
                      "scale: 2\nlife: 10\nshield: 4\nregen: 0.5\nspeed: 12\nmounts: 1\n"
                      "weapon: lasers\nbattery: 2\ninterval: 0.75\nposition: 1 0 0.5\n"
                      "engines: 2\nposition: 1 0 0\nflame:\ntrail: trail_blue.tga\nwidth: 0.25\npoints: 8\n"
                      "interval: 0.05\nflame_scale: 1 0.5 0.5\n"
                      "position: 1.5 0 0\nflame: flame_blue.adf\ntrail: trail_blue.tga\nwidth: 0.25\npoints: 8\n"
                      "interval: 0.05\nflame_scale: 1 0.5 0.5\n");
  for (int difficulty : {1, 2}) {
    SCOPED_TRACE(difficulty);
    g_Difficulty = difficulty;
    CHFighter fighter(0);
    ASSERT_EQ(fighter.Load(), S_OK);
    // On difficulty 1 the shield regeneration is forced to 0; on 2 it keeps the file's 0.5.
    EXPECT_EQ(fighter.m_ShieldRegen, difficulty == 1 ? 0.0f : 0.5f);
    EXPECT_EQ(fighter.m_Speed, 12.0f);
    ASSERT_EQ(fighter.m_Mounts.size(), 1u);
    EXPECT_EQ(fighter.m_Mounts[0].position, D3DXVECTOR3(2.0f, 0.0f, 1.0f));
    EXPECT_EQ(fighter.m_Mounts[0].fireInterval, 0.75f);
    EXPECT_EQ(fighter.m_Mounts[0].batteries[0]->Type(), 2);
    ASSERT_EQ(fighter.m_Engines.size(), 2u);
    EXPECT_EQ(fighter.m_Engines[0].position, D3DXVECTOR3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(fighter.m_Engines[0].flame, nullptr) << "no flame line, no flame";
    EXPECT_EQ(fighter.m_Engines[1].flame, fighter.GetPart("burn1")) << "named by its own index";
    EXPECT_FLOAT_EQ(fighter.m_Engines[1].trailWidth, 0.5f);
    EXPECT_EQ(fighter.m_Scale, D3DXVECTOR3(2.0f, 2.0f, 2.0f));
  }
}

TEST_F(FighterTest, BadShipFilesFallBackToDefaultsWithALogLine) {
  const struct {
    const char* name;
    const char* text;  // null: no file
    float maxLife;
    size_t mounts, engines;
  } cases[] = {
      {"missing", nullptr, 1.0f, 0, 0},
      {"short", "scale: 1\nlife: 7\n", 7.0f, 0, 0},
      {"not numbers", "scale: big\nlife: lots\nshield: x\nregen: y\nspeed: z\nmounts: many\nengines: none\n", 1.0f, 0,
       0},
      {"unknown weapon",
       "scale: 1\nlife: 3\nshield: 0\nregen: 0\nspeed: 10\nmounts: 1\nweapon: Lasers\nbattery: 0\ninterval: 1\n"
       "position: 0 0 0\nengines: 0\n",
       3.0f, 1, 0},
      {"cut in a mount",
       "scale: 1\nlife: 3\nshield: 0\nregen: 0\nspeed: 10\nmounts: 2\nweapon: lasers\nbattery: 0\ninterval: 1\n"
       "position: 0 0 0\nweapon: lasers\n",
       3.0f, 1, 0},
      {"too many mounts",
       "scale: 1\nlife: 3\nshield: 0\nregen: 0\nspeed: 10\nmounts: 9\n"
       "weapon: x\nbattery: 0\ninterval: 1\nposition: 0 0 0\nweapon: x\nbattery: 0\ninterval: 1\nposition: 0 0 0\n"
       "weapon: x\nbattery: 0\ninterval: 1\nposition: 0 0 0\nweapon: x\nbattery: 0\ninterval: 1\nposition: 0 0 0\n"
       "weapon: x\nbattery: 0\ninterval: 1\nposition: 0 0 0\nweapon: x\nbattery: 0\ninterval: 1\nposition: 0 0 0\n"
       "weapon: x\nbattery: 0\ninterval: 1\nposition: 0 0 0\nweapon: x\nbattery: 0\ninterval: 1\nposition: 0 0 0\n"
       "weapon: x\nbattery: 0\ninterval: 1\nposition: 0 0 0\nengines: 0\n",
       3.0f, 8, 0},
  };
  // Worked: the short file keeps its life of 7; the unrecognised values fall back to a life of 1;
  // a mount with an unknown weapon name still counts; a second mount cut off keeps only the first
  // of two; and nine declared mounts keep eight.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file from the previous case is removed first, so the missing case really finds none.
    std::filesystem::remove("Halvo/info/fighter12.txt");
    if (c.text) {
      testutil::WriteFile("Halvo/info/fighter12.txt", c.text);
    } else {
      // The archive's file would be found: take a type that has none.
    }
    const size_t logBefore = m_Log.Lines().size();
    // Type 11 reads fighter12.txt; type 40 is used for the missing case.
    CHFighter fighter(c.text ? 11 : 40);
    fighter.Load();  // type 40 has no model either: the load fails, the fields stay sound
    EXPECT_FLOAT_EQ(fighter.m_MaxLife, c.maxLife);
    EXPECT_EQ(fighter.m_Mounts.size(), c.mounts);
    EXPECT_EQ(fighter.m_Engines.size(), c.engines);
    // Each fallback writes at least one log line.
    EXPECT_GT(m_Log.Lines().size(), logBefore);
    // A fighter from any of these files flies and never fires a mount without batteries.
    fighter.SetVisible(true);
    fighter.m_Life = 1.0f;
    fighter.SetPosition(D3DXVECTOR3(50.0f, 0.0f, -3.0f));
    // A large timer puts every mount past its interval, so a mount without batteries would be
    // asked to fire in this update.
    for (CHWeaponMount& mount : fighter.m_Mounts) mount.fireTimer = 100.0f;
    EXPECT_EQ(fighter.Update(0.1f), S_OK);
    EndFrame();
  }
}

TEST_F(FighterTest, SteeringPullsAtTheShipFarAwayFollowsThePathBetweenAndClimbsClose) {
  HSetRandomSource([] { return 0; });
  const struct {
    float distance;
    const char* expect;  // "ship", "path" or "climb"
  } cases[] = {{100.0f, "ship"}, {45.0f, "path"}, {25.0f, "climb"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    // Heading straight at the ship (-x), with a path that runs along +y.
    const D3DXVECTOR3 at(c.distance, 0.0f, -3.0f);
    auto path = StraightPath(at, D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    auto fighter = Launch(0, at);
    fighter->m_Path = path.get();
    fighter->m_Armed = 0;
    ASSERT_EQ(fighter->Update(0.1f), S_OK);
    const D3DXVECTOR3 d = fighter->m_FlightDir;
    if (std::string(c.expect) == "ship") {
      // The angle between the flight direction and -x, the direction of the ship, must stay under
      // 0.05 rad.
      EXPECT_LT(ClampedAcos(-d.x), 0.05f) << "keeps pointing at the ship";
    } else if (std::string(c.expect) == "path") {
      EXPECT_GT(d.y, 0.1f) << "turns toward the path";
      EXPECT_NEAR(d.z, 0.0f, 1e-4f);
    } else {
      EXPECT_GT(d.z, 0.1f) << "pulls up along its up vector";
    }
    fighter.reset();
    EndFrame();
  }
}

TEST_F(FighterTest, PastTheEndOfItsPathAFighterFliesStraightOn) {
  HSetRandomSource([] { return 0; });
  const D3DXVECTOR3 at(150.0f, 0.0f, -3.0f);
  // A path distance of 500 lies beyond the path's end.
  auto path = StraightPath(at, D3DXVECTOR3(-1.0f, 0.0f, 0.0f), 10.0f);
  auto fighter = Launch(0, at);
  fighter->m_FlightDir = D3DXVECTOR3(0.0f, 1.0f, 0.0f);  // across: no pull toward the ship
  fighter->m_Path = path.get();
  fighter->m_PathDistance = 500.0f;
  fighter->m_Armed = 0;
  const D3DXVECTOR3 before = fighter->m_FlightDir;
  ASSERT_EQ(fighter->Update(0.1f), S_OK);
  // A dot product of 1 with the old unit direction means the direction did not change at all.
  EXPECT_NEAR(D3DXVec3Dot(&fighter->m_FlightDir, &before), 1.0f, 1e-5f);
  EXPECT_TRUE(std::isfinite(fighter->GetPosition().x));
}

TEST_F(FighterTest, MountsFireOnlyWhenArmedFacingTheShipAndInRange) {
  const struct {
    const char* name;
    D3DXVECTOR3 at;
    float turn;  // radians off the ship
    uint8_t armed;
    bool fires;
  } cases[] = {
      {"in the cone and range", {100.0f, 0.0f, -3.0f}, 0.0f, 1, true},
      {"just inside the cone", {100.0f, 0.0f, -3.0f}, 0.14f, 1, true},
      {"outside the cone", {100.0f, 0.0f, -3.0f}, 0.16f, 1, false},
      {"out of range", {203.0f, 0.0f, -3.0f}, 0.0f, 1, false},
      {"disarmed", {100.0f, 0.0f, -3.0f}, 0.0f, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fighter = Launch(0, c.at, 0.0f);
    fighter->m_Armed = c.armed;
    fighter->m_FlightDir = D3DXVECTOR3(-std::cos(c.turn), std::sin(c.turn), 0.0f);
    CHWeaponMount& mount = fighter->m_Mounts[0];
    // The timer starts at its interval, so the mount is due to fire in this frame.
    mount.fireTimer = mount.fireInterval;
    ASSERT_EQ(fighter->Update(1.0f / 64.0f), S_OK);
    EXPECT_EQ(mount.batteries[0]->m_InFlight, c.fires);
    // A mount that fires resets its timer and then adds the step, leaving 1/64; one that does not
    // fire keeps counting, interval + 1/64. 1/64 is exact in binary, so the float compare holds.
    EXPECT_FLOAT_EQ(mount.fireTimer, c.fires ? 1.0f / 64.0f : mount.fireInterval + 1.0f / 64.0f);
    fighter.reset();
    EndFrame();
  }
}

TEST_F(FighterTest, AHitJoltsExactlyOneThenDecaysAndRollsTheHull) {
  auto path = StraightPath(D3DXVECTOR3(100.0f, 0.0f, -3.0f), D3DXVECTOR3(-1.0f, 0.0f, 0.0f));
  auto fighter = Launch(0, D3DXVECTOR3(100.0f, 0.0f, -3.0f));
  fighter->m_Path = path.get();
  fighter->m_Armed = 0;
  fighter->m_MaxLife = fighter->m_Life = 100.0f;
  Shoot(fighter->GetPosition(), "laser", 1.0f, 0, "7");
  ASSERT_EQ(fighter->Update(0.0f), S_OK);
  // A hit sets the jolt to exactly 1.
  EXPECT_EQ(fighter->m_HitJolt, 1.0f);
  EndFrame();
  // A second hit while it still shakes keeps the jolt running down.
  ASSERT_EQ(fighter->Update(0.25f), S_OK);
  // The jolt runs down by one per second: 1 - 0.25 = 0.75.
  EXPECT_FLOAT_EQ(fighter->m_HitJolt, 0.75f);
  EXPECT_GT(std::fabs(fighter->m_Up.y), 1e-3f) << "the hull rolls";
  Shoot(fighter->GetPosition(), "laser", 1.0f, 0, "8");
  ASSERT_EQ(fighter->Update(0.25f), S_OK);
  // The second hit does not reset the jolt to 1; it keeps running down to 0.5.
  EXPECT_FLOAT_EQ(fighter->m_HitJolt, 0.5f);
}

TEST_F(FighterTest, LeavingFighterWarpsOutAtFourHundredAndIsNotCountedAsDestroyed) {
  // Launched at 350 with a speed of 100. Its speed grows by 1 every 0.1 s frame, which gives 105
  // after the five frames it needs to pass 400.
  auto fighter = Launch(0, D3DXVECTOR3(350.0f, 0.0f, 0.0f), 100.0f);
  fighter->m_FlightDir = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
  fighter->m_Leave = 1;
  int frames = 0;
  for (; frames < 20 && fighter->IsVisible(); ++frames) {
    ASSERT_EQ(fighter->Update(0.1f), S_OK);
    if (!fighter->IsVisible()) {
      EXPECT_GE(D3DXVec3Length(&fighter->GetPosition()), 400.0f);
      const auto warp = Mail("set_vfx", "fighter");
      ASSERT_EQ(warp.size(), 1u);
      // The warp effect lives three frames.
      EXPECT_EQ(warp[0].frames, 3);
    }
    EndFrame();
  }
  EXPECT_EQ(frames, 5) << "350 + 10.1 + 10.2 + 10.3 + 10.4 + 10.5 passes 400 on the fifth frame";
  EXPECT_FLOAT_EQ(fighter->m_Speed, 105.0f);
  EXPECT_TRUE(fighter->m_Done);
  // More updates after it is done must not count it either.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(fighter->Update(0.1f), S_OK);
    EndFrame();
  }
  EXPECT_EQ(g_LevelStats[14], 0) << "a fighter that flew away was not destroyed";

  // One rammed to death by the ship on its way out counts once, when its fall ends.
  auto rammed = Launch(0, D3DXVECTOR3(350.0f, 0.0f, 0.0f), 100.0f);
  rammed->m_FlightDir = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
  rammed->m_Leave = 1;
  rammed->m_Armed = 0;
  rammed->m_Shield = 0.0f;
  // Each contact takes a tenth of the life, and no update runs between the calls, so repeated
  // contacts bring the leaving fighter to zero.
  for (int i = 0; i < 20 && rammed->m_Life > 0.0f; ++i)
    rammed->Destroy(rammed->GetPosition(), D3DXVECTOR3(1.0f, 0.0f, 0.0f), 0.1f);
  ASSERT_LE(rammed->m_Life, 0.0f);
  // Updates run until the fall ends and the fighter hides; the kill is counted then, and only
  // once.
  for (int frames = 0; frames < 200 && rammed->IsVisible(); ++frames) {
    ASSERT_EQ(rammed->Update(0.1f), S_OK);
    EndFrame();
  }
  EXPECT_FALSE(rammed->IsVisible());
  EXPECT_EQ(g_LevelStats[14], 1);
}

TEST_F(FighterTest, ContactsTakeATenthOfShieldOrLifeAtMostEveryHalfSecond) {
  auto fighter = Launch(0, D3DXVECTOR3(100.0f, 0.0f, -3.0f));
  fighter->m_MaxLife = fighter->m_Life = 10.0f;
  fighter->m_MaxShield = 4.0f;
  fighter->m_Shield = 0.2f;
  const D3DXVECTOR3 push(0.0f, 1.0f, 0.0f);
  fighter->Destroy(fighter->GetPosition(), push, 0.1f);
  // A tenth of the maximum shield of 4 is 0.4, so the shield goes from 0.2 to -0.2 and the life is
  // untouched.
  EXPECT_FLOAT_EQ(fighter->m_Shield, -0.2f) << "the contact that empties the shield spares the life";
  EXPECT_FLOAT_EQ(fighter->m_Life, 10.0f);
  EXPECT_TRUE(fighter->m_Contact);
  // The push is scaled by 20 and the knock timer starts at 2.25.
  EXPECT_EQ(fighter->m_KnockBack, D3DXVECTOR3(0.0f, 20.0f, 0.0f));
  EXPECT_FLOAT_EQ(fighter->m_KnockTimer, 2.25f);
  fighter->Destroy(fighter->GetPosition(), D3DXVECTOR3(1.0f, 0.0f, 0.0f), 0.1f);
  // With no shield left, the contact takes a tenth of the maximum life of 10: 10 to 9.
  EXPECT_FLOAT_EQ(fighter->m_Life, 9.0f);
  EXPECT_FLOAT_EQ(fighter->m_KnockTimer, 2.5f) << "never above 2.5";
  EXPECT_NEAR(D3DXVec3Length(&fighter->m_KnockBack), 20.0f, 1e-4f);
  EXPECT_GT(fighter->m_KnockBack.x, 0.0f);
  // Each contact posts one laser effect.
  EXPECT_EQ(Mail("set_vfx", "laser").size(), 2u);
  // Nine more contacts take the last 9 of life.
  for (int i = 0; i < 9; ++i) fighter->Destroy(fighter->GetPosition(), push, 0.1f);
  EXPECT_LE(fighter->m_Life, 1e-4f) << "the tenth contact on the life kills";
  EXPECT_EQ(Mail("bonus", "new").size(), 1u);
  EXPECT_EQ(Mail("f_exp", "pos").size(), 1u);
  fighter->Destroy(fighter->GetPosition(), push, 0.1f);
  EXPECT_EQ(Mail("bonus", "new").size(), 1u) << "one bonus request per death";
  EXPECT_EQ(fighter->m_FlightDir, push) << "the wreck flies off along the push";
}

TEST_F(FighterTest, OverlappingFightersHurtEachOtherOncePerHalfSecondAndThrownOnesHarder) {
  for (bool thrown : {false, true}) {
    SCOPED_TRACE(thrown);
    // Each run sets index 11 of the weapon state to 4 and clears level stat 7, which counts the
    // thrown hits.
    g_WeaponState[11] = 4;
    g_LevelStats[7] = 0;
    auto path = StraightPath(D3DXVECTOR3(100.0f, 0.0f, -3.0f), D3DXVECTOR3(-1.0f, 0.0f, 0.0f));
    auto a = Launch(0, D3DXVECTOR3(100.0f, 0.0f, -3.0f), 0.0f);
    // Half a unit apart, so the two hulls overlap from the first frame.
    auto b = Launch(0, D3DXVECTOR3(100.5f, 0.0f, -3.0f), 0.0f);
    for (CHFighter* f : {a.get(), b.get()}) {
      f->m_Path = path.get();
      f->m_Armed = 0;
      f->m_MaxLife = f->m_Life = 10.0f;
    }
    a->m_LightningMark = thrown ? 1 : 0;
    // An overlap costs each fighter 1 of life, or 8 when one of them carries the lightning mark;
    // the contact clears the mark.
    const float each = thrown ? 8.0f : 1.0f;
    float time = 0.0f;
    auto frame = [&](float dt) {
      time += dt;
      ASSERT_EQ(a->Update(dt), S_OK);
      ASSERT_EQ(b->Update(dt), S_OK);
      // Both fighters are put back after every frame, so they stay overlapped whatever the updates
      // did.
      a->SetPosition(D3DXVECTOR3(100.0f, 0.0f, -3.0f));
      b->SetPosition(D3DXVECTOR3(100.5f, 0.0f, -3.0f));
      EndFrame();
    };
    frame(0.1f);
    EXPECT_FLOAT_EQ(a->m_Life, 10.0f - each);
    EXPECT_FLOAT_EQ(b->m_Life, 10.0f - each);
    EXPECT_EQ(g_LevelStats[7], thrown ? 1 : 0);
    EXPECT_FALSE(a->m_LightningMark);
    if (thrown) continue;
    // The frames end at 0.2 to 0.5 s, still within half a second of the first contact at 0.1 s, so
    // no second hit lands; by 0.8 s both have taken a second hit.
    for (int i = 0; i < 4; ++i) frame(0.1f);
    EXPECT_FLOAT_EQ(a->m_Life, 9.0f) << "no second contact within half a second";
    for (int i = 0; i < 3; ++i) frame(0.1f);
    EXPECT_FLOAT_EQ(a->m_Life, 8.0f);
    EXPECT_FLOAT_EQ(b->m_Life, 8.0f);
  }
}

TEST_F(FighterTest, DyingFighterAsksForTheExplosionOfItsType) {
  const struct {
    int type;
    int kind;
    bool direction;
  } cases[] = {{0, 2, true},  {3, 2, true}, {4, 3, true},   {7, 3, true},
               {8, 3, false}, {9, 6, true}, {10, 3, false}, {11, 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    g_LevelStats[14] = 0;
    auto fighter = Launch(c.type, D3DXVECTOR3(100.0f, 0.0f, -3.0f));
    fighter->m_Armed = 0;
    fighter->m_Life = 0.0f;
    fighter->m_Destroyed = 1;
    // Sixteen steps of 0.0625 s make exactly 1 s, and eight make exactly 0.5 s, so the frame count
    // of 10 does not depend on rounding.
    fighter->m_DyingDuration = 0.5f;
    fighter->m_SpinMode = 1;
    int frames = 0, blasts = 0;
    std::vector<CHCommand> request;
    for (; frames < 100 && fighter->IsVisible(); ++frames) {
      ASSERT_EQ(fighter->Update(0.0625f), S_OK);
      blasts += static_cast<int>(Mail("f_exp", "pos").size());
      // The request is overwritten every frame, so what is checked after the loop comes from the
      // frame in which the fighter hid.
      request = Mail("f_exp", "object");
      EndFrame();
    }
    EXPECT_EQ(frames, 10) << "explodes in the first step that finds more than half a second";
    EXPECT_GE(blasts, 2) << "small blasts in the last 0.4 s";
    EXPECT_EQ(g_LevelStats[14], 1);
    ASSERT_TRUE(fighter->m_Done);
    ASSERT_EQ(request.size(), 1u);
    EXPECT_EQ(request[0].frames, 0);
    const std::vector<float> f = Numbers(request[0].argument);
    ASSERT_EQ(f.size(), 7u);
    EXPECT_EQ(static_cast<int>(f[0]), c.kind);
    EXPECT_EQ(static_cast<int>(f[1]), fighter->Handle()) << "the enemy is named by its handle";
    EXPECT_EQ(g_EnemyRegistry.Find(static_cast<int32_t>(f[1])), fighter.get());
    // The direction fields hold twice the flight direction.
    const D3DXVECTOR3 d = fighter->m_FlightDir * 2.0f;
    if (c.direction) {
      EXPECT_NEAR(f[2], d.x, 1e-4f);
      EXPECT_NEAR(f[3], d.y, 1e-4f);
      EXPECT_NEAR(f[4], d.z, 1e-4f);
    } else {
      EXPECT_EQ(f[2], 0.0f);
      EXPECT_EQ(f[3], 0.0f);
      EXPECT_EQ(f[4], 0.0f);
    }
  }
}

}  // namespace
