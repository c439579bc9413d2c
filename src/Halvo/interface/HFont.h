// One named font of the interface: a text font of the platform layer and the
// sprite that batches its glyphs, made from a face name, a point size and a
// weight level, drawing a text in a rectangle with an optional one-pixel
// shadow or outline. The renderer keeps every font in its font table under
// the name the font list gives it.
#pragma once
#include <cstdint>
#include <string>

#include "platform/HD3DXFont.h"
#include "platform/HMath.h"
#include "Halvo/core/HObject.h"

class CHFont : public CHObject {
 public:
  static constexpr int kStyleShadow = 1;
  static constexpr int kStyleOutline = 2;

  // Stores the four values; nothing is created yet.
  CHFont(const std::string& face, int pointSize, int weightLevel, int style);
  ~CHFont() override;
  CHFont(const CHFont&) = delete;
  CHFont& operator=(const CHFont&) = delete;

  // Creates the text font and the sprite on the renderer's device; returns
  // the sprite's result. A failed font leaves the font null (it draws nothing).
  HRESULT Init() override;
  HRESULT Create() { return Init(); }
  // The same on a given device (a renderer other than the global one).
  HRESULT Create(IDirect3DDevice9* device);
  HRESULT Update(float dt) override { return S_OK; }

  // Draws the text in (x, y, x + width, y + height): the shadow or outline
  // passes in outlineColour, then the text in colour. Word wrapping when both
  // width and height are non-zero. Returns 0.
  HRESULT DrawText(float x, float y, const std::string& text, const D3DXCOLOR* colour,
                   const D3DXCOLOR* outlineColour, int width, int height, bool centered);

  // Device loss and reset of the text font and the sprite (either may be null).
  void OnLostDevice();
  void OnResetDevice();

  // The font weight of a weight level: 100 for -3 up to 700 for 3; levels
  // outside that range take the nearest end.
  static int WeightOf(int weightLevel);
  // Character height asked for: -(points × pixels per inch / 72), truncated.
  static int HeightOf(int pointSize, int pixelsPerInch);
  // A float colour as a 32-bit ARGB colour, each channel clamped to 0..1
  // and rounded.
  static D3DCOLOR PackColour(const D3DXCOLOR& c);

  ID3DXFont* GetTextFont() const { return m_pFont; }
  ID3DXSprite* GetSprite() const { return m_pSprite; }
  int GetPointSize() const { return m_PointSize; }
  const std::string& GetFace() const { return m_Face; }
  int GetStyle() const { return m_Style; }
  int GetWeightLevel() const { return m_WeightLevel; }
  uint32_t GetFormat() const { return m_Format; }

 private:
  ID3DXSprite* m_pSprite = nullptr;
  ID3DXFont* m_pFont = nullptr;
  int32_t m_PointSize;
  std::string m_Face;
  int32_t m_Style;
  uint32_t m_Format = DT_NOCLIP;
  int32_t m_WeightLevel;
};
