// mp3 encoding of synthesised music (libmp3lame), for the data builder and
// the tests' fixtures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Encodes interleaved 16-bit PCM (1 or 2 channels) at a constant bit rate.
// False with *error set when the encoder refuses the input.
bool EncodeMp3(const std::vector<int16_t>& pcm, int channels, int rate, int kbps, std::vector<uint8_t>* out,
               std::string* error);
