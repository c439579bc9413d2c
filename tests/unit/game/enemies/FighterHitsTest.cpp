// The player's shots against fighters: the shot ray's length, damage by kind
// and shield, replies, one kill per death, lightning capture and reserves.
#include <gtest/gtest.h>

#include <cmath>

#include "Halvo/scene/HParticleSystem.h"
#include "Halvo/scene/HSceneObject.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "unit/game/enemies/FighterTestSupport.h"

namespace {

using enemytest::Numbers;

// Tests the player's shots against fighters; draws are even by default, so there is no random
// damage spread unless a case installs its own source.
class FighterHitsTest : public enemytest::FighterFixture {
 protected:
  void SetUp() override {
    FighterFixture::SetUp();
    // Even draws: no random damage spread.
    HSetRandomSource([] { return 2; });
  }
  // Type 9 has no spread and no shield flash; life and shield are set here.
  std::unique_ptr<CHFighter> Target(float life, float shield, int type = 9) {
    // The fighter sits at +x, behind the camera; where it is on the screen does not matter for a
    // hit test.
    auto fighter = Launch(type, D3DXVECTOR3(100.0f, 0.0f, -3.0f), 0.0f);
    fighter->m_Armed = 0;
    // Current and maximum are set equal, so every case starts full and the damage can be read off
    // directly.
    fighter->m_MaxLife = fighter->m_Life = life;
    fighter->m_MaxShield = fighter->m_Shield = shield;
    return fighter;
  }
};

// The shot's last point is tail + 4 and its reach is 3, so the ray covers tail to tail + 7: a face
// 6.9 units from the tail is hit and one 7.1 away is missed. Direction lengths of 0.25, 1 and 20
// must give the same result.
TEST_F(FighterHitsTest, ShotRayCoversItsSweptLengthPlusReach) {
  // A bolt that moved 4 units with reach 3 is tested 7 units from its last
  // point, whatever the direction's length: a long frame's bolt (a slow
  // machine) cannot fly through a fighter between two tests.
  for (float length : {1.0f, 0.25f, 20.0f})
    for (float gap : {6.9f, 7.1f}) {
      SCOPED_TRACE(std::to_string(length) + " gap " + std::to_string(gap));
      auto fighter = Target(100.0f, 0.0f);
      // The hull's lowest world x is the face that looks toward the incoming bolt.
      const float face = fighter->m_Hull->m_Bounds.m_WorldMin.x;
      const D3DXVECTOR3 tail(face - gap, 0.0f, -3.0f);
      m_Commands.AddPlayerShot(tail + D3DXVECTOR3(4.0f, 0.0f, 0.0f), D3DXVECTOR3(length, 0.0f, 0.0f), 1.0f, 3.0f, 0,
                               tail, "laser", "5", 0);
      ASSERT_EQ(fighter->Update(0.0f), S_OK);
      // A hit is answered in fighter_hit0, the mailbox named by the shot's reply number 0.
      EXPECT_EQ(Mail("fighter_hit0").size(), gap < 7.0f ? 1u : 0u);
      fighter.reset();
      Settle();
    }
}

// Worked from the table with a damage of 2: a laser takes 0.6 of shield (5 to 4.4) or 2 of life;
// plasma takes 2 of shield or 0.5 of life; a rocket takes 2 of shield; rocket2 and unknown kinds
// take 2 of life; lightning takes nothing. A shield of 0.2 absorbs a whole laser hit and spares
// the life.
TEST_F(FighterHitsTest, DamageGoesByKindToTheShieldFirstThenToTheLife) {
  const struct {
    const char* kind;
    float shield, damage;
    float shieldAfter, lifeAfter;
  } cases[] = {
      {"laser", 5.0f, 2.0f, 4.4f, 10.0f},     {"laser", 0.2f, 2.0f, 0.0f, 10.0f},
      {"laser", 0.0f, 2.0f, 0.0f, 8.0f},      {"plasma", 5.0f, 2.0f, 3.0f, 10.0f},
      {"plasma", 0.0f, 2.0f, 0.0f, 9.5f},     {"rocket", 5.0f, 2.0f, 3.0f, 10.0f},
      {"rocket2", 0.0f, 2.0f, 0.0f, 8.0f},    {"lightning", 5.0f, 2.0f, 5.0f, 10.0f},
      {"lightning", 0.0f, 2.0f, 0.0f, 10.0f}, {"unknown", 0.0f, 2.0f, 0.0f, 8.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " on shield " + std::to_string(c.shield));
    // Cleared for every case, so a capture by an earlier lightning case does not carry over.
    g_LightningTarget = 0;
    auto fighter = Target(10.0f, c.shield);
    // The reply number 2 and the tag "11" send the answer to fighter_hit2, with "11" as its
    // command.
    Shoot(fighter->GetPosition(), c.kind, c.damage, 2, "11");
    ASSERT_EQ(fighter->Update(0.0f), S_OK);
    EXPECT_NEAR(fighter->m_Shield, c.shieldAfter, 1e-5f);
    EXPECT_NEAR(fighter->m_Life, c.lifeAfter, 1e-5f);
    EXPECT_EQ(fighter->m_HitJolt, std::string(c.kind) == "lightning" ? 0.0f : 1.0f);
    const auto replies = Mail("fighter_hit2");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].command, "11");
    EXPECT_EQ(replies[0].frames, 1);
    EXPECT_EQ(Numbers(replies[0].argument).size(), 3u);
    // The effect is posted under the shot's kind with six numbers, and the last three form a unit
    // vector.
    const auto effects = Mail("set_vfx", c.kind);
    ASSERT_EQ(effects.size(), 1u);
    const std::vector<float> n = Numbers(effects[0].argument);
    ASSERT_EQ(n.size(), 6u);
    EXPECT_NEAR(std::sqrt(n[3] * n[3] + n[4] * n[4] + n[5] * n[5]), 1.0f, 1e-3f);
    fighter.reset();
    Settle();
  }
}

TEST_F(FighterHitsTest, RandomSpreadTouchesOnlyTheLifeOfTypesBelowEight) {
  // An odd draw brings the spread; a first fraction above 0.9 a second draw.
  const struct {
    int type;
    std::vector<int> draws;
    float lifeAfter;
  } cases[] = {{0, {1, 0}, 10.0f - 0.9f * 2.0f},
               {0, {1, 32767, 16383}, 10.0f - 2.0f * 16383.0f / 32767.0f},
               {0, {2}, 8.0f},
               {9, {1, 0}, 8.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    auto fighter = Target(10.0f, 0.0f, c.type);
    size_t next = 0;
    const std::vector<int> draws = c.draws;
    // The source replays the case's draws in order and then falls back to 2, so an extra draw
    // cannot run past the list.
    HSetRandomSource([&next, draws] { return next < draws.size() ? draws[next++] : 2; });
    Shoot(fighter->GetPosition(), "laser", 2.0f, 0, "1");
    fighter->TestHits();
    EXPECT_NEAR(fighter->m_Life, c.lifeAfter, 1e-4f);
    // Even draws are restored before the fighter is released and the next case starts.
    HSetRandomSource([] { return 2; });
    fighter.reset();
    Settle();
  }
}

TEST_F(FighterHitsTest, TwoKillingShotsInOneFrameMakeOneKill) {
  auto fighter = Target(1.0f, 0.0f);
  Shoot(fighter->GetPosition(), "laser", 5.0f, 0, "1");
  Shoot(fighter->GetPosition(), "plasma", 5.0f, 0, "2");
  fighter->TestHits();
  EXPECT_TRUE(fighter->m_Destroyed);
  EXPECT_EQ(Mail("fighter_hit0").size(), 2u) << "both shots are answered";
  EXPECT_EQ(Mail("set_vfx").size(), 2u);
  ASSERT_EQ(Mail("f_exp", "pos").size(), 1u);
  // Exactly one explosion position is posted for the death, and its argument starts with "1,".
  EXPECT_EQ(Mail("f_exp", "pos")[0].argument.rfind("1,", 0), 0u);
  ASSERT_EQ(Mail("game_interface", "score").size(), 1u);
  EXPECT_EQ(Mail("game_interface", "score")[0].argument, "25");
  ASSERT_EQ(Mail("bonus", "new").size(), 1u);
  EXPECT_GE(fighter->m_DyingDuration, 0.5f);
  EXPECT_LE(fighter->m_DyingDuration, 3.5f);
  // While it falls, every further hit brings the explosion 0.1 s nearer.
  fighter->m_DyingTime = 0.3f;
  Settle();
  Shoot(fighter->GetPosition(), "laser", 5.0f, 0, "3");
  fighter->TestHits();
  EXPECT_FLOAT_EQ(fighter->m_DyingTime, 0.4f);
  EXPECT_TRUE(Mail("game_interface", "score").empty()) << "no second kill";
  // A hit on a falling fighter is still answered, even though it scores nothing.
  EXPECT_EQ(Mail("fighter_hit0").size(), 1u);
}

TEST_F(FighterHitsTest, ShieldFlashesOnlyForTypesBelowEight) {
  for (int type : {2, 8}) {
    SCOPED_TRACE(type);
    auto fighter = Target(10.0f, 5.0f, type);
    if (!fighter->m_ShieldFade) GTEST_SKIP() << "the shipped type has no shield";
    Shoot(fighter->GetPosition(), "laser", 1.0f, 0, "1");
    fighter->TestHits();
    // Below type 8 the shield object shows at alpha 255 and fades at -125 per second, which is
    // about 2 s to vanish; type 8 leaves it hidden at 0.
    EXPECT_EQ(fighter->m_ShieldObject->IsVisible(), type < 8);
    EXPECT_EQ(fighter->m_ShieldFade->m_Alpha, type < 8 ? 255.0f : 0.0f);
    if (type < 8) {
      EXPECT_EQ(fighter->m_ShieldFade->m_FadeRate, -125.0f);
    }
    fighter.reset();
    Settle();
  }
}

TEST_F(FighterHitsTest, LightningCapturesOnlyWhileTheGunHoldsNoFighter) {
  g_WeaponState[11] = 2;
  g_LightningDir = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
  auto a = Target(10.0f, 0.0f);
  auto b = Launch(9, D3DXVECTOR3(100.0f, 30.0f, -3.0f), 0.0f);
  b->m_Armed = 0;
  Shoot(a->GetPosition(), "lightning", 1.0f, 2, "1");
  Shoot(b->GetPosition(), "lightning", 1.0f, 2, "2");
  a->TestHits();
  b->TestHits();
  // Fighter a updates first and takes the capture, so when b tests its hit the gun already holds a
  // fighter.
  EXPECT_EQ(g_LightningTarget, a->Handle());
  EXPECT_NEAR(g_LightningHoldDistance, D3DXVec3Length(&a->GetPosition()), 1e-4f);
  EXPECT_FLOAT_EQ(a->m_KnockTimer, 2.5f);
  // For a at (100,0,-3) and a lightning direction of +x, the pull is twice the offset from the
  // hold point: y is 0 and z is (0 - (-3)) x 2 = 6.
  const D3DXVECTOR3 pull = (g_LightningDir * g_LightningHoldDistance - a->GetPosition()) * 2.0f;
  EXPECT_NEAR(a->m_KnockBack.y, pull.y, 1e-4f);
  EXPECT_NEAR(a->m_KnockBack.z, pull.z, 1e-4f);
  EXPECT_EQ(b->m_KnockTimer, 0.0f) << "a second fighter is not captured";
  EXPECT_EQ(Mail("fighter_hit2").size(), 2u);
  // A held fighter makes no forward progress in that frame and moves only by the pull.
  auto path = StraightPath(a->GetPosition(), D3DXVECTOR3(-1.0f, 0.0f, 0.0f));
  a->m_Path = path.get();
  const D3DXVECTOR3 before = a->GetPosition();
  a->m_Speed = 50.0f;
  ASSERT_EQ(a->Update(0.1f), S_OK);
  const D3DXVECTOR3 moved = a->GetPosition() - before;
  // The frame's move is the knock-back scaled by the 2.5 timer and the 0.1 s step; the speed of 50
  // along the path adds nothing.
  const D3DXVECTOR3 expected = a->m_KnockBack * (2.5f * 0.1f);
  EXPECT_NEAR(moved.x, expected.x, 1e-3f);
  EXPECT_NEAR(moved.y, expected.y, 1e-3f);
}

// Both a reserve fighter and an inactive one ignore the shot: no damage and no answer.
TEST_F(FighterHitsTest, ReserveAndInactiveFightersAreNeverHit) {
  auto fighter = Target(10.0f, 0.0f);
  fighter->m_Reserve = 1;
  Shoot(fighter->GetPosition(), "laser", 5.0f, 0, "1");
  fighter->TestHits();
  fighter->m_Reserve = 0;
  fighter->m_Active = false;
  fighter->TestHits();
  EXPECT_EQ(fighter->m_Life, 10.0f);
  EXPECT_TRUE(Mail("fighter_hit0").empty());
}

}  // namespace

namespace {

class FighterSmokeTest : public enemytest::FighterFixture {};

TEST_F(FighterSmokeTest, AKilledFighterSmokesFromItsHullUntilItExplodes) {
  // Smoke is switched on in the settings for this test; the smoke object must exist and stay
  // hidden until the fighter is killed.
  g_Settings.Smoke = true;
  HSetRandomSource([] { return 2; });
  auto fighter = Launch(0, D3DXVECTOR3(100.0f, 0.0f, -3.0f), 0.0f);
  ASSERT_NE(fighter->m_SmokeObject, nullptr);
  EXPECT_FALSE(fighter->m_SmokeObject->IsVisible());
  fighter->m_Armed = 0;
  // A life of 0.5 lets the single laser shot of 1 kill it.
  fighter->m_Life = 0.5f;
  Shoot(fighter->GetPosition(), "laser", 1.0f, 0, "1");
  fighter->TestHits();
  ASSERT_TRUE(fighter->m_SmokeObject->IsVisible());
  auto* particles = dynamic_cast<CHParticleSystem*>(fighter->m_SmokeObject->GetPart("particles"));
  ASSERT_NE(particles, nullptr);
  EXPECT_TRUE(particles->m_Unlimited);
  // The smoke source lies within 80 percent of the hull's half-height in y.
  EXPECT_LE(std::fabs(fighter->m_SmokeOffset.y), 0.8f * fighter->m_Hull->m_Bounds.m_HalfExtents.y + 1e-4f);
  // A fall of 0.1 s reaches the explosion within a few 0.05 s frames, well inside the ten allowed.
  fighter->m_DyingDuration = 0.1f;
  for (int i = 0; i < 10 && !fighter->m_Done; ++i) {
    ASSERT_EQ(fighter->Update(0.05f), S_OK);
    Settle();
  }
  ASSERT_TRUE(fighter->m_Done);
  EXPECT_FALSE(particles->m_Unlimited) << "the smoke stops at the explosion";
  EXPECT_EQ(particles->m_EmitCount, 0);
}

}  // namespace
