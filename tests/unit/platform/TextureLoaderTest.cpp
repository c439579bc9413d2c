// Textures made from image bytes over the device interface (null device):
// format, size, mip chain and colour key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/HGraphicsDevice.h"
#include "support/NullGraphicsFixture.h"

namespace {

// Each test gets its own null-graphics device from the fixture; TearDown releases it before the
// fixture's own teardown runs.
class TextureLoaderTest : public nullgfx::Fixture {
 protected:
  void SetUp() override {
    nullgfx::Fixture::SetUp();
    m_Device = MakeDevice();
  }
  void TearDown() override {
    if (m_Device) m_Device->Release();
    nullgfx::Fixture::TearDown();
  }
  // Wraps the in-memory loader with default size, filter and mip filter, the managed pool, and no
  // image info or palette. Each test therefore varies only the format, the mip level count and the
  // colour key.
  HRESULT Load(const std::string& bytes, D3DFORMAT format, UINT mipLevels, D3DCOLOR key, IDirect3DTexture9** out) {
    return D3DXCreateTextureFromFileInMemoryEx(m_Device, bytes.data(), static_cast<UINT>(bytes.size()), D3DX_DEFAULT,
                                               D3DX_DEFAULT, mipLevels, 0, format, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                               D3DX_DEFAULT, key, nullptr, nullptr, out);
  }
  IDirect3DDevice9* m_Device = nullptr;
};

// Expected level counts: a 4x4 full chain is 4, 2, 1 = 3 levels; 3x5 grows to 4x8, whose chain 8,
// 4, 2, 1 is 4 levels; asking for 9 levels of a 2x2 image gives 2.
TEST_F(TextureLoaderTest, FormatSizeAndLevelsFollowTheImageAndTheRequest) {
  struct Case {
    const char* name;
    std::string bytes;
    D3DFORMAT asked;
    UINT mipLevels;
    D3DFORMAT format;
    UINT width, height, levels;
  } cases[] = {
      {"opaque keeps its own format", nullgfx::MakeTga(4, 4), D3DFMT_UNKNOWN, D3DX_DEFAULT, D3DFMT_X8R8G8B8, 4, 4, 3},
      {"alpha keeps its own format", nullgfx::MakeTga(4, 4, 0x80FFFFFF, true), D3DFMT_UNKNOWN, D3DX_DEFAULT,
       D3DFMT_A8R8G8B8, 4, 4, 3},
      {"compressed on request", nullgfx::MakeTga(8, 2), D3DFMT_DXT5, D3DX_DEFAULT, D3DFMT_DXT5, 8, 2, 4},
      {"rounded up to powers of two", nullgfx::MakeTga(3, 5), D3DFMT_UNKNOWN, D3DX_DEFAULT, D3DFMT_X8R8G8B8, 4, 8, 4},
      {"one level asked", nullgfx::MakeTga(4, 4), D3DFMT_UNKNOWN, 1, D3DFMT_X8R8G8B8, 4, 4, 1},
      {"more levels than exist", nullgfx::MakeTga(2, 2), D3DFMT_UNKNOWN, 9, D3DFMT_X8R8G8B8, 2, 2, 2},
  };
  for (const auto& c : cases) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Load(c.bytes, c.asked, c.mipLevels, 0, &texture), S_OK) << c.name;
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, c.format) << c.name;
    EXPECT_EQ(desc.Width, c.width) << c.name;
    EXPECT_EQ(desc.Height, c.height) << c.name;
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED) << c.name;
    EXPECT_EQ(texture->GetLevelCount(), c.levels) << c.name;
    texture->Release();
  }
}

TEST_F(TextureLoaderTest, LevelsHoldTheBoxFilteredImageAndTheColourKeyIsTransparent) {
  // 2x1: red and blue; the key turns blue transparent.
  std::string tga = nullgfx::MakeTga(2, 1, 0xFFFF0000);
  // Offset 18 skips the TGA header. These writes make the second pixel pure blue, which the key
  // 0xFF0000FF matches.
  tga[18 + 3] = static_cast<char>(0xFF);  // second pixel: B = FF
  tga[18 + 4] = 0;
  tga[18 + 5] = 0;
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(Load(tga, D3DFMT_UNKNOWN, D3DX_DEFAULT, 0xFF0000FF, &texture), S_OK);
  D3DSURFACE_DESC desc;
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8) << "a colour key gives the texture alpha";
  D3DLOCKED_RECT locked;
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
  uint32_t top[2];
  std::memcpy(top, locked.pBits, sizeof top);
  texture->UnlockRect(0);
  EXPECT_EQ(top[0], 0xFFFF0000u);
  // The keyed pixel becomes entirely zero, colour included, not only its alpha.
  EXPECT_EQ(top[1], 0x00000000u);
  ASSERT_EQ(texture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY), S_OK);
  uint32_t last;
  std::memcpy(&last, locked.pBits, sizeof last);
  texture->UnlockRect(1);
  // Level 1 is the box average of opaque red and keyed zero: alpha and red are each (0xFF + 0) /
  // 2, giving 0x80.
  EXPECT_EQ(last, 0x80800000u);
  texture->Release();
}

TEST_F(TextureLoaderTest, BadBytesAndBadCallsFailWithoutATexture) {
  // A non-null sentinel, so the check below proves that a failed load writes null.
  IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(this);
  EXPECT_EQ(Load("GIF89a not supported", D3DFMT_UNKNOWN, D3DX_DEFAULT, 0, &texture), D3DXERR_INVALIDDATA);
  EXPECT_EQ(texture, nullptr);
  // Empty input and a null device are call errors, not data errors.
  EXPECT_EQ(Load("", D3DFMT_UNKNOWN, D3DX_DEFAULT, 0, &texture), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(nullptr, "x", 1, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                nullptr, &texture),
            D3DERR_INVALIDCALL);
  // The fixture's failure table makes the device's CreateTexture return this code, and the loader
  // must pass it through unchanged.
  m_Config->failures["CreateTexture"] = D3DERR_OUTOFVIDEOMEMORY;
  EXPECT_EQ(Load(nullgfx::MakeTga(4, 4), D3DFMT_UNKNOWN, D3DX_DEFAULT, 0, &texture), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(texture, nullptr);
}

}  // namespace
