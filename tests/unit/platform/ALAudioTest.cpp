// The OpenAL Soft backend, heard through OpenAL Soft's loopback device (the
// mix is rendered on request) and its null output (mixed in real time, never
// sent to a sound card).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "support/AudioFixtures.h"
#include "platform/al/HALAudio.h"
#include "Halvo/core/HApplication.h"
#include "Halvo/audio/HAudio.h"
#include "platform/HMath.h"
#include "tools/HMp3Encoder.h"
#include "Halvo/audio/HMusic.h"
#include "Halvo/core/HSettings.h"
#include "support/TestUtil.h"

using namespace audiotest;

namespace {

// OpenAL Soft reads its output list once, at its first use: never a sound card.
const int kNullOutput = setenv("ALSOFT_DRIVERS", "null", 1);

// Serves both as the loopback mix rate and as the frames per second with which Render and Pitch
// turn seconds into samples.
constexpr int kRate = 44100;

// Root-mean-square level of each channel of a rendered mix.
struct Levels {
  double left = 0.0, right = 0.0;
};

class ALAudioTest : public ::testing::Test {
 protected:
  // The ASSERT on kNullOutput confirms that setenv succeeded before OpenAL Soft reads its driver
  // list.
  void SetUp() override {
    ASSERT_EQ(kNullOutput, 0);
    ResetSettings();
    g_Settings.SoundVolume = 1.0f;
    g_SoundPitchScale = 1.0f;
    // Two seconds of 441 Hz at 22050 Hz, long enough to loop smoothly through every measurement.
    testutil::WriteFile("Halvo/Sounds/tone.wav", ToneWave(22050, 441, 2.0));
    // 0.2 s of tone followed by 0.8 s of silence, so a sound's position can be told from whether
    // the mix is loud or quiet.
    testutil::WriteFile("Halvo/Sounds/blip.wav", ToneWave(22050, 441, 0.2, 0.8));
    HALAudioOptions options;
    options.loopback = true;
    options.loopbackFrequency = kRate;
    // The device has to be installed with SetSoundSystem before CHAudio::Init runs.
    m_Device = std::make_unique<CHALAudio>(options);
    SetSoundSystem(m_Device.get());
    m_Audio = std::make_unique<CHAudio>();
    ASSERT_EQ(m_Audio->Init(nullptr), S_OK);
  }
  // Tears down in the reverse order of SetUp, the CHAudio before its device, and resets the pitch
  // scale that PitchFollowsTheGameSpeed changes.
  void TearDown() override {
    m_Audio.reset();
    SetSoundSystem(nullptr);
    m_Device.reset();
    g_SoundPitchScale = 1.0f;
  }

  // Renders seconds * kRate stereo frames, interleaved left and right: 0.2 s gives 8820 frames,
  // 17640 floats. Each call moves playback forward, so a call whose result is thrown away skips
  // time.
  std::vector<float> Render(double seconds) {
    std::vector<float> out(static_cast<size_t>(seconds * kRate) * 2);
    EXPECT_TRUE(m_Device->RenderLoopback(out.data(), static_cast<int>(out.size() / 2)));
    return out;
  }
  // Even indices are left samples and odd ones right; each sum of squares is divided by the frame
  // count, not the sample count.
  static Levels Rms(const std::vector<float>& mix) {
    Levels levels;
    for (size_t i = 0; i + 1 < mix.size(); i += 2) {
      levels.left += mix[i] * mix[i];
      levels.right += mix[i + 1] * mix[i + 1];
    }
    // Frames, not samples: 17640 floats give 8820 frames, so each channel's mean is taken over its
    // own samples.
    size_t frames = mix.size() / 2;
    levels.left = std::sqrt(levels.left / frames);
    levels.right = std::sqrt(levels.right / frames);
    return levels;
  }
  // Upward zero crossings of the left channel per second.
  static double Pitch(const std::vector<float>& mix) {
    int crossings = 0;
    for (size_t i = 2; i < mix.size(); i += 2)
      if (mix[i - 2] < 0.0f && mix[i] >= 0.0f) ++crossings;
    // size()/2 frames divided by kRate is the length of the mix in seconds.
    return crossings / (static_cast<double>(mix.size() / 2) / kRate);
  }

  testutil::TempDir m_Dir;
  std::unique_ptr<CHALAudio> m_Device;
  std::unique_ptr<CHAudio> m_Audio;
};

}  // namespace

// A 3D-positioned instance is needed here, hence the ASSERT on Instance before any case runs.
TEST_F(ALAudioTest, ASoundOnTheRightIsLouderOnTheRight) {
  CHSoundBuffer* sound = m_Audio->GetSound("tone.wav", 1, 1);
  ASSERT_NE(sound->Instance(), nullptr);
  struct Case {
    const char* name;
    D3DXVECTOR3 front;
    D3DXVECTOR3 position;
    bool right;
  };
  // The listener's right is top x front with the top (0, 0, 1).
  const Case cases[] = {
      {"facing +x, sound at +y", D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 10, 0), true},
      {"facing +x, sound at -y", D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, -10, 0), false},
      {"facing +y, sound at -x", D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(-10, 0, 0), true},
      {"facing -y, sound at -x", D3DXVECTOR3(0, -1, 0), D3DXVECTOR3(-10, 0, 0), false},
  };
  const D3DXVECTOR3 eye(0, 0, 0), still(0, 0, 0);
  // The listener stays at the origin; each case only turns it and moves the sound, and requires
  // the louder side to be more than three times the other.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_Audio->SetListener(&eye, &c.front);
    m_Audio->SetSoundPosition(sound, &c.position, &still);
    // Stop and Rewind before each case, so every measurement starts from the beginning of the
    // tone.
    sound->Stop();
    sound->Rewind();
    ASSERT_EQ(sound->Play(0, DSBPLAY_LOOPING), S_OK);
    Render(0.05);  // let the panning settle
    Levels levels = Rms(Render(0.2));
    if (c.right)
      EXPECT_GT(levels.right, 3.0 * levels.left);
    else
      EXPECT_GT(levels.left, 3.0 * levels.right);
  }
}

// A full-volume reference level is measured first; each lower volume is then compared to it as a
// ratio.
TEST_F(ALAudioTest, GainFollowsTheVolumeCurve) {
  CHSoundBuffer* sound = m_Audio->GetSound("tone.wav", 0, 0);
  ASSERT_EQ(sound->Play(0, DSBPLAY_LOOPING), S_OK);
  Render(0.05);
  const double full = Rms(Render(0.2)).left;
  ASSERT_GT(full, 0.05);
  struct Case {
    float volume;
  };
  for (float volume : {0.5f, 0.25f, 0.0f}) {
    SCOPED_TRACE(volume);
    sound->SetVolume(volume);
    Render(0.05);
    // Turns the attenuation, in hundredths of a decibel, into an amplitude ratio: -600 gives
    // 10^(-0.3), about 0.5.
    const double expected = std::pow(10.0, VolumeToAttenuation(volume) / 2000.0);
    // The tolerance is 0.03 plus 5 % of the expected ratio, so at volume 0 (expected near 0) only
    // the 0.03 is left.
    EXPECT_NEAR(Rms(Render(0.2)).left / full, expected, 0.03 + expected * 0.05);
  }
}

TEST_F(ALAudioTest, PitchFollowsTheGameSpeed) {
  CHSoundBuffer* sound = m_Audio->GetSound("tone.wav", 0, 0);
  struct Case {
    float scale;
    double hz;
  };
  // Scales 0.5 and 1.5 halve and raise the 441 Hz tone, while a scale of 0 is expected to sound at
  // 441 Hz, the same as 1.0.
  const Case cases[] = {{1.0f, 441.0}, {0.5f, 220.5}, {0.0f, 441.0}, {1.5f, 661.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    sound->Stop();
    sound->Rewind();
    g_SoundPitchScale = c.scale;
    ASSERT_EQ(sound->Play(0, DSBPLAY_LOOPING), S_OK);
    Render(0.02);
    EXPECT_NEAR(Pitch(Render(0.5)), c.hz, c.hz * 0.03);
  }
}

TEST_F(ALAudioTest, PlayDoesNotRestartAndStopDoesNotRewind) {
  // 0.2 s of tone, then 0.8 s of silence.
  CHSoundBuffer* sound = m_Audio->GetSound("blip.wav", 0, 0);
  ASSERT_EQ(sound->Play(0, 0), S_OK);
  EXPECT_GT(Rms(Render(0.1)).left, 0.05);
  // Carries playback to 0.3 s, past the 0.2 s of tone, into the silence.
  Render(0.2);
  EXPECT_EQ(sound->Play(0, 0), S_OK);  // already playing: goes on in the silence
  EXPECT_LT(Rms(Render(0.1)).left, 0.01);
  sound->Stop();
  EXPECT_EQ(sound->IsPlaying(), 0);
  // A stopped sound adds nothing to the mix.
  EXPECT_LT(Rms(Render(0.1)).left, 0.01);
  EXPECT_EQ(sound->Play(0, 0), S_OK);  // from where it stopped: still silence
  EXPECT_EQ(sound->IsPlaying(), 1);
  EXPECT_LT(Rms(Render(0.1)).left, 0.01);
  // Rewind while playing goes on from the start without a new Play call.
  sound->Rewind();
  EXPECT_GT(Rms(Render(0.1)).left, 0.05);  // from the start

  // A one-shot play that reaches its end is back at the start, also when it
  // had been stopped half-way before and nobody looked in between.
  sound->Stop();
  // Play is called again with the sound stopped after 0.3 s, in the silence, and Render(1.0) then
  // carries it past the 1.0 s end of the blip.
  sound->Rewind();
  sound->Play(0, 0);
  Render(0.3);  // stopped in the silence after the tone
  sound->Stop();
  sound->Play(0, 0);
  Render(1.0);
  // After reaching its end, Play starts from the beginning, even though the sound had been stopped
  // and restarted midway.
  EXPECT_EQ(sound->Play(0, 0), S_OK);
  EXPECT_GT(Rms(Render(0.1)).left, 0.05);
  Render(1.0);
  // A one-shot play is no longer playing once it reaches its end.
  EXPECT_EQ(sound->IsPlaying(), 0);
  EXPECT_EQ(sound->Play(0, 0), S_OK);
  EXPECT_GT(Rms(Render(0.1)).left, 0.05);
}

// Asks for ten more blip instances than the device has voices.
TEST_F(ALAudioTest, MoreInstancesThanVoices) {
  const int voices = m_Device->VoiceCount();
  ASSERT_GT(voices, 0);
  std::vector<CHSoundBuffer*> sounds;
  for (int i = 0; i < voices + 10; ++i) sounds.push_back(m_Audio->GetSound("blip.wav", 1, 1));
  int started = 0;
  // SUCCEEDED counts each Play that found a free voice; exactly as many as there are voices are
  // expected to start.
  for (CHSoundBuffer* sound : sounds) started += SUCCEEDED(sound->Play(0, 0)) ? 1 : 0;
  EXPECT_EQ(started, voices);  // the rest find every voice busy
  // 1.1 s outlasts the 1.0 s blip, so each started instance has ended by now.
  Render(1.1);
  // Voices of sounds that ended go back to the pool.
  EXPECT_EQ(sounds.back()->Play(0, 0), S_OK);
  EXPECT_EQ(sounds.back()->IsPlaying(), 1);
}

// The format tag, the first two bytes of the fmt chunk, is set to 3 (IEEE float) with 32 bits, and
// two zero bytes are appended to the chunk.
TEST_F(ALAudioTest, UnsupportedFormatIsSilent) {
  testutil::WriteFile("Halvo/Sounds/float.wav",
                      Riff(Chunk("fmt ", PcmFormat(1, 22050, 32).replace(0, 2, "\x03\x00", 2) + std::string(2, '\0')) +
                           Chunk("data", std::string(400, '\0'))));
  testutil::LogCapture log;
  CHSoundBuffer* sound = m_Audio->GetSound("float.wav", 1, 1);
  ASSERT_NE(sound, nullptr);
  // The buffer object still exists but holds no instance; the load failure is only logged.
  EXPECT_EQ(sound->Instance(), nullptr);
  EXPECT_TRUE(log.Contains("Unsupported sound format"));
  // Play on the soundless buffer reports success but nothing plays.
  EXPECT_EQ(sound->Play(0, 0), S_OK);
  EXPECT_EQ(sound->IsPlaying(), 0);
}

namespace {

// Music through OpenAL Soft's null output, which consumes the stream in real
// time as a sound card would.
class ALMusicTest : public ::testing::Test {
 protected:
  // Opens a real device with the null driver, so the music stream is consumed by OpenAL Soft's
  // mixer in real time; g_FrameDelta is set here and cleared again in TearDown.
  void SetUp() override {
    ASSERT_EQ(kNullOutput, 0);
    ResetSettings();
    m_Device = std::make_unique<CHALAudio>();
    ASSERT_EQ(m_Device->Open(HSoundDeviceDesc{2, 44100, 16}), S_OK);
    SetMusicSystem(m_Device.get());
    g_FrameDelta = 0.016f;
  }
  void TearDown() override {
    SetMusicSystem(nullptr);
    m_Device.reset();
    g_FrameDelta = 0.0f;
  }
  // A 330 Hz sine at amplitude 8000, the same sample written to both channels, encoded to MP3
  // under Halvo/Music. A failed ASSERT here returns from this helper only, not from the test that
  // called it.
  static void WriteTrack(const char* name, double seconds) {
    std::vector<int16_t> pcm;
    int frames = static_cast<int>(seconds * 44100);
    for (int i = 0; i < frames; ++i) {
      int16_t s = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 330.0 * i / 44100));
      pcm.push_back(s);
      pcm.push_back(s);
    }
    std::vector<uint8_t> mp3;
    std::string error;
    ASSERT_TRUE(EncodeMp3(pcm, 2, 44100, 128, &mp3, &error)) << error;
    testutil::WriteFile(std::string("Halvo/Music/") + name, std::string(mp3.begin(), mp3.end()));
  }

  testutil::TempDir m_Dir;
  std::unique_ptr<CHALAudio> m_Device;
};

}  // namespace

TEST_F(ALMusicTest, KeepsPlayingThroughATwoSecondFrame) {
  WriteTrack("long.mp3", 8.0);
  CHMusic music;
  music.SetUpdateInterval(1);
  ASSERT_EQ(music.Play("long.mp3", true), S_OK);
  music.Update();
  ASSERT_NE(music.Stream(), nullptr);
  const double start = music.Stream()->Position();
  // No Update is called during the sleep, so the stream must keep feeding itself; about 2 s of
  // progress and no underruns are required.
  std::this_thread::sleep_for(std::chrono::seconds(2));  // a level build
  const double played = music.Stream()->Position() - start;
  EXPECT_GT(played, 1.6);
  EXPECT_LT(played, 2.6);
  EXPECT_EQ(HALMusicUnderruns(music.Stream()), 0);
  EXPECT_TRUE(music.Stream()->IsRunning());

  // Pause keeps the position, Resume goes on from it.
  ASSERT_EQ(music.Pause(), S_OK);
  // Paused, the position moves by at most 0.02 s in 300 ms; after Resume it has to move by more
  // than 0.1 s in the same time.
  const double paused = music.Stream()->Position();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_NEAR(music.Stream()->Position(), paused, 0.02);
  EXPECT_TRUE(music.Resume());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_GT(music.Stream()->Position(), paused + 0.1);
}

// Load runs the stream without Play; the loop below polls every 10 ms, up to 200 times (about 2
// s), for the end of the 0.5 s track.
TEST_F(ALMusicTest, ATrackEndsAndStaysAtTheStart) {
  WriteTrack("short.mp3", 0.5);
  CHMusic music;
  music.SetUpdateInterval(1);
  ASSERT_EQ(music.Load("short.mp3", false), S_OK);
  ASSERT_EQ(music.Stream()->Run(), S_OK);
  bool ended = false;
  for (int i = 0; i < 200 && !ended; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ended = music.Stream()->TakeCompletion();
  }
  ASSERT_TRUE(ended);
  EXPECT_TRUE(music.Stream()->IsRunning());  // running, silent, until stopped
  EXPECT_GT(music.Stream()->Position(), 0.45);
  // What the player does at the end of a track that does not loop.
  EXPECT_EQ(music.Stream()->Stop(), S_OK);
  // Stop and then Rewind put the position back at 0, and no completion is reported for that after
  // the 100 ms wait.
  EXPECT_EQ(music.Stream()->Rewind(), S_OK);
  EXPECT_FALSE(music.Stream()->IsRunning());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(music.Stream()->Position(), 0.0);
  EXPECT_FALSE(music.Stream()->TakeCompletion());
}

// A file of 5000 bytes of 0x55 and a file that does not exist must both fail to play, leave
// nothing loaded and log the path with backslashes.
TEST_F(ALMusicTest, DamagedOrMissingTracksAreRefused) {
  testutil::WriteFile("Halvo/Music/damaged.mp3", std::string(5000, '\x55'));
  testutil::LogCapture log;
  for (const char* name : {"damaged.mp3", "missing.mp3"}) {
    SCOPED_TRACE(name);
    CHMusic music;
    EXPECT_TRUE(FAILED(music.Play(name, true)));
    EXPECT_FALSE(music.IsLoaded());
    EXPECT_TRUE(log.Contains(std::string("Can't open music Halvo\\Music\\") + name));
    // Update is called on the unloaded player as well, with nothing asserted on it.
    music.Update();
  }
}
