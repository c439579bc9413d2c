// The null device the renderer tests rely on: it answers as configured,
// refuses a reset while default-pool resources live (as a real device does),
// and refuses draws a real device would refuse.
#include <gtest/gtest.h>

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
