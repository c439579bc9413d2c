// Fonts of the platform layer: a font service that opens type faces by name
// and renders single glyphs, the text layout shared by every backend (word
// break, centring, tabs, clipping, line feeds), and the byte-to-character
// mapping of single-byte texts.
//
// The real service (ft/HFTFontService.h) resolves face names with fontconfig
// and renders with FreeType; the null service measures every glyph the same
// way so that tests get exact positions. The program entry installs the real
// one; until then (and in unit tests) the null one answers.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/HGraphicsDevice.h"

// Text format flags.
constexpr DWORD DT_LEFT = 0x0;
constexpr DWORD DT_CENTER = 0x1;
constexpr DWORD DT_WORDBREAK = 0x10;
constexpr DWORD DT_EXPANDTABS = 0x40;
constexpr DWORD DT_NOCLIP = 0x100;

// One rendered glyph: an 8-bit coverage bitmap, top row first, placed `left`
// pixels right of the pen and `top` pixels above the baseline.
struct HGlyphBitmap {
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
  int advance = 0;  // pen advance in whole pixels
  std::vector<uint8_t> coverage;
};

// One opened face at one pixel size.
class IHFontFace {
 public:
  virtual ~IHFontFace() = default;
  // Pixels from the top of a line to the baseline.
  virtual int Ascent() const = 0;
  // Distance between the tops of two lines.
  virtual int LineHeight() const = 0;
  // Pen advance of a character (a Unicode code point).
  virtual int Advance(uint32_t codePoint) = 0;
  // Renders a character; false when the face cannot (the bitmap is then empty).
  virtual bool RenderGlyph(uint32_t codePoint, HGlyphBitmap* out) = 0;
};

class IHFontService {
 public:
  virtual ~IHFontService() = default;
  // Opens the installed face closest to `face` at a weight (100..900) and a
  // character height in pixels. A face that is not installed falls back to
  // the default face with a log line. Null only when no face can be opened.
  virtual std::unique_ptr<IHFontFace> OpenFace(const std::string& face, int pixelHeight, int weight) = 0;
  // Vertical pixels per inch of the screen, for point sizes.
  virtual int PixelsPerInchY() const { return 96; }
};

// Installs the service every font uses (null restores the null service).
void SetFontService(std::shared_ptr<IHFontService> service);
// The installed service; never null.
IHFontService* GetFontService();
// The deterministic service of the tests: every printable character advances
// (height + 1) / 2 pixels and renders as a solid box one pixel narrower than
// that and Ascent() tall; the blank and control characters render nothing.
// Ascent is height * 3 / 4, the line height equals the pixel height.
std::unique_ptr<IHFontService> CreateNullFontService();

// The character a text byte stands for: Windows-1252 when the character set
// is 0 (ANSI), else the byte's Latin-1 value.
uint32_t HByteToCodePoint(uint8_t byte, int charset);

// One placed character of a laid-out text: its byte and the pen position
// (left edge, top of its line) in pixels.
struct HPlacedChar {
  uint8_t byte = 0;
  int x = 0;
  int y = 0;
};

// Lays a text out in a rectangle with the format flags: LF (and CR, CR LF)
// always breaks a line; with DT_WORDBREAK a line breaks before a word that
// would cross the right edge (a word longer than the width keeps a line of
// its own) and the blanks at the break vanish; with DT_EXPANDTABS a tab moves
// to the next stop of eight average character widths, else it is one blank;
// DT_CENTER centres every line between left and right. Clipping is the
// drawer's business (DT_NOCLIP). Blanks and tabs are not placed. Returns the
// height of the laid-out text.
int HLayoutText(IHFontFace& face, const std::string& text, const RECT& rect, DWORD format, int charset,
                std::vector<HPlacedChar>* out);
