// The music of the default data set, synthesised and encoded to mp3: six
// tracks of a minute or more, each a whole number of bars that loops
// seamlessly (note tails and effect tails wrap around to the start).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/HDataBuilder.h"

// Sample rate and channels of the generated tracks.
constexpr int kMusicRate = 32000;
constexpr int kMusicChannels = 2;

// The names of the tracks, in order.
const std::vector<std::string>& GeneratedMusicNames();

// One track as interleaved 16-bit stereo PCM at kMusicRate (before encoding);
// empty for an unknown name.
std::vector<int16_t> SynthesizeTrack(const std::string& name);

// Adds "Music/<name>" for every track (mp3, encoded with libmp3lame) that the
// source folder does not provide itself.
bool GenerateMusic(CHDataBuild& build, std::string* error);
