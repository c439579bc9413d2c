// What the render tests do with a drawn frame: read the back buffer back,
// measure its pixels, and write it as a picture for a look by eye.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Halvo/render/HGraphics.h"
#include "support/TestUtil.h"

namespace testsupport {

// The renderer's back buffer, 0xAARRGGBB from the top row down; a frame of
// the expected size.
inline std::vector<uint32_t> ReadBackBuffer(const CHGraphics& graphics, int width, int height) {
  IDirect3DSurface9* back = nullptr;
  EXPECT_EQ(graphics.m_pDevice->GetRenderTarget(0, &back), S_OK);
  std::vector<uint32_t> pixels;
  UINT w = 0, h = 0;
  EXPECT_EQ(graphics.m_pDevice->GetRenderTargetPixels(back, &pixels, &w, &h), S_OK);
  back->Release();
  EXPECT_EQ(pixels.size(), static_cast<size_t>(width) * height);
  return pixels;
}

// The pixel a world point is drawn at; the point is expected on the screen.
inline uint32_t PixelAt(const CHGraphics& graphics, const std::vector<uint32_t>& pixels, const D3DXVECTOR3& world,
                        int width, int height) {
  D3DXVECTOR3 screen;
  graphics.ProjectToScreen(&screen, &world);
  const int x = static_cast<int>(screen.x), y = static_cast<int>(screen.y);
  EXPECT_TRUE(x >= 0 && x < width && y >= 0 && y < height) << x << "," << y;
  return pixels.at(static_cast<size_t>(y) * width + x);
}

// The sum of a pixel's three channels (0..765).
inline int Brightness(uint32_t p) {
  return static_cast<int>(((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255));
}

// The mean colour of the lit pixels (channel sum 60 and up) in a square of
// half-width `half` around the screen point of a world point, and in *lit how
// many of them there are (the colour stays black without any).
struct MeanColour {
  int r = 0, g = 0, b = 0;
};
inline MeanColour MeanLitColour(const CHGraphics& graphics, const std::vector<uint32_t>& pixels,
                                const D3DXVECTOR3& world, int half, int width, int height, int* lit) {
  D3DXVECTOR3 screen;
  graphics.ProjectToScreen(&screen, &world);
  MeanColour sum;
  *lit = 0;
  for (int y = static_cast<int>(screen.y) - half; y <= static_cast<int>(screen.y) + half; ++y)
    for (int x = static_cast<int>(screen.x) - half; x <= static_cast<int>(screen.x) + half; ++x) {
      if (x < 0 || y < 0 || x >= width || y >= height) continue;
      const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (r + g + b < 60) continue;
      ++*lit;
      sum.r += r;
      sum.g += g;
      sum.b += b;
    }
  if (*lit > 0) {
    sum.r /= *lit;
    sum.g /= *lit;
    sum.b /= *lit;
  }
  return sum;
}

// Writes the pixels as a binary PPM picture.
inline void WritePpm(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height) {
  std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  out.reserve(out.size() + pixels.size() * 3);
  for (uint32_t p : pixels) {
    out += static_cast<char>((p >> 16) & 0xFF);
    out += static_cast<char>((p >> 8) & 0xFF);
    out += static_cast<char>(p & 0xFF);
  }
  testutil::WriteFile(path, out);
}

}  // namespace testsupport
