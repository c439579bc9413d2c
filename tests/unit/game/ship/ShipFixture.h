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
#include "Halvo/render/HGraphics.h"
#include "game/enemies/HEnemyRegistry.h"
#include "game/shell/HGameState.h"
#include "game/ship/HShipLinks.h"
#include "game/ship/HSpaceCamera.h"
#include "platform/HRandom.h"
#include "platform/HSoundSystem.h"
#include "support/AudioFixtures.h"
#include "support/NullGraphicsFixture.h"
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

class ShipFixture : public nullgfx::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    m_Graphics = std::make_unique<CHGraphics>();
    ASSERT_EQ(m_Graphics->Init(nullptr), S_OK);
    m_SavedGraphics = g_Graphics;
    g_Graphics = m_Graphics.get();
    m_SavedCommands = g_CommandManager;
    g_CommandManager = &m_Commands;
    WriteShipData();
    // The ship's looped sounds on the null sound device.
    m_SavedSound = &SoundSystem();
    SetSoundSystem(&m_Sound);
    for (const char* name : {"permfield.wav", "fighter_pole.wav", "destroyer_pole.wav", "flagship_pole.wav"})
      testutil::WriteFile(std::string("Halvo/Sounds/") + name, audiotest::ToneWave(22050, 220, 0.1));
    m_SavedAudio = g_Audio;
    g_Audio = &m_Audio;
    ASSERT_EQ(m_Audio.Init(nullptr), S_OK);
    ResetLevelGlobals();
    g_Difficulty = 1;
    g_ControlEnabled = 1;
    g_GameSpeed = 1.0f;
    g_FrameDelta = 1.0f / 60.0f;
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
    HSetRandomSource({});
    g_CommandManager = m_SavedCommands;
    g_Audio = m_SavedAudio;
    SetSoundSystem(m_SavedSound);
    g_Graphics = m_SavedGraphics;
    m_Graphics.reset();
    ResetLevelGlobals();
    Fixture::TearDown();
  }

  // The generated ship files as loose files of the data folder.
  static void WriteShipData() {
    CHDataBuild build;
    std::string error;
    ASSERT_TRUE(GenerateShipModels(build, &error)) << error;
    for (const auto& entry : build.Entries())
      testutil::WriteFile("Halvo/" + entry.second.path,
                          std::string(entry.second.bytes.begin(), entry.second.bytes.end()));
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

  std::unique_ptr<CHGraphics> m_Graphics;
  CHGraphics* m_SavedGraphics = nullptr;
  CHCommandManager m_Commands;
  CHCommandManager* m_SavedCommands = nullptr;
  CHNullSoundSystem m_Sound;
  ISoundSystem* m_SavedSound = nullptr;
  CHAudio m_Audio;
  CHAudio* m_SavedAudio = nullptr;
  std::unique_ptr<CHSpaceCamera> m_Ship;
};

// Whether a sound of the store plays, and looped.
inline bool PlaysLooped(CHSoundBuffer* sound) {
  auto* instance = sound ? dynamic_cast<CHNullSoundInstance*>(sound->Instance()) : nullptr;
  return instance && instance->m_Playing && instance->m_Looping;
}

}  // namespace shiptest
