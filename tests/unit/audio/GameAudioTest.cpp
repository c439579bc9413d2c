// What the game frame does for sound: every frame's sounds play at the game
// speed.
#include <gtest/gtest.h>

#include "platform/HClock.h"
#include "Halvo/core/HCommandManager.h"
#include "Halvo/core/HGlobals.h"
#include "game/shell/HGame.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/audio/HSound.h"
#include "support/TestUtil.h"

TEST(GameAudioTest, TheFrameSetsThePitchScaleToTheGameSpeed) {
  testutil::TempDir dir;
  ResetSettings();
  CHNullWindowSystem windows;
  CHManualClock clock;
  SetWindowSystem(&windows);
  SetClock(&clock);
  g_AppActive = 1;
  testutil::WriteFile("Halvo/Halvo.act", "fire;Fire;Space\n");
  {
    CHGame game;
    ASSERT_EQ(game.Init(nullptr, "t"), S_OK);
    for (float speed : {0.0f, 1.0f, 0.5f}) {
      g_GameSpeed = speed;
      clock.Advance(0.016);
      ASSERT_EQ(game.Frame(), S_OK);
      EXPECT_EQ(g_SoundPitchScale, speed);
    }
    game.Close();
  }
  // The game initialised the engine's globals; later tests expect them as the
  // program starts, built but not initialised.
  DestroyEngineGlobals();
  CreateEngineGlobals();
  g_GameSpeed = 1.0f;
  g_SoundPitchScale = 1.0f;
  SetClock(nullptr);
  SetWindowSystem(nullptr);
}
