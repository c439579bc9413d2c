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
  // Encodes ARGB words as a PNG with libpng's simplified API. Each pixel is written as B, G, R and
  // then A, so a decoder that unpacks in that order gives back the same 32-bit words. With alpha
  // false the top byte is dropped.
  png_image image;
  // The simplified API needs a zeroed struct in which only version and the fields set below are
  // filled.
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
  // This first call passes a null buffer, so it only reports the encoded size in size. The second
  // call writes into a buffer of that size. A row stride of 0 means rows are packed.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
  // Trims the buffer to the size that the second call reports.
  out.resize(size);
  return out;
}

// Encodes a w x h RGB JPEG at quality 100, with every pixel (r, g, b) unless noise is set. Setting
// progressive switches to a progressive scan script, whose frame header DeclareJpegSize also
// finds.
std::vector<uint8_t> EncodeJpeg(unsigned w, unsigned h, uint8_t r, uint8_t g, uint8_t b, bool noise = false,
                                bool progressive = false) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates buffer and sets size when compression finishes. The bytes are copied
  // out below before the buffer is freed.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = w;
  info.image_height = h;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row;
  for (unsigned x = 0; x < w; ++x) row.insert(row.end(), {r, g, b});
  while (info.next_scanline < h) {
    // Noise refills the row with values that change with both column and scanline, so the scan
    // data is large. RefusesBrokenAndHugeImages relies on this to cut the file inside its scan
    // data.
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

// Builds an uncompressed 32-bit TGA: an 18-byte header with width and height little-endian at
// bytes 12 to 15, then each pixel as B, G, R, A. Only the descriptor byte depends on topLeft, and
// it chooses which row the file stores first.
std::vector<uint8_t> Tga(unsigned w, unsigned h, bool topLeft, const std::vector<uint32_t>& argb) {
  std::vector<uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8),
                                static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8), 32,
                                static_cast<uint8_t>(topLeft ? 0x28 : 0x08)};
  for (uint32_t p : argb) bytes.insert(bytes.end(), {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8),
                                                      static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 24)});
  return bytes;
}

// Sets the size a JPEG's frame header declares.
void DeclareJpegSize(std::vector<uint8_t>& jpeg, unsigned w, unsigned h) {
  // The search starts past the two-byte start marker, and i + 9 < size keeps bytes i+5 to i+8 in
  // range. After the 0xC0 (baseline) or 0xC2 (progressive) marker come a two-byte length and a
  // precision byte, then height and width, each big-endian.
  for (size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = static_cast<uint8_t>(h >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(h);
      jpeg[i + 7] = static_cast<uint8_t>(w >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(w);
      return;
    }
  // Reports a test failure and leaves the bytes unchanged.
  ADD_FAILURE() << "no frame header";
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A 24-bit BMP with a 40-byte header; rows bottom first, padded to 4 bytes.
std::vector<uint8_t> Bmp(int w, int h, const std::vector<uint32_t>& argb) {
  // Each row holds 3 bytes per pixel, rounded up to a multiple of 4. For w = 3: 9 bytes, (9 + 3) /
  // 4 * 4 = 12, and for h = 2 the file is 54 + 12 * 2 = 78 bytes.
  const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) / 4 * 4;
  const uint32_t size = 54 + stride * static_cast<uint32_t>(h);
  auto u32 = [](uint32_t v) {
    return std::vector<uint8_t>{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                                static_cast<uint8_t>(v >> 24)};
  };
  std::vector<uint8_t> out = {'B', 'M'};
  // After 'BM' come the file size, a reserved zero, the pixel offset 54, the header size 40, then
  // width and height. Width therefore sits at byte 18 and height at byte 22, where
  // RefusesHostileImages patches them.
  for (auto part : {u32(size), u32(0), u32(54), u32(40), u32(static_cast<uint32_t>(w)), u32(static_cast<uint32_t>(h))})
    out.insert(out.end(), part.begin(), part.end());
  out.insert(out.end(), {1, 0, 24, 0});
  for (int i = 0; i < 6; ++i) out.insert(out.end(), {0, 0, 0, 0});
  // Rows are written bottom row first, each pixel as B, G, R; the alpha byte is dropped.
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      uint32_t p = argb[static_cast<size_t>(y * w + x)];
      out.insert(out.end(), {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16)});
    }
    // Pads each row with zeros up to the stride.
    for (uint32_t k = static_cast<uint32_t>(w) * 3; k < stride; ++k) out.push_back(0);
  }
  return out;
}

TEST(Image, DecodesPngWithAndWithoutAlpha) {
  // The alphas differ from pixel to pixel, so the first comparison checks that alpha is kept
  // exactly, not only flagged.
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
  // Without alpha the decoder must fill the top byte itself; the last pixel, already opaque in
  // argb, must come back as 0xFF123456.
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
  // Index 8 * 4 + 3 is row 2, column 3 of the 16-pixel-wide image. The tolerance of 3 allows for
  // lossy rounding even at quality 100.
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
  // Bottom-first storage reverses the rows, so the same two words come back swapped.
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
  // Starts as a valid 1x1 file, so only the declared size below is wrong.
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
    // A sentinel width: each failing case must leave the output exactly as it was, and must also
    // set a non-empty error.
    image.width = 99;
    std::string error;
    EXPECT_FALSE(HDecodeImage(c.bytes.data(), c.bytes.size(), &image, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(image.width, 99u) << c.name << ": the output is left alone";
  }
}

TEST(Image, DecodesCompleteRunLengthTgaAndBmp) {
  // 4 x 2: one run of 5 red pixels, then 3 raw pixels.
  std::vector<uint8_t> rle = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 2, 0, 32, 0x28,
                              0x84, 0, 0, 255, 255, 0x02, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
  CHImage image;
  std::string error;
  EXPECT_EQ(HSniffImage(rle.data(), rle.size()), HImageKind::Tga);
  ASSERT_TRUE(HDecodeImage(rle.data(), rle.size(), &image, &error)) << error;
  EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000,
                                                 0xFF0000FF, 0xFF00FF00, 0xFFFF0000}));
  const std::vector<uint32_t> argb = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203};
  // A 3x2 image stored bottom row first, with 12-byte rows (9 bytes plus 3 of padding); the
  // decoder must undo both.
  std::vector<uint8_t> bmp = Bmp(3, 2, argb);
  EXPECT_EQ(HSniffImage(bmp.data(), bmp.size()), HImageKind::Bmp);
  ASSERT_TRUE(HDecodeImage(bmp.data(), bmp.size(), &image, &error)) << error;
  EXPECT_EQ(image.pixels, argb);
}

// Images that declare far more than they hold, formats the game does not use,
// and sizes beyond the device's largest texture: all refused, quickly and
// before the declared size is allocated.
TEST(Image, RefusesHostileImages) {
  std::vector<uint8_t> progressive = EncodeJpeg(16, 16, 1, 2, 3, true, true);
  std::vector<uint8_t> hugeProgressive = progressive;
  // Only the frame header changes. The scan data still describes 16x16, so the decoder must refuse
  // before allocating the declared size.
  DeclareJpegSize(hugeProgressive, 65403, 65412);
  std::vector<uint8_t> largestProgressive = progressive;
  // The same 16x16 data behind a declared 8192 x 8192 frame; the case list expects this to be
  // refused too.
  DeclareJpegSize(largestProgressive, 8192, 8192);
  std::vector<uint8_t> notJpeg = EncodeJpeg(8, 8, 1, 2, 3);
  notJpeg.insert(notJpeg.begin(), 0xFF);  // FF FF D8 FF
  // Run-length TGA declaring 8192 x 8192 with one packet of data.
  std::vector<uint8_t> rleTga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0x20, 32, 0x28, 0xFF, 1, 2, 3, 4};
  std::vector<uint8_t> bmp = Bmp(2, 2, {0, 0, 0, 0});
  std::vector<uint8_t> hugeBmp = bmp;
  // Bytes 18 to 19 and 22 to 23 are the low halves of width and height; 0x2000 little-endian is
  // 8192, while the pixel data stays that of a 2x2 image.
  hugeBmp[18] = hugeBmp[22] = 0;
  hugeBmp[19] = hugeBmp[23] = 0x20;  // 8192 x 8192 declared
  std::vector<uint32_t> argb(64, 0xFF336699);
  std::vector<uint8_t> tga8 = Tga(8, 8, true, argb);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    unsigned maxSide;
  } cases[] = {
      {"progressive jpeg declaring 65403 x 65412", hugeProgressive, HMAX_IMAGE_SIDE},
      {"progressive jpeg declaring 8192 x 8192", largestProgressive, HMAX_IMAGE_SIDE},
      {"jpeg behind an extra FF", notJpeg, HMAX_IMAGE_SIDE},
      {"run-length tga cut short", rleTga, HMAX_IMAGE_SIDE},
      {"bmp cut short", hugeBmp, HMAX_IMAGE_SIDE},
      {"gif", Bytes(std::string("GIF89a\x00\x20\x00\x20\x80\x00\x00", 13)), HMAX_IMAGE_SIDE},
      {"psd", Bytes(std::string("8BPS\x00\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x20\x00\x00\x00\x20\x00"
                                "\x00\x08\x00\x03",
                                26)),
       HMAX_IMAGE_SIDE},
      {"pnm", Bytes("P6\n8192 8192\n255\n\x01\x02\x03"), HMAX_IMAGE_SIDE},
      {"hdr", Bytes("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8192 +X 8192\n\x02\x02\x20\x00"), HMAX_IMAGE_SIDE},
      {"tga beyond the device's largest texture", tga8, 4},
      {"bmp beyond the device's largest texture", bmp, 1},
  };
  for (const auto& c : cases) {
    CHImage image;
    image.width = 99;
    std::string error;
    // The fifth argument is the largest side allowed. The last two cases pass 4 and 1, so valid
    // 8x8 and 2x2 files fail only on size.
    EXPECT_FALSE(HDecodeImage(c.bytes.data(), c.bytes.size(), &image, &error, c.maxSide)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(image.width, 99u) << c.name << ": the output is left alone";
  }
}

TEST(Image, MipLevelsAverageBlocksDownToOnePixel) {
  CHImage image;
  image.width = 4;
  image.height = 2;
  // The left 2x2 block is grey (00, 02, 04, 06); the right 2x2 block is two red pixels over two
  // blue ones.
  image.pixels = {0xFF000000, 0xFF020202, 0xFFFF0000, 0xFFFF0000, 0xFF040404, 0xFF060606, 0xFF0000FF, 0xFF0000FF};
  // The count follows the longer side halved down to 1. For 4: 4, 2, 1 gives 3 levels. For 256 it
  // gives 9 levels, though 16 reaches 1 sooner.
  EXPECT_EQ(HFullMipCount(4, 2), 3u);
  EXPECT_EQ(HFullMipCount(1, 1), 1u);
  EXPECT_EQ(HFullMipCount(256, 16), 9u);
  CHImage half = HHalveImage(image);
  ASSERT_EQ(half.width, 2u);
  ASSERT_EQ(half.height, 1u);
  // Each channel is (0 + 2 + 4 + 6) / 4 = 3.
  EXPECT_EQ(half.pixels[0], 0xFF030303u);
  // Red and blue are each (255 + 255 + 0 + 0) / 4 = 127.5, stored as 0x80, so halves round up.
  EXPECT_EQ(half.pixels[1], 0xFF800080u);
  CHImage last = HHalveImage(half);
  ASSERT_EQ(last.width, 1u);
  ASSERT_EQ(last.height, 1u);
  // Red and blue are (0x03 + 0x80) / 2 = 65.5, giving 0x42; green is (3 + 0) / 2 = 1.5, giving 2.
  EXPECT_EQ(last.pixels[0], 0xFF420242u);
  // Growing a single pixel copies it into all 16 pixels.
  CHImage grown = HResizeImage(last, 4, 4);
  EXPECT_EQ(grown.pixels, std::vector<uint32_t>(16, 0xFF420242u));
}

}  // namespace
