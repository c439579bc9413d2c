// Cloud data: the puff atlas "textures/cloud.tga" (4 × 4 cells of soft cloud
// puffs, 32-bit TGA with alpha) and cloud files "Clouds/<name>" (text lines
// "label values…": anchors, then five lines per puff, then eight closing
// values), drawn procedurally and deterministically.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/HDataBuilder.h"
#include "platform/HMath.h"

struct HCloudPuffSource {
  D3DXVECTOR3 position;
  int32_t column;  // atlas cell, 0..3
  int32_t row;
  float roll;      // radians
  int32_t anchor;  // index into the anchors
  float halfWidth;
  float halfHeight;
};

// The text of a cloud file. False with *error set when a puff names no
// anchor, an atlas cell lies off the 4 × 4 grid or a value is not finite.
bool BuildCloudFile(const std::vector<D3DXVECTOR3>& anchors, const std::vector<HCloudPuffSource>& puffs,
                    std::string* text, std::string* error);

// The puff atlas bytes.
std::vector<uint8_t> MakeCloudAtlas();

// A flat layer of puffs around a few anchors, seeded so it is the same
// every build.
void MakeCloudLayer(uint32_t seed, int anchorCount, int puffCount, std::vector<D3DXVECTOR3>* anchors,
                    std::vector<HCloudPuffSource>* puffs);

// Adds "textures/cloud.tga" and "Clouds/cloud1.txt" to the build.
bool GenerateClouds(CHDataBuild& build, std::string* error);
