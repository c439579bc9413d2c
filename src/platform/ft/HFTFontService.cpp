/*
 * Opens fonts by name and weight through fontconfig and renders their glyphs into 8-bit coverage
 * bitmaps with FreeType. CreateFreeTypeFontService starts both libraries and hands them to the
 * service, which frees them when destroyed. OpenFace matches a family, loads its file at a pixel
 * height and wraps it in a face that owns the FT_Face. When a heavy weight is asked for and the
 * matched font is lighter, the face thickens its outlines itself. Advances are cached per code
 * point.
 */
#include "platform/ft/HFTFontService.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/HLog.h"

namespace {

// The face used when a requested one is not installed.
constexpr const char* kDefaultFace = "DejaVu Sans";

// Case-insensitive ASCII comparison, used only to tell whether fontconfig substituted another
// family.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

class CHFTFace : public IHFontFace {
 public:
  CHFTFace(FT_Face face, bool embolden) : m_Face(face), m_Embolden(embolden) {
    const FT_Size_Metrics& m = face->size->metrics;
    // Metrics are 26.6 fixed point, and adding 63 before the shift rounds up: an ascender of 1000
    // (15.625 px) gives 16.
    m_Ascent = static_cast<int>((m.ascender + 63) >> 6);
    m_LineHeight = static_cast<int>((m.ascender - m.descender + 63) >> 6);
  }
  ~CHFTFace() override { FT_Done_Face(m_Face); }

  int Ascent() const override { return m_Ascent; }
  int LineHeight() const override { return m_LineHeight; }
  int Advance(uint32_t codePoint) override {
    auto it = m_Advances.find(codePoint);
    if (it != m_Advances.end()) return it->second;
    int advance = 0;
    // Rounded to the nearest pixel and cached; a glyph that fails to load caches 0.
    if (Load(codePoint, FT_LOAD_DEFAULT)) advance = static_cast<int>((m_Face->glyph->advance.x + 32) >> 6);
    m_Advances[codePoint] = advance;
    return advance;
  }
  bool RenderGlyph(uint32_t codePoint, HGlyphBitmap* out) override {
    *out = HGlyphBitmap{};
    if (!Load(codePoint, FT_LOAD_RENDER)) return false;
    FT_GlyphSlot slot = m_Face->glyph;
    const FT_Bitmap& b = slot->bitmap;
    // Only 8-bit grey bitmaps are copied; an empty glyph passes whatever its mode.
    if (b.pixel_mode != FT_PIXEL_MODE_GRAY && b.width > 0) return false;
    out->width = static_cast<int>(b.width);
    out->height = static_cast<int>(b.rows);
    out->left = slot->bitmap_left;
    out->top = slot->bitmap_top;
    out->advance = static_cast<int>((slot->advance.x + 32) >> 6);
    out->coverage.resize(static_cast<size_t>(out->width) * out->height);
    for (int row = 0; row < out->height; ++row) {
      // Copied row by row because FreeType's pitch can be larger than the width.
      const unsigned char* src = b.buffer + static_cast<ptrdiff_t>(row) * b.pitch;
      std::copy(src, src + out->width, out->coverage.begin() + static_cast<ptrdiff_t>(row) * out->width);
    }
    return true;
  }

 private:
  bool Load(uint32_t codePoint, FT_Int32 flags) {
    FT_UInt index = FT_Get_Char_Index(m_Face, codePoint);
    // Every glyph loads as an outline, so emboldening happens before rendering; the flags decide
    // only whether to render.
    if (FT_Load_Glyph(m_Face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) return false;
    // A face without a bold style is thickened for the heavier weights.
    if (m_Embolden && m_Face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      // y_ppem is in whole pixels while the outline is in 26.6 units, so the strength is y_ppem /
      // 16 pixels: 2 px at a height of 32. The advance grows by the same amount.
      FT_Outline_Embolden(&m_Face->glyph->outline, m_Face->size->metrics.y_ppem * 4);
      m_Face->glyph->advance.x += m_Face->size->metrics.y_ppem * 4;
    }
    if (flags & FT_LOAD_RENDER) return FT_Render_Glyph(m_Face->glyph, FT_RENDER_MODE_NORMAL) == 0;
    return true;
  }

  FT_Face m_Face;
  bool m_Embolden;
  int m_Ascent = 0;
  int m_LineHeight = 0;
  std::map<uint32_t, int> m_Advances;
};

class CHFTFontService : public IHFontService {
 public:
  CHFTFontService(FT_Library library, FcConfig* config) : m_Library(library), m_Config(config) {}
  ~CHFTFontService() override {
    FcConfigDestroy(m_Config);
    FT_Done_FreeType(m_Library);
  }

  // An empty name asks for the default face. A different family in the match is logged but still
  // used.
  std::unique_ptr<IHFontFace> OpenFace(const std::string& face, int pixelHeight, int weight) override {
    std::string file, family;
    int index = 0, matchedWeight = 0;
    if (!Match(face.empty() ? kDefaultFace : face, weight, &file, &index, &family, &matchedWeight)) return nullptr;
    if (!face.empty() && !SameName(family, face)) {
      HLog("Font face \"%s\" is not installed, using \"%s\"\n", face.c_str(), family.c_str());
    }
    FT_Face ftFace = nullptr;
    if (FT_New_Face(m_Library, file.c_str(), index, &ftFace) != 0) {
      HLog("Can't open font file %s\n", file.c_str());
      return nullptr;
    }
    // Heights below 1 are raised to 1.
    if (FT_Set_Pixel_Sizes(ftFace, 0, static_cast<FT_UInt>(std::max(1, pixelHeight))) != 0) {
      FT_Done_Face(ftFace);
      return nullptr;
    }
    // Synthetic bold when weight 600 or more was asked for but the matched font is lighter than
    // fontconfig's demibold.
    bool embolden = weight >= 600 && matchedWeight < FC_WEIGHT_DEMIBOLD;
    return std::make_unique<CHFTFace>(ftFace, embolden);
  }

 private:
  bool Match(const std::string& name, int weight, std::string* file, int* index, std::string* family,
             int* matchedWeight) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // The OpenType weight is clamped to 1..1000 and converted to fontconfig's scale.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Configuration and default substitutions fill in the pattern before matching.
    FcConfigSubstitute(m_Config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(m_Config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* path = nullptr;
    FcChar8* fam = nullptr;
    int idx = 0, w = 0;
    // Only the file is required; the index, family and weight keep their callers' values when the
    // match lacks them.
    bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (ok) {
      *file = reinterpret_cast<const char*>(path);
      if (FcPatternGetInteger(match, FC_INDEX, 0, &idx) == FcResultMatch) *index = idx;
      if (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch && fam)
        *family = reinterpret_cast<const char*>(fam);
      if (FcPatternGetInteger(match, FC_WEIGHT, 0, &w) == FcResultMatch) *matchedWeight = w;
    }
    FcPatternDestroy(match);
    return ok;
  }

  FT_Library m_Library;
  FcConfig* m_Config;
};

}  // namespace

// fontconfig starts first and is destroyed again if FreeType fails to start.
std::unique_ptr<IHFontService> CreateFreeTypeFontService() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) {
    HLog("Can't start fontconfig\n");
    return nullptr;
  }
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    FcConfigDestroy(config);
    HLog("Can't start FreeType\n");
    return nullptr;
  }
  return std::make_unique<CHFTFontService>(library, config);
}
