// Render tests: the OpenGL device draws through Mesa (llvmpipe under Xvfb)
// and the pixels it leaves are compared with expectations computed here.
// Without a display the tests are skipped.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "platform/HEffectFormat.h"
#include "platform/HGraphicsDevice.h"
#include "platform/HMath.h"
#include "Halvo/render/HVertex.h"
#include "support/GLTestDevice.h"
#include "platform/gl/HGLDevice.h"

namespace {

// 64 x 64 pixels for every fixture test. Several checks depend on it: the centre pixel 32 and the
// 16 x 16 grid of 4-pixel cells that exactly covers the target.
constexpr UINT kW = 64;
constexpr UINT kH = 64;

// Picks one byte of an A8R8G8B8 colour: shift 24 is alpha, 16 red, 8 green, 0 blue. For example,
// Channel(0xFF336699, 8) is 0x66.
uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// True when every channel differs by at most tolerance.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  // All four bytes are compared, alpha included. Tests that do not care about the alpha a blend
  // leaves mask it off with & 0x00FFFFFF before calling.
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(static_cast<int>(Channel(a, shift)) - static_cast<int>(Channel(b, shift))) > tolerance) return false;
  return true;
}

// Colours are compared as eight upper-case hex digits so a failed EXPECT_EQ prints readable
// values. Sixteen bytes hold the eight digits and the terminator.
std::string Hex(uint32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", c);
  return text;
}

// Each float is clamped to [0, 1], scaled to 255 and rounded by adding 0.5 before truncation. For
// example, 64/255 gives 64.5, which truncates to 64 (0x40), and 191/255 gives 191 (0xBF). Alpha
// defaults to opaque 0xFF.
uint32_t Pack(float r, float g, float b, float a = 1.0f) {
  auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

// Each test gets its own window, device and back buffer, made in SetUp and released in TearDown.
// Helpers draw pixel-exact screen-space rectangles and read whole targets back as packed A8R8G8B8
// words.
class GLDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Video stays initialised until the process ends: the GL driver then stays
    // loaded, so its own process-wide allocations remain attributable.
    static const bool video = SDL_Init(SDL_INIT_VIDEO) == 0;
    // The static local means SDL_Init runs once per process and every later test reuses its
    // result, skipping when no display could be opened.
    if (!video) GTEST_SKIP() << "no display: " << SDL_GetError();
    std::string error;
    // If this assertion fails, SetUp returns early; TearDown still runs and releases only the
    // members that were set.
    ASSERT_TRUE(OpenGLTestDevice("render test", kW, kH, &m_Window, &m_D3D, &m_Device, &m_BackBuffer, &error)) << error;
    // With lighting off, a vertex's own colour reaches the combiners. With culling off, a quad is
    // drawn whichever way its strip happens to wind.
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Starts every test from opaque black with depth 1, which is the colour most checks expect for
    // untouched pixels.
    Clear(0xFF000000);
  }

  // Release runs in reverse order of creation. The null checks let tests that release and null a
  // member themselves, as the Reset tests do, end without a double release.
  void TearDown() override {
    if (m_BackBuffer) m_BackBuffer->Release();
    if (m_Device) m_Device->Release();
    if (m_D3D) m_D3D->Release();
    if (m_Window) SDL_DestroyWindow(m_Window);
  }

  // Depth is cleared to 1.0, the far end. The first depth-tested draw of any depth in [0, 1]
  // therefore passes under a less-or-equal test.
  void Clear(D3DCOLOR color) {
    ASSERT_EQ(m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0), S_OK);
  }

  // A screen-space rectangle covering pixels [x0, x1) x [y0, y1) at depth z.
  HRESULT DrawRect(int x0, int y0, int x1, int y1, D3DCOLOR color, float z = 0.5f) {
    // Pixel centres sit on integer coordinates, so moving every edge back half a pixel puts the
    // edges between centres. For example, DrawRect(2, 3, 6, 8) has edges at 1.5 and 5.5 across and
    // 2.5 and 7.5 down, covering columns 2 to 5 and rows 3 to 7.
    float l = x0 - 0.5f, t = y0 - 0.5f, r = x1 - 0.5f, b = y1 - 0.5f;
    // The fields are x, y, z, rhw 1, colour, u, v. Corner order top left, top right, bottom left,
    // bottom right makes a two-triangle strip, and u and v run from 0 to 1 so a bound texture
    // stretches exactly over the rectangle.
    Vertex28 v[4] = {{l, t, z, 1, color, 0, 0}, {r, t, z, 1, color, 1, 0}, {l, b, z, 1, color, 0, 1},
                     {r, b, z, 1, color, 1, 1}};
    // The layout is set on every call because other helpers and tests switch to HFVF_VERTEX48. The
    // draw's result is returned so callers can assert on it or expect a refusal.
    m_Device->SetFVF(HFVF_VERTEX28);
    return m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex28));
  }

  // Reads the whole target, the back buffer unless another surface is given, as row-major packed
  // colours. The reported width and height are dropped, so callers index with the size they know.
  std::vector<uint32_t> Pixels(IDirect3DSurface9* surface = nullptr) {
    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_EQ(m_Device->GetRenderTargetPixels(surface ? surface : m_BackBuffer, &pixels, &w, &h), S_OK);
    return pixels;
  }

  // Indexes with kW, so it is only meant for the back buffer. Each call reads the whole target
  // back.
  uint32_t Pixel(int x, int y) { return Pixels()[static_cast<size_t>(y) * kW + x]; }

  // Makes a one-level managed texture and copies row by row at the locked pitch, which may exceed
  // w * 4. Exactly w * 4 bytes are copied per row, so texels must hold w * h four-byte values.
  IDirect3DTexture9* MakeTexture(UINT w, UINT h, const std::vector<uint32_t>& texels,
                                 D3DFORMAT format = D3DFMT_A8R8G8B8) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(m_Device->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    for (UINT y = 0; y < h; ++y)
      std::memcpy(static_cast<char*>(locked.pBits) + y * locked.Pitch, texels.data() + y * w, w * 4);
    texture->UnlockRect(0);
    return texture;
  }

  // The members start null so TearDown has nothing to release when SetUp skipped or failed before
  // making them.
  SDL_Window* m_Window = nullptr;
  IDirect3D9* m_D3D = nullptr;
  IDirect3DDevice9* m_Device = nullptr;
  IDirect3DSurface9* m_BackBuffer = nullptr;
};

TEST_F(GLDeviceTest, PretransformedQuadCoversExactPixels) {
  // A 4 x 5 block with corners (2, 3) and (5, 7). Every pixel of the target is checked below, and
  // the first wrong one stops the test with its coordinates.
  ASSERT_EQ(DrawRect(2, 3, 6, 8, 0xFF336699), S_OK);
  std::vector<uint32_t> pixels = Pixels();
  for (int y = 0; y < static_cast<int>(kH); ++y)
    for (int x = 0; x < static_cast<int>(kW); ++x) {
      bool inside = x >= 2 && x < 6 && y >= 3 && y < 8;
      ASSERT_EQ(pixels[y * kW + x], inside ? 0xFF336699u : 0xFF000000u) << "pixel " << x << "," << y;
    }
}

TEST_F(GLDeviceTest, TextureTopRowIsVZeroAndTexelsLandOnPixels) {
  // 2x2 texture drawn 1:1 with point filtering: each texel on its own pixel.
  IDirect3DTexture9* texture = MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  m_Device->SetTexture(0, texture);
  ASSERT_EQ(DrawRect(10, 20, 12, 22, 0xFFFFFFFF), S_OK);
  // With two texels over two pixels, pixel 10's centre sits at u 0.25 and pixel 11's at 0.75. The
  // first two texels must appear on row 20, which shows v = 0 is the top of the image. The white
  // vertex colour leaves the texels unchanged.
  EXPECT_EQ(Hex(Pixel(10, 20)), "FFFF0000");
  EXPECT_EQ(Hex(Pixel(11, 20)), "FF00FF00");
  EXPECT_EQ(Hex(Pixel(10, 21)), "FF0000FF");
  EXPECT_EQ(Hex(Pixel(11, 21)), "FFFFFFFF");
  // The texture is unbound before its release so the device holds no pointer to a freed texture.
  m_Device->SetTexture(0, nullptr);
  texture->Release();
}

// One row of the combiner table: the stage-0 colour operation, its two arguments and the colour
// expected where the quad lands.
struct CombinerCase {
  const char* name;
  DWORD colorOp, arg1, arg2;
  uint32_t expected;
};

TEST_F(GLDeviceTest, StageZeroCombinersModulateAndSelect) {
  // A mid-grey texel and an orange vertex colour. Modulate works per channel: red 0x80 * 0xFF /
  // 255 = 0x80, green 0x80 * 0x80 / 255 ≈ 0x40, blue 0x80 * 0 = 0, so the result is 0xFF804000.
  const uint32_t texel = 0xFF808080, diffuse = 0xFFFF8000;
  IDirect3DTexture9* texture = MakeTexture(1, 1, {texel});
  m_Device->SetTexture(0, texture);
  // Disabling the stage leaves the vertex colour. On stage 0, D3DTA_CURRENT means the vertex
  // colour, so selecting it ignores the texture.
  const CombinerCase cases[] = {
      {"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF804000},
      {"selectarg1", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, texel},
      {"selectarg2", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, diffuse},
      {"disable", D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, diffuse},
      {"current is diffuse on stage 0", D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE, diffuse},
  };
  // Each case gets its own 4 x 4 quad, eight pixels right of the previous one along the top, so no
  // draw covers another. The check reads the inner pixel (x + 1, 1).
  int x = 0;
  for (const auto& c : cases) {
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, c.colorOp);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
    // The vertex colour passed here is the diffuse argument of the stage.
    ASSERT_EQ(DrawRect(x, 0, x + 4, 4, diffuse), S_OK);
    EXPECT_TRUE(Near(Pixel(x + 1, 1), c.expected, 1)) << c.name << ": " << Hex(Pixel(x + 1, 1));
    x += 8;
  }
  // Stage 1 modulates the texture again over stage 0's result.
  m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  m_Device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  m_Device->SetTexture(1, texture);
  m_Device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  m_Device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  // Stage 1 takes the texture times stage 0's output: 0x804000 times grey 0x80 halves each channel
  // again, giving the expected 0x402000.
  m_Device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  ASSERT_EQ(DrawRect(0, 10, 4, 14, diffuse), S_OK);
  EXPECT_TRUE(Near(Pixel(1, 11), 0xFF402000, 1)) << Hex(Pixel(1, 11));
  m_Device->SetTexture(0, nullptr);
  m_Device->SetTexture(1, nullptr);
  texture->Release();
}

TEST_F(GLDeviceTest, AlphaOpModulatesTextureAndDiffuseAlpha) {
  // Half-transparent white. The colour stays white because texel and vertex colour are both white.
  IDirect3DTexture9* texture = MakeTexture(1, 1, {0x80FFFFFF});
  m_Device->SetTexture(0, texture);
  // Alpha becomes texel alpha times vertex alpha: 128/255 * 128/255 ≈ 0.252. Blending white over
  // black by that factor gives about 0x40 per channel, hence the tolerance of 2.
  m_Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  m_Device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  m_Device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  m_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Texture alpha 0.5 times vertex alpha 0.5: a quarter of white over black.
  ASSERT_EQ(DrawRect(0, 0, 4, 4, 0x80FFFFFF), S_OK);
  // Only the colour is compared; the alpha left in the target depends on the blend.
  EXPECT_TRUE(Near(Pixel(1, 1) & 0x00FFFFFF, 0x00404040, 2)) << Hex(Pixel(1, 1));
  m_Device->SetTexture(0, nullptr);
  texture->Release();
}

TEST_F(GLDeviceTest, AdditiveAndAlphaBlend) {
  // Grey 0x20 destination. ONE plus ONE adds the quad's 0x40, 0x50 and 0x60 to give 0x60, 0x70 and
  // 0x80.
  Clear(0xFF202020);
  // The vertex colour's alpha reaches the blender (the engine's interface setup).
  m_Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  m_Device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  m_Device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  m_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  ASSERT_EQ(DrawRect(0, 0, 8, 8, 0xFF405060), S_OK);
  EXPECT_TRUE(Near(Pixel(3, 3) & 0x00FFFFFF, 0x00607080, 1)) << Hex(Pixel(3, 3));
  // Source alpha added onto the destination (the engine's additive pass).
  m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  ASSERT_EQ(DrawRect(8, 0, 16, 8, 0x80FF0000), S_OK);
  EXPECT_TRUE(Near(Pixel(10, 3) & 0x00FFFFFF, 0x00A02020, 2)) << Hex(Pixel(10, 3));
  // Source alpha over inverse source alpha.
  m_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // A new destination of pure blue for the classic over blend. The blend factors stay as set just
  // above.
  Clear(0xFF0000FF);
  ASSERT_EQ(DrawRect(0, 0, 8, 8, 0x40FF0000), S_OK);
  // 0x40/255 of red over (1 - 0x40/255) of blue.
  uint32_t expected = Pack(64.0f / 255.0f, 0.0f, 1.0f - 64.0f / 255.0f) & 0x00FFFFFF;
  EXPECT_TRUE(Near(Pixel(3, 3) & 0x00FFFFFF, expected, 2)) << Hex(Pixel(3, 3)) << " vs " << Hex(expected);
}

// In every case the first quad, red, is nearer at z 0.3 and the second, green, is at 0.6. The
// cases differ in whether depth is tested and whether the first quad wrote depth.
TEST_F(GLDeviceTest, DepthTestAndDepthWrite) {
  struct Case {
    const char* name;
    DWORD zenable, zwriteFirst;
    uint32_t expected;
  } cases[] = {
      {"nearer quad kept", TRUE, TRUE, 0xFFFF0000},
      {"no depth test", FALSE, TRUE, 0xFF00FF00},
      {"first quad wrote no depth", TRUE, FALSE, 0xFF00FF00},
  };
  // Case 1: red wrote 0.3, so green's 0.6 fails and red stays. Case 2: no test, so the later green
  // wins. Case 3: red wrote nothing, depth is still the cleared 1.0, and green passes.
  for (const auto& c : cases) {
    Clear(0xFF000000);
    m_Device->SetRenderState(D3DRS_ZENABLE, c.zenable);
    m_Device->SetRenderState(D3DRS_ZWRITEENABLE, c.zwriteFirst);
    ASSERT_EQ(DrawRect(0, 0, 8, 8, 0xFFFF0000, 0.3f), S_OK);
    // Depth writing is switched back on before the second draw, so only the first quad's write
    // differs between cases.
    m_Device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    ASSERT_EQ(DrawRect(0, 0, 8, 8, 0xFF00FF00, 0.6f), S_OK);
    EXPECT_EQ(Hex(Pixel(4, 4)), Hex(c.expected)) << c.name;
  }
  // Equal depth passes (less-or-equal).
  Clear(0xFF000000);
  m_Device->SetRenderState(D3DRS_ZENABLE, TRUE);
  // Depth writing is still on from the loop. The blue quad at the same 0.4 can only replace red if
  // the comparison accepts equal depth.
  DrawRect(0, 0, 8, 8, 0xFFFF0000, 0.4f);
  DrawRect(0, 0, 8, 8, 0xFF0000FF, 0.4f);
  EXPECT_EQ(Hex(Pixel(4, 4)), "FF0000FF");
}

// A clear may be made late, or skipped under a draw that replaces every
// pixel; whatever follows it, the pixels are those of a clear made at once.
TEST_F(GLDeviceTest, ClearedPixelsShowWhereverNothingReplacesThem) {
  // Each case first clears colour to red and depth to 0.25, then runs its own draws. The two
  // sampled pixels show whether red remains where the draws left it.
  constexpr D3DCOLOR kRed = 0xFFFF0000, kBlue = 0xFF0000FF;
  // A second render target, used by the case that draws elsewhere and later as the destination of
  // a copy.
  IDirect3DTexture9* other = nullptr;
  ASSERT_EQ(m_Device->CreateTexture(kW, kH, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &other, nullptr),
            S_OK);
  IDirect3DSurface9* otherSurface = nullptr;
  other->GetSurfaceLevel(0, &otherSurface);
  // The whole target as a list of two triangles through indices: corners
  // top left, top right, bottom left, bottom right.
  auto drawList = [&](std::vector<uint16_t> indices, D3DCOLOR c) {
    // The far edges are kW - 0.5 and kH - 0.5, so the four corners span every pixel of the target.
    // Which part gets filled depends only on the six indices given.
    const float r = kW - 0.5f, b = kH - 0.5f;
    Vertex28 v[4] = {{-0.5f, -0.5f, 0.5f, 1, c, 0, 0}, {r, -0.5f, 0.5f, 1, c, 1, 0}, {-0.5f, b, 0.5f, 1, c, 0, 1},
                     {r, b, 0.5f, 1, c, 1, 1}};
    m_Device->SetFVF(HFVF_VERTEX28);
    return m_Device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices.data(), D3DFMT_INDEX16, v,
                                            sizeof(Vertex28));
  };
  // topRight is pixel (kW - 1, 0). bottomMiddle is pixel (kW / 2, kH - 2), chosen below both
  // diagonals of the target.
  struct Case {
    const char* name;
    std::function<void()> after;  // what follows a red clear of colour, and of depth to 0.25
    uint32_t topRight, bottomMiddle;
  } cases[] = {
      {"an opaque quad over everything", [&] { DrawRect(0, 0, kW, kH, kBlue); }, kBlue, kBlue},
      {"two triangles over everything", [&] { drawList({0, 1, 2, 2, 1, 3}, kBlue); }, kBlue, kBlue},
      {"a quad a pixel short", [&] { DrawRect(0, 0, kW - 1, kH, kBlue); }, kRed, kBlue},
      {"two triangles over the upper half", [&] { drawList({0, 1, 2, 0, 1, 3}, kBlue); }, kBlue, kRed},
      {"a blended quad over everything",
       [&] {
         // With SRCALPHA over INVSRCALPHA and alpha 128/255: red 0xFF * 127/255 = 0x7F, blue 0xFF
         // * 128/255 = 0x80, and alpha itself blends as 0x80 * 0.502 + 0xFF * 0.498 ≈ 0xBF, hence
         // 0xBF7F0080.
         m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
         DrawRect(0, 0, kW, kH, 0x800000FF);
       },
       0xBF7F0080, 0xBF7F0080},
      {"a quad over everything that writes no alpha",
       [&] {
         // (this clear replaces the red one)
         m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x40FF0000, 1.0f, 0);
         // Mask 0x7 enables red, green and blue but not alpha. The quad's blue replaces the colour
         // while the clear's alpha of 0x40 stays, giving 0x400000FF.
         m_Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0x7);
         DrawRect(0, 0, kW, kH, 0x000000FF);
       },
       0x400000FF, 0x400000FF},
      {"a quad behind the cleared depth",
       [&] {
         // The quad at 0.5 lies behind the cleared 0.25, so with depth tested it changes nothing
         // anywhere and red must remain.
         m_Device->SetRenderState(D3DRS_ZENABLE, TRUE);
         DrawRect(0, 0, kW, kH, kBlue, 0.5f);
       },
       kRed, kRed},
      {"a quad over everything, then one behind the cleared depth",
       [&] {
         // The blue quad is drawn without depth and covers every pixel. The green quad at 0.5 must
         // still fail against the earlier depth clear of 0.25, so blue stays.
         DrawRect(0, 0, kW, kH, kBlue);
         m_Device->SetRenderState(D3DRS_ZENABLE, TRUE);
         DrawRect(0, 0, kW, kH, 0xFF00FF00, 0.5f);
       },
       kBlue, kBlue},
      {"drawing into another target and back",
       [&] {
         // Everything is drawn into the other target. The back buffer must still show its red
         // clear.
         m_Device->SetRenderTarget(0, otherSurface);
         DrawRect(0, 0, kW, kH, kBlue);
         m_Device->SetRenderTarget(0, m_BackBuffer);
       },
       kRed, kRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The states are reset before each case because earlier cases change blending, depth, the
    // write mask and the combiners. Both stage-0 operations select their second argument, not a
    // texture product.
    m_Device->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    m_Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    m_Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    // Depth 0.25 lies in front of the z 0.5 that the depth-tested cases use, so those quads must
    // be rejected.
    ASSERT_EQ(m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kRed, 0.25f, 0), S_OK);
    c.after();
    const std::vector<uint32_t> pixels = Pixels();
    EXPECT_TRUE(Near(pixels[kW - 1], c.topRight, 1)) << Hex(pixels[kW - 1]);
    EXPECT_TRUE(Near(pixels[(kH - 2) * kW + kW / 2], c.bottomMiddle, 1)) << Hex(pixels[(kH - 2) * kW + kW / 2]);
  }
  // Blending and the write mask are restored for the copy and depth checks that follow.
  m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  m_Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);

  // A clear copied before anything is drawn over it.
  Clear(kRed);
  // A copy made straight after a clear, with nothing drawn, must carry the clear's red. Index kW +
  // 1 is pixel (1, 1).
  ASSERT_EQ(m_Device->StretchRect(m_BackBuffer, nullptr, otherSurface, nullptr, D3DTEXF_POINT), S_OK);
  EXPECT_EQ(Hex(Pixels(otherSurface)[kW + 1]), Hex(kRed));
  // A depth clear left pending while a frame draws without depth still
  // holds for a later depth test; a newer clear replaces it.
  ASSERT_EQ(m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kRed, 0.25f, 0), S_OK);
  // Depth testing is off here, as the loop left it. This full blue quad replaces every colour
  // pixel but must not discard the pending depth of 0.25.
  DrawRect(0, 0, kW, kH, kBlue);
  m_Device->SetRenderState(D3DRS_ZENABLE, TRUE);
  DrawRect(0, 0, 8, 8, 0xFF00FF00, 0.5f);
  EXPECT_EQ(Hex(Pixel(4, 4)), Hex(kBlue)) << "behind the depth of 0.25";
  // A depth-only clear to 1.0 leaves the blue colour as it is. The green quad at 0.5 now passes.
  ASSERT_EQ(m_Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), S_OK);
  DrawRect(0, 0, 8, 8, 0xFF00FF00, 0.5f);
  EXPECT_EQ(Hex(Pixel(4, 4)), "FF00FF00") << "in front of the depth of 1";
  // The surface is released before the texture it belongs to.
  otherSurface->Release();
  other->Release();
}

// A left-handed camera at the origin looking along +z; a triangle in front
// of it, wound clockwise or counter-clockwise as the camera sees it.
TEST_F(GLDeviceTest, LeftHandedPerspectiveCullsCounterClockwise) {
  D3DXMATRIX view, projection;
  D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  // A 90 degree field of view with aspect 1 means half the view is 5 units wide at z 5. For
  // example, x = -2 maps to ndc -0.4 and pixel (1 - 0.4) / 2 * 64 ≈ 19, and x = 2 maps to pixel
  // 44.
  D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2, 1.0f, 0.1f, 100.0f);
  m_Device->SetTransform(D3DTS_VIEW, &view);
  m_Device->SetTransform(D3DTS_PROJECTION, &projection);
  m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  m_Device->SetFVF(HFVF_VERTEX48);
  // A white vertex at z 5 with its normal (0, 0, -1) towards the camera; the five trailing fields
  // are left zero. Lighting is off, so it draws white.
  auto vertex = [](float x, float y) { return Vertex48{x, y, 5, 0, 0, -1, 0xFFFFFFFF, 0, 0, 0, 0, 0}; };
  // Seen from the camera (x right, y up): top, bottom right, bottom left is clockwise.
  Vertex48 clockwise[3] = {vertex(-2, 3), vertex(-0.5f, 0.5f), vertex(-3.5f, 0.5f)};
  // The mirror image on the right of the view, listed top, bottom left, bottom right, which is
  // counter-clockwise as the camera sees it.
  Vertex48 counter[3] = {vertex(2, 3), vertex(0.5f, 0.5f), vertex(3.5f, 0.5f)};
  ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(Vertex48)), S_OK);
  ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, counter, sizeof(Vertex48)), S_OK);
  // x = -2 at z = 5 with a 90 degree field of view: ndc -0.4, pixel 19; y = 1.5: ndc 0.3, row 22.
  EXPECT_EQ(Hex(Pixel(19, 20)), "FFFFFFFF") << "the clockwise triangle is drawn, left and above centre";
  EXPECT_EQ(Hex(Pixel(44, 20)), "FF000000") << "the counter-clockwise one is culled";
  // With D3DCULL_CW the opposite one survives.
  Clear(0xFF000000);
  // The draws' results are ignored here; only the surviving pixels are checked.
  m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(Vertex48));
  m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, counter, sizeof(Vertex48));
  EXPECT_EQ(Hex(Pixel(19, 20)), "FF000000");
  EXPECT_EQ(Hex(Pixel(44, 20)), "FFFFFFFF");
}

// The fixed-function lighting formula on the CPU, for one vertex.
struct CpuLight {
  D3DLIGHT9 light;
};

// A zero vector is returned unchanged rather than divided by its zero length.
D3DXVECTOR3 Normalised(D3DXVECTOR3 v) {
  float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 0 ? v / l : v;
}

// Sums emissive, material ambient times (global ambient plus each light's attenuated ambient), and
// material diffuse times each light's attenuated N·L diffuse. There is no specular term. Alpha is
// the material's diffuse alpha.
uint32_t LitColor(const D3DXVECTOR3& p, const D3DXVECTOR3& n, const D3DMATERIAL9& m, D3DCOLOR globalAmbient,
                  const std::vector<D3DLIGHT9>& lights) {
  // The global ambient is read from the bytes of a D3DCOLOR, so 0x40 becomes 64/255 ≈ 0.251.
  float ga[3] = {Channel(globalAmbient, 16) / 255.0f, Channel(globalAmbient, 8) / 255.0f,
                 Channel(globalAmbient, 0) / 255.0f};
  float amb[3] = {0, 0, 0}, dif[3] = {0, 0, 0};
  for (const auto& l : lights) {
    D3DXVECTOR3 L;
    float att = 1.0f;
    // The direction towards a directional light is the reverse of the direction it shines.
    if (l.Type == D3DLIGHT_DIRECTIONAL) {
      L = Normalised(D3DXVECTOR3(-l.Direction.x, -l.Direction.y, -l.Direction.z));
    } else {
      D3DXVECTOR3 d = D3DXVECTOR3(l.Position.x, l.Position.y, l.Position.z) - p;
      float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      // A point light beyond Range is skipped entirely, so it adds no ambient either.
      if (dist > l.Range) continue;
      L = d / dist;
      // Attenuation is 1 / (a0 + a1 * d + a2 * d²) and applies to the light's ambient as well as
      // its diffuse part.
      att = 1.0f / (l.Attenuation0 + l.Attenuation1 * dist + l.Attenuation2 * dist * dist);
    }
    // Light arriving from behind the surface gives a negative dot product, clamped to 0 so it adds
    // no diffuse.
    float ndl = std::max(0.0f, n.x * L.x + n.y * L.y + n.z * L.z);
    const float la[3] = {l.Ambient.r, l.Ambient.g, l.Ambient.b}, ld[3] = {l.Diffuse.r, l.Diffuse.g, l.Diffuse.b};
    for (int i = 0; i < 3; ++i) {
      amb[i] += att * la[i];
      dif[i] += att * ndl * ld[i];
    }
  }
  const float ma[3] = {m.Ambient.r, m.Ambient.g, m.Ambient.b}, md[3] = {m.Diffuse.r, m.Diffuse.g, m.Diffuse.b},
              me[3] = {m.Emissive.r, m.Emissive.g, m.Emissive.b};
  float c[3];
  // For the 45-ish degree sun, L is the normalised (-1, 1, -1), so N·L ≈ 0.577. Red comes to 0.3 *
  // (0.251 + 0.18) + 1 * 0.9 * 0.577 ≈ 0.649, plus the emissive term.
  for (int i = 0; i < 3; ++i) c[i] = me[i] + ma[i] * (ga[i] + amb[i]) + md[i] * dif[i];
  // Pack clamps each sum to 1 before scaling to a byte.
  return Pack(c[0], c[1], c[2], m.Diffuse.a);
}

// Lit tests over a flat grid facing the camera. Expectations come from LitColor with the same
// material, global ambient and lights given to the device.
class GLLightingTest : public GLDeviceTest {
 protected:
  void SetUp() override {
    GLDeviceTest::SetUp();
    // A skip or fatal assertion in the base SetUp returns only from that function, so this must
    // stop before touching the device, which may be null.
    if (IsSkipped() || HasFatalFailure()) return;
    // An orthographic view of the square x, y in [-1, 1] at z = 5: pixel 32 is x = 0.
    D3DXMATRIX identity, projection;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixOrthoLH(&projection, 2.0f, 2.0f, 0.1f, 100.0f);
    m_Device->SetTransform(D3DTS_VIEW, &identity);
    m_Device->SetTransform(D3DTS_WORLD, &identity);
    m_Device->SetTransform(D3DTS_PROJECTION, &projection);
    m_Device->SetRenderState(D3DRS_LIGHTING, TRUE);
    // Normals are renormalised so LitColor's unit-length normal matches what the device uses.
    m_Device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    m_Device->SetRenderState(D3DRS_AMBIENT, m_Ambient);
    // Both material sources read the material, so DrawGrid's black vertex colour does not enter
    // the lighting.
    m_Device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    m_Device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    m_Material.Diffuse = {1, 1, 1, 1};
    m_Material.Ambient = {0.3f, 0.3f, 0.3f, 1};
    m_Material.Power = 20;
    m_Device->SetMaterial(&m_Material);
    // Stage 0 outputs the lit vertex colour alone.
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  }

  // A 2x2-cell grid over [-0.5, 0.5]; its middle vertex (0, 0, 5) is pixel (32, 32).
  void DrawGrid() {
    // Nine vertices at x -0.5, 0, 0.5 and y 0.5, 0, -0.5, all at z 5, with normals towards the
    // camera.
    std::vector<Vertex48> v;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        v.push_back(Vertex48{-0.5f + c * 0.5f, 0.5f - r * 0.5f, 5, 0, 0, -1, 0xFF000000, 0, 0, 0, 0, 0});
    std::vector<uint16_t> idx;
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) {
        // a is the top-left vertex of cell (r, c) in a row three wide: a + 1 is right of it, a + 3
        // below and a + 4 below right. For example, cell (1, 1) has a = 4, giving triangles 4, 5,
        // 7 and 7, 5, 8.
        uint16_t a = static_cast<uint16_t>(r * 3 + c);
        uint16_t more[6] = {a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 3),
                            static_cast<uint16_t>(a + 3), static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 4)};
        idx.insert(idx.end(), more, more + 6);
      }
    m_Device->SetFVF(HFVF_VERTEX48);
    // Nine vertices and eight triangles, two per cell. Culling is off from the base SetUp, so
    // winding does not matter.
    ASSERT_EQ(m_Device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 9, 8, idx.data(), D3DFMT_INDEX16, v.data(),
                                               sizeof(Vertex48)),
              S_OK);
  }

  // Set when the fixture is built, before SetUp passes it to D3DRS_AMBIENT, and passed again to
  // LitColor so both use the same value.
  D3DCOLOR m_Ambient = 0xFF404040;
  D3DMATERIAL9 m_Material;
};

TEST_F(GLLightingTest, DirectionalLightMatchesFormula) {
  D3DLIGHT9 sun;
  sun.Type = D3DLIGHT_DIRECTIONAL;
  sun.Diffuse = {0.9f, 0.6f, 0.3f, 1};
  sun.Specular = sun.Diffuse;
  sun.Ambient = {0.18f, 0.12f, 0.06f, 1};
  sun.Direction = {1, -1, 1};  // 45-ish degrees onto the surface
  m_Device->SetLight(0, &sun);
  m_Device->LightEnable(0, TRUE);
  DrawGrid();
  uint32_t expected = LitColor(D3DXVECTOR3(0, 0, 5), D3DXVECTOR3(0, 0, -1), m_Material, m_Ambient, {sun});
  EXPECT_TRUE(Near(Pixel(32, 32), expected, 2)) << Hex(Pixel(32, 32)) << " vs " << Hex(expected);
  // One normal over the whole plane gives the same N·L everywhere. Pixel (20, 20) lies inside the
  // grid, which spans pixels 16 to 48.
  EXPECT_TRUE(Near(Pixel(20, 20), expected, 2)) << "a directional light is uniform over a plane";
  // Light from behind the surface: only the ambient terms remain.
  sun.Direction = {0, 0, -1};
  m_Device->SetLight(0, &sun);
  DrawGrid();
  expected = LitColor(D3DXVECTOR3(0, 0, 5), D3DXVECTOR3(0, 0, -1), m_Material, m_Ambient, {sun});
  EXPECT_TRUE(Near(Pixel(32, 32), expected, 2)) << Hex(Pixel(32, 32)) << " vs " << Hex(expected);
}

TEST_F(GLLightingTest, PointLightRangeAndAttenuationMatchFormula) {
  D3DLIGHT9 point;
  point.Type = D3DLIGHT_POINT;
  point.Diffuse = {1.0f, 0.8f, 0.5f, 1};
  point.Ambient = {0.5f, 0.4f, 0.25f, 1};
  // The distance to the grid centre (0, 0, 5) is √(0.36 + 0.09 + 2.25) ≈ 1.64. That is inside
  // Range 4 here but outside Range 1 below.
  point.Position = {0.6f, 0.3f, 3.5f};
  point.Range = 4.0f;
  point.Attenuation1 = 0.5f;
  // Index 3, with lower indices unused, checks that lights need not start at 0 or be contiguous.
  m_Device->SetLight(3, &point);
  m_Device->LightEnable(3, TRUE);
  DrawGrid();
  uint32_t expected = LitColor(D3DXVECTOR3(0, 0, 5), D3DXVECTOR3(0, 0, -1), m_Material, m_Ambient, {point});
  EXPECT_TRUE(Near(Pixel(32, 32), expected, 2)) << Hex(Pixel(32, 32)) << " vs " << Hex(expected);
  // Out of range: the light adds nothing, not even its ambient part.
  point.Range = 1.0f;
  m_Device->SetLight(3, &point);
  DrawGrid();
  // With no lights, each channel is just emissive plus 0.3 * 0.251.
  expected = LitColor(D3DXVECTOR3(0, 0, 5), D3DXVECTOR3(0, 0, -1), m_Material, m_Ambient, {});
  EXPECT_TRUE(Near(Pixel(32, 32), expected, 2)) << Hex(Pixel(32, 32)) << " vs " << Hex(expected);
  // Disabled: likewise.
  point.Range = 4.0f;
  m_Device->SetLight(3, &point);
  // Back within range but disabled, the light must again add nothing, so the previous expected
  // colour is reused.
  m_Device->LightEnable(3, FALSE);
  DrawGrid();
  EXPECT_TRUE(Near(Pixel(32, 32), expected, 2)) << Hex(Pixel(32, 32));
  // Alongside a directional light of a lower index: both add up.
  D3DLIGHT9 sun;
  sun.Type = D3DLIGHT_DIRECTIONAL;
  sun.Diffuse = {0.2f, 0.3f, 0.1f, 1};
  sun.Ambient = {0.1f, 0.0f, 0.1f, 1};
  // Shining along (0, 1, 1) gives L = (0, -1, -1) / √2 and N·L ≈ 0.707. Its diffuse adds 0.707 *
  // (0.2, 0.3, 0.1) on top of the point light's share.
  sun.Direction = {0, 1, 1};
  m_Device->SetLight(1, &sun);
  m_Device->LightEnable(1, TRUE);
  m_Device->LightEnable(3, TRUE);
  DrawGrid();
  expected = LitColor(D3DXVECTOR3(0, 0, 5), D3DXVECTOR3(0, 0, -1), m_Material, m_Ambient, {sun, point});
  EXPECT_TRUE(Near(Pixel(32, 32), expected, 2)) << Hex(Pixel(32, 32)) << " vs " << Hex(expected);
}

TEST_F(GLDeviceTest, RenderTargetCopyAndDownscale) {
  // Four quadrants of the back buffer in four colours.
  DrawRect(0, 0, 32, 32, 0xFFFF0000);
  DrawRect(32, 0, 64, 32, 0xFF00FF00);
  DrawRect(0, 32, 32, 64, 0xFF0000FF);
  DrawRect(32, 32, 64, 64, 0xFFFFFFFF);
  IDirect3DTexture9 *copy = nullptr, *half = nullptr;
  // An X8R8G8B8 copy at full size, and an A8R8G8B8 target at half size for the filtered downscale.
  ASSERT_EQ(m_Device->CreateTexture(kW, kH, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &copy, nullptr),
            S_OK);
  ASSERT_EQ(m_Device->CreateTexture(kW / 2, kH / 2, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &half,
                                    nullptr),
            S_OK);
  IDirect3DSurface9 *copySurface = nullptr, *halfSurface = nullptr;
  copy->GetSurfaceLevel(0, &copySurface);
  half->GetSurfaceLevel(0, &halfSurface);
  // A point-filtered copy at the same size must read back exactly as the back buffer does.
  ASSERT_EQ(m_Device->StretchRect(m_BackBuffer, nullptr, copySurface, nullptr, D3DTEXF_POINT), S_OK);
  // Two source pixels per destination pixel. Samples at 5 and 26 are far from the boundary at 16,
  // so linear filtering mixes only one colour there.
  ASSERT_EQ(m_Device->StretchRect(m_BackBuffer, nullptr, halfSurface, nullptr, D3DTEXF_LINEAR), S_OK);
  EXPECT_EQ(Pixels(copySurface), Pixels());
  std::vector<uint32_t> small = Pixels(halfSurface);
  ASSERT_EQ(small.size(), (kW / 2) * (kH / 2));
  // The half-size target is 32 wide, so index row * 32 + column.
  EXPECT_TRUE(Near(small[5 * 32 + 5], 0xFFFF0000, 1)) << Hex(small[5 * 32 + 5]);
  EXPECT_TRUE(Near(small[5 * 32 + 26], 0xFF00FF00, 1));
  EXPECT_TRUE(Near(small[26 * 32 + 5], 0xFF0000FF, 1));
  EXPECT_TRUE(Near(small[26 * 32 + 26], 0xFFFFFFFF, 1));

  // The half-size target read back as a texture keeps its top-left corner.
  Clear(0xFF000000);
  // Selecting the texture alone, the 32 x 32 texture stretches over all 64 x 64 pixels. Red at the
  // top left shows the rendered texture is not flipped vertically.
  m_Device->SetTexture(0, half);
  m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  DrawRect(0, 0, 64, 64, 0xFFFFFFFF);
  EXPECT_TRUE(Near(Pixel(8, 8), 0xFFFF0000, 2)) << Hex(Pixel(8, 8));
  EXPECT_TRUE(Near(Pixel(56, 56), 0xFFFFFFFF, 2)) << Hex(Pixel(56, 56));

  // Drawing into a render-target texture, then back into the back buffer.
  ASSERT_EQ(m_Device->SetRenderTarget(0, halfSurface), S_OK);
  m_Device->SetTexture(0, nullptr);
  m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  Clear(0xFF00FFFF);
  DrawRect(0, 0, 4, 4, 0xFFFF00FF);
  std::vector<uint32_t> drawn = Pixels(halfSurface);
  EXPECT_EQ(Hex(drawn[1 * 32 + 1]), "FFFF00FF");
  EXPECT_EQ(Hex(drawn[10 * 32 + 10]), "FF00FFFF");
  // The back buffer is bound again before TearDown releases it.
  ASSERT_EQ(m_Device->SetRenderTarget(0, m_BackBuffer), S_OK);
  m_Device->SetTexture(0, nullptr);
  copySurface->Release();
  halfSurface->Release();
  copy->Release();
  half->Release();
}

TEST_F(GLDeviceTest, BadDrawsAreRefused) {
  Vertex28 v[3] = {};
  // Index 7 points past the three vertices supplied.
  uint16_t bad[3] = {0, 1, 7};
  m_Device->SetFVF(HFVF_VERTEX28);
  EXPECT_EQ(m_Device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, bad, D3DFMT_INDEX16, v, 28),
            D3DERR_INVALIDCALL);
  // A 48-byte stride does not match the 28-byte layout that is set.
  EXPECT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 48), D3DERR_INVALIDCALL) << "stride vs layout";
  m_Device->SetFVF(0x42);
  EXPECT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 28), D3DERR_INVALIDCALL) << "unknown layout";

  // Indices past the bound vertex buffer.
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  // Four vertices, so valid indices are 0 to 3. The last index written below, 4, is out of range.
  ASSERT_EQ(m_Device->CreateVertexBuffer(4 * 28, D3DUSAGE_WRITEONLY, HFVF_VERTEX28, D3DPOOL_MANAGED, &vb, nullptr),
            S_OK);
  ASSERT_EQ(m_Device->CreateIndexBuffer(6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
            S_OK);
  void* data = nullptr;
  ASSERT_EQ(ib->Lock(0, 0, &data, 0), S_OK);
  uint16_t indices[6] = {0, 1, 2, 2, 1, 4};
  std::memcpy(data, indices, sizeof indices);
  ib->Unlock();
  // Offset 100 plus 20 bytes reaches 120, past the buffer's 4 * 28 = 112 bytes.
  EXPECT_EQ(vb->Lock(100, 20, &data, 0), D3DERR_INVALIDCALL) << "range past the end";
  m_Device->SetFVF(HFVF_VERTEX28);
  m_Device->SetStreamSource(0, vb, 0, 28);
  m_Device->SetIndices(ib);
  // One triangle reads indices 0, 1, 2, all within the four vertices.
  EXPECT_EQ(m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 1), S_OK);
  // Two triangles reach index 4, past the vertex range. Starting at index 3, two triangles would
  // read indices 3 to 8 of only six.
  EXPECT_EQ(m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2), D3DERR_INVALIDCALL);
  // Both buffers are unbound before their release.
  m_Device->SetStreamSource(0, nullptr, 0, 0);
  m_Device->SetIndices(nullptr);
  vb->Release();
  ib->Release();
}

// The effect draws texel times vertex colour times gain, added ONE plus ONE onto the destination.
// Its texture and pixel shader come from the pass, and End must undo them.
TEST_F(GLDeviceTest, EffectPassesSetStatesRunGlslAndRestoreOnEnd) {
  const char* source =
      "texture tex0\n"
      "float gain = 0.5\n"
      "technique main\n"
      "  pass p0\n"
      "    D3DRS_ALPHABLENDENABLE = TRUE\n"
      "    D3DRS_SRCBLEND = D3DBLEND_ONE\n"
      "    D3DRS_DESTBLEND = D3DBLEND_ONE\n"
      "    texture[0] = tex0\n"
      "    pixelshader = ps\n"
      "  end\n"
      "end\n"
      "glsl ps\n"
      "void main() { h_FragColor = texture(tex0, hv_TexCoord0) * hv_Diffuse * gain; }\n"
      "endglsl\n";
  ID3DXEffect* effect = nullptr;
  std::string messages;
  ASSERT_EQ(D3DXCreateEffect(m_Device, source, static_cast<UINT>(std::strlen(source)), nullptr, nullptr, 0, nullptr,
                             &effect, &messages),
            S_OK)
      << messages;
  IDirect3DTexture9* texture = MakeTexture(1, 1, {0xFF80FF40});
  ASSERT_EQ(effect->SetTexture("tex0", texture), S_OK);
  // The gain is set once through a handle and later by name; both paths are exercised.
  ASSERT_EQ(effect->SetFloat(effect->GetParameterByName(nullptr, "gain"), 0.5f), S_OK);
  Clear(0xFF101010);
  UINT passes = 0;
  ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
  // The technique has exactly one pass.
  ASSERT_EQ(passes, 1u);
  ASSERT_EQ(effect->BeginPass(0), S_OK);
  ASSERT_EQ(DrawRect(0, 0, 4, 4, 0xFFFFFFFF), S_OK);
  // A parameter changed inside the pass takes effect after CommitChanges.
  effect->SetFloat("gain", 1.0f);
  effect->CommitChanges();
  ASSERT_EQ(DrawRect(8, 0, 12, 4, 0xFFFFFFFF), S_OK);
  effect->EndPass();
  effect->End();
  // Texel 0x80, 0xFF, 0x40 halved is 0x40, 0x80, 0x20. Adding the cleared 0x10 gives 0x50, 0x90,
  // 0x30. At gain 1 the sums are 0x90, 0x10F clamped to 0xFF, and 0x50.
  EXPECT_TRUE(Near(Pixel(1, 1), 0xFF509030, 2)) << Hex(Pixel(1, 1));  // half the texel added to 0x10
  EXPECT_TRUE(Near(Pixel(9, 1), 0xFF90FF50, 2)) << Hex(Pixel(9, 1));
  // End restored the blend state and the empty stage; the built-in stages draw again.
  DWORD blend = 1;
  m_Device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  EXPECT_EQ(blend, 0u);
  IDirect3DBaseTexture9* bound = texture;
  m_Device->GetTexture(0, &bound);
  EXPECT_EQ(bound, nullptr);
  // A plain vertex colour drawn exactly shows that neither the shader nor additive blending
  // outlived End.
  ASSERT_EQ(DrawRect(20, 0, 24, 4, 0xFF336699), S_OK);
  EXPECT_EQ(Hex(Pixel(21, 1)), "FF336699");
  effect->Release();
  texture->Release();
}

TEST_F(GLDeviceTest, EffectWhoseGlslDoesNotCompileFails) {
  const char* source =
      "technique main\n  pass p0\n    pixelshader = ps\n  end\nend\n"
      "glsl ps\nvoid main() { h_FragColor = undefined_thing; }\nendglsl\n";
  ID3DXEffect* effect = nullptr;
  std::string messages;
  EXPECT_TRUE(FAILED(D3DXCreateEffect(m_Device, source, static_cast<UINT>(std::strlen(source)), nullptr, nullptr, 0,
                                      nullptr, &effect, &messages)));
  // A failed creation leaves the out pointer null. The messages name the failing pass.
  EXPECT_EQ(effect, nullptr);
  EXPECT_NE(messages.find("pass p0"), std::string::npos) << messages;
  // The device still draws afterwards.
  ASSERT_EQ(DrawRect(0, 0, 4, 4, 0xFF336699), S_OK);
  EXPECT_EQ(Hex(Pixel(1, 1)), "FF336699");
}

TEST_F(GLDeviceTest, TexturesFromImageBytesHaveMipChainsAndLod) {
  // A 4x2 TGA (uncompressed, 32 bits, top-left origin) decoded by content.
  std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 2, 0, 32, 0x28};
  for (int i = 0; i < 8; ++i) {
    uint8_t bgra[4] = {0x00, 0x00, 0xFF, 0xFF};  // red
    tga.insert(tga.end(), bgra, bgra + 4);
  }
  IDirect3DTexture9* texture = nullptr;
  // D3DX_DEFAULT for size and level count keeps the image's 4 x 2 size and builds the full mip
  // chain.
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_Device, tga.data(), static_cast<UINT>(tga.size()), D3DX_DEFAULT,
                                                D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
            S_OK);
  EXPECT_EQ(texture->GetLevelCount(), 3u);  // 4x2, 2x1, 1x1
  D3DSURFACE_DESC desc;
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  // SetLOD returns the previous LOD, 0. Every level is red, so the draw checks only that a texture
  // with a raised LOD still samples correctly.
  EXPECT_EQ(texture->SetLOD(1), 0u);
  EXPECT_EQ(texture->GetLOD(), 1u);
  m_Device->SetTexture(0, texture);
  ASSERT_EQ(DrawRect(0, 0, 4, 4, 0xFFFFFFFF), S_OK);
  EXPECT_EQ(Hex(Pixel(1, 1)), "FFFF0000");
  m_Device->SetTexture(0, nullptr);
  texture->Release();
  // Bytes that are no image: a failure result, no texture.
  const char junk[] = "not an image at all";
  texture = nullptr;
  // Bytes that match no image format give D3DXERR_INVALIDDATA and leave the out pointer null.
  EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_Device, junk, sizeof junk, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                                0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                nullptr, nullptr, &texture),
            D3DXERR_INVALIDDATA);
  EXPECT_EQ(texture, nullptr);
}

TEST_F(GLDeviceTest, MultisampledBackBufferIsResolvedForCopiesAndReadBack) {
  DWORD levels = 0;
  // Skipped when the context offers no such multisampling. levels gives the number of quality
  // levels, and the highest, levels - 1, is requested.
  if (FAILED(m_D3D->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONMASKABLE,
                                               &levels)))
    GTEST_SKIP() << "no multisampling on this context";
  EXPECT_GE(levels, 1u);
  // The back buffer reference is dropped before Reset and fetched again after it.
  m_BackBuffer->Release();
  m_BackBuffer = nullptr;
  D3DPRESENT_PARAMETERS pp;
  pp.BackBufferWidth = kW;
  pp.BackBufferHeight = kH;
  pp.Windowed = 1;
  pp.EnableAutoDepthStencil = 1;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  pp.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
  pp.MultiSampleQuality = levels - 1;
  ASSERT_EQ(m_Device->Reset(&pp), S_OK);
  ASSERT_EQ(m_Device->GetRenderTarget(0, &m_BackBuffer), S_OK);
  D3DSURFACE_DESC desc;
  m_BackBuffer->GetDesc(&desc);
  EXPECT_EQ(desc.MultiSampleType, D3DMULTISAMPLE_NONMASKABLE);
  // Lighting and culling are set again after Reset, as SetUp set them.
  m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
  m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  Clear(0xFF000000);
  ASSERT_EQ(DrawRect(8, 8, 24, 24, 0xFF336699), S_OK);
  // Reading back a multisampled target must resolve it. The inside of a solid rectangle resolves
  // to exactly its colour.
  EXPECT_EQ(Hex(Pixel(16, 16)), "FF336699");
  EXPECT_EQ(Hex(Pixel(30, 30)), "FF000000");
  IDirect3DTexture9* copy = nullptr;
  ASSERT_EQ(m_Device->CreateTexture(kW, kH, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &copy, nullptr),
            S_OK);
  IDirect3DSurface9* surface = nullptr;
  copy->GetSurfaceLevel(0, &surface);
  // A copy from the multisampled back buffer into a single-sample surface must match the resolved
  // back buffer.
  ASSERT_EQ(m_Device->StretchRect(m_BackBuffer, nullptr, surface, nullptr, D3DTEXF_POINT), S_OK);
  EXPECT_EQ(Pixels(surface), Pixels());
  // Drawing into a single-sample target while the depth buffer is multisampled.
  ASSERT_EQ(m_Device->SetRenderTarget(0, surface), S_OK);
  ASSERT_EQ(DrawRect(0, 0, 4, 4, 0xFFFFFFFF), S_OK);
  EXPECT_EQ(Hex(Pixels(surface)[kW + 1]), "FFFFFFFF");
  m_Device->SetRenderTarget(0, m_BackBuffer);
  surface->Release();
  copy->Release();
  EXPECT_EQ(m_Device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
}

TEST(GLDevicePacing, PresentKeepsFramesAtLeastOneSixtiethApart) {
  // Uses its own window and device instead of the fixture, so the options can leave pacing on.
  static const bool video = SDL_Init(SDL_INIT_VIDEO) == 0;
  if (!video) GTEST_SKIP() << "no display";
  SDL_Window* window = SDL_CreateWindow("pacing", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr);
  HGLOptions options;
  options.window = window;  // pacing on, as in the game
  IDirect3D9* d3d = HCreateGLDirect3D(options);
  D3DPRESENT_PARAMETERS pp;
  pp.BackBufferWidth = 32;
  pp.BackBufferHeight = 32;
  pp.Windowed = 1;
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &device), S_OK);
  // The first Present is outside the timing, so the measured run starts at a frame boundary.
  device->Present(nullptr, nullptr, nullptr, nullptr);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 6; ++i) device->Present(nullptr, nullptr, nullptr, nullptr);
  auto elapsed = std::chrono::steady_clock::now() - start;
  // Six frames after the first: at least six periods of 1/60 s (the display
  // here has no vertical sync of its own).
  EXPECT_GE(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count(), 6 * 16667 - 2000);
  device->Release();
  d3d->Release();
  SDL_DestroyWindow(window);
}

// Every effect of the default data set compiles on the OpenGL device.
TEST_F(GLDeviceTest, EveryEffectOfTheDataSetCompiles) {
  namespace fs = std::filesystem;
  fs::path folder = fs::path(HALVO_SOURCE_DIR) / "data" / "Halvo" / "effects";
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // Only .fx files count; anything else in the folder is ignored.
    if (entry.path().extension() != ".fx") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string bytes = text.str();
    ID3DXEffect* effect = nullptr;
    std::string messages;
    EXPECT_EQ(D3DXCreateEffect(m_Device, bytes.data(), static_cast<UINT>(bytes.size()), nullptr, nullptr, 0, nullptr,
                               &effect, &messages),
              S_OK)
        << entry.path().filename() << ": " << messages;
    // Released only if created, because a failed compile leaves it null.
    if (effect) effect->Release();
    ++count;
  }
  EXPECT_GE(count, 2) << "simple.fx and interface.fx at least";
}

TEST_F(GLDeviceTest, SamplerAddressingAndSecondTextureCoordinates) {
  // 2x1 texture, red then green, drawn over 8 pixels with u from 0 to 2.
  IDirect3DTexture9* texture = MakeTexture(2, 1, {0xFFFF0000, 0xFF00FF00});
  m_Device->SetTexture(0, texture);
  // Selecting the texture alone makes each pixel show exactly one texel.
  m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  auto draw = [&](int y) {
    // A one-pixel-high quad eight pixels wide with u running 0 to 2. Pixel i samples u = (i + 0.5)
    // / 4, so pixels 0 and 1 read texel 0, pixels 2 and 3 read texel 1, and pixel 4 at u 1.125
    // wraps to texel 0.
    float l = -0.5f, r = 7.5f, t = y - 0.5f, b = y + 0.5f;
    Vertex28 v[4] = {{l, t, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {r, t, 0.5f, 1, 0xFFFFFFFF, 2, 0},
                     {l, b, 0.5f, 1, 0xFFFFFFFF, 0, 1}, {r, b, 0.5f, 1, 0xFFFFFFFF, 2, 1}};
    m_Device->SetFVF(HFVF_VERTEX28);
    ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex28)), S_OK);
  };
  draw(0);  // wrap (the default the engine sets): red, green, red, green in quarters
  m_Device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  // Clamped, any u above 1 reads the last texel, so pixels 4 to 7 stay green.
  draw(1);  // clamp: red, green, then green to the end
  std::vector<uint32_t> px = Pixels();
  const uint32_t R = 0xFFFF0000, G = 0xFF00FF00;
  EXPECT_EQ(std::vector<uint32_t>(px.begin(), px.begin() + 8), (std::vector<uint32_t>{R, R, G, G, R, R, G, G}));
  EXPECT_EQ(std::vector<uint32_t>(px.begin() + kW, px.begin() + kW + 8),
            (std::vector<uint32_t>{R, R, G, G, G, G, G, G}));

  // A lit-vertex quad reading its second uv set (stage 0 uv index 1).
  m_Device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  // Stage 0 now reads the vertex's second uv set instead of the first.
  m_Device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
  D3DXMATRIX identity, projection;
  D3DXMatrixIdentity(&identity);
  // A 2 x 2 orthographic view, so the quad at x and y ±1 fills the target. The quad's z of 1 lies
  // between the near 0.1 and far 10.
  D3DXMatrixOrthoLH(&projection, 2.0f, 2.0f, 0.1f, 10.0f);
  m_Device->SetTransform(D3DTS_WORLD, &identity);
  m_Device->SetTransform(D3DTS_VIEW, &identity);
  m_Device->SetTransform(D3DTS_PROJECTION, &projection);
  // First uv set points at red, second at green.
  Vertex48 quad[4] = {{-1, 1, 1, 0, 0, -1, 0xFFFFFFFF, 0, 0.25f, 0.5f, 0.75f, 0.5f},
                      {1, 1, 1, 0, 0, -1, 0xFFFFFFFF, 0, 0.25f, 0.5f, 0.75f, 0.5f},
                      {-1, -1, 1, 0, 0, -1, 0xFFFFFFFF, 0, 0.25f, 0.5f, 0.75f, 0.5f},
                      {1, -1, 1, 0, 0, -1, 0xFFFFFFFF, 0, 0.25f, 0.5f, 0.75f, 0.5f}};
  // Green at the centre proves the second set's u of 0.75 was used; the first set's 0.25 would
  // give red.
  m_Device->SetFVF(HFVF_VERTEX48);
  ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex48)), S_OK);
  EXPECT_EQ(Hex(Pixel(32, 32)), "FF00FF00");
  m_Device->SetTexture(0, nullptr);
  texture->Release();
}

TEST_F(GLDeviceTest, PresentShowsTheBackBufferUprightInTheWindow) {
  ASSERT_EQ(DrawRect(0, 0, 8, 8, 0xFFFF0000), S_OK);      // top left
  ASSERT_EQ(DrawRect(56, 56, 64, 64, 0xFF0000FF), S_OK);  // bottom right
  // Present copies the back buffer to the window, whose own back buffer is read below.
  ASSERT_EQ(m_Device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
  // The window's rows count from the bottom. Mesa's software driver keeps the
  // swapped image in the window's back buffer, where it can be read.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // Reads the window's default framebuffer, not the device's back-buffer target.
  glReadBuffer(GL_BACK);
  uint32_t topLeft = 0, bottomRight = 0, middle = 0;
  // GL rows count up from the bottom, so the image's row 2 from the top is GL row kH - 3, and its
  // bottom-right row is GL row 2.
  glReadPixels(2, kH - 3, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &topLeft);
  glReadPixels(kW - 3, 2, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &bottomRight);
  glReadPixels(32, 32, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &middle);
  // Alpha is forced to FF so only the colour is compared.
  EXPECT_EQ(Hex(topLeft | 0xFF000000u), "FFFF0000");
  EXPECT_EQ(Hex(bottomRight | 0xFF000000u), "FF0000FF");
  EXPECT_EQ(Hex(middle | 0xFF000000u), "FF000000");
}

// A window of another size than the back buffer (a full-screen window at the
// desktop's size) shows the whole picture, scaled to fit and centred with its
// aspect kept, and black bars beside it.
TEST_F(GLDeviceTest, PresentFitsTheBackBufferIntoALargerWindowWithBars) {
  // Where the picture should land, with left and top measured from the window's top left in window
  // pixels.
  struct Case {
    int windowW, windowH;
    int left, top, size;  // where the picture lands in the window
  };
  // 128 x 64 scales 1x to a 64-wide picture with 32-pixel bars at the sides. 64 x 128 puts
  // 32-pixel bars above and below. 192 x 128 scales 2x to 128 pixels, with left (192 - 128) / 2 =
  // 32.
  for (const Case& c : {Case{2 * kW, kH, kW / 2, 0, kH}, Case{kW, 2 * kH, 0, kH / 2, kW},
                        Case{3 * kW, 2 * kH, kW / 2, 0, 2 * kH}}) {
    SCOPED_TRACE(std::to_string(c.windowW) + "x" + std::to_string(c.windowH));
    // The size changes through SDL, not through a device Reset.
    SDL_SetWindowSize(m_Window, c.windowW, c.windowH);
    Clear(0xFFFFFFFF);
    ASSERT_EQ(DrawRect(0, 0, 8, 8, 0xFFFF0000), S_OK);       // top left
    ASSERT_EQ(DrawRect(56, 56, 64, 64, 0xFF0000FF), S_OK);   // bottom right
    // The driver takes the window's new size at the first swap; the second
    // frame is drawn at that size.
    ASSERT_EQ(m_Device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    ASSERT_EQ(m_Device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // A pixel of the window, counted from its top left.
    auto at = [&](int x, int y) {
      uint32_t p = 0;
      // Turns a row counted from the top into GL's row counted from the bottom.
      glReadPixels(x, c.windowH - 1 - y, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &p);
      return Hex(p | 0xFF000000u);
    };
    // The picture's scale in whole window pixels per back-buffer pixel: 1 or 2 in these cases.
    const int scale = c.size / static_cast<int>(kW);
    // The corner samples are moved in by one scaled pixel, so they land inside the 8 x 8 squares
    // however the edge is filtered.
    EXPECT_EQ(at(c.left + scale, c.top + scale), "FFFF0000") << "the picture's top left corner";
    EXPECT_EQ(at(c.left + c.size - 1 - scale, c.top + c.size - 1 - scale), "FF0000FF") << "its bottom right corner";
    EXPECT_EQ(at(c.left + c.size / 2, c.top + c.size / 2), "FFFFFFFF") << "its middle";
    // The bars: before and after the picture, across or down the window.
    if (c.left > 0) {
      EXPECT_EQ(at(c.left - 1, c.windowH / 2), "FF000000") << "left bar";
      EXPECT_EQ(at(0, 0), "FF000000") << "left bar";
      EXPECT_EQ(at(c.left + c.size, c.windowH / 2), "FF000000") << "right bar";
      EXPECT_EQ(at(c.windowW - 1, c.windowH - 1), "FF000000") << "right bar";
    } else {
      EXPECT_EQ(at(c.windowW / 2, c.top - 1), "FF000000") << "top bar";
      EXPECT_EQ(at(0, 0), "FF000000") << "top bar";
      EXPECT_EQ(at(c.windowW / 2, c.top + c.size), "FF000000") << "bottom bar";
      EXPECT_EQ(at(c.windowW - 1, c.windowH - 1), "FF000000") << "bottom bar";
    }
  }
}

TEST_F(GLDeviceTest, FailedResetWaitsForTheNextOne) {
  // The back buffer is released before Reset so the device holds the only reference to it.
  m_BackBuffer->Release();
  m_BackBuffer = nullptr;
  D3DPRESENT_PARAMETERS pp;
  pp.BackBufferWidth = 1u << 20;  // more than any texture the context offers
  pp.BackBufferHeight = 16;
  pp.Windowed = 1;
  pp.EnableAutoDepthStencil = 1;
  // A width beyond the context's texture limit makes Reset fail.
  EXPECT_TRUE(FAILED(m_Device->Reset(&pp)));
  EXPECT_EQ(m_Device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // Until a successful Reset, draws and Present are refused.
  EXPECT_EQ(DrawRect(0, 0, 4, 4, 0xFFFFFFFF), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_Device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  pp.BackBufferWidth = kW;
  pp.BackBufferHeight = kH;
  // The same parameters with a usable size must recover the device.
  ASSERT_EQ(m_Device->Reset(&pp), S_OK);
  EXPECT_EQ(m_Device->TestCooperativeLevel(), S_OK);
  // The new back buffer is stored in the member so TearDown releases it.
  ASSERT_EQ(m_Device->GetRenderTarget(0, &m_BackBuffer), S_OK);
  m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
  Clear(0xFF000000);
  ASSERT_EQ(DrawRect(0, 0, 4, 4, 0xFF336699), S_OK);
  EXPECT_EQ(Hex(Pixel(1, 1)), "FF336699");
}

// Static vertex and index buffers: each draw shows its own geometry, whether
// the buffers were made first, made again in the room of released ones,
// rewritten, drawn from an offset or without indices; dynamic and large ones
// draw the same way.
class GLStaticBufferTest : public GLDeviceTest {
 protected:
  // One vertex buffer and its index buffer, owned by the test and released through Free.
  struct Quad {
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
  };

  // Four screen-space corners of the 4x4 cell `cell` (a 16 x 16 grid of
  // cells) in `color`, written `lead` bytes into a buffer of `bytes` bytes.
  static void Corners(int cell, D3DCOLOR color, Vertex28 out[4]) {
    // Column cell % 16 and row cell / 16, each four pixels. For example, cell 37 is column 5 and
    // row 2, with edges at 19.5 and 7.5, covering pixels x 20 to 23 and y 8 to 11.
    const float l = static_cast<float>(cell % 16) * 4 - 0.5f, t = static_cast<float>(cell / 16) * 4 - 0.5f;
    const Vertex28 v[4] = {{l, t, 0.5f, 1, color, 0, 0},
                           {l + 4, t, 0.5f, 1, color, 0, 0},
                           {l, t + 4, 0.5f, 1, color, 0, 0},
                           {l + 4, t + 4, 0.5f, 1, color, 0, 0}};
    std::memcpy(out, v, sizeof v);
  }

  // Locks exactly four vertices starting lead bytes in and passes flags such as D3DLOCK_DISCARD
  // through.
  void Fill(IDirect3DVertexBuffer9* vb, UINT lead, int cell, D3DCOLOR color, DWORD flags = 0) {
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(lead, 4 * sizeof(Vertex28), &data, flags), S_OK);
    Corners(cell, color, static_cast<Vertex28*>(data));
    ASSERT_EQ(vb->Unlock(), S_OK);
  }

  // The vertex buffer may be larger than one quad, but only its first four vertices are written.
  // The index buffer always holds the six indices of two triangles.
  Quad MakeQuad(int cell, D3DCOLOR color, DWORD usage = D3DUSAGE_WRITEONLY, UINT bytes = 4 * sizeof(Vertex28)) {
    Quad q;
    EXPECT_EQ(m_Device->CreateVertexBuffer(bytes, usage, HFVF_VERTEX28, D3DPOOL_MANAGED, &q.vb, nullptr), S_OK);
    EXPECT_EQ(m_Device->CreateIndexBuffer(6 * 2, usage, D3DFMT_INDEX16, D3DPOOL_MANAGED, &q.ib, nullptr), S_OK);
    // On a failed creation the partly made pair is returned as it is, so Free can still release
    // what exists.
    if (!q.vb || !q.ib) return q;
    Fill(q.vb, 0, cell, color);
    void* data = nullptr;
    EXPECT_EQ(q.ib->Lock(0, 0, &data, 0), S_OK);
    // Triangles TL, TR, BL and BL, TR, BR, over the corner order that Corners writes.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data, indices, sizeof indices);
    q.ib->Unlock();
    return q;
  }

  // offset is a byte offset into the vertex buffer. The draw covers four vertices and two
  // triangles from index 0.
  HRESULT DrawQuad(const Quad& q, UINT offset = 0) {
    m_Device->SetFVF(HFVF_VERTEX28);
    m_Device->SetStreamSource(0, q.vb, offset, sizeof(Vertex28));
    m_Device->SetIndices(q.ib);
    return m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
  }

  // Resetting q to nulls makes a second Free harmless, and lets loops skip freed slots by testing
  // q.vb.
  static void Free(Quad& q) {
    if (q.vb) q.vb->Release();
    if (q.ib) q.ib->Release();
    q = Quad();
  }

  // The colour at the centre of each cell.
  std::vector<uint32_t> Cells() {
    // Reads the centre, offset 2 into each 4 x 4 cell, in cell order. For example, cell 37 is read
    // at pixel (22, 10).
    std::vector<uint32_t> pixels = Pixels(), cells;
    for (int c = 0; c < 256; ++c) cells.push_back(pixels[static_cast<size_t>(c / 16 * 4 + 2) * kW + c % 16 * 4 + 2]);
    return cells;
  }

  // Unbinding leaves no released or replaced buffer attached to the device.
  void Unbind() {
    m_Device->SetStreamSource(0, nullptr, 0, 0);
    m_Device->SetIndices(nullptr);
  }
};

// Mixes cell and round into 24 bits, and forcing the lowest blue bit means it never equals the
// opaque black used for empty cells. For example, cell 0 in round 0 gives 0xFF000001.
D3DCOLOR CellColor(int cell, int round) {
  return 0xFF000000u | static_cast<uint32_t>(cell * 0x010305 + round * 0x402000) % 0xFFFFFFu | 0x000001u;
}

TEST_F(GLStaticBufferTest, EachDrawShowsItsOwnBufferAcrossReleaseAndReuse) {
  std::vector<Quad> quads;
  std::vector<uint32_t> expected(256, 0xFF000000u);
  // Cells 0 to 199 are drawn; cells 200 to 255 stay black.
  for (int c = 0; c < 200; ++c) {
    quads.push_back(MakeQuad(c, CellColor(c, 0)));
    expected[c] = CellColor(c, 0);
  }
  for (auto& q : quads) ASSERT_EQ(DrawQuad(q), S_OK);
  ASSERT_EQ(Cells(), expected);

  // Every third one released, then new ones of other sizes and cells fill the room.
  for (int c = 0; c < 200; c += 3) {
    Free(quads[c]);
    expected[c] = 0xFF000000u;
  }
  Unbind();
  for (int c = 0; c < 200; c += 3) {
    // Replacements for c below 56 land on cells 200 to 254. The rest reuse cell c with the round-1
    // colour. Sizes alternate between 4 and 9 vertices, so new buffers differ in size from the
    // ones released.
    const int cell = c < 56 ? 200 + c : c;  // some land on cells never drawn before
    quads[c] = MakeQuad(cell, CellColor(cell, 1), D3DUSAGE_WRITEONLY, (c % 2 ? 4 : 9) * sizeof(Vertex28));
    expected[cell] = CellColor(cell, 1);
  }
  // A rewrite of one buffer, plain and discarding, touches only its own slice.
  Fill(quads[1].vb, 0, 1, 0xFF123456);
  Fill(quads[2].vb, 0, 2, 0xFF654321, D3DLOCK_DISCARD);
  expected[1] = 0xFF123456;
  expected[2] = 0xFF654321;
  Clear(0xFF000000);
  // Every freed slot was refilled, so each quad should still have a vertex buffer unless its
  // creation failed.
  for (auto& q : quads) {
    if (q.vb) {
      ASSERT_EQ(DrawQuad(q), S_OK);
    }
  }
  EXPECT_EQ(Cells(), expected);
  Unbind();
  for (auto& q : quads) Free(q);
}

TEST_F(GLStaticBufferTest, OffsetsNonIndexedDrawsAndOtherBuffersDrawTheSame) {
  // A static buffer drawn from a byte offset that is not a whole vertex.
  Quad shifted = MakeQuad(0, 0xFF000000u, D3DUSAGE_WRITEONLY, 4 + 4 * sizeof(Vertex28));
  Fill(shifted.vb, 4, 0, 0xFFFF0000);
  // Two quads in one buffer: the second drawn from a whole-vertex offset and without indices.
  Quad pair = MakeQuad(1, 0xFF00FF00, D3DUSAGE_WRITEONLY, 8 * sizeof(Vertex28));
  Fill(pair.vb, 4 * sizeof(Vertex28), 2, 0xFF0000FF);
  Quad dynamic = MakeQuad(3, 0xFFFFFF00, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY);
  // A 2 MiB buffer, drawn like the small ones.
  Quad large = MakeQuad(4, 0xFF00FFFF, D3DUSAGE_WRITEONLY, 2u << 20);

  ASSERT_EQ(DrawQuad(shifted, 4), S_OK);
  ASSERT_EQ(DrawQuad(pair), S_OK);
  // The same six indices read from byte 112 select the second quad.
  ASSERT_EQ(DrawQuad(pair, 4 * sizeof(Vertex28)), S_OK);
  ASSERT_EQ(DrawQuad(dynamic), S_OK);
  ASSERT_EQ(DrawQuad(large), S_OK);
  // Without indices: a strip of the second quad's four vertices, moved by a rewrite to cell 5.
  Fill(pair.vb, 4 * sizeof(Vertex28), 5, 0xFFFF00FF);
  m_Device->SetStreamSource(0, pair.vb, 0, sizeof(Vertex28));
  // Vertices 4 to 7 as a strip; the index buffer still bound is ignored by a non-indexed draw.
  ASSERT_EQ(m_Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), S_OK);
  // Starting at vertex 5 would need vertices 5 to 8, but the buffer ends at vertex 7.
  EXPECT_EQ(m_Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 5, 2), D3DERR_INVALIDCALL) << "past the buffer's end";

  const std::vector<uint32_t> cells = Cells();
  const uint32_t want[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(Hex(cells[c]), Hex(want[c])) << "cell " << c;
  // Cell 6 was never drawn.
  EXPECT_EQ(Hex(cells[6]), "FF000000");
  Unbind();
  for (Quad* q : {&shifted, &pair, &dynamic, &large}) Free(*q);
}

TEST_F(GLStaticBufferTest, BuffersOutliveAResetAndTheDevice) {
  // Made before Reset; it must still draw after it.
  Quad kept = MakeQuad(0, 0xFF336699);
  ASSERT_EQ(DrawQuad(kept), S_OK);
  Unbind();
  m_BackBuffer->Release();
  m_BackBuffer = nullptr;
  D3DPRESENT_PARAMETERS pp;
  pp.BackBufferWidth = kW;
  pp.BackBufferHeight = kH;
  pp.Windowed = 1;
  pp.EnableAutoDepthStencil = 1;
  // The managed buffers are not recreated across Reset.
  ASSERT_EQ(m_Device->Reset(&pp), S_OK);
  ASSERT_EQ(m_Device->GetRenderTarget(0, &m_BackBuffer), S_OK);
  m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
  m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  Clear(0xFF000000);
  Quad after = MakeQuad(1, 0xFF996633);
  ASSERT_EQ(DrawQuad(kept), S_OK);
  ASSERT_EQ(DrawQuad(after), S_OK);
  EXPECT_EQ(Hex(Cells()[0]), "FF336699");
  EXPECT_EQ(Hex(Cells()[1]), "FF996633");
  // The device goes first; the buffers are released after it.
  Unbind();
  m_BackBuffer->Release();
  m_BackBuffer = nullptr;
  // The device is released while the buffers are still held, and nulled so TearDown skips it.
  // Releasing the buffers afterwards must still work.
  m_Device->Release();
  m_Device = nullptr;
  Free(kept);
  Free(after);
}

}  // namespace
