/*
 * Draws text using only the device interface and the installed font service. A font object lays
 * out a string and renders each byte's glyph once into 256-pixel square atlas textures, packed row
 * by row. It then hands one clipped quad per glyph to a sprite: the caller's, or a temporary one
 * it begins and ends itself. The sprite holds texture references until Draw, which saves the
 * states it touches, sets up alpha-blended screen-space drawing, issues one indexed draw per run
 * of quads sharing a texture, and restores the states.
 */
#include "platform/HD3DXFont.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/HLog.h"

namespace {

// The 28-byte pretransformed screen vertex the sprite draws with.
struct SpriteVertex {
  // The position is pretransformed (rhw 1, so no transform applies), followed by a colour and one
  // texture coordinate pair; this order must match HFVF_VERTEX28, which Draw sets.
  float x, y, z, rhw;
  D3DCOLOR colour;
  float u, v;
};
static_assert(sizeof(SpriteVertex) == 28);

// Side of each square atlas texture in pixels; a glyph fits only if its size plus a one-pixel gap
// does.
constexpr UINT kAtlasSize = 256;
// Quads per draw call: 16-bit indices reach 65536 vertices.
constexpr size_t kMaxQuadsPerDraw = 16384;

class CHSprite : public ID3DXSprite {
 public:
  explicit CHSprite(IDirect3DDevice9* device) : m_Device(device) { m_Device->AddRef(); }
  ~CHSprite() override {
    for (auto& q : m_Quads) q.texture->Release();
    m_Device->Release();
  }

  HRESULT Begin(DWORD flags) override {
    if (m_Begun) return D3DERR_INVALIDCALL;
    m_Begun = true;
    return S_OK;
  }
  HRESULT Flush() override {
    if (!m_Begun) return D3DERR_INVALIDCALL;
    Draw();
    return S_OK;
  }
  HRESULT End() override {
    if (!m_Begun) return D3DERR_INVALIDCALL;
    Draw();
    m_Begun = false;
    return S_OK;
  }
  HRESULT OnLostDevice() override {
    // Nothing of the sprite lives in the default pool; a batch in progress is dropped.
    ClearQuads();
    m_Begun = false;
    return S_OK;
  }
  HRESULT OnResetDevice() override { return S_OK; }

  void AddQuad(IDirect3DTexture9* texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
               float v1, D3DCOLOR colour) override {
    // AddQuad does not check Begin. A null texture is dropped, and each kept texture gets a
    // reference that ClearQuads gives back after the draw or when the device is lost.
    if (!texture) return;
    texture->AddRef();
    m_Quads.push_back({texture, x0, y0, x1, y1, u0, v0, u1, v1, colour});
  }

 private:
  struct Quad {
    IDirect3DTexture9* texture;
    float x0, y0, x1, y1, u0, v0, u1, v1;
    D3DCOLOR colour;
  };

  void ClearQuads() {
    for (auto& q : m_Quads) q.texture->Release();
    m_Quads.clear();
  }

  void Draw() {
    if (m_Quads.empty()) return;
    IDirect3DDevice9* d = m_Device;
    // The states the sprite changes, saved to be put back afterwards.
    static constexpr D3DRENDERSTATETYPE kStates[] = {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND,
                                                     D3DRS_ZENABLE,          D3DRS_ZWRITEENABLE, D3DRS_LIGHTING,
                                                     D3DRS_CULLMODE,         D3DRS_ALPHATESTENABLE, D3DRS_FOGENABLE};
    static constexpr D3DTEXTURESTAGESTATETYPE kStageStates[] = {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                                                D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
    static constexpr D3DSAMPLERSTATETYPE kSamplerStates[] = {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER,
                                                             D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV};
    // The saved arrays are sized from the state lists, so the save and restore loops always walk
    // the same states in step.
    DWORD saved[std::size(kStates)], savedStage[std::size(kStageStates)], savedSampler[std::size(kSamplerStates)];
    for (size_t k = 0; k < std::size(kStates); ++k) d->GetRenderState(kStates[k], &saved[k]);
    for (size_t k = 0; k < std::size(kStageStates); ++k) d->GetTextureStageState(0, kStageStates[k], &savedStage[k]);
    for (size_t k = 0; k < std::size(kSamplerStates); ++k) d->GetSamplerState(0, kSamplerStates[k], &savedSampler[k]);
    DWORD savedStage1Colour = 0, savedFvf = 0;
    d->GetTextureStageState(1, D3DTSS_COLOROP, &savedStage1Colour);
    d->GetFVF(&savedFvf);
    IDirect3DBaseTexture9* savedTexture = nullptr;
    // The texture reference received here is released only after the texture has been set back.
    d->GetTexture(0, &savedTexture);

    // Source-alpha blending with depth test and depth writes off lets glyphs overlay the scene
    // whatever is behind them.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    // Texture times vertex colour on both channels: the white atlas texels pass the vertex colour
    // through, and the coverage alpha scales its alpha.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    d->SetFVF(HFVF_VERTEX28);

    // Runs of quads on the same texture, in the order they were added.
    std::vector<SpriteVertex> vertices;
    std::vector<uint16_t> indices;
    size_t k = 0;
    // Each turn of this loop issues one draw call.
    while (k < m_Quads.size()) {
      IDirect3DTexture9* texture = m_Quads[k].texture;
      vertices.clear();
      indices.clear();
      size_t count = 0;
      // A run ends where the texture changes or at kMaxQuadsPerDraw quads, so quads on alternating
      // textures cost one draw each.
      while (k < m_Quads.size() && m_Quads[k].texture == texture && count < kMaxQuadsPerDraw) {
        const Quad& q = m_Quads[k];
        // Pixel corners sit half a pixel before the pixel centres.
        float x0 = q.x0 - 0.5f, y0 = q.y0 - 0.5f, x1 = q.x1 - 0.5f, y1 = q.y1 - 0.5f;
        // With at most 16384 quads per run, the last base is 16383 * 4 = 65532 and its highest
        // index is 65535, still inside 16 bits.
        auto base = static_cast<uint16_t>(vertices.size());
        vertices.push_back({x0, y0, 0.0f, 1.0f, q.colour, q.u0, q.v0});
        vertices.push_back({x1, y0, 0.0f, 1.0f, q.colour, q.u1, q.v0});
        vertices.push_back({x0, y1, 0.0f, 1.0f, q.colour, q.u0, q.v1});
        vertices.push_back({x1, y1, 0.0f, 1.0f, q.colour, q.u1, q.v1});
        // Two triangles, 0-1-2 and 2-1-3, share the 1-2 diagonal and together cover the quad.
        for (uint16_t o : {0, 1, 2, 2, 1, 3}) indices.push_back(static_cast<uint16_t>(base + o));
        ++k;
        ++count;
      }
      d->SetTexture(0, texture);
      d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(vertices.size()),
                                static_cast<UINT>(count * 2), indices.data(), D3DFMT_INDEX16, vertices.data(),
                                sizeof(SpriteVertex));
    }
    ClearQuads();

    for (size_t s = 0; s < std::size(kStates); ++s) d->SetRenderState(kStates[s], saved[s]);
    for (size_t s = 0; s < std::size(kStageStates); ++s) d->SetTextureStageState(0, kStageStates[s], savedStage[s]);
    for (size_t s = 0; s < std::size(kSamplerStates); ++s) d->SetSamplerState(0, kSamplerStates[s], savedSampler[s]);
    d->SetTextureStageState(1, D3DTSS_COLOROP, savedStage1Colour);
    d->SetFVF(savedFvf);
    d->SetTexture(0, savedTexture);
    if (savedTexture) savedTexture->Release();
  }

  IDirect3DDevice9* m_Device;
  std::vector<Quad> m_Quads;
  bool m_Begun = false;
};

// Owns its face and a device reference; the glyph cache and the atlases live as long as the font.
class CHFontObject : public ID3DXFont {
 public:
  CHFontObject(IDirect3DDevice9* device, std::unique_ptr<IHFontFace> face, int charset)
      : m_Device(device), m_Face(std::move(face)), m_Charset(charset) {
    m_Device->AddRef();
  }
  ~CHFontObject() override {
    for (auto& a : m_Atlases)
      if (a.texture) a.texture->Release();
    m_Device->Release();
  }

  int DrawTextA(ID3DXSprite* sprite, const char* text, int count, RECT* rect, DWORD format,
                D3DCOLOR colour) override {
    if (!text || !rect) return 0;
    // A negative count takes the whole zero-terminated string; otherwise strnlen stops early at a
    // zero found within count bytes.
    std::string s = count < 0 ? std::string(text) : std::string(text, strnlen(text, static_cast<size_t>(count)));
    std::vector<HPlacedChar> placed;
    int height = HLayoutText(*m_Face, s, *rect, format, m_Charset, &placed);

    ID3DXSprite* target = sprite;
    ID3DXSprite* own = nullptr;
    // Without a sprite from the caller, a temporary one is begun here and ended after the loop, so
    // the text is drawn before returning; if it cannot be made, the result is 0.
    if (!target) {
      if (FAILED(D3DXCreateSprite(m_Device, &own))) return 0;
      own->Begin(0);
      target = own;
    }
    const bool clip = (format & DT_NOCLIP) == 0;
    const int ascent = m_Face->Ascent();
    for (const HPlacedChar& pc : placed) {
      const Glyph* g = GetGlyph(pc.byte);
      if (!g || g->width == 0) continue;
      // Placed characters may sit at the ends of the int range: the glyph's
      // offsets are added in 64 bits.
      float x0 = static_cast<float>(static_cast<int64_t>(pc.x) + g->left);
      // The glyph's top row sits at pc.y plus the face's ascent minus the glyph's top offset.
      float y0 = static_cast<float>(static_cast<int64_t>(pc.y) + ascent - g->top);
      float x1 = x0 + static_cast<float>(g->width), y1 = y0 + static_cast<float>(g->height);
      float u0 = g->u0, v0 = g->v0, u1 = g->u1, v1 = g->v1;
      if (clip) {
        float l = static_cast<float>(rect->left), t = static_cast<float>(rect->top);
        float r = static_cast<float>(rect->right), b = static_cast<float>(rect->bottom);
        if (x1 <= l || x0 >= r || y1 <= t || y0 >= b) continue;
        // Texture coordinates are cut in proportion. For example, a 10-pixel glyph from x 8 to 18
        // with u 0.1 to 0.2 has du 0.01, so with left 10 it starts at x 10, u 0.12. Width and
        // height are above zero here, so the divisions are defined.
        float du = (u1 - u0) / (x1 - x0), dv = (v1 - v0) / (y1 - y0);
        if (x0 < l) { u0 += (l - x0) * du; x0 = l; }
        if (x1 > r) { u1 -= (x1 - r) * du; x1 = r; }
        if (y0 < t) { v0 += (t - y0) * dv; y0 = t; }
        if (y1 > b) { v1 -= (y1 - b) * dv; y1 = b; }
      }
      // Uploading before the quad is queued ensures the atlas holds the glyph's pixels before any
      // batch that uses it is drawn.
      Upload(g->atlas);
      target->AddQuad(m_Atlases[g->atlas].texture, x0, y0, x1, y1, u0, v0, u1, v1, colour);
    }
    if (own) {
      own->End();
      own->Release();
    }
    return height;
  }
  HRESULT OnLostDevice() override { return S_OK; }  // the atlases live in the managed pool
  HRESULT OnResetDevice() override { return S_OK; }
  IHFontFace* GetFace() override { return m_Face.get(); }
  int GetCharset() const override { return m_Charset; }

 private:
  struct Glyph {
    int atlas = 0;
    int width = 0, height = 0, left = 0, top = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  };
  // An atlas: its texture, a CPU copy of its pixels, the packing cursor (pen and current row
  // height), and whether the copy is newer than the texture.
  struct Atlas {
    IDirect3DTexture9* texture = nullptr;
    std::vector<uint32_t> pixels;
    int penX = 0, penY = 0, rowHeight = 0;
    bool dirty = false;
  };

  // The glyph of a byte, rendered into an atlas on first use; null when it
  // cannot be had (bitmap larger than an atlas, texture creation failed).
  const Glyph* GetGlyph(uint8_t byte) {
    // Each byte is tried once; success and failure are both remembered, so a failed glyph is never
    // rendered again.
    if (m_Known[byte]) return m_Failed[byte] ? nullptr : &m_Glyphs[byte];
    m_Known[byte] = true;
    HGlyphBitmap bitmap;
    // Rejects negative sizes and coverage shorter than width times height bytes, which the copy
    // loop below reads in full.
    if (!m_Face->RenderGlyph(HByteToCodePoint(byte, m_Charset), &bitmap) || bitmap.width < 0 ||
        bitmap.height < 0 || bitmap.coverage.size() < static_cast<size_t>(bitmap.width) * bitmap.height) {
      m_Failed[byte] = true;
      return nullptr;
    }
    Glyph& g = m_Glyphs[byte];
    g.width = bitmap.width;
    g.height = bitmap.height;
    g.left = bitmap.left;
    g.top = bitmap.top;
    // An empty bitmap is kept as a glyph of width 0, which DrawTextA skips; it takes no atlas
    // space.
    if (g.width == 0 || g.height == 0) {
      g.width = 0;
      return &g;
    }
    // One pixel of space around each glyph keeps filtering from bleeding.
    const int w = g.width + 1, h = g.height + 1;
    if (w > static_cast<int>(kAtlasSize) || h > static_cast<int>(kAtlasSize)) {
      m_Failed[byte] = true;
      return nullptr;
    }
    Atlas* a = m_Atlases.empty() ? nullptr : &m_Atlases.back();
    // When the glyph does not fit in the rest of the row, the pen moves down by the tallest height
    // placed in that row.
    if (a && a->penX + w > static_cast<int>(kAtlasSize)) {
      a->penX = 0;
      a->penY += a->rowHeight;
      a->rowHeight = 0;
    }
    // A new atlas is made when none exists or the row would run past the bottom; for example, penY
    // 240 with h 20 gives 260 > 256.
    if (!a || a->penY + h > static_cast<int>(kAtlasSize)) {
      Atlas fresh;
      if (FAILED(m_Device->CreateTexture(kAtlasSize, kAtlasSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                         &fresh.texture, nullptr)) ||
          !fresh.texture) {
        m_Failed[byte] = true;
        return nullptr;
      }
      // Transparent white everywhere, so unwritten texels draw nothing and the colour always comes
      // from the vertex.
      fresh.pixels.assign(kAtlasSize * kAtlasSize, 0x00FFFFFFu);
      m_Atlases.push_back(std::move(fresh));
      a = &m_Atlases.back();
    }
    for (int row = 0; row < g.height; ++row)
      for (int col = 0; col < g.width; ++col) {
        uint32_t alpha = bitmap.coverage[static_cast<size_t>(row) * g.width + col];
        a->pixels[static_cast<size_t>(a->penY + row) * kAtlasSize + a->penX + col] = (alpha << 24) | 0x00FFFFFFu;
      }
    const float inv = 1.0f / static_cast<float>(kAtlasSize);
    g.atlas = static_cast<int>(m_Atlases.size() - 1);
    // Texture coordinates are pixel positions divided by 256: pen 64 gives u 0.25.
    g.u0 = static_cast<float>(a->penX) * inv;
    g.v0 = static_cast<float>(a->penY) * inv;
    g.u1 = static_cast<float>(a->penX + g.width) * inv;
    g.v1 = static_cast<float>(a->penY + g.height) * inv;
    a->penX += w;
    a->rowHeight = std::max(a->rowHeight, h);
    a->dirty = true;
    return &g;
  }

  // Copies an atlas's new glyphs into its texture before it is drawn.
  void Upload(int index) {
    // Copies the whole 256-row CPU copy row by row, since the texture's pitch may differ from 1024
    // bytes; a failed lock leaves the atlas dirty, so it is tried again on the next draw.
    Atlas& a = m_Atlases[index];
    if (!a.dirty) return;
    D3DLOCKED_RECT locked;
    if (FAILED(a.texture->LockRect(0, &locked, nullptr, 0))) return;
    for (UINT row = 0; row < kAtlasSize; ++row)
      std::memcpy(static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(row) * locked.Pitch,
                  a.pixels.data() + static_cast<size_t>(row) * kAtlasSize, kAtlasSize * 4);
    a.texture->UnlockRect(0);
    a.dirty = false;
  }

  IDirect3DDevice9* m_Device;
  std::unique_ptr<IHFontFace> m_Face;
  int m_Charset;
  // Indexed by byte value; an entry is valid only once m_Known is set for it and m_Failed is not.
  Glyph m_Glyphs[256];
  bool m_Known[256] = {};
  bool m_Failed[256] = {};
  std::vector<Atlas> m_Atlases;
};

}  // namespace

// The face opens at the derived pixel height and at the given weight, or 400 when the weight is 0;
// the font takes ownership of the face.
HRESULT D3DXCreateFontA(IDirect3DDevice9* device, int height, UINT width, UINT weight, UINT mipLevels, BOOL italic,
                        DWORD charset, DWORD outputPrecision, DWORD quality, DWORD pitchAndFamily,
                        const char* faceName, ID3DXFont** font) {
  if (!font) return D3DERR_INVALIDCALL;
  *font = nullptr;
  if (!device) return D3DERR_INVALIDCALL;
  // A negative height is the character height, a positive one the cell
  // height, which the character height fills to about seven eighths.
  int pixels = height < 0 ? -height : (height * 7 + 4) / 8;
  // Height -12 gives 12 pixels, 24 gives (168 + 4) / 8 = 21, and 0 falls back to 16.
  if (pixels <= 0) pixels = 16;
  std::unique_ptr<IHFontFace> face =
      GetFontService()->OpenFace(faceName ? faceName : "", pixels, static_cast<int>(weight ? weight : 400));
  if (!face) return E_FAIL;
  *font = new CHFontObject(device, std::move(face), static_cast<int>(charset));
  return S_OK;
}

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
  if (!sprite) return D3DERR_INVALIDCALL;
  *sprite = nullptr;
  if (!device) return D3DERR_INVALIDCALL;
  *sprite = new CHSprite(device);
  return S_OK;
}
