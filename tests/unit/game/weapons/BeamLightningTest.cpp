// The beam laser and the lightning projector.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "Halvo/files/HFile.h"
#include "Halvo/scene/HAutoSprite.h"
#include "Halvo/scene/HBezierPath.h"
#include "game/enemies/HFighter.h"
#include "game/weapons/HBeamGuns.h"
#include "game/weapons/HLightningGuns.h"
#include "WeaponFixture.h"

namespace weapontest {
namespace {

class BeamLightningTest : public WeaponFixture {
 protected:
  std::unique_ptr<CHBeamGuns> MakeBeam() {
    auto gun = std::make_unique<CHBeamGuns>(m_Ship.get(), "bl_l", true, ShipMuzzle("bl_l"), 0, 0.5f);
    EXPECT_EQ(gun->Init(), S_OK);
    gun->SetActive(true);
    m_Commands.Update();
    return gun;
  }
  std::unique_ptr<CHLightningGuns> MakeLightning() {
    auto gun = std::make_unique<CHLightningGuns>(m_Ship.get(), "l_l", false, ShipMuzzle("l_l"), 0, 0.5f);
    EXPECT_EQ(gun->Init(), S_OK);
    gun->SetActive(true);
    m_Commands.Update();
    return gun;
  }
  void Step(CHWeapon& gun, float dt = kFrame) {
    Frame([&] { EXPECT_EQ(gun.Update(dt), S_OK); });
  }
  static float Length(const CHAutoSprite* s) {
    const D3DXVECTOR3 d = s->m_End - s->m_Start;
    return D3DXVec3Length(&d);
  }
};

TEST_F(BeamLightningTest, BeamWidthOpensHoldsAndCloses) {
  const struct {
    float age, width;
  } cases[] = {{0.0125f, 1.0f}, {0.1f, 2.0f}, {0.175f, 1.0f}};
  for (const auto& c : cases) EXPECT_NEAR(CHBeamGuns::WidthAt(c.age), c.width, 1e-5f) << c.age;
}

TEST_F(BeamLightningTest, BeamsStartAtThePeriodOrWhenTheRunningOneEnds) {
  struct Case {
    float rate, energy;
    int frames;  // of 0.05 s, trigger held
    int beams;
  } cases[] = {
      {1.0f, 1.0f, 24, 4},  // a beam every 0.3 s
      {1.0f, 0.0f, 36, 2},  // every 0.9 s at zero energy
      {2.0f, 1.0f, 24, 6},  // period 0.15: the next beam starts as soon as the last ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    for (int32_t& counter : g_LevelStats) counter = 0;
    auto gun = MakeBeam();
    gun->SetRateFactor(c.rate);
    Press();
    Step(*gun, 1.0f);
    g_ShipEnergy = c.energy;
    for (int i = 0; i < c.frames; ++i) Step(*gun, 0.05f);
    EXPECT_EQ(g_LevelStats[2], c.beams);
    g_ShipEnergy = 1.0f;
  }
}

TEST_F(BeamLightningTest, AHitReplyEndsTheBeamAtTheHitPoint) {
  auto gun = MakeBeam();
  Press();
  Step(*gun, 1.0f);
  Step(*gun);  // the beam starts
  ASSERT_TRUE(gun->BeamRunning());
  Step(*gun);
  ASSERT_EQ(m_Shots.size(), 1u);
  EXPECT_EQ(m_Shots[0].kind, "laser");
  EXPECT_EQ(m_Shots[0].replyChannel, 2);
  EXPECT_FLOAT_EQ(m_Shots[0].reach, 200.0f);
  EXPECT_NEAR(m_Shots[0].damage, kFrame * 80.0f, 1e-5f);
  // Along the line of fire: straight ahead of the ship.
  EXPECT_NEAR(m_Shots[0].direction.x, -1.0f, 1e-3f);
  Post("fighter_hit2", "50", "-20,0,0");  // another gun's
  Post("fighter_hit2", "0", "-40,1.568,-5.888");
  Post("fighter_hit2", "0", "-90,0,0");  // only the first counts
  Step(*gun);
  EXPECT_EQ(g_LevelStats[3], 1);
  const D3DXVECTOR3 end = gun->BeamSprite()->m_End;
  EXPECT_NEAR(end.x, -40.0f, 1e-4f);
  const D3DXVECTOR3 span = end - (m_Shots[0].head + m_Shots[0].direction);
  EXPECT_NEAR(m_Shots[0].reach, D3DXVec3Length(&span), 1e-3f);
}

TEST_F(BeamLightningTest, ABeamCrossingAnEnemyRocketShootsItDown) {
  auto gun = MakeBeam();
  Press();
  Step(*gun, 1.0f);
  Step(*gun);
  const D3DXVECTOR3 muzzle = m_Shots.empty() ? gun->BeamSprite()->m_Start : m_Shots[0].head;
  PostEnemyRocket(muzzle + D3DXVECTOR3(-50.0f, 0.2f, 0.0f), 12);
  Step(*gun);
  EXPECT_EQ(Count("cease_fire2", "12"), 1);
  EXPECT_EQ(Count("fighter_hit2", "0"), 1);
  EXPECT_EQ(Arguments("game_interface", "score"), std::vector<std::string>{"5"});
}

TEST_F(BeamLightningTest, LightningDischargeGrowsHoldsAndRetracts) {
  auto gun = MakeLightning();
  Press();
  Step(*gun, 0.0f);
  Step(*gun, 0.0f);  // the discharge starts
  ASSERT_TRUE(gun->Discharging());
  // 0.5 s of fire at 0.05 s a frame: the beam grows at 1000 units a second
  // and holds at 400.
  float longest = 0.0f;
  for (int i = 0; i < 10; ++i) {
    Step(*gun, 0.05f);
    ASSERT_EQ(m_Shots.size(), 1u);
    EXPECT_EQ(m_Shots[0].kind, "lightning");
    EXPECT_NEAR(m_Shots[0].damage, 0.005f, 1e-6f);
    longest = std::max(longest, m_Shots[0].reach);
  }
  EXPECT_NEAR(longest, 400.0f, 1e-2f);
  EXPECT_NEAR(gun->Charge(), 0.4f, 1e-6f);
  Release();
  Step(*gun, 0.05f);
  // Released (seen at the end of that frame): it ends about 0.4 s later,
  // counted once.
  int frames = 0;
  while (gun->Discharging() && frames < 20) {
    Step(*gun, 0.05f);
    ++frames;
  }
  EXPECT_GE(frames, 8);
  EXPECT_LE(frames, 10);
  EXPECT_EQ(g_LevelStats[6], 1);
}

TEST_F(BeamLightningTest, LightningCatchesPullsAndThrowsAFighter) {
  g_WeaponState[HWS_LIGHTNING_COUNT] = 2;
  auto gun = MakeLightning();
  CHEnemy* fighter = MakeEnemy(D3DXVECTOR3(-60.0f, 5.0f, -4.0f));
  Press();
  Step(*gun, 0.0f);
  Step(*gun, 0.05f);
  // The fighters' hit test names the fighter it caught.
  g_LightningTarget = fighter->Handle();
  g_LightningHoldDistance = 60.0f;
  Step(*gun, 0.05f);
  ASSERT_EQ(m_Shots.size(), 1u);
  // The beam runs to the held fighter.
  const D3DXVECTOR3 toFighter = fighter->GetPosition() - m_Shots[0].head;
  EXPECT_NEAR(m_Shots[0].reach, 2.0f * D3DXVec3Length(&toFighter), 1e-3f);
  EXPECT_EQ(fighter->m_LightningMark, 1);
  EXPECT_FLOAT_EQ(fighter->m_KnockTimer, 2.5f);
  const D3DXVECTOR3 pull = (g_LightningDir * 60.0f - fighter->GetPosition()) * 2.0f;
  EXPECT_NEAR(fighter->m_KnockBack.x, pull.x, 1e-3f);
  EXPECT_EQ(g_LevelStats[6], 1);
  // Released: thrown along the beam, 20 x the gun count, and let go.
  Release();
  Step(*gun, 0.05f);
  Step(*gun, 0.05f);
  EXPECT_EQ(g_LightningTarget, 0);
  EXPECT_NEAR(D3DXVec3Length(&fighter->m_KnockBack), 40.0f, 1e-2f);
  EXPECT_LT(fighter->m_KnockBack.x, 0.0f);
  EXPECT_EQ(g_LevelStats[6], 1);  // marked once
}

TEST_F(BeamLightningTest, ACaughtFighterSwaysAcrossTheBeamAtItsHoldDistance) {
  // A fighter of the shipped data, sitting still in the line of fire.
  struct ArchiveScope {
    ~ArchiveScope() { CHArchive::Reset(); }
  } archive;
  std::filesystem::copy_file(HALVO_BUILD_DIR "/run/Halvo/halvo.dat", "Halvo/halvo.dat");
  ASSERT_EQ(CHArchive::Init(), S_OK);
  // Draws vary as in play: the flash rolls to a new angle every frame.
  HSetRandomSource([state = 12345u]() mutable {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) & 0x7fffu);
  });
  g_WeaponState[HWS_LIGHTNING_COUNT] = 2;
  auto gun = MakeLightning();
  D3DXVECTOR3 muzzle, aim;
  D3DXMATRIX world;
  gun->Mount().Frame(&world, &muzzle, &aim);
  D3DXVec3Normalize(&aim, &aim);
  // A shipped flight path; at speed 0 the fighter moves only when pulled.
  CHFile spline("Halvo\\Splines\\run_0_l.spl", false);
  ASSERT_EQ(spline.Load(), S_OK);
  CHBezierPath path;
  ASSERT_TRUE(path.Load(spline));
  auto fighter = std::make_unique<CHFighter>(9);
  ASSERT_EQ(fighter->Load(), S_OK);
  fighter->SetVisible(false);
  fighter->SetEngineSound(0.0f, 0.0f, 0.0f);
  fighter->Release(&path, 0.0f, 1.0f);
  fighter->SetPosition(muzzle + aim * 60.0f);
  fighter->m_Armed = 0;
  fighter->m_MaxLife = fighter->m_Life = 1000.0f;

  // Each frame the ship's clock runs, the gun fires and the fighter flies
  // and takes the beam's hits.
  auto play = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      g_LevelClock += kFrame;
      Frame([&] {
        EXPECT_EQ(gun->Update(kFrame), S_OK);
        EXPECT_EQ(fighter->Update(kFrame), S_OK);
      });
    }
  };
  Press();
  play(20);
  ASSERT_EQ(g_LightningTarget, fighter->Handle());
  const float hold = g_LightningHoldDistance;
  play(60);  // drawn onto the holding line

  // Two seconds of holding: the fighter swings to both sides of the beam
  // and keeps its distance from the ship. The holding line sways with
  // sin(10 t): it changes sides as often as that sine does, not at the
  // whim of the flash's roll.
  D3DXVECTOR3 side;
  const D3DXVECTOR3 kSide(0.0f, 1.0f, 0.0f);
  D3DXVec3TransformNormal(&side, &kSide, &world);
  D3DXVec3Normalize(&side, &side);
  float nearest = hold, farthest = hold, left = 0.0f, right = 0.0f;
  // Sides are counted with a margin so that the beam's own spread (a few
  // hundredths) can't make a change on its own.
  int swaySide = 0, swayChanges = 0, sineSide = 0, sineChanges = 0;
  auto count = [](int& last, int& changes, float value, float margin) {
    const int now = value > margin ? 1 : value < -margin ? -1 : 0;
    if (now != 0 && last != 0 && now != last) ++changes;
    if (now != 0) last = now;
  };
  for (int i = 0; i < 120; ++i) {
    play(1);
    count(swaySide, swayChanges, D3DXVec3Dot(&g_LightningDir, &side), 0.1f);
    count(sineSide, sineChanges, std::sin(10.0f * g_LevelClock), 0.25f);
    const D3DXVECTOR3 at = fighter->GetPosition();
    const float distance = D3DXVec3Length(&at);
    nearest = std::min(nearest, distance);
    farthest = std::max(farthest, distance);
    const float across = D3DXVec3Dot(&at, &side);
    left = std::max(left, across);
    right = std::min(right, across);
  }
  EXPECT_EQ(g_LightningTarget, fighter->Handle());
  // The pull target stays at the hold distance; trailing it across the
  // beam the fighter cuts a little inside, never pumped out and back in.
  EXPECT_GT(nearest, 0.9f * hold);
  EXPECT_LT(farthest, 1.02f * hold);
  EXPECT_GT(left, 0.1f * hold);
  EXPECT_LT(right, -0.1f * hold);
  EXPECT_GE(sineChanges, 5);
  EXPECT_NEAR(swayChanges, sineChanges, 1);
}

TEST_F(BeamLightningTest, AHiddenOrVanishedFighterIsLetGoWithoutAThrow) {
  auto gun = MakeLightning();
  CHEnemy* fighter = MakeEnemy(D3DXVECTOR3(-60.0f, 0.0f, -4.0f));
  Press();
  Step(*gun, 0.0f);
  Step(*gun, 0.05f);
  g_LightningTarget = fighter->Handle();
  fighter->SetVisible(false);
  Step(*gun, 0.05f);
  EXPECT_EQ(g_LightningTarget, 0);
  EXPECT_EQ(fighter->m_LightningMark, 0);
  // A handle whose fighter is gone names nothing.
  g_LightningTarget = 987654;
  Step(*gun, 0.05f);
  EXPECT_EQ(g_LightningTarget, 0);
}

TEST_F(BeamLightningTest, LightningShootsDownRocketsAlongItsBeam) {
  auto gun = MakeLightning();
  Press();
  Step(*gun, 0.0f);
  for (int i = 0; i < 12; ++i) Step(*gun, 0.05f);  // full length
  ASSERT_EQ(m_Shots.size(), 1u);
  // A rocket on the beam's line, 100 units out (well off the line from the
  // muzzle toward the point 400 units along the beam from the origin).
  const D3DXVECTOR3 on = m_Shots[0].head + m_Shots[0].direction * 100.0f;
  PostEnemyRocket(on, 44);
  Step(*gun, 0.05f);
  EXPECT_EQ(Count("cease_fire2", "44"), 1);
  EXPECT_EQ(Count("fighter_hit2", "0"), 1);
  // Next frame the beam ends at the rocket.
  Step(*gun, 0.05f);
  EXPECT_NEAR(m_Shots[0].reach, 99.0f, 0.5f);
}

TEST_F(BeamLightningTest, EnergyRunningOutLetsTheBeamGrowOnAndEnd) {
  auto gun = MakeLightning();
  Press();
  Step(*gun, 0.0f);
  Step(*gun, 0.05f);
  g_ShipEnergy = 0.0f;
  int frames = 0;
  while (gun->Discharging() && frames < 40) {
    Step(*gun, 0.05f);
    ++frames;
  }
  EXPECT_EQ(frames, 16);
  // No new discharge while fire stays held.
  for (int i = 0; i < 5; ++i) Step(*gun, 0.05f);
  EXPECT_FALSE(gun->Discharging());
  g_ShipEnergy = 1.0f;
  Release();
  Step(*gun, 0.05f);
  Press();
  Step(*gun, 0.05f);
  Step(*gun, 0.05f);
  EXPECT_TRUE(gun->Discharging());
}

}  // namespace
}  // namespace weapontest
