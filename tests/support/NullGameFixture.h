// Shared set-up of the tests of game objects on the null backends: a renderer
// on the null device, a private command manager and a null sound store in
// place, the sounds the objects play written as short tones, and the level's
// globals reset to a running level (difficulty 1, control on, normal speed,
// frames of 1/60 s). The tear-down puts everything back in reverse order.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Halvo/audio/HAudio.h"
#include "Halvo/core/HApplication.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/render/HGraphics.h"
#include "game/shell/HGameState.h"
#include "platform/HRandom.h"
#include "platform/HSoundSystem.h"
#include "support/AudioFixtures.h"
#include "support/NullGraphicsFixture.h"

namespace nullgfx {

class GameFixture : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    m_Graphics = std::make_unique<CHGraphics>();
    ASSERT_EQ(m_Graphics->Init(nullptr), S_OK);
    m_SavedGraphics = g_Graphics;
    g_Graphics = m_Graphics.get();
    m_SavedCommands = g_CommandManager;
    g_CommandManager = &m_Commands;
    WriteData();
    m_SavedSound = &SoundSystem();
    SetSoundSystem(&m_Sound);
    for (const std::string& name : Sounds())
      testutil::WriteFile("Halvo/Sounds/" + name, audiotest::ToneWave(22050, 220, 0.1));
    m_SavedAudio = g_Audio;
    g_Audio = &m_Audio;
    ASSERT_EQ(m_Audio.Init(nullptr), S_OK);
    ResetLevelGlobals();
    g_Difficulty = 1;
    g_ControlEnabled = 1;
    g_GameSpeed = 1.0f;
    g_FrameDelta = 1.0f / 60.0f;
  }
  void TearDown() override {
    HSetRandomSource({});
    g_CommandManager = m_SavedCommands;
    g_Audio = m_SavedAudio;
    SetSoundSystem(m_SavedSound);
    g_Graphics = m_SavedGraphics;
    m_Graphics.reset();
    ResetLevelGlobals();
    Fixture::TearDown();
  }

  // The data files of the objects under test, written into the working folder.
  virtual void WriteData() {}
  // The sounds (below Halvo/Sounds/) the objects under test play.
  virtual std::vector<std::string> Sounds() const { return {}; }

  std::unique_ptr<CHGraphics> m_Graphics;
  CHGraphics* m_SavedGraphics = nullptr;
  CHCommandManager m_Commands;
  CHCommandManager* m_SavedCommands = nullptr;
  CHNullSoundSystem m_Sound;
  ISoundSystem* m_SavedSound = nullptr;
  CHAudio m_Audio;
  CHAudio* m_SavedAudio = nullptr;
};

}  // namespace nullgfx
