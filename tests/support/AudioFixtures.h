// WAVE file fixtures for the audio tests: chunks assembled by hand, so a test
// can put them in any order, cut them short or give them odd sizes.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace audiotest {

inline void PutU16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void PutU32(std::string& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// One chunk: identifier, size (the body's own unless given) and body, padded
// to an even length.
inline std::string Chunk(const std::string& id, const std::string& body, int64_t declaredSize = -1) {
  std::string out = id;
  PutU32(out, declaredSize >= 0 ? static_cast<uint32_t>(declaredSize) : static_cast<uint32_t>(body.size()));
  out += body;
  if (body.size() & 1) out.push_back('\0');
  return out;
}

// The body of a PCM "fmt " chunk (16 bytes).
inline std::string PcmFormat(int channels, int rate, int bits) {
  std::string body;
  PutU16(body, 1);
  PutU16(body, channels);
  PutU32(body, rate);
  PutU32(body, rate * channels * bits / 8);
  PutU16(body, channels * bits / 8);
  PutU16(body, bits);
  return body;
}

// "RIFF" <size> "WAVE" followed by the chunks as given.
inline std::string Riff(const std::string& chunks) {
  std::string out = "RIFF";
  PutU32(out, static_cast<uint32_t>(4 + chunks.size()));
  return out + "WAVE" + chunks;
}

// 16-bit little-endian samples as bytes.
inline std::string Samples16(const std::vector<int16_t>& samples) {
  std::string out;
  for (int16_t s : samples) PutU16(out, static_cast<uint16_t>(s));
  return out;
}

// A mono 16-bit sine tone of `seconds`, then `silence` seconds of silence.
inline std::string ToneWave(int rate, double hz, double seconds, double silence = 0.0, double amplitude = 0.5) {
  std::vector<int16_t> samples;
  int tone = static_cast<int>(rate * seconds);
  int quiet = static_cast<int>(rate * silence);
  for (int i = 0; i < tone; ++i)
    samples.push_back(static_cast<int16_t>(32767.0 * amplitude * std::sin(2.0 * M_PI * hz * i / rate)));
  samples.resize(tone + quiet, 0);
  return Riff(Chunk("fmt ", PcmFormat(1, rate, 16)) + Chunk("data", Samples16(samples)));
}

}  // namespace audiotest
