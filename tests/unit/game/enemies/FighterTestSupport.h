// Helpers of the fighter tests: fighters made from the shipped data and
// placed, straight paths, and player shots aimed at a point.
#pragma once
#include <memory>
#include <string>

#include "Halvo/files/HFile.h"
#include "Halvo/scene/HBezierPath.h"
#include "game/enemies/HFighter.h"
#include "support/TestUtil.h"
#include "tools/HSplineWriter.h"
#include "unit/game/enemies/EnemyFixture.h"

namespace enemytest {

class FighterFixture : public Fixture {
 protected:
  // A loaded fighter of the type, released (visible, full life, armed) at
  // `at` with the default heading -x and no path.
  std::unique_ptr<CHFighter> Launch(int type, const D3DXVECTOR3& at, float speed = 20.0f) {
    auto fighter = std::make_unique<CHFighter>(type);
    EXPECT_EQ(fighter->Load(), S_OK);
    fighter->SetVisible(false);
    fighter->SetEngineSound(0.0f, 0.0f, 0.0f);
    fighter->Release(nullptr, speed, 1.0f);
    fighter->SetPosition(at);
    return fighter;
  }

  // A straight path from `from` along `direction` (unit), 1000 units long.
  std::unique_ptr<CHBezierPath> StraightPath(const D3DXVECTOR3& from, const D3DXVECTOR3& direction,
                                             float length = 1000.0f) {
    const D3DXVECTOR3 to = from + direction * length;
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(BuildSplineFile("line", false,
                                {{from, from + direction * (length / 3.0f), to - direction * (length / 3.0f), to}},
                                &bytes, &error))
        << error;
    testutil::WriteFile("Halvo/splines/line.spl", std::string(bytes.begin(), bytes.end()));
    CHFile file("Halvo\\Splines\\line.spl", false);
    EXPECT_EQ(file.Load(), S_OK);
    auto path = std::make_unique<CHBezierPath>();
    EXPECT_TRUE(path->Load(file));
    return path;
  }

  // A player shot of this frame that flies along +x and passes through
  // `target` (its previous point 12 units before it, reach 20).
  void Shoot(const D3DXVECTOR3& target, const std::string& kind, float damage, int group, const std::string& tag,
             const D3DXVECTOR3& direction = D3DXVECTOR3(1.0f, 0.0f, 0.0f)) {
    const D3DXVECTOR3 tail = target - direction * 12.0f;
    m_Commands.AddPlayerShot(tail + direction, direction, damage, 20.0f, group, tail, kind, tag, 0);
  }
};

}  // namespace enemytest
