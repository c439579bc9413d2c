// Image decoding for textures: PNG, JPEG and TGA recognised by content, bad
// bytes refused, and the mip chain.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "platform/HImage.h"

namespace {

std::vector<uint8_t> EncodePng(unsigned w, unsigned h, const std::vector<uint32_t>& argb, bool alpha) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  std::vector<uint8_t> pixels;
  for (uint32_t p : argb) {
    pixels.push_back(p & 0xFF);
    pixels.push_back((p >> 8) & 0xFF);
    pixels.push_back((p >> 16) & 0xFF);
    if (alpha) pixels.push_back(p >> 24);
  }
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
  out.resize(size);
  return out;
}

std::vector<uint8_t> EncodeJpeg(unsigned w, unsigned h, uint8_t r, uint8_t g, uint8_t b, bool noise = false) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = w;
  info.image_height = h;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row;
  for (unsigned x = 0; x < w; ++x) row.insert(row.end(), {r, g, b});
  while (info.next_scanline < h) {
    if (noise)
      for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>((i * 7919u + info.next_scanline * 104729u) >> 3);
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&info, &p, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

std::vector<uint8_t> Tga(unsigned w, unsigned h, bool topLeft, const std::vector<uint32_t>& argb) {
  std::vector<uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8),
                                static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8), 32,
                                static_cast<uint8_t>(topLeft ? 0x28 : 0x08)};
  for (uint32_t p : argb) bytes.insert(bytes.end(), {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8),
                                                      static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 24)});
  return bytes;
}

TEST(Image, DecodesPngWithAndWithoutAlpha) {
  std::vector<uint32_t> argb = {0x80FF0000, 0xFF00FF00, 0x400000FF, 0xFFFFFFFF, 0xFF000000, 0xFF123456};
  CHImage image;
  std::string error;
  std::vector<uint8_t> png = EncodePng(3, 2, argb, true);
  EXPECT_EQ(HSniffImage(png.data(), png.size()), HImageKind::Png);
  ASSERT_TRUE(HDecodeImage(png.data(), png.size(), &image, &error)) << error;
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 2u);
  EXPECT_TRUE(image.hasAlpha);
  EXPECT_EQ(image.pixels, argb);
  png = EncodePng(3, 2, argb, false);
  ASSERT_TRUE(HDecodeImage(png.data(), png.size(), &image, &error)) << error;
  EXPECT_FALSE(image.hasAlpha);
  EXPECT_EQ(image.pixels[5], 0xFF123456u);
}

TEST(Image, DecodesJpegAsOpaque) {
  std::vector<uint8_t> jpeg = EncodeJpeg(16, 8, 200, 100, 50);
  EXPECT_EQ(HSniffImage(jpeg.data(), jpeg.size()), HImageKind::Jpeg);
  CHImage image;
  std::string error;
  ASSERT_TRUE(HDecodeImage(jpeg.data(), jpeg.size(), &image, &error)) << error;
  EXPECT_EQ(image.width, 16u);
  EXPECT_EQ(image.height, 8u);
  EXPECT_FALSE(image.hasAlpha);
  uint32_t p = image.pixels[8 * 4 + 3];
  EXPECT_EQ(p >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 200, 3);
  EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 100, 3);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 50, 3);
}

TEST(Image, DecodesTgaInEitherRowOrder) {
  std::vector<uint32_t> rows = {0xFFFF0000, 0xFF0000FF};  // 1x2
  CHImage image;
  std::string error;
  std::vector<uint8_t> tga = Tga(1, 2, true, rows);
  ASSERT_TRUE(HDecodeImage(tga.data(), tga.size(), &image, &error)) << error;
  EXPECT_EQ(image.pixels, rows);
  tga = Tga(1, 2, false, rows);  // bottom row first in the file
  ASSERT_TRUE(HDecodeImage(tga.data(), tga.size(), &image, &error)) << error;
  EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0xFF0000FF, 0xFFFF0000}));
}

TEST(Image, RefusesBrokenAndHugeImages) {
  std::vector<uint32_t> argb(64, 0xFF336699);
  std::vector<uint8_t> png = EncodePng(8, 8, argb, true);
  std::vector<uint8_t> jpeg = EncodeJpeg(8, 8, 1, 2, 3);
  std::vector<uint8_t> bigJpeg = EncodeJpeg(64, 64, 1, 2, 3, true);
  std::vector<uint8_t> tga = Tga(8, 8, true, argb);
  std::vector<uint8_t> hugeTga = Tga(1, 1, true, {0});
  hugeTga[12] = hugeTga[13] = hugeTga[14] = hugeTga[15] = 0xFF;  // 65535 x 65535 declared
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"png header only", std::vector<uint8_t>(png.begin(), png.begin() + 12)},
      {"png cut short", std::vector<uint8_t>(png.begin(), png.end() - 20)},
      {"jpeg cut short", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 3)},
      {"jpeg cut in its scan data", std::vector<uint8_t>(bigJpeg.begin(), bigJpeg.begin() + bigJpeg.size() * 9 / 10)},
      {"tga cut short", std::vector<uint8_t>(tga.begin(), tga.begin() + 40)},
      {"tga declaring a huge size", hugeTga},
  };
  for (const auto& c : cases) {
    CHImage image;
    image.width = 99;
    std::string error;
    EXPECT_FALSE(HDecodeImage(c.bytes.data(), c.bytes.size(), &image, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(image.width, 99u) << c.name << ": the output is left alone";
  }
}

TEST(Image, MipLevelsAverageBlocksDownToOnePixel) {
  CHImage image;
  image.width = 4;
  image.height = 2;
  image.pixels = {0xFF000000, 0xFF020202, 0xFFFF0000, 0xFFFF0000, 0xFF040404, 0xFF060606, 0xFF0000FF, 0xFF0000FF};
  EXPECT_EQ(HFullMipCount(4, 2), 3u);
  EXPECT_EQ(HFullMipCount(1, 1), 1u);
  EXPECT_EQ(HFullMipCount(256, 16), 9u);
  CHImage half = HHalveImage(image);
  ASSERT_EQ(half.width, 2u);
  ASSERT_EQ(half.height, 1u);
  EXPECT_EQ(half.pixels[0], 0xFF030303u);
  EXPECT_EQ(half.pixels[1], 0xFF800080u);
  CHImage last = HHalveImage(half);
  ASSERT_EQ(last.width, 1u);
  ASSERT_EQ(last.height, 1u);
  EXPECT_EQ(last.pixels[0], 0xFF420242u);
  CHImage grown = HResizeImage(last, 4, 4);
  EXPECT_EQ(grown.pixels, std::vector<uint32_t>(16, 0xFF420242u));
}

}  // namespace
