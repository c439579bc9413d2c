#include "platform/HImage.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <stb/stb_image.h>

namespace {

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

bool SizeOk(unsigned w, unsigned h) { return w > 0 && h > 0 && w <= HMAX_IMAGE_SIDE && h <= HMAX_IMAGE_SIDE; }

bool DecodePng(const void* data, size_t size, CHImage* out, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return Fail(error, std::string("png: ") + image.message);
  if (!SizeOk(image.width, image.height)) {
    png_image_free(&image);
    return Fail(error, "png: unsupported size");
  }
  bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0 || (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  image.format = PNG_FORMAT_BGRA;  // bytes B, G, R, A: 0xAARRGGBB little-endian
  std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), static_cast<png_int_32>(image.width * 4), nullptr)) {
    std::string why = std::string("png: ") + image.message;
    png_image_free(&image);
    return Fail(error, why);
  }
  out->width = image.width;
  out->height = image.height;
  out->hasAlpha = alpha;
  out->pixels = std::move(pixels);
  return true;
}

struct JpegError {
  jpeg_error_mgr base;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool cutShort;
};

void JpegErrorExit(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, err->message);
  longjmp(err->jump, 1);
}

// Warnings are not printed; a file that ends before its last scan line is
// remembered and refused (the library would fill the rest with grey).
void JpegWarning(j_common_ptr info, int level) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) err->cutShort = true;
}

bool DecodeJpeg(const void* data, size_t size, CHImage* out, std::string* error) {
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.base);
  err.base.error_exit = JpegErrorExit;
  err.base.emit_message = JpegWarning;
  err.message[0] = '\0';
  err.cutShort = false;
  // Everything that must survive a longjmp lives outside this frame's locals
  // that change after setjmp.
  std::vector<uint32_t>* pixels = new std::vector<uint32_t>();
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    delete pixels;
    return Fail(error, std::string("jpeg: ") + err.message);
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  if (!SizeOk(info.output_width, info.output_height) || info.output_components != 4) {
    jpeg_destroy_decompress(&info);
    delete pixels;
    return Fail(error, "jpeg: unsupported size");
  }
  pixels->resize(static_cast<size_t>(info.output_width) * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels->data() + static_cast<size_t>(info.output_scanline) * info.output_width);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  if (err.cutShort) {
    jpeg_destroy_decompress(&info);
    delete pixels;
    return Fail(error, "jpeg: file cut short");
  }
  out->width = info.output_width;
  out->height = info.output_height;
  out->hasAlpha = false;
  out->pixels = std::move(*pixels);
  jpeg_destroy_decompress(&info);
  delete pixels;
  return true;
}

// An uncompressed TGA must hold every pixel its header declares (the decoder
// would otherwise fill the missing ones silently).
bool TgaComplete(const unsigned char* b, size_t size) {
  if (size < 18) return true;  // not a TGA; the decoder decides
  unsigned type = b[2];
  if (type != 1 && type != 2 && type != 3) return true;  // other kinds: RLE or not a TGA
  size_t idLength = b[0];
  size_t mapLength = b[5] | (b[6] << 8);
  size_t mapBits = b[7];
  size_t width = b[12] | (b[13] << 8), height = b[14] | (b[15] << 8), bits = b[16];
  size_t need = 18 + idLength + (b[1] ? mapLength * ((mapBits + 7) / 8) : 0) + width * height * ((bits + 7) / 8);
  return size >= need;
}

bool DecodeOther(const void* data, size_t size, CHImage* out, std::string* error) {
  if (size > 0x7FFFFFFF) return Fail(error, "image too large");
  if (!TgaComplete(static_cast<const unsigned char*>(data), size)) return Fail(error, "tga: file cut short");
  int w = 0, h = 0, comp = 0;
  const auto* bytes = static_cast<const stbi_uc*>(data);
  if (!stbi_info_from_memory(bytes, static_cast<int>(size), &w, &h, &comp))
    return Fail(error, std::string("unknown image format: ") + stbi_failure_reason());
  if (w <= 0 || h <= 0 || !SizeOk(static_cast<unsigned>(w), static_cast<unsigned>(h)))
    return Fail(error, "unsupported size");
  stbi_uc* rgba = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &comp, 4);
  if (!rgba) return Fail(error, std::string("image: ") + stbi_failure_reason());
  out->width = static_cast<unsigned>(w);
  out->height = static_cast<unsigned>(h);
  out->hasAlpha = comp == 2 || comp == 4;
  out->pixels.resize(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < out->pixels.size(); ++i) {
    const stbi_uc* p = rgba + i * 4;
    out->pixels[i] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  }
  stbi_image_free(rgba);
  return true;
}

}  // namespace

HImageKind HSniffImage(const void* data, size_t size) {
  const auto* b = static_cast<const unsigned char*>(data);
  if (!b || size == 0) return HImageKind::Unknown;
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 8 && std::memcmp(b, kPng, 8) == 0) return HImageKind::Png;
  if (size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return HImageKind::Jpeg;
  return HImageKind::Other;
}

bool HDecodeImage(const void* data, size_t size, CHImage* out, std::string* error) {
  if (!out) return Fail(error, "no output");
  CHImage image;
  bool ok = false;
  switch (HSniffImage(data, size)) {
    case HImageKind::Unknown: return Fail(error, "empty image");
    case HImageKind::Png: ok = DecodePng(data, size, &image, error); break;
    case HImageKind::Jpeg: ok = DecodeJpeg(data, size, &image, error); break;
    case HImageKind::Other: ok = DecodeOther(data, size, &image, error); break;
  }
  if (ok) *out = std::move(image);
  return ok;
}

namespace {
inline uint32_t Channel(uint32_t p, int shift) { return (p >> shift) & 0xFF; }
}  // namespace

CHImage HResizeImage(const CHImage& src, unsigned width, unsigned height) {
  CHImage dst;
  dst.width = width ? width : 1;
  dst.height = height ? height : 1;
  dst.hasAlpha = src.hasAlpha;
  dst.pixels.resize(static_cast<size_t>(dst.width) * dst.height);
  if (src.pixels.empty()) return dst;
  for (unsigned y = 0; y < dst.height; ++y) {
    float fy = (y + 0.5f) * src.height / dst.height - 0.5f;
    if (fy < 0) fy = 0;
    unsigned y0 = static_cast<unsigned>(fy);
    if (y0 >= src.height) y0 = src.height - 1;
    unsigned y1 = y0 + 1 < src.height ? y0 + 1 : y0;
    float ty = fy - y0;
    for (unsigned x = 0; x < dst.width; ++x) {
      float fx = (x + 0.5f) * src.width / dst.width - 0.5f;
      if (fx < 0) fx = 0;
      unsigned x0 = static_cast<unsigned>(fx);
      if (x0 >= src.width) x0 = src.width - 1;
      unsigned x1 = x0 + 1 < src.width ? x0 + 1 : x0;
      float tx = fx - x0;
      uint32_t a = src.pixels[static_cast<size_t>(y0) * src.width + x0];
      uint32_t b = src.pixels[static_cast<size_t>(y0) * src.width + x1];
      uint32_t c = src.pixels[static_cast<size_t>(y1) * src.width + x0];
      uint32_t d = src.pixels[static_cast<size_t>(y1) * src.width + x1];
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        float top = Channel(a, shift) * (1 - tx) + Channel(b, shift) * tx;
        float bottom = Channel(c, shift) * (1 - tx) + Channel(d, shift) * tx;
        float v = top * (1 - ty) + bottom * ty + 0.5f;
        out |= (static_cast<uint32_t>(v > 255 ? 255 : v) & 0xFF) << shift;
      }
      dst.pixels[static_cast<size_t>(y) * dst.width + x] = out;
    }
  }
  return dst;
}

CHImage HHalveImage(const CHImage& src) {
  CHImage dst;
  dst.width = src.width > 1 ? src.width / 2 : 1;
  dst.height = src.height > 1 ? src.height / 2 : 1;
  dst.hasAlpha = src.hasAlpha;
  dst.pixels.resize(static_cast<size_t>(dst.width) * dst.height);
  if (src.pixels.empty()) return dst;
  unsigned sx = src.width > 1 ? 2 : 1, sy = src.height > 1 ? 2 : 1;
  for (unsigned y = 0; y < dst.height; ++y)
    for (unsigned x = 0; x < dst.width; ++x) {
      uint32_t sum[4] = {0, 0, 0, 0};
      for (unsigned j = 0; j < sy; ++j)
        for (unsigned i = 0; i < sx; ++i) {
          uint32_t p = src.pixels[static_cast<size_t>(y * sy + j) * src.width + (x * sx + i)];
          for (int k = 0; k < 4; ++k) sum[k] += Channel(p, k * 8);
        }
      unsigned n = sx * sy;
      uint32_t out = 0;
      for (int k = 0; k < 4; ++k) out |= ((sum[k] + n / 2) / n) << (k * 8);
      dst.pixels[static_cast<size_t>(y) * dst.width + x] = out;
    }
  return dst;
}

unsigned HFullMipCount(unsigned width, unsigned height) {
  unsigned levels = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    ++levels;
  }
  return levels;
}
