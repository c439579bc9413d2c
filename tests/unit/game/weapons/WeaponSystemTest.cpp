// The weapon system: selection keys, upgrades and their reports, and where
// its guns start their shots.
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Halvo/scene/HAutoSprite.h"
#include "Halvo/scene/HSceneObject.h"
#include "game/weapons/HBeamGuns.h"
#include "game/weapons/HBoltGuns.h"
#include "game/weapons/HLightningGuns.h"
#include "game/weapons/HRocketGuns.h"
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

// The shots a gun started in the last frame: the bolts and rockets that are
// flying now and were not before it (`flying` holds those and is brought up
// to date), or the muzzle end of a shown beam strip, which the beam laser and
// the lightning start one unit behind their muzzle.
std::vector<D3DXVECTOR3> NewStarts(CHWeapon* gun, std::set<const CHGameObject*>* flying) {
  std::vector<D3DXVECTOR3> starts;
  auto launched = [&](const CHGameObject* shot) {
    if (!shot->IsVisible()) {
      flying->erase(shot);
    } else if (flying->insert(shot).second) {
      starts.push_back(shot->GetPosition());
    }
  };
  auto beam = [&](const CHAutoSprite* strip) {
    D3DXVECTOR3 along = strip->m_End - strip->m_Start;
    D3DXVec3Normalize(&along, &along);
    starts.push_back(strip->m_Start + along);
  };
  if (auto* bolts = dynamic_cast<CHBoltGuns*>(gun)) {
    for (int i = 0; i < bolts->BoltCount(); ++i) launched(bolts->Bolt(i));
  } else if (auto* rockets = dynamic_cast<CHRocketGuns*>(gun)) {
    for (int i = 0; i < rockets->SlotCount(); ++i) launched(rockets->Unguided(i));
  } else if (auto* laser = dynamic_cast<CHBeamGuns*>(gun)) {
    if (laser->BeamRunning()) beam(laser->BeamSprite());
  } else if (auto* lightning = dynamic_cast<CHLightningGuns*>(gun)) {
    if (lightning->Discharging()) beam(lightning->BeamSprite());
  }
  return starts;
}

TEST_F(WeaponSystemTest, EveryGunStartsItsShotsAtItsOwnMuzzleFlash) {
  // The flashes roll and stretch by the runtime generator, as in play.
  HSetRandomSource({});
  HSrand(20240611u);
  // Each group with all four guns, in the weapon system's group order.
  const struct {
    const char* key;
    int countWord;
  } kinds[HWEAPON_KINDS] = {{"lasers", HWS_LASER_COUNT},   {"beamlasers", HWS_BEAM_COUNT},
                            {"plasma", HWS_PLASMA_COUNT},  {"lightning", HWS_LIGHTNING_COUNT},
                            {"rockets", HWS_ROCKET_COUNT}, {"rockets2", HWS_ROCKET2_COUNT}};
  CHSceneObject* hull = m_Ship->GetPart("kestravon");
  ASSERT_NE(hull, nullptr);
  // The middle of every mount's drawn flash (of its geometry's box) in the world.
  const auto flashes = [&] {
    std::map<std::string, D3DXVECTOR3> at;
    for (const auto& mounts : CHWeaponSystem::kMountNames)
      for (const char* mount : mounts) {
        const CHSceneObject* node = hull->FindChild(mount);
        if (node && node->FindChild(std::string(mount) + "_gun")) node = node->FindChild(std::string(mount) + "_gun");
        node = node ? node->FindChild(std::string(mount) + "_burn") : nullptr;
        if (!node || node->m_BaseVertices.empty()) continue;
        const Vertex48& first = node->m_BaseVertices.front();
        D3DXVECTOR3 low(first.x, first.y, first.z), high = low;
        for (const Vertex48& v : node->m_BaseVertices) {
          const D3DXVECTOR3 p(v.x, v.y, v.z);
          D3DXVec3Minimize(&low, &low, &p);
          D3DXVec3Maximize(&high, &high, &p);
        }
        const D3DXVECTOR3 middle = (low + high) * 0.5f;
        D3DXVec3TransformCoord(&at[mount], &middle, node->GetMatrix());
      }
    return at;
  };
  for (int kind = 0; kind < HWEAPON_KINDS; ++kind) {
    SCOPED_TRACE(kinds[kind].key);
    g_WeaponState[kinds[kind].countWord] = HWEAPON_SLOTS;
    g_WeaponState[HWS_ROCKET_AMMO] = g_WeaponState[HWS_ROCKET2_AMMO] = 99;
    CHWeaponSystem& system = MakeSystem();
    Key(kinds[kind].key);
    Press();
    Step();
    ASSERT_EQ(system.CurrentGroup(), kind);
    std::set<const CHGameObject*> flying[HWEAPON_SLOTS];
    int starts[HWEAPON_SLOTS] = {};
    float farthest[HWEAPON_SLOTS] = {};
    std::string nearer[HWEAPON_SLOTS];
    for (int frame = 0; frame < 60; ++frame) {
      // A gun takes its muzzle from its flash node as the frame begins: the
      // flashes are measured there, before a shot's kick moves its barrel
      // back. The middle of a flash lies up to 0.1 ahead of its muzzle, a
      // salvo's outer rockets 0.15 to the side.
      const std::map<std::string, D3DXVECTOR3> flash = flashes();
      Step();
      for (int s = 0; s < HWEAPON_SLOTS; ++s) {
        const std::string own = CHWeaponSystem::kMountNames[kind][s];
        ASSERT_EQ(flash.count(own), 1u) << own;
        for (const D3DXVECTOR3& start : NewStarts(system.Gun(kind, s), &flying[s])) {
          ++starts[s];
          D3DXVECTOR3 gap = start - flash.at(own);
          const float distance = D3DXVec3Length(&gap);
          farthest[s] = std::max(farthest[s], distance);
          for (const auto& [mount, at] : flash) {
            gap = start - at;
            if (mount != own && D3DXVec3Length(&gap) <= distance) nearer[s] = mount;
          }
        }
      }
    }
    for (int s = 0; s < HWEAPON_SLOTS; ++s) {
      const char* own = CHWeaponSystem::kMountNames[kind][s];
      EXPECT_GT(starts[s], 0) << own << " fired nothing";
      EXPECT_LE(farthest[s], 0.2f) << own << ": a start this far from its flash";
      EXPECT_EQ(nearer[s], "") << own << ": a start nearer this mount's flash than its own";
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
