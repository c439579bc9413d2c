/*
 * Encodes a picture as an uncompressed 32-bit TGA: an 18-byte header, then four bytes per pixel,
 * rows top to bottom.
 */
#include "tools/HTgaWriter.h"

#include <algorithm>
#include <cmath>

// 0.5 scales to 127.5 and rounds to 128.
uint8_t TexelByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

std::vector<uint8_t> EncodeTga32(int width, int height, const std::function<HTexel(int x, int y)>& pixel) {
  std::vector<uint8_t> bytes(18, 0);
  bytes[2] = 2;  // uncompressed true colour
  // Little-endian 16-bit width, e.g. 300 gives 0x2C then 0x01.
  bytes[12] = static_cast<uint8_t>(width & 0xFF);
  bytes[13] = static_cast<uint8_t>(width >> 8);
  bytes[14] = static_cast<uint8_t>(height & 0xFF);
  bytes[15] = static_cast<uint8_t>(height >> 8);
  bytes[16] = 32;
  bytes[17] = 0x28;  // top-left origin, 8 alpha bits
  bytes.reserve(18 + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const HTexel c = pixel(x, y);
      // Each pixel is stored blue, green, red, alpha.
      bytes.push_back(TexelByte(c.b));
      bytes.push_back(TexelByte(c.g));
      bytes.push_back(TexelByte(c.r));
      bytes.push_back(TexelByte(c.a));
    }
  return bytes;
}
