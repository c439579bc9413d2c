// Shared set-up of the ship's tests: the null renderer and a private command
// manager in place, the ship's generated data (model, bubbles, force fields,
// textures) written as loose files, and a frame runner that collects what the
// ship posted.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Halvo/audio/HAudio.h"
#include "Halvo/audio/HSound.h"
#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/input/HInput.h"
#include "Halvo/render/HGraphics.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/shell/HGameState.h"
#include "game/ship/HShipLinks.h"
#include "game/ship/HSpaceCamera.h"
#include "platform/HRandom.h"
#include "platform/HSoundSystem.h"
#include "support/DataFiles.h"
#include "support/NullGameFixture.h"
#include "tools/HShipModels.h"

namespace shiptest {

// One command the ship posted.
struct Posted {
  std::string mailbox, command, argument;
};

// What the ship posted in one frame.
struct Posts {
  std::vector<Posted> all;
  int Count(const std::string& mailbox, const std::string& command) const {
    int n = 0;
    for (const Posted& p : all) n += p.mailbox == mailbox && p.command == command;
    return n;
  }
  std::string Arg(const std::string& mailbox, const std::string& command) const {
    for (const Posted& p : all)
      if (p.mailbox == mailbox && p.command == command) return p.argument;
    return "<none>";
  }
};

class ShipFixture : public nullgfx::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    g_Enemies.clear();
    g_ShipSkyFactory = nullptr;
    g_ShipStarsFactory = nullptr;
    g_ShipWeaponsFactory = nullptr;
  }
  void TearDown() override {
    m_Ship.reset();
    g_Enemies.clear();
    g_ShipSkyFactory = nullptr;
    g_ShipStarsFactory = nullptr;
    g_ShipWeaponsFactory = nullptr;
    g_JoystickSteers = 0;
    GameFixture::TearDown();
  }

  // The generated ship files as loose files of the data folder.
  void WriteData() override {
    CHDataBuild build;
    std::string error;
    ASSERT_TRUE(GenerateShipModels(build, &error)) << error;
    ASSERT_TRUE(testsupport::WriteBuildFiles(build));
  }
  // The ship's looped sounds on the null sound device.
  std::vector<std::string> Sounds() const override {
    return {"permfield.wav", "fighter_pole.wav", "destroyer_pole.wav", "flagship_pole.wav"};
  }

  // A loaded ship of that level; the commands of its load are dropped.
  CHSpaceCamera& MakeShip(int levelIndex = 0) {
    m_Ship = std::make_unique<CHSpaceCamera>(levelIndex);
    EXPECT_EQ(m_Ship->Init(), S_OK);
    m_Commands.Update();
    m_Commands.Update();
    return *m_Ship;
  }

  // Commands for the ship to read in the next frame.
  void Post(const std::string& mailbox, const std::string& command, const std::string& argument = "") {
    m_Commands.Post(mailbox, command, argument, 0);
  }

  // One game frame of the ship; what it posted; then the frame's ageing.
  Posts Frame() {
    EXPECT_EQ(m_Ship->Update(g_FrameDelta * g_GameSpeed), S_OK);
    Posts posts;
    for (const char* mailbox : {"game_interface", "set_vfx", "f_exp", "cease_fire0", "cease_fire1", "cease_fire2",
                                "input"})
      if (const CHCommandList* list = m_Commands.GetMailbox(mailbox))
        for (const CHCommand& c : *list) posts.all.push_back({mailbox, c.command, c.argument});
    m_Commands.Update();
    return posts;
  }

  std::unique_ptr<CHSpaceCamera> m_Ship;
};

// Whether a sound of the store plays, and looped.
inline bool PlaysLooped(CHSoundBuffer* sound) {
  auto* instance = sound ? dynamic_cast<CHNullSoundInstance*>(sound->Instance()) : nullptr;
  return instance && instance->m_Playing && instance->m_Looping;
}

}  // namespace shiptest
