// Image decoding for textures: PNG (libpng), JPEG (libjpeg-turbo) and TGA or
// BMP (stb_image), recognised by their content, never by the file name; plus
// resampling and the box-filtered mip chain.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CHImage {
  unsigned width = 0;
  unsigned height = 0;
  bool hasAlpha = false;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, top row first
};

// Largest width or height accepted.
constexpr unsigned HMAX_IMAGE_SIDE = 8192;

enum class HImageKind { Unknown, Png, Jpeg, Other };
// What the bytes look like (Other: left to the stb_image decoder: TGA, BMP).
HImageKind HSniffImage(const void* data, size_t size);

// Decodes an image file held in memory. false with a reason in error (may be
// null) for anything that is not a complete, supported image.
bool HDecodeImage(const void* data, size_t size, CHImage* out, std::string* error);

// Bilinear resample to a new size (both at least 1).
CHImage HResizeImage(const CHImage& image, unsigned width, unsigned height);

// The next level of a mip chain: half the size (at least 1), each texel the
// average of the 2x2 (or 2x1, 1x2) block above it.
CHImage HHalveImage(const CHImage& image);

// Number of levels of a full chain down to 1x1.
unsigned HFullMipCount(unsigned width, unsigned height);
