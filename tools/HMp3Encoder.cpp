/*
 * Encodes interleaved 16-bit PCM into an MP3 byte stream with LAME at the given bitrate, reporting
 * failures through an optional error string. The encoder is configured, fed the samples in chunks
 * of frames, then flushed, with each step appending to the output.
 */
#include "tools/HMp3Encoder.h"

#include <lame/lame.h>

#include <memory>

bool EncodeMp3(const std::vector<int16_t>& pcm, int channels, int rate, int kbps, std::vector<uint8_t>* out,
               std::string* error) {
  auto fail = [error](const char* text) {
    if (error) *error = text;
    return false;
  };
  // The sample count must divide into whole frames, and only mono or stereo is accepted.
  if (!out || (channels != 1 && channels != 2) || rate <= 0 || pcm.size() % channels != 0)
    return fail("bad mp3 encoder input");
  // The deleter runs lame_close on every return path, failures included.
  std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame(lame_init(), lame_close);
  if (!lame) return fail("cannot create the mp3 encoder");
  lame_set_num_channels(lame.get(), channels);
  lame_set_in_samplerate(lame.get(), rate);
  lame_set_out_samplerate(lame.get(), rate);
  lame_set_mode(lame.get(), channels == 2 ? JOINT_STEREO : MONO);
  lame_set_brate(lame.get(), kbps);
  lame_set_quality(lame.get(), 7);  // fast; the synthesised sources are clean
  lame_set_bWriteVbrTag(lame.get(), 0);
  if (lame_init_params(lame.get()) < 0) return fail("the mp3 encoder refused its settings");

  const int frames = static_cast<int>(pcm.size() / channels);
  const int chunk = 8192;
  // The size follows LAME's worst-case bound of 1.25 times the samples plus 7200 bytes; for 8192
  // frames that is 17440 bytes.
  std::vector<unsigned char> buffer(static_cast<size_t>(1.25 * chunk + 7200));
  out->clear();
  for (int start = 0; start < frames; start += chunk) {
    // The last chunk may be partial: 20000 frames give 8192, 8192 and 3616.
    int n = frames - start < chunk ? frames - start : chunk;
    int written;
    if (channels == 2)
      written = lame_encode_buffer_interleaved(lame.get(), const_cast<short*>(pcm.data() + start * 2), n,
                                               buffer.data(), static_cast<int>(buffer.size()));
    else
      written = lame_encode_buffer(lame.get(), pcm.data() + start, pcm.data() + start, n, buffer.data(),
                                   static_cast<int>(buffer.size()));
    if (written < 0) return fail("mp3 encoding failed");
    out->insert(out->end(), buffer.begin(), buffer.begin() + written);
  }
  // The flush emits the audio LAME still holds; on failure, out keeps whatever was already
  // appended.
  int written = lame_encode_flush(lame.get(), buffer.data(), static_cast<int>(buffer.size()));
  if (written < 0) return fail("mp3 encoding failed");
  out->insert(out->end(), buffer.begin(), buffer.begin() + written);
  return true;
}
