#include "Halvo/interface/HFont.h"

#include <cstdlib>

#include "Halvo/files/HFile.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/files/HLineReader.h"
#include "Halvo/files/HLoader.h"
#include "platform/HLog.h"
#include "Halvo/core/HSettings.h"
#include "platform/HNumeric.h"

namespace {

template <class T>
void ReleaseObject(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// A float truncated toward zero to a whole number of the rectangle's range.
long Whole(float v) { return HSaturate<long>(v); }

// Point sizes beyond this are no font anyone reads: a line asking for one is
// refused before any glyph is made.
constexpr int kMaxPointSize = 1000;

}  // namespace

CHFont::CHFont(const std::string& face, int pointSize, int weightLevel, int style)
    : m_PointSize(pointSize), m_Face(face), m_Style(style), m_WeightLevel(weightLevel) {}

CHFont::~CHFont() {
  ReleaseObject(m_pSprite);
  ReleaseObject(m_pFont);
}

int CHFont::WeightOf(int weightLevel) {
  if (weightLevel < -3) weightLevel = -3;
  if (weightLevel > 3) weightLevel = 3;
  return 400 + 100 * weightLevel;
}

int CHFont::HeightOf(int pointSize, int pixelsPerInch) {
  // Integer division truncates toward zero; the product is formed wide and
  // the height held to the range of int.
  return HSaturateInt(-static_cast<double>(static_cast<int64_t>(pointSize) * pixelsPerInch / 72));
}

D3DCOLOR CHFont::PackColour(const D3DXCOLOR& c) {
  auto channel = [](float v) -> uint32_t {
    if (v >= 1.0f) return 255;
    if (v <= 0.0f) return 0;
    return static_cast<uint32_t>(v * 255.0f + 0.5f);
  };
  return (channel(c.a) << 24) | (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

HRESULT CHFont::Init() { return Create(g_Graphics ? g_Graphics->m_pDevice : nullptr); }

HRESULT CHFont::Create(IDirect3DDevice9* device) {
  ReleaseObject(m_pSprite);
  ReleaseObject(m_pFont);
  const int height = HeightOf(m_PointSize, GetFontService()->PixelsPerInchY());
  HRESULT hr = D3DXCreateFontA(device, height, 0, static_cast<UINT>(WeightOf(m_WeightLevel)), 1, FALSE,
                               static_cast<DWORD>(g_Settings.Charset), OUT_TT_PRECIS, ANTIALIASED_QUALITY,
                               DEFAULT_PITCH | FF_DONTCARE, m_Face.c_str(), &m_pFont);
  if (FAILED(hr)) m_pFont = nullptr;
  return D3DXCreateSprite(device, &m_pSprite);
}

HRESULT CHFont::DrawText(float x, float y, const std::string& text, const D3DXCOLOR* colour,
                         const D3DXCOLOR* outlineColour, int width, int height, bool centered) {
  if (!m_pFont || !m_pSprite) return S_OK;
  m_pSprite->Begin(0);
  DWORD format = m_Format;
  if (centered) format |= DT_CENTER;
  if (width != 0 && height != 0) format |= DT_WORDBREAK | DT_EXPANDTABS;

  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  auto pass = [&](float left, float top, float right, float bottom, const D3DXCOLOR* c) {
    RECT r{Whole(left), Whole(top), Whole(right), Whole(bottom)};
    m_pFont->DrawTextA(m_pSprite, text.c_str(), -1, &r, format, c ? PackColour(*c) : 0xFFFFFFFFu);
  };
  if (m_Style == kStyleShadow) {
    pass(x + 1.0f, y + 1.0f, x + w + 1.0f, y + h + 1.0f, outlineColour);
  } else if (m_Style == kStyleOutline) {
    static constexpr float kOffsets[4][2] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    for (const auto& o : kOffsets) pass(x + o[0], y + o[1], x + w + 1.0f, y + h + 1.0f, outlineColour);
  }
  pass(x, y, x + w, y + h, colour);
  m_pSprite->End();
  return S_OK;
}

void CHFont::OnLostDevice() {
  if (m_pFont) m_pFont->OnLostDevice();
  if (m_pSprite) m_pSprite->OnLostDevice();
}

void CHFont::OnResetDevice() {
  if (m_pFont) m_pFont->OnResetDevice();
  if (m_pSprite) m_pSprite->OnResetDevice();
}

// ---------------------------------------------------------------------------
// The renderer's font table

namespace {

// Reads a font list into a renderer's font table, making the fonts on its device.
void ReadFontList(const std::string& fileName, CHGraphics* graphics) {
  CHFile file(std::string("Halvo\\Interface\\") + fileName, false);
  // A missing list leaves the table empty: no text is drawn.
  if (!graphics || FAILED(file.Load())) return;

  CHLineReader reader(reinterpret_cast<const char*>(file.Data()), file.Size());
  std::string line;
  while (reader.NextLine(line)) {
    // name, face, points, weight level, style; missing columns read as empty or 0.
    CHTokenizer tokenizer(line, " ", true);
    std::string columns[5];
    for (auto& c : columns)
      if (!tokenizer.NextToken(c)) break;
    const int points = ParseInt(columns[2]);
    if (points < -kMaxPointSize || points > kMaxPointSize) {
      HLog("Font %s: size %s is out of range\n", columns[0].c_str(), columns[2].c_str());
      continue;
    }
    auto* font = new CHFont(columns[1], points, ParseInt(columns[3]), ParseInt(columns[4]));
    font->Create(graphics->m_pDevice);
    if (!font->GetTextFont() || !font->GetSprite()) {
      // A font that could not be made is not entered: text boxes naming it
      // get no font and draw nothing.
      HLog("Font %s is not available\n", columns[0].c_str());
      delete font;
      continue;
    }
    graphics->AddFont(columns[0], font);
  }
}

}  // namespace

void CHGraphics::LoadFontTable() { ReadFontList("fonts.txt", this); }

CHFont* CHGraphics::FindFont(const std::string& name) const {
  auto it = m_Fonts.find(name);
  return it == m_Fonts.end() ? nullptr : it->second;
}

void CHGraphics::AddFont(const std::string& name, CHFont* font) {
  if (!font) return;
  auto [it, inserted] = m_Fonts.try_emplace(name, font);
  if (!inserted) {
    if (it->second != font) delete it->second;
    it->second = font;
  }
}

void CHGraphics::FontsLost() {
  for (auto& [name, font] : m_Fonts)
    if (font) font->OnLostDevice();
}

void CHGraphics::FontsReset() {
  for (auto& [name, font] : m_Fonts)
    if (font) font->OnResetDevice();
}

void CHGraphics::FreeFonts() {
  for (auto& [name, font] : m_Fonts) delete font;
  m_Fonts.clear();
}

// ---------------------------------------------------------------------------
// The font list

void CHLoader::LoadFonts(const std::string& fileName) { ReadFontList(fileName, g_Graphics); }
