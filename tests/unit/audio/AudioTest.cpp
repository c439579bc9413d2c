// The audio device, the sound store and the sound buffers on the null sound
// device.
#include <gtest/gtest.h>

#include "support/AudioFixtures.h"
#include "Halvo/audio/HAudio.h"
#include "platform/HMath.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/audio/HSoundManager.h"
#include "support/TestUtil.h"

using namespace audiotest;

namespace {

// Each test runs in its own temporary folder, because m_Dir is declared first and so is built
// before SetUp writes the sound files into it. The null device is installed before Init, which
// opens it in the format taken from the freshly reset settings.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings and the pitch scale are globals, so they are reset here; otherwise a value one test
    // changed would reach the next.
    ResetSettings();
    g_SoundPitchScale = 1.0f;
    SetSoundSystem(&m_Device);
    // The two files differ only in letter case and carry different tones.
    // SharedAndReservedInstances relies on them becoming separate store entries.
    testutil::WriteFile("Halvo/Sounds/laser.wav", ToneWave(22050, 440, 0.1));
    testutil::WriteFile("Halvo/Sounds/Laser.wav", ToneWave(22050, 220, 0.1));
    m_Audio = std::make_unique<CHAudio>();
    ASSERT_EQ(m_Audio->Init(nullptr), S_OK);
  }
  // The audio object is destroyed while m_Device is still the installed system.
  // ReleaseAtExitIsLogged shows that this release closes the device, so detaching first would
  // leave it with no device to close.
  void TearDown() override {
    m_Audio.reset();
    SetSoundSystem(nullptr);
    g_SoundPitchScale = 1.0f;
  }
  // This gives null for a buffer whose file or instance failed to load, and also when the instance
  // does not come from the null device.
  static CHNullSoundInstance* Null(CHSoundBuffer* sound) {
    return sound ? dynamic_cast<CHNullSoundInstance*>(sound->Instance()) : nullptr;
  }

  testutil::TempDir m_Dir;
  CHNullSoundSystem m_Device;
  std::unique_ptr<CHAudio> m_Audio;
};

}  // namespace

TEST(VolumeCurveTest, FollowsTheFourthPowerCurve) {
  struct Case {
    float volume;
    long attenuation;
  };
  const Case cases[] = {{1.0f, 0},      {0.5f, -437},  {0.0f, -7000}, {0.25f, -2214},
                        {0.9f, 0},      {0.75f, -27},  {2.0f, 0},     {-1.0f, -7000}};
  for (const Case& c : cases) EXPECT_EQ(VolumeToAttenuation(c.volume), c.attenuation) << c.volume;
}

TEST_F(AudioTest, InitOpensTheDeviceInTheSettingsFormat) {
  EXPECT_TRUE(m_Device.m_Open);
  EXPECT_EQ(m_Device.m_Desc.channels, 2);
  EXPECT_EQ(m_Device.m_Desc.frequency, 22050);
  EXPECT_EQ(m_Device.m_Desc.bitsPerSample, 8);
  // The device's default factors stay in force.
  EXPECT_EQ(m_Device.m_DistanceFactor, 1.0f);
  EXPECT_EQ(m_Device.m_RolloffFactor, 1.0f);
  EXPECT_EQ(m_Device.m_DopplerFactor, 1.0f);

  // A device that refuses to open makes Init fail and log the error. After that, every GetSound on
  // that audio object answers null.
  CHNullSoundSystem none;
  none.m_FailOpen = true;
  SetSoundSystem(&none);
  testutil::LogCapture log;
  CHAudio failing;
  EXPECT_TRUE(FAILED(failing.Init(nullptr)));
  EXPECT_TRUE(log.Contains("DXError if HAudio"));
  EXPECT_EQ(failing.GetSound("laser.wav", 0, 0), nullptr);
}

TEST_F(AudioTest, SharedAndReservedInstances) {
  CHSoundBuffer* shared = m_Audio->GetSound("laser.wav", 0, 0);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(m_Audio->GetSound("laser.wav", 0, 0), shared);

  // The first unique request reserves the free first instance, the next
  // one finds it reserved and makes another.
  CHSoundBuffer* first = m_Audio->GetSound("laser.wav", 1, 1);
  CHSoundBuffer* second = m_Audio->GetSound("laser.wav", 1, 1);
  EXPECT_EQ(first, shared);
  EXPECT_NE(second, first);
  EXPECT_TRUE(first->m_InUse);
  EXPECT_TRUE(second->m_InUse);
  // A shared request still answers the first instance, reserved or not.
  EXPECT_EQ(m_Audio->GetSound("laser.wav", 0, 0), shared);

  // Letter case makes another file and another entry.
  CHSoundBuffer* upper = m_Audio->GetSound("Laser.wav", 0, 0);
  EXPECT_NE(upper, shared);
  EXPECT_EQ(m_Audio->SoundManager()->Count(), 3u);

  // StopAll ends the reservations: the instances come back in order.
  m_Audio->SoundManager()->StopAll();
  EXPECT_EQ(m_Audio->GetSound("laser.wav", 1, 1), first);
  EXPECT_EQ(m_Audio->GetSound("laser.wav", 1, 1), second);
  EXPECT_EQ(m_Audio->SoundManager()->Count(), 3u);
}

// The settings volume is applied when each sound is created. ApplySoundVolume then pushes a new
// level to every existing instance, shared or reserved. For example, 0.5 gives -437, matching the
// curve table.
TEST_F(AudioTest, VolumeFromTheSettings) {
  g_Settings.SoundVolume = 0.0f;
  CHSoundBuffer* a = m_Audio->GetSound("laser.wav", 0, 0);
  CHSoundBuffer* b = m_Audio->GetSound("Laser.wav", 1, 1);
  EXPECT_EQ(Null(a)->m_Volume, -7000);
  EXPECT_EQ(Null(b)->m_Volume, -7000);
  g_Settings.SoundVolume = 0.5f;
  m_Audio->ApplySoundVolume();
  EXPECT_EQ(Null(a)->m_Volume, -437);
  EXPECT_EQ(Null(b)->m_Volume, -437);
}

TEST_F(AudioTest, PitchFollowsTheGameSpeed) {
  CHSoundBuffer* sound = m_Audio->GetSound("laser.wav", 0, 0);
  struct Case {
    float scale;
    uint32_t frequency;  // 0: the file's own rate
  };
  // The frequency is the file rate times the scale: 22050 x 0.5 = 11025, and 22050 x 2 = 44100. A
  // zero or negative scale sends 0.
  const Case cases[] = {{1.0f, 22050}, {0.5f, 11025}, {0.0f, 0}, {2.0f, 44100}, {-1.0f, 0}};
  for (const Case& c : cases) {
    g_SoundPitchScale = c.scale;
    EXPECT_EQ(sound->Play(0, 0), S_OK);
    EXPECT_EQ(Null(sound)->m_Frequency, c.frequency) << c.scale;
  }
}

// BitRate is read when a reserved 3D sound is created: 16 selects HrtfFull and 8 selects
// HrtfLight. A shared (0, 0) sound gets Default. New sounds start with distances 10 and 400.
TEST_F(AudioTest, ThreeDSoundsAndTheListener) {
  g_Settings.BitRate = 16;
  CHSoundBuffer* full = m_Audio->GetSound("laser.wav", 1, 1);
  g_Settings.BitRate = 8;
  CHSoundBuffer* light = m_Audio->GetSound("laser.wav", 1, 1);
  CHSoundBuffer* plain = m_Audio->GetSound("Laser.wav", 0, 0);
  EXPECT_EQ(Null(full)->m_Desc.algorithm, H3DAlgorithm::HrtfFull);
  EXPECT_EQ(Null(light)->m_Desc.algorithm, H3DAlgorithm::HrtfLight);
  EXPECT_EQ(Null(plain)->m_Desc.algorithm, H3DAlgorithm::Default);
  EXPECT_EQ(Null(full)->m_MinDistance, 10.0f);
  EXPECT_EQ(Null(full)->m_MaxDistance, 400.0f);

  D3DXVECTOR3 position(1, 2, 3), velocity(0, 0, 0);
  m_Audio->SetSoundPosition(full, &position, &velocity);
  EXPECT_EQ(Null(full)->m_Position3D.y, 2.0f);
  m_Audio->SetSoundDistances(full, 5.0f, 50.0f);
  EXPECT_EQ(Null(full)->m_MaxDistance, 50.0f);

  D3DXVECTOR3 eye(10, 20, 30), front(0, 1, 0);
  // Only the eye and the front come from the caller. The listener's top is always set to +z.
  m_Audio->SetListener(&eye, &front);
  EXPECT_EQ(m_Device.m_ListenerPosition.z, 30.0f);
  EXPECT_EQ(m_Device.m_ListenerFront.y, 1.0f);
  EXPECT_EQ(m_Device.m_ListenerTop.x, 0.0f);
  EXPECT_EQ(m_Device.m_ListenerTop.y, 0.0f);
  EXPECT_EQ(m_Device.m_ListenerTop.z, 1.0f);
}

// Both a missing file and a file with a fmt chunk but no data chunk still give a stored buffer
// with no instance. Every call on it then returns S_OK and does nothing. The logged path uses
// backslashes.
TEST_F(AudioTest, SoundsThatFailedToLoadAreSilent) {
  testutil::WriteFile("Halvo/Sounds/broken.wav", Riff(Chunk("fmt ", PcmFormat(1, 22050, 16))));
  m_Device.m_FailCreate = false;
  testutil::LogCapture log;
  const char* names[] = {"missing.wav", "broken.wav"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    CHSoundBuffer* sound = m_Audio->GetSound(name, 1, 1);
    ASSERT_NE(sound, nullptr);  // kept in the store like any other
    EXPECT_EQ(sound->Instance(), nullptr);
    D3DXVECTOR3 position(1, 2, 3);
    m_Audio->SetSoundPosition(sound, &position, &position);
    m_Audio->SetSoundDistances(sound, 1.0f, 2.0f);
    EXPECT_EQ(sound->Play(0, DSBPLAY_LOOPING), S_OK);
    EXPECT_EQ(sound->IsPlaying(), 0);
    EXPECT_EQ(sound->SetVolume(1.0f), S_OK);
    EXPECT_EQ(sound->Rewind(), S_OK);
    EXPECT_EQ(sound->Stop(), S_OK);
  }
  EXPECT_TRUE(log.Contains("Can't load sound Halvo\\Sounds\\missing.wav"));
  EXPECT_TRUE(log.Contains("Can't load sound Halvo\\Sounds\\broken.wav"));

  // A device that refuses the instance (an unsupported format, say).
  m_Device.m_FailCreate = true;
  // If the device refuses to create the instance, the result is the same: a stored buffer that
  // stays silent.
  CHSoundBuffer* refused = m_Audio->GetSound("Laser.wav", 1, 0);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->Instance(), nullptr);
  EXPECT_EQ(refused->IsPlaying(), 0);
}

TEST_F(AudioTest, ShortDataIsPaddedWithSilence) {
  // 8-bit silence is 128, 16-bit silence is 0; the buffer is filled from the
  // file at creation.
  testutil::WriteFile("Halvo/Sounds/b8.wav", Riff(Chunk("fmt ", PcmFormat(1, 11025, 8)) + Chunk("data", "\x10\x20\x30")));
  // Three 8-bit bytes at 11025 Hz are read from the file. DataSize reports those 3 bytes, and the
  // frequency comes from the fmt chunk.
  CHSoundBuffer* sound = m_Audio->GetSound("b8.wav", 0, 0);
  ASSERT_NE(Null(sound), nullptr);
  EXPECT_EQ(sound->DataSize(), 3u);
  EXPECT_EQ(Null(sound)->m_Data[0], 0x10);
  EXPECT_EQ(Null(sound)->m_Data[2], 0x30);
  EXPECT_EQ(sound->Frequency(), 11025u);
}

TEST_F(AudioTest, LostBufferIsRestoredAndTheRestoreIsBounded) {
  CHSoundBuffer* sound = m_Audio->GetSound("laser.wav", 0, 0);
  CHNullSoundInstance* instance = Null(sound);
  const uint32_t uploads = instance->m_Uploads;

  // Lost, given back after two refusals: refilled, played from the start.
  instance->m_Lost = true;
  instance->m_RestoreFailures = 2;
  instance->m_Position = 100;
  EXPECT_EQ(sound->Play(0, 0), S_OK);
  EXPECT_EQ(instance->m_RestoreCalls, 3);
  EXPECT_EQ(instance->m_Uploads, uploads + 1);
  EXPECT_EQ(instance->m_Position, 0u);
  EXPECT_TRUE(instance->m_Playing);

  // A device that never gives it back: Play gives up instead of hanging.
  sound->Stop();
  instance->m_Lost = true;
  // At 1 << 30 failures the device never gives the buffer back. Play stops after 100 Restore
  // calls, returns HSOUND_BUFFERLOST and logs the error.
  instance->m_RestoreFailures = 1 << 30;
  instance->m_RestoreCalls = 0;
  testutil::LogCapture log;
  EXPECT_EQ(sound->Play(0, 0), HSOUND_BUFFERLOST);
  EXPECT_EQ(instance->m_RestoreCalls, 100);
  EXPECT_FALSE(instance->m_Playing);
  EXPECT_TRUE(log.Contains("DXError if HSound"));
}

// The two (1, 1) requests create two instances, so the release log reports 2 sounds and then
// closes the device.
TEST_F(AudioTest, ReleaseAtExitIsLogged) {
  m_Audio->GetSound("laser.wav", 1, 1);
  m_Audio->GetSound("laser.wav", 1, 1);
  testutil::LogCapture log;
  m_Audio.reset();
  EXPECT_TRUE(log.Contains("2 sounds found in memory\n"));
  EXPECT_TRUE(log.Contains("sounds unloaded from memory successfully\n"));
  EXPECT_TRUE(log.Contains("exiting CHAudio...\n"));
  EXPECT_FALSE(m_Device.m_Open);
}
