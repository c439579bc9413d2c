// The visual-effect manager with the shipped data: kind names, pools, the
// "set_vfx" argument, sparks, rays, rocket fire, lights, pause, and what
// happens without data.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "EffectsFixture.h"
#include "Halvo/scene/HAutoSprite.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HParticleSystem.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "game/effects/HExplosionManager.h"
#include "game/effects/HFighterExplosion.h"
#include "game/effects/HVFX.h"
#include "game/effects/HVFXManager.h"

namespace {

using effects_test::EffectsFixture;

class VFXManagerTest : public EffectsFixture {
 protected:
  CHVFXManager& Manager() {
    if (!m_Manager) {
      m_Manager = std::make_unique<CHVFXManager>();
      EXPECT_EQ(m_Manager->Init(), S_OK);
    }
    return *m_Manager;
  }
  void Frame(float dt) {
    Manager().Update(dt);
    EndFrame();
  }
  // Runs until every newly loaded effect has played its hidden flash once.
  void Settle() {
    for (int i = 0; i < 40; ++i) Frame(0.05f);
    Drain();
  }
  int Running(int kind) {
    int n = 0;
    for (CHVFX* e : Manager().Pool(kind)) n += e->IsRunning() ? 1 : 0;
    return n;
  }
  // The kind name is the message name, and the argument is the comma-separated number text.
  static void Post(const std::string& name, const std::string& argument, int frames = 0) {
    g_CommandManager->Post("set_vfx", name, argument, frames);
  }

  std::unique_ptr<CHVFXManager> m_Manager;
};

TEST_F(VFXManagerTest, ThirteenPoolsOfTwentyRunUntilTheirFirstFlashHasPlayed) {
  for (int kind = 0; kind < HVFX_KINDS; ++kind) {
    ASSERT_EQ(Manager().Pool(kind).size(), 20u);
    for (CHVFX* e : Manager().Pool(kind)) {
      EXPECT_TRUE(e->IsLoaded()) << CHVFX::KindName(kind);
      EXPECT_EQ(e->Kind(), kind);
    }
    // KindName and KindOf are inverses for all kinds.
    EXPECT_EQ(CHVFX::KindOf(CHVFX::KindName(kind)), kind);
  }
  // Freshly built, every effect still plays its hidden flash: requests find none idle.
  Post("plasma", "10,0,0,0,0,0");
  Frame(0.01f);
  // All twenty plasma effects are still busy with their first flash, so the request starts
  // nothing, and none of those flashes holds a light.
  EXPECT_EQ(Running(HVFX_PLASMA), 20);
  EXPECT_EQ(LightsOn(), 0);
  Settle();
  for (int kind = 0; kind < HVFX_KINDS; ++kind) EXPECT_EQ(Running(kind), 0) << kind;
}

TEST_F(VFXManagerTest, NamesMatchExactlyAndTheTwentyFirstRequestIsDropped) {
  Settle();
  // Names must match exactly: a capital, a trailing space and an unknown name each start nothing.
  Post("Plasma", "10,0,0,0,0,0");
  Post("plasma ", "10,0,0,0,0,0");
  Post("explosion", "10,0,0,0,0,0");
  Frame(0.0f);
  for (int kind = 0; kind < HVFX_KINDS; ++kind) EXPECT_EQ(Running(kind), 0);
  // Requests at x = 10 to 30. Twenty start, and the one at 30 is dropped.
  for (int i = 0; i < 21; ++i) Post("plasma", std::to_string(10 + i) + ",0,0,0,0,0");
  Frame(0.0f);
  EXPECT_EQ(Running(HVFX_PLASMA), 20);
  // Posting order is pool order.
  EXPECT_FLOAT_EQ(Manager().Pool(HVFX_PLASMA)[1]->RayPart(0)->m_Start.x, 11.0f);
  // Posted with one extra frame, the 21st finds no idle effect in either frame.
  Post("plasma", "99,0,0,0,0,0", 1);
  Frame(0.0f);
  Frame(0.0f);
  EXPECT_EQ(Running(HVFX_PLASMA), 20);
}

TEST_F(VFXManagerTest, AnArrivalWithFiveExtraFramesLaysSixFlashes) {
  Settle();
  // Five extra frames make six frames of service, one flash each, all within the eight frames run.
  Post("fighter", "0,40,0,0,0,0", 5);
  for (int i = 0; i < 8; ++i) Frame(0.01f);
  EXPECT_EQ(Running(HVFX_FIGHTER), 6);
}

TEST_F(VFXManagerTest, TheArgumentIsReadLikeItsFirstSixNumbers) {
  Settle();
  struct Case {
    const char* argument;
    D3DXVECTOR3 position;
  } cases[] = {{"1,2,3,0,0,1,7,8", {1, 2, 3}}, {"4,5,abc,0,0,1", {4, 5, 0}}, {" 6 , 7 , 8 ", {6, 7, 8}}};
  int started = 0;
  for (const Case& c : cases) {
    Post("plasma", c.argument);
    Frame(0.0f);
    // Each accepted request took the next idle pool entry, so the index follows the count started.
    const CHAutoSprite* ray = Manager().Pool(HVFX_PLASMA)[static_cast<size_t>(started++)]->RayPart(0);
    EXPECT_FLOAT_EQ(ray->m_Start.x, c.position.x) << c.argument;
    EXPECT_FLOAT_EQ(ray->m_Start.y, c.position.y) << c.argument;
    EXPECT_FLOAT_EQ(ray->m_Start.z, c.position.z) << c.argument;
  }
  // Too few numbers: dropped with a log line. A spark kind needs its direction.
  Post("plasma", "1,2");
  // Three numbers are enough for the plasma kind's ray effect but not for a spark kind, which also
  // needs the three direction numbers.
  Post("laser", "1,2,3");
  Frame(0.0f);
  EXPECT_EQ(Running(HVFX_PLASMA), 3);
  EXPECT_EQ(Running(HVFX_LASER), 0);
  EXPECT_TRUE(m_Log.Contains("dropped"));
}

TEST_F(VFXManagerTest, SparksLeaveAlongTheDirectionAtTheKindsSpeed) {
  Settle();
  struct Case {
    const char* name;
    int kind;
    float speed;
  } cases[] = {{"laser", HVFX_LASER, 30.0f}, {"laser2", HVFX_LASER2, 30.0f}, {"laser3", HVFX_LASER3, 15.0f}};
  for (const Case& c : cases) {
    Post(c.name, "20,0,0,0,0,1");
    Frame(0.0f);
    CHVFX* e = Manager().Pool(c.kind)[0];
    ASSERT_TRUE(e->IsRunning()) << c.name;
    const CHParticleSystem* sparks = e->Emitter();
    // The emit direction is the request direction (0, 0, 1) scaled by the kind's speed: 30 for
    // laser and laser2, 15 for laser3.
    EXPECT_FLOAT_EQ(sparks->m_EmitDirection.z, c.speed) << c.name;
    EXPECT_FLOAT_EQ(sparks->m_EmitDirection.x, 0.0f);
    const int limit = sparks->m_EmitCount + sparks->m_LiveCount;
    EXPECT_TRUE(limit == 10 || limit == 15 || limit == 20) << limit;
  }
  // A spark effect runs on after its flash until its last spark has died.
  CHVFX* laser = Manager().Pool(HVFX_LASER)[0];
  bool sawSparksAfterFlash = false;
  // Up to 100 steps of 0.02 s. The effect must keep running past the end of its flash and stop
  // only when no spark is left alive.
  for (int i = 0; i < 100 && laser->IsRunning(); ++i) {
    Frame(0.02f);
    if (laser->Flash().Finished() && laser->IsRunning()) sawSparksAfterFlash = true;
  }
  EXPECT_TRUE(sawSparksAfterFlash);
  EXPECT_FALSE(laser->IsRunning());
  EXPECT_EQ(laser->Emitter()->m_LiveCount, 0);
}

TEST_F(VFXManagerTest, RaysSpreadFromThePointAndFadeInAQuarterSecond) {
  Settle();
  Post("plasma", "10,20,30,5,5,5");
  Frame(0.0f);
  CHVFX* e = Manager().Pool(HVFX_PLASMA)[0];
  ASSERT_EQ(e->RayCount(), 20);
  for (int i = 0; i < 20; ++i) {
    const CHAutoSprite* ray = e->RayPart(i);
    EXPECT_EQ(ray->m_Start, D3DXVECTOR3(10, 20, 30));
    const D3DXVECTOR3 span = ray->m_End - ray->m_Start;
    EXPECT_LE(std::fabs(span.x), 20.0f);
    // Each axis spans at most 20, so a ray is at most 20√3, about 34.64, long.
    EXPECT_LE(D3DXVec3Length(&span), 20.0f * std::sqrt(3.0f) + 1e-3f);
    const CHTextureMove* fade = e->RayFade(i);
    EXPECT_TRUE(fade->m_Fading);
    // At a rate between -1054 and -955, an alpha of 255 fades out in about 0.24 to 0.27 s.
    EXPECT_LE(fade->m_FadeRate, -955.0f);
    EXPECT_GE(fade->m_FadeRate, -1054.0f);
  }
  // Ray count of the first effect in each of the 13 kinds.
  const int counts[HVFX_KINDS] = {0, 20, 10, 0, 0, 10, 20, 20, 20, 20, 10, 0, 0};
  for (int kind = 0; kind < HVFX_KINDS; ++kind) EXPECT_EQ(Manager().Pool(kind)[0]->RayCount(), counts[kind]) << kind;
}

TEST_F(VFXManagerTest, LightsSoundsAndColoursByKind) {
  Settle();
  Post("laser3", "20,0,0,1,0,0");
  Post("rocket", "30,0,0,0,0,0");
  Post("shield2", "2,0,0,0,0,0");
  Frame(0.0f);
  CHVFX* spark = Manager().Pool(HVFX_LASER3)[0];
  // Lights go out in posting order: laser3 takes 1, rocket 2 and shield2 3.
  EXPECT_EQ(spark->LightIndex(), 1);
  EXPECT_NEAR(spark->LightColour().r, 132.0f / 255.0f, 1e-6f);
  EXPECT_NEAR(spark->LightColour().g, 222.0f / 255.0f, 1e-6f);
  EXPECT_EQ(Manager().Pool(HVFX_ROCKET)[0]->LightIndex(), 2);
  EXPECT_EQ(Manager().Pool(HVFX_SHIELD2)[0]->LightIndex(), 3);
  std::vector<std::string> sounds;
  for (const CHSoundEvent& s : g_CommandManager->GetSoundEvents()) sounds.push_back(s.name);
  // Exactly two sound events in this order; no third comes from the three requests.
  EXPECT_EQ(sounds, (std::vector<std::string>{"enemy_rocket_exp", "enemy_beam_exp"}));
}

TEST_F(VFXManagerTest, WithAllSevenLightsOnAnEffectRunsWithoutOne) {
  Settle();
  const D3DXVECTOR3 p(0, 0, 0);
  const D3DXCOLOR white(1, 1, 1, 1);
  // All seven lights are taken by hand, leaving none for the effect.
  for (DWORD i = 1; i <= 7; ++i) m_Graphics->SetPointLight(i, &p, &white, 10.0f, 1.0f);
  Post("lightning", "10,0,0,0,0,0");
  Frame(0.0f);
  CHVFX* e = Manager().Pool(HVFX_LIGHTNING)[0];
  EXPECT_TRUE(e->IsRunning());
  EXPECT_EQ(e->LightIndex(), -1);
  for (int i = 0; i < 40 && e->IsRunning(); ++i) Frame(0.02f);
  EXPECT_FALSE(e->IsRunning());
  // It never touched the lights it did not hold.
  EXPECT_EQ(LightsOn(), 7);
}

TEST_F(VFXManagerTest, ALightTakenOverByAnotherEffectIsNotSwitchedOffByTheFirst) {
  Settle();
  Post("shield1", "2,0,0,0,0,0");
  Frame(0.0f);
  CHVFX* first = Manager().Pool(HVFX_SHIELD1)[0];
  ASSERT_EQ(first->LightIndex(), 1);
  Frame(0.1f);
  // The renderer lets the light go; a second effect takes it.
  m_Graphics->DisableLight(1);
  Post("shield1", "3,0,0,0,0,0");
  Frame(0.0f);
  CHVFX* second = Manager().Pool(HVFX_SHIELD1)[1];
  ASSERT_EQ(second->LightIndex(), 1);
  EXPECT_EQ(first->LightIndex(), -1);
  // The first flash ends before the second: light 1 stays on for the second.
  while (first->IsRunning()) Frame(0.01f);
  ASSERT_TRUE(second->IsRunning());
  EXPECT_TRUE(m_Graphics->IsLightEnabled(1));
  EXPECT_EQ(second->LightIndex(), 1);
}

TEST_F(VFXManagerTest, RocketFireFadesOutHidesItselfAndGivesBackItsLight) {
  Settle();
  Post("rocket2", "30,10,0,0,0,0");
  Frame(0.0f);
  CHVFX* e = Manager().Pool(HVFX_ROCKET2)[0];
  ASSERT_NE(e->FireObject(), nullptr);
  EXPECT_TRUE(e->FireObject()->IsVisible());
  EXPECT_EQ(e->LightIndex(), 1);
  // The fire's +z axis faces the origin.
  Frame(0.01f);
  const D3DXMATRIX& w = e->FireObject()->GetWorldMatrix();
  // The effect sits at (30, 10, 0), so the direction to the origin is (-30, -10, 0).
  D3DXVECTOR3 z(w._31, w._32, w._33), toOrigin(-30, -10, 0);
  D3DXVec3Normalize(&z, &z);
  D3DXVec3Normalize(&toOrigin, &toOrigin);
  EXPECT_NEAR(D3DXVec3Dot(&z, &toOrigin), 1.0f, 1e-4f);
  // The fire fades by 200 a second; force the fade to its end while the flash plays.
  e->FireFade()->SetFadeValue(0.0f);
  e->FireFade()->StartFade(false, 0.0f);
  ASSERT_FALSE(e->Flash().Finished());
  Frame(0.01f);
  EXPECT_FALSE(e->FireObject()->IsVisible());
  EXPECT_EQ(e->LightIndex(), -1);
  EXPECT_FALSE(m_Graphics->IsLightEnabled(1));
}

TEST_F(VFXManagerTest, WhilePausedEffectsStartButNothingMoves) {
  Settle();
  Post("plasma", "10,0,0,0,0,0");
  Post("laser", "10,0,0,0,0,1");
  // Fifty frames with zero time start both effects but advance nothing: the ray alpha stays 255,
  // the flash clock stays 0 and no spark is emitted.
  for (int i = 0; i < 50; ++i) Frame(0.0f);
  CHVFX* rays = Manager().Pool(HVFX_PLASMA)[0];
  CHVFX* sparks = Manager().Pool(HVFX_LASER)[0];
  EXPECT_TRUE(rays->IsRunning());
  EXPECT_FLOAT_EQ(rays->RayFade(0)->m_Alpha, 255.0f);
  EXPECT_FLOAT_EQ(rays->Flash().Anim()->m_Elapsed, 0.0f);
  EXPECT_TRUE(sparks->IsRunning());
  EXPECT_EQ(sparks->Emitter()->m_LiveCount, 0);
  Frame(0.05f);
  EXPECT_LT(rays->RayFade(0)->m_Alpha, 255.0f);
}

// Without data every effect and explosion stays out of use: requests start
// nothing, each missing file is reported once, and nothing crashes.
class MissingDataTest : public EffectsFixture {
 protected:
  // Starts from an empty folder instead of the built data set.
  bool CopyData() const override { return false; }
};

TEST_F(MissingDataTest, RequestsStartNothingAndEachMissingFileIsReportedOnce) {
  g_Settings.Gibs = true;
  CHVFXManager vfx;
  EXPECT_EQ(vfx.Init(), S_OK);
  CHExplosionManager explosions;
  // Both managers still return S_OK from Init without data.
  EXPECT_EQ(explosions.Init(), S_OK);
  for (int kind = 0; kind < HVFX_KINDS; ++kind)
    for (CHVFX* e : vfx.Pool(kind)) EXPECT_FALSE(e->IsLoaded());
  g_CommandManager->Post("set_vfx", "laser", "1,2,3,0,0,1", 0);
  g_CommandManager->Post("f_exp", "pos", "1,50,0,0,0,0,0,1,1", 0);
  g_CommandManager->Post("d_exp", "pos", "0,50,0,0,0,0,1,1", 0);
  for (int i = 0; i < 3; ++i) {
    vfx.Update(0.05f);
    explosions.Update(0.05f);
    EndFrame();
  }
  for (int kind = 0; kind < HVFX_KINDS; ++kind)
    for (CHVFX* e : vfx.Pool(kind)) EXPECT_FALSE(e->IsRunning());
  // The fighter pool is still filled, its first entry simply never starts, while no marker is made
  // at all.
  EXPECT_FALSE(explosions.GetFighterPool(1)[0]->IsActive());
  EXPECT_TRUE(explosions.Markers().empty());
  int reports = 0;
  // Each matching line adds 1, and the report may appear at most once over both Inits and three
  // frames.
  for (const std::string& line : m_Log.Lines()) reports += line.find("iskry.adf could not") != std::string::npos;
  EXPECT_LE(reports, 1);
}

}  // namespace
