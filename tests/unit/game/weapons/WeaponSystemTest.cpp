// The weapon system: selection keys, upgrades and their reports.
#include <array>
#include <memory>
#include <string>

#include "Halvo/scene/HSceneObject.h"
#include "game/weapons/HWeapon.h"
#include "game/weapons/HWeaponSystem.h"
#include "WeaponFixture.h"

namespace weapontest {
namespace {

class WeaponSystemTest : public WeaponFixture {
 protected:
  CHWeaponSystem& MakeSystem() {
    m_System = std::make_unique<CHWeaponSystem>(m_Ship.get());
    EXPECT_EQ(m_System->Load(), S_OK);
    m_Commands.Update();
    return *m_System;
  }
  void Step(float dt = kFrame) {
    Frame([&] { EXPECT_EQ(m_System->Update(dt), S_OK); });
  }
  void Key(const char* key) { Post("keyboard", key, "1"); }
  void TearDown() override {
    m_System.reset();
    WeaponFixture::TearDown();
  }
  std::unique_ptr<CHWeaponSystem> m_System;
};

TEST_F(WeaponSystemTest, NewGameStepsBetweenLasersAndRockets) {
  CHWeaponSystem& system = MakeSystem();
  EXPECT_EQ(system.CurrentGroup(), 0);
  EXPECT_TRUE(system.Gun(0, 0)->IsActive());
  EXPECT_FALSE(system.Gun(0, 1)->IsActive());
  const struct {
    const char* key;
    int group;
  } steps[] = {{"weapons1", 4}, {"weapons1", 0}, {"weapons2", 4}, {"weapons2", 0}};
  for (const auto& s : steps) {
    Key(s.key);
    Step();
    EXPECT_EQ(system.CurrentGroup(), s.group) << s.key;
    EXPECT_EQ(Count("game_interface", "activate_weapon"), 1);
  }
  EXPECT_EQ(g_WeaponState[HWS_TARGETING], 0);
}

TEST_F(WeaponSystemTest, AGroupWithoutGunsCannotBeSelected) {
  CHWeaponSystem& system = MakeSystem();
  Key("beamlasers");
  Step();
  EXPECT_EQ(system.CurrentGroup(), 0);
  EXPECT_EQ(Count("game_interface", "activate_weapon"), 0);
  EXPECT_EQ(Count("game_interface", "change_target"), 0);
  // With no group at all nothing is selected.
  for (int word : {HWS_LASER_COUNT, HWS_ROCKET_COUNT}) g_WeaponState[word] = 0;
  Key("weapons1");
  Step();
  EXPECT_EQ(system.CurrentGroup(), 0);
  EXPECT_EQ(Count("game_interface", "activate_weapon"), 0);
}

TEST_F(WeaponSystemTest, SelectingTwoLightningGunsShowsTheirSlots) {
  g_WeaponState[HWS_LIGHTNING_COUNT] = 2;
  CHWeaponSystem& system = MakeSystem();
  Key("lightning");
  Step();
  EXPECT_EQ(system.CurrentGroup(), 3);
  EXPECT_TRUE(system.Gun(3, 0)->IsActive());
  EXPECT_TRUE(system.Gun(3, 1)->IsActive());
  EXPECT_FALSE(system.Gun(3, 2)->IsActive());
  EXPECT_FALSE(system.Gun(0, 0)->IsActive());
  const bool shown[4] = {true, true, false, false};
  for (int s = 0; s < 4; ++s) {
    ASSERT_NE(system.Marker(s), nullptr);
    EXPECT_EQ(system.Marker(s)->m_Visible != 0, shown[s]) << s;
  }
  EXPECT_EQ(Arguments("game_interface", "activate_weapon"), std::vector<std::string>{"l,2"});
  EXPECT_EQ(Arguments("game_interface", "update_weapon_icons"),
            std::vector<std::string>{"3,0,0,1,0,0,2,1,0"});
  // 24 switch-off reports, then the lightning gun's own "3" (posted only
  // when a lightning gun is switched on) comes last.
  const std::vector<std::string> targets = Arguments("game_interface", "change_target");
  ASSERT_FALSE(targets.empty());
  EXPECT_EQ(targets.back(), "3");
}

TEST_F(WeaponSystemTest, TheLitLampsShowWhereTheMountsInUseSit) {
  // Where a part of the model sits: the middle of its geometry.
  const auto centre = [](const CHSceneObject* node) {
    const D3DXVECTOR3 local(node->m_Bounds.m_Centre.x, node->m_Bounds.m_Centre.y, node->m_Bounds.m_Centre.z);
    D3DXVECTOR3 at;
    D3DXVec3TransformCoord(&at, &local, node->GetMatrix());
    return at;
  };
  // The corner of each of four points among them: upper or lower, one side or the other.
  const auto corners = [](const D3DXVECTOR3 (&p)[4]) {
    D3DXVECTOR3 mean(0.0f, 0.0f, 0.0f);
    for (const D3DXVECTOR3& v : p) mean += v * 0.25f;
    std::array<int, 4> corner{};
    int seen = 0;
    for (int i = 0; i < 4; ++i) {
      corner[i] = (p[i].z > mean.z ? 2 : 0) + (p[i].y > mean.y ? 1 : 0);
      seen |= 1 << corner[i];
    }
    EXPECT_EQ(seen, 15) << "four points in four corners";
    return corner;
  };
  CHWeaponSystem& system = MakeSystem();
  CHSceneObject* hull = m_Ship->GetPart("kestravon");
  ASSERT_NE(hull, nullptr);
  D3DXVECTOR3 lampAt[4];
  for (int s = 0; s < 4; ++s) {
    ASSERT_NE(system.Marker(s), nullptr);
    lampAt[s] = centre(system.Marker(s));
  }
  const std::array<int, 4> lampCorner = corners(lampAt);
  for (int kind = 0; kind < HWEAPON_KINDS; ++kind) {
    const std::string prefix = system.Groups()[kind].name;
    const char* suffixes[4] = {"_l", "_r", "_l2", "_r2"};
    CHSceneObject* mounts[4];
    D3DXVECTOR3 mountAt[4];
    for (int m = 0; m < 4; ++m) {
      mounts[m] = hull->FindChild(prefix + suffixes[m]);
      ASSERT_NE(mounts[m], nullptr) << prefix + suffixes[m];
      mountAt[m] = centre(mounts[m]);
    }
    const std::array<int, 4> mountCorner = corners(mountAt);
    for (int count = 1; count <= 4; ++count) {
      system.SelectGroup(kind, count);
      // Each lamp is lit exactly when the mount in its corner is in use.
      for (int s = 0; s < 4; ++s) {
        for (int m = 0; m < 4; ++m) {
          if (mountCorner[m] != lampCorner[s]) continue;
          EXPECT_EQ(mounts[m]->m_Visible != 0, system.Marker(s)->m_Visible != 0)
              << prefix + suffixes[m] << " with count " << count;
        }
      }
    }
  }
}

TEST_F(WeaponSystemTest, TwoKeysInOneFrameSelectBothInOrder) {
  g_WeaponState[HWS_PLASMA_COUNT] = 1;
  CHWeaponSystem& system = MakeSystem();
  Key("rockets");
  Key("plasma");
  Step();
  EXPECT_EQ(system.CurrentGroup(), 2);
  EXPECT_EQ(Arguments("game_interface", "activate_weapon"), (std::vector<std::string>{"rl,1", "p,1"}));
  EXPECT_EQ(Arguments("game_interface", "change_target").back(), "2");
  // Paused, a key is ignored and an upgrade applied.
  g_GameSpeed = 0.0f;
  Key("lasers");
  Post("weapon_upgrade", "plasma");
  Step(0.0f);
  EXPECT_EQ(system.CurrentGroup(), 2);
  EXPECT_EQ(g_WeaponState[HWS_PLASMA_COUNT], 2);
}

TEST_F(WeaponSystemTest, UpgradesRaiseCountsAndAmmunitionUpToTheirCaps) {
  CHWeaponSystem& system = MakeSystem();
  const struct {
    const char* command;
    int word;
    int from, to;
  } cases[] = {
      {"laser1", HWS_LASER_COUNT, 4, 4},     {"laser2", HWS_BEAM_COUNT, 0, 1},
      {"lightning", HWS_LIGHTNING_COUNT, 3, 4}, {"rocket2", HWS_ROCKET2_COUNT, 1, 2},
      {"rocket1up", HWS_ROCKET_AMMO, 97, 99}, {"rocket2up", HWS_ROCKET2_AMMO, 80, 90},
  };
  for (const auto& c : cases) {
    g_WeaponState[c.word] = c.from;
    Post("weapon_upgrade", c.command);
    Step();
    EXPECT_EQ(g_WeaponState[c.word], c.to) << c.command;
    // The refresh re-selects the current group and reports it.
    EXPECT_EQ(Count("game_interface", "update_weapon_icons"), 1) << c.command;
  }
  // An upgrade with an argument does nothing.
  Post("weapon_upgrade", "laser2", "1");
  Step();
  EXPECT_EQ(g_WeaponState[HWS_BEAM_COUNT], 1);
  EXPECT_TRUE(m_Log.Contains("laser2"));
  EXPECT_EQ(system.CurrentGroup(), 0);
}

TEST_F(WeaponSystemTest, RateAndTargetingUpgrades) {
  CHWeaponSystem& system = MakeSystem();
  Post("weapon_upgrade", "rate");
  Post("weapon_upgrade", "targeting");
  Step();
  EXPECT_EQ(Arguments("game_interface", "laser_rate"), std::vector<std::string>{"on"});
  EXPECT_EQ(Arguments("game_interface", "rocket_rate"), std::vector<std::string>{"on"});
  EXPECT_EQ(Arguments("game_interface", "targeting"), std::vector<std::string>{"on"});
  for (int s = 0; s < 4; ++s) {
    EXPECT_FLOAT_EQ(system.Gun(0, s)->RateFactor(), 2.0f);
    EXPECT_FLOAT_EQ(system.Gun(4, s)->RateFactor(), 2.0f);
    EXPECT_FLOAT_EQ(system.Gun(5, s)->RateFactor(), 2.0f);
    EXPECT_FLOAT_EQ(system.Gun(1, s)->RateFactor(), 1.0f);
  }
}

TEST_F(WeaponSystemTest, RocketGroupsReportEmptyAmmunitionEveryFrame) {
  g_WeaponState[HWS_ROCKET2_COUNT] = 1;
  CHWeaponSystem& system = MakeSystem();
  Key("rockets2");
  Step();
  EXPECT_EQ(system.CurrentGroup(), 5);
  EXPECT_EQ(g_WeaponState[HWS_TARGETING], 2);
  Step();
  EXPECT_EQ(Count("game_interface", "update_weapon_icons"), 1);
  Key("lasers");
  Step();
  EXPECT_EQ(g_WeaponState[HWS_TARGETING], 0);
  Step();
  EXPECT_EQ(Count("game_interface", "update_weapon_icons"), 0);
}

TEST_F(WeaponSystemTest, AShipWithoutMountsFliesWithSilentGuns) {
  CHGameObject bare("bare");
  CHWeaponSystem system(&bare);
  EXPECT_EQ(system.Load(), S_OK);
  Press();
  Frame([&] { system.Update(1.0f); });
  Frame([&] { system.Update(1.0f); });
  EXPECT_TRUE(m_Log.Contains("kestravon"));
  EXPECT_TRUE(m_Shots.empty());
}

}  // namespace
}  // namespace weapontest
