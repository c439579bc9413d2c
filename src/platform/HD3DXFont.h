// Text drawing on the graphics device: a font object that keeps the glyphs of
// one face in atlas textures (made through the device, managed pool, so they
// survive a reset) and a sprite that collects glyph quads between Begin and
// End and draws them as screen-space triangles, one draw per atlas texture.
// Both work on every backend: they only use the device interface and the
// installed font service.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/HFontService.h"
#include "platform/HGraphicsDevice.h"

// Character heights: a negative height asks for that character height in
// pixels, a positive one for that cell height.
constexpr DWORD OUT_TT_PRECIS = 4;
constexpr DWORD ANTIALIASED_QUALITY = 4;
constexpr DWORD DEFAULT_PITCH = 0;
constexpr DWORD FF_DONTCARE = 0;

class ID3DXSprite : public IHUnknown {
 public:
  // Starts collecting quads; flags are accepted and ignored (states are
  // always saved and restored).
  virtual HRESULT Begin(DWORD flags) = 0;
  // Draws what was collected and restores the device states it changed.
  virtual HRESULT Flush() = 0;
  virtual HRESULT End() = 0;
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
  // One textured quad: screen rectangle in pixels, texture rectangle in
  // texture coordinates, colour 0xAARRGGBB modulating the texture.
  virtual void AddQuad(IDirect3DTexture9* texture, float x0, float y0, float x1, float y1, float u0, float v0,
                       float u1, float v1, D3DCOLOR colour) = 0;
};

class ID3DXFont : public IHUnknown {
 public:
  // Draws `count` bytes of text (-1: up to the terminating zero) in the
  // rectangle with the format flags and colour. With a sprite the glyphs join
  // its batch; without one the font draws at once. Returns the height of the
  // text in pixels, 0 on failure.
  virtual int DrawTextA(ID3DXSprite* sprite, const char* text, int count, RECT* rect, DWORD format,
                        D3DCOLOR colour) = 0;
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
  // The opened face (measuring, tests).
  virtual IHFontFace* GetFace() = 0;
  virtual int GetCharset() const = 0;
};

// Opens the face through the installed font service at the weight (100..900)
// and height; width, mip levels, italic, precision, quality and pitch are
// accepted as the interface has them and ignored. Fails with E_FAIL (and a
// null font) when no face can be opened.
HRESULT D3DXCreateFontA(IDirect3DDevice9* device, int height, UINT width, UINT weight, UINT mipLevels, BOOL italic,
                        DWORD charset, DWORD outputPrecision, DWORD quality, DWORD pitchAndFamily,
                        const char* faceName, ID3DXFont** font);
HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite);
