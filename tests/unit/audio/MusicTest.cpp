// The music player's state machine on the null music streams: fades,
// cross-fades, the end of a track, looping and pausing.
#include <gtest/gtest.h>

#include "Halvo/core/HApplication.h"
#include "Halvo/audio/HMusic.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/audio/HSound.h"
#include "support/TestUtil.h"

namespace {

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    SetMusicSystem(&m_Streams);
    testutil::WriteFile("Halvo/Music/menu.mp3", "not decoded by the null stream");
    testutil::WriteFile("Halvo/Music/level.mp3", "either");
    g_FrameDelta = 0.05f;
    m_Music = std::make_unique<CHMusic>();
    m_Music->SetUpdateInterval(1);
  }
  void TearDown() override {
    m_Music.reset();
    SetMusicSystem(nullptr);
    g_FrameDelta = 0.0f;
  }
  CHNullMusicStream* Stream() const { return dynamic_cast<CHNullMusicStream*>(m_Music->Stream()); }
  // Updates until the fade settles or the limit is reached; returns the count.
  int UpdateWhileFading(int limit = 1000) {
    int n = 0;
    while ((m_Music->IsFadingIn() || m_Music->IsFadingOut()) && n < limit) {
      m_Music->Update();
      ++n;
    }
    return n;
  }

  testutil::TempDir m_Dir;
  CHNullMusicSystem m_Streams;
  std::unique_ptr<CHMusic> m_Music;
};

}  // namespace

TEST_F(MusicTest, FirstTrackLoadsRunsAndFadesIn) {
  EXPECT_EQ(m_Music->Volume(), 0.5f);  // 1 - the default "musicvolume"
  ASSERT_EQ(m_Music->Play("menu.mp3", true), S_OK);
  ASSERT_NE(Stream(), nullptr);
  EXPECT_EQ(Stream()->m_Path, "Halvo\\Music\\menu.mp3");
  EXPECT_TRUE(m_Music->IsLoaded());
  EXPECT_TRUE(m_Music->IsPlaying());
  EXPECT_TRUE(Stream()->m_Running);
  EXPECT_TRUE(m_Music->IsFadingIn());
  EXPECT_EQ(m_Music->Fade(), 0.0f);
  EXPECT_EQ(Stream()->m_Volume, -7000);  // starts silent, not at full level

  m_Music->Update();
  EXPECT_FLOAT_EQ(m_Music->Fade(), 0.05f * CHMusic::kFadeSpeed);
  EXPECT_EQ(Stream()->m_Volume, VolumeToAttenuation(m_Music->Fade() * 0.5f));
  // 1 / (0.05 x 2.745098) = 7.29 steps: the eighth ends the fade.
  EXPECT_EQ(UpdateWhileFading(), 7);
  EXPECT_EQ(m_Music->Fade(), 1.0f);
  EXPECT_EQ(Stream()->m_Volume, -437);
}

TEST_F(MusicTest, SameNameTwiceChangesNothing) {
  ASSERT_EQ(m_Music->Play("menu.mp3", true), S_OK);
  UpdateWhileFading();
  IMusicStream* stream = m_Music->Stream();
  EXPECT_EQ(m_Music->Play("menu.mp3", false), S_OK);
  EXPECT_EQ(m_Music->Stream(), stream);
  EXPECT_FALSE(m_Music->IsFadingIn());
  EXPECT_FALSE(m_Music->IsFadingOut());
  EXPECT_TRUE(m_Music->IsLooping());

  // Also after a Stop: the name stays current and Play does not restart it.
  m_Music->Stop();
  EXPECT_EQ(m_Music->Play("menu.mp3", true), S_OK);
  EXPECT_FALSE(Stream()->m_Running);
}

TEST_F(MusicTest, CrossFadeLoadsTheNextTrackLoopingAndFadesItIn) {
  ASSERT_EQ(m_Music->Play("menu.mp3", false), S_OK);
  UpdateWhileFading();
  ASSERT_EQ(m_Music->Play("level.mp3", false), S_OK);
  EXPECT_TRUE(m_Music->IsFadingOut());
  EXPECT_EQ(m_Music->Fade(), 1.0f);
  EXPECT_EQ(m_Music->Current(), "menu.mp3");
  EXPECT_EQ(m_Music->Pending(), "level.mp3");

  // Fading out over 8 steps of 0.05 s; the last loads the next track.
  for (int i = 0; i < 7; ++i) {
    m_Music->Update();
    EXPECT_EQ(m_Music->Current(), "menu.mp3");
  }
  EXPECT_GT(m_Music->Fade(), 0.0f);
  m_Music->Update();
  EXPECT_EQ(m_Music->Current(), "level.mp3");
  EXPECT_EQ(Stream()->m_Path, "Halvo\\Music\\level.mp3");
  EXPECT_TRUE(m_Music->IsFadingIn());
  EXPECT_EQ(m_Music->Fade(), 0.0f);
  // Started in the same update, silent, and looping though asked without.
  EXPECT_TRUE(Stream()->m_Running);
  EXPECT_TRUE(m_Music->IsPlaying());
  EXPECT_TRUE(m_Music->IsLooping());
  EXPECT_EQ(Stream()->m_Volume, -7000);
  UpdateWhileFading();
  EXPECT_EQ(m_Music->Fade(), 1.0f);
}

TEST_F(MusicTest, EndOfTrackStopsOrLoops) {
  struct Case {
    bool loop;
    bool runningAfter;
  };
  for (Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.loop);
    m_Music = std::make_unique<CHMusic>();
    m_Music->SetUpdateInterval(1);
    ASSERT_EQ(m_Music->Play("menu.mp3", c.loop), S_OK);
    UpdateWhileFading();
    Stream()->Advance(30.0);
    Stream()->End();
    m_Music->Update();
    EXPECT_EQ(Stream()->m_Running, c.runningAfter);
    EXPECT_EQ(m_Music->IsPlaying(), c.runningAfter);
    EXPECT_EQ(Stream()->Position(), 0.0);
    // Later updates leave it as it is.
    for (int i = 0; i < 5; ++i) m_Music->Update();
    EXPECT_EQ(Stream()->m_Running, c.runningAfter);
    EXPECT_EQ(Stream()->m_Runs, c.loop ? 2 : 1);
  }
}

TEST_F(MusicTest, PauseHoldsFadesAndRestarts) {
  ASSERT_EQ(m_Music->Play("menu.mp3", true), S_OK);
  m_Music->Update();
  const float fade = m_Music->Fade();
  Stream()->Advance(12.0);
  ASSERT_EQ(m_Music->Pause(), S_OK);
  EXPECT_TRUE(m_Music->IsPaused());
  EXPECT_FALSE(m_Music->IsPlaying());
  EXPECT_FALSE(Stream()->m_Running);
  for (int i = 0; i < 20; ++i) m_Music->Update();
  EXPECT_EQ(m_Music->Fade(), fade);       // no fading
  EXPECT_FALSE(Stream()->m_Running);      // no loop restart
  EXPECT_EQ(Stream()->Position(), 12.0);  // position kept

  EXPECT_TRUE(m_Music->Resume());
  EXPECT_TRUE(Stream()->m_Running);
  EXPECT_FALSE(m_Music->IsPaused());
  EXPECT_EQ(Stream()->Position(), 12.0);
  // The volume is applied again, with the fade where it stands.
  EXPECT_EQ(Stream()->m_Volume, VolumeToAttenuation(fade * 0.5f));
  m_Music->Update();
  EXPECT_GT(m_Music->Fade(), fade);

  // Stop rewinds.
  m_Music->Stop();
  EXPECT_EQ(Stream()->Position(), 0.0);
  EXPECT_FALSE(m_Music->IsPlaying());
  EXPECT_FALSE(m_Music->IsPaused());
}

TEST_F(MusicTest, UpdateIntervalAndTheFrameTimeLimit) {
  m_Music->SetUpdateInterval(10);
  ASSERT_EQ(m_Music->Play("menu.mp3", true), S_OK);
  // Load leaves the counter at 9: the body runs at the very next call...
  g_FrameDelta = 0.5f;  // ...and a long frame counts as 0.1 s
  m_Music->Update();
  EXPECT_FLOAT_EQ(m_Music->Fade(), 0.1f * CHMusic::kFadeSpeed);
  // ...then on every tenth call.
  for (int i = 0; i < 9; ++i) m_Music->Update();
  EXPECT_FLOAT_EQ(m_Music->Fade(), 0.1f * CHMusic::kFadeSpeed);
  m_Music->Update();
  EXPECT_FLOAT_EQ(m_Music->Fade(), 0.2f * CHMusic::kFadeSpeed);
}

TEST_F(MusicTest, MissingTrackIsSilentAndTheNextOneStillComes) {
  testutil::LogCapture log;
  EXPECT_TRUE(FAILED(m_Music->Play("missing.mp3", true)));
  EXPECT_TRUE(log.Contains("Can't open music Halvo\\Music\\missing.mp3"));
  EXPECT_TRUE(log.Contains("DXError if HMusic"));
  EXPECT_EQ(m_Music->Current(), "missing.mp3");
  EXPECT_FALSE(m_Music->IsLoaded());
  EXPECT_EQ(m_Music->Stream(), nullptr);
  m_Music->Update();
  m_Music->Pause();
  m_Music->Resume();
  m_Music->Stop();
  EXPECT_EQ(m_Music->Play("missing.mp3", true), S_OK);  // the current name

  // Another name fades out from 1.0 through empty updates, then loads.
  EXPECT_EQ(m_Music->Play("level.mp3", true), S_OK);
  EXPECT_EQ(m_Music->Fade(), 1.0f);
  EXPECT_EQ(UpdateWhileFading(), 16);
  EXPECT_TRUE(m_Music->IsLoaded());
  EXPECT_EQ(m_Music->Current(), "level.mp3");
  EXPECT_TRUE(Stream()->m_Running);
}

TEST_F(MusicTest, VolumeGoesThroughTheCurve) {
  EXPECT_EQ(m_Music->SetVolume(1.0f), S_OK);  // nothing loaded: kept only
  ASSERT_EQ(m_Music->Play("menu.mp3", true), S_OK);
  UpdateWhileFading();
  EXPECT_EQ(Stream()->m_Volume, 0);
  EXPECT_EQ(m_Music->SetVolume(0.0f), S_OK);
  EXPECT_EQ(Stream()->m_Volume, -7000);
}
