#include "platform/HFontService.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// The deterministic face of the null service.
class CHNullFontFace : public IHFontFace {
 public:
  explicit CHNullFontFace(int pixelHeight) : m_Height(std::max(1, pixelHeight)) {}
  int Ascent() const override { return m_Height * 3 / 4; }
  int LineHeight() const override { return m_Height; }
  int Advance(uint32_t codePoint) override { return (m_Height + 1) / 2; }
  bool RenderGlyph(uint32_t codePoint, HGlyphBitmap* out) override {
    *out = HGlyphBitmap{};
    out->advance = Advance(codePoint);
    if (codePoint <= 0x20 || codePoint == 0x7F || codePoint == 0xA0) return true;
    out->width = std::max(1, out->advance - 1);
    out->height = std::max(1, Ascent());
    out->top = out->height;
    out->coverage.assign(static_cast<size_t>(out->width) * out->height, 255);
    return true;
  }

 private:
  int m_Height;
};

class CHNullFontService : public IHFontService {
 public:
  std::unique_ptr<IHFontFace> OpenFace(const std::string& face, int pixelHeight, int weight) override {
    return std::make_unique<CHNullFontFace>(pixelHeight);
  }
};

std::shared_ptr<IHFontService>& Installed() {
  static std::shared_ptr<IHFontService> service;
  return service;
}

// The characters of bytes 0x80..0x9F in Windows-1252; 0 marks the five
// undefined bytes, which stay as they are.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

void SetFontService(std::shared_ptr<IHFontService> service) { Installed() = std::move(service); }

IHFontService* GetFontService() {
  auto& service = Installed();
  if (!service) service = std::make_shared<CHNullFontService>();
  return service.get();
}

std::unique_ptr<IHFontService> CreateNullFontService() { return std::make_unique<CHNullFontService>(); }

uint32_t HByteToCodePoint(uint8_t byte, int charset) {
  if (charset == 0 && byte >= 0x80 && byte <= 0x9F) {
    uint16_t mapped = kCp1252High[byte - 0x80];
    return mapped ? mapped : byte;
  }
  return byte;
}

int HLayoutText(IHFontFace& face, const std::string& text, const RECT& rect, DWORD format, int charset,
                std::vector<HPlacedChar>* out) {
  out->clear();
  const bool wrap = (format & DT_WORDBREAK) != 0;
  const bool tabs = (format & DT_EXPANDTABS) != 0;
  // Positions are worked out in 64 bits from a rectangle held to the range of
  // int, so no rectangle and no text length can overflow them; placed
  // characters saturate to the range of int.
  auto clamp = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
  const int64_t left = clamp(rect.left);
  const int64_t right = clamp(rect.right);
  const int64_t lineHeight = face.LineHeight();
  const int64_t tabStop = std::max<int64_t>(1, 8 * static_cast<int64_t>(face.Advance('x')));

  auto advance = [&](uint8_t byte, int64_t penX) -> int64_t {
    if (byte == '\t') return tabs ? (tabStop - (penX % tabStop)) : face.Advance(' ');
    return face.Advance(HByteToCodePoint(byte, charset));
  };

  // Lines as [begin, end) byte ranges of the text; a wrapped line ends with
  // its last word, and the blanks at the break belong to no line.
  struct Line {
    size_t begin, end;
  };
  std::vector<Line> lines;
  const size_t n = text.size();
  size_t i = 0;
  auto blank = [&](size_t k) { return text[k] == ' ' || text[k] == '\t'; };
  while (true) {
    const size_t lineStart = i;
    size_t lineEnd = n;
    int64_t penX = 0;
    size_t lastWordEnd = std::string::npos;
    while (i < n) {
      uint8_t c = static_cast<uint8_t>(text[i]);
      if (c == '\n' || c == '\r') {
        lineEnd = i;
        i += (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
        break;
      }
      if (blank(i)) {
        if (i > lineStart && !blank(i - 1)) lastWordEnd = i;
        penX += advance(c, penX);
        ++i;
        continue;
      }
      int64_t w = advance(c, penX);
      if (wrap && penX + w > right - left && lastWordEnd != std::string::npos) {
        lineEnd = lastWordEnd;
        i = lastWordEnd;
        while (i < n && blank(i)) ++i;
        break;
      }
      penX += w;
      ++i;
    }
    lines.push_back({lineStart, lineEnd});
    // A text that ends in a line break has no empty line after it.
    if (i >= n) break;
  }

  int64_t y = clamp(rect.top);
  for (const Line& line : lines) {
    int64_t width = 0;
    for (size_t k = line.begin; k < line.end; ++k) width += advance(static_cast<uint8_t>(text[k]), width);
    int64_t x = left;
    if (format & DT_CENTER) x = left + ((right - left) - width) / 2;
    int64_t penX = 0;
    for (size_t k = line.begin; k < line.end; ++k) {
      uint8_t c = static_cast<uint8_t>(text[k]);
      if (c != ' ' && c != '\t') out->push_back({c, clamp(x + penX), clamp(y)});
      penX += advance(c, penX);
    }
    y += lineHeight;
  }
  return clamp(static_cast<int64_t>(lines.size()) * lineHeight);
}
