// Helpers of the mission tests: mission files written as loose files, the
// view sector of the ship, frames of a mission, and a scripted ship whose guns
// hit every enemy in sight.
#pragma once
#include <memory>
#include <string>

#include "Halvo/core/HApplication.h"
#include "Halvo/core/HUtil.h"
#include "game/enemies/HDestroyer.h"
#include "game/enemies/HFighter.h"
#include "game/mission/HArcadeMission.h"
#include "support/TestUtil.h"
#include "unit/game/enemies/EnemyFixture.h"

namespace missiontest {

class Fixture : public enemytest::Fixture {
 protected:
  void SetUp() override {
    enemytest::Fixture::SetUp();
    g_ControlEnabled = 1;
    g_FrameDelta = 0.1f;
    // The ship's view sector: 45 degrees up, 10 degrees down.
    g_SectorEdge1 = D3DXVECTOR3(-0.7071068f, 0.0f, 0.7071068f - 3.0f);
    g_SectorEdge2 = D3DXVECTOR3(-0.9848078f, 0.0f, -0.1736482f - 3.0f);
  }

  // A mission file as the loose file of level index 98 ("mission99.txt").
  static constexpr int kLevel = 98;
  static void WriteMission(const std::string& text) { testutil::WriteFile("Halvo/missions/mission99.txt", text); }

  // A loaded mission of the level.
  std::unique_ptr<CHArcadeMission> LoadMission(int level = kLevel) {
    auto mission = std::make_unique<CHArcadeMission>(level);
    EXPECT_EQ(mission->Load(), S_OK);
    return mission;
  }

  // One frame: the mission's update, then the end of the frame.
  void Frame(CHArcadeMission& mission, float dt = 0.1f) {
    g_FrameDelta = dt;
    ASSERT_EQ(mission.Update(dt), S_OK);
    EndFrame();
  }

  // The scripted ship's guns: one shot through every fighter in sight that
  // still lives, and one through the target engine of every destroyer.
  void ShootEverything(int* shots) {
    for (CHEnemy* e : g_Enemies) {
      if (!e->IsVisible() || e->m_Done) continue;
      D3DXVECTOR3 target;
      if (auto* f = dynamic_cast<CHFighter*>(e)) {
        if (f->m_Life <= 0.0f) continue;
        target = f->GetPosition();
      } else if (auto* d = dynamic_cast<CHDestroyer*>(e)) {
        const int engine = d->TargetEngine();
        if (engine < 0) continue;
        const CHTransform& box = d->m_Engines[static_cast<size_t>(engine)].box;
        target = (box.m_WorldMin + box.m_WorldMax) * 0.5f;
      } else {
        continue;
      }
      D3DXVECTOR3 dir = target;
      if (D3DXVec3Length(&dir) < 1e-3f) dir = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
      D3DXVec3Normalize(&dir, &dir);
      const D3DXVECTOR3 tail = target - dir * 12.0f;
      m_Commands.AddPlayerShot(tail + dir * 4.0f, dir, 5.0f, 20.0f, 0, tail, "laser", std::to_string(++*shots), 0);
    }
  }
};

}  // namespace missiontest
