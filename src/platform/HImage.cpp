/*
 * Decodes PNG, JPEG, TGA and BMP images held in memory into 0xAARRGGBB pixels, and resamples them
 * for mip chains. HDecodeImage first sniffs the bytes, then hands them to one decoder. PNG goes to
 * libpng and JPEG to libjpeg. TGA and BMP headers are checked here for a valid header, an allowed
 * size and complete pixel data before stb_image decodes them. Each decoder checks the declared
 * size against maxSide before it allocates pixel memory. Each decoder writes into a local image,
 * which HDecodeImage moves into the caller's image only on success.
 */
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

// Takes 64-bit values so that BMP's signed 64-bit sizes and libraries' unsigned sizes all compare
// without truncation.
bool SizeOk(uint64_t w, uint64_t h, unsigned maxSide) { return w > 0 && h > 0 && w <= maxSide && h <= maxSide; }

// Both readers are little-endian, the byte order of TGA and BMP headers.
uint32_t U16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t U32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

bool DecodePng(const void* data, size_t size, CHImage* out, std::string* error, unsigned maxSide) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return Fail(error, std::string("png: ") + image.message);
  if (!SizeOk(image.width, image.height, maxSide)) {
    png_image_free(&image);
    return Fail(error, "png: unsupported size");
  }
  // Read before format is overwritten below; a colour-mapped PNG counts as having alpha.
  bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0 || (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  image.format = PNG_FORMAT_BGRA;  // bytes B, G, R, A: 0xAARRGGBB little-endian
  std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
  // The row stride is in bytes; with sides at most HMAX_IMAGE_SIDE, width * 4 fits png_int_32.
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

// Progressive scans beyond this are no picture anyone made: each one walks
// the whole image, so a file of thousands of tiny scans would take minutes.
constexpr int kMaxJpegScans = 256;
// The decoder's own working memory (a progressive image keeps every
// coefficient) beyond the pixels themselves.
constexpr long kMaxJpegMemory = 512L * 1024 * 1024;

// base is the first member, so the pointer libjpeg keeps in info->err can be cast back to the
// whole struct.
struct JpegError {
  jpeg_error_mgr base;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Formats the library's message into the buffer and jumps back to the setjmp in DecodeJpeg, which
// destroys the decompressor and reports the message.
[[noreturn]] void JpegErrorExit(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, err->message);
  longjmp(err->jump, 1);
}

// A warning means corrupt or missing data (the library would go on and
// invent the rest, a file cut short becoming grey): the image is refused at
// once, before any further scan is worked through.
void JpegWarning(j_common_ptr info, int level) {
  // libjpeg passes level -1 for warnings and 0 or more for trace messages, which are ignored.
  if (level < 0) JpegErrorExit(info);
}

// Called by libjpeg during decoding; input_scan_number counts the scans read so far.
void JpegProgress(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->input_scan_number > kMaxJpegScans) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxJpegScans);
    longjmp(err->jump, 1);
  }
}

bool DecodeJpeg(const void* data, size_t size, CHImage* out, std::string* error, unsigned maxSide) {
  jpeg_decompress_struct info;
  JpegError err;
  jpeg_progress_mgr progress;
  // jpeg_std_error fills in the default handlers, and the next two lines replace the exit and
  // message handlers.
  info.err = jpeg_std_error(&err.base);
  err.base.error_exit = JpegErrorExit;
  err.base.emit_message = JpegWarning;
  // Gives the error path a valid string even if no message was formatted.
  err.message[0] = '\0';
  progress.progress_monitor = JpegProgress;
  // Everything that must survive a longjmp lives outside this frame's locals
  // that change after setjmp.
  std::vector<uint32_t>* pixels = new std::vector<uint32_t>();
  // Returns nonzero when JpegErrorExit or JpegProgress jump here; every library error after this
  // point ends up in this branch.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    delete pixels;
    return Fail(error, std::string("jpeg: ") + err.message);
  }
  jpeg_create_decompress(&info);
  info.progress = &progress;
  // Caps the decoder's working memory; the library reports an error rather than exceed it.
  info.mem->max_memory_to_use = kMaxJpegMemory;
  jpeg_mem_src(&info, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
  // TRUE makes a stream that holds only tables, with no image, an error.
  jpeg_read_header(&info, TRUE);
  // The declared size is checked before decompression takes any memory.
  if (!SizeOk(info.image_width, info.image_height, maxSide)) {
    jpeg_destroy_decompress(&info);
    delete pixels;
    return Fail(error, "jpeg: unsupported size");
  }
  // A libjpeg-turbo output space: bytes B, G, R and an opaque A, the same layout as the PNG path.
  info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  // The output size is known only after start_decompress and is checked again, together with the
  // four bytes per pixel that the row pointers below assume.
  if (!SizeOk(info.output_width, info.output_height, maxSide) || info.output_components != 4) {
    jpeg_destroy_decompress(&info);
    delete pixels;
    return Fail(error, "jpeg: unsupported size");
  }
  pixels->resize(static_cast<size_t>(info.output_width) * info.output_height);
  while (info.output_scanline < info.output_height) {
    // Points libjpeg straight at the row inside the vector, so no row is copied.
    JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels->data() + static_cast<size_t>(info.output_scanline) * info.output_width);
    // Reads one row per call; output_scanline advances by one each time.
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  out->width = info.output_width;
  out->height = info.output_height;
  // JPEG carries no alpha; the A bytes are all opaque.
  out->hasAlpha = false;
  out->pixels = std::move(*pixels);
  jpeg_destroy_decompress(&info);
  delete pixels;
  return true;
}

// ---------------------------------------------------------------------------
// TGA and BMP headers, read here so that only these two formats reach the
// stb_image decoder (which would also take GIF, PSD, PNM, HDR and more) and
// only files that hold every pixel they declare (stb_image invents the rest).

struct TgaHeader {
  size_t dataStart;  // first byte of the pixel data
  unsigned type;     // 1, 2, 3 plain; 9, 10, 11 run-length encoded
  unsigned width, height;
  unsigned pixelBytes;  // bytes per pixel value in the data
};

// Reads the 18-byte TGA header: id length at 0, map type at 1, image type at 2, map length at 5,
// map entry bits at 7, width and height at 12 and 14, pixel bits at 16 and the descriptor at 17.
bool ReadTgaHeader(const unsigned char* b, size_t size, TgaHeader* h) {
  if (size < 18) return false;
  const unsigned mapType = b[1], type = b[2], bits = b[16];
  if (mapType > 1) return false;
  if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return false;
  const bool mapped = type == 1 || type == 9;
  // A colour map is required for the mapped types, and no other type may carry one.
  if (mapped != (mapType == 1)) return false;
  const unsigned mapLength = U16(b + 5), mapBits = b[7];
  if (mapped) {
    if (bits != 8 && bits != 16) return false;
    if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) return false;
    if (mapLength == 0) return false;
  } else if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32) {
    return false;
  }
  if ((b[17] & 0xC0) != 0) return false;  // interleaved rows: reserved
  h->type = type;
  h->width = U16(b + 12);
  h->height = U16(b + 14);
  // Rounds bits up to whole bytes: 15 bits gives 2.
  h->pixelBytes = (bits + 7) / 8;
  // Skips the header, the id field and any colour map: an id of 0 and 256 entries of 24 bits give
  // 18 + 768 = 786.
  h->dataStart = 18 + b[0] + (mapType == 1 ? static_cast<size_t>(mapLength) * ((mapBits + 7) / 8) : 0);
  return h->width > 0 && h->height > 0;
}

// Whether the data holds every pixel: plain data by its length, run-length
// data by walking its packets (each at least one byte, so the walk is
// bounded by the file).
bool TgaComplete(const unsigned char* b, size_t size, const TgaHeader& h) {
  const uint64_t pixels = static_cast<uint64_t>(h.width) * h.height;
  if (h.dataStart > size) return false;
  // Types 1 to 3 store raw values, so the length alone decides.
  if (h.type < 9) return size - h.dataStart >= pixels * h.pixelBytes;
  uint64_t done = 0;
  size_t pos = h.dataStart;
  while (done < pixels) {
    if (pos >= size) return false;
    const unsigned packet = b[pos++];
    // The low seven bits hold the pixel count minus one, so a packet covers 1 to 128 pixels.
    const uint64_t count = (packet & 0x7F) + 1u;
    // Bit 7 marks a run packet, which holds one value repeated: 0x83 is a run of 4 pixels with one
    // value. A raw packet holds all count values.
    const uint64_t bytes = (packet & 0x80) ? h.pixelBytes : count * h.pixelBytes;
    // Compares against what remains, so pos + bytes can't overflow.
    if (size - pos < bytes) return false;
    pos += static_cast<size_t>(bytes);
    done += count;
  }
  return true;
}

struct BmpHeader {
  int64_t width, height;  // height negative: top row first
  unsigned bits;
  uint32_t dataStart;
};

// Reads the 14-byte file header ("BM", data offset at 10) and the info header whose size is at 14.
// A size of 12 means 16-bit unsigned sides; the larger kinds use signed 32-bit sides and add a
// compression field.
bool ReadBmpHeader(const unsigned char* b, size_t size, BmpHeader* h) {
  if (size < 26 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t headerSize = U32(b + 14);
  h->dataStart = U32(b + 10);
  uint32_t planes, compression = 0;
  if (headerSize == 12) {
    h->width = U16(b + 18);
    h->height = U16(b + 20);
    planes = U16(b + 22);
    h->bits = U16(b + 24);
  } else if (headerSize == 40 || headerSize == 56 || headerSize == 108 || headerSize == 124) {
    // The whole info header must be inside the file before its fields are read.
    if (size < 14 + static_cast<size_t>(headerSize)) return false;
    // The casts through int32_t keep the sign, so a negative height survives into the 64-bit
    // field.
    h->width = static_cast<int32_t>(U32(b + 18));
    h->height = static_cast<int32_t>(U32(b + 22));
    planes = U16(b + 26);
    h->bits = U16(b + 28);
    compression = U32(b + 30);
  } else {
    return false;
  }
  if (planes != 1) return false;
  if (h->bits != 1 && h->bits != 4 && h->bits != 8 && h->bits != 16 && h->bits != 24 && h->bits != 32) return false;
  // Plain pixels, or plain pixels with channel masks; the run-length kinds
  // are not decoded.
  if (compression != 0 && compression != 3) return false;
  // The pixel data may not start inside the two headers.
  return h->width > 0 && h->height != 0 && h->dataStart >= 14 + headerSize;
}

// Each row is padded to a multiple of 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12
// bytes.
bool BmpComplete(size_t size, const BmpHeader& h) {
  const uint64_t height = static_cast<uint64_t>(h.height < 0 ? -h.height : h.height);
  const uint64_t stride = (static_cast<uint64_t>(h.width) * h.bits + 31) / 32 * 4;
  return h.dataStart <= size && size - h.dataStart >= stride * height;
}

// stb_image takes an int length, hence the limit below. Reading the header first checks the size
// before stb_image allocates the pixels.
bool DecodeWithStb(const void* data, size_t size, CHImage* out, std::string* error, unsigned maxSide,
                   const char* kind) {
  if (size > 0x7FFFFFFF) return Fail(error, std::string(kind) + ": image too large");
  int w = 0, h = 0, comp = 0;
  const auto* bytes = static_cast<const stbi_uc*>(data);
  if (!stbi_info_from_memory(bytes, static_cast<int>(size), &w, &h, &comp))
    return Fail(error, std::string(kind) + ": " + stbi_failure_reason());
  if (w <= 0 || h <= 0 || !SizeOk(static_cast<unsigned>(w), static_cast<unsigned>(h), maxSide))
    return Fail(error, std::string(kind) + ": unsupported size");
  // Asking for 4 components always yields RGBA bytes; comp still reports the file's own channel
  // count.
  stbi_uc* rgba = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &comp, 4);
  if (!rgba) return Fail(error, std::string(kind) + ": " + stbi_failure_reason());
  out->width = static_cast<unsigned>(w);
  out->height = static_cast<unsigned>(h);
  // 2 is grey with alpha, 4 is RGBA.
  out->hasAlpha = comp == 2 || comp == 4;
  out->pixels.resize(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < out->pixels.size(); ++i) {
    const stbi_uc* p = rgba + i * 4;
    // Moves the R, G, B, A bytes into 0xAARRGGBB.
    out->pixels[i] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  }
  stbi_image_free(rgba);
  return true;
}

// Runs in order: header, size limit, completeness, and only then stb_image.
bool DecodeTga(const void* data, size_t size, CHImage* out, std::string* error, unsigned maxSide) {
  const auto* b = static_cast<const unsigned char*>(data);
  TgaHeader h;
  if (!ReadTgaHeader(b, size, &h)) return Fail(error, "tga: bad header");
  if (!SizeOk(h.width, h.height, maxSide)) return Fail(error, "tga: unsupported size");
  if (!TgaComplete(b, size, h)) return Fail(error, "tga: file cut short");
  return DecodeWithStb(data, size, out, error, maxSide, "tga");
}

bool DecodeBmp(const void* data, size_t size, CHImage* out, std::string* error, unsigned maxSide) {
  BmpHeader h;
  if (!ReadBmpHeader(static_cast<const unsigned char*>(data), size, &h)) return Fail(error, "bmp: bad header");
  // A negative BMP height means the rows are stored top first; only its magnitude is compared with
  // maxSide.
  const int64_t height = h.height < 0 ? -h.height : h.height;
  if (!SizeOk(static_cast<uint64_t>(h.width), static_cast<uint64_t>(height), maxSide))
    return Fail(error, "bmp: unsupported size");
  if (!BmpComplete(size, h)) return Fail(error, "bmp: file cut short");
  return DecodeWithStb(data, size, out, error, maxSide, "bmp");
}

}  // namespace

// The order of the tests matters: the fixed signatures come first, and TGA, which is recognised
// only by its field values, comes last.
HImageKind HSniffImage(const void* data, size_t size) {
  const auto* b = static_cast<const unsigned char*>(data);
  if (!b || size == 0) return HImageKind::Unknown;
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 8 && std::memcmp(b, kPng, 8) == 0) return HImageKind::Png;
  // A JPEG starts with the FF D8 start-of-image marker followed by the FF of the next marker.
  if (size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return HImageKind::Jpeg;
  BmpHeader bmp;
  if (ReadBmpHeader(b, size, &bmp)) return HImageKind::Bmp;
  // A TGA header's second byte is 0 or 1, which rules out every signature
  // above and those of the formats the decoder library would also take.
  TgaHeader tga;
  if (ReadTgaHeader(b, size, &tga)) return HImageKind::Tga;
  return HImageKind::Unknown;
}

// Decodes into a local image, so out keeps its old content when decoding fails.
bool HDecodeImage(const void* data, size_t size, CHImage* out, std::string* error, unsigned maxSide) {
  if (!out) return Fail(error, "no output");
  // A larger maxSide from the caller is lowered to HMAX_IMAGE_SIDE.
  if (maxSide > HMAX_IMAGE_SIDE) maxSide = HMAX_IMAGE_SIDE;
  CHImage image;
  bool ok = false;
  switch (HSniffImage(data, size)) {
    case HImageKind::Unknown:
      // A null data pointer also lands here; the "empty image" message appears only when size is
      // 0.
      return Fail(error, size == 0 ? "empty image" : "not a PNG, JPEG, TGA or BMP image");
    case HImageKind::Png: ok = DecodePng(data, size, &image, error, maxSide); break;
    case HImageKind::Jpeg: ok = DecodeJpeg(data, size, &image, error, maxSide); break;
    case HImageKind::Tga: ok = DecodeTga(data, size, &image, error, maxSide); break;
    case HImageKind::Bmp: ok = DecodeBmp(data, size, &image, error, maxSide); break;
  }
  if (ok) *out = std::move(image);
  return ok;
}

namespace {
inline uint32_t Channel(uint32_t p, int shift) { return (p >> shift) & 0xFF; }
}  // namespace

// Maps each destination pixel centre onto the source and blends the four nearest pixels. From
// width 4 to width 2, x = 0 gives fx = 0.5 * 4 / 2 - 0.5 = 0.5, an equal blend of source pixels 0
// and 1; x = 1 gives 2.5, pixels 2 and 3.
CHImage HResizeImage(const CHImage& src, unsigned width, unsigned height) {
  CHImage dst;
  // A size of 0 becomes 1.
  dst.width = width ? width : 1;
  dst.height = height ? height : 1;
  dst.hasAlpha = src.hasAlpha;
  dst.pixels.resize(static_cast<size_t>(dst.width) * dst.height);
  // An empty source yields a destination of all-zero pixels.
  if (src.pixels.empty()) return dst;
  for (unsigned y = 0; y < dst.height; ++y) {
    float fy = (y + 0.5f) * src.height / dst.height - 0.5f;
    // When enlarging, the first pixel centres map below 0 and are clamped to the edge.
    if (fy < 0) fy = 0;
    unsigned y0 = static_cast<unsigned>(fy);
    if (y0 >= src.height) y0 = src.height - 1;
    // At the last row y1 repeats y0 rather than reading past the image.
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
      // Each of the four 8-bit channels, alpha included, is blended on its own.
      for (int shift = 0; shift < 32; shift += 8) {
        float top = Channel(a, shift) * (1 - tx) + Channel(b, shift) * tx;
        float bottom = Channel(c, shift) * (1 - tx) + Channel(d, shift) * tx;
        // The added 0.5 makes the truncating cast round to nearest.
        float v = top * (1 - ty) + bottom * ty + 0.5f;
        out |= (static_cast<uint32_t>(v > 255 ? 255 : v) & 0xFF) << shift;
      }
      dst.pixels[static_cast<size_t>(y) * dst.width + x] = out;
    }
  }
  return dst;
}

// Odd sides round down: width 5 gives 2, built from columns 0 to 3.
CHImage HHalveImage(const CHImage& src) {
  CHImage dst;
  dst.width = src.width > 1 ? src.width / 2 : 1;
  dst.height = src.height > 1 ? src.height / 2 : 1;
  dst.hasAlpha = src.hasAlpha;
  dst.pixels.resize(static_cast<size_t>(dst.width) * dst.height);
  if (src.pixels.empty()) return dst;
  // An axis of size 1 is stepped by 1, so a 1-wide image averages 1x2 blocks.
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
      // Rounded average: channel values 1, 2, 2 and 2 sum to 7, and (7 + 2) / 4 gives 2.
      for (int k = 0; k < 4; ++k) out |= ((sum[k] + n / 2) / n) << (k * 8);
      dst.pixels[static_cast<size_t>(y) * dst.width + x] = out;
    }
  return dst;
}

// Follows the same size rule as HHalveImage: 5x3 becomes 2x1 and then 1x1, which gives 3 levels.
unsigned HFullMipCount(unsigned width, unsigned height) {
  unsigned levels = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    ++levels;
  }
  return levels;
}
