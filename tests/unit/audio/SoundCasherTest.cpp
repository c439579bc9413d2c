// The sound-event player on the null sound device: its pools, the position
// scales and the busy pool.
#include <gtest/gtest.h>

#include <set>

#include "support/AudioFixtures.h"
#include "Halvo/audio/HAudio.h"
#include "Halvo/core/HCommandManager.h"
#include "platform/HMath.h"
#include "Halvo/core/HSettings.h"
#include "Halvo/audio/HSoundCasher.h"
#include "Halvo/audio/HSoundManager.h"
#include "support/TestUtil.h"

using namespace audiotest;

namespace {

class SoundCasherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    SetSoundSystem(&m_Device);
    for (const auto& row : CHSoundCasher::kTable)
      testutil::WriteFile(std::string("Halvo/Sounds/") + row.file, ToneWave(22050, 440, 0.05));
    m_SavedAudio = g_Audio;
    m_SavedCommands = g_CommandManager;
    g_Audio = &m_Audio;
    g_CommandManager = &m_Commands;
    ASSERT_EQ(m_Audio.Init(nullptr), S_OK);
    ASSERT_EQ(m_Casher.Init(), S_OK);
  }
  void TearDown() override {
    g_Audio = m_SavedAudio;
    g_CommandManager = m_SavedCommands;
    SetSoundSystem(nullptr);
  }
  static CHNullSoundInstance* Null(CHSoundBuffer* sound) {
    return dynamic_cast<CHNullSoundInstance*>(sound->Instance());
  }
  static int Row(const std::string& event) {
    for (int row = 0; row < CHSoundCasher::kRows; ++row)
      if (event == CHSoundCasher::kTable[row].event) return row;
    return -1;
  }
  int Playing(int row) const {
    int count = 0;
    for (CHSoundBuffer* sound : m_Casher.Pool(row)) count += sound->IsPlaying();
    return count;
  }
  // One frame. The game's makers add their events after this object's
  // update, with one extra frame, so it sees each once; the tests add theirs
  // before the update with no extra frame, which gives the same single sight.
  void Frame() {
    m_Casher.Update(0.016f);
    m_Commands.Update();
  }

  testutil::TempDir m_Dir;
  CHNullSoundSystem m_Device;
  CHAudio m_Audio;
  CHCommandManager m_Commands;
  CHSoundCasher m_Casher;
  CHAudio* m_SavedAudio = nullptr;
  CHCommandManager* m_SavedCommands = nullptr;
};

}  // namespace

TEST_F(SoundCasherTest, PoolsHoldReservedThreeDInstances) {
  EXPECT_EQ(m_Casher.GetName(), "soundcasher");
  const size_t sizes[] = {4, 4, 2, 4, 20, 20, 30, 30, 30, 30, 20, 10};
  std::set<CHSoundBuffer*> all;
  for (int row = 0; row < CHSoundCasher::kRows; ++row) {
    ASSERT_EQ(m_Casher.Pool(row).size(), sizes[row]) << row;
    for (CHSoundBuffer* sound : m_Casher.Pool(row)) {
      EXPECT_TRUE(sound->m_InUse);
      EXPECT_EQ(sound->Is3D(), 1);
      EXPECT_EQ(sound->Name(), CHSoundCasher::kTable[row].file);
      all.insert(sound);
    }
  }
  // Every instance is its own, also where two rows share a file.
  EXPECT_EQ(all.size(), 204u);
  EXPECT_EQ(m_Audio.SoundManager()->Count(), 204u);

  // A second Init after the reservations ended takes the same instances.
  m_Audio.SoundManager()->StopAll();
  std::vector<CHSoundBuffer*> before = m_Casher.Pool(Row("laser"));
  ASSERT_EQ(m_Casher.Init(), S_OK);
  EXPECT_EQ(m_Casher.Pool(Row("laser")), before);
  EXPECT_EQ(m_Audio.SoundManager()->Count(), 204u);
}

TEST_F(SoundCasherTest, EventsPlayAtTheirScaledPositions) {
  struct Case {
    const char* event;
    const char* file;
    D3DXVECTOR3 position;
    HVector3f expected;
  };
  const Case cases[] = {
      {"fighter_exp", "fighter_exp.wav", D3DXVECTOR3(100, 0, 200), {15, 0, 30}},
      {"destroyer_exp", "flagship_exp.wav", D3DXVECTOR3(100, 0, 200), {15, 0, 30}},
      {"flagship_exp", "flagship_exp.wav", D3DXVECTOR3(100, 0, 200), {5, 0, 10}},
      {"bonus_exp", "exp2_bonus.wav", D3DXVECTOR3(-20, 40, 60), {-1, 2, 3}},
      {"laser", "laser.wav", D3DXVECTOR3(7, -8, 9), {7, -8, 9}},
      {"plasma", "enemy_photon.wav", D3DXVECTOR3(1, 2, 3), {1, 2, 3}},
      {"enemy_rocket", "ioncannon.wav", D3DXVECTOR3(1, 2, 3), {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    m_Commands.AddSoundEvent(c.event, c.position, 0);
    Frame();
    int row = Row(c.event);
    ASSERT_GE(row, 0);
    EXPECT_EQ(Playing(row), 1);
    CHNullSoundInstance* played = Null(m_Casher.Pool(row)[0]);
    EXPECT_EQ(m_Casher.Pool(row)[0]->Name(), c.file);
    EXPECT_FLOAT_EQ(played->m_Position3D.x, c.expected.x);
    EXPECT_FLOAT_EQ(played->m_Position3D.y, c.expected.y);
    EXPECT_FLOAT_EQ(played->m_Position3D.z, c.expected.z);
    EXPECT_EQ(played->m_Velocity3D.x, 0.0f);
    EXPECT_FALSE(played->m_Looping);
  }
}

TEST_F(SoundCasherTest, UnknownEventsPlayNothing) {
  m_Commands.AddSoundEvent("rocket", D3DXVECTOR3(0, 0, 0), 0);
  m_Commands.AddSoundEvent("Laser", D3DXVECTOR3(0, 0, 0), 0);
  Frame();
  for (int row = 0; row < CHSoundCasher::kRows; ++row) EXPECT_EQ(Playing(row), 0) << row;
}

TEST_F(SoundCasherTest, ABusyPoolDropsTheEvent) {
  const int laser = Row("laser");
  for (int i = 0; i < 31; ++i) m_Commands.AddSoundEvent("laser", D3DXVECTOR3(static_cast<float>(i), 0, 0), 0);
  Frame();
  EXPECT_EQ(Playing(laser), 30);
  // The thirty-first found every instance busy: no instance got its position.
  for (CHSoundBuffer* sound : m_Casher.Pool(laser)) EXPECT_LT(Null(sound)->m_Position3D.x, 30.0f);

  // Instances that end are used again, the first free one first; a busy one
  // is skipped, and nothing is rewound.
  Null(m_Casher.Pool(laser)[3])->Finish();
  Null(m_Casher.Pool(laser)[7])->Finish();
  m_Commands.AddSoundEvent("laser", D3DXVECTOR3(50, 0, 0), 0);
  Frame();
  EXPECT_EQ(Null(m_Casher.Pool(laser)[3])->m_Position3D.x, 50.0f);
  EXPECT_FALSE(Null(m_Casher.Pool(laser)[7])->m_Playing);
  EXPECT_EQ(Null(m_Casher.Pool(laser)[3])->m_Plays, 2);
}

TEST_F(SoundCasherTest, MissingFilesLeaveSilentInstances) {
  // A fresh store whose files are missing: the pools are full and events
  // play nothing, without touching a device instance.
  testutil::TempDir empty;
  CHAudio audio;
  g_Audio = &audio;
  ASSERT_EQ(audio.Init(nullptr), S_OK);
  CHSoundCasher casher;
  ASSERT_EQ(casher.Init(), S_OK);
  EXPECT_EQ(casher.Pool(Row("laser")).size(), 30u);
  EXPECT_EQ(casher.Pool(Row("laser"))[0]->Instance(), nullptr);
  m_Commands.AddSoundEvent("laser", D3DXVECTOR3(1, 2, 3), 0);
  EXPECT_EQ(casher.Update(0.016f), S_OK);
  g_Audio = &m_Audio;
}
