// Sound effects of the default data set, synthesised: every WAVE file of the
// "Sounds" folder (16-bit mono, 22050 Hz; loops are seamless).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/HDataBuilder.h"

// A RIFF WAVE file of 16-bit PCM samples (interleaved when stereo).
std::vector<uint8_t> MakeWaveFile(const std::vector<int16_t>& samples, int channels, int rate);

// The names of the sound files the generator makes, in order.
const std::vector<std::string>& GeneratedSoundNames();

// True when the build already has that path (compared without regard to case).
bool HasEntry(const CHDataBuild& build, const std::string& path);

// Adds "Sounds/<name>" for every sound of the game that the source folder
// does not provide itself.
bool GenerateSounds(CHDataBuild& build, std::string* error);
