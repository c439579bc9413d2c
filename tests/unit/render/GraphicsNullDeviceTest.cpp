// The null device the renderer tests rely on: it answers as configured,
// refuses a reset while default-pool resources live (as a real device does),
// and refuses draws a real device would refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Halvo/render/HVertex.h"
#include "support/NullGraphicsFixture.h"

namespace {

class GraphicsNullDeviceTest : public nullgfx::Fixture {};

TEST_F(GraphicsNullDeviceTest, AnswersAsConfigured) {
  m_Config->displayFormats = {D3DFMT_R5G6B5};
  m_Config->multisample = false;
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, 0), S_OK);
  EXPECT_TRUE(FAILED(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, 0)));
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, 1), S_OK) << "windowed";
  DWORD levels = 9;
  EXPECT_TRUE(FAILED(
      d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, 0, D3DMULTISAMPLE_NONMASKABLE, &levels)));
  EXPECT_EQ(levels, 0u);
  d3d->Release();
}

TEST_F(GraphicsNullDeviceTest, ResetNeedsDefaultPoolResourcesReleased) {
  CHNullDevice* device = MakeDevice();
  D3DPRESENT_PARAMETERS pp = device->m_Parameters;

  IDirect3DVertexBuffer9* dynamic = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(280, D3DUSAGE_DYNAMIC, HFVF_VERTEX28, D3DPOOL_DEFAULT, &dynamic, nullptr), S_OK);
  IDirect3DVertexBuffer9* managed = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(480, 0, HFVF_VERTEX48, D3DPOOL_MANAGED, &managed, nullptr), S_OK);
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(device->GetRenderTarget(0, &back), S_OK);

  EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL) << "a default-pool buffer is alive";
  dynamic->Release();
  EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL) << "the back buffer is still referenced";
  back->Release();
  EXPECT_EQ(device->Reset(&pp), S_OK) << "managed resources survive a reset";
  EXPECT_EQ(device->m_Resets, 1);

  // A managed buffer can be locked within its size only.
  void* bytes = nullptr;
  EXPECT_EQ(managed->Lock(0, 481, &bytes, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(managed->Lock(0, 0, &bytes, 0), S_OK);
  EXPECT_EQ(managed->Unlock(), S_OK);
  managed->Release();
  device->Release();
  EXPECT_EQ(HNullLiveObjects().total(), m_LiveBefore);
}

TEST_F(GraphicsNullDeviceTest, RefusesDrawsARealDeviceWouldRefuse) {
  CHNullDevice* device = MakeDevice();
  Vertex28 quad[4] = {};
  const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  const uint16_t outside[3] = {0, 1, 4};
  ASSERT_EQ(device->BeginScene(), S_OK);
  device->SetFVF(0x102);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 28), D3DERR_INVALIDCALL) << "unknown layout";
  device->SetFVF(HFVF_VERTEX28);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 48), D3DERR_INVALIDCALL) << "wrong stride";
  EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 1, outside, D3DFMT_INDEX16, quad, 28),
            D3DERR_INVALIDCALL)
      << "an index past the vertices";
  EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, nullptr, D3DFMT_INDEX16, quad, 28),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, quad, 28), S_OK);
  EXPECT_EQ(device->m_Draws.size(), 1u);
  EXPECT_EQ(device->EndScene(), S_OK);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 28), D3DERR_INVALIDCALL) << "outside a scene";
  device->Release();
}

}  // namespace

// Clears and whole-surface copies keep the texels a test reads back: a fill
// shows through a copy at any size, written texels travel with a copy, and a
// later clear wins over earlier writes.
TEST_F(GraphicsNullDeviceTest, ClearsAndCopiesKeepTheTexelsReadBack) {
  CHNullDevice* device = MakeDevice();  // 64 x 64 back buffer
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(device->GetRenderTarget(0, &back), S_OK);
  IDirect3DTexture9* small = nullptr;
  ASSERT_EQ(device->CreateTexture(16, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &small, nullptr),
            S_OK);
  IDirect3DSurface9* smallSurface = nullptr;
  ASSERT_EQ(small->GetSurfaceLevel(0, &smallSurface), S_OK);

  auto pixels = [&](IDirect3DSurface9* surface) {
    std::vector<uint32_t> out;
    UINT w = 0, h = 0;
    EXPECT_EQ(device->GetRenderTargetPixels(surface, &out, &w, &h), S_OK);
    return out;
  };
  auto uniform = [](const std::vector<uint32_t>& texels, uint32_t colour) {
    return !texels.empty() && std::all_of(texels.begin(), texels.end(), [&](uint32_t t) { return t == colour; });
  };

  // A clear of the back buffer, read back and copied down to the small target.
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233u, 1.0f, 0), S_OK);
  EXPECT_TRUE(uniform(pixels(back), 0xFF112233u));
  ASSERT_EQ(device->StretchRect(back, nullptr, smallSurface, nullptr, D3DTEXF_LINEAR), S_OK);
  EXPECT_TRUE(uniform(pixels(smallSurface), 0xFF112233u));

  // Texels written through a lock: the copy up to the back buffer carries
  // them, each target texel from its nearest source texel.
  D3DLOCKED_RECT locked;
  ASSERT_EQ(small->LockRect(0, &locked, nullptr, 0), S_OK);
  EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[5], 0xFF112233u) << "a lock sees the cleared texels";
  static_cast<uint32_t*>(locked.pBits)[0] = 0xFFABCDEFu;
  ASSERT_EQ(small->UnlockRect(0), S_OK);
  ASSERT_EQ(device->StretchRect(smallSurface, nullptr, back, nullptr, D3DTEXF_POINT), S_OK);
  std::vector<uint32_t> up = pixels(back);
  ASSERT_EQ(up.size(), 64u * 64u);
  EXPECT_EQ(up[0], 0xFFABCDEFu);
  EXPECT_EQ(up[3], 0xFFABCDEFu);
  EXPECT_EQ(up[64 * 7 + 3], 0xFFABCDEFu);
  EXPECT_EQ(up[4], 0xFF112233u);
  EXPECT_EQ(up[64 * 8], 0xFF112233u);

  // A later clear of the small target wins over the written texel.
  ASSERT_EQ(device->SetRenderTarget(0, smallSurface), S_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000080u, 1.0f, 0), S_OK);
  ASSERT_EQ(small->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
  EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[0], 0xFF000080u);
  ASSERT_EQ(small->UnlockRect(0), S_OK);
  ASSERT_EQ(device->SetRenderTarget(0, back), S_OK);
  EXPECT_EQ(pixels(back)[0], 0xFFABCDEFu) << "the back buffer keeps its copy";

  smallSurface->Release();
  small->Release();
  back->Release();
  device->Release();
  EXPECT_EQ(HNullLiveObjects().total(), m_LiveBefore);
}
