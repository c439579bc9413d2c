// One element of a lens-flare list: a glow image placed along the line from
// the sun to the screen centre.
#pragma once
#include <cstdint>
#include <string>

struct LensFlareRecord {
  std::string texture;    // texture file name
  int32_t offset = 0;     // position along the flare axis, in percent
  float scaleX = 0.0f;    // horizontal scale (the list's value × 1.5)
  float scaleY = 0.0f;    // vertical scale (the list's value × 1.5)
  int32_t colour = 0;     // ARGB colour bits
  int32_t width = 0;      // pixels at the current screen width
  int32_t height = 0;     // pixels at the current screen height
  int32_t halfWidth = 0;  // filled by the lens flare
  int32_t halfHeight = 0;
};
