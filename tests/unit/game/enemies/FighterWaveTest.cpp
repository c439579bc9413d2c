// A wave of fighters against a scripted ship, headless: they fly in along
// their path, fire at the ship, take its shots, die and explode, all seen
// through the commands and records they post.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/HRandom.h"
#include "unit/game/enemies/FighterTestSupport.h"

namespace {

// The wave's course depends on the random draws: it starts from the
// generator's start state, whatever ran before in the process.
class FighterWaveTest : public enemytest::FighterFixture {
 protected:
  void SetUp() override {
    FighterFixture::SetUp();
    HSetRandomSource(nullptr);
    HSrand(1);
  }
};

// The distance of the origin from the segment a..b.
float DistanceFromOrigin(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  const D3DXVECTOR3 ab = b - a;
  const float len2 = D3DXVec3LengthSq(&ab);
  float t = len2 > 0.0f ? -D3DXVec3Dot(&a, &ab) / len2 : 0.0f;
  t = std::fmax(0.0f, std::fmin(1.0f, t));
  const D3DXVECTOR3 p = a + ab * t;
  return D3DXVec3Length(&p);
}

TEST_F(FighterWaveTest, AWaveApproachesFiresTakesHitsDiesAndExplodes) {
  constexpr int kFighters = 4;
  constexpr float kDt = 1.0f / 60.0f;
  auto path = StraightPath(D3DXVECTOR3(-320.0f, 0.0f, 6.0f), D3DXVECTOR3(1.0f, 0.0f, 0.0f), 1000.0f);
  std::vector<std::unique_ptr<CHFighter>> wave;
  for (int i = 0; i < kFighters; ++i) {
    wave.push_back(std::make_unique<CHFighter>(i % 2));
    ASSERT_EQ(wave.back()->Load(), S_OK);
    wave.back()->SetVisible(false);
    wave.back()->SetEngineSound(0.0f, 0.0f, 0.0f);
  }

  float closest[kFighters];
  for (float& c : closest) c = 1e9f;
  int hazards = 0, shipHits = 0, replies = 0, released = 0, shots = 0;
  std::set<int32_t> exploded;
  float clock = 0.0f, releaseTimer = 0.0f;
  for (int frame = 0; frame < 60 * 40 && static_cast<int>(exploded.size()) < kFighters; ++frame) {
    clock += kDt;
    releaseTimer += kDt;
    // The ship answers the hazards of the last frame that pass near it.
    for (const CHEnemyShot& hazard : m_Commands.GetEnemyShots()) {
      ++hazards;
      if (DistanceFromOrigin(hazard.start, hazard.end) < 2.0f) {
        ++shipHits;
        m_Commands.Post("cease_fire" + std::to_string(hazard.replyChannel), std::to_string(hazard.number), "0,0,0", 0);
      }
    }
    // From the seventh second on its guns fire at every fighter in sight, six times a second.
    if (clock > 7.0f && frame % 10 == 0)
      for (auto& f : wave)
        if (f->IsVisible() && f->m_Life > 0.0f) {
          D3DXVECTOR3 dir = f->GetPosition();
          D3DXVec3Normalize(&dir, &dir);
          const D3DXVECTOR3 tail = f->GetPosition() - dir * 6.0f;
          m_Commands.AddPlayerShot(tail + dir * 4.0f, dir, 3.0f, 3.0f, 0, tail, "laser", std::to_string(++shots), 0);
        }
    // The mission: one release every half second, then every fighter's frame.
    if (released < kFighters && releaseTimer >= 0.5f) {
      releaseTimer = 0.0f;
      wave[static_cast<size_t>(released++)]->Release(path.get(), 30.0f, 1.0f);
    }
    for (size_t i = 0; i < wave.size(); ++i) {
      ASSERT_EQ(wave[i]->Update(kDt), S_OK);
      if (wave[i]->IsVisible()) closest[i] = std::fmin(closest[i], D3DXVec3Length(&wave[i]->GetPosition()));
    }
    replies += static_cast<int>(Mail("fighter_hit0").size());
    for (const CHCommand& request : Mail("f_exp", "object")) {
      const std::vector<float> f = enemytest::Numbers(request.argument);
      ASSERT_GE(f.size(), 2u);
      CHEnemy* enemy = g_EnemyRegistry.Find(static_cast<int32_t>(f[1]));
      ASSERT_NE(enemy, nullptr) << "the request names a live fighter";
      exploded.insert(enemy->Handle());
    }
    EndFrame();
  }

  EXPECT_EQ(released, kFighters);
  for (float c : closest) EXPECT_LT(c, 200.0f) << "every fighter came within firing range";
  EXPECT_GT(hazards, 0) << "they fired";
  EXPECT_GT(shipHits, 0) << "and hit the ship";
  EXPECT_GE(replies, kFighters) << "the ship's shots hit them";
  EXPECT_EQ(static_cast<int>(exploded.size()), kFighters) << "every fighter exploded once";
  EXPECT_EQ(g_LevelStats[14], kFighters);
  for (auto& f : wave) {
    EXPECT_TRUE(f->m_Done);
    EXPECT_FALSE(f->IsVisible());
  }
}

}  // namespace
