// The explosion manager with the shipped data: pools by request kind, the
// request texts of "f_exp" and "d_exp", blast markers, lights, hazards and
// the run of the fighter and destroyer explosions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "EffectsFixture.h"
#include "support/HeapInUse.h"
#include "Halvo/core/HUtil.h"
#include "Halvo/render/HPostEffects.h"
#include "Halvo/scene/HGameObject.h"
#include "Halvo/scene/HSprite.h"
#include "Halvo/scene/HTextureAnimation.h"
#include "game/effects/HDestroyerExplosion.h"
#include "game/effects/HExplosionManager.h"
#include "game/effects/HFighterExplosion.h"
#include "game/effects/HVFX.h"
#include "game/effects/HVFXManager.h"
#include "game/enemies/HEnemy.h"
#include "game/enemies/HEnemyBattery.h"
#include "game/enemies/HEnemyBeamLasers.h"

namespace {

using effects_test::EffectsFixture;

// Gibs is switched on before the manager exists, because debris is decided when the pools are
// built. WithoutTheGibsSettingNoExplosionHasDebris turns it off again before its first Manager()
// call.
class ExplosionManagerTest : public EffectsFixture {
 protected:
  void SetUp() override {
    EffectsFixture::SetUp();
    g_Settings.Gibs = true;
  }
  // The manager is built and Init run on first use, so a test can change settings first. EXPECT
  // rather than ASSERT lets a failed Init still show the test's own checks.
  CHExplosionManager& Manager() {
    if (!m_Manager) {
      m_Manager = std::make_unique<CHExplosionManager>();
      EXPECT_EQ(m_Manager->Init(), S_OK);
    }
    return *m_Manager;
  }
  // One frame of the manager, then the end of the frame.
  void Frame(float dt = 0.0f) {
    Manager().Update(dt);
    EndFrame();
  }
  int ActiveFighters(int kind) {
    int n = 0;
    for (CHFighterExplosion* e : Manager().GetFighterPool(kind)) n += e->IsActive() ? 1 : 0;
    return n;
  }
  int ActiveDestroyers(int kind) {
    int n = 0;
    for (CHDestroyerExplosion* e : Manager().GetDestroyerPool(kind)) n += e->IsActive() ? 1 : 0;
    return n;
  }
  int MarkersShown() {
    int n = 0;
    for (CHGameObject* m : Manager().Markers()) n += m->IsVisible() ? 1 : 0;
    return n;
  }
  // Builds a nine-field "pos" text: kind, x, five zeros, the start flag and a 1. For example,
  // PostPos(2, 40) posts "2,40.000000,0,0,0,0,0,1,1", since std::to_string prints six decimals.
  static void PostPos(int kind, float x = 50.0f, int start = 1, int frames = 0) {
    g_CommandManager->Post("f_exp", "pos", std::to_string(kind) + "," + std::to_string(x) + ",0,0,0,0,0," +
                                               std::to_string(start) + ",1",
                           frames);
  }

  std::unique_ptr<CHExplosionManager> m_Manager;
};

TEST_F(ExplosionManagerTest, PoolsAreFilledByKindWithTheirStylesAndDebris) {
  CHExplosionManager& m = Manager();
  // Style and debris expected for each fighter kind 0 to 6. Kind 0 has style -1, which is the
  // bonus style tested in BonusStyleHasNoHazardNoFireAndItsOwnSound.
  const int styles[7] = {-1, 0, 0, 4, 8, 8, 9};
  const bool debris[7] = {false, false, true, true, true, true, true};
  for (int kind = 0; kind < 7; ++kind) {
    ASSERT_EQ(m.GetFighterPool(kind).size(), 15u) << kind;
    for (CHFighterExplosion* e : m.GetFighterPool(kind)) {
      EXPECT_TRUE(e->IsLoaded()) << kind;
      EXPECT_EQ(e->Style(), styles[kind]);
      EXPECT_EQ(e->HasDebris(), debris[kind]);
    }
  }
  // Kinds outside 0 to 6 give an empty pool rather than failing.
  EXPECT_TRUE(m.GetFighterPool(7).empty());
  EXPECT_TRUE(m.GetFighterPool(8).empty());
  EXPECT_TRUE(m.GetFighterPool(-1).empty());
  for (int kind = 0; kind < 3; ++kind) {
    ASSERT_EQ(m.GetDestroyerPool(kind).size(), 15u);
    for (CHDestroyerExplosion* e : m.GetDestroyerPool(kind)) EXPECT_TRUE(e->IsLoaded());
  }
  EXPECT_TRUE(m.GetDestroyerPool(3).empty());
  ASSERT_EQ(m.Markers().size(), 15u);
  EXPECT_EQ(MarkersShown(), 0);
}

TEST_F(ExplosionManagerTest, WithoutTheGibsSettingNoExplosionHasDebris) {
  g_Settings.Gibs = false;
  for (int kind = 0; kind < 7; ++kind)
    for (CHFighterExplosion* e : Manager().GetFighterPool(kind)) EXPECT_FALSE(e->HasDebris());
}

TEST_F(ExplosionManagerTest, RequestsStartAnExplosionOfTheirKindOnly) {
  Manager();
  // Kind 1 is posted twice and kinds 7, 8 and -1 once each; the out-of-range kinds start nothing.
  for (int kind : {0, 1, 1, 2, 3, 4, 5, 6, 7, 8, -1}) PostPos(kind);
  g_CommandManager->Post("d_exp", "pos", "3,0,0,50,0,0,1", 0);
  g_CommandManager->Post("d_exp", "pos", "0,0,0,50,0,0,1", 0);
  // "boom" is not a request name that is served, so kind 1 stays at two running explosions.
  g_CommandManager->Post("f_exp", "boom", "1,0,0,0,0,0,0,1,1", 0);
  Frame();
  for (int kind = 0; kind < 7; ++kind) EXPECT_EQ(ActiveFighters(kind), kind == 1 ? 2 : 1) << kind;
  EXPECT_EQ(ActiveDestroyers(0), 1);
  EXPECT_EQ(ActiveDestroyers(1) + ActiveDestroyers(2), 0);
  // Two requests of one kind take the first two idle explosions in pool order.
  EXPECT_TRUE(Manager().GetFighterPool(1)[0]->IsActive());
  EXPECT_TRUE(Manager().GetFighterPool(1)[1]->IsActive());
}

TEST_F(ExplosionManagerTest, TheSixteenthRequestOfAKindIsDropped) {
  Manager();
  // Sixteen requests at x = 40 to 55. Fifteen start, the one at 55 is dropped, and none spills
  // into pool 3.
  for (int i = 0; i < 16; ++i) PostPos(2, 40.0f + static_cast<float>(i));
  Frame();
  EXPECT_EQ(ActiveFighters(2), 15);
  EXPECT_EQ(ActiveFighters(3), 0);
  // The fifteenth pool entry took the fifteenth request: 40 + 14 = 54.
  EXPECT_FLOAT_EQ(Manager().GetFighterPool(2)[14]->Position().x, 54.0f);
}

TEST_F(ExplosionManagerTest, ARequestWithKExtraFramesStartsKPlusOneExplosions) {
  Manager();
  // Posted with 2 extra frames, the request is served in three frames, each starting one
  // explosion.
  PostPos(1, 50.0f, 1, 2);
  for (int i = 0; i < 5; ++i) Frame(0.01f);
  EXPECT_EQ(ActiveFighters(1), 3);
}

TEST_F(ExplosionManagerTest, StartFlagZeroPlacesButLeavesTheExplosionIdle) {
  Manager();
  // With a start flag of 0, the first idle explosion is placed at x = 77 but stays idle, so the
  // next request picks the same entry and only one runs.
  PostPos(1, 77.0f, 0);
  Frame();
  CHFighterExplosion* first = Manager().GetFighterPool(1)[0];
  EXPECT_FALSE(first->IsActive());
  EXPECT_FLOAT_EQ(first->Position().x, 77.0f);
  EXPECT_EQ(Blasts(), 0);
  PostPos(1, 60.0f);
  Frame();
  EXPECT_TRUE(first->IsActive());
  EXPECT_EQ(ActiveFighters(1), 1);
}

TEST_F(ExplosionManagerTest, ShortRequestsAndGoneEnemiesAreDroppedWithALogLine) {
  Manager();
  // Fighter requests need nine fields. This one has eight, and the next names a handle that no
  // enemy has.
  g_CommandManager->Post("f_exp", "pos", "1,50,0,0,0,0,0,1", 0);  // 8 of 9 fields
  g_CommandManager->Post("f_exp", "object", "2,999999,0,0,0,1,1", 0);
  // Three fields, where a destroyer request needs at least seven, followed by a handle that is not
  // a number; each of the four requests is expected to leave one line containing "dropped".
  g_CommandManager->Post("d_exp", "pos", "0,50,0", 0);
  g_CommandManager->Post("d_exp", "object", "0,abc,1,0,0,0,0,0", 0);
  Frame();
  EXPECT_EQ(ActiveFighters(1) + ActiveFighters(2) + ActiveDestroyers(0), 0);
  int lines = 0;
  for (const std::string& line : m_Log.Lines()) lines += line.find("dropped") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, 4);
}

TEST_F(ExplosionManagerTest, ObjectRequestsFindTheEnemyByItsHandle) {
  Manager();
  auto fighter = std::make_unique<CHEnemy>("fighter", HENEMY_FIGHTER);
  fighter->SetPosition(D3DXVECTOR3(30.0f, 5.0f, -2.0f));
  fighter->m_Yaw = 3.14159265f / 2.0f;  // turned: its z axis stays z
  fighter->m_Pitch = 3.14159265f / 2.0f;  // pitched: its z axis turns
  fighter->m_Dirty = true;
  fighter->UpdateMatrix();
  // Object requests carry the enemy's handle as decimal text in the second field.
  const std::string handle = std::to_string(fighter->Handle());
  // Fields 3 to 5 have no effect.
  g_CommandManager->Post("f_exp", "object", "2," + handle + ",7,8,9,1,1", 0);
  g_CommandManager->Post("d_exp", "object", "0," + handle + ",0,0,1,0,0,0", 0);
  Frame();
  CHFighterExplosion* e = Manager().GetFighterPool(2)[0];
  ASSERT_TRUE(e->IsActive());
  EXPECT_FLOAT_EQ(e->Position().x, 30.0f);
  const D3DXMATRIX& w = fighter->GetWorldMatrix();
  // The fire orientation must equal the third row of the enemy's world matrix, its z axis, which
  // the pitch has moved off world z.
  EXPECT_NEAR(e->FireOrientation().x, w._31, 1e-5f);
  EXPECT_NEAR(e->FireOrientation().y, w._32, 1e-5f);
  EXPECT_NEAR(e->FireOrientation().z, w._33, 1e-5f);
  EXPECT_EQ(ActiveDestroyers(0), 1);
  // The destroyer explosion takes its position from the enemy, so y is 5.
  EXPECT_FLOAT_EQ(Manager().GetDestroyerPool(0)[0]->Main()->GetPosition().y, 5.0f);
}

TEST_F(ExplosionManagerTest, BlastMarkersNeedMoreThanSevenFieldsAndFaceTheDirection) {
  Manager();
  // Exactly seven fields start the explosion but show no marker.
  g_CommandManager->Post("d_exp", "pos", "0,10,0,0,1,0,0", 0);
  Frame();
  EXPECT_EQ(ActiveDestroyers(0), 1);
  EXPECT_EQ(MarkersShown(), 0);
  struct Case {
    const char* direction;
    D3DXVECTOR3 expected;
  } cases[] = {{"1,0,0", {1, 0, 0}}, {"0,1,0", {0, 1, 0}}, {"0,0,-1", {0, 0, -1}}, {"0,0,0", {0, 0, 1}}};
  int shown = 0;
  for (const Case& c : cases) {
    g_CommandManager->Post("d_exp", "pos", std::string("0,20,30,40,") + c.direction + ",x", 0);
    Frame();
    ++shown;
    ASSERT_EQ(MarkersShown(), shown);
    const D3DXMATRIX& w = Manager().Markers()[static_cast<size_t>(shown - 1)]->GetWorldMatrix();
    // The marker's +z axis (scaled by 2) lies along the direction; it stands at the position.
    EXPECT_NEAR(w._31, 2.0f * c.expected.x, 1e-4f) << c.direction;
    EXPECT_NEAR(w._32, 2.0f * c.expected.y, 1e-4f) << c.direction;
    EXPECT_NEAR(w._33, 2.0f * c.expected.z, 1e-4f) << c.direction;
    EXPECT_FLOAT_EQ(w._41, 20.0f);
    EXPECT_FLOAT_EQ(w._43, 40.0f);
  }
  // With every explosion of the kind running, a marker request shows nothing.
  for (int i = 0; i < 12; ++i) g_CommandManager->Post("d_exp", "pos", "0,20,30,40,1,0,0,1", 0);
  Frame();
  EXPECT_EQ(ActiveDestroyers(0), 15);
  EXPECT_EQ(MarkersShown(), 14);
  g_CommandManager->Post("d_exp", "pos", "0,20,30,40,1,0,0,1", 0);
  Frame();
  EXPECT_EQ(MarkersShown(), 14);
}

// Lights 1 to 7 go to the first seven explosions started.
TEST_F(ExplosionManagerTest, SevenLightsGoFirstFreeAndTheEighthExplosionRunsWithout) {
  Manager();
  // "f_exp" is served before "d_exp": the destroyer explosion comes eighth.
  for (int i = 0; i < 6; ++i) PostPos(2, 30.0f + static_cast<float>(i));
  g_CommandManager->Post("d_exp", "pos", "0,0,40,0,0,0,1", 0);
  PostPos(3, 20.0f);
  Frame();
  int held[8] = {};
  for (CHFighterExplosion* e : Manager().GetFighterPool(2)) {
    // held counts the holders of each light index; indices 1 to 7 fit in the array of 8.
    if (e->LightIndex() > 0) ++held[e->LightIndex()];
  }
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(held[i], 1) << i;
  EXPECT_EQ(Manager().GetFighterPool(3)[0]->LightIndex(), 7);
  CHDestroyerExplosion* eighth = Manager().GetDestroyerPool(0)[0];
  EXPECT_TRUE(eighth->IsActive());
  // Without a free light the destroyer explosion still runs, holding index -1.
  EXPECT_EQ(eighth->LightIndex(), -1);
  EXPECT_EQ(LightsOn(), 7);
}

TEST_F(ExplosionManagerTest, AFighterExplosionEndsAfterSevenSecondsOnceFadedAndDark) {
  Manager();
  PostPos(1, 50.0f);
  Frame(0.0f);
  CHFighterExplosion* e = Manager().GetFighterPool(1)[0];
  ASSERT_TRUE(e->IsActive());
  EXPECT_EQ(e->LightIndex(), 1);
  EXPECT_EQ(Blasts(), 1);
  // The blast runs from the explosion 64 units toward the camera.
  const CHEnemyShot& blast = g_CommandManager->GetEnemyShots().back();
  EXPECT_FLOAT_EQ(blast.start.x, 50.0f);
  // The blast starts at x = 50 and ends 64 units toward the camera at the origin: 50 - 64 = -14.
  EXPECT_NEAR(blast.end.x, -14.0f, 1e-4f);
  EXPECT_EQ(blast.number, HBLAST_SHOT_ID);
  EXPECT_EQ(blast.replyChannel, 0);
  bool lightGone = false;
  float t = 0.0f;
  // Steps of 0.05 s run until the explosion ends, with a 20 s cap so that a stuck explosion cannot
  // hang the test.
  while (e->IsActive() && t < 20.0f) {
    Frame(0.05f);
    t += 0.05f;
    if (e->LightIndex() == -1) lightGone = true;
    if (e->IsActive()) {
      EXPECT_TRUE(e->Main()->IsVisible() || e->Flash().Finished());
    }
  }
  EXPECT_TRUE(lightGone);
  EXPECT_FALSE(e->IsActive());
  // 7 s of explosion time run 1.5 times as fast as the game.
  EXPECT_NEAR(t, 7.0f / 1.5f, 0.1f);
  EXPECT_FALSE(e->Fire()->IsVisible());
  EXPECT_EQ(LightsOn(), 0);
}

TEST_F(ExplosionManagerTest, TheShipsAnswerToABlastNeverCutsABatterysShot) {
  Manager();
  // Every random draw gives 0: the fighter explosion's pieces fly through
  // the ship and graze it, adding hazards of their own.
  HSetRandomSource([] { return 0; });
  // With k = 10/√3 the explosion sits at (k, k, k), 10 units from the ship along (1, 1, 1).
  const float k = 10.0f / std::sqrt(3.0f);
  g_CommandManager->Post("f_exp", "pos", "2," + std::to_string(k) + "," + std::to_string(k) + "," +
                                             std::to_string(k) + ",0,0,0,1,1", 0);
  g_CommandManager->Post("d_exp", "pos", "0,0,40,0,0,0,1", 0);
  std::vector<CHEnemyShot> blasts;
  for (int frame = 0; frame < 60; ++frame) {
    Manager().Update(0.02f);
    for (const CHEnemyShot& shot : g_CommandManager->GetEnemyShots())
      if (shot.tag == "0" && shot.frames == 1) blasts.push_back(shot);
    EndFrame();
  }
  ASSERT_GE(blasts.size(), 3u) << "two blasts and at least one graze";
  for (const CHEnemyShot& blast : blasts) {
    EXPECT_EQ(blast.number, HBLAST_SHOT_ID);
    EXPECT_EQ(blast.replyChannel, 0);
  }
  // A beam in flight whose battery took id 9 (ids count up over the whole
  // run, so some battery does).
  const int32_t counted = g_BatteryCount;
  g_BatteryCount = 9;
  CHEnemyBeamLasers beam(0);
  ASSERT_EQ(beam.Load(), S_OK);
  g_BatteryCount = std::max(counted, g_BatteryCount);
  ASSERT_EQ(beam.Id(), 9);
  beam.Fire(D3DXVECTOR3(0.0f, 0.0f, -200.0f), D3DXVECTOR3(0.0f, 0.0f, -3.0f));
  ASSERT_EQ(beam.Update(0.01f), S_OK);
  ASSERT_TRUE(beam.m_Alive);
  EndFrame();
  // The ship answers every blast that strikes it as it answers any hazard:
  // the record's id on "cease_fire" and its reply digit.
  for (const CHEnemyShot& blast : blasts) {
    char mailbox[24], number[16];
    std::snprintf(mailbox, sizeof mailbox, "cease_fire%d", blast.replyChannel);
    std::snprintf(number, sizeof number, "%d", blast.number);
    g_CommandManager->Post(mailbox, number, "0,0,0", 0);
  }
  ASSERT_EQ(beam.Update(0.01f), S_OK);
  EXPECT_TRUE(beam.m_Alive) << "a blast's answer cut the beam";
}

TEST_F(ExplosionManagerTest, BonusStyleHasNoHazardNoFireAndItsOwnSound) {
  CHDefinitionCache definitions;
  CHFighterExplosion bonus(-1, false, false, &definitions);
  ASSERT_EQ(bonus.Init(), S_OK);
  EXPECT_EQ(bonus.Fire(), nullptr);
  bonus.PlaceAt(10, 0, 0, nullptr);
  // The bonus style starts without adding a blast hazard and posts the "bonus_exp" sound.
  bonus.Start(true, true);
  EXPECT_EQ(Blasts(), 0);
  ASSERT_FALSE(g_CommandManager->GetSoundEvents().empty());
  EXPECT_EQ(g_CommandManager->GetSoundEvents().back().name, "bonus_exp");
  EXPECT_FALSE(bonus.Main()->GetPart("sprite0")->m_Visible);
  EXPECT_FLOAT_EQ(bonus.FlashSprite()->m_HalfWidth, 32.0f);
  bonus.Update(0.01f);
  // 0.01 s of game time is 0.015 s of explosion time, so the flash half width falls by 0.015 × 284
  // × 2 = 8.52, from 32 to 23.48.
  EXPECT_NEAR(bonus.FlashSprite()->m_HalfWidth, 32.0f - 0.015f * 284.0f * 2.0f, 1e-3f);

  CHFighterExplosion silent(8, true, true, &definitions);
  ASSERT_EQ(silent.Init(), S_OK);
  // The bonus explosion's sound is cleared first, so that an empty sound list here shows that
  // style 8 posts none.
  Drain();
  silent.PlaceAt(10, 0, 0, nullptr);
  silent.Start(true, true);
  EXPECT_TRUE(g_CommandManager->GetSoundEvents().empty());
  EXPECT_EQ(Blasts(), 1);
}

// A second Init of a pool owner or of one pooled effect replaces what the
// first made: the pools keep their sizes, and the first set is freed (the
// heap holds one set, not two).
class SecondInitTest : public EffectsFixture {};

TEST_F(SecondInitTest, ASecondInitReplacesTheFirstSet) {
  g_Settings.Gibs = true;
  struct Case {
    const char* name;
    std::function<CHObject*()> make;
    std::function<size_t(CHObject*)> pooled;  // objects in the owner's pools
  };
  // Single effects own no pools, so they count zero pooled objects.
  const auto none = [](CHObject*) { return size_t{0}; };
  const Case cases[] = {
      {"explosion manager", [] { return new CHExplosionManager(); },
       [](CHObject* o) {
         auto* m = static_cast<CHExplosionManager*>(o);
         size_t n = m->Markers().size();
         for (int kind = 0; kind < CHExplosionManager::kFighterKinds; ++kind) n += m->GetFighterPool(kind).size();
         for (int kind = 0; kind < CHExplosionManager::kDestroyerKinds; ++kind) n += m->GetDestroyerPool(kind).size();
         return n;
       }},
      {"effect manager", [] { return new CHVFXManager(); },
       [](CHObject* o) {
         size_t n = 0;
         for (int kind = 0; kind < HVFX_KINDS; ++kind) n += static_cast<CHVFXManager*>(o)->Pool(kind).size();
         return n;
       }},
      {"fighter explosion", [] { return new CHFighterExplosion(0, false, true); }, none},
      {"destroyer explosion", [] { return new CHDestroyerExplosion(0); }, none},
      {"effect", [] { return new CHVFX(HVFX_PLASMA); }, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CHObject> object(c.make());
    // The heap is measured after the object is built, so empty excludes the object itself and once
    // - empty is the cost of one Init.
    const size_t empty = testsupport::HeapInUse();
    ASSERT_EQ(object->Init(), S_OK);
    const size_t once = testsupport::HeapInUse();
    // Init must allocate something, or the growth check that follows would prove nothing.
    ASSERT_GT(once, empty);
    const size_t pooled = c.pooled(object.get());
    ASSERT_EQ(object->Init(), S_OK);
    EXPECT_EQ(c.pooled(object.get()), pooled);
    const size_t twice = testsupport::HeapInUse();
    // Without freeing, the second load adds a whole set again.
    EXPECT_LT(twice, once + (once - empty) / 4)
        << "the heap grew by " << static_cast<long long>(twice) - static_cast<long long>(once)
        << " bytes; the first set took " << once - empty;
  }
}

// Every random draw gives 0: each piece flies along -(1, 1, 1) from 5 units
// out, so a blast placed 10 units out along +(1, 1, 1) sends all twenty
// pieces through the ship.
class GrazeTest : public ExplosionManagerTest {};

TEST_F(GrazeTest, PiecesOfStylesZeroAndFourClangOnceEachOthersNever) {
  HSetRandomSource([] { return 0; });
  CHDefinitionCache definitions;
  const float k = 10.0f / std::sqrt(3.0f);
  for (int style : {0, 4, 8, 9}) {
    CHFighterExplosion e(style, false, true, &definitions);
    ASSERT_EQ(e.Init(), S_OK);
    // Drain empties the hazard list, so the blast count starts from this explosion alone.
    Drain();
    e.PlaceAt(k, k, k, nullptr);
    e.Start(true, false);
    const int start = Blasts();
    EXPECT_EQ(start, 1);
    int grazes = 0;
    for (int frame = 0; frame < 60; ++frame) {
      // No EndFrame runs in this loop, so the hazard list only grows and each increase is a new
      // graze.
      const size_t before = g_CommandManager->GetEnemyShots().size();
      e.Update(0.02f);
      grazes += static_cast<int>(g_CommandManager->GetEnemyShots().size() - before);
    }
    const bool clangs = style == 0 || style == 4;
    // Styles 0 and 4 give exactly one graze per piece, twenty in all. Styles 8 and 9 give none.
    EXPECT_EQ(grazes, clangs ? 20 : 0) << style;
    for (int i = 0; i < CHFighterExplosion::kPieces; ++i) EXPECT_EQ(e.Grazed(i), clangs) << style;
  }
}

TEST_F(ExplosionManagerTest, DebrisDirectionsAreUnitVectorsAndZeroDrawsStayDefined) {
  // Every axis draw is 0, yet each piece direction must still come out with length 1 and every
  // position must stay finite.
  HSetRandomSource([] { return 10; });  // coarse draw 10 * 0.1 - 1 = 0 on every axis
  CHDefinitionCache definitions;
  CHFighterExplosion e(0, false, true, &definitions);
  ASSERT_EQ(e.Init(), S_OK);
  e.PlaceAt(40, 0, 0, nullptr);
  e.Start(true, false);
  for (int frame = 0; frame < 10; ++frame) e.Update(0.05f);
  for (int i = 0; i < CHFighterExplosion::kPieces; ++i) {
    const D3DXVECTOR3& d = e.PieceDirection(i);
    EXPECT_NEAR(D3DXVec3Length(&d), 1.0f, 1e-5f);
    const D3DXVECTOR3& p = e.Piece(i)->GetPosition();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  }
}

TEST_F(ExplosionManagerTest, DestroyerCloudsFlyTheSameTenWaysEveryRun) {
  CHDefinitionCache definitions;
  CHDestroyerExplosion e(0, &definitions);
  ASSERT_EQ(e.Init(), S_OK);
  D3DXVECTOR3 first[CHDestroyerExplosion::kClouds];
  // The same Prepare twice must move every cloud the same way within 1e-3, so cloud paths do not
  // change from run to run.
  for (int run = 0; run < 2; ++run) {
    e.Prepare(D3DXVECTOR3(0, 0, 100), D3DXVECTOR3(0, 0, 1), 30);
    e.Start(true);
    for (int frame = 0; frame < 10; ++frame) e.Update(0.05f);
    for (int i = 0; i < CHDestroyerExplosion::kClouds; ++i) {
      D3DXVECTOR3 moved = e.Cloud(i)->GetPosition() - D3DXVECTOR3(0, 0, 100);
      if (run == 0) first[i] = moved;
      EXPECT_NEAR(moved.x, first[i].x, 1e-3f);
      EXPECT_NEAR(moved.y, first[i].y, 1e-3f);
      EXPECT_NEAR(moved.z, first[i].z, 1e-3f);
    }
    // At most 400 steps of 0.05 s, 20 s in all, for the explosion to end; it must have lasted at
    // least 5 s of its own time.
    for (int frame = 0; frame < 400 && e.IsActive(); ++frame) e.Update(0.05f);
    ASSERT_FALSE(e.IsActive());
    EXPECT_GE(e.Time(), 5.0f);
  }
  // A direction drawn as (0, 0, 0) leaves its cloud in place.
  HSetRandomSource([] { return 5; });
  CHDestroyerExplosion still(0, &definitions);
  ASSERT_EQ(still.Init(), S_OK);
  still.Prepare(D3DXVECTOR3(0, 0, 100), D3DXVECTOR3(0, 0, 1), 30);
  still.Start(true);
  for (int frame = 0; frame < 10; ++frame) still.Update(0.05f);
  for (int i = 0; i < CHDestroyerExplosion::kClouds; ++i) EXPECT_FLOAT_EQ(still.Cloud(i)->GetPosition().z, 100.0f);
}

TEST_F(ExplosionManagerTest, StyleOneShowsNoFireKeepsItsLightDarkAndRunsTenSeconds) {
  CHDefinitionCache definitions;
  CHDestroyerExplosion e(1, &definitions);
  ASSERT_EQ(e.Init(), S_OK);
  e.Prepare(D3DXVECTOR3(50, 0, 0), D3DXVECTOR3(0, 0, 1), 30);
  e.Start(true);
  // Style 1 still takes light 1, but after an update its diffuse red is 0 on the null device, and
  // its fire stays hidden.
  ASSERT_EQ(e.LightIndex(), 1);
  e.Update(0.05f);
  D3DLIGHT9 light{};
  static_cast<CHNullDevice*>(m_Graphics->m_pDevice)->GetLight(1, &light);
  EXPECT_FLOAT_EQ(light.Diffuse.r, 0.0f);
  EXPECT_FALSE(e.Fire()->IsVisible());
  float t = 0.05f;
  while (e.IsActive() && t < 30.0f) {
    e.Update(0.05f);
    t += 0.05f;
  }
  // Counting from the first 0.05 s step, the explosion ends between 10 and 10.2 s of game time.
  EXPECT_GE(t, 10.0f);
  EXPECT_LT(t, 10.2f);
}

TEST_F(ExplosionManagerTest, AShockWaveTurnsOntoTheRequestDirection) {
  CHDefinitionCache definitions;
  CHDestroyerExplosion e(2, &definitions);
  ASSERT_EQ(e.Init(), S_OK);
  ASSERT_NE(e.Blast(), nullptr);
  // The shock wave stays hidden until Start.
  EXPECT_FALSE(e.Blast()->IsVisible());
  e.Prepare(D3DXVECTOR3(50, 0, 0), D3DXVECTOR3(0, 1, 0), 30);
  e.Start(true);
  EXPECT_TRUE(e.Blast()->IsVisible());
  e.Update(0.1f);
  const D3DXMATRIX& w = e.Blast()->GetWorldMatrix();
  const float s = e.Blast()->m_Scale.x;
  EXPECT_GT(s, 5.0f);
  // The third row of the world matrix is (·, s, 0), so its +z axis, scaled by s, lies along the
  // requested direction (0, 1, 0).
  EXPECT_NEAR(w._32, s, 1e-3f);
  EXPECT_NEAR(w._33, 0.0f, 1e-3f);
}

}  // namespace

namespace {

using effects_test::EffectsFixture;

class ScreenFlashTest : public EffectsFixture {};

TEST_F(ScreenFlashTest, ABurningExplosionInViewFeedsGlareAndBlurOneBehindDoesNot) {
  g_Settings.Gibs = true;
  CHDefinitionCache definitions;
  struct Case {
    D3DXVECTOR3 at;
    bool seen;
  } cases[] = {{{60, 0, 0}, true}, {{-60, 0, 0}, false}};
  for (const Case& c : cases) {
    CHFighterExplosion e(0, true, true, &definitions);
    ASSERT_EQ(e.Init(), S_OK);
    // The globals are reset for each case, so the behind case cannot pass on what the in-view case
    // left.
    g_Glare = CHGlare();
    g_ExplosionBlur = D3DXVECTOR3(0.5f, 0.5f, 0.0f);
    e.PlaceAt(c.at.x, c.at.y, c.at.z, nullptr);
    e.Start(true, false);
    e.Update(0.01f);
    EXPECT_EQ(g_ExplosionBlur.z > 0.0f, c.seen);
    EXPECT_EQ(g_Glare.count > 0, c.seen);
    if (c.seen) {
      // Straight ahead, the blur centre stays at (0.5, 0.5).
      EXPECT_NEAR(g_ExplosionBlur.x, 0.5f, 1e-3f);
      EXPECT_NEAR(g_ExplosionBlur.y, 0.5f, 1e-3f);
    }
    // Once the fire has faded the feed stops and the blur is switched off.
    for (int i = 0; i < 60; ++i) e.Update(0.02f);
    // After 60 steps of 0.02 s the fire has faded, and the blur strength is back to 0.
    EXPECT_FLOAT_EQ(g_ExplosionBlur.z, 0.0f);
  }
  // The globals are restored so that later tests start from the same glare and blur.
  g_ExplosionBlur = D3DXVECTOR3(0.5f, 0.5f, 0.0f);
  g_Glare = CHGlare();
}

}  // namespace
