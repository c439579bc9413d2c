// The generated sounds and music of the default data set, as the build left
// them in its run folder.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tools/HMusicGenerator.h"
#include "Halvo/audio/HSoundCasher.h"
#include "tools/HSoundGenerator.h"
#include "Halvo/files/HWaveFile.h"

namespace {

// HALVO_BUILD_DIR comes from the build; these checks read the files the build left in its run
// folder.
const std::string kRun = std::string(HALVO_BUILD_DIR) + "/run/Halvo/";

// Each 16-bit sample is two bytes, so the buffer holds GetSize() / 2 samples; after a short read
// the unread tail stays zero and the file name is reported.
std::vector<int16_t> ReadSamples(const std::string& name, CHWaveFile& wave) {
  std::vector<int16_t> samples(wave.GetSize() / 2);
  uint32_t read = 0;
  wave.Read(reinterpret_cast<uint8_t*>(samples.data()), static_cast<uint32_t>(samples.size() * 2), &read);
  EXPECT_EQ(read, samples.size() * 2) << name;
  return samples;
}

}  // namespace

TEST(AudioDataTest, EverySoundIsMonoSixteenBitAndLoopsJoin) {
  const std::vector<std::string>& names = GeneratedSoundNames();
  // Thirty sound files are expected.
  EXPECT_EQ(names.size(), 30u);
  // Every file of the sound-event table is made.
  for (const auto& row : CHSoundCasher::kTable)
    EXPECT_NE(std::find(names.begin(), names.end(), row.file), names.end()) << row.file;
  // Looping sounds are checked for a seamless wrap instead of quiet ends.
  const std::string loops[] = {"small_engine.wav", "destroyer_engine.wav", "siren.wav", "permfield.wav",
                               "fighter_pole.wav", "destroyer_pole.wav", "flagship_pole.wav", "plazma1.wav"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    CHWaveFile wave;
    ASSERT_EQ(wave.Open((kRun + "Sounds/" + name).c_str()), S_OK);
    const CHWaveFormat* format = wave.GetFormat();
    // Format tag 1 is uncompressed PCM.
    EXPECT_EQ(format->formatTag, 1);
    EXPECT_EQ(format->channels, 1);
    EXPECT_EQ(format->bitsPerSample, 16);
    EXPECT_EQ(format->samplesPerSec, 22050u);
    std::vector<int16_t> samples = ReadSamples(name, wave);
    // At least 1001 samples, so the edge and step checks have material.
    ASSERT_GT(samples.size(), 1000u);
    int peak = 0, largestStep = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
      peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
      // int16 values promote to int before subtracting, so a step of up to 65535 is measured
      // without overflow.
      if (i > 0) largestStep = std::max(largestStep, std::abs(samples[i] - samples[i - 1]));
    }
    // A peak above 8000 out of 32767.
    EXPECT_GT(peak, 8000);  // audible
    if (std::find(std::begin(loops), std::end(loops), name) != std::end(loops)) {
      // The step from the last sample back to the first is like any other.
      EXPECT_LE(std::abs(samples.front() - samples.back()), largestStep);
    } else {
      // One-shots start and end quietly (no click).
      EXPECT_LT(std::abs(samples.front()), 2000);
      // Both ends of a one-shot lie within 2000 of silence.
      EXPECT_LT(std::abs(samples.back()), 2000);
    }
  }
}

TEST(AudioDataTest, EveryTrackDecodesToAMinuteOrMore) {
  const std::vector<std::string>& names = GeneratedMusicNames();
  const char* expected[] = {"day_when_kestravon_sleeps.mp3", "first_flight.mp3", "battle_of_samurai.mp3",
                            "Breakfast_on_the_lunar_glade.mp3", "it_is_difficult_to_think_in_space_suit.mp3",
                            "Revolt_on_the_spaceship.mp3"};
  // The count is asserted before each expected name is looked up.
  ASSERT_EQ(names.size(), 6u);
  // mpg123_init is called once before any handle is created.
  mpg123_init();
  for (const char* name : expected) {
    SCOPED_TRACE(name);
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    ASSERT_NE(mh, nullptr);
    ASSERT_EQ(mpg123_open(mh, (kRun + "Music/" + name).c_str()), MPG123_OK);
    // mpg123_scan reads the whole file, so mpg123_length gives an exact sample count rather than
    // an estimate.
    ASSERT_EQ(mpg123_scan(mh), MPG123_OK);
    long rate = 0;
    int channels = 0, encoding = 0;
    ASSERT_EQ(mpg123_getformat(mh, &rate, &channels, &encoding), MPG123_OK);
    EXPECT_EQ(channels, 2);
    off_t frames = mpg123_length(mh);
    // Samples per channel divided by the rate gives seconds; at 44100 Hz a track needs 2,646,000
    // samples.
    EXPECT_GE(static_cast<double>(frames) / rate, 60.0);
    // Each handle is closed and deleted before the next track.
    mpg123_close(mh);
    mpg123_delete(mh);
  }
}

TEST(AudioDataTest, SoundsAreDeterministicAndSourceFilesTakeTheirPlace) {
  CHDataBuild first, second;
  std::string error;
  // A source file with different case takes "sounds/laser.wav" first; the test expects
  // GenerateSounds still to succeed, keep 30 entries and leave the source entry in place.
  ASSERT_TRUE(first.Add("Sounds/LASER.wav", {'h', 'a', 'n', 'd'}, "source", &error)) << error;
  ASSERT_TRUE(GenerateSounds(first, &error)) << error;
  ASSERT_TRUE(GenerateSounds(second, &error)) << error;
  EXPECT_EQ(first.Entries().size(), 30u);
  EXPECT_EQ(first.Entries().at("sounds/laser.wav").origin, "source");
  // Two separate builds must give each generated sound byte for byte; laser is skipped because the
  // first build holds the source bytes.
  for (const auto& [path, entry] : second.Entries()) {
    if (path == "sounds/laser.wav") continue;
    EXPECT_EQ(entry.bytes, first.Entries().at(path).bytes) << path;
  }
}
