// The WAVE reader: chunk order, the format record, rejected files, reading
// to the end and rewinding.
#include <gtest/gtest.h>

#include "support/AudioFixtures.h"
#include "Halvo/files/HWaveFile.h"
#include "support/TestUtil.h"

using namespace audiotest;

namespace {

// Ten sample bytes, so every successful Open below must report a size of 10.
const std::string kSamples = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a";
// Two channels of 16 bits each, so the reader is expected to report a block align of 2 × 16 / 8 =
// 4.
const std::string kFmt = Chunk("fmt ", PcmFormat(2, 22050, 16));
const std::string kData = Chunk("data", kSamples);
// A 15-byte body is followed by one pad byte, so the next chunk starts at an even offset; the
// reader has to skip that byte to find "fmt " or "data" after it.
const std::string kList = Chunk("LIST", std::string("INFOISFT\x03\x00\x00\x00gen", 15));  // odd size: padded

// Read copies at most count bytes and reports the real number through read. The returned string is
// cut to that number, so a read near the end gives fewer bytes than asked. S_OK is expected even
// when nothing is left.
std::string ReadAll(CHWaveFile& wave, uint32_t count) {
  std::vector<uint8_t> buffer(count);
  uint32_t read = 0;
  EXPECT_EQ(wave.Read(buffer.data(), count, &read), S_OK);
  return std::string(buffer.begin(), buffer.begin() + read);
}

}  // namespace

TEST(WaveFileTest, ChunksAreFoundInAnyOrder) {
  struct Case {
    const char* name;
    std::string file;
  };
  // The last case puts data first and fmt last, so the reader must walk the whole chunk list
  // rather than expect fmt before data.
  const Case cases[] = {
      {"fmt, data", Riff(kFmt + kData)},
      {"LIST before fmt", Riff(kList + kFmt + kData)},
      {"LIST between fmt and data", Riff(kFmt + kList + kData)},
      {"data before fmt", Riff(kData + kList + kFmt)},
  };
  testutil::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is written with '/' separators but opened with '\\' ones, so Open has to accept the
    // backslash form.
    testutil::WriteFile("Halvo/Sounds/t.wav", c.file);
    CHWaveFile wave;
    ASSERT_EQ(wave.Open("Halvo\\Sounds\\t.wav"), S_OK);
    EXPECT_EQ(wave.GetSize(), kSamples.size());
    const CHWaveFormat* format = wave.GetFormat();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->formatTag, 1);
    EXPECT_EQ(format->channels, 2);
    EXPECT_EQ(format->samplesPerSec, 22050u);
    EXPECT_EQ(format->bitsPerSample, 16);
    EXPECT_EQ(format->blockAlign, 4);
    EXPECT_EQ(format->extraSize, 0);
    // Asking for 100 bytes yields only the 10 sample bytes. The read stops at the end of the data
    // chunk even when the LIST and fmt chunks follow it in the file.
    EXPECT_EQ(ReadAll(wave, 100), kSamples);
  }
}

TEST(WaveFileTest, BadFilesAreRefused) {
  // Fourteen bytes stop before the bits-per-sample field of a PCM record.
  std::string shortFmt = Chunk("fmt ", PcmFormat(1, 22050, 16).substr(0, 14));
  std::string cutData = Riff(kFmt + "data" + std::string("\x00\x10\x00\x00", 4) + "abc");  // 4096 declared
  // Format tag 3 with only the PCM fields, so the extra-size field that a non-PCM record carries
  // is absent.
  std::string floatNoExtra = Chunk("fmt ", PcmFormat(1, 22050, 32).replace(0, 2, "\x03\x00", 2));
  struct Case {
    const char* name;
    std::string file;
  };
  // "not RIFF" swaps the first four bytes and "not WAVE" swaps bytes 8 to 11. "fmt cut inside"
  // keeps 24 bytes: the 12-byte RIFF header, the 8-byte chunk header and 4 bytes of the format
  // body.
  const Case cases[] = {
      {"fmt of 14 bytes", Riff(shortFmt + kData)},
      {"no data chunk", Riff(kFmt + kList)},
      {"no fmt chunk", Riff(kData)},
      {"not RIFF", "RIFX" + Riff(kFmt + kData).substr(4)},
      {"not WAVE", Riff(kFmt + kData).replace(8, 4, "AVI ")},
      {"data cut short", cutData},
      {"header cut short", Riff(kFmt + kData).substr(0, 10)},
      {"fmt cut inside", Riff(kFmt + kData).substr(0, 24)},
      {"empty", ""},
      {"non-PCM without extra size", Riff(floatNoExtra + kData)},
  };
  testutil::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testutil::WriteFile("bad.wav", c.file);
    CHWaveFile wave;
    // Each refused file must also leave the object fully closed: a size of 0, and Read reporting
    // HWAVE_NOT_OPEN rather than some half-open state.
    EXPECT_EQ(wave.Open("bad.wav"), E_FAIL);
    EXPECT_EQ(wave.GetSize(), 0u);
    uint32_t read = 7;
    uint8_t byte;
    EXPECT_EQ(wave.Read(&byte, 1, &read), HWAVE_NOT_OPEN);
  }
  CHWaveFile wave;
  EXPECT_EQ(wave.Open("missing.wav"), E_FAIL);
  // A null path is told apart from a missing file: E_INVALIDARG instead of E_FAIL.
  EXPECT_EQ(wave.Open(nullptr), E_INVALIDARG);
  EXPECT_EQ(wave.ResetFile(), HWAVE_NOT_OPEN);
}

TEST(WaveFileTest, OtherFormatsKeepTheirExtraBytes) {
  // An extensible-style record: 22 extra bytes after the extra size.
  std::string body = PcmFormat(1, 44100, 16).replace(0, 2, "\xFE\xFF", 2);
  std::string extra;
  for (int i = 0; i < 22; ++i) extra.push_back(static_cast<char>(i + 1));
  // The extra size, 22, goes after the PCM fields, and then the 22 bytes themselves.
  PutU16(body, 22);
  body += extra;
  testutil::TempDir dir;
  testutil::WriteFile("ext.wav", Riff(Chunk("fmt ", body) + kData));
  CHWaveFile wave;
  ASSERT_EQ(wave.Open("ext.wav"), S_OK);
  const CHWaveFormat* format = wave.GetFormat();
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->formatTag, 0xFFFE);
  EXPECT_EQ(format->extraSize, 22);
  // The extra bytes 1 to 22 come back exactly as written.
  EXPECT_EQ(std::string(format->extra.begin(), format->extra.end()), extra);

  // An extra size larger than the chunk is refused.
  std::string lying = PcmFormat(1, 44100, 16).replace(0, 2, "\x03\x00", 2);
  // An extra size of 40 is declared, but no extra bytes follow.
  PutU16(lying, 40);
  testutil::WriteFile("lying.wav", Riff(Chunk("fmt ", lying) + kData));
  // The object that opened ext.wav is reused here. The failed Open must drop the earlier format,
  // so GetFormat returns null.
  EXPECT_EQ(wave.Open("lying.wav"), E_FAIL);
  EXPECT_EQ(wave.GetFormat(), nullptr);
}

TEST(WaveFileTest, ReadingPastTheEndAndRewinding) {
  testutil::TempDir dir;
  testutil::WriteFile("t.wav", Riff(kFmt + kList + kData));
  CHWaveFile wave;
  ASSERT_EQ(wave.Open("t.wav"), S_OK);
  EXPECT_EQ(ReadAll(wave, 4), kSamples.substr(0, 4));
  // After 4 of the 10 bytes, 6 remain, and a request for 100 returns just those 6.
  EXPECT_EQ(ReadAll(wave, 100), kSamples.substr(4));  // fewer than asked
  EXPECT_EQ(ReadAll(wave, 100), "");                  // then nothing
  // The rewind goes back to the first byte of the data chunk, past the fmt and LIST chunks again.
  ASSERT_EQ(wave.ResetFile(), S_OK);
  EXPECT_EQ(ReadAll(wave, 3), kSamples.substr(0, 3));  // from the first sample again
  // GetSize is the whole data chunk and does not shrink as bytes are read.
  EXPECT_EQ(wave.GetSize(), kSamples.size());

  uint32_t read = 0;
  // A null buffer or a null count is refused with E_INVALIDARG even on an open file.
  EXPECT_EQ(wave.Read(nullptr, 1, &read), E_INVALIDARG);
  uint8_t byte;
  EXPECT_EQ(wave.Read(&byte, 1, nullptr), E_INVALIDARG);
  EXPECT_EQ(wave.Close(), S_OK);
  EXPECT_EQ(wave.Read(&byte, 1, &read), HWAVE_NOT_OPEN);
}
