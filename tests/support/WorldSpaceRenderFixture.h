// The fixture of the render tests of objects that build their own
// world-space geometry (particle systems, sprites, bands, trails, clouds): a
// hidden 128 x 128 window with the OpenGL device, the camera state the objects
// read (20 units back along -x, looking at the origin, z up; a white sun), the
// additive glow pass, and a measure of what a drawn picture shows.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Halvo/render/HGraphics.h"
#include "platform/HImage.h"
#include "platform/HRandom.h"
#include "support/GLTestDevice.h"
#include "platform/gl/HGLDevice.h"

namespace worldspace {

constexpr UINT kW = 128;
constexpr UINT kH = 128;
constexpr float kFrame = 1.0f / 30.0f;

// What a picture shows: how many pixels are lit, and where their centre is.
struct Measure {
  int lit = 0;
  float cx = 0.0f, cy = 0.0f;
};

class WorldSpaceRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool video = SDL_Init(SDL_INIT_VIDEO) == 0;
    if (!video) GTEST_SKIP() << "no display: " << SDL_GetError();
    std::string error;
    ASSERT_TRUE(OpenGLTestDevice("world-space objects", kW, kH, &m_Window, &m_D3D, &m_Device, &m_BackBuffer, &error)) << error;

    // The camera state the scene objects read: 20 units back along -x,
    // looking at the origin, z up; a white sun.
    m_SavedGraphics = g_Graphics;
    g_Graphics = m_Graphics.get();
    const D3DXVECTOR3 eye(-20.0f, 0.0f, 0.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
    D3DXMatrixLookAtLH(&m_View, &eye, &at, &up);
    D3DXMatrixInverse(&g_Graphics->m_InverseView, nullptr, &m_View);
    g_Graphics->m_CameraEye = eye;
    g_Graphics->m_SunColorBytes = 0xFFFFFFFFu;
    D3DXMATRIX projection, identity;
    D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 4.0f, 1.0f, 1.0f, 100.0f);
    D3DXMatrixIdentity(&identity);
    m_Device->SetTransform(D3DTS_WORLD, &identity);
    m_Device->SetTransform(D3DTS_VIEW, &m_View);
    m_Device->SetTransform(D3DTS_PROJECTION, &projection);

    // The additive glow pass: texture × vertex colour, alpha from both, added.
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_Device->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    m_Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    m_Device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    m_Device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    m_Device->SetFVF(HFVF_VERTEX48);
  }

  void TearDown() override {
    HSetRandomSource({});
    g_Graphics = m_SavedGraphics;
    for (IDirect3DTexture9* t : m_Textures) t->Release();
    if (m_BackBuffer) m_BackBuffer->Release();
    if (m_Device) m_Device->Release();
    if (m_D3D) m_D3D->Release();
    if (m_Window) SDL_DestroyWindow(m_Window);
  }

  IDirect3DTexture9* Texture(const std::vector<uint8_t>& file) {
    CHImage image;
    std::string error;
    EXPECT_TRUE(HDecodeImage(file.data(), file.size(), &image, &error)) << error;
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(m_Device->CreateTexture(image.width, image.height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                      nullptr),
              S_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    for (UINT y = 0; y < image.height; ++y)
      std::memcpy(static_cast<char*>(locked.pBits) + y * locked.Pitch, image.pixels.data() + y * image.width,
                  image.width * 4);
    texture->UnlockRect(0);
    m_Textures.push_back(texture);
    return texture;
  }

  // Clears to black, draws the object's arrays as the renderer does and measures the picture.
  Measure Draw(CHSceneObject& object, IDirect3DTexture9* texture) {
    EXPECT_EQ(m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), S_OK);
    EXPECT_TRUE(D3DXMatrixIsIdentity(object.GetMatrix()));
    EXPECT_EQ(m_Device->BeginScene(), S_OK);
    m_Device->SetTexture(0, texture);
    if (object.GetIndexCount() > 0) {
      EXPECT_EQ(m_Device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, object.GetVertexCount(),
                                                 object.GetIndexCount() / 3, object.GetIndices(), D3DFMT_INDEX16,
                                                 object.GetVertices(), sizeof(Vertex48)),
                S_OK);
    }
    m_Device->SetTexture(0, nullptr);
    EXPECT_EQ(m_Device->EndScene(), S_OK);
    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_EQ(m_Device->GetRenderTargetPixels(m_BackBuffer, &pixels, &w, &h), S_OK);
    Measure m;
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x) {
        const uint32_t p = pixels[y * w + x];
        const uint32_t level = std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF});
        if (level < 24) continue;
        ++m.lit;
        m.cx += static_cast<float>(x);
        m.cy += static_cast<float>(y);
      }
    if (m.lit > 0) {
      m.cx /= static_cast<float>(m.lit);
      m.cy /= static_cast<float>(m.lit);
    }
    return m;
  }

  // The stored measure, with the lit area within 20 % and the centre within 4 pixels.
  static void ExpectNear(const Measure& m, int lit, float cx, float cy) {
    EXPECT_NEAR(m.lit, lit, lit / 5) << "lit pixels";
    EXPECT_NEAR(m.cx, cx, 4.0f) << "centre x";
    EXPECT_NEAR(m.cy, cy, 4.0f) << "centre y";
  }

  SDL_Window* m_Window = nullptr;
  IDirect3D9* m_D3D = nullptr;
  IDirect3DDevice9* m_Device = nullptr;
  IDirect3DSurface9* m_BackBuffer = nullptr;
  std::vector<IDirect3DTexture9*> m_Textures;
  std::unique_ptr<CHGraphics> m_Graphics = std::make_unique<CHGraphics>();
  CHGraphics* m_SavedGraphics = nullptr;
  D3DXMATRIX m_View;
};

}  // namespace worldspace
