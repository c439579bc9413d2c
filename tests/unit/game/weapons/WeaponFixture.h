// Shared set-up of the guns' tests: the null renderer, a private command
// manager and sound store, the generated ship model and weapon data written
// as loose files, the kestravon model placed as the ship places it, and
// helpers that run frames of one gun or of the weapon system.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Halvo/audio/HAudio.h"
#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/scene/HGameObject.h"
#include "game/enemies/HEnemy.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/shell/HGameState.h"
#include "game/ship/HWeaponState.h"
#include "game/weapons/HShipMuzzles.h"
#include "platform/HRandom.h"
#include "platform/HSoundSystem.h"
#include "support/DataFiles.h"
#include "support/NullGameFixture.h"
#include "tools/HShipModels.h"
#include "tools/HWeaponData.h"

namespace weapontest {

constexpr float kFrame = 1.0f / 60.0f;

// One command posted during a frame.
struct Posted {
  std::string mailbox, command, argument;
};

class WeaponFixture : public nullgfx::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    SetDefaultWeaponState();
    g_WeaponState[HWS_TARGETING] = 0;
    for (int32_t& counter : g_LevelStats) counter = 0;
    g_FrameDelta = kFrame;
    g_ShipEnergy = 1.0f;
    g_EnergyRate = 0.0f;
    g_LevelClock = 0.0f;
    HSetRandomSource([] { return 16383; });
    CHLoader loader;
    ASSERT_EQ(loader.LoadDefinition("kestravon.adf", &m_RawShip, false), S_OK);
    m_Ship.reset(m_RawShip);
    m_Ship->SetPositionXYZ(0.0f, 0.0f, -6.0f);
    m_Ship->UpdateMatrix();
  }
  void TearDown() override {
    m_Enemies.clear();
    m_Ship.reset();
    GameFixture::TearDown();
  }

  // The ship's and the guns' generated files and the shot effect.
  void WriteData() override {
    // Generated once per run; every test writes the files into its own folder.
    static CHDataBuild build;
    static bool built = false;
    if (!built) {
      std::string error;
      ASSERT_TRUE(GenerateShipModels(build, &error)) << error;
      ASSERT_TRUE(GenerateWeaponData(build, &error)) << error;
      built = true;
    }
    ASSERT_TRUE(testsupport::WriteBuildFiles(build));
    testsupport::CopyShippedEffects({"simple.fx", "transparent_nocull.fx"});
  }
  std::vector<std::string> Sounds() const override { return {"bomb.wav", "plazma1.wav"}; }

  // A command for the guns to read in the next update.
  void Post(const std::string& mailbox, const std::string& command, const std::string& argument = "",
            int frames = 0) {
    m_Commands.Post(mailbox, command, argument, frames);
  }
  void Press() { Post("keyboard", "fire", "1"); }
  void Release() { Post("keyboard", "fire", "0"); }

  // What the last frame posted to these mailboxes, and its player shots.
  std::vector<Posted> m_Posted;
  std::vector<CHPlayerShot> m_Shots;
  int Count(const std::string& mailbox, const std::string& command) const {
    int n = 0;
    for (const Posted& p : m_Posted) n += p.mailbox == mailbox && p.command == command;
    return n;
  }
  std::vector<std::string> Arguments(const std::string& mailbox, const std::string& command) const {
    std::vector<std::string> out;
    for (const Posted& p : m_Posted)
      if (p.mailbox == mailbox && p.command == command) out.push_back(p.argument);
    return out;
  }

  // Runs one frame of `update`, records what it posted, then ages the commands.
  template <typename F>
  void Frame(F update) {
    update();
    m_Posted.clear();
    for (const char* mailbox : {"game_interface", "cease_fire2", "fighter_hit0", "fighter_hit1", "fighter_hit2",
                                "fighter_target2", "fighter_targeting"})
      if (const CHCommandList* list = m_Commands.GetMailbox(mailbox))
        for (const CHCommand& c : *list) m_Posted.push_back({mailbox, c.command, c.argument});
    m_Shots.assign(m_Commands.GetPlayerShots().begin(), m_Commands.GetPlayerShots().end());
    m_Commands.Update();
  }

  // An enemy of the level, registered under a handle and shown.
  CHEnemy* MakeEnemy(const D3DXVECTOR3& at) {
    m_Enemies.push_back(std::make_unique<CHEnemy>("fighter", HENEMY_FIGHTER));
    CHEnemy* enemy = m_Enemies.back().get();
    enemy->SetPosition(at);
    enemy->SetVisible(true);
    return enemy;
  }
  // An enemy rocket in "enemy_lasers" at a point.
  void PostEnemyRocket(const D3DXVECTOR3& at, int id) {
    char text[160];
    std::snprintf(text, sizeof(text), "%f,%f,%f,0.000000,0.000000,0.000000,1.000000,%d,2", at.x, at.y, at.z, id);
    Post("enemy_lasers", text, "1");
  }

  CHGameObject* m_RawShip = nullptr;
  std::unique_ptr<CHGameObject> m_Ship;
  std::vector<std::unique_ptr<CHEnemy>> m_Enemies;
};

}  // namespace weapontest
