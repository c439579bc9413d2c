// The fighters' engine sounds on the null sound device: each released
// fighter loops a buffer of its own, and gives it back whenever it is done or
// deleted, whatever its type.
#include <gtest/gtest.h>

#include "Halvo/audio/HAudio.h"
#include "Halvo/audio/HSound.h"
#include "platform/HSoundSystem.h"
#include "support/AudioFixtures.h"
#include "unit/game/enemies/FighterTestSupport.h"

namespace {

class FighterSoundTest : public enemytest::FighterFixture {
 protected:
  void SetUp() override {
    FighterFixture::SetUp();
    SetSoundSystem(&m_Device);
    testutil::WriteFile("Halvo/Sounds/small_engine.wav", audiotest::ToneWave(22050, 110, 0.1));
    m_SavedAudio = g_Audio;
    g_Audio = &m_Audio;
    ASSERT_EQ(m_Audio.Init(nullptr), S_OK);
  }
  void TearDown() override {
    g_Audio = m_SavedAudio;
    SetSoundSystem(nullptr);
    FighterFixture::TearDown();
  }

  CHNullSoundSystem m_Device;
  CHAudio m_Audio;
  CHAudio* m_SavedAudio = nullptr;
};

TEST_F(FighterSoundTest, EachFighterLoopsItsOwnEngineAndGivesItBackWhenDone) {
  auto leaving = Launch(0, D3DXVECTOR3(395.0f, 0.0f, 0.0f), 100.0f);
  auto special = Launch(9, D3DXVECTOR3(100.0f, 0.0f, -3.0f));
  CHSoundBuffer* first = leaving->EngineSound();
  CHSoundBuffer* second = special->EngineSound();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_TRUE(first->IsPlaying());
  EXPECT_TRUE(first->m_InUse);

  // Warped out: silent, and the buffer serves the next fighter.
  leaving->m_FlightDir = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
  leaving->m_Leave = 1;
  ASSERT_EQ(leaving->Update(0.1f), S_OK);
  ASSERT_TRUE(leaving->m_Done);
  EXPECT_FALSE(first->IsPlaying());
  EXPECT_FALSE(first->m_InUse);
  EXPECT_EQ(leaving->EngineSound(), nullptr);
  auto next = Launch(1, D3DXVECTOR3(100.0f, 20.0f, -3.0f));
  EXPECT_EQ(next->EngineSound(), first);

  // A fighter of a special type deleted while its engine runs stops it too.
  special.reset();
  EXPECT_FALSE(second->IsPlaying());
  EXPECT_FALSE(second->m_InUse);

  // Life at or below 0 stops the sound but keeps the buffer.
  next->SetEngineSound(0.0f, 0.0f, 0.0f);
  EXPECT_FALSE(first->IsPlaying());
  EXPECT_EQ(next->EngineSound(), first);
}

}  // namespace
