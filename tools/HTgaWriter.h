// The one encoder of the data builder's generated pictures: an uncompressed
// 32-bit TGA with a top-left origin, built from a colour per pixel.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

// A colour with components in 0..1 (values outside are clamped).
struct HTexel {
  float r, g, b, a;
};

// One component as a byte: clamped to 0..1, scaled to 0..255 and rounded.
uint8_t TexelByte(float v);

// The file's bytes; pixel(x, y) gives the colour of the pixel in column x,
// row y (row 0 at the top).
std::vector<uint8_t> EncodeTga32(int width, int height, const std::function<HTexel(int x, int y)>& pixel);
