// Fonts: the text layout of the platform layer on the null font service,
// the font's passes and colours on the null device, and the font and
// lens-flare lists.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/HD3DXFont.h"
#include "Halvo/interface/HFont.h"
#include "platform/HFontService.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/interface/HLensFlareList.h"
#include "Halvo/files/HLineReader.h"
#include "Halvo/files/HLoader.h"
#include "Halvo/core/HSettings.h"
#include "support/NullGraphicsFixture.h"

namespace {

// ---------------------------------------------------------------------------
// Layout on the null face: 16 pixels high, every character 8 pixels wide.

struct PlacedCase {
  // Passed to SCOPED_TRACE, so a failure names the layout rule that broke instead of an array
  // index.
  const char* name;
  std::string text;
  long width;  // rectangle from (0, 0) to (width, 100)
  DWORD format;
  // Byte, x and y of each placed character in drawing order; blanks and line breaks place nothing,
  // so "aa bb cc" yields six entries.
  std::vector<HPlacedChar> expected;
};

// Each case lays its text out in a rectangle from (0, 0) to (width, 100) and compares every placed
// character. In the first case "aa bb" ends exactly at x 40, while "cc" would start at 48 and end
// at 64, past the edge, so it moves to y 16.
TEST(TextLayoutTest, PlacesCharactersAsTheFlagsSay) {
  auto face = CreateNullFontService()->OpenFace("any", 16, 400);
  // Every case keeps DT_NOCLIP; only the word-break cases add DT_WORDBREAK.
  const DWORD wrap = DT_WORDBREAK | DT_NOCLIP;
  const PlacedCase cases[] = {
      {"a word that crosses the right edge starts the next line", "aa bb cc", 40, wrap,
       {{'a', 0, 0}, {'a', 8, 0}, {'b', 24, 0}, {'b', 32, 0}, {'c', 0, 16}, {'c', 8, 16}}},
      {"without word break everything stays on one line", "aa bb cc", 16, DT_NOCLIP,
       {{'a', 0, 0}, {'a', 8, 0}, {'b', 24, 0}, {'b', 32, 0}, {'c', 48, 0}, {'c', 56, 0}}},
      {"a word longer than the width keeps a line of its own", "abcd e", 16, wrap,
       {{'a', 0, 0}, {'b', 8, 0}, {'c', 16, 0}, {'d', 24, 0}, {'e', 0, 16}}},
      {"the blanks at a break vanish", "aa   bb", 24, wrap, {{'a', 0, 0}, {'a', 8, 0}, {'b', 0, 16}, {'b', 8, 16}}},
      {"a line feed always breaks; two give an empty line", "a\n\nb", 0, DT_NOCLIP, {{'a', 0, 0}, {'b', 0, 32}}},
      {"CR LF is one break", "a\r\nb", 0, DT_NOCLIP, {{'a', 0, 0}, {'b', 0, 16}}},
      {"centring halves the free width of each line", "ab\nabcd", 40, DT_CENTER | DT_NOCLIP,
       {{'a', 12, 0}, {'b', 20, 0}, {'a', 4, 16}, {'b', 12, 16}, {'c', 20, 16}, {'d', 28, 16}}},
      {"centring in a zero-wide rectangle centres on its left edge", "ab", 0, DT_CENTER | DT_NOCLIP,
       {{'a', -8, 0}, {'b', 0, 0}}},
      {"expanded tabs stop every eight average characters", "a\tb", 0, DT_EXPANDTABS | DT_NOCLIP,
       {{'a', 0, 0}, {'b', 64, 0}}},
      {"an unexpanded tab is one blank", "a\tb", 0, DT_NOCLIP, {{'a', 0, 0}, {'b', 16, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<HPlacedChar> placed;
    // The return value, the laid-out height, is ignored here; only the placements are checked.
    HLayoutText(*face, c.text, RECT{0, 0, c.width, 100}, c.format, 0, &placed);
    // The assertion stops the case before the loop below can index past the shorter vector.
    ASSERT_EQ(placed.size(), c.expected.size());
    for (size_t i = 0; i < placed.size(); ++i) {
      EXPECT_EQ(placed[i].byte, c.expected[i].byte) << i;
      EXPECT_EQ(placed[i].x, c.expected[i].x) << i;
      EXPECT_EQ(placed[i].y, c.expected[i].y) << i;
    }
  }
}

// Only non-empty output is demanded: layout must survive coordinates near the ends of the LONG
// range without losing every character.
TEST(TextLayoutTest, RectanglesAtTheEndsOfTheRangeSaturateThePlaces) {
  auto face = CreateNullFontService()->OpenFace("any", 16, 400);
  // A blank, a tab, a line feed and a 1000-character word make word breaking, tab expansion and
  // centring all run against these extreme rectangles.
  const std::string text = "ab cd\tef\n" + std::string(1000, 'x');
  // The third rectangle is inverted: its right and bottom lie below its left and top.
  const RECT rects[] = {{1500000000, 0, 2500000000, 100},
                        {-4000000000, -4000000000, 4000000000, 4000000000},
                        {LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN}};
  for (const RECT& r : rects)
    for (DWORD format : {DWORD{DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS}, DWORD{DT_NOCLIP}}) {
      std::vector<HPlacedChar> placed;
      HLayoutText(*face, text, r, format, 0, &placed);
      EXPECT_FALSE(placed.empty());
    }
}

// HLayoutText returns the text's height. Two lines of 16 pixels give 32 whether or not a line feed
// follows the last line.
TEST(TextLayoutTest, HeightCountsLinesAndATrailingLineFeedAddsNone) {
  auto face = CreateNullFontService()->OpenFace("any", 16, 400);
  std::vector<HPlacedChar> placed;
  EXPECT_EQ(HLayoutText(*face, "one\ntwo\n", RECT{0, 0, 0, 0}, DT_NOCLIP, 0, &placed), 32);
  EXPECT_EQ(HLayoutText(*face, "one\ntwo", RECT{0, 0, 0, 0}, DT_NOCLIP, 0, &placed), 32);
}

// The second argument is the character set. For 0 the bytes go through the Windows-1252 table;
// 0x81, which that table leaves unassigned, passes through unchanged, as does every byte for set
// 1.
TEST(TextLayoutTest, BytesMapAsWindows1252OnlyForTheAnsiCharacterSet) {
  EXPECT_EQ(HByteToCodePoint(0x80, 0), 0x20ACu);  // euro sign
  EXPECT_EQ(HByteToCodePoint(0x93, 0), 0x201Cu);  // left double quote
  EXPECT_EQ(HByteToCodePoint(0x81, 0), 0x81u);    // undefined in Windows-1252
  EXPECT_EQ(HByteToCodePoint(0xE9, 0), 0xE9u);
  EXPECT_EQ(HByteToCodePoint('A', 0), 0x41u);
  EXPECT_EQ(HByteToCodePoint(0x80, 1), 0x80u);
}

// ---------------------------------------------------------------------------
// The font

TEST(FontValuesTest, WeightsHeightsAndColours) {
  // WeightOf clamps the level. The shown values fit 400 plus 100 per level, kept within 100..700,
  // so 9 gives 700.
  EXPECT_EQ(CHFont::WeightOf(-3), 100);
  EXPECT_EQ(CHFont::WeightOf(0), 400);
  EXPECT_EQ(CHFont::WeightOf(3), 700);
  EXPECT_EQ(CHFont::WeightOf(9), 700);
  // HeightOf is the negated pixel height points * dpi / 72: 12 * 96 / 72 = 16; 10 * 96 / 72 = 13.3
  // truncates to 13.
  EXPECT_EQ(CHFont::HeightOf(12, 96), -16);
  EXPECT_EQ(CHFont::HeightOf(10, 96), -13);
  EXPECT_EQ(CHFont::HeightOf(12, 120), -20);
  // Channels are clamped to 0..1 and packed as ARGB: alpha FF, red 1.5 to FF, green -0.2 to 00,
  // blue 0.5 to 80.
  EXPECT_EQ(CHFont::PackColour(D3DXCOLOR(1.5f, -0.2f, 0.5f, 1.0f)), 0xFFFF0080u);
}

// The top-left corner of one glyph quad and the colour of its first vertex.
struct DrawnQuad {
  float x0, y0;
  D3DCOLOR colour;
};

// The glyph quads of the recorded indexed draws, in drawing order.
std::vector<DrawnQuad> Quads(const CHNullDevice* device) {
  std::vector<DrawnQuad> quads;
  for (const HNullDraw& d : device->m_Draws) {
    if (d.stride != 28) continue;
    // v counts vertices and advances by four; the bound drops a trailing partial quad.
    for (size_t v = 0; v + 4 <= d.vertices.size() / 28; v += 4) {
      float xy[2];
      D3DCOLOR colour;
      std::memcpy(xy, d.vertices.data() + v * 28, 8);
      std::memcpy(&colour, d.vertices.data() + v * 28 + 16, 4);
      // Adding 0.5 brings the recorded corner back to the whole pen position the cases expect,
      // such as 10, 20.
      quads.push_back({xy[0] + 0.5f, xy[1] + 0.5f, colour});
    }
  }
  return quads;
}

class FontDrawTest : public nullgfx::Fixture {
 protected:
  void TearDown() override {
    // The device is released before the count, so the device itself is not reported as a leaked
    // object.
    if (m_Device) m_Device->Release();
    EXPECT_EQ(HNullLiveObjects().total(), m_LiveBefore);
    Fixture::TearDown();
  }
  CHNullDevice* m_Device = nullptr;
};

// Style 0 draws the text once. Style 1 first draws a shadow at +1, +1. Style 2 first draws four
// diagonal outline copies. Every extra pass uses the second colour (black), and the text pass
// comes last in the first colour (white).
TEST_F(FontDrawTest, StylesDrawTheirOutlinePassesBeforeTheText) {
  m_Device = MakeDevice();
  const D3DXCOLOR white(1.0f, 1.0f, 1.0f, 1.0f), black(0.0f, 0.0f, 0.0f, 1.0f);
  struct Case {
    int style;
    std::vector<std::pair<float, float>> corners;  // of the one glyph, pass by pass
  } cases[] = {
      {0, {{10, 20}}},
      {1, {{11, 21}, {10, 20}}},
      {2, {{11, 21}, {9, 19}, {11, 19}, {9, 21}, {10, 20}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    CHFont font("Face", 12, 0, c.style);
    ASSERT_EQ(font.Create(m_Device), S_OK);
    // Draws recorded during Create are cleared, so only the text's passes are counted.
    m_Device->m_Draws.clear();
    EXPECT_EQ(font.DrawText(10.0f, 20.0f, "A", &white, &black, 0, 0, false), S_OK);
    auto quads = Quads(m_Device);
    ASSERT_EQ(quads.size(), c.corners.size());
    // The null face's glyph box starts at the pen and fills the ascent.
    for (size_t i = 0; i < quads.size(); ++i) {
      EXPECT_EQ(quads[i].x0, c.corners[i].first) << i;
      EXPECT_EQ(quads[i].y0, c.corners[i].second) << i;
      EXPECT_EQ(quads[i].colour, i + 1 == quads.size() ? 0xFFFFFFFFu : 0xFF000000u) << i;
    }
  }
}

// 12 points at 96 dpi give 16 pixels, so the null face is 8 pixels per character. "aaaa bbbb cccc"
// has 12 glyphs and so 12 quads.
TEST_F(FontDrawTest, WrapsOnlyWhenWidthAndHeightAreBothSet) {
  m_Device = MakeDevice();
  const D3DXCOLOR white(1.0f, 1.0f, 1.0f, 1.0f);
  CHFont font("Face", 12, 0, 0);  // 16 pixels at 96 per inch: 8 per character
  ASSERT_EQ(font.Create(m_Device), S_OK);
  const std::string text = "aaaa bbbb cccc";
  font.DrawText(0.0f, 0.0f, text, &white, &white, 0, 0, false);
  auto flat = Quads(m_Device);
  ASSERT_EQ(flat.size(), 12u);
  EXPECT_EQ(flat.back().y0, 0.0f);
  m_Device->m_Draws.clear();
  // With a 64-wide box, "aaaa bbbb" would need 72 pixels, so "bbbb" starts a line at y 16 and
  // "cccc" a third at y 32. A zero width or height, as above, draws one flat line.
  font.DrawText(0.0f, 0.0f, text, &white, &white, 64, 50, false);
  auto wrapped = Quads(m_Device);
  ASSERT_EQ(wrapped.size(), 12u);
  EXPECT_EQ(wrapped[4].x0, 0.0f);  // "bbbb" starts the second line
  EXPECT_EQ(wrapped[4].y0, 16.0f);
  EXPECT_EQ(wrapped[11].y0, 32.0f);
  // Text drawing leaves the device's blend and texture states as it found them.
  DWORD blend = 1;
  m_Device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  EXPECT_EQ(blend, 0u);
  IDirect3DBaseTexture9* texture = reinterpret_cast<IDirect3DBaseTexture9*>(1);
  m_Device->GetTexture(0, &texture);
  EXPECT_EQ(texture, nullptr);
}

// Create with no device fails and leaves no text font. Drawing still reports S_OK but draws
// nothing, and the lost and reset calls must run through on the empty font.
TEST_F(FontDrawTest, AFontWhoseTextFontFailedDrawsNothing) {
  CHFont font("Face", 12, 0, 2);
  EXPECT_EQ(font.Create(nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(font.GetTextFont(), nullptr);
  const D3DXCOLOR white(1.0f, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(font.DrawText(0.0f, 0.0f, "x", &white, &white, 0, 0, false), S_OK);
  font.OnLostDevice();
  font.OnResetDevice();
}

// ---------------------------------------------------------------------------
// The font list, read by the renderer's Init

class FontListTest : public nullgfx::Fixture {
 protected:
  void TearDown() override {
    // The renderer is destroyed before the count, so objects its fonts hold are released first.
    m_Graphics.reset();
    EXPECT_EQ(HNullLiveObjects().total(), m_LiveBefore) << "fonts left device objects alive";
    Fixture::TearDown();
  }
  // A null list writes no file, so Init runs with no fonts.txt present.
  void InitWith(const std::string* list) {
    if (list) testutil::WriteFile("Halvo/Interface/fonts.txt", *list);
    m_Graphics = std::make_unique<CHGraphics>();
    ASSERT_EQ(m_Graphics->Init(nullptr), S_OK);
  }
  std::unique_ptr<CHGraphics> m_Graphics;
};

// The comment line is skipped and the quotes keep a face with a blank as one column. Four data
// lines give three fonts, because the second "plain" replaces the first. A line without its
// numeric columns still makes a font, with zero size and style.
TEST_F(FontListTest, ColumnsQuotesDuplicatesAndShortLines) {
  const std::string list =
      "// name face points weight style\n"
      "title \"DejaVu Serif\" 24 3 2\n"
      "plain Sans 12 -1 1\n"
      "plain Mono 10 0 0\n"
      "short Sans\n";
  InitWith(&list);
  const auto& fonts = m_Graphics->m_Fonts;
  ASSERT_EQ(fonts.size(), 3u);
  CHFont* title = m_Graphics->FindFont("title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetFace(), "DejaVu Serif");
  EXPECT_EQ(title->GetPointSize(), 24);
  EXPECT_EQ(title->GetWeightLevel(), 3);
  EXPECT_EQ(title->GetStyle(), 2);
  EXPECT_EQ(title->GetFormat(), DT_NOCLIP);
  CHFont* plain = m_Graphics->FindFont("plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetFace(), "Mono");  // the later line wins
  CHFont* shortLine = m_Graphics->FindFont("short");
  ASSERT_NE(shortLine, nullptr);
  EXPECT_EQ(shortLine->GetPointSize(), 0);
  EXPECT_EQ(shortLine->GetStyle(), 0);
  // Looking up an unknown name answers null and adds nothing.
  EXPECT_EQ(m_Graphics->FindFont("missing"), nullptr);
  EXPECT_EQ(fonts.size(), 3u);
  // Device recovery takes every font through its lost and reset steps.
  m_Graphics->RestoreDevice();
  EXPECT_NE(m_Graphics->FindFont("title")->GetTextFont(), nullptr);
}

// Sizes of ±99999999 are logged and skipped while 1000 is kept. HeightOf saturates instead of
// overflowing: INT_MAX points at INT_MAX dpi give INT_MIN, and INT_MIN points give INT_MAX.
TEST_F(FontListTest, PointSizesBeyondAnyScreenAreRefused) {
  const std::string list =
      "huge Sans 99999999 0 0\n"
      "tiny Sans -99999999 0 0\n"
      "big Sans 1000 0 0\n";
  InitWith(&list);
  EXPECT_EQ(m_Graphics->FindFont("huge"), nullptr);
  EXPECT_EQ(m_Graphics->FindFont("tiny"), nullptr);
  EXPECT_NE(m_Graphics->FindFont("big"), nullptr);
  EXPECT_TRUE(m_Log.Contains("Font huge: size 99999999 is out of range"));
  EXPECT_EQ(CHFont::HeightOf(INT_MAX, INT_MAX), INT_MIN);
  EXPECT_EQ(CHFont::HeightOf(INT_MIN, INT_MAX), INT_MAX);
}

TEST_F(FontListTest, AMissingListLeavesTheTableEmptyWithoutALogLine) {
  InitWith(nullptr);
  EXPECT_TRUE(m_Graphics->m_Fonts.empty());
  EXPECT_FALSE(m_Log.Contains("fonts"));
}

// Reads the real data file, so a bad edit to the shipped list fails here.
TEST_F(FontListTest, TheShippedListMakesEveryFontUnderALowerCaseName) {
  const std::string list = testutil::ReadFile(std::string(HALVO_SOURCE_DIR) + "/data/Halvo/interface/fonts.txt");
  ASSERT_FALSE(list.empty());
  InitWith(&list);
  EXPECT_GE(m_Graphics->m_Fonts.size(), 2u);
  for (const auto& [name, font] : m_Graphics->m_Fonts) {
    SCOPED_TRACE(name);
    std::string lower = name;
    ToLower(lower);
    // Names are compared with a lower-cased copy; the test rejects any upper-case letter.
    EXPECT_EQ(name, lower) << "layouts lower-case the font names they use";
    EXPECT_GT(font->GetPointSize(), 0);
    EXPECT_FALSE(font->GetFace().empty());
  }
  EXPECT_NE(m_Graphics->FindFont("normal"), nullptr);
}

// ---------------------------------------------------------------------------
// The lens-flare list

class LensFlareListTest : public nullgfx::Fixture {};

TEST_F(LensFlareListTest, ColumnsAndConversionsAtTwoScreenSizes) {
  testutil::WriteFile("Halvo/Interface/flares.int",
                      "// texture offset sx sy colour w h\n"
                      "glow.tga\t100\t1\t2\t-1\t100\t100\n"
                      "ring.tga\t\t0.5\n"
                      "\n");
  struct Case {
    int width, height;
    int32_t pixelsW, pixelsH;
  } cases[] = {{1024, 768, 240, 240}, {800, 600, 187, 187}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    g_Settings.ScreenWidth = c.width;
    g_Settings.ScreenHeight = c.height;
    // The loader appends, so the two records land at indices 1 and 2 after the record already
    // there.
    std::vector<LensFlareRecord> out(1);  // the list appends
    CHLoader loader;
    ASSERT_EQ(loader.LoadLensFlares("flares.int", out), S_OK);
    // One old record plus two data lines; the comment and the blank line add nothing.
    ASSERT_EQ(out.size(), 3u);
    const LensFlareRecord& glow = out[1];
    EXPECT_EQ(glow.texture, "glow.tga");
    EXPECT_EQ(glow.offset, 100);
    EXPECT_EQ(glow.scaleX, 1.5f);
    EXPECT_EQ(glow.scaleY, 3.0f);
    EXPECT_EQ(glow.colour, -1);
    EXPECT_EQ(glow.width, c.pixelsW);
    EXPECT_EQ(glow.height, c.pixelsH);
    const LensFlareRecord& ring = out[2];
    EXPECT_EQ(ring.texture, "ring.tga");
    EXPECT_EQ(ring.offset, 0);  // empty column
    EXPECT_EQ(ring.scaleX, 0.75f);
    EXPECT_EQ(ring.scaleY, 0.0f);  // missing column
    EXPECT_EQ(ring.width, 0);
  }
}

// A missing file returns a failure, logs a line containing "DXError if" and leaves both existing
// records in place.
TEST_F(LensFlareListTest, AMissingListIsReportedAndLeavesTheListAlone) {
  std::vector<LensFlareRecord> out(2);
  CHLoader loader;
  EXPECT_TRUE(FAILED(loader.LoadLensFlares("none.int", out)));
  EXPECT_EQ(out.size(), 2u);
  EXPECT_TRUE(m_Log.Contains("DXError if"));
}

}  // namespace
