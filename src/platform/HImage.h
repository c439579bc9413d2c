// Image decoding for textures: PNG (libpng), JPEG (libjpeg-turbo) and TGA or
// BMP (stb_image), recognised by their content, never by the file name; plus
// resampling and the box-filtered mip chain. Only these four formats reach a
// decoder, each recognised by its own signature or header; any other bytes
// are refused before a decoder sees them.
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

enum class HImageKind { Unknown, Png, Jpeg, Tga, Bmp };
// What the bytes are: PNG and JPEG by their signatures, BMP by "BM" and a
// header the decoder accepts, TGA (which has no signature) by a header whose
// fields all hold values the format defines. Unknown for anything else.
HImageKind HSniffImage(const void* data, size_t size);

// Decodes an image file held in memory. false with a reason in error (may be
// null) for anything that is not a complete, supported image, or whose width
// or height exceeds maxSide (the device's largest texture; at most
// HMAX_IMAGE_SIDE). Sizes are checked before any pixel memory is taken, and
// a file must hold every pixel it declares.
bool HDecodeImage(const void* data, size_t size, CHImage* out, std::string* error,
                  unsigned maxSide = HMAX_IMAGE_SIDE);

// Bilinear resample to a new size (both at least 1).
CHImage HResizeImage(const CHImage& image, unsigned width, unsigned height);

// The next level of a mip chain: half the size (at least 1), each texel the
// average of the 2x2 (or 2x1, 1x2) block above it.
CHImage HHalveImage(const CHImage& image);

// Number of levels of a full chain down to 1x1.
unsigned HFullMipCount(unsigned width, unsigned height);
